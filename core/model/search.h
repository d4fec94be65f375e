// Item searches: the resumable near search that walks one section's tree
// depth first, prunes subtrees by extent against a search box, enters
// sub-sections and included documents, applies an item filter level by level
// and hands out items one at a time.
//
// The caller holds a state slot and calls nextnearitem until it hands out no
// item; the state then goes back to its pool by itself and the slot is
// cleared. Window searches (kinds 4 and 6) also hand out a section reference
// item (type 2) when they enter a section and a section end marker (type 0)
// when they leave it; those markers, and every item handed out as a copy,
// belong to the caller. With copyitems 0 leaf items belong to the tree.
//
// States and filter levels come from process-wide free lists without locks;
// freesearchpools releases them at core shutdown.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsechead;
struct zselitemref;
struct zitemrangenode;
struct zoutstage;
struct zview_tag;
struct znickmarking;

// Search geometry kinds.
constexpr int32_t SEARCH_POINT = 1;
constexpr int32_t SEARCH_LINE = 2;      // straight line
constexpr int32_t SEARCH_ARC = 3;       // arc or construction circle
constexpr int32_t SEARCH_WINDOW = 4;
constexpr int32_t SEARCH_CONLINE = 5;   // infinite construction line
constexpr int32_t SEARCH_SECTION = 6;   // the whole section

// Item-number ranges that can limit the first section level.
constexpr int kSearchRefRanges = 800;

// One level of included document entered by a search (the first level is
// the starting document).
struct zfilterlevel {
  ztransform_tag transform;   // this level's coordinates -> top-level coordinates
  int32_t placementkind;      // classifytransform of transform: 0 none .. 4 general
  float scale;
  uint8_t reexpressed;        // selection rewritten for this level
  zseldata selection;         // this level's copy of the filter (owns its blocks)
  float tolerance;            // in this level's coordinates
  zsize_tag window;           // search box in this level's coordinates, grown by tolerance
  zgeomline geometry;         // search geometry in this level's coordinates
  zcoord_tag linepoint;       // kind 5: a point of the construction line
  zcoord_tag linedir;         // kind 5: its unit direction
  zfilterlevel* outer;        // the level below; none for the first level
  zdoc_tag* document;
  // What the environment was before this level's include was entered.
  zdoc_tag* savedfilterdoc;
  std::vector<uint16_t> savedoverlay;
  zdoc_tag* savedenvdoc;
  uint8_t savedhastransform;
  ztransform_tag savedenvtransform;
};

// The line item, arc or Bezier remembered for callers (setsearchrefline).
struct zsearchrefline {
  int32_t type;               // item type, 0 when none
  zcoord_tag start;
  zcoord_tag end;
  zcoord_tag tangent;         // unit tangent at the end
};

// Rule type and bridges of the line item a section search is processing;
// read by the item filter test in place of the item's own.
struct zruleoverride {
  int16_t typecode;
  int16_t bridgecount;
  float bridgewidth;
};

// Leaves a read-ahead walk keeps found ahead of itself.
constexpr int kSearchReadAhead = 8;

struct zsearch {
  int16_t sectionlevel;       // section levels entered below the start
  int32_t kind;               // SEARCH_...
  uint8_t fresh;              // the next call delivers without advancing
  zfilterlevel* filterlevel;  // top of the level stack
  int16_t top;                // depth of the node stack; 0 when the walk is over
  uint8_t descendpending;     // the last item was a section reference: enter it next
  uint8_t skipnode;           // do not enter the pending section (skipsearchnode)
  uint8_t copyitems;          // 1: copies in top-level coordinates
  zitem* spare;               // a copy given back by the caller, reused for the next (owned)
  uint8_t cliptowindow;       // flag lines reaching outside instead of testing them
  uint8_t partlyoutside;      // the last item reaches outside the window
  // Read-ahead for callers that leave the tree alone until the walk ends
  // (drawing): the next leaves of the current section in tree order, found
  // ahead of the walk with their items fetched early (a ring; see readahead).
  uint8_t readahead;
  uint8_t aheadcount;
  uint8_t aheadfirst;
  zitemtree* ahead[kSearchReadAhead];
  zenviron environment;       // the current section
  // Node stack: entry 1 is the starting section, entry top the current node.
  // silent[i] is set for a section entered without markers.
  std::vector<zitemtree*> nodes;
  std::vector<uint8_t> silent;
  // Item-number ranges limiting the first section level; count 0 = no limit.
  int16_t refcount;
  uint16_t reffrom[kSearchRefRanges];
  uint16_t refto[kSearchRefRanges];
  uint8_t windowsearch;       // kinds 4 and 6: sections come with markers
  int16_t graphicsmode;       // 0 not mentioned, 1 wanted, 2 none
  // Graphics flags from the filter's kind flags.
  uint8_t wantfills;          // flag 7
  uint8_t wantstrokes;        // flag 8
  uint8_t wantimages;         // flag 9
  uint8_t acceptmode;         // 2 when flag 11 equals flag 4, else 1 when flag 11, else 0
  uint8_t haswidths;          // the filter has SWIDTHS (33) blocks
  uint8_t hasclasses;         // the filter has graphics class (34) blocks
  int16_t groupdepth;         // section level of the open graphics group, 0 none
  std::vector<uint16_t> overlay;  // layers an entered include's overlay allows
  uint8_t overlayactive;
  zdoc_tag* filterdoc;        // document whose rule types and layers the filter uses
  zenviron startenv;
  zsearchrefline refline;
  uint8_t unloadimages;       // drop decoded pixels of images that pass
  int32_t count;              // copies handed out
  int16_t pending;            // non-zero: an exhausted search is kept with done set
  uint8_t done;
  // The search box of a window search in top-level coordinates.
  zsize_tag window;
  zsize_tag grownwindow;

  // --- Section search settings (kept here so that both searches share the
  // state; ending a state releases what a section search owns through
  // releasesectionsearch, core/model/sectionsearch.h).
  zitem* pendingout;          // products waiting to be handed out
  int16_t overridecount;      // > 0: ruleoverride applies to the item in hand
  zruleoverride ruleoverride;
  int32_t mode;
  uint8_t savingepsf;         // during SAVe: apply include overlays only with EPSF
  // Set by the start of a section search.
  uint8_t sectionsearch;      // the state carries a section search
  zseldata selection;         // the filter each inner walk starts from (owned)
  int16_t rangesmode;
  ztransform_tag searchtransform;
  zselitemref* references;    // item references walked one after another
  zselitemref* nextref;       // the entry of the range taken next; none: used up
  zitemrangenode* nextrange;
  uint8_t ownsreferences;     // the list is freed with the state
  zoutstage* stages;          // output end of the stage chain (owned)
  zoutstage* stagesinput;     // its input end
  uint8_t stagesconvert;      // the stages convert coordinates themselves
  uint8_t stagesclip;         // stages given that do not: they clip lines
  zview_tag* view;
  zdoc_tag* document;
  // Set by the caller after the start.
  int16_t textmode;           // annotations: 0 kept, 4 and 6 dimension plot lines, else plot texts
  int16_t bridgemode;         // 0 bridged lines kept whole; 1, 2 cut
  int16_t nickcut;
  uint8_t marknicks;
  const znickmarking* nickmarking;
  uint8_t outlineflag;        // stroked graphics sections become their outline
  uint8_t scaledoutput;
  int32_t limit;              // the most copies handed out; 0 no limit
  // Kept by the section search.
  int16_t fillcode;           // 10 or more: handed-out items go to the fill output
  int16_t fillclass;
  zitem* savedoutline;
  int32_t lasttaken;          // type of the item last taken from pendingout
  uint8_t stagesran;          // pendingout came from the stages
  uint8_t prepared;           // pendingout holds annotations prepared for the device
  uint8_t firstchildplain;
  uint8_t expanded;           // special rules were expanded for this search

  // --- Special-rule stream (core/style/specialrules.h): the chain of
  // special rules waiting for expansion and what the last item fed left.
  zitem* rulechain;           // owned; freed when the state ends
  zitem* rulechaintail;
  zitemtree* rulechainsection;
  int16_t lastrulecode;
  zcoord_tag chainstart;
  zcoord_tag chainend;
  zcoord_tag chaintangent;    // unit tangent at the chain's end
  float carriedphase;
  uint8_t rulebridgemode;     // bit 0 split at bridges, bit 1 also crease ends
  int16_t patternlevel;       // 2: patterns of kinds 1..9 drawn in their generic type

  zsearch* poolnext;          // link while the state lies in the pool
};

// --- Starting and ending
zsearch* startnearsearch(const zenviron* env, const zitem* item, float tolerance,
                         const zseldata* selection, int rangesmode, const ztransform_tag* transform,
                         int copyitems, zsearch** result);
zsearch* startnearsearchin(zdoc_tag* doc, zitemtree* section, const zitem* item, float tolerance,
                           const ztransform_tag* transform, zsearch** result);
// A bare state over a document's root, for callers that drive the walk.
zsearch* newdocsearchstate(zdoc_tag* doc, const ztransform_tag* transform);
// The next item into itemslot (none when the walk is over: the state is then
// ended and stateslot cleared). Returns the state, none when it ended.
zsearch* nextnearitem(zsearch** stateslot, zitem** itemslot);
// The section whose reference item was just handed out is not entered; its
// end marker comes next.
void skipsearchnode(zsearch* state);
void resetsearch(zsearch* state);
// A caller that only read a handed-out copy gives it back instead of freeing
// it: the state keeps one plain record and copies the next leaf into it,
// saving an allocation and a release per item. The item is freed when the
// state cannot keep it (none, already holding one, or a kind with records of
// its own); the slot is cleared either way.
void givebacksearchitem(zsearch* state, zitem** item);
void endsearch(zsearch** stateslot);
// Releases the pooled states and filter levels (core shutdown).
void freesearchpools();
// States lying in the pool and states handed out (tests).
int pooledsearchstates();
int livesearchstates();
// Nodes walked by all searches so far: the difference over a search is
// what it cost.
uint64_t searchnodeswalked();

// --- Search geometry
void setsearchwindow(const zsize_tag* extent, zsearch* state);
void setsearchpoint(zcoord_tag point, float halfsize, zsearch* state);
void setsearchpointwin(const zenviron* env, zsearch* state, zcoord_tag point, float tolerance);
// A new mask item (type 10) over the extent; searching near it is a window search.
zitem* windowitemfromextent(const zsize_tag* extent);
void setsearchtransform(zsearch* state, const ztransform_tag* transform);
// Placement kind (0 identity, 1 translation, 2 axes scaled, 3 axes swapped,
// 4 general) and scale of a transform.
int classifytransform(const ztransform_tag* transform, float* scale);
float searchscale(const zsearch* state);
bool searchmirrored(const zsearch* state);
void setsearchrefline(zsearch* state, const zitem* item);

// --- Position of the walk
zitemtree* searchsectionnode(const zsearch* state);
// Moves the walk onto target, a leaf, sub-section or include of section, a
// section the walk is inside (or whose reference item it just handed out):
// the sections entered above it are left and the nodes down to target
// pushed, so that the next step goes on after target. False, with nothing
// changed, when section is not open on the stack or target lies elsewhere.
bool positionsearchat(zsearch* state, zitemtree* section, zitemtree* target);
// Sets sectionlevel again from where the walk is: the sections between the
// current section and the start, with the start itself counted while the
// walk is inside it (as the walk counts them).
void searchsectiondepth(zsearch* state);

// --- Section queries built on the search
// 1 and the extent of the section's items (sub-sections as whole boxes);
// 0 and (-1, 1, -1, 1) when there is nothing.
int searchextent(const zenviron* env, const zseldata* selection, zsize_tag* extent);
int countincludes(zdoc_tag* doc, zitemtree* section);
// Bit 1: the filter tests lengths (kinds 14, 17, 18, 23); bit 2: angles (15).
int selectionkindflags(const zseldata* selection);
