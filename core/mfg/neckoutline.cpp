// Outline paths of cut-out loops with narrow necks: where the loop is
// narrower than twice the inward offset the neck is burned along its centre
// line, the rest by the repaired inward offset, the two trimmed against each
// other and joined into chains.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/mfg/facingwidths.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

zcoord_tag pointfromend(const zitem* item, float at, bool fromend) {
  const zgeomline& g = asline(item)->geom;
  const float s = fromend ? g.length - at : at;
  zitem* h = nullptr;
  zitem* t = nullptr;
  if (splititemat(item, s, &h, &t)) {
    const zcoord_tag p = startof(t);
    ideleteitem_impl(&h);
    ideleteitem_impl(&t);
    return p;
  }
  return fromend ? endof(item) : startof(item);
}

}  // namespace

// Removes the items of the list that run within the limit of the reference
// list; mode 1 also asks that the reference item nearest to the first
// sample point has its midpoint inside the list's own loops.
bool dropnearitems(const zitem* reference, int mode, float limit, zitem** list) {
  if (list == nullptr || *list == nullptr || reference == nullptr) return false;
  zitemtree* tree = nullptr;
  if (mode == 1) {
    zitem* c = copychain(*list);
    if (c != nullptr) treeadditems(nullptr, c, 1, &tree);
  }
  bool any = false;
  for (zitem** p = list; *p != nullptr;) {
    zitem* it = *p;
    bool drop = false;
    if (isline(it)) {
      const float len = asline(it)->geom.length;
      const float c = std::min(1.2f * limit, 0.4f * len);
      zcoord_tag pts[3] = {pointfromend(it, c, false), pointfromend(it, c, true), {}};
      igetmidpt_impl(it, &pts[2]);
      drop = true;
      const zitem* firstnear = nullptr;
      for (int k = 0; k < 3 && drop; ++k) {
        zcoord_tag n{};
        float pos = 0;
        zitem* near = nearestitem(const_cast<zitem*>(reference), pts[k], &n, &pos);
        if (near == nullptr || !(dist(n, pts[k]) < limit)) drop = false;
        if (k == 0) firstnear = near;
      }
      if (drop && mode == 1) {
        zcoord_tag m{};
        igetmidpt_impl(firstnear, &m);
        drop = tree != nullptr && pointinlooptest(m, tree, kTol) == 1;
      }
    }
    if (drop) {
      *p = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      any = true;
    } else {
      p = &it->next;
    }
  }
  ideletetree_impl(&tree);
  return any;
}

int neckoutlinepath(zdoc_tag* doc, zitem** loop, float distance, zlaserprocesserrors* errors) {
  (void)doc;
  if (loop == nullptr || *loop == nullptr) return 0;
  if (!same(chainstart(*loop), chainend(*loop))) {
    if (errors != nullptr) addlaserprocesserror(4, copychain(*loop), errors);
    return 0;
  }
  float w1 = 0, w2 = 0;
  zitem* centres = nullptr;
  const int analysed = facingwidths(*loop, &w1, &w2, &centres);
  clearpending();
  const float b = w2 > 0 ? std::min(w1, w2) : w1;
  const float wmax = std::max(w1, w2);
  if (!analysed || b * 0.5f - kTol > -distance) {
    freechain(&centres);
    offsetanychain(distance, 1, loop);
    clearpending();
    return 0;
  }
  zitem* part = copychain(*loop);
  offsetloopinward(&part, distance);
  clearpending();
  const float e = std::fabs(distance);
  const float s = e * 0.5f + 0.001f;
  if (centres == nullptr) {
    freechain(loop);
    *loop = part;
    return 0;
  }
  freechain(loop);
  dropnearitems(centres, 1, e - wmax * 0.5f + 0.001f, &part);
  dropnearitems(part, 2, s, &centres);
  append(&centres, part);
  joinitemchains(s, &centres);
  clearpending();
  *loop = centres;
  return 1;
}
