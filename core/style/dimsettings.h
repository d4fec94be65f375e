// Dimension items and their settings: the one routine through which every
// dimension receives its settings (from the keywords of a dimension
// command, the document's defaults, the detail section it lies in and the
// plot's dimension format), the number formats and fonts of dimension
// texts, and the detail sections that scale what dimensions show.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdimitem;
struct zitem;
struct zitemtree;
struct zfont;

// Section class of a detail view.
constexpr int16_t kDetailSectionClass = 905;

// Modes: 0 re-layout of an edited dimension, 1 a dimension command, 2 a
// refresh without the parsed command, 3 re-layout after a transform. a asks
// for the extension lines to be fitted again in mode 2; b, c put the foot of
// the first / second extension line half a text size from the dimension
// line. section: the section node holding the item (none: not known); its
// detail sections scale the value. fontname: a TrueType style name to switch
// the text to, none to let the FONt keyword decide.
void applydimsettings(zdoc_tag* doc, zdimitem* dim, int mode, bool a, bool b, bool c, zitemtree* section,
                      const char* fontname);
// The keywords of the parsed command are read in this mode.
bool dimkeysinforce(int mode);

// The gap between a measured point and its extension line.
float dimextgap(zdoc_tag* doc, float size);
// The FORmat keyword: 32767 gives letter "U" and 99 digits; "UIDINV" for 7
// digits or more.
void readdimformat(char* letter, int* digits);
// The document's default format for its own units.
void defaultdimformat(const zdoc_tag* doc, char* letter, int* digits, int* second);
// Letter "U" and 99 digits resolved for the document and the kind, packed
// into the dimension's format.
void applydimformat(const zdoc_tag* doc, char letter, int digits, int second, zdimitem* dim);
// The dimension in its plain value form: no rounding, no text.
void setplainformat(const zdoc_tag* doc, zdimitem* dim);
// A TrueType dimension text switched to the style of the same face; the
// font record (the item's own when it is no TrueType font).
zfont* dimtextfont(zdoc_tag* doc, const char* stylename, zdimitem* dim);
// 1..4 when the FONt text is the style name "TTF R", "TTF B", "TTF I" or
// "TTF BI" given with at most one value; 0 otherwise. name takes the text
// (at most 6 characters, 8 bytes).
int fontkeywordstyle(char* name);
// A FONt text that is only a TrueType style ("TTF B") switches the style of
// the dimension's own face: the style copied into buffer (8 characters),
// else null.
const char* dimfontstyle(char* buffer);
// The value of an imported dimension measured from its points, then laid
// out in refresh mode; a failing layout leaves both drawn lengths at 2.2 x
// the size and no message.
void remeasuredim(zdoc_tag* doc, zdimitem* dim);

// The dimension format of a plot: its units, letters and digits.
struct zdimplotformat {
  int16_t units;        // as a dimension's units code
  char letter;          // inch letter: Q, F, back-quote or another (decimal)
  int16_t inchdigits;
  int16_t mmdigits;
  uint8_t alternate;    // second letter of a pair ("." for "D")
  int16_t rounding;
};
// The dimension format of the plot being drawn; none when plots show
// dimensions as they are.
const zdimplotformat* plotdimformat();
void setplotdimformat(const zdimplotformat* format);
void convertdimunits(const zdoc_tag* doc, const zdimplotformat* format, zdimitem* dim);

// The text of dimension number (of kinds 5, 7 and 8) of the section as
// shown (plain: in its plain value form) into buffer (at least 133 bytes,
// terminated); its length, 0 for none.
int igetDimensionText(zitemtree* section, int number, bool plain, char* buffer);
// 1 and the detail section (class 905) holding the section a path or an
// item reference text names; 0 and none otherwise. No message is left.
int ifinddetsec(const char* text, zitemtree** node);
// The scale a detail section shows its "C" part at: the extent sums of "C"
// over "D"; 1 when "C" is under 0.005 or either is missing.
float detailscale(zdoc_tag* doc, zitemtree* detail);
// The scale of the detail section the command's ITEMREF names, else the
// document's default dimension scale.
float itemrefdetailscale(zdoc_tag* doc);
// The detail scale met first walking up from the section; 1 when none.
float sectiondetailscale(zdoc_tag* doc, zitemtree* section);
// Dimensions of items first..last of the section, whose text the transform
// turns onto its horizontal, laid out again level.
void rescaledetaildims(zdoc_tag* doc, const ztransform_tag* transform, zitemtree* section, int first,
                       int last);
