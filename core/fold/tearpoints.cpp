// Tear points, edge splits and the filtered section copy.
#include "core/fold/tearpoints.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>
#include <string>

#include "core/fold/chaincleanup.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr int kTearPoint = 105;
// A half is trimmed only if it is longer than this, so a very short half keeps its tear point code
// over its full length.
constexpr float kCutEnd = 0.02f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
bool istear(const zitem* i) { return isline(i) && asline(i)->typecode == kTearPoint; }

zcoord_tag pointat(const zitem* i, float d) {
  zcoord_tag p{};
  ipointonline_impl(&asline(i)->geom, d, &p);
  return p;
}

// True when the two boxes meet or lie no more than the slack apart on both axes.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float slack) {
  return a.xmin <= b.xmax + slack && a.xmax >= b.xmin - slack && a.ymin <= b.ymax + slack &&
         a.ymax >= b.ymin - slack;
}

// "F" followed by digits only, blanks after.
bool isfsection(const zsechead* h) {
  if (h == nullptr || h->name[0] != 'F') return false;
  size_t k = 1;
  while (k < sizeof h->name && h->name[k] >= '0' && h->name[k] <= '9') ++k;
  // At least one digit is required: "F12" passes, while a bare "F" or "F1A" does not.
  if (k == 1) return false;
  for (; k < sizeof h->name; ++k)
    if (h->name[k] != ' ' && h->name[k] != '\0') return false;
  return true;
}

// The header name is a fixed-width field that need not end in a zero byte, so it is read at its
// full size and the padding is trimmed from the back.
std::string nameof(const zsechead* h) {
  std::string n(h->name, sizeof h->name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

}  // namespace

// Works in place: splitting leaves t as the first part and links the second part behind it. A tear
// point of length 1.0 without a reference becomes two of 0.5; with the flag it becomes a 0.02 cut,
// two tear points of 0.48 and another 0.02 cut.
void splittearpoints(int withcuts, const zitem* reference, zitem* list) {
  for (zitem* t = list; t != nullptr; t = t->next) {
    if (!istear(t)) continue;
    const float length = asline(t)->geom.length;
    zcoord_tag at = pointat(t, length * 0.5f);
    if (reference != nullptr) {
      const zitem* nearest = nullptr;
      float best = 1e10f;
      for (const zitem* r = reference; r != nullptr; r = r->next) {
        if (!isline(r)) continue;
        const float d = nearestonitem(r, at, nullptr, nullptr);
        if (d < best) {
          best = d;
          nearest = r;
        }
      }
      if (nearest != nullptr) {
        zcoord_tag m{}, q{};
        igetmidpt_impl(nearest, &m);
        float pos = 0.0f, off = 0.0f;
        iprojpoint_impl(m, &asline(t)->geom, &q, &pos, &off);
        // The projected midpoint is used only when it lies more than 0.1 inside both ends. A tear
        // point of 0.2 or less therefore keeps its own midpoint.
        if (pos > 0.1f && pos < length - 0.1f) at = q;
      }
    }
    zitem* second = splitinplace(t, at);
    if (second == nullptr) continue;
    zitem* last = second;
    if (withcuts != 0) {
      if (asline(t)->geom.length > kCutEnd) {
        zitem* rest = splitinplace(t, pointat(t, kCutEnd));
        // The split left t as the short outer piece, so it is t that becomes the cut and the rest
        // that stays a tear point.
        asline(t)->typecode = 1;
        if (rest != nullptr && rest->next == second) t = rest;
      }
      const float l2 = asline(second)->geom.length;
      if (l2 > kCutEnd) {
        zitem* end = splitinplace(second, pointat(second, l2 - kCutEnd));
        if (end != nullptr) {
          // At the far end the roles are reversed: the new item behind the split is the short
          // outer piece and takes the cut code.
          asline(end)->typecode = 1;
          last = end;
        }
      }
    }
    // Continue behind the last part made here. The new halves still carry the tear point code and
    // would otherwise be split again and again.
    t = last;
  }
}

void splitatendprojections(zitem* a, zitem* b, float window, float margin) {
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zcoord_tag e{asline(i)->geom.endx, asline(i)->geom.endy};
    zitem* best = nullptr;
    zitem* second = nullptr;
    float bestd = 1e10f;
    for (zitem* j = b; j != nullptr; j = j->next) {
      if (!isline(j)) continue;
      zcoord_tag q{};
      float pos = 0.0f, off = 0.0f;
      iprojpoint_impl(e, &asline(j)->geom, &q, &pos, &off);
      const float d = std::fabs(off);
      const float len = asline(j)->geom.length;
      // A candidate may be up to 0.005 farther than the best so far and still take its place,
      // which keeps near ties in play. The conditions are negated so that a projection giving NaN
      // is skipped too.
      if (!(d - 0.005f < bestd) || !(d - 0.005f < window) || !(pos > margin) || !(pos < len - margin)) continue;
      // The item replaced stays as second choice only if it is about as near. With distances 0.010
      // and then 0.012 both items are kept; a third at 0.001 drops them both, since 0.012 is more
      // than 0.006.
      second = best != nullptr && bestd <= d + 0.005f ? best : nullptr;
      best = j;
      bestd = d;
    }
    for (zitem* s : {best, second}) {
      if (s == nullptr || istear(s)) continue;
      zcoord_tag q{};
      float pos = 0.0f, off = 0.0f;
      iprojpoint_impl(e, &asline(s)->geom, &q, &pos, &off);
      splitinplace(s, q);
    }
  }
}

namespace {

zcoord_tag endpoint(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The item split where p projects onto it, when the projection lies more
// than the margins from its start and its end.
void splitatprojection(zitem* item, zcoord_tag p, float startmargin, float endmargin) {
  if (!isline(item)) return;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag q{};
  float pos = 0.0f, off = 0.0f;
  iprojpoint_impl(p, &g, &q, &pos, &off);
  if (!std::isfinite(pos) || !(pos > startmargin) || !(pos < g.length - endmargin)) return;
  splitinplace(item, q);
}

}  // namespace

// Each record is handled in two steps: the last item of its edge is split at the end of its own
// side chain, then the first item at the end of the previous record's side chain. When the edge is
// a single item, the second step sees only the part left in front of the first split.
void splitatneighbourends(zedgechains* records, int n) {
  if (records == nullptr || n <= 0) return;
  // The larger margin is kept at the end away from the expected split. On an item of length 1 the
  // own side may split between 0.06 and 0.98, the previous side between 0.02 and 0.94.
  constexpr float kNear = 0.02f, kFar = 0.06f;
  for (int i = 0; i < n; ++i) {
    zedgechains& r = records[i];
    if (!isline(r.edge)) continue;
    const int code = asline(r.edge)->typecode;
    if (code != 1 && code != kTearPoint) continue;
    if (const zitem* ownside = lastof(r.side); isline(ownside))
      splitatprojection(lastof(r.edge), endpoint(ownside), kFar, kNear);
    // Adding n keeps the index from going negative: with four records, record 0 looks back to
    // record 3.
    const zedgechains& before = records[(i - 1 + n) % n];
    if (const zitem* prevside = lastof(before.side); isline(prevside))
      splitatprojection(r.edge, endpoint(prevside), kNear, kFar);
  }
}

namespace {

zitem* cutpiece(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = 1;
  return l;
}

bool iscut(const zitem* i) { return isline(i) && asline(i)->typecode == 1; }

// Position along the line of g and the distance from it.
float along(const zgeomline& g, zcoord_tag p, float* off, zcoord_tag* foot) {
  zcoord_tag q{};
  float pos = 0.0f, d = 0.0f;
  iprojpoint_impl(p, &g, &q, &pos, &d);
  if (off != nullptr) *off = std::fabs(d);
  if (foot != nullptr) *foot = q;
  return pos;
}

}  // namespace

// Cuts strips off a loop at the corner between its first two items. Take a first item from (10,0)
// to (0,0), a second from (0,0) to (8,6) and a chain end at (4,3). Its foot on the first item is
// (4,0), so the new loop runs (4,0), (0,0), (4,3), (4,1.5) and back, and the old loop goes from
// (4,0) through (4,1.5) to (4,3).
void notchloops(const zitem* chain, zitemgroup* loops, zitem* further) {
  if (!isline(chain) || !isline(chain->next) || loops == nullptr) return;
  zcoord_tag mid{};
  igetmidpt_impl(chain->next, &mid);
  // Half the distance from the midpoint of the chain's second item to its first item. It serves as
  // the margin that cut points must keep from both ends of a loop's second item.
  const float m = 0.5f * nearestonitem(chain, mid, nullptr, nullptr);
  if (!std::isfinite(m)) return;
  constexpr float kOnLine = 0.1f, kInside = 0.005f;
  zitemgroup* last = loops;
  while (last->next != nullptr) last = last->next;
  // New loops are appended behind this one, and the walk stops here, so a piece just cut off is
  // not itself notched.
  zitemgroup* const original = last;
  for (zitemgroup* g = loops; g != nullptr; g = g == original ? nullptr : g->next) {
    if (g->uservals[0] != 5 || countlist(g->items) <= 3) continue;
    zitem* f = g->items;
    zitem* sec = f->next;
    if (!iscut(f) || !iscut(sec)) continue;
    // Both lines are copied by value because the splits below shorten the items, while positions
    // and feet must keep referring to the full lines.
    const zgeomline fline = asline(f)->geom;
    const zgeomline sline = asline(sec)->geom;
    std::vector<std::pair<float, zcoord_tag>> points;
    for (const zitem* c = chain; c != nullptr; c = c->next) {
      if (!isline(c)) continue;
      for (const zcoord_tag w : {zcoord_tag{asline(c)->geom.startx, asline(c)->geom.starty}, endpoint(c)}) {
        float off = 0.0f;
        const float pos = along(sline, w, &off, nullptr);
        if (std::isfinite(pos) && off <= kOnLine && pos > m && pos < sline.length - m) points.push_back({pos, w});
      }
    }
    // Sorted along the second item, since each cut leaves only the part behind it for the next
    // one.
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    zitem* curs = sec;
    for (const auto& [pos, w] : points) {
      zcoord_tag p{};
      along(fline, w, nullptr, &p);
      // Both cuts must fall inside the pieces still to be cut.
      const float pf = along(asline(f)->geom, p, nullptr, nullptr);
      const float ps = along(asline(curs)->geom, w, nullptr, nullptr);
      // This also drops repeated points. Neighbouring chain items share an end, and after the
      // first cut there the remaining second item starts at that point, so its position is about
      // 0. If the items meet at a right angle, the foot falls on the corner and is refused as
      // well.
      if (!(pf > kInside && pf < asline(f)->geom.length - kInside)) continue;
      if (!(ps > kInside && ps < asline(curs)->geom.length - kInside)) continue;
      const zcoord_tag mp{(p.x + w.x) * 0.5f, (p.y + w.y) * 0.5f};
      zitem* fafter = splitinplace(f, p);
      if (fafter == nullptr) continue;
      zitem* safter = splitinplace(curs, w);
      if (safter == nullptr) {
        // Undo the split of the first item: its two parts become one again.
        asline(f)->geom = fline;
        f->next = fafter->next;
        fafter->next = nullptr;
        idelitemlist_impl(&fafter);
        continue;
      }
      // The piece between the cuts: from p along the first item round to w.
      curs->next = cutpiece(w, mp);
      curs->next->next = cutpiece(mp, p);
      zitemgroup* piece = allocitemgroup();
      piece->items = fafter;
      piece->uservals[0] = 5;
      itemlistextent(piece->items, &piece->extent);
      piece->next = last->next;
      last->next = piece;
      last = piece;
      // The rest closes the other way round.
      f->next = cutpiece(p, mp);
      f->next->next = cutpiece(mp, w);
      f->next->next->next = safter;
      itemlistextent(g->items, &g->extent);
      // The next cut starts from the remaining part of the second item, while f has already become
      // the part in front of p.
      curs = safter;
      zitem* nearest = nullptr;
      float best = 1e10f;
      // The search runs anew for each cut, so parts made by earlier splits of this list are
      // candidates too.
      for (zitem* i = further; i != nullptr; i = i->next) {
        if (!isline(i)) continue;
        const float d = nearestonitem(i, p, nullptr, nullptr);
        if (d < best) {
          best = d;
          nearest = i;
        }
      }
      if (nearest != nullptr) splitinplace(nearest, p);
    }
  }
}

// Only subsections are tested against the extent. The top node is copied without a test, and so
// are the items directly in a section that is kept; a null extent keeps all subsections.
zitemtree* copysectionwithin(const zitemtree* node, const zsize_tag* extent) {
  if (node == nullptr) return nullptr;
  zdoc_tag* doc = getcurdoc();
  if (node->kind == TREE_LEAF) {
    if (node->item == nullptr) return nullptr;
    zitem* copy = icopyitem_impl(node->item);
    copy->next = nullptr;
    zitemtree* leaf = makeitemnode(doc, &copy);
    // A copy still held here after the call was not taken over by the node and has to be freed.
    if (copy != nullptr) ideleteitem_impl(&copy);
    return leaf;
  }
  zitemtree* out = newnamedtreenode(node->header != nullptr ? nameof(node->header).c_str() : "");
  if (node->header != nullptr && out->header != nullptr) {
    out->header->classcode = node->header->classcode;
    out->header->stroke = node->header->stroke;
    out->header->strokewidth = node->header->strokewidth;
  }
  int fcount = 0;
  foreachsectionentry(const_cast<zitemtree*>(node), [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr) return;
      zitem* copy = icopyitem_impl(n->item);
      copy->next = nullptr;
      additemnode(doc, copy, out, nullptr);
      return;
    }
    if (n->kind == TREE_INCLUDE || n->header == nullptr) return;
    // Subsections that merely touch the extent, or miss it by no more than 0.005, still count as
    // reaching it.
    if (extent != nullptr && !overlaps(n->extent, *extent, 0.005f)) return;
    zitemtree* child = copysectionwithin(n, extent);
    if (child == nullptr) return;
    if (isfsection(n->header)) {
      // Only sections that are kept are counted, and each level has its own count. If F2 of F1, F2
      // and F3 lies outside, F1 stays F1 with number 100 and F3 becomes F2 with number 101.
      ++fcount;
      char name[16];
      std::snprintf(name, sizeof name, "F%d", fcount);
      addsectionnode(child, name, 99 + fcount, out);
    } else {
      addsectionnode(child, nameof(n->header).c_str(), n->firstnum, out);
    }
  });
  return out;
}
