// Geometry checks: the parameter record of one check, the anomalies it finds
// with their item nodes, the private item tree the checks search, the walk
// over it, the grouping of hits into anomalies, and the detectors, updates
// and repairs of the point checks (splits, merges, short lines, near-axis
// lines) and of the over- and under-runs.
//
// A check never searches the document itself: it searches copies taken when
// its record was filled, and finds the document's items again by section path
// and item number when it repairs. Items that are gone by then are skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zselitemref;

// Command codes of the nine checks.
constexpr int32_t kCheckDouble = 82;
constexpr int32_t kCheckGaps = 118;
constexpr int32_t kCheckNearAxis = 138;
constexpr int32_t kCheckSplit = 144;
constexpr int32_t kCheckMerge = 197;
constexpr int32_t kCheckOverrun = 250;
constexpr int32_t kCheckShort = 328;
constexpr int32_t kCheckSmooth = 332;
constexpr int32_t kCheckVectArcs = 366;
constexpr int32_t kKeywordLayout = 147;
constexpr int32_t kKeywordNone = 290;
// Section path texts (nodepathtext writes up to this many bytes).
constexpr int kCheckPathSize = 4096;

struct zanomaly;
struct zanomalyitem;
struct zcommanddata;
struct zcheckchain;

using zanomalypreviewop = zitem* (*)(zanomaly* a);
using zanomalyrepairop = void (*)(zanomaly* a, zcommanddata* data);
using zanomalyupdateop = void (*)(zanomaly* a, zcommanddata* data);
// The list the anomaly belongs to is passed for the kinds that join a hit
// only to the last anomaly of the list.
using zanomalyhitop = float (*)(const zanomaly* list, const zanomaly* a, const zanomalyitem* hit);
using zanomalyjoinop = float (*)(const zanomaly* a, float tolerance);
using zanomalyvalidop = bool (*)(const zanomaly* a);

struct zgapcheckfields {
  float slack;            // how far a bridge may sit from the middle of its gap
  uint8_t countbridges;   // existing bridges of the pieces count as gaps
  float spread;           // largest spread of the widths of one stretch of bridges
  float step;             // bridge widths are rounded to this
  uint8_t fixedflag;
  float fixedwidth;
};

struct zdoublecheckfields {
  float unusedreal;
  uint8_t unusedbyte;
  float unusedreal2;
  zseldata filter;
};

struct zcommanddata {
  int32_t code;
  uint8_t layout;           // the command being processed carries "LAYOUT"
  zseldata filter;
  zselitemref* selection;   // handed to the tree builder, which frees it
  zitemtree* tree;          // private copies of the items to check
  float threshold;
  float tolerance;
  float angle;              // radians
  union {
    zgapcheckfields gap;
    zdoublecheckfields dbl;
  } fields;
};

struct zanomalyitem {
  zitemtree* section;     // section of the private tree mirroring the item's own
  zitem* item;            // owned copy
  float x, y;
  uint8_t atstart;
  uint8_t chainstart;
  zanomalyitem* next;
};

struct zanomaly {
  int32_t kind;
  int32_t keyword;
  float shape[9];         // point: x, y; gap rows: a zgeomline
  int16_t count;
  float value;
  zanomalyitem* items;
  zitemtree* groupsection;
  zitem* newitems;
  zitem* displayitems;
  uint8_t done;
  zsize_tag extent;
  uint8_t selected;
  uint8_t fixable;
  zanomaly* next;
  int32_t number;
  zanomalypreviewop preview;
  zanomalyrepairop repair;
  zanomalyupdateop update;
  zanomalyhitop hitdistance;
  zanomalyjoinop jointolerance;
  zanomalyvalidop isvalid;
};

// ---- records
void initcommanddata(zcommanddata* data, int32_t code);
// Fills the record for the code and builds its item tree from the current
// document; false when the document is not loaded.
bool iGetFilterCommandData_impl(zcommanddata* data, int32_t code);
bool iResetFilterCommandData_impl(zcommanddata* data);
void iDeleteCommandData_impl(zcommanddata* data);
void ideleteanomalies_impl(zanomaly** list);
// Copies of the lines, arcs and Beziers of the current document that pass the
// filter, in sections that mirror the document's. The selection is freed and
// the filter reset to pass every kind.
zitemtree* makecheckitemtree(zseldata* filter, zselitemref** selection);

zitemtree* groupsection(const char* path);
bool sectionisincluded(const zitemtree* section);
// Two items belong together when they share a group section or lie in one.
bool belongtogether(const zitemtree* a, const zitemtree* b);
zanomalyitem* newanomalyitem(zitemtree* section, zitem* item, float x, float y);
void setanomalyops(zanomaly* a);
void appendanomaly(zanomaly** list, zanomaly* a);
zanomaly* newanomaly(int32_t kind);
void freeanomalyitems(zanomalyitem** list);
int pooledanomalies();  // live anomalies and nodes (tests)

// ---- quick distances and item points
float quickdistance(float ax, float ay, float bx, float by);
// Ends of a line or arc from its geometric line, of a Bezier from its first
// and last control points.
void checkitemends(const zitem* item, zcoord_tag* start, zcoord_tag* end);
float nearestenddistance(const zitem* item, float x, float y);
int16_t itemrule(const zitem* item);

// ---- the walk
struct zcheckentry {
  zitemtree* section;
  zitem* item;
  zsize_tag box;
};
// The items of a check's tree in tree order, with a grid over their boxes for
// the searches around one item.
class zcheckwalk {
 public:
  // mode 0: straight lines and flat arcs; 1: lines and arcs; 2: also Beziers.
  zcheckwalk(const zcommanddata* data, int mode);
  const std::vector<zcheckentry>& entries() const { return core_->entries; }
  // Indices of the entries whose boxes come within tol of the box, in walk
  // order; the entry itself included.
  void around(const zsize_tag& box, float tol, std::vector<int32_t>* out) const;
  // The same around entry k; walks that share their core keep the lists of
  // one tolerance for the next walk.
  void aroundentry(size_t k, float tol, std::vector<int32_t>* out) const;

  // The entries and their grid, shared by the walks of one tree and mode
  // while a zcheckwalkshare lives.
  struct zcore {
    std::vector<zcheckentry> entries;
    bool built = false;
    float cell = 1.0f;
    float ox = 0.0f, oy = 0.0f;
    int32_t nx = 0, ny = 0;
    std::vector<int32_t> start;
    std::vector<int32_t> cells;
    std::vector<int32_t> big;
    void build();
    // Neighbour lists of every entry at one tolerance (shared cores only);
    // given up when they would outgrow a walk's budget.
    bool shared = false;
    float listtol = -1.0f;
    bool listsok = false;
    std::vector<int32_t> liststart, lists;
  };

 private:
  // The entries whose boxes come within tol of the box, without the budget.
  void collect(const zsize_tag& box, float tol, std::vector<int32_t>* out) const;
  void spend(std::vector<int32_t>* out) const;
  std::shared_ptr<zcore> core_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
  // Neighbours handed out so far and the most a walk hands out: a pile of
  // items at one place would otherwise take the pairs of all of them.
  mutable int64_t visits_ = 0;
  int64_t budget_ = 0;
};
// While one lives, walks over the same item tree in the same mode take the
// entries and the grid of the first (the combined pass runs every detector
// over one tree).
class zcheckwalkshare {
 public:
  zcheckwalkshare();
  ~zcheckwalkshare();
  zcheckwalkshare(const zcheckwalkshare&) = delete;
  zcheckwalkshare& operator=(const zcheckwalkshare&) = delete;
};
bool walkyields(const zitem* item, int mode);
// Whether a walk met a pile of items too large to examine pair by pair since
// the flag was last cleared.
bool checkpilemet(bool clear);

// ---- gathering, detection and repair
zanomaly* gatheranomalies(zanomalyitem* hits, zcommanddata* data, int32_t code);
// Layout mode: an anomaly may be repaired when one of its items (its first
// only) lies outside included documents.
void markfixableoutside(zanomaly* list, bool firstonly);
zanomaly* nearestanomaly(zanomaly* list, const zanomalyitem* hit, float* distance);
void regroupsplits(zanomaly** list, bool all);
zanomaly* iGetAnomalies_impl(zdoc_tag* doc, zview_tag* view, zcommanddata* data);
// Hits of the short chains with free ends (the combined pass's short lines).
zanomalyitem* shortchainhits(const zcheckchain* chains, const zcommanddata* data);
// All nine checks in one pass (records and lists in the fixed order).
void iGetAllAnomalies_impl(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** lists, bool withfits);
void iFixAnomalies_impl(zdoc_tag* doc, zview_tag* view, zcommanddata* data, zanomaly** list, bool all);

// Item operations of the repairs (current document).
zitemtree* locateanomalyitem(const zanomalyitem* node, bool allowincluded, zenviron* env);
zitem* copytreeitem(const zenviron* env, const zitemtree* node);
void deleteanomalyitem(const zanomalyitem* node);
void deleteanomalyitems(const zanomalyitem* first);
void moveanomalyend(const zanomalyitem* node, zcoord_tag point);
// Makes room for a new item numbered one above the given one (the run of
// numbers in use above it moves up); the new number, 0 when none is left.
int shiftitemnumbersabove(zdoc_tag* doc, const zenviron* env, int number);
// Item numbers moved up by the repairs since the last detection, so that the
// items of later anomalies (of any list of that detection) are still found.
void resetrenumbering();
void noterenumbering(const zitemtree* section, int from, int to);
int currentitemnumber(const zitemtree* section, int number);
int compareitemrefs(const zitemtree* sa, const zitem* a, const zitemtree* sb, const zitem* b);

// Detectors.
zanomalyitem* detectsplits(zcommanddata* data);
// search: the distance of the walk around each item (twice the tolerance
// when negative).
zanomalyitem* detectmerges(zcommanddata* data, float search = -1.0f);
zanomalyitem* detectshortlines(zcommanddata* data);
// walkmode 0 looks at straight lines and flat arcs, 2 at every curve.
zanomalyitem* detectnearaxis(zcommanddata* data, int walkmode = 0);
zanomalyitem* detectoverruns(zcommanddata* data);
zanomalyitem* detectdoublelines(zcommanddata* data);
zanomalyitem* detectgaps(zcommanddata* data);
// Rows of the gap hits, one after the other, each row's first piece marked.
zanomalyitem* buildgaprows(zanomalyitem* hits, float tolerance);
// Double-line helpers: the band of a line or arc (half-width width / 2, twice
// that for arcs), and the part of B lying along A (none when none).
zitem* bandloop(const zitem* item, float width);
zitem* overlapitems(const zitem* a, const zitem* b, float t, float* separation);
bool overrunpoints(const zitem* a, const zitem* b, zcoord_tag* pts, float* dist, float tol);
bool underrunpoints(const zitem* a, const zitem* b, zcoord_tag* pts, float* dist, float margin);
bool hasanomalypoint(const zanomalyitem* list, const zanomalyitem* hit);

// Split repair helpers.
zitem* splititemat(const zanomalyitem* first);
void itemreftext(const zitemtree* section, int itemnum, char* text, int size);
zitemtree* findbyref(const char* text, zenviron* env);
bool replacebysplit(zdoc_tag* doc, zview_tag* view, const char* text, zitem* pieces);
zitem* mergepreview(zanomaly* a);

// Chains of connected items of one rule type that belong together.
struct zcheckchain {
  int32_t count;
  int32_t closed;
  int32_t startconn;
  int32_t endconn;
  zanomalyitem* links;    // in chain order
  float startx, starty, endx, endy;
  zcheckchain* next;
};
// True when items of no length touching the chains were deleted from the
// design (inside the caller's undo step).
bool buildcheckchains(zcommanddata* data, zcheckchain** chains);
void releasechains(zcheckchain** chains);
// The chain's start, then each item's midpoint and far end.
void samplechain(const zcheckchain* chain, std::vector<zcoord_tag>* out);
void splitchainsatcorners(zcheckchain* chains, const zcommanddata* data);
zanomaly* vectorstoarcs(zcheckchain* chains, zcommanddata* data);
zanomaly* smoothchains(zcheckchain* chains, zcommanddata* data);
void repairchainarcs(zanomaly* a, zcommanddata* data);

// Per-kind operations (the table behind setanomalyops).
void updatesplit(zanomaly* a, zcommanddata* data);
void repairsplit(zanomaly* a, zcommanddata* data);
void updatemerge(zanomaly* a, zcommanddata* data);
void repairmerge(zanomaly* a, zcommanddata* data);
void updateshort(zanomaly* a, zcommanddata* data);
void repairshort(zanomaly* a, zcommanddata* data);
void updatenearaxis(zanomaly* a, zcommanddata* data);
void updategaps(zanomaly* a, zcommanddata* data);
void repairgaps(zanomaly* a, zcommanddata* data);
// The refill of a gap row (new items and display item); false when the
// planner cannot cover the row.
bool plangaps(zanomaly* a, const zcommanddata* data);
zitem* planbridges(const zanomaly* a, const zgapcheckfields& f);
void updatedouble(zanomaly* a, zcommanddata* data);
void repairdouble(zanomaly* a, zcommanddata* data);
void updateoverrun(zanomaly* a, zcommanddata* data);
void repairoverrun(zanomaly* a, zcommanddata* data);
