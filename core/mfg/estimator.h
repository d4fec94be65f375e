// The estimator's own records: the items (one kind of one-up to produce),
// the design records of the embedded documents, the item groups that the
// layout search packs, and the free pools they come from. They hang off a
// layout's estimating context (estimate.h) and are built from the layout's
// LAYP. variables; everything they hold between sessions lives in those
// variables.
#pragma once

#include <cstdint>

#include "core/mfg/designoutline.h"

struct zdoc_tag;
struct zlayestim;
struct zitem;

constexpr int kEstMaxDesigns = 32;
constexpr int kEstMaxItems = 100;
constexpr int kEstMaxGroups = 100;
constexpr int kEstItemNameSize = 64;
// Names are cut at the first character boundary at or after this many bytes.
constexpr int kEstItemNameCut = 61;
constexpr int kEstMaxEdges = 48;

struct zlaydesign;
struct zenviron;
struct zlaynest;

struct zlayitem {
  char name[kEstItemNameSize];
  zlaydesign* design;
  int16_t id;             // print item id, 0 for a design without print items
  int16_t group;          // design index at build, item group once grouped
  int16_t on;
  int32_t prev;
  float overrun;          // per cent
  float maxoverrun;       // per cent
  int32_t ordered;
  float target;           // ordered plus overrun while on
  float need;
  float counted;
  float yield;
  int32_t excess;
  uint8_t follow[kEstMaxItems];
  float gutterx[kEstMaxItems];
  float guttery[kEstMaxItems];
  uint8_t lead;
  zlayitem* next;         // pool link
};

struct zlaydesign {
  float extent[4];        // across min, max; along min, max
  float height;
  float length;
  float outlinearea;
  float effectivearea;
  float boxarea;
  zdoc_tag* document;
  int32_t printitems;     // print items of the document, 0 none
  uint8_t flipped;
  uint8_t crossgrain;
  float transform[6];
  float rulelength;
  // Nest lists towards every design after a normal (0) and a turned (1)
  // leader, and the nest chosen from each.
  zlaynest* nests[2][kEstMaxDesigns];
  zlaynest* chosen[2][kEstMaxDesigns];
  float nestgains[2];
  uint8_t allowrotate;
  float total;
  // The outline under the layout transform, its sides and profiles.
  zoutlinerecord outline;
  // Across positions of the long straight rules running along the row.
  float edges[kEstMaxEdges];
  int16_t nedges;
  zlaydesign* next;       // pool link
};

struct zlaygroup {
  char name[16];
  zlaydesign* design;
  int16_t designindex;
  uint8_t follow[kEstMaxGroups];
  uint8_t follow2[kEstMaxGroups];
  float gutterx[kEstMaxGroups];
  float guttery[kEstMaxGroups];
  float total;
  uint8_t allowrotate;
  zlaygroup* next;        // pool link
};

// Counts of a pool: records made and records waiting in the free list.
struct zpoolcount {
  int made;
  int free;
};
enum zpoolkind { POOL_CONTEXT, POOL_ITEM, POOL_DESIGN, POOL_GROUP, POOL_COUNT };
zpoolcount estimatorpoolcount(zpoolkind kind);

// ---- context records (pooled)
zlayitem* newitemrecord();
zlaydesign* newdesignrecord();
zlaygroup* newgrouprecord();
void releaseitemrecord(zlayitem* item);
void releasedesignrecord(zlaydesign* design);
void releasegrouprecord(zlaygroup* group);
// Every design, item and group record of the context back to its pool.
void releasedesigns(zlayestim* context);
// The search results go; the items and designs are to be rebuilt.
void clearsearchresults(zdoc_tag* doc);

// ---- building the context from the layout's variables
// A fresh context for the layout (any old one released first).
zlayestim* newestimcontext(zdoc_tag* doc);
// Sheet limits, margins, run and alignment; whether the cost parameters
// (die and board) are all there.
int loadsheetparams(zdoc_tag* doc);
// The items and designs of the embedded documents: 1 built, 2 too many.
int buildestimitems(zdoc_tag* doc);
// For each design and item the 0-based index of its saved entry (-1 new);
// 1 when the saved set differs.
int matchsavedorder(zdoc_tag* doc, int* designmap, int* itemmap);
void readbleedswitches(zdoc_tag* doc);
void readitemorders(zdoc_tag* doc, const int* designmap, const int* itemmap);
void readquantityinks(zdoc_tag* doc);
void groupitems(zlayestim* context);
void setlayoutframe(zlayestim* context);
// Item name as kept: the text cut at the first character boundary at or
// after 61 bytes.
void setitemname(char* out, const char* text);

// Opens the estimator for one operation (creating the context when the
// layout has none) and closes it again.
void openestimator(zdoc_tag* doc);
void closeestimator(zdoc_tag* doc);
// Makes sure the layout has an initialised estimator, for the expression
// functions; false when the document can have none.
bool ensureestimator(zdoc_tag* doc);

// ---- nests of designs
// One nest: how a follower one-up follows a leader in a row. Manual nests
// name their two designs; computed ones keep the free across range.
struct zlaynest {
  float along;            // follower's along origin less the leader's
  float across;           // follower's across offset
  uint8_t followerrev;
  float gap;              // -1 when not measured
  zlaynest* next;
  uint8_t leaderrev;      // manual nests
  float rangelow;         // computed nests
  zlaydesign* design1;    // manual nests
  float rangehigh;        // computed nests
  zlaydesign* design2;    // manual nests
  float quality;          // lower is better; -2000 fixed by hand
  float waste;
  uint8_t usable;
  uint8_t manual;
  uint8_t used;
};
zlaynest* newnestrecord();
void releasenestlist(zlaynest** list);
zpoolcount nestpoolcount();

// The manual nests of the LAY.NEST. variables into the context's list
// (each read one goes to the head) and back.
void loadmannests(zdoc_tag* doc);
void savemannests(zdoc_tag* doc);
// The manual nest of designs (d1, d2) with the leader turned as r1; a nest
// of (d2, d1) may stop the walk with a conflict, or with both flags when the
// one design follows itself turned the other way.
zlaynest* findmannest(zlayestim* context, const zlaydesign* d1, const zlaydesign* d2, int r1, bool* conflict,
                      bool* reversematch);
// The across offset a manual nest fixes for the leader and follower
// documents in these orientations.
bool mannestoffset(zlayestim* context, const zdoc_tag* leader, const zdoc_tag* follower, int leaderrev,
                   int followerrev, bool* applies, float* offset);
// A nest fixed by hand orders first in its list.
constexpr float kManualNestQuality = -2000.0f;
// Bubble-sorts a nest list by quality (the width of the free range first
// taken off when no nest is usable or manual).
void sortnests(zlaynest** list);

// ---- layouts: quantity plans, candidates and found layouts
constexpr int kLayMaxUps = 300;
constexpr int kLaySetWords = 10;
struct zlayposition {
  int16_t group;
  float across;
  float along;
  uint8_t reversed;
};
struct zlayout {
  float area;
  int16_t rows;
  float targetlength;
  zlayposition positions[kLayMaxUps];
  int16_t itemups[kEstMaxItems];
  int16_t groupups[kEstMaxGroups];
  int16_t nups;
  int32_t run;
  float diecost;
  float centrecost;
  float boardcost;
  int32_t grosssheets;
  float boardarea;
  float totalcost;
  float overrunvalue;
  float netcost;
  float rankcost;
  int16_t setwords;
  uint32_t composition[kLaySetWords];
  float sizeacross;
  float sizealong;
  float rulelength;
  uint8_t offered;
  uint8_t fixed;
  uint8_t perquantity;    // made for one quantity of a multiple-quantity estimate
  zlayout* next;
};
// A layout record from its pool (not cleared: every step writes what it
// relies on) and lists of them back to it.
zlayout* newlayoutrecord();
// A copy of a layout record, unlinked.
zlayout* copylayout(const zlayout* from);
void releaselayoutlist(zlayout** list);
zpoolcount layoutpoolcount();
int layoutcount(const zlayout* list);
// The layout's cost fields for kind 0 (quantity plans, no sheet yet), 1
// (found layouts) or 2 (one quantity of a multiple-quantity estimate).
void costlayouts(zdoc_tag* doc, int kind, zlayout* list);
// Marks the layouts offered after a search of a single quantity (the list
// sorted by ranking cost) and returns the others to the pool.
void selectlayouts(zdoc_tag* doc);
// The backward pass: the sheets each centre needs for the open orders with
// nup one-ups a sheet (0: the expressions are evaluated).
void estimatesheets(zdoc_tag* doc, int nup);
int firstmakereadysheets(const zlayestim* context);
int lastcentresheets(const zlayestim* context);
// The order of the groups with a quantity, by design height, largest first.
void ordergroups(zdoc_tag* doc);
// The bucket (1 to 1,000) of a composition given as per-group counts.
int compositionhash(const int16_t* counts, int n);

// ---- the current layout
// The design's layout transform (quarter turn across the grain, mirrored on
// the other side) and its extent, size and areas under it.
void preparedesign(zdoc_tag* doc, int design);
// Found layout n (from 1), none beyond the list.
zlayout* getlayout(zdoc_tag* doc, int n);
// Makes found layout n current: with rebuild the one-ups of ":L1" are made
// from it ("N%d", item 100 k) and LAY.FIL%d.NG1 counts them; LAY.RUN and
// the sheet size follow. 0 when there is no layout n.
int setcurrentlayout(zdoc_tag* doc, int n, bool rebuild);
// The one-ups of ":L1" into found layout n, or (n 0) into a fresh record
// that becomes the only found layout.
void readsheetlayout(zdoc_tag* doc, int n);
// With the sheet orientation setting at 2 or more every layout turns a
// quarter: sizes swapped, (x, y) to (y, old size across - x).
void rotatelayouts(zdoc_tag* doc, zlayout* list);
// The summed length of the rules (rule types 1 to 13 of classes 0 to 2 and
// 100 up) below the environment; of a design's whole tree, kept in its
// record; of the current layout (the one-ups of ":L1", or with several
// quantities the current layout's one-ups of the first design).
float rulelength(const zenviron* env);
float designrulelength(zlaydesign* design);
float currentrulelength(zdoc_tag* doc);
// Arcs made straight chords that stray at most the deviation from them.
void chordarcs(zitem** list, float deviation);
// The centroid of the design's outline (its arcs as chords within 0.5) and
// 1 when it encloses more than 0.01; a copy of the outline when asked.
int outlinecentroid(const zenviron* env, zitem** outline, zcoord_tag* centroid);
// A quarter turn of a placed one-up with the sheet: its translation and its
// matrix turned as (x, y) to (y, -x); mirrored tells the one-up mirrors.
void turntransform(ztransform_tag* t, bool mirrored);

// ---- quantity plans of the layout search
// The plans for the ordered quantities, smallest first: 1 made, 2 none
// survived, 3 no item can take a one-up ("LAYORD").
int layorder(zdoc_tag* doc);
// Row counts of every plan (a plan may be copied for further counts; one
// whose rows fit no count, or are too wide, goes).
void planrows(zdoc_tag* doc, zlayout** list);
// Estimated row length and width of the counts per group in i rows.
float estimaterowlength(const zlayestim* context, const int16_t* groupcounts, int rows, float* area);
float estimaterowwidth(const zlayestim* context, const int16_t* groupcounts, int rows);
// The search's row-length window for a plan.
void setplantargets(zlayestim* context, const zlayout* plan);
// While the list holds more than keep plans the dearest goes.
void prunelayoutplans(int keep, zlayout** list);
// Found layouts by one-up count (then per-group counts), largest first;
// of neighbours alike in composition or board area the larger board goes.
void sortlayouts(zdoc_tag* doc);
// After the candidate loop: sorted, priced, ordered by ranking cost and
// the offered ones kept.
void finishlayoutsearch(zdoc_tag* doc);
// Multiple quantities: for each quantity (one with the n-up option 1) the
// cheapest found layout at that quantity; these replace the found layouts.
void bestperquantity(zdoc_tag* doc);
int largestquantity(const zlayestim* context);

// The four lists of a pair of designs (leader normal or turned, follower
// normal or turned, in that order) made into the nest lists of both designs
// towards each other, each ordered; the lists are taken over. For a design
// with itself the fourth is made from the first.
void assemblenestlists(zlayestim* context, int a, int b, zlaynest* combos[4]);
// The one-ups at positions f to b - 1 (the lower row) and b to e - 1 (the
// upper row): the upper row moved down across onto the lower one by the
// room between their outlines (with compact also that of the outline
// variants both rows have), across gutters kept; the top moved with it.
float compactrows(zlayestim* context, zlayposition* positions, int f, int b, int e, bool compact, float top);
// One more one-up in the shortest row of the best layout b (its rows in the
// context's best rows) when the library has that row, it is no longer than
// the longest and the layout stays as wide; the item least over its order
// takes it. False when none could.
bool fillshortrow(zlayestim* context, zlayout* b);
// Flags of sweepnest: the sheet's nest command weighs offsets its own way,
// skip-manual looks up no manual nest, fixed-offset keeps the follower
// centred on the leader.
constexpr int kSweepSheetNest = 1;
constexpr int kSweepSkipManual = 2;
constexpr int kSweepFixedOffset = 4;
// The candidate nests of a follower design after a leader design in one
// combination (1 both normal, 2 follower turned, 3 leader turned, 4 both
// turned), ordered; none when their sides do not face each other. The
// outline records of both designs must be prepared.
zlaynest* sweepnest(zdoc_tag* doc, int leader, int follower, int combination, int flags, float gutter);
// The same on design records (the context, when given, supplies the manual
// nests); with an offset the follower is held at that across offset.
zlaynest* sweepdesigns(zlayestim* context, const zlaydesign* leader, const zlaydesign* follower, int combination,
                       int flags, float gutter, const float* offset);
// The room along (positive: the follower could come that much closer) that
// the outline chains leave at the nest, the follower's lower side measured
// up from the leader's upper side; 0 when they share no stretch across.
// With slack asked for, a follower sticking out beyond the leader at one
// end only is tried moved across in line with it there; the move goes into
// *slack (the room then measured there) when it costs at most 0.1 along.
float nestdistance(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower, const zlaynest* n,
                   float* slack);
// The same against the leader's row: copies of the leader at multiples of
// step across (moved by as many shifts along), joined into one side, cut
// where neighbours cross and closed straight where they leave room.
float closednestdistance(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower,
                         const zlaynest* n, float step, float shift);
// Two chains running left to right, the second starting inside the first:
// cut at their first crossing along the first, which then ends there while
// the second starts there. False (both unchanged) when they do not cross.
bool cutchains(zitem** first, zitem** second);
// The design's long straight rules running along the row (longer than 5, at
// most 0.1 out of true, of the cutting and creasing kinds) by across
// position, lengths of one position summed; a position counts at the
// design's across edges or when more than one rule makes it. At most 48
// are kept, the shortest dropped first. The design must be prepared.
void edgepositions(zlaydesign* design);
// The four combinations of designs a and b made into both designs' lists;
// the nests made are added to count.
void nestpair(zdoc_tag* doc, int a, int b, float gutter, int* count);
// Manual nests loaded, every design prepared, the nests of every pair.
void preparenests(zdoc_tag* doc);
// The chosen nest of every list: its first, or when the leader may not be
// reversed the first that keeps the follower unturned or is manual.
void choosenests(zlayestim* context);
// The along length each design saves when nested after a normal and a
// turned leader, and its effective area.
void nestgains(zlayestim* context);

// ---- the row-pattern library
constexpr int kLayLengthBins = 900;
constexpr int kLayScoreBuckets = 280;
constexpr int kLayHashBuckets = 1000;
constexpr int kLayMaxPatterns = 100000;
// One possible row: the one-ups of each group it holds (a composition set)
// and its measures; the row is placed again from its composition.
struct zrowpattern {
  float length;           // from the first one-up's along origin to the far end
  float width;            // across
  float fill;             // effective area per (3 (groups - 1) + length) x width
  uint8_t lowoverhang;
  uint8_t highoverhang;
  zrowpattern* next;      // in its length bin; pool link
  zrowpattern* nextscore;
  zrowpattern* nexthash;
  uint32_t composition[kLaySetWords];
  // The row search's placement of this row: valid while placedstamp is the
  // search's stamp.
  uint32_t placedstamp;
  uint32_t placedslot;
};
zpoolcount patternpoolcount();
// The across extent of a design's one-up at across position pos.
void spanacross(const zlaydesign* d, float pos, bool reversed, float* low, float* high);
// Which group may follow which in a row: of two that may each follow the
// other only the lower design follows (the later one on equal heights).
void orderfollowpairs(zlayestim* context);
// Every row the chosen usable nests allow, up to the group maxima and 30
// one-ups, into the length bins; the number made.
int enumrowpatterns(zdoc_tag* doc);
void releaserowpatterns(zlayestim* context);
// The patterns into the composition buckets by their per-group counts.
void hashrowpatterns(zlayestim* context);
// Copies of each group in a composition set.
void setgroupcounts(const zlayestim* context, const uint32_t* set, int16_t* counts);
// The length of the shortest-bin pattern holding exactly n one-ups; -1 none.
float patternlength(const zlayestim* context, int n);

// ---- the row search of one plan
// The cheapest layout of the plan that fits the sheet into the context's
// best layout (none when no candidate fits); reason code of the plan in
// `searchreason`.
void searchplan(zdoc_tag* doc, zlayout* plan);
// The stop test: the stop request (polled, never waited for) and the plan's
// time limit end the plan.
bool checklayoutstop(zlayestim* context, int16_t* code);
// The candidate loop over the plans: the layouts found into the context's
// found-layout list, then sorted, priced and offered.
void searchlayouts(zdoc_tag* doc);

// ---- alternative nests of the search passes
constexpr int kLayMaxAlternatives = 2;
struct zlayalternative {
  int16_t leader;         // design indices
  int16_t follower;
  uint8_t side;           // after a normal (0) or turned (1) leader
  zlaynest* original;
  zlaynest* alternative;
  float overhang;         // of the original
};
// How far the follower's across extent sticks out beyond the leader's
// under a nest, the larger of the two sides (0 when inside).
float nestoverhang(const zlaydesign* leader, const zlaydesign* follower, int side, const zlaynest* n);
// Chosen nests that make rows wide get an alternative that sticks out
// less, as many as the pattern effort allows (0 to 2), into the context's
// table; true when a nest was changed (marked usable).
bool choosealternativenests(zlayestim* context, double effort);
// Design i, when its chosen nest after itself turns the follower: the
// partner after a turned leader that brings the row back into line (the
// smallest across mismatch for its quality), the two offsets made to
// cancel; true when the chosen partner changed.
bool refitnest(zlayestim* context, int design);
// The chosen nests of pass p (from 1): entry k's alternative when bit k of
// p - 1 is set, else its original; true when a chosen nest changed.
bool applynestpass(zlayestim* context, int pass);
