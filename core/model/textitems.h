// Text items made from explicit values, from a font name for plotting, from
// the drawing defaults and from the text keywords of a command, and the
// attributes of a text for the front end.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zfont;
struct zitem;
struct ztextitem;
struct zenviron;

// Size, angle and slant of a new text.
struct ztextsas {
  float size;
  float angle;   // radians
  float slant;   // radians
};

// What the front end shows of a text.
struct ztextattrs {
  char fontname[261];
  char stylename[261];
  float size;          // in document units
  float angle;         // degrees
  float expand;
  float widthscale;
  int16_t justify;
  int16_t filenum;
  char text[4097];
  char calctext[4097];
  char desc[4097];
  int groupcodes[2];
  float cmyk[4];       // -1 each when the text has no colour of its own
};

// The cell width after a width scale other than 1 (the 0.53 x size margin
// keeps its width).
float scaledtextwidth(float width, float size, float widthscale);

// A text item of the given values: item number 0, justification 6, measured.
void newtextitem(zfont* font, float expand, float widthscale, const char* text, int length,
                 zcoord_tag anchor, const ztextsas& sas, int16_t fonttype, zitem** out);
// A text for plotting: the defaults, the font found by name and style in the
// current document (font type 20 when it has none), the values, measured.
void newplottextitem(const char* fontname, const char* fontstyle, float size, float angledeg, float expand,
                     float widthscale, zcoord_tag anchor, int16_t justify, const char* text, int length,
                     zitem** out);
// The current document's and view's text defaults (fixed ones without).
void inittextdefaults(ztextitem* t);
// The defaults, then the command's free text (up to 4,095 characters, else
// "UITBUF") when it has POSITION; else "UIPMIS" with the defaults left in place.
void inittextfromcommand(ztextitem* t);
// POSITION, SIZE, ORIENT, SLANT, EXPAND, WSCALE, TEXT, CALCEXPR, DESC,
// FILENUM and the justification keywords of the current command into the
// text, which is then measured. "UILSIZ" beyond 1,000,000, "UICZER" for a
// size below 0.005.
void readtextcommand(ztextitem* t, const char* fontname);
// The text's attributes for the front end. Its group codes and colour come
// from the enclosing group sections of classes 1001 to 1999.
void gettextattrs(const zenviron* reference, const ztextitem* t, ztextattrs* out);
