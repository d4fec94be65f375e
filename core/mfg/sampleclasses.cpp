// The first steps of the sample tool paths: the notch references of a
// section, and its items sorted into "CUTS", "PERFA" and "OTHER" by what
// the table does with them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/listhelpers.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/environ.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

using namespace samplegeom;

namespace {

bool iscutcode(int c) { return c == 1 || c == 93 || c == 94 || c == 96; }
bool isperfcode(int c) { return c == 3 || c == 7 || c == 9; }

// A tree of the list marked by the overlap test.
zitemtree* checkedtree(zdoc_tag* doc, zitem* list, float tolerance) {
  zitemtree* t = nullptr;
  // A class without items gives no tree, and addtreesection then adds no section for it.
  if (list == nullptr) return nullptr;
  treeadditems(doc, list, 0, &t);
  // The tree is tested against itself, so the overlaps found are those among the list's own items.
  if (t != nullptr) checkoverlapdefault(t, t, tolerance);
  clearmsg();
  return t;
}

void addtreesection(zitemtree* tree, const char* name, int number, zitemtree* parent) {
  if (tree == nullptr) return;
  addsectionnode(tree, name, number, parent);
}

// A box round the line or arc with room to spare for every tolerance the
// crossing test allows; false when its figures are not finite.
struct span {
  float x0, y0, x1, y1;
};
bool spanof(const zitem* item, span* out) {
  const zgeomline& g = asline(item)->geom;
  span s{std::min(g.startx, g.endx), std::min(g.starty, g.endy), std::max(g.startx, g.endx),
         std::max(g.starty, g.endy)};
  // For a straight line this is how far the stored length disagrees with the distance between its
  // ends; the box grows by that much, as crossing parameters are turned into positions by the
  // stored length.
  float spare = std::fabs(g.length - std::hypot(g.endx - g.startx, g.endy - g.starty));
  // A negative radius marks a straight line, whose centre fields are no part of its extent.
  if (g.radius >= 0.0f) {
    // Any arc lies in its circle's box.
    s.x0 = std::min(s.x0, g.centrex - g.radius);
    s.x1 = std::max(s.x1, g.centrex + g.radius);
    s.y0 = std::min(s.y0, g.centrey - g.radius);
    s.y1 = std::max(s.y1, g.centrey + g.radius);
    // An arc is longer than its chord by nature, and the circle's box already covers it, so the
    // difference must not widen the box.
    spare = 0.0f;
  }
  const float size = std::max(std::max(std::fabs(s.x0), std::fabs(s.x1)), std::max(std::fabs(s.y0), std::fabs(s.y1)));
  // The margin grows with the size of the coordinates, as float rounding does. A line from (0,0)
  // to (100,0) of length 100 has size 100 and spare 0, so m is 1.01 and the box runs from
  // (-1.01,-1.01) to (101.01,1.01).
  const float m = 1.0f + 1e-4f * size + spare;
  *out = {s.x0 - m, s.y0 - m, s.x1 + m, s.y1 + m};
  return std::isfinite(out->x0) && std::isfinite(out->y0) && std::isfinite(out->x1) && std::isfinite(out->y1) &&
         std::isfinite(g.length) && (g.radius < 0.0f || std::isfinite(g.radius));
}

// Calls f(i, j) for every pair of the two lists whose boxes meet (and for
// every pair with an item whose box is not known), over a uniform grid of
// the second list's boxes; each pair at most once.
template <class F>
void forpairsnear(const std::vector<zitem*>& a, const std::vector<zitem*>& b, F f) {
  if (a.empty() || b.empty()) return;
  std::vector<span> sb(b.size());
  std::vector<size_t> everywhere;  // items of b tried with every item of a
  std::vector<uint8_t> known(b.size());
  float gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
  bool any = false;
  for (size_t j = 0; j < b.size(); ++j) {
    known[j] = spanof(b[j], &sb[j]) ? 1 : 0;
    if (!known[j]) continue;
    if (!any) {
      gx0 = sb[j].x0, gy0 = sb[j].y0, gx1 = sb[j].x1, gy1 = sb[j].y1;
      any = true;
    }
    gx0 = std::min(gx0, sb[j].x0), gy0 = std::min(gy0, sb[j].y0);
    gx1 = std::max(gx1, sb[j].x1), gy1 = std::max(gy1, sb[j].y1);
  }
  // About as many cells as boxes: 100 boxes give a grid of 10 by 10. The lower bounds on cell
  // width and height below keep the divisions defined when no box is known and the extent is zero.
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(b.size()))));
  const double cw = std::max((static_cast<double>(gx1) - gx0) / side, 1e-6);
  const double ch = std::max((static_cast<double>(gy1) - gy0) / side, 1e-6);
  // Clamping puts the far edge in the last cell (with side 10, x equal to gx1 gives 10, taken as
  // 9) and sends boxes beyond the grid to its border cells, where meet() turns them down.
  auto cellx = [&](float x) { return std::clamp(static_cast<int>((x - static_cast<double>(gx0)) / cw), 0, side - 1); };
  auto celly = [&](float y) { return std::clamp(static_cast<int>((y - static_cast<double>(gy0)) / ch), 0, side - 1); };
  constexpr long kMaxCells = 16;
  std::vector<std::vector<uint32_t>> cells(any ? static_cast<size_t>(side) * side : 0);
  for (size_t j = 0; j < b.size(); ++j) {
    if (!known[j]) {
      everywhere.push_back(j);
      continue;
    }
    const int cx0 = cellx(sb[j].x0), cx1 = cellx(sb[j].x1), cy0 = celly(sb[j].y0), cy1 = celly(sb[j].y1);
    // A box over many cells is listed once in everywhere instead of in each cell: 4 by 4 cells
    // still go into the grid, 5 by 4 do not.
    if (static_cast<long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCells) {
      everywhere.push_back(j);
      continue;
    }
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) cells[static_cast<size_t>(cy) * side + cx].push_back(static_cast<uint32_t>(j));
  }
  auto meet = [&](const span& p, size_t j) {
    const span& q = sb[j];
    // An item of b without a known box counts as meeting everything, so no crossing is lost to bad
    // figures.
    return !known[j] || (p.x0 <= q.x1 && q.x0 <= p.x1 && p.y0 <= q.y1 && q.y0 <= p.y1);
  };
  // Holds i + 1 for the last item of a that was tried with j, 0 meaning none yet. A box lying in
  // several cells is thus tried once per i, and nothing has to be reset between items.
  std::vector<size_t> seen(b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    span p{};
    const bool pknown = spanof(a[i], &p);
    // Without a box on one side there is nothing to compare, so every pair goes to f.
    if (!pknown || !any) {
      for (size_t j = 0; j < b.size(); ++j) f(i, j);
      continue;
    }
    const int cx0 = cellx(p.x0), cx1 = cellx(p.x1), cy0 = celly(p.y0), cy1 = celly(p.y1);
    // For an item of a over more than 64 cells a plain pass over b replaces the cell walk. It
    // visits each j once and so needs no seen mark.
    if (static_cast<long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 4 * kMaxCells) {
      for (size_t j = 0; j < b.size(); ++j)
        if (meet(p, j)) f(i, j);
      continue;
    }
    for (size_t j : everywhere)
      if (seen[j] != i + 1) {
        seen[j] = i + 1;
        if (meet(p, j)) f(i, j);
      }
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        for (uint32_t j : cells[static_cast<size_t>(cy) * side + cx])
          if (seen[j] != i + 1) {
            seen[j] = i + 1;
            if (meet(p, j)) f(i, j);
          }
  }
}

// Line items of the two trees cut where they cross, when one of the pair
// is a fold-type rule.
void splitfoldcrossings(zitemtree* a, zitemtree* b) {
  std::vector<zitemtree*> la, lb;
  struct collect {
    static void leaves(zitemtree* n, std::vector<zitemtree*>* out) {
      if (n == nullptr || n->kind == TREE_INCLUDE) return;
      if (n->kind == TREE_LEAF) {
        // Leaves are gathered left to right, the order in which apply() walks the tree again
        // below; its matching depends on that. Arcs are line items too and are included, Beziers
        // are not.
        if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(n);
        return;
      }
      leaves(n->left, out);
      leaves(n->right, out);
    }
  };
  collect::leaves(a, &la);
  collect::leaves(b, &lb);
  auto cutat = [](zitem* item, std::vector<float>& ts) -> zitem* {
    // Pieces of the item between the crossing parameters.
    std::sort(ts.begin(), ts.end());
    const zgeomline g = asline(item)->geom;
    zitem* out = nullptr;
    float from = 0;
    // The closing 1 yields the piece from the last crossing to the end. Length 10 with crossings
    // 0.7 and 0.3 gives the pieces 0 to 3, 3 to 7 and 7 to 10.
    ts.push_back(1.0f);
    for (float t : ts) {
      const float to = t * g.length;
      // The start stays where it was, so a crossing less than kTol beyond the last cut makes no
      // sliver and the next piece begins at that earlier cut.
      if (to - from < kTol) continue;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      setpiece(g, from, to, &asline(c)->geom);
      appenditem(&out, c);
      from = to;
    }
    return out;
  };
  std::vector<std::vector<float>> ta(la.size()), tb(lb.size());
  // Only pairs whose extents meet are tried; the crossings of each item are
  // sorted before use, so the order the pairs are tried in does not matter.
  std::vector<zitem*> xa(la.size()), xb(lb.size());
  for (size_t i = 0; i < la.size(); ++i) xa[i] = la[i]->item;
  for (size_t j = 0; j < lb.size(); ++j) xb[j] = lb[j]->item;
  forpairsnear(xa, xb, [&](size_t i, size_t j) {
    zitem* x = xa[i];
    zitem* y = xb[j];
    // Two rules that are both of other types may cross uncut.
    if (!isfoldtype(rulecode(x)) && !isfoldtype(rulecode(y))) return;
    int16_t count = 0;
    intentry e[kMaxIntEntries];
    intitems(x, y, kTol, &count, e);
    for (int k = 0; k < count; ++k) {
      // Crossings at an item's own ends do not cut it. Each item is judged by its own parameter:
      // where x ends on the middle of y, y is cut and x stays whole.
      if (e[k].t1 > 0.001f && e[k].t1 < 0.999f) ta[i].push_back(e[k].t1);
      if (e[k].t2 > 0.001f && e[k].t2 < 0.999f) tb[j].push_back(e[k].t2);
    }
  });
  // The trees are rebuilt whole: unlinking leaves one by one would move
  // the nodes still to be visited.
  auto apply = [&](zitemtree* tree, std::vector<zitemtree*>& leaves, std::vector<std::vector<float>>& ts) {
    bool any = false;
    for (const auto& t : ts) any = any || !t.empty();
    // A tree with no crossings keeps its items and nodes as they are.
    if (!any) return;
    zitem* all = nullptr;
    size_t at = 0;
    struct walk {
      static void items(zitemtree* n, std::vector<zitem*>* out) {
        if (n == nullptr || n->kind == TREE_INCLUDE) return;
        if (n->kind == TREE_LEAF) {
          if (n->item != nullptr) out->push_back(n->item);
          return;
        }
        items(n->left, out);
        items(n->right, out);
      }
    };
    std::vector<zitem*> items;
    walk::items(tree, &items);
    // Appended at a kept tail: walking the list for its end each time
    // would cost the square of its length.
    zitem** tail = &all;
    auto append = [&](zitem* list) {
      *tail = list;
      while (*tail != nullptr) tail = &(*tail)->next;
    };
    for (zitem* it : items) {
      // The leaves are a subset of the items in the same order, so one index moving forward finds
      // each item's crossings by comparing pointers. It must advance for uncut leaves as well, or
      // every later match would fail.
      if (at < leaves.size() && leaves[at]->item == it) {
        if (!ts[at].empty()) {
          append(cutat(it, ts[at]));
          ++at;
          continue;
        }
        ++at;
      }
      // Uncut items are copied as well, so the new list shares no item with the tree whose
      // contents it replaces.
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      append(c);
    }
    replacesectionitems(nullptr, tree, all);
  };
  // Both rebuilds wait until all crossings are gathered, because la, lb, xa and xb point into the
  // trees.
  apply(a, la, ta);
  apply(b, lb, tb);
}

}  // namespace

// Returns a list the caller owns, holding copies of the section's lines and arcs whose special
// rule is of the notch or recomp kind; classifysampleitems takes it to recognise cuts lying on a
// notch.
zitem* collectnotchrefs(const zenviron* sectionenv) {
  if (sectionenv == nullptr || sectionenv->node == nullptr) return nullptr;
  zdoc_tag* doc = sectionenv->document;
  zitem* refs = nullptr;
  zitem* tail = nullptr;
  searchsectioncopies(sectionenv, [&](zitem* c, int) {
    c->next = nullptr;
    const int code = isline(c) ? rulecode(c) : 0;
    const zruletype* r = code >= 41 && code <= 79 ? findruletype(doc, code) : nullptr;
    clearmsg();
    if (r == nullptr || (r->kind != RKIND_NOTCH && r->kind != RKIND_RECOMP)) {
      // The callback owns each copy it is handed, so one that is not kept must be deleted here.
      ideleteitem_impl(&c);
      return;
    }
    zlineitem* l = asline(c);
    const int side = notchvside(r) ? 1 : 0;
    // Bit 0 holds the side and bit 1 marks the recomp kind, so a recomp rule with its side set
    // gets 3.
    l->pointage = static_cast<int16_t>(side + (r->kind == RKIND_RECOMP ? 2 : 0));
    if (notchhorizontal(r) || r->kind == RKIND_RECOMP) {
      zgeomline& g = l->geom;
      zcoord_tag n;
      if (isarc(c)) {
        // The signed radius makes n point away from the centre for a positive sweep and towards it
        // otherwise, matching the right-hand normal used for straight lines below.
        const float rr = g.sweep > 0 ? g.radius : -g.radius;
        n = {(g.startx - g.centrex) / rr, (g.starty - g.centrey) / rr};
      } else {
        const float dx = g.endx - g.startx, dy = g.endy - g.starty;
        const float len = std::hypot(dx, dy);
        // A line of no length has no direction; the zero normal puts its reference point on its
        // start.
        n = len > 0 ? zcoord_tag{dy / len, -dx / len} : zcoord_tag{0, 0};
      }
      // The normal is taken before the reversal but the start is read after it. A line from (0,0)
      // to (10,0) with width 2 has normal (0,-1): its point is (0,-2) unreversed and (10,-2)
      // reversed.
      if (side != 0) reverseitem(c);
      g.centrex = g.startx + r->width * n.x;
      g.centrey = g.starty + r->width * n.y;
    }
    appenditemtail(c, &refs, &tail);
  });
  clearmsg();
  return refs;
}

// Rebuilds the section from copies of its items and returns the "CUTS" tree. A null result has two
// meanings: after a walk cut short the section is untouched, while without cuts it already holds
// its new "OTHER" and "PERFA" parts. The notch references stay with the caller.
zitemtree* classifysampleitems(zdoc_tag* doc, zitemtree* section, const zitem* notchrefs) {
  if (section == nullptr) return nullptr;
  zitem* cuts = nullptr;
  zitem* perfs = nullptr;
  zitem* others = nullptr;
  zitem *ct = nullptr, *pt = nullptr, *ot = nullptr;
  zenviron env;
  initenviron(doc, section, &env);
  const bool walked = searchsectioncopies(&env, [&](zitem* c, int) {
    c->next = nullptr;
    if (c->type == ITEM_SECEND || c->type == ITEM_SECTION) {
      ideleteitem_impl(&c);
      return;
    }
    if (c->type == ITEM_LINE || c->type == ITEM_BEZIER) {
      const int code = rulecode(c);
      if (iscutcode(code)) appenditemtail(c, &cuts, &ct);
      else if (isperfcode(code)) appenditemtail(c, &perfs, &pt);
      else appenditemtail(c, &others, &ot);
    } else {
      appenditemtail(c, &others, &ot);
    }
  });
  if (!walked) {
    // A walk cut short would empty the section into part of its items.
    idelitemlist_impl(&cuts);
    idelitemlist_impl(&perfs);
    idelitemlist_impl(&others);
    return nullptr;
  }
  // The section may be emptied now because every item to go back into it is held as a copy in the
  // three lists.
  replacesectionitems(doc, section, nullptr);
  zitemtree* othertree = checkedtree(doc, others, 0.127f);
  addtreesection(othertree, "OTHER", 100, section);
  addtreesection(checkedtree(doc, perfs, 0.127f), "PERFA", 200, section);
  if (cuts == nullptr) return nullptr;
  zitem* notchcuts = nullptr;
  // Cuts lying on a notch reference are taken out first, so that the overlap test on the remaining
  // cuts does not see them.
  if (notchrefs != nullptr) {
    // The loop holds the address of the link, so unhooking an item works alike at the head and
    // further on; the link moves forward only past items that stay.
    for (zitem** l = &cuts; *l != nullptr;) {
      zitem* it = *l;
      bool onnotch = false;
      if (it->type == ITEM_LINE) {
        zcoord_tag m;
        igetmidpt_impl(it, &m);
        float best = 1e30f;
        const zitem* nearest = nullptr;
        for (const zitem* r = notchrefs; r != nullptr; r = r->next) {
          if (!isline(r)) continue;
          const float d = distancetoitem(asline(r)->geom, m);
          if (d < best) {
            best = d;
            nearest = r;
          }
        }
        // The midpoint is projected on the nearest reference and the point found there compared
        // with it. The cut counts as on the notch when both coordinates agree within kTol; its
        // ends are not looked at.
        if (nearest != nullptr) {
          float off = 0, pos = 0;
          project(asline(nearest)->geom, m, &off, &pos);
          const zcoord_tag p = pointalong(asline(nearest)->geom, pos);
          onnotch = std::fabs(p.x - m.x) < kTol && std::fabs(p.y - m.y) < kTol;
        }
      }
      if (onnotch) {
        *l = it->next;
        it->next = nullptr;
        appenditem(&notchcuts, it);
      } else {
        l = &it->next;
      }
    }
  }
  zitem* all = nullptr;
  // The list can be empty by now if every cut lay on a notch.
  if (cuts != nullptr) {
    zitemtree* t = checkedtree(doc, cuts, 0.127f);
    if (t != nullptr) {
      // The items are copied out because the tree that carries them is deleted next.
      all = icopyitemlist_impl(gettreeitems(t, nullptr), nullptr);
      ideletetree_impl(&t);
    }
  }
  iappitemlist_impl(notchcuts, &all);
  if (all == nullptr) return nullptr;
  zitemtree* cuttree = nullptr;
  treeadditems(doc, all, 0, &cuttree);
  if (cuttree == nullptr) return nullptr;
  addsectionnode(cuttree, "CUTS", 300, section);
  // Needs both trees complete, hence its place at the end. Perforations take no part: cuts are
  // split against "OTHER" alone, and items of "OTHER" against the cuts.
  if (othertree != nullptr) splitfoldcrossings(cuttree, othertree);
  // Splitting may have replaced the contents of the cut tree after it was joined to the section,
  // so what lies above it is brought up to date last.
  updateancestors(cuttree);
  return cuttree;
}
