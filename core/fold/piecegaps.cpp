/*
 * Reworks the outline of a piece's face: holes that cross it are cut out of it, edges lying on a
 * patterned tear line are replaced by that line's cuts, and gaps between items are closed. Tracing
 * a tear line fits its cuts to the edge, bridges the new stretch and then the whole outline, and
 * ends with the gap closing that also joins the last item to the first. Items may be split, merged
 * or freed on the way, so a pointer into an outline should not be kept across these calls.
 */
#include "core/fold/piecegaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/facerepair.h"
#include "core/fold/foldscene.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;
constexpr int kCut = 1;
constexpr int kConnector = 102;
// Fills a gap between two cuts, where bridging puts a kConnector between other pairs.
constexpr int kTearPoint = 105;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
// Read through the item header, so it also serves items that are not lines, such as the neighbours
// looked at while tracing.
int ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
float gapof(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool apart(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) >= kSame || std::fabs(a.y - b.y) >= kSame; }

// End 2 is the start of the line and end 1 its end. The length is worked out again because
// positions along the outline are summed from it.
void setstart(zitem* i, zcoord_tag p) {
  setgeomlineend(2, &p, &asline(i)->geom);
  calcitemlength(i);
}
void setend(zitem* i, zcoord_tag p) {
  setgeomlineend(1, &p, &asline(i)->geom);
  calcitemlength(i);
}

zcoord_tag tangentat(const zitem* i, zcoord_tag p) {
  zcoord_tag t{};
  itangentvec_impl(&asline(i)->geom, &p, &t);
  return t;
}

// A straight copy of the item's attributes from p to q.
zitem* connector(const zitem* like, zcoord_tag p, zcoord_tag q, int rule) {
  zitem* c = icopyitem_impl(like);
  zgeomline& g = asline(c)->geom;
  makegeomline(&p, &q, &g);
  calcitemlength(c);
  asline(c)->typecode = static_cast<int16_t>(rule);
  return c;
}

// Where R (near its end) and S (near its start) cross, their lines or
// circles taken as far as needed: true when that point lies within the
// limit of both ends.
bool meetpoint(const zitem* r, const zitem* s, float limit, zcoord_tag* out) {
  const zcoord_tag re = endof(r), ss = startof(s);
  const zgeomline& a = asline(r)->geom;
  const zgeomline& b = asline(s)->geom;
  bool found = false;
  float best = 0.0f;
  auto consider = [&](zcoord_tag p) {
    const float d = std::fmax(gapof(p, re), gapof(p, ss));
    if (d <= limit && (!found || d < best)) {
      found = true;
      best = d;
      *out = p;
    }
  };
  if (a.radius < 0.0f && b.radius < 0.0f) {
    // Both straight: the crossing of the two lines.
    const double dx1 = a.endx - a.startx, dy1 = a.endy - a.starty;
    const double dx2 = b.endx - b.startx, dy2 = b.endy - b.starty;
    const double den = dx1 * dy2 - dy1 * dx2;
    const double l1 = std::hypot(dx1, dy1), l2 = std::hypot(dx2, dy2);
    // Compared with both lengths, the determinant stands for the sine of the angle between the
    // lines, so near-parallel pairs are refused whatever their size.
    if (l1 > 0 && l2 > 0 && std::fabs(den) > 1e-9 * l1 * l2) {
      const double t = ((b.startx - a.startx) * dy2 - (b.starty - a.starty) * dx2) / den;
      consider({static_cast<float>(a.startx + t * dx1), static_cast<float>(a.starty + t * dy1)});
    }
    return found;
  }
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitemsextended(r, s, &count, entries);
  // The crossings from both argument orders compete. A point reported twice does no harm, as only
  // a smaller distance replaces the best.
  for (int k = 0; k < count && k < kMaxIntEntries; ++k) consider({entries[k].x, entries[k].y});
  intitemsextended(s, r, &count, entries);
  for (int k = 0; k < count && k < kMaxIntEntries; ++k) consider({entries[k].x, entries[k].y});
  return found;
}

// The position of p along the item (may lie before 0 or beyond its length
// for a straight item).
float positionalong(const zitem* item, zcoord_tag p) {
  zcoord_tag n{};
  float pos = 0.0f, off = 0.0f;
  iprojpoint_impl(p, &asline(item)->geom, &n, &pos, &off);
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f) {
    // An arc: the angle from its start, signed by its sense, times radius.
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a1 = std::atan2(p.y - g.centrey, p.x - g.centrex);
    double d = a1 - a0;
    const double sense = g.sweep < 0.0f ? -1.0 : 1.0;
    // The angle is brought within half a turn either way, so a point shortly before the start
    // reads as negative: on a radius of 10, 0.1 radian before the start gives -1.
    d *= sense;
    while (d < -3.14159265358979) d += 2 * 3.14159265358979;
    while (d > 3.14159265358979) d -= 2 * 3.14159265358979;
    return static_cast<float>(d * g.radius);
  }
  return pos;
}

// The point where the cut crosses the edge's normal (an arc's radius)
// through p, 200 long; p itself when it does not cross it.
zcoord_tag acrossnormal(const zitem* edge, const zitem* cut, zcoord_tag p) {
  const zcoord_tag t = tangentat(edge, p);
  const zcoord_tag a{p.x - 100.0f * t.y, p.y + 100.0f * t.x}, b{p.x + 100.0f * t.y, p.y - 100.0f * t.x};
  zlineitem* normal = newplainline(&a, &b);
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitems(cut, normal, kSame, &count, entries);
  zitem* n = normal;
  ideleteitem_impl(&n);
  if (count <= 0) return p;
  zcoord_tag best{entries[0].x, entries[0].y};
  // A curved cut can meet the normal more than once; the crossing nearest p is the one wanted.
  for (int k = 1; k < count && k < kMaxIntEntries; ++k)
    if (gapof({entries[k].x, entries[k].y}, p) < gapof(best, p)) best = {entries[k].x, entries[k].y};
  return best;
}

// The rule type of the fold crease of the design nearest the point when it
// lies within the distance, else 0 (none found).
int nearestcreaserule(const zfolddesign* design, zcoord_tag p, float within) {
  if (design == nullptr) return 0;
  int rule = 0;
  float best = within;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next) {
      if (!isline(c)) continue;
      const float d = nearestonitem(c, p, nullptr, nullptr);
      // A crease exactly at the distance does not count. One whose own rule type is 0 gives the
      // same answer as no crease at all.
      if (d < best) {
        best = d;
        rule = ruleof(c);
      }
    }
  return rule;
}

}  // namespace

// An inner item of pointage 3 gives its labels to the outline item nearest its midpoint, provided
// the midpoint lies on that item. The whole outline item takes them, even if the inner item covers
// just part of it, and a later inner item overrides an earlier one.
void copyinnerlabels(const zitem* inner, zitem* outline) {
  for (const zitem* i = inner; i != nullptr; i = i->next) {
    if (!isline(i) || asline(i)->pointage != 3) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    zitem* nearest = nullptr;
    zcoord_tag at{};
    float best = 0.0f;
    for (zitem* o = outline; o != nullptr; o = o->next) {
      if (!isline(o)) continue;
      zcoord_tag q{};
      const float d = nearestonitem(o, mid, &q, nullptr);
      if (nearest == nullptr || d < best) {
        nearest = o;
        best = d;
        at = q;
      }
    }
    if (nearest != nullptr && !apart(at, mid)) {
      asline(nearest)->typecode = asline(i)->typecode;
      asline(nearest)->pointage = asline(i)->pointage;
    }
  }
}

void fitcutstoedge(const zitem* edge, zitem** cuts) {
  if (!isline(edge) || cuts == nullptr) return;
  const float length = asline(edge)->geom.length;
  const zcoord_tag es = startof(edge), ee = endof(edge);
  struct placed {
    zitem* cut;
    float position;
  };
  std::vector<placed> kept;
  zitem* list = *cuts;
  *cuts = nullptr;
  while (list != nullptr) {
    zitem* c = list;
    list = list->next;
    c->next = nullptr;
    if (!isline(c)) {
      ideleteitem_impl(&c);
      continue;
    }
    float s = positionalong(edge, startof(c)), e = positionalong(edge, endof(c));
    // A cut running against the edge is turned first, so that its ends are
    // read in the edge's order.
    if (s > e) {
      reverselineitem(c);
      std::swap(s, e);
    }
    if (!(s < length - 0.05f && e > 0.05f)) {
      ideleteitem_impl(&c);
      continue;
    }
    if (s < 0.0f) {
      // The overhanging end is cut back where it crosses the edge's normal and is not moved onto
      // the edge, so a cut running beside the edge keeps its offset.
      setstart(c, acrossnormal(edge, c, es));
      s = 0.0f;
    }
    if (e > length) setend(c, acrossnormal(edge, c, ee));
    kept.push_back({c, s});
  }
  // In order along the edge (stable for equal positions).
  for (size_t i = 1; i < kept.size(); ++i)
    for (size_t j = i; j > 0 && kept[j].position < kept[j - 1].position; --j) std::swap(kept[j], kept[j - 1]);
  zitem** link = cuts;
  for (const placed& p : kept) {
    *link = p.cut;
    link = &p.cut->next;
  }
}

// Handles neighbours in the list only; a gap between the last item and the first is left open.
void bridgechaingaps(zitem** chain) {
  if (chain == nullptr) return;
  for (zitem* p = *chain; p != nullptr && p->next != nullptr;) {
    zitem* n = p->next;
    if (!isline(p) || !isline(n) || !apart(endof(p), startof(n))) {
      p = n;
      continue;
    }
    const float g = gapof(endof(p), startof(n));
    const zcoord_tag nstart = startof(n);
    zcoord_tag q{};
    // Overlaps are taken back before anything is added. If p runs up to 5 and n from 4 to 9 on one
    // line, g is 1 and n's start first moves to 5. Then n's old start at 4 is found on p, so p is
    // cut back to 4 and n gets its old start again; the two meet at 4.
    if (nearestonitem(n, endof(p), &q, nullptr) < g / 2) setstart(n, q);
    if (nearestonitem(p, nstart, &q, nullptr) < g / 2) {
      setend(p, q);
      setstart(n, nstart);
    }
    if (apart(endof(p), startof(n))) {
      const int rule = ruleof(p) == kCut && ruleof(n) == kCut ? kTearPoint : kConnector;
      zitem* c = connector(p, endof(p), startof(n), rule);
      c->next = n;
      p->next = c;
    }
    p = n;
  }
}

// Walks the outline as a ring, so the last item is also checked against the first. Gaps shorter
// than 1 are closed by moving an end; a longer one is closed by drawing both items out to a corner
// or by a new straight item.
void closepieceoutlinegaps(const zfolddesign* whole, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  zitem* r = *outline;
  while (r != nullptr) {
    zitem* following = r->next;
    zitem* s = following != nullptr ? following : *outline;
    // Joints that already meet are passed over, as are a lone item and neighbours that are not
    // lines.
    if (!isline(r) || !isline(s) || r == s || !apart(endof(r), startof(s))) {
      r = following;
      continue;
    }
    const zcoord_tag re = endof(r), ss = startof(s);
    const float g = gapof(re, ss);
    zcoord_tag p{};
    if (meetpoint(r, s, 0.2f * g, &p)) {
      setend(r, p);
      setstart(s, p);
    } else if (g < 1.0f) {
      // The item whose body lies nearer to the other's end gives way. If s starts 0.1 from r while
      // r ends 0.4 from s, the end of r moves to the start of s; on a tie r moves as well.
      const float fromr = nearestonitem(s, re, nullptr, nullptr);
      const float froms = nearestonitem(r, ss, nullptr, nullptr);
      if (froms <= fromr)
        setend(r, ss);
      else
        setstart(s, re);
    } else {
      const zcoord_tag d{(ss.x - re.x) / g, (ss.y - re.y) / g};
      const zcoord_tag tr = tangentat(r, re), ts = tangentat(s, ss);
      // The gap has to turn by more than about 14 degrees from both items before a corner is
      // tried. If r ends at (8, 0) going right and s starts at (10, 2) going up, g is 2.83 and
      // both products are 0.71. The lines cross at (10, 0), 2 from either end, so both items are
      // drawn out to it.
      const bool turns = d.x * tr.x + d.y * tr.y < 0.97f && d.x * ts.x + d.y * ts.y < 0.97f;
      if (turns && meetpoint(r, s, g, &p)) {
        setend(r, p);
        setstart(s, p);
      } else {
        int rule = kCut;
        if (ruleof(r) == kCut && ruleof(s) == kCut) {
          rule = kTearPoint;
        } else {
          // A gap that lies on a fold should carry on that fold, so a crease within 0.1 of its
          // middle lends its rule type; without one the filler is a cut.
          const zcoord_tag mid{(re.x + ss.x) / 2, (re.y + ss.y) / 2};
          const int crease = nearestcreaserule(whole, mid, 0.1f);
          if (crease != 0) rule = crease;
        }
        zitem* c = connector(r, re, ss, rule);
        c->next = r->next;
        r->next = c;
        // Steps past the new item. Behind the last item this is null, which ends the walk.
        following = c->next;
      }
    }
    r = following;
  }
  mergechain(*outline, 0, kSame);
}


namespace {

bool itemscross(const zitem* a, const zitem* b) {
  for (const zitem* i = a; i != nullptr; i = i->next)
    for (const zitem* j = b; j != nullptr; j = j->next) {
      if (!isline(i) || !isline(j)) continue;
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(i, j, kSame, &count, entries);
      if (count > 0) return true;
    }
  return false;
}

// Items and tree are released together through one loop record, and both pointers are cleared so
// that the caller can fill them again.
void freeloopitems(zitem** items, zitemtree** tree) {
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = *items;
  rec->tree = *tree;
  deleteloop(&rec);
  *items = nullptr;
  *tree = nullptr;
}

float outlinelength(const zitem* list) {
  float total = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// The nearest outline item to p, the point on it and its position along
// the whole outline.
const zitem* nearestalong(const zitem* outline, zcoord_tag p, zcoord_tag* at, float* along) {
  const zitem* best = nullptr;
  float d = INFINITY, run = 0.0f;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag q{};
    float pos = 0.0f;
    const float dd = nearestonitem(i, p, &q, &pos);
    // The strict comparison gives a shared vertex to the earlier item, so the point where a closed
    // outline meets itself reads as 0 and not as the full length.
    if (dd < d) {
      d = dd;
      best = i;
      *at = q;
      *along = run + pos;
    }
    run += asline(i)->geom.length;
  }
  return best;
}

// The outline split at the point (nearest), so that an item starts there.
void vertexat(zitem* outline, zcoord_tag p) {
  zcoord_tag at{};
  float along = 0.0f;
  zitem* near = const_cast<zitem*>(nearestalong(outline, p, &at, &along));
  // At an existing vertex nothing is split, as that would leave an item without length.
  if (near == nullptr || !apart(at, startof(near)) || !apart(at, endof(near))) return;
  splitinplace(near, at);
}

bool passesthrough(const zitem* line, zcoord_tag p) {
  zcoord_tag q{};
  nearestonitem(line, p, &q, nullptr);
  return !apart(p, q);
}

}  // namespace

// The order matters. Labels are copied while the outline and the inner items are still whole, the
// holes are settled next, and the inner items are clipped last so that they are cut by the outline
// with its notches.
void fitfacetopiece(zitem** pieceoutline, zitem** sourceoutline, zholesec** holes, zitem** inner) {
  if (pieceoutline == nullptr) return;
  if (inner != nullptr) copyinnerlabels(*inner, *pieceoutline);
  if (sourceoutline != nullptr) idelitemlist_impl(sourceoutline);
  if (holes != nullptr && *holes != nullptr && *pieceoutline != nullptr) {
    zitemtree* tree = nullptr;
    buildlooptree(pieceoutline, &tree);
    for (zholesec* h = *holes; h != nullptr;) {
      zholesec* next = h->next;
      if (h->tree == nullptr && h->items != nullptr) buildlooptree(&h->items, &h->tree);
      // A hole that crosses the outline is worked into it and one that lies outside has no use, so
      // both leave the list; a hole inside stays.
      bool keep = false;
      if (itemscross(*pieceoutline, h->items)) {
        // The hole notches the outline: the outline less the hole, its
        // largest loop kept.
        zitem* tail = nullptr;
        zitem* copy = icopyitemlist_impl(h->items, &tail);
        zitemtree* copytree = nullptr;
        buildlooptree(&copy, &copytree);
        zholesec* result = nullptr;
        combineloops(*pieceoutline, tree, copy, copytree, 1, &result);
        if (result != nullptr) {
          keeplargestloop(&result);
          freeloopitems(pieceoutline, &tree);
          *pieceoutline = loopstoitems(result);
          // The holes still to come must be tested against the notched outline, hence the new
          // tree.
          buildlooptree(pieceoutline, &tree);
        }
      } else if (h->items != nullptr) {
        // As nothing crosses, a single point inside the hole tells on which side of the outline it
        // lies.
        zcoord_tag inside{};
        findinsidepointchain(h->items, &inside);
        keep = tree != nullptr && pointinloop(&inside, tree, kSame) == 1;
      }
      if (!keep) {
        // Its items and tree go first: the unlinking pools the record.
        freeloopitems(&h->items, &h->tree);
        removeloop(h, holes);
      }
      h = next;
    }
    // The outline leaves the tree with its items in chain order.
    if (tree != nullptr) releasetree(&tree);
  }
  if (inner != nullptr && *inner != nullptr && *pieceoutline != nullptr) {
    clipitemsbyloops(*pieceoutline, 1, inner);
    // The pieces the clipping left are put back together as runs of
    // connected items, each run in one piece of the list.
    if (*inner != nullptr) {
      zitemgroup* runs = groupitemchains(nullptr, inner, 0, 0.0f, kSame);
      if (runs != nullptr) *inner = mergeitemgroups(&runs);
    }
  }
}

void marktearpointgaps(const zitem* tearlines, const zitem* inner, const zholesec* holes, zitem** outline) {
  // A gap lies between two inner items, so a single one leaves nothing to mark.
  if (outline == nullptr || *outline == nullptr || inner == nullptr || inner->next == nullptr) return;
  // Start at the longest item of a fold rule type.
  zitem* longest = nullptr;
  for (zitem* i = *outline; i != nullptr; i = i->next)
    if (isline(i) && isfoldtype(ruleof(i)) != 0 && (longest == nullptr || asline(i)->geom.length > asline(longest)->geom.length))
      longest = i;
  // Gaps are sought between neighbouring marks, with no step from the last mark to the first.
  // Turning the list to begin on a fold item keeps its seam out of a gap made of cuts.
  if (longest != nullptr && longest != *outline) {
    zitem* prev = *outline;
    while (prev->next != longest) prev = prev->next;
    zitem* tail = longest;
    while (tail->next != nullptr) tail = tail->next;
    prev->next = nullptr;
    tail->next = *outline;
    *outline = longest;
  }
  struct mark {
    zcoord_tag start, end;
    float position;
  };
  std::vector<mark> marks;
  for (const zitem* i = inner; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag mid{}, at{};
    igetmidpt_impl(i, &mid);
    float along = 0.0f;
    const zitem* near = nearestalong(*outline, mid, &at, &along);
    if (near == nullptr || gapof(at, mid) > 0.02f) continue;
    mark m{startof(i), endof(i), along};
    const zcoord_tag ti = tangentat(i, mid), to = tangentat(near, at);
    // Turned to run with the outline, so that the end of one mark and the start of the next face
    // the same gap.
    if (ti.x * to.x + ti.y * to.y < 0.0f) std::swap(m.start, m.end);
    marks.push_back(m);
  }
  for (size_t i = 1; i < marks.size(); ++i)
    for (size_t j = i; j > 0 && marks[j].position < marks[j - 1].position; --j) std::swap(marks[j], marks[j - 1]);
  const float total = outlinelength(*outline);
  for (size_t k = 0; k + 1 < marks.size(); ++k) {
    zcoord_tag a{}, b{};
    float pa = 0.0f, pb = 0.0f;
    const zitem* na = nearestalong(*outline, marks[k].end, &a, &pa);
    const zitem* nb = nearestalong(*outline, marks[k + 1].start, &b, &pb);
    if (na == nullptr || nb == nullptr || gapof(a, marks[k].end) > 0.02f || gapof(b, marks[k + 1].start) > 0.02f ||
        !(pa + 0.02f < pb))
      continue;
    // Splitting alters no position along the outline, so pa and pb still hold for the walk below.
    // The new vertices stay even if the gap is turned down further on.
    vertexat(*outline, a);
    vertexat(*outline, b);
    // The gap: the items from a to b.
    std::vector<zitem*> gap;
    float run = 0.0f;
    for (zitem* i = *outline; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      const float l = asline(i)->geom.length;
      // With pa = 20 and pb = 32, items from 20 to 25 and from 25 to 32 are taken, and one from 32
      // to 40 is not.
      if (run >= pa - kSame && run + l <= pb + kSame) gap.push_back(i);
      run += l;
    }
    if (gap.empty() || ruleof(gap.front()) != kCut) continue;
    float glen = 0.0f;
    for (const zitem* g : gap) glen += asline(g)->geom.length;
    // On an outline of length 400 a gap of 30 passes and one of 45 is left alone.
    if (!(glen < 0.1f * total)) continue;
    // The gap's middle on a hole: it stays a cut.
    zcoord_tag middle{};
    {
      float d = glen / 2;
      for (const zitem* g : gap) {
        const float l = asline(g)->geom.length;
        if (d <= l) {
          ipointonline_impl(&asline(g)->geom, d, &middle);
          break;
        }
        d -= l;
      }
    }
    bool onhole = false;
    for (const zholesec* h = holes; h != nullptr && !onhole; h = h->next)
      for (const zitem* i = h->items; i != nullptr && !onhole; i = i->next)
        onhole = isline(i) && passesthrough(i, middle);
    if (onhole) continue;
    // One and the same tear line item must pass through both ends of the gap; the way between them
    // is not tested.
    const zcoord_tag gs = startof(gap.front()), ge = endof(gap.back());
    bool torn = false;
    for (const zitem* t = tearlines; t != nullptr && !torn; t = t->next)
      torn = isline(t) && ruleof(t) == 205 && passesthrough(t, gs) && passesthrough(t, ge);
    if (torn)
      for (zitem* g : gap) asline(g)->typecode = kTearPoint;
  }
}

namespace {

bool near(const zitem* item, zcoord_tag p, float within) { return nearestonitem(item, p, nullptr, nullptr) <= within; }

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

zcoord_tag projectonto(const zitem* item, zcoord_tag p) {
  zcoord_tag n{};
  float pos = 0.0f, off = 0.0f;
  iprojpoint_impl(p, &asline(item)->geom, &n, &pos, &off);
  return n;
}

// A tear line as a chain of connected items of the flat design: its cuts
// and bridges, its ends, the point half way along it and its way there. It
// carries a pattern when it has more than one item and its first has
// pointage 3 or more, or when it holds a tear line of rule type 205.
struct tearchain {
  // Borrowed pointers: the tear line list has to outlive the chain and stay unchanged meanwhile.
  std::vector<const zitem*> items;
  zcoord_tag start{}, end{}, mid{}, tangent{};
  float length = 0.0f;
  bool patterned = false;
  bool covers(zcoord_tag p) const {
    for (const zitem* i : items)
      if (near(i, p, 0.02f)) return true;
    return false;
  }
};

std::vector<tearchain> tearchainsof(const zitem* list) {
  std::vector<tearchain> out;
  tearchain run;
  // Ends, length, midpoint and tangent are worked out here, once the last item of the run is
  // known; the run is then emptied for the next chain.
  auto finish = [&]() {
    if (run.items.empty()) return;
    run.start = startof(run.items.front());
    run.end = endof(run.items.back());
    for (const zitem* i : run.items) run.length += asline(i)->geom.length;
    float d = run.length / 2;
    for (const zitem* i : run.items) {
      const float l = asline(i)->geom.length;
      if (d <= l) {
        ipointonline_impl(&asline(i)->geom, d, &run.mid);
        run.tangent = tangentat(i, run.mid);
        break;
      }
      d -= l;
    }
    bool has205 = false;
    for (const zitem* i : run.items) has205 = has205 || ruleof(i) == 205;
    run.patterned = (run.items.size() > 1 && asline(run.items.front())->pointage >= 3) || has205;
    out.push_back(run);
    run = tearchain{};
  };
  for (const zitem* i = list; i != nullptr; i = i->next) {
    // An item of rule type 0 ends a chain just as a break between ends does, and belongs to none.
    if (!isline(i) || ruleof(i) == 0) {
      finish();
      continue;
    }
    if (!run.items.empty() && apart(endof(run.items.back()), startof(i))) finish();
    run.items.push_back(i);
  }
  finish();
  return out;
}

void dropshort(zitem** list) {
  for (zitem** link = list; *link != nullptr;) {
    // The last item is left even when it is short, so the list cannot become empty.
    if (isline(*link) && asline(*link)->geom.length < kSame && (*link)->next != nullptr) {
      zitem* gone = *link;
      *link = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
      continue;
    }
    link = &(*link)->next;
  }
}

}  // namespace

namespace {

// A bound on the edges one outline has re-traced.
constexpr int kMaxRetraces = 10000;

bool sameat(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

}  // namespace

// Returns 1 once at least one edge has been replaced. The merging along creases and the closing of
// gaps at the end also alter the outline but are not reported.
int retracetearlines(const zitem* tearlines, const zfolddesign* whole, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return 0;
  int changed = 0;
  const std::vector<tearchain> chains = tearchainsof(tearlines);
  // Holds addresses of elements of chains, which must therefore not grow or be reordered from here
  // on.
  std::vector<const tearchain*> marked;
  const auto ismarked = [&](const tearchain* t) { return std::find(marked.begin(), marked.end(), t) != marked.end(); };
  // Along crease tear lines the outline's pieces become one item.
  for (const zitem* t = tearlines; t != nullptr; t = t->next) {
    if (!isline(t) || ruleof(t) != 3) continue;
    for (zitem* e = *outline; e != nullptr; e = e->next) {
      zitem* last = e;
      // Testing the middle as well as the ends keeps out an arc that merely touches the tear line
      // with both ends.
      while (last->next != nullptr && isline(last->next) && near(t, startof(last->next), 0.02f) &&
             near(t, endof(last->next), 0.02f) && near(t, midof(last->next), 0.02f) && near(t, startof(e), 0.02f) &&
             near(t, endof(e), 0.02f))
        last = last->next;
      if (last != e) {
        zitem* rest = last->next;
        // The run is cut off first so that merging cannot reach past it; the rest is then hung
        // behind whatever item is the tail afterwards.
        last->next = nullptr;
        mergechain(e, 0, kSame);
        zitem* tail = e;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = rest;
      }
    }
  }
  zitem* prev = nullptr;
  int replaced = 0;
  for (zitem* e = *outline; e != nullptr;) {
    zitem* following = e->next;
    // The inner cuts of a replaced edge stand between two such fillers, and this keeps them from
    // being traced again.
    const bool betweenconnectors = prev != nullptr && following != nullptr &&
                                   (ruleof(prev) == kConnector || ruleof(prev) == kTearPoint) &&
                                   (ruleof(following) == kConnector || ruleof(following) == kTearPoint);
    if (!isline(e) || (ruleof(e) != kCut && ruleof(e) != 3) || asline(e)->geom.length <= 5.0f || betweenconnectors) {
      prev = e;
      e = following;
      continue;
    }
    const tearchain* match = nullptr;
    zcoord_tag c1{}, c2{};
    bool reversedroles = false, opposite = false;
    for (const tearchain& t : chains) {
      if (match != nullptr) break;
      if (!t.patterned) continue;
      // There are two ways to match: the chain lies on the edge, shown by its middle and one end,
      // or the edge lies within a longer chain. c1 and c2 bound the stretch to be replaced, which
      // in the second case is the full edge.
      if ((near(e, t.start, 0.02f) || near(e, t.end, 0.02f)) && near(e, t.mid, 0.02f)) {
        match = &t;
        c1 = projectonto(e, t.start);
        c2 = projectonto(e, t.end);
        const zcoord_tag a = tangentat(e, projectonto(e, t.mid));
        opposite = a.x * t.tangent.x + a.y * t.tangent.y < 0.0f;
      } else if (t.length > asline(e)->geom.length && t.covers(startof(e)) && t.covers(endof(e)) &&
                 t.covers(midof(e))) {
        match = &t;
        reversedroles = true;
        c1 = startof(e);
        c2 = endof(e);
        const zcoord_tag a = tangentat(e, midof(e));
        opposite = a.x * t.tangent.x + a.y * t.tangent.y < 0.0f;
      }
    }
    // An edge whose first match is already used up stays as it is; later chains are not tried for
    // it.
    if (match == nullptr || ismarked(match)) {
      prev = e;
      e = following;
      continue;
    }
    zitem* cuts = nullptr;
    for (const zitem* c : match->items)
      if (ruleof(c) == kCut) appenditem(&cuts, icopyitem_impl(c));
    // A chain of length 100 is used up by an edge longer than 30. An edge of 25 leaves it free for
    // other edges on the same line.
    const bool markit = asline(e)->geom.length > 0.3f * match->length;
    if (opposite) {
      // The cuts are turned to run with the edge. c1 and c2 swap along with them when they were
      // taken from the chain; taken from the edge, they are already in its order.
      reverseitemlist(&cuts);
      if (!reversedroles) std::swap(c1, c2);
    }
    fitcutstoedge(e, &cuts);
    // A single cut identical to the edge would change nothing, so the edge is kept and the chain
    // is not used up.
    const bool same = cuts != nullptr && cuts->next == nullptr &&
                      std::memcmp(&asline(cuts)->geom, &asline(e)->geom, sizeof(zgeomline)) == 0;
    if (cuts == nullptr || same) {
      idelitemlist_impl(&cuts);
      prev = e;
      e = following;
      continue;
    }
    // An edge from 0 to 100 with chain cuts from 20 to 45 and from 55 to 80 becomes a head from 0
    // to 20, the two cuts and a tail from 80 to 100. Bridging then fills 45 to 55 with a tear
    // point, as both neighbours are cuts.
    zitem* head = icopyitem_impl(e);
    setend(head, c1);
    zitem* tailpart = icopyitem_impl(e);
    setstart(tailpart, c2);
    zitem* replacement = head;
    iappitemlist_impl(cuts, &replacement);
    appenditem(&replacement, tailpart);
    // Short items go before bridging so that no filler is attached to them, and once more
    // afterwards for those that bridging has shortened.
    dropshort(&replacement);
    bridgechaingaps(&replacement);
    dropshort(&replacement);
    zitem* last = replacement;
    while (last->next != nullptr) last = last->next;
    last->next = following;
    if (prev != nullptr)
      prev->next = replacement;
    else
      *outline = replacement;
    e->next = nullptr;
    ideleteitem_impl(&e);
    if (markit) marked.push_back(match);
    changed = 1;
    // The whole outline is bridged and cleared of retraces at once, which
    // may free any of its items: the walk finds its place again by where
    // the replacement and the item after it lie, and stops when the
    // outline no longer holds together or the replacement is gone.
    const zcoord_tag firststart = startof(replacement), firstend = endof(replacement), firstmid = midof(replacement);
    const bool more = following != nullptr && isline(following);
    const zcoord_tag nextmid = more ? midof(following) : zcoord_tag{};
    bridgechaingaps(outline);
    removeretraces(outline);
    const zitem* nearest = nearestitem(*outline, firstmid, nullptr, nullptr);
    if (outlineneedsrebuild(nullptr, *outline) != 0 || nearest == nullptr || !isline(nearest) ||
        !sameat(startof(nearest), firststart) || !sameat(endof(nearest), firstend) || !more ||
        ++replaced > kMaxRetraces)
      break;
    prev = nullptr;
    e = *outline;
    // If the cleaning has moved or removed the item that came next, nothing matches, e runs to
    // null and the walk ends.
    while (e != nullptr && !(isline(e) && sameat(midof(e), nextmid))) {
      prev = e;
      e = e->next;
    }
  }
  // Gaps the walk did not bridge are closed below, short ones by moving
  // ends rather than by a connector.
  for (zitem* i = *outline; i != nullptr; i = i->next)
    if (isline(i) && ruleof(i) == kConnector) asline(i)->typecode = kCut;
  // The connectors have just become cuts, so a gap beside one is judged here as a gap beside a
  // cut. This step runs even when no edge was replaced.
  closepieceoutlinegaps(whole, outline);
  return changed;
}
