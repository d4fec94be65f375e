/*
 * Finds the faces bordering a panel's new folds by tracing closed loops through its outline items.
 * Each fold is followed twice, in opposite directions from its reference point, and a loop found
 * becomes a face, is matched to one already made, or is set aside as negative.
 */
#include "core/fold/panelsidefaces.h"

#include <cmath>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/congruence.h"
#include "core/geom/mergechains.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kTries[] = {0.005f, 0.127f, 0.0127f};
constexpr float kClose = 0.005f;

}  // namespace

zitem* followfoldside(zitemtree* tree, const zfold* fold, int side, float* used) {
  if (tree == nullptr || fold == nullptr) return nullptr;
  const float dx = fold->end[0] - fold->start[0], dy = fold->end[1] - fold->start[1];
  if (!(std::hypot(dx, dy) > kClose)) return nullptr;
  float angle = std::atan2(dy, dx);
  if (side != 0) angle += 3.14159265f;
  for (float tol : kTries) {
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    // Start and end are the same point, so the path asked for is a closed loop.
    zcoord_tag s{fold->refpoint[0], fold->refpoint[1]}, e = s;
    zitem* chain = followpath(env, &all, &s, angle, &e, 0, 0, tol);
    // The failed try's message is cleared and its chain freed, so that the next tolerance starts
    // afresh.
    if (!msgok()) {
      clearmsg();
      idelitemlist_impl(&chain);
      continue;
    }
    if (chain == nullptr) continue;
    mergeandclose(&chain, kClose, 0);
    removeretraces(&chain);
    if (used != nullptr) *used = tol;
    return chain;
  }
  return nullptr;
}

void panelsidefaces(const zitem* outline, const std::vector<zfold*>& folds, zpanelsides* out) {
  if (out == nullptr || outline == nullptr) return;
  zitem* tail = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(outline, &tail), 1, &tree);
  if (tree == nullptr) return;
  for (zfold* f : folds) {
    if (f == nullptr) continue;
    for (int side = 0; side < 2; ++side) {
      zitem* chain = followfoldside(tree, f, side);
      if (chain == nullptr) continue;
      zfoldface* face = nullptr;
      // The fold's face for this side stays as it was; a loop of zero area is not caught here and
      // goes on as a face.
      if (calcchainarea(chain) < 0.0f) {
        zfoldface* loop = newfoldface();
        loop->outlineitems = chain;
        out->negative.push_back(loop);
        continue;
      }
      // Folds bordering the same face must share one record: the strip between folds A and B is
      // made from A's loop, and B's matching loop is freed.
      for (zfoldface* g : out->faces)
        if (listsmatchdefault(chain, nullptr, g->outlineitems)) {
          face = g;
          break;
        }
      if (face != nullptr) {
        idelitemlist_impl(&chain);
      } else {
        face = newfoldface();
        face->outlineitems = chain;
        out->faces.push_back(face);
      }
      if (side == 0) f->firstface = face;
      else f->secondface = face;
    }
  }
  ideletetree_impl(&tree);
}

// A face handed on must be out of the lists by then, or it is freed here; the folds' pointers to
// the faces are not reset.
void freepanelsides(zpanelsides* sides) {
  if (sides == nullptr) return;
  for (zfoldface* f : sides->faces) freefoldface(f);
  for (zfoldface* f : sides->negative) freefoldface(f);
  sides->faces.clear();
  sides->negative.clear();
}

bool allonfaceoutline(const zitem* items, zitemtree* facetree) {
  if (items == nullptr || facetree == nullptr) return false;
  zitem* outline = gettreeitems(facetree, nullptr);
  if (outline == nullptr) return false;
  int all = 0, on = 0, marked = 0, other = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    ++all;
    zcoord_tag m{}, near{};
    igetmidpt_impl(i, &m);
    const zitem* hit = nearestitem(outline, m, &near, nullptr);
    if (hit == nullptr || !(std::hypot(near.x - m.x, near.y - m.y) < kClose)) continue;
    ++on;
    if (hit->type == ITEM_LINE && static_cast<const zlineitem*>(hit)->pointage == 9) ++marked;
    else ++other;
  }
  if (on == all) return true;
  // Middles off the outline do not count against this: of four items, two on code 9 lines and two
  // off the outline give true, but one on any other outline item makes it false.
  return marked >= 2 && other == 0;
}
