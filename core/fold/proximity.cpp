/*
 * Finds where a chain of one face lies against a face of another design in the same tear group, in
 * flat coordinates and, for chainapartin3d, in the folded scene as well. The face searches rest on
 * nearunhingedface, run over the siblings in the fold model's design list. addclosurecandidates
 * joins their answer with the distance to given groups and edits the edge-fold table in place.
 */
#include "core/fold/proximity.h"

#include <cmath>
#include <cstring>

#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

// Leaves out the design itself and the copies among the others; a may itself be a copy.
bool sibling(const zfolddesign* a, const zfolddesign* b) {
  return b != a && b->teargroup == a->teargroup && ownmaster(b);
}

float distancetochain(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  // Equal to the starting best distance of the searches, whose strict comparison therefore never
  // picks a chain without a nearest item.
  if (nearestitem(chain, p, &q, nullptr) == nullptr) return 1e10f;
  return pointdistance(p, q);
}

zcoord_tag midpointalong(zitem* chain) {
  zcoord_tag m{};
  pointalongchain(chain, listlength(chain) * 0.5f, &m);
  return m;
}

}  // namespace

zfoldface* nearunhingedface(const zfoldface* face, zcoord_tag point, float reach, const zfolddesign* design) {
  zfoldface* best = nullptr;
  float bestd = 1e10f;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f == face || f->outlineitems == nullptr) continue;
    float d = distancetochain(f->outlineitems, point);
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  if (best == nullptr || !(bestd < reach)) return nullptr;
  // Only the nearest face is tested for a hinge, in either order of the fold's two faces; if one
  // is found the answer is none and the next nearest face is not tried.
  for (const zfold* k = design->foldlist; k != nullptr; k = k->masterlink)
    if ((k->firstface == face && k->secondface == best) || (k->firstface == best && k->secondface == face))
      return nullptr;
  return best;
}

bool nearfaceinsiblings(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zcoord_tag point,
                        float reach) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (sibling(design, d) && d->tearpart > 0 && nearunhingedface(face, point, reach, d) != nullptr) return true;
  return false;
}

bool chaintouchesface(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, const zitem* chain) {
  if (design->tearparts <= 0 || design->tearpart == 0 || chain == nullptr) return false;
  const float limit = design->caliper() + 1.0f;
  // With a caliper of 0.5 the limit is 1.5. A chain shorter than that cannot hold a longer part,
  // so the copying and grouping are spared.
  if (listlength(chain) < limit) return false;
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(chain, &t);
  zitemgroup* groups = groupitemchains(nullptr, &copy, 1, 0.5235987f, 0.005f);
  idelitemlist_impl(&copy);
  bool touches = false;
  for (zitemgroup* g = groups; g != nullptr && !touches; g = g->next)
    if (listlength(g->items) > limit && nearfaceinsiblings(doc, design, face, midpointalong(g->items), 0.5f))
      touches = true;
  freeitemgroups(groups);
  return touches;
}

bool chainapartin3d(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitem* chain) {
  if (doc == nullptr || doc->foldmodel == nullptr || chain == nullptr) return true;
  zcoord_tag p{};
  igetmidpt_impl(chain, &p);
  // The same flat coordinates are used on both faces; each face carries them through its own pose,
  // and the distance between the two results tells whether the fold brings them together.
  const float at[2] = {p.x, p.y};
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (!sibling(design, d)) continue;
    zfoldface* f = nearunhingedface(face, p, 0.5f, d);
    if (f == nullptr) continue;
    zpt3 a{}, b{}, na{}, nb{};
    getfacepoint3d(design, face, at, &a, &na);
    getfacepoint3d(d, f, at, &b, &nb);
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.1) return false;
  }
  return true;
}

zitemgroup* nearestgrouptochain(zitem* chain, zitemgroup* groups) {
  if (chain == nullptr) return nullptr;
  const zcoord_tag m = midpointalong(chain);
  zitemgroup* best = nullptr;
  float bestd = 1e10f;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    float d = distancetochain(g->items, m);
    if (d < bestd) {
      bestd = d;
      best = g;
    }
  }
  return static_cast<double>(bestd) < 12.71 ? best : nullptr;
}

bool addclosurecandidates(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zitemgroup* groups,
                          zedgefold* table, int* count) {
  if (design == nullptr || face == nullptr || table == nullptr || count == nullptr) return false;
  for (const zitem* it = face->outlineitems; it != nullptr; it = it->next)
    if (itemrule(it) == 108 || itemrule(it) == 109) return false;
  // A caliper of 0.5 asks for a length of 1.85. The length matters only for a chain that is
  // neither rule 105 nor near a group.
  const float least = 1.7f * design->caliper() + 1.0f;
  bool added = false;
  for (int i = 0; i < *count && *count < kMaxEdgeFolds; ++i) {
    zitem* chain = table[i].gap;
    if (chain == nullptr) continue;
    zitemgroup* near = groups != nullptr ? nearestgrouptochain(chain, groups) : nullptr;
    const bool qualifies = itemrule(chain) == 105 || near != nullptr ||
                           (listlength(chain) >= least &&
                            (design->edgecrush != 0 || chaintouchesface(doc, design, face, chain)));
    if (!qualifies) continue;
    // Opens a slot behind entry i. With three entries and i = 0, entries 1 and 2 move to 2 and 3,
    // the new one is written at 1, and the count becomes 4.
    std::memmove(&table[i + 2], &table[i + 1], sizeof(zedgefold) * static_cast<size_t>(*count - i - 1));
    std::memset(&table[i + 1], 0, sizeof(zedgefold));
    table[i + 1].run = chain;
    table[i + 1].group = near;
    // The chain is now held by the new entry's run alone, so a later pass does not split this
    // entry again.
    table[i].gap = nullptr;
    ++*count;
    // Steps over the new entry, so the loop goes on with the one that was shifted.
    ++i;
    added = true;
  }
  return added;
}
