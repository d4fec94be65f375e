// Fold-end gap closers and face-group pruning.
#include "core/fold/foldgaps.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"

namespace {

// The first trace tolerance: a fixing gap below it still spans this much.
constexpr float kFirstTolerance = 0.127f;
// Serves both as the per-axis slack for two points to count as one and as the shortest length that
// still has a direction.
constexpr float kSame = 0.005f;

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

zcoord_tag unit(zcoord_tag from, zcoord_tag to) {
  const float l = dist(from, to);
  // The negated test also catches a NaN length. The zero vector gives a dot product of 0 with
  // anything, so a fold too short to have a direction never passes for a continuation.
  if (!(l >= kSame)) return {0, 0};
  return {(to.x - from.x) / l, (to.y - from.y) / l};
}

// Frees a face's outline and the face.
void dropface(zfoldface* f) {
  idelitemlist_impl(&f->outlineitems);
  f->next = nullptr;
  freefoldface(f);
}

}  // namespace

// Finds the nearest point on a line of typecode 1 or 261 around the end e and joins e to it with a
// new straight line in the section. The point other is the fold's opposite end and only gives the
// direction in which the fold leaves through e.
void closefoldendgap(zdoc_tag* doc, zitemtree* section, zfolddesign* design, zfold* fold, zcoord_tag e,
                     zcoord_tag other, float reach) {
  if (doc == nullptr || section == nullptr || design == nullptr || fold == nullptr) return;
  if (!std::isfinite(e.x) || !std::isfinite(e.y)) return;
  zlineitem* probe = newlinexy(e.x, e.y, e.x, e.y);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  startnearsearchin(doc, section, probe, reach, &identity, &s);
  // Larger than a usable reach, so a search without a match fails the reach test below.
  float best = 1e11f;
  zcoord_tag target{};
  while (s != nullptr) {
    zitem* i = nullptr;
    nextnearitem(&s, &i);
    if (i == nullptr) break;
    if (i->type != ITEM_LINE) continue;
    const int code = asline(i)->typecode;
    if (code != 1 && code != 261) continue;
    zcoord_tag q{};
    const float d = nearestonitem(i, e, &q, nullptr);
    if (d < best) {
      best = d;
      target = q;
    }
  }
  // The probe belongs to this function and is freed before the first return that follows its
  // creation.
  zitem* p = probe;
  ideleteitem_impl(&p);
  // A gap must be wider than kSame and strictly under reach: with a reach of 0.127, a distance of
  // 0.05 is closed, while 0.004 already touches and 0.127 is too far.
  if (!(best < reach) || best <= kSame) return;
  // A fold that runs on through this end is no gap: the crease continues.
  const zcoord_tag u = unit(other, e);
  for (const zfold* g = design->foldlist; g != nullptr; g = g->masterlink) {
    if (g == fold) continue;
    const zcoord_tag gs{g->start[0], g->start[1]}, ge{g->end[0], g->end[1]};
    zcoord_tag away{};
    if (same(gs, e)) away = unit(gs, ge);
    else if (same(ge, e)) away = unit(ge, gs);
    else continue;
    // Both vectors point outward past e, so a straight continuation gives about 1 and a
    // right-angled neighbour 0. The limit 0.98 allows a bend of roughly 11 degrees.
    if (away.x * u.x + away.y * u.y > 0.98f) return;
  }
  zlineitem* gap = newlineitem(&e, &target);
  gap->typecode = 1;
  gap->pointage = 29999;
  // Numbers stop at 30000, so lines added beyond that share the number.
  gap->itemnum = static_cast<uint16_t>(std::min(section->lastnum + 1, 30000));
  additemnode(doc, gap, section, nullptr);
}

// A fixgap of 0.05 or a non-finite one gives 0.127, and 0.5 stays 0.5. For a single-item curve,
// radius 2000 raises the reach to at least 1.5 and radius 5000 to at least 3.
float foldgapreach(const zfold* f, float fixgap) {
  float reach = std::isfinite(fixgap) ? std::max(fixgap, kFirstTolerance) : kFirstTolerance;
  // A curve of one item so wide that it is nearly straight spans more.
  if (f != nullptr && f->foldkind == 2 && f->items != nullptr && f->items->next == nullptr &&
      f->items->type == ITEM_LINE) {
    const float r = asline(f->items)->geom.radius;
    if (r > 1000.0f) reach = std::max(reach, r > 3000.0f ? 3.0f : 1.5f);
  }
  return reach;
}

void closefoldgaps(zdoc_tag* doc, zitemtree* section, zfolddesign* design, float fixgap) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
    const float reach = foldgapreach(f, fixgap);
    // The ends swap roles between the two calls so that the direction points out of the fold each
    // time.
    closefoldendgap(doc, section, design, f, s, e, reach);
    closefoldendgap(doc, section, design, f, e, s, reach);
  }
}

// Keeps the connected group of faces with the largest summed outline area and frees the other
// faces, along with folds that have no kept face on either side.
void keeplargestfacegroup(zfolddesign* d) {
  if (d == nullptr) return;
  countfoldsfaces(d);
  std::vector<zfoldface*> faces;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces.push_back(f);
  if (faces.size() < 2) return;
  std::unordered_map<const zfoldface*, int> at;
  for (size_t k = 0; k < faces.size(); ++k) at.emplace(faces[k], static_cast<int>(k));
  // Looks up by address without reading the face, which the fold pruning relies on once faces have
  // been freed. Null or an unlisted face gives -1.
  auto indexof = [&](const zfoldface* f) {
    auto it = at.find(f);
    return it != at.end() ? it->second : -1;
  };
  // Groups by union of the faces a fold joins, each under its first face,
  // numbered densely from 0 in the order of their first faces.
  std::vector<int> root(faces.size());
  for (size_t k = 0; k < faces.size(); ++k) root[k] = static_cast<int>(k);
  auto find = [&](int k) {
    while (root[static_cast<size_t>(k)] != k) {
      root[static_cast<size_t>(k)] = root[static_cast<size_t>(root[static_cast<size_t>(k)])];
      k = root[static_cast<size_t>(k)];
    }
    return k;
  };
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const int a = indexof(f->firstface), b = indexof(f->secondface);
    if (a < 0 || b < 0) continue;
    const int ra = find(a), rb = find(b);
    // The lower index becomes the root, so a root is the first face of its group. The numbering
    // below needs this: group[r] is set before a later member reads it. With four faces and one
    // fold joining 1 and 3, the groups are 0, 1, 2, 1.
    if (ra != rb) root[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
  }
  std::vector<int> group(faces.size());
  int groups = 0;
  for (size_t k = 0; k < faces.size(); ++k) {
    const int r = find(static_cast<int>(k));
    group[k] = r == static_cast<int>(k) ? groups++ : group[static_cast<size_t>(r)];
  }
  if (groups < 2) return;
  std::vector<double> area(groups, 0.0);
  for (size_t k = 0; k < faces.size(); ++k) area[group[k]] += calcchainarea(faces[k]->outlineitems);
  int keep = 0;
  for (int g = 1; g < groups; ++g)
    if (area[g] > area[keep]) keep = g;
  // Without a positive area the first group stays; on a tie the strict comparison above keeps the
  // earlier one.
  if (!(area[keep] > 0.0)) keep = 0;
  zfoldface** slot = &d->facelist;
  // Walks the snapshot rather than the list, because dropface clears next.
  for (size_t k = 0; k < faces.size(); ++k) {
    zfoldface* f = faces[k];
    if (group[k] == keep) {
      *slot = f;
      slot = &f->next;
      continue;
    }
    if (d->basefacep == f) d->basefacep = nullptr;
    dropface(f);
  }
  *slot = nullptr;
  auto kept = [&](const zfoldface* f) {
    const int k = indexof(f);
    return k >= 0 && group[k] == keep;
  };
  zfold** fslot = &d->foldlist;
  while (*fslot != nullptr) {
    zfold* f = *fslot;
    const bool a = f->firstface != nullptr && kept(f->firstface);
    const bool b = f->secondface != nullptr && kept(f->secondface);
    if (!a && !b) {
      *fslot = f->masterlink;
      // The slot already holds the successor, so the loop continues without advancing it.
      f->masterlink = nullptr;
      freefold(f);
      continue;
    }
    // A fold with one kept face survives as a one-sided fold, its link to the freed face cleared.
    if (!a) f->firstface = nullptr;
    if (!b) f->secondface = nullptr;
    fslot = &f->masterlink;
  }
  // Rebuilt from the surviving folds in master order, so no freed fold stays linked here.
  zfold** wslot = &d->workingfolds;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    *wslot = f;
    wslot = &f->working;
  }
  *wslot = nullptr;
  countfoldsfaces(d);
}

void startreach(zfolddesign* design, zfoldface* start, const std::vector<zfoldface*>* excluded, zreach* r) {
  r->design = design;
  r->openfaces.clear();
  r->visitedfaces.clear();
  r->openfolds.clear();
  r->visitedfolds.clear();
  // Only the pointer is stored, so the list must outlive the walk. It also selects the mode: with
  // a list, the walk enters faces not in it; with null, only faces whose marker is 99.
  r->excluded = excluded;
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) r->openfaces.push_back(f);
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) r->openfolds.push_back(f);
  reachface(r, start);
}

void reachface(zreach* r, zfoldface* face) {
  if (face == nullptr) return;
  // An explicit walk: a design of many faces would run a recursion deep.
  std::vector<zfoldface*> stack{face};
  while (!stack.empty()) {
    zfoldface* f = stack.back();
    stack.pop_back();
    if (r->excluded != nullptr) {
      if (std::find(r->excluded->begin(), r->excluded->end(), f) != r->excluded->end()) continue;
    } else if (f->marker != 99) {
      continue;
    }
    auto it = std::find(r->openfaces.begin(), r->openfaces.end(), f);
    // Leaving the open list marks a face as visited, which ends cycles and discards the current
    // face when its own fold pushes it again.
    if (it == r->openfaces.end()) continue;
    r->openfaces.erase(it);
    r->visitedfaces.push_back(f);
    for (zfold* g = r->design->foldlist; g != nullptr; g = g->masterlink) {
      if (g->firstface != f && g->secondface != f) continue;
      auto gi = std::find(r->openfolds.begin(), r->openfolds.end(), g);
      if (gi == r->openfolds.end()) continue;
      r->openfolds.erase(gi);
      // The fold is recorded even if the face beyond is then refused; thinfacesarebridge finds its
      // neighbours through these border folds.
      r->visitedfolds.push_back(g);
      // The second face is visited after the first: pushed first.
      if (g->secondface != nullptr) stack.push_back(g->secondface);
      if (g->firstface != nullptr) stack.push_back(g->firstface);
    }
  }
}

void reachfold(zreach* r, zfold* fold) {
  auto gi = std::find(r->openfolds.begin(), r->openfolds.end(), fold);
  if (gi == r->openfolds.end()) return;
  r->openfolds.erase(gi);
  r->visitedfolds.push_back(fold);
  reachface(r, fold->firstface);
  reachface(r, fold->secondface);
}

// Resets the markers of a connected region of marker 99 faces to 0 if the faces around it would
// lose contact without it. With A and B joined only through T, the walk from A misses B and T is
// unmarked; a fold directly between A and B leaves T marked.
void thinfacesarebridge(zfolddesign* d, zfoldface* thin) {
  if (d == nullptr || thin == nullptr) return;
  zreach marked;
  startreach(d, thin, nullptr, &marked);
  std::vector<zfoldface*> neighbours;
  for (const zfold* f : marked.visitedfolds) {
    zfoldface* n = nullptr;
    if (f->firstface != nullptr && f->firstface->marker < 99) n = f->firstface;
    else if (f->secondface != nullptr && f->secondface->marker < 99) n = f->secondface;
    if (n != nullptr && std::find(neighbours.begin(), neighbours.end(), n) == neighbours.end() &&
        neighbours.size() < 20)
      neighbours.push_back(n);
  }
  if (neighbours.size() < 2) return;
  zreach rest;
  // Walks again from one neighbour with the marked region barred, so only routes around it count.
  startreach(d, neighbours.front(), &marked.visitedfaces, &rest);
  bool missed = rest.visitedfaces.empty();
  for (const zfoldface* n : neighbours)
    if (std::find(rest.visitedfaces.begin(), rest.visitedfaces.end(), n) == rest.visitedfaces.end()) missed = true;
  if (missed)
    for (zfoldface* f : marked.visitedfaces) f->marker = 0;
}
