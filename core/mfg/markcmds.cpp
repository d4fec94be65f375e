// TICK puts a short mark across every joint where two rules of different
// types run on into each other almost straight; NICK puts one nick mark
// across a cutting rule. Both insert plain line items into the view's
// working section with undo.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr float kSame = 0.005f;
// Margin for comparing extents when looking for neighbouring leaves; whether ends really meet is
// decided later with the tighter tolerance.
constexpr float kNear = 1.016f;
constexpr float kDefaultMark = 1.5875f;
constexpr float kDefaultNickOffset = 3.175f;
constexpr float kNickReach = 0.0508f;
constexpr int kTopNumber = 29900;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

bool walkable(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }

// Sections holding graphics or classed groups are not part of the rules.
bool skipsection(const zitemtree* n) {
  if (n->header == nullptr) return false;
  // Classes 3 to 999 are always skipped, and 1000 to 1999 only with a stroke set. A node without a
  // header merely groups others and is walked through.
  const int c = n->header->classcode;
  return (c >= 3 && c <= 999) || (c >= 1000 && c <= 1999 && n->header->stroke > 0);
}

void collectleaves(zitemtree* n, bool top, std::vector<zitemtree*>* out) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (walkable(n->item)) out->push_back(n);
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  // The starting section is not tested, so a command aimed directly at such a section still works
  // on it.
  if (!top && skipsection(n)) return;
  // Left before right gives the leaves in tree order, which nearleafpairs uses to order its pairs.
  collectleaves(n->left, false, out);
  collectleaves(n->right, false, out);
}

zcoord_tag unit(zcoord_tag v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  // A vector too short to have a direction becomes zero, and callers test for that.
  if (l < 1e-9f) return zcoord_tag{0, 0};
  return zcoord_tag{v.x / l, v.y / l};
}

// The direction of travel at the start or the end of a line, arc or Bezier.
zcoord_tag traveldir(const zitem* it, bool atstart) {
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    zcoord_tag p = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    // A negative radius marks a straight line, whose direction is the same at both ends.
    if (g.radius < 0) return unit(zcoord_tag{g.endx - g.startx, g.endy - g.starty});
    zcoord_tag t{0, 0};
    itangentvec_impl(&g, &p, &t);
    return unit(t);
  }
  const zcoord_tag* c = asbezier(it)->p;
  if (atstart) {
    // Control points lying on the end point give no direction, so the next one along is tried. The
    // result is zero only when all four coincide.
    for (int k = 1; k < 4; ++k) {
      zcoord_tag d = unit(zcoord_tag{c[k].x - c[0].x, c[k].y - c[0].y});
      if (d.x != 0 || d.y != 0) return d;
    }
  } else {
    for (int k = 2; k >= 0; --k) {
      zcoord_tag d = unit(zcoord_tag{c[3].x - c[k].x, c[3].y - c[k].y});
      if (d.x != 0 || d.y != 0) return d;
    }
  }
  return zcoord_tag{0, 0};
}

void endsof(const zitem* it, zcoord_tag* s, zcoord_tag* e) {
  itemstartpt(it, s);
  itemendpt(it, e);
}

// One meeting of two items. The dot product is near 1 when both travel the same way there, near -1
// when they run against each other, and near 0 at a square corner.
struct zjoint {
  zcoord_tag point;
  float dot;
  zcoord_tag da, db;
};

// The common ends of two items with the directions of travel there, in the
// order start-start, start-end, end-start, end-end.
int commonends(const zitem* a, const zitem* b, zjoint* out) {
  zcoord_tag as, ae, bs, be;
  endsof(a, &as, &ae);
  endsof(b, &bs, &be);
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    // Bit by bit, k picks the ends: 0 and 1 take the start of a, while even values take the start
    // of b. So k of 1 compares a's start with b's end. The output needs room for four joints.
    const bool sa = k < 2, sb = (k % 2) == 0;
    const zcoord_tag pa = sa ? as : ae, pb = sb ? bs : be;
    if (!samexy(pa, pb)) continue;
    zjoint& j = out[n++];
    j.point = pa;
    j.da = traveldir(a, sa);
    j.db = traveldir(b, sb);
    j.dot = j.da.x * j.db.x + j.da.y * j.db.y;
  }
  return n;
}

bool tickednear(const std::vector<zitem*>& ticks, zcoord_tag p) {
  for (const zitem* t : ticks) {
    const zgeomline& g = asline(t)->geom;
    // A tick is centred on its joint, so the middle of its line tells which joint it belongs to.
    if (samexy(zcoord_tag{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}, p)) return true;
  }
  return false;
}

int16_t ruletypeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

}  // namespace

// Finds pairs of leaves whose extents lie within the margin of each other, by sweeping over them
// in order of their left edge. Each pair comes out once, with the leaf that is earlier in the tree
// first, and the list itself is in tree order too, so results do not depend on the sweep.
std::vector<zleafpair> nearleafpairs(zitemtree* tree, float margin) {
  std::vector<zitemtree*> leaves;
  collectleaves(tree, true, &leaves);
  std::vector<zleafpair> pairs;
  std::vector<int> order(leaves.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return leaves[a]->extent.xmin < leaves[b]->extent.xmin || (leaves[a]->extent.xmin == leaves[b]->extent.xmin && a < b); });
  for (size_t i = 0; i < order.size(); ++i) {
    const zsize_tag& ea = leaves[order[i]]->extent;
    for (size_t j = i + 1; j < order.size(); ++j) {
      const zsize_tag& eb = leaves[order[j]]->extent;
      // Later leaves start even further right, so the inner loop can stop. With a margin of 1.016
      // and a right edge at 10, a leaf starting at 11 is still compared and one at 11.1 ends the
      // search.
      if (eb.xmin > ea.xmax + margin) break;
      if (eb.ymin < ea.ymax + margin && ea.ymin < eb.ymax + margin) {
        // The sweep meets leaves by position, so the indices are put back into tree order.
        const int lo = std::min(order[i], order[j]), hi = std::max(order[i], order[j]);
        pairs.push_back(zleafpair{leaves[lo], leaves[hi]});
      }
    }
  }
  // Tree order of the first member, then of the second.
  std::vector<std::pair<int, int>> idx;
  idx.reserve(pairs.size());
  std::vector<zleafpair> sorted;
  {
    std::vector<std::pair<zitemtree*, int>> pos;
    pos.reserve(leaves.size());
    for (size_t k = 0; k < leaves.size(); ++k) pos.emplace_back(leaves[k], static_cast<int>(k));
    // Sorted by address so that a leaf's tree index can be found by binary search. The key uses
    // -1, which is below any real index, so the search lands on the leaf's own entry.
    std::sort(pos.begin(), pos.end());
    auto at = [&](zitemtree* n) {
      auto it = std::lower_bound(pos.begin(), pos.end(), std::make_pair(n, -1));
      return it->second;
    };
    for (const zleafpair& p : pairs) idx.emplace_back(at(p.a), at(p.b));
  }
  std::vector<size_t> ord(pairs.size());
  for (size_t k = 0; k < ord.size(); ++k) ord[k] = k;
  std::sort(ord.begin(), ord.end(), [&](size_t a, size_t b) { return idx[a] < idx[b]; });
  sorted.reserve(pairs.size());
  for (size_t k : ord) sorted.push_back(pairs[k]);
  return sorted;
}

// Writes the names from the outermost section down to the one holding the node, joined by colons;
// a section B inside A gives A:B. The buffer must hold 132 characters.
void sectionpathname(const zitemtree* node, char* out) {
  out[0] = '\0';
  const zitemtree* n = node;
  while (n != nullptr && n->header == nullptr) n = n->parent;
  std::string text;
  while (n != nullptr && n->header != nullptr) {
    char name[11];
    int len = 0;
    for (int k = 0; k < 10; ++k) name[k] = n->header->name[k];
    // Names fill a fixed field of ten characters without a terminator, so trailing blanks and
    // control characters are trimmed.
    len = 10;
    while (len > 0 && (static_cast<unsigned char>(name[len - 1]) <= ' ')) --len;
    name[len] = '\0';
    // A blank name ends the climb, and the path starts below it.
    if (len == 0) break;
    text = text.empty() ? std::string(name) : std::string(name) + ":" + text;
    // The header's own link to its parent is preferred; without it, the tree is climbed to the
    // next node with a header.
    const zitemtree* up = n->header->parentnode;
    if (up == nullptr) {
      up = n->parent;
      while (up != nullptr && up->header == nullptr) up = up->parent;
    }
    // A section that names itself as its parent would otherwise keep the loop running for ever.
    if (up == n) break;
    n = up;
  }
  copyfieldtext(out, 132, text.c_str());
}

zitem* newmarkline(zcoord_tag centre, zcoord_tag direction, float length, int16_t ruletype) {
  const float h = length / 2;
  // The right normal of the direction first, so the mark crosses from right
  // to left.
  const zcoord_tag right{direction.y, -direction.x};
  // For a direction of (1, 0), a length of 2 and a centre at the origin, the mark runs from (0,
  // -1) to (0, 1).
  const zcoord_tag p{centre.x + h * right.x, centre.y + h * right.y};
  const zcoord_tag q{centre.x - h * right.x, centre.y - h * right.y};
  zitem* out = nullptr;
  newruleline(&p, &q, ruletype, 2, &out);
  return out;
}

// Takes ownership of the list on every path: the items are either added to the working section or
// freed. All numbers are checked before the first item is added, so a lack of space leaves the
// section unchanged.
void addticklines(zitem* list) {
  if (list == nullptr) return;
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (view == nullptr || doc == nullptr || view->workenv.node == nullptr) {
    idelitemlist_impl(&list);
    setmsg("UWSCUR");
    return;
  }
  const int count = countlist(list);
  int next = view->curitem;
  // Without a current number, numbering goes on after the section's last item.
  if (next <= 0) next = lastitemnum(view->workenv.node) + 1;
  int step = 0;
  itemnumberstep(next, kTopNumber, count, view->itemstep, &step);
  // The last number has to fit as well: four items from 100 in steps of 10 end at 130.
  if (step <= 0 || next + (count - 1) * step > kMaxItemNumber) {
    // A message already set by the step calculation is kept.
    if (msgok()) setmsg("UILSPA");
    idelitemlist_impl(&list);
    return;
  }
  const int first = next;
  int last = first;
  while (list != nullptr) {
    zitem* it = list;
    list = list->next;
    // Each item is cut loose before it is added, so the rest of the list does not go with it.
    it->next = nullptr;
    ashdr(it)->itemnum = static_cast<uint16_t>(next);
    last = next;
    next += step;
    echoitem(it);
    addtransformeditemto(doc, it, &view->workenv, nullptr);
  }
  view->curitem = static_cast<uint16_t>(std::min(next, kMaxItemNumber));
  // One undo record covers the whole run, so it is written after the last item and needs the first
  // and last numbers used.
  undorecordrange(doc, &view->workenv, first, last);
}

// Works in two passes over the same pairs: the first places ticks where rules of different types
// run on, the second removes those at corners. The value c is the cosine of the largest bend
// allowed, about 0.985 for 10 degrees.
zitem* findticks(zitemtree* tree, float c, float length) {
  std::vector<zleafpair> pairs = nearleafpairs(tree, kNear);
  std::vector<zitem*> ticks;
  for (const zleafpair& p : pairs) {
    const zitem* a = p.a->item;
    const zitem* b = p.b->item;
    if (a == b || ruletypeof(a) == ruletypeof(b)) continue;
    if (itemlength(a) <= kSame || itemlength(b) <= kSame) continue;
    zjoint j[4];
    const int n = commonends(a, b, j);
    for (int k = 0; k < n; ++k) {
      // Items may be drawn in opposite directions and still continue each other, so a product of
      // -c or less counts as well as one of c or more.
      const bool same = j[k].dot >= c;
      if (!same && j[k].dot > -c) continue;
      // Opposed directions are subtracted rather than added so that they do not cancel out: (1, 0)
      // and (-1, 0) give (2, 0). Either way the mark is set across the average direction.
      zcoord_tag m = same ? zcoord_tag{j[k].da.x + j[k].db.x, j[k].da.y + j[k].db.y}
                          : zcoord_tag{j[k].da.x - j[k].db.x, j[k].da.y - j[k].db.y};
      if (std::sqrt(m.x * m.x + m.y * m.y) < kSame) continue;
      m = unit(m);
      // Several pairs can meet at one point, but it gets a single tick.
      if (tickednear(ticks, j[k].point)) continue;
      ticks.push_back(newmarkline(j[k].point, m, length, 12));
    }
  }
  if (!ticks.empty()) {
    // A joint where a third rule turns off is a corner, not a continuation.
    for (const zleafpair& p : pairs) {
      const zitem* a = p.a->item;
      const zitem* b = p.b->item;
      if (a == b) continue;
      zjoint j[4];
      // Rule types are not compared here, so a corner between two rules of the same type also
      // clears the tick. Pairs meeting at more than one point are left out.
      if (commonends(a, b, j) != 1) continue;
      if (!(j[0].dot > -c && j[0].dot < c)) continue;
      for (size_t k = 0; k < ticks.size();) {
        const zgeomline& g = asline(ticks[k])->geom;
        if (samexy(zcoord_tag{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}, j[0].point)) {
          ideleteitem_impl(&ticks[k]);
          // After erasing, the next tick has moved into position k, so the index stays where it
          // is.
          ticks.erase(ticks.begin() + static_cast<long>(k));
        } else {
          ++k;
        }
      }
    }
  }
  zitem* list = nullptr;
  // Linking from the back puts the list in the order the ticks were found.
  for (size_t k = ticks.size(); k-- > 0;) {
    ticks[k]->next = list;
    list = ticks[k];
  }
  return list;
}

void cmdtick() {
  const float scale = unitscale();
  float length = kDefaultMark;
  if (haskey(KEY_LENGTH)) {
    getkeylength(KEY_LENGTH, scale, &length);
    if (!msgok()) return;
  }
  float angle = 10.0f * static_cast<float>(M_PI / 180.0);
  if (haskey(KEY_AT)) {
    getkeyangle(KEY_AT, scale, &angle);
    if (!msgok()) return;
  }
  zenviron env;
  getcmdsection(&env, 0);
  if (!msgok()) return;
  if (env.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zitem* ticks = findticks(env.node, std::cos(angle), length);
  // The ticks are found in the section's own coordinates, so its transform is applied before they
  // go into the working section.
  if (ticks != nullptr && env.hastransform != 0) {
    for (zitem* t = ticks; t != nullptr; t = t->next) itranspitem_impl(&env.transform, t);
  }
  addticklines(ticks);
  releasedocref(&env);
}

namespace {

// The point and unit tangent at distance d along a line, arc or Bezier.
void pointandtangent(const zitem* it, float d, zcoord_tag* p, zcoord_tag* t) {
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    ipointonline_impl(&g, d, p);
    if (g.radius < 0) {
      *t = unit(zcoord_tag{g.endx - g.startx, g.endy - g.starty});
    } else {
      itangentvec_impl(&g, p, t);
      *t = unit(*t);
    }
    return;
  }
  const zcoord_tag* c = asbezier(it)->p;
  const float len = itemlength(it);
  // The curve parameter is the distance as a share of the length, held between 0 and 1; a distance
  // of 2.5 on a length of 10 gives 0.25.
  float u = len > 0 ? d / len : 0;
  u = std::clamp(u, 0.0f, 1.0f);
  const float v = 1 - u;
  p->x = v * v * v * c[0].x + 3 * v * v * u * c[1].x + 3 * v * u * u * c[2].x + u * u * u * c[3].x;
  p->y = v * v * v * c[0].y + 3 * v * v * u * c[1].y + 3 * v * u * u * c[2].y + u * u * u * c[3].y;
  zcoord_tag dv{3 * v * v * (c[1].x - c[0].x) + 6 * v * u * (c[2].x - c[1].x) + 3 * u * u * (c[3].x - c[2].x),
                3 * v * v * (c[1].y - c[0].y) + 6 * v * u * (c[2].y - c[1].y) + 3 * u * u * (c[3].y - c[2].y)};
  *t = unit(dv);
  // The derivative vanishes where control points coincide, so the direction is taken from the
  // nearer end instead.
  if (t->x == 0 && t->y == 0) *t = traveldir(it, u < 0.5f);
}

bool nickable(const zitem* it) {
  if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) return false;
  const int r = ruletypeof(it);
  return r == 1 || r == 93 || r == 94 || r == 96;
}

}  // namespace

void cmdnick() {
  const float scale = unitscale();
  float length = kDefaultMark;
  float offset = kDefaultNickOffset;
  const bool hasoffset = haskey(KEY_OFFSET);
  if (haskey(KEY_LENGTH)) {
    getkeylength(KEY_LENGTH, scale, &length);
    if (!msgok()) return;
  }
  if (hasoffset) {
    getkeylength(KEY_OFFSET, scale, &offset);
    if (!msgok()) return;
  }
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount <= 0) return;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const int v = slot.firstvalue;
  const int s = slot.textcount > 0 ? slot.firsttext : 0;
  int16_t number = 0;
  getkeyhundredths(v, &number);
  if (!msgok()) return;
  zitem* copy = nullptr;
  zenviron env;
  getkeysecref(v, s, false, &copy, &env);
  // A missing item gets its own message only if the lookup has not already set one.
  if (!msgok() || copy == nullptr) {
    if (msgok()) setmsg("UILNEX");
    idelitemlist_impl(&copy);
    return;
  }
  // The copy is transformed before it is measured, so length, offset and the given point all refer
  // to the same coordinates.
  if (env.hastransform != 0) itranspitem_impl(&env.transform, copy);
  const float len = itemlength(copy);
  float position = 0;
  bool make = nickable(copy);
  if (haskey(KEY_POSITION)) {
    zcoord_tag q{0, 0};
    getkeypoint(KEY_POSITION, scale, &q);
    if (!msgok()) {
      idelitemlist_impl(&copy);
      return;
    }
    zcoord_tag foot{0, 0};
    float along = 0, dist = 1e10f;
    // A point that misses the rule by more than the reach makes no mark, and no message is set.
    if (!projpointitem(q, copy, &foot, &along, &dist) || dist > kNickReach) make = false;
    // With a position given, the offset shifts the mark only if it was written; the default offset
    // is not applied.
    position = along + (hasoffset ? offset : 0);
  } else {
    // A negative offset counts back from the end: -3 on a rule of length 100 puts the mark at 97.
    position = offset < 0 ? len + offset : offset;
  }
  zitem* mark = nullptr;
  if (make) {
    zcoord_tag p{0, 0}, t{0, 0};
    pointandtangent(copy, position, &p, &t);
    // Without a direction there is nothing to set the mark across, so none is made, and
    // addticklines returns at once for an empty list.
    if (t.x != 0 || t.y != 0) mark = newmarkline(p, t, length, 17);
  }
  idelitemlist_impl(&copy);
  addticklines(mark);
}
