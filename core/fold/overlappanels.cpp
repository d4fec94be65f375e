/*
 * Keeps the entries, group bounds and panel count of an overlap list in step while panels are
 * added, joined or removed. In 3D, the faces of a flexed closure are taken out of the groups that
 * hold them and put in front as group 0, with one common normal. On the flat outlines, the panels
 * of that first group are joined across their seams, and then the bounds and the cover entries are
 * renumbered to match. Bounds are indexes into the entry array, so whatever moves entries must
 * correct them too. The finished panel record is released by a function of its own.
 */
#include "core/fold/overlappanels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/closurepanels.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

void seamstoone(zitem* list) {
  // Code 102 lines become 101 because seamrun and the search for a partner pick up seam items by
  // type 101 only.
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 102) asline(i)->typecode = 101;
}

// The seam items of the list joined into one run; none without any.
zitem* seamrun(zdoc_tag* doc, const zitem* list) {
  // The seam items are copies, so the panel keeps its own and the caller has to free the returned
  // run.
  zitem* seam = copyitemsoftype(101, list);
  if (seam == nullptr) return nullptr;
  zitemgroup* groups = additemstosection(doc, seam, 0, 0.005f);
  return mergeitemgroups(&groups);
}

// The chain restarted at the point nearest e and cut at the point nearest
// s: what runs from e on to s stays.
void cutoutseam(zcoord_tag s, zcoord_tag e, zitem** chain) {
  // Restarting at e puts the seam at the tail, where the cut at s splits it off. For a square
  // A-B-C-D with the seam from A to B, the chain becomes B-C-D-A-B, and after the cut B-C-D-A
  // stays while A-B is freed.
  splitchainatpoint(e, chain);
  zitem* rest = cutchainatpoint(s, chain);
  idelitemlist_impl(&rest);
}

}  // namespace

void snapchainends(zitem* items) {
  for (zitem* i = items; i != nullptr; i = i->next) {
    // The last item is paired with the first, so the list must be one closed chain. Starts stay
    // fixed and only ends move; gaps up to 1e-4 are left alone.
    const zitem* n = i->next != nullptr ? i->next : items;
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(n, &s);
    const double dx = static_cast<double>(e.x) - s.x, dy = static_cast<double>(e.y) - s.y;
    if (std::sqrt(dx * dx + dy * dy) > 1e-4) setitemend(1, &s, i);
  }
}

void joinatseams(zdoc_tag* doc, zitem** a, zitem** b) {
  if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr) return;
  zitem* sa = seamrun(doc, *a);
  zitem* sb = seamrun(doc, *b);
  // Both runs are needed before anything is cut, so a pair without seams on both sides stays
  // whole.
  if (sa == nullptr || sb == nullptr) {
    idelitemlist_impl(&sa);
    idelitemlist_impl(&sb);
    return;
  }
  zcoord_tag s{}, e{};
  chainends(sa, &s, &e);
  cutoutseam(s, e, a);
  chainends(sb, &s, &e);
  cutoutseam(s, e, b);
  // Both chains are open at their seams now, and B's items follow A's. They belong to A from here
  // on, hence the null left in B, which mergeoverlappanels reads as the sign of a panel merged
  // away. Snapping then closes the two joints.
  iappitemlist_impl(*b, a);
  *b = nullptr;
  snapchainends(*a);
  idelitemlist_impl(&sa);
  idelitemlist_impl(&sb);
}

void mergeoverlappanels(zdoc_tag* doc, zfolddesign* design, const zclosure* closure, int32_t* bounds, int ngroups,
                        int* npanels, zpanelentry* panels) {
  if (design == nullptr || bounds == nullptr || npanels == nullptr || panels == nullptr || ngroups < 1) return;
  const int n = *npanels;
  // Clamped to the array, so a bound beyond the panel count cannot lead the loops past its end.
  const int first = std::clamp<int>(bounds[1], 0, n);
  for (int i = 0; i < first; ++i) {
    seamstoone(panels[i].outline);
    seamstoone(panels[i].visible);
  }
  // Past the room of the index map no merge is made.
  if (n > kMaxMergePanels) return;
  int map[kMaxMergePanels];
  // Holds for each panel the one that took it over, or the panel itself when none did.
  for (int i = 0; i < n; ++i) map[i] = i;
  int merged = 0;
  // The nearest seam must lie closer than this to the middle of the panel's own seam run. A
  // caliper of 0.5 gives 1.4.
  const float reach = static_cast<float>(0.8 * static_cast<double>(design->caliper()) + 1.0);
  for (int i = 0; i < first; ++i) {
    zitem* run = seamrun(doc, panels[i].outline);
    if (run == nullptr) continue;
    zcoord_tag m{};
    pointalongchain(run, listlength(run) / 2.0f, &m);
    idelitemlist_impl(&run);
    float best = 1e10f;
    int at = -1;
    // Only later panels are looked at, so a merge always goes into the lower index and following
    // map can only lead downwards.
    for (int j = i + 1; j < first; ++j) {
      zitem* seams = copyitemsoftype(101, panels[j].outline);
      if (seams == nullptr) continue;
      zcoord_tag near{};
      if (nearestitem(seams, m, &near, nullptr) != nullptr) {
        const float dist = pointdistance(m, near);
        if (dist < best) {
          best = dist;
          at = j;
        }
      }
      idelitemlist_impl(&seams);
    }
    if (at < 0 || !(best < reach)) continue;
    map[at] = i;
    joinatseams(doc, &panels[i].outline, &panels[at].outline);
    joinatseams(doc, &panels[i].visible, &panels[at].visible);
    zpanelentry& pi = panels[i];
    const zpanelentry& pj = panels[at];
    for (int k = 0; k < pj.flapcount; ++k) {
      bool seen = false;
      // The covers of both panels are united, one record for each panel number. Those beyond
      // kMaxFlaps are left out.
      for (int q = 0; q < pi.flapcount && !seen; ++q) seen = pi.flaps[q].panel == pj.flaps[k].panel;
      if (!seen && pi.flapcount < kMaxFlaps) pi.flaps[pi.flapcount++] = pj.flaps[k];
    }
    ++merged;
  }
  if (merged == 0) return;
  // Compaction: the panels that kept an outline move down over the gaps.
  int newindex[kMaxMergePanels];
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (panels[i].outline == nullptr) {
      newindex[i] = -1;
      // The outline of this panel has gone into another one; a visible part that was not joined
      // still has to be freed.
      idelitemlist_impl(&panels[i].visible);
      continue;
    }
    newindex[i] = kept;
    if (kept != i) {
      panels[kept] = panels[i];
      // The lists now belong to the lower place, so the old one is emptied and they are not freed
      // twice. With outlines left at 0, 2 and 3 of four panels, newindex is {0, -1, 1, 2}.
      panels[i] = zpanelentry{};
    }
    ++kept;
  }
  for (int i = kept; i < n; ++i) panels[i] = zpanelentry{};
  *npanels = kept;
  // Merges happen inside the first group only, so each bound after bounds[0] falls by the same
  // number: one merge turns {0, 3, 4} into {0, 2, 3}.
  for (int g = 1; g <= ngroups; ++g) bounds[g] -= merged;
  for (int i = 0; i < n; ++i) {
    int target = map[i];
    // A panel merged into one that was itself merged follows the chain.
    for (int guard = 0; guard < n && newindex[target] < 0 && map[target] != target; ++guard) target = map[target];
    map[i] = newindex[target] >= 0 ? newindex[target] : 0;
  }
  for (int k = 0; k < kept; ++k) {
    zpanelentry& p = panels[k];
    int out = 0;
    for (int q = 0; q < p.flapcount; ++q) {
      zflaprec e = p.flaps[q];
      if (e.panel < 0 || e.panel >= n) continue;
      e.panel = map[e.panel];
      // Renumbering can make a panel cover itself or name another twice. If panel 1 went into
      // panel 0, whose covers were {1, 2}, they map to {0, 1}, and only the 1 stays.
      bool drop = e.panel == k;
      for (int r = 0; r < out && !drop; ++r) drop = p.flaps[r].panel == e.panel;
      if (!drop) p.flaps[out++] = e;
    }
    p.flapcount = out;
  }
  const int style = closure != nullptr ? closure->style : 0;
  if ((style == 1 || style == 4) && kept >= 2) {
    panels[0].passthrough = panels[1].passthrough = 1;
    if (style == 4) {
      // The small panels are marked as tucked; their entries stay.
      for (int k = 2; k < 4 && k < kept; ++k) panels[k].cleared = 1;
      auto lastto = [&](zpanelentry& p, int other) {
        int found = -1;
        for (int q = 0; q < p.flapcount; ++q)
          if (p.flaps[q].panel == other) found = q;
        return found;
      };
      const int a = lastto(panels[0], 1);
      const int b = lastto(panels[1], 0);
      // A cover noted on just one of panels 0 and 1 is entered on the other as well, seen from the
      // other side: a and b change places and the placement is inverted. When both or neither have
      // a record, nothing is added.
      auto mirror = [](const zflaprec& e, int other) {
        zflaprec m = e;
        m.panel = other;
        std::swap(m.a, m.b);
        m.placement = invertedtrans(e.placement);
        return m;
      };
      if (a >= 0 && b < 0 && panels[1].flapcount < kMaxFlaps)
        panels[1].flaps[panels[1].flapcount++] = mirror(panels[0].flaps[a], 0);
      if (b >= 0 && a < 0 && panels[0].flapcount < kMaxFlaps)
        panels[0].flaps[panels[0].flapcount++] = mirror(panels[1].flaps[b], 1);
    }
  }
}

int folddirection3d(zfolddesign* design, const zfold* fold, float direction[3]) {
  if (design == nullptr || fold == nullptr || direction == nullptr) return 0;
  // A face without bend data counts as flat. The first face is preferred, and the second is tried
  // only when the first is missing or bent.
  zfoldface* face = fold->firstface != nullptr && fold->firstface->benddata == nullptr ? fold->firstface
                    : fold->secondface != nullptr && fold->secondface->benddata == nullptr ? fold->secondface
                                                                                            : nullptr;
  if (face == nullptr) return 0;
  for (float v : face->facetransform.m)
    if (!std::isfinite(v)) return 0;
  zpt3 a{}, b{}, n{};
  getfacepoint3d(design, face, fold->start, &a, &n);
  getfacepoint3d(design, face, fold->end, &b, &n);
  float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!std::isfinite(l)) return 0;
  // A fold shorter than 1e-6 is passed on unscaled, still with the answer 1. In
  // addclosureoverlapgroup its cross products stay far below the 0.6 limit, so it adds nothing
  // there.
  for (int k = 0; k < 3; ++k) direction[k] = l >= 1e-6f ? d[k] / l : d[k];
  return 1;
}

namespace {

bool finiteface(const zfoldface* f) {
  for (float v : f->facetransform.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// A point of the face and its normal in 3D.
void facepoint3d(zfolddesign* d, zfoldface* f, const float p[2], float point[3], float normal[3]) {
  // These defaults stand when the transform or the point is not finite: the origin, with the
  // normal (0, 0, -1).
  zpt3 q{}, n{0, 0, -1};
  if (finiteface(f) && std::isfinite(p[0]) && std::isfinite(p[1])) getfacepoint3d(d, f, p, &q, &n);
  point[0] = q.x;
  point[1] = q.y;
  point[2] = q.z;
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
}

void normalise(float v[3], float limit) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector no longer than the limit is left unscaled, which avoids dividing by a length near
  // zero.
  if (l > limit)
    for (int k = 0; k < 3; ++k) v[k] /= l;
}

}  // namespace

int addclosureoverlapgroup(zdoc_tag* doc, zfolddesign* design, zoverlapresult* result, int* npanels,
                           zclosure* closure) {
  if (result == nullptr || npanels == nullptr || closure == nullptr) return 0;
  const int found = findclosure(doc, design, 0, closure);
  if (found == 0) return 0;
  auto isclosureface = [&](const zfoldface* f) {
    for (const zclosurepanel& p : closure->panels) {
      // Flap and side faces count too, so a group that holds any part of the closure is taken out
      // whole.
      if (f == p.face || (p.flapface != nullptr && f == p.flapface)) return true;
      for (int k = 0; k < p.nside; ++k)
        if (p.sidefaces[k] == f) return true;
    }
    return false;
  };
  int count = *npanels;
  int g = 0;
  while (result->bounds != nullptr && g < result->groupcount) {
    const int from = result->bounds[g], to = std::min(result->bounds[g + 1], count);
    if (from < 0 || to < from) {
      ++g;
      continue;
    }
    bool hit = false;
    // After a removal g does not advance, because the next group has slid into its place and must
    // be tested as well.
    for (int k = from; k < to && !hit; ++k) hit = isclosureface(result->entries[k].face);
    if (!hit) {
      ++g;
      continue;
    }
    const int size = to - from;
    std::memmove(result->entries + from, result->entries + to,
                 static_cast<size_t>(count - to) * sizeof(zoverlapgroupentry));
    count -= size;
    // With bounds {0, 2, 5, 7} and group 1 taken out, from is 2 and size is 3, which leaves {0, 2,
    // 4} and a count of 4.
    for (int q = g + 1; q <= result->groupcount; ++q) result->bounds[q - 1] = result->bounds[q] - size;
    // Set again from the known start, since the end of the group may have been cut back to count
    // and the shifted value would then differ.
    result->bounds[g] = from;
    --result->groupcount;
  }
  int k = 0;
  // Each closure panel needs one entry, and a second one when it has a flap face. The fill calls
  // below must use exactly these k places.
  for (const zclosurepanel& p : closure->panels) k += p.flapface != nullptr ? 2 : 1;
  auto* entries = static_cast<zoverlapgroupentry*>(std::calloc(static_cast<size_t>(count + k), sizeof(zoverlapgroupentry)));
  if (entries == nullptr) return found;
  // The old entries go behind k free places, and their array is released only after the copy.
  if (count > 0) std::memcpy(entries + k, result->entries, static_cast<size_t>(count) * sizeof(zoverlapgroupentry));
  std::free(result->entries);
  result->entries = entries;
  *npanels = count + k;
  // The group's normal: the panels' normals at their hinges, or where
  // hinges cross clearly, their crossing directions.
  float n[3] = {0, 0, 0}, s[3] = {0, 0, 0};
  float pn[kClosurePanels][3] = {};
  float total = 0.0f;
  for (int i = 0; i < kClosurePanels; ++i) {
    const zclosurepanel& p = closure->panels[i];
    if (p.hinge == nullptr || p.face == nullptr) continue;
    float pt[3];
    facepoint3d(design, p.face, p.hinge->mid, pt, pn[i]);
    for (int c = 0; c < 3; ++c) n[c] += pn[i][c];
  }
  for (int i = 0; i < kClosurePanels; ++i) {
    float di[3];
    if (closure->panels[i].hinge == nullptr || folddirection3d(design, closure->panels[i].hinge, di) == 0) continue;
    for (int j = i + 1; j < kClosurePanels; ++j) {
      float dj[3];
      if (closure->panels[j].hinge == nullptr || folddirection3d(design, closure->panels[j].hinge, dj) == 0) continue;
      float c[3] = {di[1] * dj[2] - di[2] * dj[1], di[2] * dj[0] - di[0] * dj[2], di[0] * dj[1] - di[1] * dj[0]};
      const float l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      // Both directions have unit length, so l is the sine of the angle between the hinges. Above
      // 0.6 they cross at more than about 37 degrees; nearly parallel hinges give no dependable
      // direction.
      if (!(l > 0.6f)) continue;
      for (float& v : c) v /= l;
      // The sign of a cross product depends on which way the folds run. Turning it to the side of
      // panel i's normal keeps the contributions from cancelling out.
      if (c[0] * pn[i][0] + c[1] * pn[i][1] + c[2] * pn[i][2] < 0.0f)
        for (float& v : c) v = -v;
      for (int q = 0; q < 3; ++q) s[q] += c[q];
      total += l;
    }
  }
  float normal[3];
  // One accepted crossing already adds more than 0.6, so the summed panel normals serve only when
  // no hinges cross clearly.
  if (total > 0.5f) {
    std::memcpy(normal, s, sizeof normal);
  } else {
    std::memcpy(normal, n, sizeof normal);
  }
  normalise(normal, 1e-7f);
  int at = 0;
  auto fill = [&](zfoldface* face, zfold* fold) {
    zoverlapgroupentry& e = entries[at++];
    e.face = face;
    e.design = design;
    e.fold = fold;
    std::memcpy(e.normal, normal, sizeof normal);
    const zitem* outline = closureoutline(face);
    // Without an outline the point stays at the zeros given by calloc.
    if (outline != nullptr) {
      zcoord_tag inside{};
      findinsidepointchain(outline, &inside);
      const float p[2] = {inside.x, inside.y};
      float nn[3];
      facepoint3d(design, face, p, e.point, nn);
    }
  };
  for (const zclosurepanel& p : closure->panels) fill(p.face, p.hinge);
  for (const zclosurepanel& p : closure->panels)
    if (p.flapface != nullptr) fill(p.flapface, p.closurefold);
  // The new group adds one bound to the groupcount + 1 there were. With k = 6, {0, 2, 4} becomes
  // {0, 6, 8, 10}; with no earlier groups the result is {0, k}.
  auto* bounds = static_cast<int32_t*>(std::calloc(static_cast<size_t>(result->groupcount) + 2, sizeof(int32_t)));
  if (bounds == nullptr) return found;
  bounds[0] = 0;
  for (int q = 0; q <= result->groupcount; ++q) bounds[q + 1] = k + (result->bounds != nullptr ? result->bounds[q] : 0);
  std::free(result->bounds);
  result->bounds = bounds;
  ++result->groupcount;
  return found;
}

void iDelOverlapPanels_impl(zpanelset* panels) {
  if (panels == nullptr) return;
  if (panels->tree != nullptr) ideletetree_impl(&panels->tree);
  if (panels->overlaptree != nullptr) ideletetree_impl(&panels->overlaptree);
  if (panels->entries != nullptr) {
    // A list filtered since it was built holds fewer entries in use than
    // it was made with; every entry up to the larger count may own lists.
    const int n = panels->assigned > panels->count ? panels->assigned : panels->count;
    for (int i = 0; i < n; ++i) {
      idelitemlist_impl(&panels->entries[i].outline);
      idelitemlist_impl(&panels->entries[i].visible);
    }
    // The entry array must come from new[] and groupstarts from malloc or calloc, as each is
    // released in its own way.
    delete[] panels->entries;
  }
  std::free(panels->groupstarts);
  *panels = zpanelset{};
}
