// Rounding the corners of new rubber outlines.
#include <vector>

#include "core/geom/fillets.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

// The half of a line item towards its end (part 1) or its start (part 0).
zgeomline halfof(const zitem* item, int part) {
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  zitem *head = nullptr, *tail = nullptr;
  zgeomline out = g;
  if (laserpath::splititemat(item, g.length / 2, &head, &tail)) {
    out = static_cast<zlineitem*>(part == 1 ? tail : head)->geom;
    ideleteitem_impl(&head);
    ideleteitem_impl(&tail);
  }
  return out;
}

bool fits(zgeomline a, zgeomline b, float r) {
  zgeomline f{};
  const bool ok = filletgeomlines(&a, &b, r, &f) == 1;
  clearmsg();
  return ok;
}

// The largest radius from r down in steps that fits, 0 when none does.
float fitted(const zgeomline& a, const zgeomline& b, float r, float least, float step) {
  for (float t = r; t >= least; t -= step)
    if (fits(a, b, t)) return t;
  return 0.0f;
}

void roundoutline(zitem** items, float r, int mode) {
  joinitemchains(0.01f, items);
  // A side drawn in several parts is one item again, so that its corners
  // may each use half of the whole side, not of one part.
  mergeandclose(items, 0.01f, 0);
  clearmsg();
  // Every item keeps its place in the outline; only corners between two
  // lines or arcs can take a fillet.
  std::vector<zitem*> v;
  for (zitem* it = *items; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<float> radius(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const zitem* a = v[i];
    const zitem* b = v[(i + 1) % n];
    if (a->type != ITEM_LINE || b->type != ITEM_LINE) continue;
    if (codeof(a) == 99 || codeof(b) == 99 || !same(endof(a), startof(b))) continue;
    const bool wanted = mode == 1 ? (codeof(a) == 14 || codeof(b) == 14) : (codeof(a) == 221 && codeof(b) == 221);
    if (wanted) radius[i] = r;
  }
  const float least = 0.25f * r, step = 0.05f * r;
  for (size_t i = 0; i < n; ++i) {
    if (radius[i] <= 0) continue;
    const size_t j = (i + 1) % n, k = (j + 1) % n;
    const zitem* a = v[i];
    const zitem* b = v[j];
    if (radius[j] > 0 && n > 2) {
      // B shared by two rounded corners: each may use half of it.
      const float here = fitted(halfof(a, 1), halfof(b, 0), r, least, step);
      const float next = fitted(halfof(b, 1), halfof(v[k], 0), r, least, step);
      if (here < radius[i]) radius[i] = here;
      if (next < radius[j]) radius[j] = next;
    } else {
      const float here = fitted(static_cast<const zlineitem*>(a)->geom, static_cast<const zlineitem*>(b)->geom, r,
                                least, step);
      if (here < radius[i]) radius[i] = here;
    }
  }
  std::vector<zitem*> out;
  std::vector<zitem*> arcs(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    if (radius[i] <= 0) continue;
    zlineitem* a = static_cast<zlineitem*>(v[i]);
    zlineitem* b = static_cast<zlineitem*>(v[(i + 1) % n]);
    zgeomline ga = a->geom, gb = b->geom, f{};
    if (filletgeomlines(&ga, &gb, radius[i], &f) != 1) {
      clearmsg();
      continue;
    }
    a->geom = ga;
    b->geom = gb;
    zitem* arc = icopyitem_impl(a);
    arc->next = nullptr;
    zlineitem* l = static_cast<zlineitem*>(arc);
    l->geom = f;
    rubbertree::dropbridge(l);
    l->typecode = static_cast<int16_t>(mode == 1 ? 14 : 221);
    if (mode != 1) l->bridgeset = 103;
    arcs[i] = arc;
  }
  clearmsg();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(v[i]);
    if (arcs[i] != nullptr) out.push_back(arcs[i]);
  }
  for (size_t k = 0; k + 1 < out.size(); ++k) out[k]->next = out[k + 1];
  out.back()->next = nullptr;
  *items = out.front();
}

}  // namespace

void roundRubberCorners(zdoc_tag*, float r, int mode, zitemtree* tree) {
  if (r < 0.005f || tree == nullptr) return;
  std::vector<int> outlines;
  bool loose = false;
  foreachsectionentry(tree, [&](zitemtree* c) {
    if (c->header != nullptr && !loose) outlines.push_back(c->firstnum);
    else loose = true;
  });
  auto roundsection = [&](zitemtree* section) {
    zitem* items = icopyitemlist_impl([&] {
      zitem* list = nullptr;
      gettreeitems(section, &list);
      return list;
    }(), nullptr);
    roundoutline(&items, r, mode);
    // The section's items replaced by the rounded ones. Its branches are
    // cut off whole: unlinking leaves one by one would fold a tree without
    // a header into its last leaf, which would then stay beside the new
    // items.
    for (zitemtree** side : {&section->left, &section->right}) {
      zitemtree* branch = *side;
      *side = nullptr;
      if (branch == nullptr) continue;
      branch->parent = nullptr;
      ideletetree_impl(&branch);
    }
    section->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    section->hasconstr = 0;
    insertitems(nullptr, items, section, 30000);
    clearmsg();
  };
  if (loose || outlines.empty()) {
    roundsection(tree);
    return;
  }
  for (int num : outlines)
    if (zitemtree* c = rubbertree::childat(tree, num)) roundsection(c);
}
