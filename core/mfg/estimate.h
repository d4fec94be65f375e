// The estimating context of a layout document and the queries that the
// expression functions ask of it: the design entries, the cost centres with
// their per-quantity entries, the inks, the current sheet, and the figures of
// the estimate of the current design.
//
// A layout holds at most one context, made on first use from the layout's
// variables and released with the document. The estimator fills and
// recomputes it; the readers here take its figures as they stand when they
// are up to date for the current design and quantity, and ask the estimator
// otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mfg/estimator.h"

struct zdoc_tag;

constexpr int kEstMaxInks = 10;
constexpr int kEstMaxQuantities = 10;
constexpr int kEstNameSize = 64;
constexpr int kEstInkNameSize = 52;
constexpr int kEstParamNameSize = 7;   // six characters and a NUL

// One design entry of the estimate: a one-up (or nest entry) that holds a
// design document, with the figures of its order.
struct zestentry {
  zdoc_tag* design;
  int16_t printitem;      // print item of a nest entry, 0 = the whole design
  char name[kEstNameSize];
  float ordered;          // ordered quantity
  float delivered;
  float yield;
  float scrap;
  float area;             // area of one one-up of the design (world units squared)
};

constexpr int kEstCentreNameSize = 260;

// A cost expression of a centre: its text, the value it gave last, and
// whether it depends on the layout (#RUN, #NUP, #MKRT, #SHTSIZE, RULELEN)
// and so is evaluated again for every layout.
struct zcostexpr {
  std::string text;
  float value;
  uint8_t layoutdependent;
};
// The expression slots of a centre, in order.
enum zcostslot { CX_MKRT, CX_MKRC, CX_MKRS, CX_MKRTA, CX_MKRCA, CX_MKRSA, CX_SPD, CX_RUNW, CX_COSTH, CX_COSTS,
                 CX_COUNT };

// One entry of a cost centre. Centres of kinds 1-3 have one entry; kinds 4
// (per design) and 5 (per item) have their first entry for design or item
// 0 and the others in `entries` (entry k at k - 1).
struct zcostcentre {
  int32_t type;           // kind 1-5
  uint8_t active;         // the process is applied
  char name[kEstCentreNameSize];
  int32_t index;          // design or item of the entry
  char paramname[8];      // prompted variable, at most six characters; empty none
  std::string pvardesc;
  float pvalue;
  zcostexpr expressions[CX_COUNT];
  // The values the expressions gave for the entry.
  float mkrtime;          // make-ready time, cost and sheets
  float mkrcost;
  float mkrsheets;
  float runwaste;
  float costhour;
  float costsheet;
  float runsheets;        // units processed in the last cost pass
  int32_t peritem[100];   // first entry of kinds 4 and 5: pieces of each item
  std::vector<zcostcentre> entries;
};

struct zlayink {
  char name[kEstInkNameSize];
  float cost;             // per unit of weight
  float coverage;         // per cent
  float weight;           // weight parameter
};

// The figures of one estimate, as the estimator computes them for the
// current design and quantity.
struct zestimate {
  float rulelength;
  float sheetcost;
  float itemcost;
  float sheetwidth;
  float sheetheight;
  int32_t numsheets;
  float boardarea;        // square metres
  float wastesheet;
  float wastemkr;
  float wasteoneups;
  float wastetotal;
  float costdie;
  float costdiecut;
  float costprint;
  float costboard;
  float costink;
  float costtotal;
};

// Run figures of one cost centre for one quantity.
struct zrunfigures {
  float speed;
  float length;
  float time;
};

// Item costs of one design slot.
struct zitemcosts {
  float cost;
  float costper1000;
};

// Yield figures of one design.
struct zyieldfigures {
  float ordered;
  float yield;            // truncated to a whole number
  float percent;          // yield in per cent of the order
  float sheets[2];
};

// The estimate kind: how the estimate is organised and the figures of its
// runs.
struct zestkind {
  int32_t kind;           // 0 none; 4 per design entry; 5 per nest entry
  int32_t curentry;       // current entry (0-based)
  float mkrtime;          // make-ready times
  float mkrtime2;
  float runcount;
  float speed;
  int32_t colours;
  int32_t nquantities;
  uint8_t multiquantity;  // multiple quantities are switched on
  float chosenquantity;   // the quantity chosen in the estimate
};

// The current sheet of the estimate.
struct zestsheet {
  float width;
  float height;
  int16_t nup;            // one-ups on one sheet
};

struct zlayestim {
  zestkind kind;
  std::vector<zestentry> designs;
  int32_t curdesign;      // 0-based
  std::vector<zcostcentre> centres;
  int32_t curcentre;      // cost centre whose expression is evaluated (0-based, -1 none)
  int32_t evalquantity;   // quantity index being evaluated
  zlayink inks[kEstMaxInks];
  int32_t ninks;
  uint8_t hassheet;
  zestsheet sheet;
  // The figures and what they were computed for.
  zestimate figures;
  uint8_t figuresvalid;
  int32_t figuresdesign;
  int32_t figuresquantity;

  // ---- the estimator's own state, kept in the LAYP. variables
  int32_t flags;          // bit 0: full estimating; bit 1: keep the first quantity's order
  int32_t optmax;
  int32_t nquant;
  int32_t quantities[kEstMaxQuantities];
  int32_t quantityruns[kEstMaxQuantities];
  uint8_t quantityfixed[kEstMaxQuantities];
  int32_t nupopt;
  int32_t ncolors;
  float inkweight;
  zlayitem* items[kEstMaxItems];
  zlaygroup* groups[kEstMaxGroups];
  zlaydesign* designrecs[kEstMaxDesigns];
  int32_t nitems;
  int32_t ngroups;
  int32_t ndesigns;
  int32_t built;
  int32_t costlayout;     // layout of the costs kept, -1 none
  int32_t costrun;        // run of the costs kept, 0 = recompute
  float defoverrun;
  float defmaxoverrun;
  float defgutterx;
  float defguttery;
  int32_t usebleed;
  int32_t usegutter;
  float margins[4];       // left, bottom, right, top (world units)
  float maxw, maxh, minw, minh;
  float orunw, orunh;
  int32_t iusew, iuseh;
  // Margins across (low, high) and along (low, high), usable width across
  // and length along, largest and smallest sheet across and along, area.
  float usable[11];
  int32_t run;
  float diecmm;
  float diecsqm;
  char* dieexpr;          // extra die cost expression (owned), none = empty
  float brdc;
  int32_t align;
  int32_t rightalign;
  int32_t layoutmode;
  int32_t curlayout;      // 1-based, 0 none
  int32_t curquant;
  int32_t opened;         // 0; 1 existed without a layout; 2 made for one operation
  uint8_t filledbycaller; // made by newestimatecontext: read as it stands
  std::vector<zcostcentre> defcentres;  // the default cost centres
  zlaynest* mannests;     // manual nests
  zlayout* layouts;       // the layouts found or restored
  zlayout* plans;         // quantity plans of the search
  int16_t grouporder[kEstMaxGroups];
  int32_t ngrouporder;
  int16_t groupmax[kEstMaxGroups];      // most one-ups of a group in any plan
  int16_t groupfirst[kEstMaxGroups + 1];  // first bit of each group in composition sets
  float sheetarea;        // of the plans: the sheet area and 1.5 % of it
  float smallarea;
  int32_t keepplans;
  int32_t npatterns;
  float binoffset;
  zrowpattern* bins[kLayLengthBins];
  zrowpattern* scorebuckets[kLayScoreBuckets];
  zrowpattern* hashbuckets[kLayHashBuckets];
  float planlimit;        // time limit of a plan, seconds
  // The plan being searched: rows, one-ups, run and the row-length window.
  int32_t searchrows;
  int32_t searchups;
  int32_t searchrun;
  float targetlength;
  float minrowlength;
  float maxrowlength;
  zlayout* best;          // the layout kept as best for the plan
  zrowpattern* bestrows[20];
  float bestboard;
  int32_t searchreason;   // 1 rows used up, 2 too long, 3 stopped, 4 elongated, 5 kept
  uint8_t stopped;
  bool (*stoprequested)(void* handle);  // polled with no wait; none: never
  void* stophandle;
  void (*progress)(void* handle, int stage, int found);  // none: nothing posted
  void* progresshandle;
  double planstart;       // seconds of the monotonic clock
  double elapsed;
  int32_t nodes;
  uint8_t costing;        // a cost pass is running (its expressions may ask again)
  int32_t yieldevaluations;  // yields evaluated at a run (for the overrun search)
  zlayalternative alternatives[kLayMaxAlternatives];
  int32_t nalternatives;
  zlayestim* next;        // pool link
};

// Indices of the usable-area figures.
enum {
  USE_ACROSSLOW, USE_ACROSSHIGH, USE_ALONGLOW, USE_ALONGHIGH, USE_WIDTH, USE_LENGTH,
  USE_MAXACROSS, USE_MAXALONG, USE_MINACROSS, USE_MINALONG, USE_AREA
};

// ---- cost centres
// A cost-centre entry as allocated: kind 1, used, nothing else.
zcostcentre newcostcentre();
// The text names a layout-dependent figure (#RUN, #NUP, #MKRT, #SHTSIZE,
// RULELEN, in either case).
bool layoutdependent(const char* text);
void setcostexpr(zcostexpr* slot, const char* text);
// Kind, used, name, prompted variable and expressions (index 0).
void copycostcentre(const zcostcentre& from, zcostcentre* to);
// The default list rebuilt in the centre list's order, one entry each.
void syncdefaultcentres(zlayestim* context);
// The saved CCEN. centres into an empty list (dropped first when the set of
// designs or items changed), the defaults on a read failure; 0 when the
// saved centres could not be read and there is no default.
int loadcostcentres(zdoc_tag* doc, const int* designmap, const int* itemmap, bool changed);
void savecostcentres(zdoc_tag* doc);

// The context of a layout document (none when it has no context yet).
zlayestim* getestimatecontext(zdoc_tag* doc);
// A new empty context for the layout (its old one is released first); for
// callers that fill it themselves.
zlayestim* newestimatecontext(zdoc_tag* doc);
// Releases the layout's context.
void releaseestimcontext(zdoc_tag* doc);

// Makes design d (1-based) current and brings the estimate up to date for it.
void selectestimatedesign(zdoc_tag* doc, int design);
// Brings the estimate figures up to date for the current design and quantity.
void refreshestimate(zdoc_tag* doc);
// Entry n of centre c (0-based, list order): the first entry when n is 0
// or less or the centre has kind 1-3, else the n-th entry after it; none
// beyond the lists.
zcostcentre* findcostcentre(zlayestim* context, int c, int n);
// The design entry (index into `designs`) that entry n of a centre of kind
// 4 or 5 works on; -1 for other kinds and beyond the lists.
int costcentreslot(zlayestim* context, int c, int n);
// The prompted value of entry n of the first centre whose prompted
// variable has that name; 0 when none has.
float costcentrevalue(zdoc_tag* doc, int n, const char* name);
// Brings the estimate up to date and copies ink i's (0-based) name and its
// three figures (cost, coverage, weight); an empty name and zeros beyond the
// inks.
void getinkname(zlayestim* context, zdoc_tag* doc, int ink, char* name, float figures[3]);
// The weight and cost of ink i (0-based) for the run of the first active cost
// centre of type 2; zeros without such a centre.
void estimateink(zdoc_tag* doc, int ink, double* weight, double* cost);
// Brings the estimate up to date and gives the figures of the design entry
// at the index; 1 when there is none. Its delivered figure is given only when
// the layout has one design or the index is 0, else 0.
int estimatedelivered(zdoc_tag* doc, int index, zestentry* figures);

// ---- cost passes
// Evaluates an expression slot of an entry (entry k of centre, -1 for none)
// with the layout current; without force a layout-independent slot gives its
// last value. A failing expression counts 0.
float evalcostexpr(zdoc_tag* doc, zcostcentre* e, int centre, int slot, int k, bool force);
void evalmakeready(zdoc_tag* doc, zcostcentre* e, int centre, int k, bool force);
void evalcostcentre(zdoc_tag* doc, zcostcentre* e, int centre, int k);
// One-ups of item i on the sheet.
int itemoneups(zdoc_tag* doc, int i);
void setitemyields(zdoc_tag* doc, float sheets);
// The forward pass for a run and layout (-1 none); with keep the pass is
// kept until an input changes and its expressions are all evaluated.
void computecosts(zdoc_tag* doc, int run, int layout, bool keep);
void refreshcosts(zdoc_tag* doc);
int itemyieldat(zdoc_tag* doc, int centre, int item, int pieces);
int runforitemyield(zdoc_tag* doc, int item, int wanted);
void checkitemoverrun(zdoc_tag* doc, int item);
void checkoverruns(zdoc_tag* doc);
// The outline area of the one-ups on one sheet.
double oneuparea(zdoc_tag* doc);
const zcostcentre* firstpresscentre(zdoc_tag* doc);
float boardcost(zdoc_tag* doc, int* sheets);
float diecost(zdoc_tag* doc);

// ---- The estimator's computations.
// The estimate of the current design into figures.
void computeestimate(zdoc_tag* doc, int flag, zestimate* figures);
// Run figures of cost centre c (1-based) for a quantity index.
void estimaterunfigures(zdoc_tag* doc, int quantity, int flag, int centre, zrunfigures* figures);
// Item costs of a design slot (0-based).
void estimateitemcosts(zdoc_tag* doc, int slot, zitemcosts* figures);
// Selects design d (0-based) and gives its yield figures.
void estimateyield(zdoc_tag* doc, int design, zyieldfigures* figures);
