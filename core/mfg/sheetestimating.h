// The front end's entry points into sheet layouts and estimating: the sheet
// and its one-ups, the included designs, nesting, the line and text scans
// of previews, and the estimator's cost centres, quantities, inks, items and
// runs. The estimator's context, cost centres and cost reports answer here
// (core/mfg/estimator*.cpp). A failure leaves its code and the failure
// value (0, -1 for the counts that use it to say "not a layout", none for
// lists and records).
#pragma once

#include <cstdint>
#include <ctime>

#include "core/geom/geomtypes.h"

namespace qb {
class syncevent;
}
struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zplothints;
struct zselection;
struct zselitemref;
// Records of the layout engine, laid out when it comes.
// A request for sheet layouts of one design: the orientations and nest
// modes to try (the five mode switches stand for modes 0, 1, 3, 2, 4), the
// gaps of the nest and of the pattern, the sheet margins and how far a copy
// may reach past the usable area.
struct zsheetoptions {
  int16_t plain;
  int16_t turned;
  int16_t modes[5];
  int16_t usebleed;
  float nestgapx, patterngapx, nestgapy, patterngapy;
  float left, right, top, bottom;
  float allowance;
};
// One sheet layout found: the sheet size, the copies across and down, how
// it was made and what it wastes.
struct zsheetcandidate {
  int32_t size;           // index of the sheet size
  int16_t across, down;
  int16_t modeswitch;
  int16_t portrait;
  int16_t orientation;    // 0 plain, 1 turned
  int16_t swapped;        // the gaps across and down exchanged
  float waste;            // per cent
  float overhang[2];      // across, down
  float sheet[2];
  float used[2];
};
struct znestrecord;       // a nest of two one-ups
// A text scan: copies of the texts of a design, and the document whose
// fonts name them.
struct zdesigntextscan {
  zitem* texts = nullptr;
  zdoc_tag* fontdoc = nullptr;
};
struct zestquantity;      // a quantity of the estimate
// The total cost of the current layout: the press (the first used centre
// of kind 2) and the first used centre of kind 1, then the sheet figures
// and the costs.
struct zcosttotal {
  float pressmaketime;
  int32_t pressmakesheets;
  float pressspeed;
  int32_t presssheets;
  float presshours;
  float pressrate;
  float kind1maketime;
  int32_t kind1makesheets;
  float kind1speed;
  int32_t kind1sheets;
  float kind1hours;
  float kind1rate;
  float rulelength;
  float sheetcost;
  float itemcost;
  float sheetwidth;
  float sheetheight;
  int32_t totalsheets;
  float boardarea;
  float wastepercent;
  float makereadypercent;
  float excesspercent;
  float unusedpercent;
  float diecost;
  float kind1cost;
  float presscost;
  float boardcost;
  float inkcost;
  float totalcost;
};
// One cost line of an item: board, inks, die or a cost centre entry. For
// the ink line count holds the total ink weight as a float.
struct zcostline {
  char name[260];
  float maketime;
  float speed;
  union {
    int32_t count;
    float weight;
  };
  float hours;
  float cost;
  float costperthousand;
};
// The cost of one item.
struct zitemcost {
  char name[64];
  float maketime;
  float makecost;
  int32_t ordered;
  int32_t produced;
  float percentoforder;
  float cost;
  float costperthousand;
};

// ---- sheet, one-ups and included designs
void imakesheet(zdoc_tag* doc, zview_tag* view);
void iSetSheetSize(zdoc_tag* doc, float width, float height, float left, float right, float top, float bottom);
int iShrinkSheet(zdoc_tag* doc, int a, int b);
int iClearSheet(zdoc_tag* doc);
int igetsheetdefined(zdoc_tag* doc, float* width, float* height);
int igetsheettrim(zdoc_tag* doc, float* left, float* right, float* bottom, float* top);
int igetsheetitemnum(zdoc_tag* doc);
int iAddDesignToLayout(zdoc_tag* doc, const char* file, float scale);
int iPutOneupOnSheet(zdoc_tag* doc, int design, int code, float x, float y, float angle, int flag);
int iNumberOneupsFitX(zdoc_tag* doc, int design, int code, float a, float b, float c, float d, int flag);
int iNumberOneupsFitY(zdoc_tag* doc, int design, int code, float a, float b, float c, float d, int flag);
int iNestDesign(zdoc_tag* doc, int design, int code, int kind, float a, float b, float c, float d, int e, int f, int g);
// The sheet layouts of the design for the request on each of the sheet
// sizes (x, y pairs), at most maximum of them; the number written.
int icalcsheetlayouts(zdoc_tag* design, const zsheetoptions* request, int nsizes, const float* sizes, int maximum,
                      zsheetcandidate* results);
int imakesheetlayout(zdoc_tag* doc, zview_tag* view, zsheetcandidate* candidate, zsheetoptions* options);
// The picture of a sheet layout of the design: the sheet's edge (rule 98),
// its usable area inside the request's margins (rule 97) and the outlines
// of every copy of the result's pattern, centred across; none when the
// result's pattern cannot be made again.
zitem* iOpenSheetDocPlot_impl(zdoc_tag* design, const zsheetoptions* request, const zsheetcandidate* result);
int irotatesheetlayout(zdoc_tag* doc);
int iFixNumberUp(zdoc_tag* doc);
int igetnumberup(zdoc_tag* doc);
int icountl1oneup(zdoc_tag* doc, const char* design, int code);
int ideletel1oneup(zdoc_tag* doc, const char* design, zplothints* hints);
int icheckl1samefile(zdoc_tag* doc, const zselitemref* oneups, char* name);
int icheckl1sameitem(zdoc_tag* doc, const zselitemref* oneups, int mode, char* name, int* code, char* itemname);
int ifixl1sec(zdoc_tag* doc);
int igetl1selsize(zdoc_tag* doc, const zselitemref* selection, zsize_tag* box);
int igetoneupsize(zdoc_tag* doc, const char* design, zsize_tag* box, int reopen);
int igetoneuprotate(zdoc_tag* doc, const char* design, int* differ, float* angle, int* mixed, int* mirrored);
int igetsectypesize(zdoc_tag* doc, const char* path, const char* range, zsize_tag* box);
int igetstationposition(zdoc_tag* doc, int station, int* record, int* code, float* x, float* y, float* angle,
                        char* mirrored);
int igetlayinclsel(zdoc_tag* doc, const char* design, zselection* selection);
int igetlaylastitem(zdoc_tag* doc);
int igetlaypickuppt(zdoc_tag* doc, const zcoord_tag* point, float dx, float dy, int mode, float tolerance,
                    zcoord_tag* pickup, zcoord_tag* other);
void isetlaycopysel(zdoc_tag* doc, int n, zselection* selection);
void iaddlaycopysel(zdoc_tag* doc, int n, zselection* selection);
void ireverse1upside(zdoc_tag* doc, zdoc_tag* design, int firstonly);
void iSetDesSide(zdoc_tag* doc, int side);
zitem* igetconglist(zdoc_tag* design, const zitem* items);
int igetnembeddesigns(zdoc_tag* doc);
int igetembeddesname(zdoc_tag* doc, int design, char* name);
int igetembedprtname(zdoc_tag* doc, int design, int code, char* name);
int igetembednprtitems(zdoc_tag* doc, int design);
int igetembedprtnumberup(zdoc_tag* doc, int design, int code);
int iLAYSetEmbNameInfo(zdoc_tag* doc, int design, const char* name, const char* oname);
// An included file changed on disk since it was included (or since the
// change was last acknowledged).
struct zchangedfile {
  char fullname[264];      // as LAY.FIL<n>.ONAME$
  int64_t included;        // LAY.FIL<n>.TIME$, seconds since 1970
  int64_t modified;        // the file's time on disk
  int32_t reserved;        // 0
  int32_t version;         // version to record; 0 records the time
};
static_assert(sizeof(zchangedfile) == 288, "changed-file records are 288 bytes");
// The changed included files of the layout, at most max of them, into
// records; how many.
int icheckincludeddoctimes(zdoc_tag* doc, int max, zchangedfile* records);
// Records that the files of the records (in LAY.FIL order) were seen: their
// version, else their time on disk.
int isavelastmodifieddate(zdoc_tag* doc, int count, const zchangedfile* records);
int ifixlayrecord(zdoc_tag* doc);
int ilincludedoc(zdoc_tag* doc, zdoc_tag* design, int unused1, int unused2, int code, float x, float y, int mirror,
                 float angle, int flag);
void icopydocument(zdoc_tag* from, zdoc_tag* to);
void icopydocumentsel(zdoc_tag* from, zdoc_tag* to, const zselection* selection);
// The embedded design's content handed over to an editing document.
void isetupembeddeddoc1(zdoc_tag* embedded, zdoc_tag* editdoc);
// The content goes back to the embedded design, which takes its place again
// (the view's state is saved first by the export, iface/docvars.h).
int icloseembeddesign_impl(zdoc_tag* editdoc, zview_tag* view);
void ireplacepdocptr(zdoc_tag* doc);
int ifixmanitemrefsec(zdoc_tag* doc, zview_tag* view);
// While a design is edited from a one-up: its overlay "Adjacent Designs"
// (made and put first when missing) holds, as rule type 14 in the design's
// coordinates, the cut rules of the neighbouring one-ups near that one. 1,
// or 0 when the design is edited from no one-up.
int iAddTempLayoutLayer(zdoc_tag* doc, zview_tag* view);
// The editing from a one-up ends: the adjacent-designs overlay goes.
void closeadjacentlayer(zdoc_tag* design, zview_tag* view);
// The one-up of that item number in the section: its design is edited from
// that station (1), or 0 when it is no one-up.
int iSetTempLayoutLayer(zitemtree* section, int number);
// Line scans: copies of the lines, arcs and Beziers of a design or layout in
// its sheet frame, which igetdesignline hands out one by one. The answer is
// their number: -1 not a layout or no embedded document of the file, 0 for
// a file outside the layout's files; kinds 1, 4 and 5 give nothing beyond
// 10,000 items. A scan not drained is freed as an item list.
int iinitlinescan(int printitem, int kind, zitem** scan);
int iinitdesignlinescan(zdoc_tag* doc, int printitem, int kind, zitem** scan);
int iinitembeddesignlinescan(zdoc_tag* doc, int file, int printitem, int kind, zitem** scan);
// The lines (appended to lines) and texts of the file's design (0: the
// document itself); the number of both; failures as the line scan.
int iinitembeddesigntextscan(zdoc_tag* doc, int file, int printitem, int kind, zitem** lines,
                             zdesigntextscan* texts);
// The first item of the scan, taken off it: shape 1 straight (ends in
// values 0 to 3), 2 arc (ends, centre, radius and sweep in degrees), 3
// Bezier (ends, then the two control points); 0 and answer 0 when empty.
int igetdesignline(zitem** scan, int* shape, int* ruletype, float values[8]);
// The first text of the scan, taken off it: the centre of its extent, its
// size in points of 0.254, width factor, angle in degrees, the name of its
// font (room for 260 bytes; "Korvid" when the document has no such font)
// with 1 when found,
// its justification, its text (room for 4,096 bytes) and its width less
// half its size. 0 with every output cleared when the scan is empty.
int igetdesigntext(zdesigntextscan* scan, float* x, float* y, float* size, float* widthfactor, float* angle,
                   char* fontname, int* fontstate, float* style, char* text, float* offset);

// ---- nesting
int icalcnest(zdoc_tag* doc, const zselitemref* oneups, int kind, zsize_tag* box, float a, float b, float c, float d,
              znestrecord* nest);
int imakenest(zdoc_tag* doc, zview_tag* view, znestrecord* nest, zplothints* hints);
// Selects the copies a drag to the point reaches; a chain of their outlines
// (the caller frees it) and the point the drag is anchored at.
zitem* idragnest(zdoc_tag* doc, znestrecord* nest, float* point, float* anchor);
// The same with whatever pair is current, for callers that have set theirs.
zitem* idragnest_impl(znestrecord* nest, float* point, float* anchor);
void igetNestStepValues(zdoc_tag* doc, znestrecord* nest, float* a, float* b, float* c, float* d);
void isetNestStepValues(zdoc_tag* doc, znestrecord* nest, float a, float b, float c, float d);
int iILspecifynest(zdoc_tag* doc, zselection* selection, float* a, float* b);
int iILmovenest(zdoc_tag* doc, zselection* selection, float* a, float* b);
int iILcheckspecifynest(zdoc_tag* doc, zselection* selection);
int iILcheckmovenest(zdoc_tag* doc, zselection* selection);
int iILgetnmannests(zdoc_tag* doc);
int iILgetmannesttext(zdoc_tag* doc, int nest, char* name, char* text);
int iILdeletemannest(zdoc_tag* doc, int nest);

// ---- estimating
int iILInitialise(zdoc_tag* doc, int a, int b, int c, float d, float e, float f, float g, float h, int i);
int iILInitStatus(zdoc_tag* doc);
// Runs the layout search; progress goes to the window as posted messages
// (stage, layouts found) of that message number, nothing without a window;
// a stop event set by another thread ends it early (none: only its time
// limits do).
void iILRebuildLayouts(uint32_t window, qb::syncevent* stop, zdoc_tag* doc, uint32_t message);
void iILSaveCostParams(zdoc_tag* doc);
int iILGetNumOfLayouts(zdoc_tag* doc);
int iILGetCurLayout(zdoc_tag* doc);
int iILSetCurLayout(zdoc_tag* doc, int layout);
void iILGetTotalCost(zdoc_tag* doc, zcosttotal* out);
int iILGetCostPerItem(zdoc_tag* doc, int item, zitemcost* out);
int iILGetCostBrkdwnPerItem(zdoc_tag* doc, int item, int line, zcostline* out);
int iILGetNumOfCostCenters(zdoc_tag* doc);
int iILGetNumCostCentersPerItem(zdoc_tag* doc, int item);
int iILAddCostCenter(zdoc_tag* doc, int position, const char* name, int kind, int flag);
int iILAddDefCostCenter(zdoc_tag* doc, const char* name, int kind, int flag, const char* marker, const char* expression,
                        float value);
int iILDeleteCostCenter(zdoc_tag* doc, int centre);
int iILMoveCostCenterDown(zdoc_tag* doc, int centre);
int iILGetCostCenterName(zdoc_tag* doc, int index, char* name);
int iILGetCostCenterUsed(zdoc_tag* doc, int centre, int item);
int iILSetCostCenterUsed(zdoc_tag* doc, int centre, int item, int used);
int iILGetCostCenterItemParameter(zdoc_tag* doc, int centre, int item, int kind, char* text);
int iILSetCostCenterItemParameter(zdoc_tag* doc, int centre, int item, int kind, const char* text);
int iILSetDefCostCenterParameter(zdoc_tag* doc, int centre, const char* text);
// 1 when the expression of entry item of centre evaluates; else 0, error
// gets the message code of the failure (seven bytes, else an empty text)
// and the expression becomes the command text the long message shows.
int iILcheckCostCenterExpr(zdoc_tag* doc, int centre, int item, const char* expression, char* error);
int iILGetNumberOfPromptedVars(zdoc_tag* doc);
float iILGetCostPromptedVarInfo(zdoc_tag* doc, int n, char* name, char* description);
int iILSetCostPromptedVarValue(zdoc_tag* doc, int n, float value);
int iILSetCostCenterPVarDes(zdoc_tag* doc, int centre, const char* name, const char* description);
int iILSetCostCenterPVarVal(zdoc_tag* doc, int unused, int item, const char* name, float value);
int iILGetnQuantities(zdoc_tag* doc);
int iILAddQuantity(zdoc_tag* doc);
int iILDeleteQuantity(zdoc_tag* doc, int quantity);
int iILGetQuantity(zdoc_tag* doc, int quantity, int* amount, int* produced, float* percent, int* run, int* ups);
int iILSetQuantity(zdoc_tag* doc, int quantity, int amount);
int iILGetNumOfItems(zdoc_tag* doc);
int iILGetItemName(zdoc_tag* doc, int item, char* name);
int iILGetItemDesignName(zdoc_tag* doc, int item, char* name);
int iILGetItemOrdered(zdoc_tag* doc, int item, int* prev, int* on, int* ordered);
int iILSetItemOrdered(zdoc_tag* doc, int item, int prev, int on, int ordered);
// 1 when the item does not exist; else its overrun and largest overrun (per
// cent), the pieces counted, their share of the order and the excess.
int iILGetItemOverrun(zdoc_tag* doc, int item, float* overrun, float* maxoverrun, float* counted, float* percent,
                      float* excess);
int iILSetItemOverrun(zdoc_tag* doc, int item, float overrun, float maxoverrun);
int iILGetItemYield(zdoc_tag* doc, int item);
int iILSetItemYield(zdoc_tag* doc, int item, int yield);
int iILSetItemYieldMQ(zdoc_tag* doc, int item, int yield);
int iILGetRunLength(zdoc_tag* doc);
int iILSetRunLength(zdoc_tag* doc, int run);
int iILSetRunLengthMQ(zdoc_tag* doc, int quantity, int run);
int iILGetNumOfDesigns(zdoc_tag* doc);
int iILGetDesignName(zdoc_tag* doc, int design, char* name);
int iILGetDesignAllowRotate(zdoc_tag* doc, int design);
int iILSetDesignAllowRotate(zdoc_tag* doc, int design, int allow);
int iILGetAllowFollow(zdoc_tag* doc, int a, int b);
float iILGetGutterX(zdoc_tag* doc, int a, int b);
float iILGetGutterY(zdoc_tag* doc, int a, int b);
int iILSetGutterVals(zdoc_tag* doc, int i, int j, float across, float along, int follow);
int iILGetnupOption(zdoc_tag* doc);
int iILSetnupOption(zdoc_tag* doc, int option);
int iILGetOptionMax(zdoc_tag* doc);
int iILSetOptionMax(zdoc_tag* doc, int most);
int iILGetnColors(zdoc_tag* doc);
int iILSetnColors(zdoc_tag* doc, int colours);
int iILGetnInks(zdoc_tag* doc);
int iILAddInk(zdoc_tag* doc, const char* name, float cost, float coverage, float weight);
int iILDeleteInk(zdoc_tag* doc, int ink);
int iILGetInk(zdoc_tag* doc, int ink, char* name, float* cost, float* coverage, float* weight);
int iILSetInk(zdoc_tag* doc, int ink, const char* name, float cost, float coverage, float weight);
int iILSetInkWeightParam(zdoc_tag* doc, float weight);
int iILGetCostInks(zdoc_tag* doc, float* weight, float* cost);
int iILGetCostOneInk(zdoc_tag* doc, int ink, float* weight, float* cost, float* weightparam);
int iILGetCostSheetSize(zdoc_tag* doc, int* align, float* maxh, float* maxw, float* minh, float* minw, float* left,
                        float* right, float* top, float* bottom, float* orunh, float* orunw, int* iuseh, int* iusew);
// Margins in world units.
int iILSetCostSheetSize(zdoc_tag* doc, int align, float maxh, float maxw, float minh, float minw, float left,
                        float right, float top, float bottom, float orunh, float orunw, int iuseh, int iusew);

int iILGetCostDie(zdoc_tag* doc, float* permetre, float* persquare, char* expression);
int iILSetCostDie(zdoc_tag* doc, float permetre, float persquare, const char* expression);
int iILSetCostBoardArea(zdoc_tag* doc, float cost);

// The data of a layout section reference, a print-area panel (class 908):
// its kind, the area code its label section "T%d" (item 200) names (5 for
// the references the 3D side looks for), and a point inside its print
// area ("L", else "L1"); 0 when it is no panel or lacks its label or a
// print area with items.
int readlayoutref(zdoc_tag* doc, zitemtree* reference, int* kind, zcoord_tag* point);
