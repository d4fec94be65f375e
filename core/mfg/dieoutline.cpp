// The die-board outline: the edge rules (170) and split rules (174) of an
// output selection, and the board edges as output paths for the sides a
// request asks for.
#include <cmath>
#include <vector>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chainorder.h"
#include "core/mfg/loops.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/model/extent.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// A null transform stands for the identity, so callers pass theirs on unchecked.
zcoord_tag applyt(const ztransform_tag* t, zcoord_tag p) {
  if (t == nullptr) return p;
  return {t->m11 * p.x + t->m12 * p.y + t->tx, t->m21 * p.x + t->m22 * p.y + t->ty};
}

// Only line items carry a pen here; a Bezier counts as pen 0.
int16_t penof(const zitem* i) { return isline(i) ? asline(i)->pointage : 0; }

// Checks the joints between neighbours only, not whether the last item meets the first; an empty
// or single-item chain passes.
bool endtoend(const zitem* loop) {
  for (const zitem* i = loop; i != nullptr && i->next != nullptr; i = i->next)
    if (!same(endof(i), startof(i->next))) return false;
  return true;
}

// The loop's extent (arcs with their bulges) as the output sees it.
zsize_tag outputextent(const zitem* loop, const ztransform_tag* transform) {
  // The box starts inside out, so a chain that adds nothing leaves xmin above xmax and comes back
  // that way, untransformed.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(loop, &box);
  if (box.xmin > box.xmax || transform == nullptr) return box;
  zsize_tag e;
  itransextent_impl(transform, &box, &e);
  return e;
}

}  // namespace

// Rotates the closed loop in place so that it starts at a seam, after making it counter-clockwise.
// The corner is in the loop's own coordinates and counts only when all items have the same pen.
void startloopnearcorner(zcoord_tag corner, zitem** loop) {
  if (*loop == nullptr) return;
  // A board outline comes in search order; traced pieces are in order
  // already and keep it.
  if (!endtoend(*loop)) {
    zitemgroup* groups = orderchains(getcurdoc(), nullptr, 1, 0, 0, 0, *loop, nullptr);
    *loop = joinchaingroups(&groups);
    clearmsg();
    if (*loop == nullptr) return;
  }
  if (calcchainarea(*loop) < 0) reverseitemlist(loop);
  std::vector<zitem*> v;
  for (zitem* i = *loop; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  // n means no seam yet. A pen change wins over the corner, since a start in the middle of a pen
  // stretch would split it into a first and a last run. Pens 2,1,1,2 give seam 1 and the order
  // 1,1,2,2.
  size_t seam = n;
  for (size_t k = 0; k < n; ++k)
    if (penof(v[k]) != penof(v[(k + n - 1) % n])) {
      seam = k;
      break;
    }
  if (seam == n) {
    float best = 1e30f;
    seam = 0;
    for (size_t k = 0; k < n; ++k) {
      const float d = dist(startof(v[k]), corner);
      if (d < best) {
        best = d;
        seam = k;
      }
    }
  }
  // The loop already starts right, and v[seam - 1] below needs a seam of at least 1.
  if (seam == 0) return;
  // Cut before the seam, then tie the old end to the old start: with five items and seam 2 the
  // order becomes 2,3,4,0,1.
  v[seam - 1]->next = nullptr;
  v[n - 1]->next = v[0];
  *loop = v[seam];
}

void renumberpiecebridges(zitem* items) {
  // A piece runs counter-clockwise: tacks set on the right of its rules
  // now lie on their left.
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->bridge == nullptr) continue;
    zbridgedata rec{};
    copybridgedata(asline(i)->bridgekind, asline(i)->bridge, &rec);
    if (rec.count < 1 || rec.style < 20 || rec.style > 29) continue;
    // The last digit of the style is kept and the tens become 1, so 23 turns into 13.
    rec.style = static_cast<int16_t>(rec.style % 10 + 10);
    setitembridgesuniform(&rec, i);
  }
}

// Both chains returned belong to the caller. Rule type 174 is kept and reported in splitfound only
// when dropsplit is false; 215 is kept only when sizeonly is given.
zitem* collectdieoutline(bool dropsplit, const zseldata* filter, const zenviron* env, bool* splitfound,
                         zitem** sizeonly) {
  if (splitfound != nullptr) *splitfound = false;
  if (sizeonly != nullptr) *sizeonly = nullptr;
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* shead = nullptr;
  zitem* stail = nullptr;
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 1, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* item = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    const bool geometric = item->type == ITEM_LINE || item->type == ITEM_BEZIER;
    const int code = geometric ? codeof(item) : -1;
    if (geometric && code == 170) {
      appenditemtail(item, &head, &tail);
    } else if (geometric && code == 174 && !dropsplit) {
      appenditemtail(item, &head, &tail);
      if (splitfound != nullptr) *splitfound = true;
    } else if (geometric && code == 215 && sizeonly != nullptr) {
      appenditemtail(item, &shead, &stail);
    } else {
      // The search hands over items that are ours to free, so whatever joins neither chain is
      // deleted here.
      ideleteitem_impl(&item);
    }
  }
  // The loop can also end on a null item with the search still open.
  if (state != nullptr) endsearch(&state);
  clearmsg();
  if (sizeonly != nullptr) *sizeonly = shead;
  return head;
}

// Splits a copy of the loop into runs of one side and one pen; the input stays the caller's. Sides
// are 1 bottom, 2 right, 3 top, 4 left and 0 for anything else. The caller frees the chains and
// releases the array with delete[]; with no runs it is null.
int classifyedgeruns(const zitem* loop, const ztransform_tag* transform, zedgerun** runs) {
  *runs = nullptr;
  std::vector<zedgerun> out;
  const zsize_tag e = outputextent(loop, transform);
  // The runs start at the seam nearest the output's lower-left corner.
  zitem* ordered = copychain(loop);
  zcoord_tag corner{e.xmin, e.ymin};
  // The loop is not transformed, so the output's corner is taken back into its coordinates.
  if (transform != nullptr) untranspoint(e.xmin, e.ymin, transform, &corner);
  startloopnearcorner(corner, &ordered);
  renumberpiecebridges(ordered);
  loop = ordered;
  int lastside = -1;
  int lastpen = -1;
  zitem* runtail = nullptr;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    int side = 0;
    int pen = isline(i) ? asline(i)->pointage : 0;
    // A negative radius marks a straight line; arcs and Beziers stay side 0 even where they touch
    // the extent.
    if (isline(i) && asline(i)->geom.radius < 0) {
      const zgeomline& g = asline(i)->geom;
      const zcoord_tag a = applyt(transform, {g.startx, g.starty});
      const zcoord_tag b = applyt(transform, {g.endx, g.endy});
      auto on = [](float u, float v, float w) { return std::fabs(u - w) <= kTol && std::fabs(v - w) <= kTol; };
      // Both ends must lie on the same edge of the extent. The first match wins, so a tiny line
      // within tolerance of both bottom and left counts as bottom.
      if (on(a.y, b.y, e.ymin)) side = 1;
      else if (on(a.y, b.y, e.ymax)) side = 3;
      else if (on(a.x, b.x, e.xmin)) side = 4;
      else if (on(a.x, b.x, e.xmax)) side = 2;
    }
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    // Only neighbours are compared, so a side interrupted by a notch yields several runs.
    if (out.empty() || side != lastside || pen != lastpen) {
      out.push_back(zedgerun{nullptr, side});
      runtail = nullptr;
    }
    appenditemtail(c, &out.back().items, &runtail);
    lastside = side;
    lastpen = pen;
  }
  freechain(&ordered);
  if (out.empty()) return 0;
  *runs = new zedgerun[out.size()];
  for (size_t k = 0; k < out.size(); ++k) (*runs)[k] = out[k];
  return static_cast<int>(out.size());
}

// Consumes the outline on both routes. Mask 15 asks for all four sides and sends it on whole,
// without using the transform.
zpathnode* outputdieedges(int mask, zitem* outline, const zoutputsettings* settings,
                          const zoutputtooling* tooling, void* specials, const ztransform_tag* transform,
                          zlaserprocesserrors* errors) {
  if (outline == nullptr) return nullptr;
  zdoc_tag* doc = getcurdoc();
  const int groups = settings != nullptr ? settings->toolgroups : 0;
  if (mask == 15) {
    zpathnode* p = rulestotoolpaths(doc, tooling, groups, nullptr, 0, 0, specials, outline, 0, 0, 0, errors);
    clearmsg();
    return p;
  }
  zedgerun* runs = nullptr;
  const int n = classifyedgeruns(outline, transform, &runs);
  freechain(&outline);
  // Mask bits indexed by side: left 1, right 2, bottom 4, top 8. Mask 5 keeps bottom and left and
  // drops right and top.
  static const int kBit[5] = {0, 4, 2, 8, 1};
  zpathnode* result = nullptr;
  for (int k = 0; k < n; ++k) {
    zedgerun& r = runs[k];
    // Runs of side 0 lie on no edge of the extent and go out whatever the mask.
    if (r.side != 0 && (mask & kBit[r.side]) == 0) {
      freechain(&r.items);
      continue;
    }
    appendpathlist(&result, rulestotoolpaths(doc, tooling, groups, nullptr, 0, 2, specials, r.items, 0, 0, 0, errors));
    r.items = nullptr;
  }
  // Frees the array alone; the chains were freed or passed on above.
  delete[] runs;
  clearmsg();
  return result;
}
