// Line-type labels: callouts of class 906 naming something on the drawing,
// a text with an arrow whose head touches it, optionally a leader line, a
// border box and a filled background box, each part a sub-section of the
// label ("FILL", "R", "L", "A", "T" in item-number order).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct ztextitem;

constexpr int16_t kLabelClass = 906;

// What a label is built from besides its text.
struct zselltlabelprops;

struct zlabelparts {
  int colour = 0;          // colour table entry (0 none), class 1000 + colour
  bool fill = false;
  int fillcolour = 0;
  int border = 0;          // 1 draws the border box
  int longleader = 0;      // 1 draws a leader along the text
  float extlen = 0.0f;     // leader length
  int headclass = 0;       // head-size class (text size x its width factor)
  float swidth = 0.0f;     // stroke width of arrow, leader and border
  int headtype = -1;
};

// The side of the text facing the arrow (1 top, 3 left, 5 right, 7 bottom
// centre) for the arrow point to, the text position pos and angle; with a
// leader only 3 (text ahead of the point) or 5.
int labelside(zcoord_tag to, zcoord_tag pos, float angle, int longleader);
// The anchor moved from one side's point of the text box to another's so
// that the box stays in place.
void moveanchorside(int newside, int oldside, float width, float height, float angle, zcoord_tag* anchor);
// The head-size class of a head size for a text size: 5 for equal sizes,
// 1..4, 6, 7 for their factors, else 0.
int headsizeclass(float size, float head);
// Four lines numbered 100..400 of the rule type around the text's measured
// box, turned with it about the centre of its extent.
zitem* labelbox(const ztextitem* text, int16_t ruletype);
// Builds the parts of a label into its (empty) section: the text item
// (consumed) placed at pos, the arrow ending at to. The text's
// justification is the side.
void makelabel(zdoc_tag* doc, zitemtree* label, ztextitem* text, zcoord_tag pos, zcoord_tag to,
               const zlabelparts& parts);

struct zselitemref;
struct zview_tag;

// --- What the front end's label tools ask.
// Every label section below the document's working section, one reference
// each (its contents not searched); the count.
int ifindLTLabels_impl(zdoc_tag* doc, zselitemref** out);
// The labels of the list whose arrow end lies on the line item within the
// tolerance, between its ends; copies appended to out; the count.
int ifindnearestlabel_impl(const zitem* line, float tolerance, const zselitemref* labels, zselitemref** out);
// The label's reference text "(path,number)" (at most 299 characters) and
// its text (at most capacity characters).
void igetlabeltext_impl(const zselitemref* label, char* reftext, char* text, int* length, int capacity);
// What the labels among the references share (flags and the first one's
// values); false when they name no label.
bool igetltlabelselprops_impl(zdoc_tag* doc, const zselitemref* refs, zselltlabelprops* out);
// The reference text (at most 1,600 characters and a terminator, with full
// section paths, entries sorted) of the sections of the class among the
// selection's items, their contents not searched; its length.
struct zselection;
int igetSecClassSelText_impl(zselection* selection, int classcode, char* text);
// What a new label's preview is drawn from.
struct zlabeldefaults {
  char fontname[261];
  char facename[261];
  float size;
  float expand;
  float angle;        // degrees
  float widthscale;
  int longleader;
  float extlen;
  int border;
};
// Preview items of a new label pointing at to with its text at the cursor:
// the arrow line, the leader, the text's plot items and the box; without
// full only the text's plot items (nothing for an empty text).
void igetLinetypeLabelDrag_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag to, zcoord_tag cursor,
                                const zlabeldefaults* defaults, const char* text, bool full, zitem** out);
// Preview items while labels among the references are dragged from the
// pick point to the cursor: 1 the text moved (its new anchor in *textpos),
// 2 the arrow's head moved (picked within the tolerance of it), 0 the whole
// label moved. Returns the mode of the last label; never leaves a message.
int igetupdlabeldrag_impl(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zcoord_tag pick, zcoord_tag cursor,
                          float tolerance, zitem** out, zcoord_tag* textpos);
