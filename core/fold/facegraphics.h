// Preparation of face graphics for 3D: thinning of very long outlines,
// removal of graphics that only repeat the face outline, arrow sizes.
#pragma once

#include <cstdint>

struct zitem;

// Runs of connected items thinned when the list holds 500 items or more;
// true when it was thinned.
bool thinlongoutline(zitem** graphics);
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
// The same for a face's graphics: when thinned, its graphics section is
// refilled from 29900 and the copies of the design follow.
bool thinlongoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// Consecutive items merged into their chord while the middle joint lies
// close to it; repeated until a pass merges nothing.
void thinrun(zitem** run);
// Connected groups of graphics whose every item midpoint lies within 0.2
// of the outline are removed; true when any was.
bool dropoutlinegraphics(zitem** graphics, const zitem* outline);
// The size an arrow is drawn with: 0.2 at least.
float arrowdrawsize(float size);

struct zdoc_tag;
struct zholesec;
// The colour code of a colour (0x00BBGGRR): 1000 + its entry in the
// document's colour table, added when new.
int16_t colourcode(zdoc_tag* doc, uint32_t colour);
// Items whose midpoint lies within 0.005 of a loop are removed and deleted;
// the loop item they cover becomes a cut (rule type 1). True when any was.
bool dropcoincidentitems(zholesec* loops, zitem** items);
// Loops inside a larger loop move to the hole list; a closed hole meeting
// the loop that holds it at two points or more is split there into open
// pieces, appended to the piece list.
void splittouchingholes(zholesec** loops, zholesec** holes, zholesec** pieces);

struct zview_tag;
struct zsectionitem;
struct zitemtree;
// The state of the walk over the section references of a design's print
// graphics that gives face graphics their colour codes.
struct zgraphicswalk {
  zsectionitem* ref = nullptr;   // the current reference
  zitemtree* node = nullptr;
  int level = 0;                 // its nesting level
  int interest = 0;              // the level whose references are coloured
  int16_t lastcolour = 0;        // the last colour code seen
};
// The callback for the current reference. Without a view the label colour
// is green and the default colour red; a view's own colours are the
// colour tables'.
void facegraphicscolour(zgraphicswalk* walk, zdoc_tag* doc, zview_tag* view);
// The "PARROWS" section of arrow-like items (the list is consumed): a
// section "A<n>" numbered 100 n per item with its drawn pieces, each
// arrowhead in a section of its own ("F" filled, "S" stroked) that carries
// the colour code, the head style and, stroked, the head size.
zitemtree* makearrowsection(zdoc_tag* doc, int16_t colour, zitem** list);
// The view's colour (0x00BBGGRR) of a colour number.
uint32_t viewcolour(const zview_tag* view, int number);
