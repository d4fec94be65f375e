// Loop, chain, overlay and one-up services of the manufacturing layers.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zseldata;
struct zloop;        // a loop of the loop pool
struct zhseclist;    // a list of loop group records

// Overlays, one-ups and layers.
constexpr int kOverlaySlots = 101;       // "S" and overlays 1..100
constexpr int kOverlayNameSize = 132;
// The overlay table: the layers' names, the overlay count and each
// overlay's kind (its section class) and visibility.
struct zoverlayuse {
  char names[kOverlaySlots][kOverlayNameSize];  // 0 is "S"; n the name of overlay n
  int32_t count;                               // overlays (ZNOL)
  int32_t kinds[kOverlaySlots];                // class of each overlay's section; 0 for "S"
  uint8_t shown[kOverlaySlots];                // the given selection draws the layer
};
using zoverlayinfo = zoverlayuse;
// The section of overlay n (":O<n>"), ":S" for 0, or null; leaves no code.
zitemtree* findoverlaysec(zdoc_tag* doc, int n);
// "ZNOL" truncated; 0 for no document or no such variable.
int getoverlaycount(zdoc_tag* doc);
// Applies the text variable "STATE.OVSLK$" to the document's layers.
void applyoverlaylock(zdoc_tag* doc, int flag);
// Fills the table for designs (document modes 0, 1, 4). A missing overlay
// section lowers the count and "ZNOL" to the overlays before it; "UIVTYP"
// when "ZNOL" or a name has the wrong kind. filter: the view's selection
// (null: nothing counts as shown).
void igetoverlaysused_impl(zdoc_tag* doc, const zseldata* filter, zoverlayuse* out);
// One-up number of the section holding node in a layout document (its
// top-level section "L1O<n>" gives n); -1 for any other section.
int getoneupindex(zdoc_tag* doc, zitemtree* node);
// Rebuilds the document's layer data after a layer's class changed.
void refreshmfglayers(zdoc_tag* doc);
// 25 class flags from a filter's class-range block (kind 25).
void filterclassflags(const zseldata* filter, uint8_t flags[25]);
void cmdfilterclassflags(const zseldata* filter, uint8_t flags[25]);
// Congruence change list.
void congruenceitem(zdoc_tag* doc, const zenviron* env, int itemnum);
void congruencerange(zdoc_tag* doc, zitemtree* section, int first, int last);
void congruencenode(zdoc_tag* doc, zitemtree* node);

// Chains and loops.
float calcchainarea(const zitem* chain);
// 1 inside, 2 outside, 0 on the boundary.
int pointinlooptest(zcoord_tag point, zitemtree* loops, float tolerance);
// The same with the total winding angle of the loops about the point and
// the flag of the test; 3 when there is no tree.
int pointinlooptest(zcoord_tag point, zitemtree* loops, float tolerance, float* winding, int* flag);
void closeloopgaps(zitem* list);
void splitchainatitem(const zitem* chain, zcoord_tag point, float fraction, const zitem* item,
                      zitem** before, zitem** after);
void findinsidepointchain(const zitem* chain, zcoord_tag* point);
void icalcdivfac_impl(zcoord_tag point, const zitem* item, float accuracy, float* fraction);
zitem* followpath(zenviron* env, const zseldata* filter, zcoord_tag start, float startangle,
                  zcoord_tag target, int side, int mode, float gap);
void removeretraces(zitem** chain);
void removeretracesopt(zitem** chain);
void loopstartatcorner(zitem** chain);
void checkoverlap(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                  const zseldata* filter, float tolerance, int option);
void checkoverlapdefault(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                         const zseldata* filter, float tolerance);
void intersecttrees(zitemtree* first, zitemtree* second, float tolerance);
void buildloops(int kind, float gap, zitemtree* tree, zloop** loops, float* area,
                float* arealessholes, int* errors);
void ikillhseclist_impl(zhseclist** list);
zitem* selectionoutline(zenviron* env, const zseldata* filter, float gap);
void clipitemsbyloops(const zitem* loops, int options, zitem** list);
zitem* makerectitems(zcoord_tag a, zcoord_tag b);
