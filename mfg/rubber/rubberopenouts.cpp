// Open-outs: a slit from a rubber piece's outline straight into it,
// stopping the tack width short of the far side, stored as a doubled split
// line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/lang/varstore.h"
#include "core/mfg/rubbervars.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::itemsof;
using laserpath::relink;
using laserpath::same;
using laserpath::startof;

namespace {

// Serves both as the tolerance handed to formloops and as the slack by which a slit must be longer
// than its tack.
constexpr float kTol = 0.005f;
constexpr int kSplit = 221;

// A zero vector stays zero instead of dividing by zero, so callers can get a direction of length 0
// and have to cope with it.
zcoord_tag unitof(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 0 ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// The unit tangent of the item at its start or end.
zcoord_tag tangentat(const zitem* it, bool atend) {
  const zgeomline& g = asline(it)->geom;
  const zcoord_tag a = startof(it), b = endof(it);
  // On an arc the tangent is the radius vector turned a quarter, with the sign of the sweep:
  // centre (0,0), point (1,0) and a positive sweep give (0,1). A radius that is not positive, or a
  // zero sweep, counts as straight and uses the chord.
  if (g.radius > 0 && g.sweep != 0) {
    const zcoord_tag p = atend ? b : a;
    const float s = g.sweep > 0 ? 1.0f : -1.0f;
    return unitof({-s * (p.y - g.centrey), s * (p.x - g.centrex)});
  }
  return unitof({b.x - a.x, b.y - a.y});
}

// The outward normal for a loop of the turning sense (ccw: interior left).
zcoord_tag outward(zcoord_tag t, bool ccw) { return ccw ? zcoord_tag{t.y, -t.x} : zcoord_tag{-t.y, t.x}; }

}  // namespace

// Returns a new list owned by the caller, or null when no slit fits; outline is only read and
// copied. The two inputs have separate roles: element supplies the closed loops that fix the
// starting point and the outward side, while outline supplies the edges the slit runs to and is
// inserted into. That lets addOpenOut pass an outline that already holds a first slit. The
// distance c is how close to an item's end counts as the end, s how close to its middle counts as
// the middle.
zitem* openOutAt(float tack, zcoord_tag p, float s, float c, float r, zitemtree* element, const zitem* outline) {
  if (element == nullptr || outline == nullptr) return nullptr;
  zitem* items = nullptr;
  gettreeitems(element, &items);
  zitem* copy = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    // Copies are made because the loop forming works on a tree of its own, which is deleted again
    // below; the element keeps its items.
    if (it->type != ITEM_LINE || codeof(it) == 99) continue;
    zitem* k = icopyitem_impl(it);
    k->next = nullptr;
    appenditem(&copy, k);
  }
  if (copy == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(8, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  // loop points into loops, so loops has to live until the start point and direction have been
  // computed, and each return before that has to free it.
  const zholesec* loop = nullptr;
  float best = 1e30f;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    const float d = l->items != nullptr ? idistfromlines_impl(p, l->items) : 1e30f;
    if (d < best) {
      best = d;
      loop = l;
    }
  }
  if (loop == nullptr) {
    deletelooplist(&loops);
    return nullptr;
  }
  std::vector<zitem*> v = itemsof(loop->items);
  // The sign of the area gives the turning sense, which outward needs to tell the outside from the
  // inside.
  const bool ccw = calcchainarea(loop->items) >= 0;
  size_t at = 0;
  float u = 0;
  best = 1e30f;
  for (size_t k = 0; k < v.size(); ++k) {
    zcoord_tag foot{};
    float pos = 0, d = 0;
    if (projpointitem(p, v[k], &foot, &pos, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      at = k;
      u = pos;
    }
  }
  const zitem* item = v[at];
  const float t = asline(item)->geom.length;
  zcoord_tag m{}, dir{}, n1{}, n2{};
  bool corner = false;
  // Near an end the slit starts at the corner itself. With t = 50 and c = 3, u = 2 takes the start
  // and u = 48 the end. On an item shorter than 2c both tests can hold, and the start wins.
  if (u < c || u > t - c) {
    corner = true;
    // The neighbours wrap round, so the first and last items of the loop also meet at a corner.
    const zitem* before = u < c ? v[(at + v.size() - 1) % v.size()] : item;
    const zitem* after = u < c ? item : v[(at + 1) % v.size()];
    m = u < c ? startof(item) : endof(item);
    n1 = outward(tangentat(before, true), ccw);
    n2 = outward(tangentat(after, false), ccw);
    const zcoord_tag sum{n1.x + n2.x, n1.y + n2.y};
    // A corner needs a usable bisector. Normals more than about 127 degrees apart (cosine below
    // -0.6) are refused, and the length test also catches zero normals from items without a
    // direction. A square corner with (0,-1) and (1,0) passes and gives about (0.71,-0.71).
    if (std::hypot(sum.x, sum.y) < 0.2f || n1.x * n2.x + n1.y * n2.y < -0.6f) {
      deletelooplist(&loops);
      return nullptr;
    }
    dir = unitof(sum);
  } else {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // A pick near the middle is centred: with t = 50 and s = 3, u = 23 becomes 25, while u = 20
    // stays.
    const float where = std::fabs(u - t / 2) < s ? t / 2 : u;
    // The split only serves to find the point and tangent at that distance, on arcs as well as
    // straight lines; both pieces are freed once read.
    if (!laserpath::splititemat(item, where, &head, &tail)) {
      deletelooplist(&loops);
      return nullptr;
    }
    m = endof(head);
    dir = outward(tangentat(tail, false), ccw);
    idelitemlist_impl(&head);
    idelitemlist_impl(&tail);
  }
  deletelooplist(&loops);
  // Into the piece: the nearest crossing past half the rubber width.
  zgeomline ray{};
  // The ray runs against the outward direction for four widths. With r = 8 it is 32 long, and
  // crossings within 4 of m are skipped below, which drops the edge that m itself lies on.
  const zcoord_tag far{m.x - 4 * r * dir.x, m.y - 4 * r * dir.y};
  makegeomline(&m, &far, &ray);
  ray.radius = -1;
  calcgeomlength(&ray);
  zcoord_tag q{};
  const zitem* hit = nullptr;
  best = 1e30f;
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag x1{}, x2{};
    iintersect_impl(&ray, &asline(it)->geom, &n, &x1, &x2);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag x = k == 0 ? x1 : x2;
      const float d = dist(x, m);
      if (d > r / 2 && d < best) {
        best = d;
        q = x;
        hit = it;
      }
    }
  }
  clearmsg();
  if (hit == nullptr) return nullptr;
  const float hl = asline(hit)->geom.length;
  const float fromstart = dist(q, startof(hit));
  // The far point also snaps to an item's end within c, the nearer end on a short item: with
  // length 4 and c = 3, a hit 2.5 from the start goes to the end, 1.5 away.
  if (fromstart < c && fromstart < hl / 2) q = startof(hit);
  else if (dist(q, endof(hit)) < c) q = endof(hit);
  // Turning both tangents by the same quarter keeps the sign of their cross product, so a positive
  // value means the loop turns left here. The slit then opens from the opposite side and the tack
  // is left at the corner. For (0,-1) and (1,0) the value is 1, so the points swap.
  if (corner && n1.x * n2.y - n1.y * n2.x > 0) std::swap(m, q);
  const float len = dist(m, q);
  // With 8 between the points and a tack of 1 the slit is 7 long; a tack of 8 leaves nothing to
  // cut and is refused.
  if (len <= tack + kTol) return nullptr;
  const zcoord_tag w = unitof({q.x - m.x, q.y - m.y});
  const zcoord_tag stop{q.x - tack * w.x, q.y - tack * w.y};
  // The new outline: the slit and its way back after the item at m.
  zitem* result = laserpath::copychain(outline);
  std::vector<zitem*> o = itemsof(result);
  size_t k = 0;
  best = 1e30f;
  float pos = 0;
  // The item at m has to be looked up again: m may have been swapped to the far side, and the loop
  // items were copies, not members of this outline.
  for (size_t j = 0; j < o.size(); ++j) {
    zcoord_tag foot{};
    float pj = 0, d = 0;
    if (o[j]->type == ITEM_LINE && projpointitem(m, o[j], &foot, &pj, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      k = j;
      pos = pj;
    }
  }
  zitem* slit = laserpath::straightcopy(o[k], m, stop);
  // Code and bridges are settled before the way back is copied from the slit. removeOpenOut
  // recognises the pair only when both lines carry this code.
  static_cast<zitemhdr*>(slit)->typecode = kSplit;
  if (asline(slit)->bridge != nullptr) setitembridges(nullptr, slit);
  zitem* back = laserpath::straightcopy(slit, stop, m);
  size_t after = k;
  if (dist(m, startof(o[k])) < 1) {
    // At the item's start: after the item ending nearest that start.
    float e = 1e30f;
    // The predecessor is found by position rather than by list order, which also covers the first
    // item in the list.
    for (size_t j = 0; j < o.size(); ++j)
      if (dist(endof(o[j]), startof(o[k])) < e) {
        e = dist(endof(o[j]), startof(o[k]));
        after = j;
      }
  } else if (pos < asline(o[k])->geom.length - 1) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // The head takes the old item's place and the tail follows it. As after still equals k, the
    // insertion below gives head, slit, back, tail, an unbroken path through m. Within 1 of the
    // item's end no split is made and the slit follows the whole item.
    if (laserpath::splititemat(o[k], pos, &head, &tail)) {
      o[k]->next = nullptr;
      ideleteitem_impl(&o[k]);
      o[k] = head;
      o.insert(o.begin() + static_cast<long>(k) + 1, tail);
    }
  }
  o.insert(o.begin() + static_cast<long>(after) + 1, {slit, back});
  // If the first item was split, result still points at the deleted one until the list is relinked
  // here.
  relink(o, &result);
  return result;
}

// Removes the doubled line nearest p, if within s, and returns 1; otherwise returns 0 with the
// list unchanged. An item that was split to insert the slit stays in two pieces.
int removeOpenOut(float s, zcoord_tag p, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return 0;
  std::vector<zitem*> v = itemsof(*outline);
  size_t pick = v.size();
  float best = 1e30f;
  auto straight = [](const zitem* it) {
    return it->type == ITEM_LINE && !(asline(it)->geom.radius > 0 && asline(it)->geom.sweep != 0);
  };
  for (size_t k = 0; k + 1 < v.size(); ++k) {
    const zitem* a = v[k];
    const zitem* b = v[k + 1];
    if (!straight(a) || !straight(b) || codeof(a) != kSplit || codeof(b) != kSplit) continue;
    // The second line has to retrace the first in reverse, which tells an open-out from other
    // neighbouring split lines.
    if (!same(startof(a), endof(b)) || !same(endof(a), startof(b))) continue;
    const float d = iperplinedist_impl(p, a);
    if (d < best) {
      best = d;
      pick = k;
    }
  }
  if (pick == v.size() || best > s) return 0;
  for (size_t k = pick; k < pick + 2; ++k) {
    v[k]->next = nullptr;
    ideleteitem_impl(&v[k]);
  }
  v.erase(v.begin() + static_cast<long>(pick), v.begin() + static_cast<long>(pick) + 2);
  relink(v, outline);
  return 1;
}

namespace {

constexpr int kItemLimit = 29900;

zitem* elementitems(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return items;
}

// The element section holding the outline edge (220 or 221) nearest the
// point, none when that lies farther than the distance: the element itself,
// or the member of a group nearest the point.
zitemtree* outlineedgenear(zcoord_tag p, zitemtree* element, float distance) {
  zitemtree* best = nullptr;
  float bestd = distance;
  auto consider = [&](zitemtree* s) {
    for (const zitem* it = elementitems(s); it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE || (codeof(it) != 220 && codeof(it) != kSplit)) continue;
      const float d = iperplinedist_impl(p, it);
      // An edge at exactly the given distance still counts, and of equally near edges the last one
      // visited wins.
      if (d <= bestd) {
        bestd = d;
        best = s;
      }
    }
  };
  bool members = false;
  foreachsectionentry(element, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_LEAF) {
      members = true;
      consider(n);
    }
  });
  // The element's own items are searched only when it has no member sections.
  if (!members) consider(element);
  return best;
}

// The element's items replaced by the outline (consumed), numbered below
// the element item limit.
void replaceitems(zdoc_tag* doc, zitemtree* section, zitem* outline) {
  // The numbers are gathered first so that the tree is not changed while it is being walked. Items
  // numbered at or above the limit are kept.
  std::vector<int> old;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->firstnum < kItemLimit) old.push_back(n->firstnum);
  });
  for (int k : old) deleteitembynum(section, k);
  const int n = countlist(outline);
  // Up to 297 items are numbered 100, 200 and so on to 29700, leaving gaps; from 298 on the step
  // is 1, so that 298 items take 100 to 397.
  const int step = n * 100 < kItemLimit - 100 ? 100 : 1;
  int at = 100;
  for (zitem* it = outline; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(at);
    at += step;
    additemnode(doc, it, section, nullptr);
    it = next;
  }
}

// The changed element stored in place and carried to its congruent copies
// inside one rubber edit.
void storechange(zdoc_tag* doc, zview_tag* view, int congruent, zitemtree* element, zitemtree* section, int type,
                 zitem* outline, const ztransform_tag* mirror) {
  zitemtree* group = element != section ? element : section;
  // The copies are collected while the element still has its old outline, before replaceitems
  // changes it. Types count from 1 here, but the calls below take them from 0, hence type - 1.
  zitemgroup* copies = congruentrubberelements(doc, congruent, group);
  clearmsg();
  beginrubberedit(doc, view);
  saverubbertypes(doc, type - 1);
  replaceitems(doc, section, outline);
  zitemgroup* pieces = nullptr;
  repeatElement(doc, congruent, 2, copies, group, mirror, &pieces, type - 1);
  putrubberelmts(doc, pieces, nullptr, false);
  freeitemgroups(pieces);
  freeitemgroups(copies);
  renamerubberelmts(doc, type - 1, false);
  undorubbertypes(doc, type - 1, true);
  endrubberedit();
  clearmsg();
}

}  // namespace

// Returns 1 once the change is stored. Each failure returns 0 before storechange, so the element's
// outline is left as it was.
int addOpenOut(zdoc_tag* doc, zview_tag* view, int congruent, float tack, float s, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return 0;
  zitemtree* element = nearestrubberelmt(doc, 2 * s, nullptr, nullptr, point, 1);
  clearmsg();
  if (element == nullptr) return 0;
  const int type = rubbertypeofelement(element);
  if (type < 1) return 0;
  // This is both the search distance for the edge and the corner distance in openOutAt. It widens
  // small values up to 3: s = 1 gives 2.4, s = 2 gives 3, s = 5 stays 5.
  const float c = s >= 3 ? s : std::min(3.0f, 2.4f * s);
  zitemtree* section = outlineedgenear(*point, element, c);
  if (section == nullptr) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "RUBT.R%d.WIDTH", type);
  const float r = rubbervars::length(doc, name);
  zitem* outline = openOutAt(tack, *point, s, c, r, section, elementitems(section));
  if (outline == nullptr) return 0;
  // A symmetric piece opens out at the mirrored point too.
  ztransform_tag mirror{};
  const bool symmetric = isMirrorSymmetric(congruent, element, &mirror);
  if (symmetric) {
    zcoord_tag q{};
    transpoint(point->x, point->y, &mirror, &q);
    // The second slit is cut into the outline that already has the first, while the loops still
    // come from the unchanged section. If it fails, the first is dropped too, so a symmetric piece
    // gets both or neither.
    zitem* twice = openOutAt(tack, q, s, c, r, section, outline);
    idelitemlist_impl(&outline);
    if (twice == nullptr) return 0;
    outline = twice;
  }
  storechange(doc, view, congruent, element, section, type, outline, symmetric ? &mirror : nullptr);
  return 1;
}

int deleteOpenOut(zdoc_tag* doc, zview_tag* view, int congruent, float s, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return 0;
  zitemtree* element = nearestrubberelmt(doc, s, nullptr, nullptr, point, 1);
  clearmsg();
  if (element == nullptr) return 0;
  const int type = rubbertypeofelement(element);
  const float reach = std::max(s, 3.0f);
  zitemtree* section = type >= 1 ? outlineedgenear(*point, element, reach) : nullptr;
  if (section == nullptr) return 0;
  // The removal works on a copy, so a failure halfway leaves the stored element alone.
  zitem* outline = laserpath::copychain(elementitems(section));
  ztransform_tag mirror{};
  const bool symmetric = isMirrorSymmetric(congruent, element, &mirror);
  zcoord_tag q{};
  if (symmetric) transpoint(point->x, point->y, &mirror, &q);
  // On a symmetric piece both slits must be found. If the mirrored one is missing, the copy that
  // already lost the first is discarded and nothing is stored.
  if (removeOpenOut(reach, *point, &outline) == 0 || (symmetric && removeOpenOut(reach, q, &outline) == 0)) {
    idelitemlist_impl(&outline);
    return 0;
  }
  storechange(doc, view, congruent, element, section, type, outline, symmetric ? &mirror : nullptr);
  return 1;
}
