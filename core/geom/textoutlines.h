// A text item turned into the outline items of its characters, placed,
// scaled, slanted and turned as the text is drawn.
#pragma once

#include <cstdint>

struct zitem;
struct zenviron;
struct zfont;
struct zclipstate;

// Mode 0 gives the geometry of the text; any other mode gives the items for
// drawing, with the text's code (20 with a font record) as their rule type.
// Glyphs come from the built-in stroke font when no font record is given.
// With the clip flag the items are clipped through the clip state: into
// closed pieces in mode 0, to its window otherwise. The text item is
// consumed. A text of code 99 has no outline.
int16_t textoutlines(const zenviron* env, zclipstate* clip, zfont* font, int mode, zitem* text,
                     bool clipflag, zitem** out);
// Of a glyph outline list (groups of a section start, outline items and a
// section end) only the groups that carry a fill (a start's code of 10 or
// more) are kept, their starts given code 10 and the class; every other item
// is freed. Returns the list that remains.
zitem* outlinegroups(int16_t cls, zitem* list);
// The chord tolerance of arcs under a shear: the coarse one (0.2) instead
// of 0.0508 while set.
extern int16_t gcoarsetextarcs;
