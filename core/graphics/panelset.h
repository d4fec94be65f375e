// The panel set: the printed panels of a design as the front end and the
// panel commands hand them over (outlines, print kinds, sides, flaps), and
// the matching of points to its panels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zselitemref;
struct zview_tag;

constexpr int kMaxFlaps = 10;

struct zfold;
struct zfoldface;
struct zfolddesign;

// A flap folded onto a panel; for a panel of a stack, a panel lying above
// it (by index) and how it was found.
struct zflaprec {
  int32_t panel = 0;             // index of the panel the flap belongs to
  float angle = 0.0f;            // fold angle, radians
  zcoord_tag a{0, 0}, b{0, 0};   // hinge
  ztransform_tag placement{0, 0, 1, 0, 0, 1};
};

// One panel. The overlap query fills the same entry for a panel of a
// stack: its face, hinge fold and design while the folded copy lives, the
// cover count in `flapcount`, the layer state in `printkind` (1 uncovered,
// 2 covered) and its height along the stack normal in `labelangle`.
struct zpanelentry {
  zfoldface* face = nullptr;
  zfold* hinge = nullptr;
  zfolddesign* design = nullptr;
  zitem* outline = nullptr;      // closed, counter-clockwise
  zitem* visible = nullptr;      // a copy, or what remains visible; may be none
  int32_t flapcount = 0;
  int32_t printkind = 0;         // 0 not printed .. 5
  int32_t side = 0;              // -1 none, 0 front .. 5 bottom
  int32_t passthrough = 0;       // the closing flag of a stacked panel
  int32_t cleared = 0;
  float labelangle = 0.0f;       // radians
  float normal[3] = {0, 0, 0};   // of a stacked panel: the stack normal
  zflaprec flaps[kMaxFlaps];
  // Of a stacked panel: carries its outline into the group's top panel.
  ztransform_tag transform{0, 0, 1, 0, 0, 1};
};

// The panel set; the overlap query fills it with its stacks, group g
// holding the entries from groupstarts[g] up to groupstarts[g + 1].
struct zpanelset {
  zitemtree* tree = nullptr;          // panel-line tree
  zitemtree* overlaptree = nullptr;   // with the overlap additions; preferred
  zpanelentry* entries = nullptr;     // owned (new[])
  int32_t* groupstarts = nullptr;     // owned (malloc), groupcount + 1
  int32_t groupcount = 0;
  int32_t count = 0;
  // The query's own fields follow its result.
  int32_t assigned = 0;
  uint8_t fromselection = 0;
  int32_t marked = -1;
  // The group each of the six views shows, -1 none: the front, the three
  // sides round from it, the top and the bottom.
  int32_t viewslots[6] = {-1, -1, -1, -1, -1, -1};
};
// Frees the entries' outlines and the array (the trees stay the caller's).
void freepanelentries(zpanelset* set);

// Mirrors every item in x and reverses the list, so that a counter-
// clockwise outline stays counter-clockwise.
void mirrorchain(zitem** list);
// The first of the first n entries whose outline runs upward (downward when
// mirrored) through the point and matches the panel loop there; -1 none.
int matchpanelatpoint(zdoc_tag* doc, const zpanelset* set, int n, bool mirror, zcoord_tag point);
// Rotates the side codes so that side k becomes the front; top and bottom
// labels turn with them.
void setpanelsides(zpanelset* set, const int* sides, const float* angles, int k);
// The words of a point list text evaluated as points; false (the points
// before it kept) when one fails. "UITBUF" for a text over 4,095 or a word
// over 255 characters.
bool parsepointlist(const char* text, std::vector<zcoord_tag>* points);
// A panel set from the selected lines (at most 100 panels, "UIDSUR" past).
int iGetSelectOverlapPanels_impl(zdoc_tag* doc, const zenviron* base, const zselitemref* selection, zpanelset* set);
// Keeps, of the points that fall on one panel, only the last; the text and
// the values per point are compacted alike. The number of points kept.
int iFixRepeatPanels_impl(zdoc_tag* doc, const zpanelset* set, std::string* text, std::vector<float>* values);

// A panel point: where a panel was found and the reference that keeps it.
struct zfillpoint {
  zcoord_tag point{};
  char text[257] = "";
  zitem* loop = nullptr;
  zitemtree* tree = nullptr;   // over a copy of the loop
  int flag = 0;                // 1 given by the user, 0 made from a panel entry
};
// The most panel points one log registers.
constexpr int kMaxFillPoints = 100;
// Finds or adds the record of the point's panel; -1 when there is no
// panel there, or "UIDSUR" when the records are full.
int registerfillpoint(zpanelset* set, zcoord_tag point, const zsize_tag* extent, std::vector<zfillpoint>* records,
                      int* counter, zdoc_tag* doc, zview_tag* view);
// A point for every entry (inside its outline) and every given point (0.5
// to the left of it); the record index of each. Returns the count.
int registerpanelpoints(zview_tag* view, zdoc_tag* doc, zpanelset* set, int n, const zcoord_tag* given, int ngiven,
                        bool mirror, std::vector<int>* entryrecords, std::vector<int>* givenrecords,
                        std::vector<zfillpoint>* records);
void freefillpoints(std::vector<zfillpoint>* records);
// Appends an entry for the panel at given point n (from 1) unless one
// matches; "UIDSUR" past 100 entries.
void addpanelatpoint(zdoc_tag* doc, zview_tag* view, const zcoord_tag* points, int n, bool mirror, zpanelset* set);
// The panel-line pair of the set: the panel-line tree (Beziers kept) and,
// for kinds 1 and 3 with the flag, the tree with the overlap additions.
void iGetOverlapPanels_impl(zdoc_tag* doc, zview_tag* view, int kind, int flag, zpanelset* set);
