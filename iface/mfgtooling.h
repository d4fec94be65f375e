// Exported services of the manufacturing windows: rule paths and their
// bridges, counter plates and knife chopping. A rule-path question about a
// design without a rule path layer gets an empty answer, not a message.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zitem;

// Counter type ("CNTP.TYPE"); 0 when the design has none.
int igetcountertype(zdoc_tag* doc);
// The chop record: a box of four floats and ten further values.
struct zchoprecord {
  float box[4];
  float values[10];
};
// Chops the knives that the view's item filter passes; with nothing to
// chop, 0 and a blank message code.
bool ichop_knives(zdoc_tag* doc, zview_tag* view, const zchoprecord* chop);

// Item numbers of the items of ":RULEPATH:RULE" in ascending order (at
// most 2,900); how many were written.
int igetrulepathitemnums(zdoc_tag* doc, int16_t* numbers);
// Positions of a path's bridges; 0 without the path.
int igetrulepathbridges(zdoc_tag* doc, int path, int max, float* positions);
// Bridge width of a path; -1 without a rule path layer.
int igetrulepathbriwidth(zdoc_tag* doc, int path, int* width);
int igetrulepathattrs(zdoc_tag* doc, int path, int16_t* ruletype, int16_t* code2, int16_t* width, int* widthout);
int irulepathcongruence(zdoc_tag* doc, int path, int16_t* numbers, zitem** list);
int irulepathcongruence1(zdoc_tag* doc, int path, int all, zitem** list);

// The start-up of the PDF library and the body of the tools' "always"
// answers: 1.
int iInitPDFLibrary();
int iIsStretchBothSides();

struct zselitemref;

// Whether layer n (0 ":S", n ":O<n>") holds an item whose type lies in
// from..to; a line, arc or Bezier of the rule type; a section of the
// header code.
int iCheckLayerHasItemType(zdoc_tag* doc, int16_t layer, int from, int to);
int iCheckLayerHasLinetype(zdoc_tag* doc, int16_t layer, int ruletype);
int iCheckLayerHasSecClass(zdoc_tag* doc, int16_t layer, int classcode);
// The layer numbers 0 to "ZNOL" sorted by their sections' item numbers;
// "ZNOL", or 0 when it or a layer is missing.
int igetoverlayorder(zdoc_tag* doc, int* order);
// The layer a section lies in (its topmost section below the root: 0 for
// ":S", n for ":O<n>"); -1 for any other.
struct zitemtree;
int layerofsection(zdoc_tag* doc, const zitemtree* node);
// The first layer other than the given one holding a selected entry; -1
// when there is none.
int icheckcurlayer(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int layer);

// The number of rules that lie on an earlier rule of the design (both ends
// and the bend within 0.005).
int icheckdoubleknives(zdoc_tag* doc);
// The same within the given tolerance.
int icheckdoublelines(zdoc_tag* doc, float tolerance);
// The section name "PATH<n>" of a rule path (16 bytes); 0 when the path or
// the rule path layer is missing.
int igetrulepathsecname(zdoc_tag* doc, int path, char* name);
// 1 when the board caliper "CAL" differs (by more than 0.005) from the
// counter's "CNTP.CAL"; the caliper into *caliper. No item list is handed
// back yet (*items null). 0 when either is missing.
int iCounterCaliperChanged(zdoc_tag* doc, zitem** items, float* caliper);

struct zseldata;
// The layers that are on: the sections numbered 100 to 10,100 of the
// working section (within the filter's item-number ranges when it has
// some); their names, blanks dropped, into names separated by blanks, their
// numbers divided by 100 into numbers separated by commas (each text 4,096
// bytes at most, cut at a whole entry). Returns numbers.
char* igetlayersontext(zdoc_tag* doc, const zseldata* filter, char* names, char* numbers);
