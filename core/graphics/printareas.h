// Print areas of printed panels: each panel's outline pulled in by the
// print-area margins, with side labels and an up arrow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;

// One print area as made: its outline items, label texts and arrow.
struct zprintarea {
  zitem* outline = nullptr;
  zitem* labels = nullptr;     // one or two text items
  zitem* arrow = nullptr;      // an arrow item, or none
  int areacode = 6;            // 0..5 side of a kind 1 panel, 6 none or kind 2, 7 kinds 3, 4, 8 kind 5
  bool secondmark = false;     // made in label modes 1 to 3
};
void freeprintareas(std::vector<zprintarea>* areas);

struct zlabelsettings {
  bool firstown = false;       // "PDEF.PAREA.T1.SIDEL" > 0
  bool seconduse = false;      // "PDEF.PAREA.T2.USE" > 0
  bool secondown = false;      // "PDEF.PAREA.T2.SIDEL" > 0
  std::string firsttext;       // "PDEF.PAREA.T1.TEXT$"
  std::string secondtext;      // "PDEF.PAREA.T2.TEXT$"
};
// Missing variables read 0 or empty.
void getlabelsettings(zdoc_tag* doc, zlabelsettings* out);

struct zlabelstyle {
  float size1 = 0, size2 = 0;
  std::string style1, name1, style2, name2;
  bool arrows = false;
  int headtype = 0;
  float headsize = 0, strokewidth = 0;
};
// The sizes, fonts and arrow of the command being run; a size or font not
// given is the design's "PDEF.PAREA.T1." value. "UILSIZ" beyond 1,000,000.
void getpanelcmdtexts(zdoc_tag* doc, zlabelstyle* out);
// The same from the print-area variables.
void getpanelvartexts(zdoc_tag* doc, zlabelstyle* out);

// The text of the side's name variable (empty when missing).
std::string sidenametext(zdoc_tag* doc, int kind, int side);
// True when a second label is wanted; the mode may change, kind is the
// first label's kind.
bool labelkind(bool seconduse, int printkind, int side, bool firstown, bool secondown, int* mode, int* kind);
// Area code and outline rule of a print kind and side.
int printareacode(int kind, int side);
inline int printarearule(int areacode) { return areacode < 7 ? 262 : 263; }
// A label text item (justified at its middle) of the font and size.
zitem* newlabeltext(const std::string& text, zcoord_tag at, float size, float angle, const std::string& style,
                    const std::string& name);
// The second label's text by label mode (1 print date, 2 copy, 3 ink, 0
// own text or the side name).
std::string secondlabeltext(zdoc_tag* doc, int side, int mode, bool secondown, const std::string& own, int kind);
// Moves the labels apart by 0.23 times their heights along the first's up.
void separatelabels(zitem* first, zitem* second);
// The up arrow over a label.
zitem* newsidearrow(const zitem* label, int headtype, float headsize, float width);

// Builds the print areas of the panels of print kind 1 or more; takes over
// the outlines it draws (their entries become none). 1 when built; 0 with
// a message code when an inset could not be made.
int makeprintareas(zdoc_tag* doc, bool fromvars, int count, const int* kinds, zitem* const* areas,
                   zitem** outlines, const float* angles, const int* sides, int marked, float margin,
                   float margin2, std::vector<zprintarea>* result);
