// Exported services of the manufacturing windows: layers, loops and
// anomalies, knives, gaps, the sheet and laser error fills (rule paths in
// iface/rulepaths.h, counters in iface/counters.h).
#pragma once

#include <cstdint>

#include "core/mfg/chopknives.h"
#include "iface/counters.h"
#include "iface/rulepaths.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zanomaly;
struct zcommanddata;

// Counter type ("CNTP.TYPE", its whole part); 0 when the design has none.
int igetcountertype(zdoc_tag* doc);
// The chop settings, field by field as the knives read them.
using zchoprecord = zchopsettings;
// Chops the knives that the view's item filter passes; with nothing to
// chop, 0 and a blank message code.
bool ichop_knives(zdoc_tag* doc, zview_tag* view, const zchoprecord* chop);

// The start-up of the PDF library and the body of the tools' "always"
// answers: 1.
int iInitPDFLibrary();
struct zwnddata_tag;
int iIsStretchBothSides(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window);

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
// 1 when the board caliper "CAL" (drawing units) differs by more than
// 0.005 mm from the caliper "CNTP.CAL" the counter settings were saved
// with (mm). Both come back in drawing units: *current the board's, *stored
// the counter's. Without "CNTP.CAL": 0, and the stored caliper reads 0.
int iCounterCaliperChanged(zdoc_tag* doc, float* current, float* stored);

struct zseldata;
// The layers that are on: the sections numbered 100 to 10,100 of the
// working section (within the filter's item-number ranges when it has
// some); their names, blanks dropped, into names separated by blanks, their
// numbers divided by 100 into numbers separated by commas (each text 4,096
// bytes at most, cut at a whole entry). Returns numbers.
char* igetlayersontext(zdoc_tag* doc, const zseldata* filter, char* names, char* numbers);

struct zitemchain;
struct zplothints;
struct zenviron;
class znickpathdata;

// The named text file (mode 0) or workspace file (mode 2) found on the
// search list: 1 and its full name in path (261 bytes), else 0 and the name
// as given.
int itextfileexists(const char* name, char* path);
int iwspaceexists(const char* name, char* path);
// Frees a list of item chains (the caller's head cleared).
void ideleteitemchain(zitemchain** head);
// Frees a list of congruent items; none back.
zitem* idelconglist(zitem** list);
// The classes of congruent sub-sections directly below the named section
// (the working section for none or ""): rotated and mirrored members as
// asked, geometry alone compared within the tolerance. The number of
// classes; the caller frees *classes with freerepeatlist
// (core/mfg/congruentsections.h). A section that does not resolve gives 0
// with its message code.
struct zrepeatgroup;
int ifindcongsubsecs(zdoc_tag* doc, zview_tag* view, const char* section, int rotate, int mirror, float tolerance,
                     zrepeatgroup** classes);
// The items made for an older file version: rule types 187 and 185 of
// lines, arcs and Beziers become 92 and 95 with pointage 2 up to version 3
// (arcs 0.3556 smaller about their centres); section header codes 16, 17,
// 18 become 7, 8, 10, and up to version 4 also 14, 15 become 10. Included
// designs are left alone. 1 when anything changed, else 0.
int iConvertToOldTypes(int version, zdoc_tag* doc);
// Rebuilds the sheet sections from the sheet variables; a design without
// ":SHEET" is left alone with a blank code.
void ichangesheetsize(zdoc_tag* doc, zview_tag* view);
// Makes the manufacturing document current again: with no embedded design
// remembered, the current document; that document.
zdoc_tag* isetmanufacturing();

// The class of a rule type: 1 a cutting or creasing rule, 2 a
// manufacturing line, 3 a rule of the eighth family, 0 none.
int iisrule(int ruletype);
// 2 for a rule type that carries no pointage, else 0 (also for codes
// outside the table).
int ihaspointage(int ruletype);

// The gross and net area (holes taken off) of the loops that the design's
// rules longer than 0.005 and passing its item filter form (gap 0.254), in
// square world units, and copies of the loops' items appended to
// *outlines; 1 when no part stayed open. A print item above 0 takes its
// overlay with the design; a layout adds up its one-ups' areas, each as
// often as it is placed, and answers 1 when that gross area is positive.
int icalcareah(zdoc_tag* doc, zview_tag* view, int printitem, float* area, float* netarea, zitem** outlines);

// 1 when the rules of the entry's section that pass the filter (all without
// one) close at least one loop (gaps up to 1.5875 bridged), else 0.
int inogapexists(zdoc_tag* doc, zview_tag* view, const zseldata* filter, const zselitemref* section);

// Undoes a double-knife fix of a layout: the entries of ":L1" other than
// its one-ups go, the rules of type 99 of the designs after it in the
// document chain are cut rules (1) again, and "LAY.KNIFE" becomes -1.
// Without ":L1" nothing is done.
void iundodoubleknife(zdoc_tag* doc);
// Copies of the pairs of cut lines that the last double-knife runs found
// close to each other without meeting (first line, then second), held by
// the core: not to be freed; null when there are none.
zitem* igetknifeerrlines();
// Frees the list; harmless when it is empty.
void iclearknifeerrlines();

// ---- geometry checks (records in core/mfg/geomchecks.h)
// Fills the record for the check's code and takes copies of the design's
// items; false, nothing changed, when the document is not loaded. A tree the
// record held is not released: delete the record first.
uint8_t iGetFilterCommandData(zdoc_tag* doc, zview_tag* view, zcommanddata* data, int32_t code);
// Takes the copies again, keeping the code and values.
uint8_t iResetFilterCommandData(zdoc_tag* doc, zview_tag* view, zcommanddata* data);
void iDeleteCommandData(zcommanddata* data);
// The anomalies one check finds (none when nothing is wrong).
zanomaly* iGetAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data);
// All nine checks at once: records and lists in the order 144, 197, 250, 138,
// 82, 328, 118, 366, 332; the last two lists only with fits.
void iGetAllAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** lists, uint8_t withfits);
// Repairs the anomalies of the record's kind that are chosen (all, or
// selected), in one undo step.
void iFixAnomalies(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** list, uint8_t all);
void ideleteanomalies(zanomaly** list);

// ---- import attributes, nick paths and laser error fills
struct zimpattrlist;
// Releases an import attribute block (nothing for none).
void iFreeImpAttrs(zimpattrlist* attrs);
// The rule under the point, or the whole rule path of its path section
// (class 1000, path flag set) when its rules join end to end: copies in
// sheet coordinates into *list, the pieces between their bridges into
// *bridged, the reference text (4,096 bytes), 1 in *beyond past the middle,
// the kind that broke the path (1 curve, 2 other) and 1 in *whole for a
// path. Its length. The first argument is not read.
float iGetPathItem(void* ignored, const zenviron* section, const zitem* item, zcoord_tag point, zdoc_tag* doc,
                   int pathflag, char* text, zitem** list, zitem** bridged, int* beyond, int* kind, int* whole);
// Plans n-nick groups of width w along the path into the record (offsets a
// and b free at the ends, corners clear by c up to arc radius r, step e
// between nicks, spacing t or g groups); 1 when the plan was thinned.
int itrySetNicksPath(zitem* path, float a, float b, float c, float r, int n, float w, int joint, float e, float t,
                     int g, znickpathdata* plan);
int iSetLaserErrorFills(zview_tag* view, int count, zitem** items);
int iClearLaserErrorFills(zview_tag* view, int count, zplothints* hints);
