// MTEXT: the character screen of the text menus drawn into the design as
// geometry. Each run of characters with one attribute becomes a text in a
// field section "F<n>" of its own; input fields, check boxes, radio buttons
// and framed fields get the lines and circles that show them.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;

// A screen of rows x width cells: the characters and attributes of row r
// (1-based) at chars[r - 1] and attrs[r - 1], width cells each.
struct zmenuscreen {
  int rows;
  int width;
  const char* const* chars;
  const uint8_t* const* attrs;
};

// Draws the screen into the view's working section from the view's current
// item number on. "UWSCUR" without a document.
void drawmenuscreen(zdoc_tag* doc, zview_tag* view, const zmenuscreen& screen);
