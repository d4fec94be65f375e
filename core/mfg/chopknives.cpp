/*
 * Cuts the waste inside closed regions of rules with knives and stores them as a CHOP section.
 * ichop_knives_impl drives the run: rules are gathered, formed into regions, chopped, then bridged
 * and stored. chopknives lays knives from the corners first, treats their ends at the frame, then
 * fills what no corner broke with a grid. Item lists pass between the steps as raw pointers, so
 * the step that takes a list frees it or hands it on. Two rule codes carry state along the way:
 * kRuleKnife marks a knife, and 99 marks a hook item until storing recodes it.
 */
#include "core/mfg/chopknives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chopbridges.h"
#include "core/mfg/hookcmd.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/reseq.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/namedsection.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/rulequeries.h"
#include "core/lang/cmdrefs.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
constexpr int16_t kRuleKnife = 96;
constexpr ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{};
  itemstartpt(it, &p);
  return p;
}
zcoord_tag endof(const zitem* it) {
  zcoord_tag p{};
  itemendpt(it, &p);
  return p;
}

// A line item can also hold an arc. It counts as one when it has both a positive radius and a
// non-zero sweep; a radius with zero sweep is still straight.
bool isstraight(const zitem* it) {
  return it->type == ITEM_LINE && !(asline(const_cast<zitem*>(it))->geom.radius > 0.0f &&
                                    asline(const_cast<zitem*>(it))->geom.sweep != 0.0f);
}

zitem* knife(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = kRuleKnife;
  return l;
}

// Touching the border counts as inside, and so does overshooting it by up to kTol, so a region
// drawn exactly on the window's edge is kept.
bool inside(const zsize_tag& e, const zsize_tag& w) {
  return e.xmin >= w.xmin - kTol && e.xmax <= w.xmax + kTol && e.ymin >= w.ymin - kTol && e.ymax <= w.ymax + kTol;
}

// The closed regions of the rules (loop forming with the gap tolerance),
// each turned counter-clockwise.
std::vector<zchopregion> wasteloops(zitem* rules) {
  std::vector<zchopregion> out;
  zitemtree* tree = nullptr;
  // The list goes into the tree and is not freed separately here, so a caller must treat the rules
  // it passed in as given away.
  treeadditems(getcurdoc(), rules, 0, &tree);
  if (tree == nullptr) return out;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, 3.175f, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gapitems);
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* items = r->items;
    if (r->tree != nullptr) gettreeitems(r->tree, &items);
    // The loops and their items are released together at the end, so each region needs a copy of
    // its own. The copies belong to the returned vector's user, who must delete them.
    zitem* copy = icopyitemlist_impl(items, nullptr);
    // A loop with almost no area is a degenerate outline and is dropped. A negative area means
    // clockwise, and reversing the list makes the sign positive.
    if (copy != nullptr && std::fabs(calcchainarea(copy)) > kTol) {
      if (calcchainarea(copy) < 0.0f) reverseitemlist(&copy);
      zchopregion region{copy, r->cls == 2};
      itemlistextent(copy, &region.extent);
      region.sized = true;
      out.push_back(region);
    } else {
      idelitemlist_impl(&copy);
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  return out;
}

// The pieces of the line inside the region.
zitem* clipped(zitem* line, const zitem* region) {
  // Clipping rewrites the list through the pointer: one line may come back as several pieces, or
  // as none when it misses the region.
  clipitemsbyloops(region, 1, &line);
  clearmsg();
  // Walking by the address of the link lets a piece be unhooked without tracking its predecessor,
  // the head included.
  for (zitem** l = &line; *l != nullptr;) {
    if (itemlength(*l) <= kTol) {
      zitem* gone = *l;
      *l = gone->next;
      ideleteitem_impl(&gone);
    } else {
      // keepchoprule skips items with this code, so stored chop knives are not taken for rules
      // when the same section is chopped again.
      ashdr(*l)->typecode = kRuleKnife;
      l = &(*l)->next;
    }
  }
  return line;
}

}  // namespace

// Pulls each end of a cross knife back along itself when a row end lies closer than slant. The
// shift is slant minus that distance: with slant 10, a row end 4 away and a knife of length 30,
// the end moves 6, a factor of 6/30 = 0.2. Curves, a null item and a slant of zero or less are
// left alone.
void spreadcrossends(zitem* cross, const std::vector<zcoord_tag>& rowends, float slant) {
  if (cross == nullptr || cross->type != ITEM_LINE || !(slant > 0.0f)) return;
  zgeomline& g = asline(cross)->geom;
  for (int atend : {0, 1}) {
    // Measured anew for each end, because treating the start may already have shortened the knife.
    const float len = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (len <= kTol) return;
    const zcoord_tag p = atend != 0 ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
    // Starting at slant makes the shift zero when no row end is closer, so an empty rowends
    // changes nothing.
    float nearest = slant;
    for (zcoord_tag q : rowends) nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
    const float back = slant - nearest;
    // The end goes back along the knife, never past its other end.
    if (!(back > 0.0f) || back >= len - kTol) continue;
    const float f = (atend != 0 ? -back : back) / len;
    const zcoord_tag moved{p.x + (g.endx - g.startx) * f, p.y + (g.endy - g.starty) * f};
    setgeomlineend(atend, &moved, &g);
    calcitemlength(cross);
  }
}

namespace {

// The grid of rows and staggered cross knives over the region.
zitem* gridchop(const zitem* region, const zchopsettings& s, float far) {
  // Loop by loop: a region with a waist may fall apart into several.
  zitem* inner = nullptr;
  if (s.slant > kTol) offsetloops(0, 0, -s.slant, region, &inner);
  clearmsg();
  // When the inward offset is switched off or leaves no loop, the region itself does the clipping.
  // inner is a separate list, so each return below has to delete it.
  const zitem* r = inner != nullptr ? inner : region;
  zsize_tag e{};
  itemlistextent(r, &e);
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  const float a = s.atangle, b = s.atturn;
  const float c = std::cos(a + b);
  // The two spans below are divided by this cosine, so a value near zero gives up instead of
  // producing huge counts.
  if (std::fabs(c) < 1e-3f) {
    idelitemlist_impl(&inner);
    return nullptr;
  }
  const float s1 = (std::cos(b) * w - std::sin(b) * h) / c;
  const float s2 = (std::cos(a) * h - std::sin(a) * w) / c;
  // A region lower than stripwidth takes the fixed step for its columns, and one narrower than
  // stripwidth takes it for its rows, provided a fixed step is set.
  const float p1 = s.stripwidth > h && s.fixedstep > kTol ? s.fixedstep : s.stepx;
  const float p2 = s.stripwidth > w && s.fixedstep > kTol ? s.fixedstep : s.stepy;
  if (p1 <= kTol || p2 <= kTol) {
    idelitemlist_impl(&inner);
    return nullptr;
  }
  // Adding 0.7 before the floor rounds up from a remainder of about 0.3. A span of 100 with step
  // 30 gives 3.33 + 0.7, so 4 columns of 25; a span of 96 gives 3.2 + 0.7, so 3 columns of 32.
  // Rows are capped at 51 strips, beyond which the strips grow wider than the step asks.
  const int n1 = std::max(1, static_cast<int>(std::floor(std::fabs(s1) / p1 + 0.7f)));
  const int n2 = std::min(51, std::max(1, static_cast<int>(std::floor(std::fabs(s2) / p2 + 0.7f))));
  const float sp1 = n1 < 2 ? s.stepx : std::fabs(s1) / static_cast<float>(n1);
  const float sp2 = n2 < 2 ? s.stepy : std::fabs(s2) / static_cast<float>(n2);
  const zcoord_tag u1{std::cos(a), std::sin(a)};
  const zcoord_tag u2{-std::sin(b), std::cos(b)};
  const zcoord_tag o{e.xmin, e.ymin};
  auto at = [&](float t1, float t2) { return zcoord_tag{o.x + t1 * u1.x + t2 * u2.x, o.y + t1 * u1.y + t2 * u2.y}; };
  zitem* out = nullptr;
  // Where rows end on the region's rules: a cross knife ending beside one
  // would leave a sliver of waste between the two.
  std::vector<zcoord_tag> rowends;
  const bool rowstrimmed = !(s.stripwidth > std::fabs(s1));
  // n2 strips need n2 - 1 rows between them, so a single strip gets no row. The same holds for the
  // columns and their cross knives.
  for (int j = 1; j < n2; ++j) {
    const float t2 = static_cast<float>(j) * sp2;
    zitem* row = clipped(knife(at(-far, t2), at(far, t2)), r);
    for (const zitem* k = row; k != nullptr && rowstrimmed; k = k->next)
      for (zcoord_tag p : {startof(k), endof(k)})
        if (rowends.size() < 99) rowends.push_back(p);
    iappitemlist_impl(row, &out);
  }
  const bool brick = !(s.stripwidth > w) && !(s.stripwidth > h);
  for (int j = 0; j < n2; ++j) {
    // The first and last strips run out to far instead of stopping at a grid line, so their cross
    // knives reach the region's edge, where clipping ends them.
    const float from = j == 0 ? -far : static_cast<float>(j) * sp2;
    const float to = j == n2 - 1 ? far : static_cast<float>(j + 1) * sp2;
    // Even strips shift by plus half of atlength and odd ones by minus half: 20 gives +10 and -10,
    // so cross knives in neighbouring strips do not line up.
    const float shift = brick ? (j % 2 == 0 ? 0.5f : -0.5f) * s.atlength : 0.0f;
    for (int i = 1; i < n1; ++i) {
      const float t1 = static_cast<float>(i) * sp1 + shift;
      zitem* cross = clipped(knife(at(t1, from), at(t1, to)), r);
      for (zitem* k = cross; k != nullptr; k = k->next) spreadcrossends(k, rowends, s.slant);
      iappitemlist_impl(cross, &out);
    }
  }
  idelitemlist_impl(&inner);
  return out;
}

float pointage(zdoc_tag* doc) {
  float poi = 2.0f;
  // Remembers whether a message was already pending. The lookup's own failure is then cleared,
  // while an earlier error stays for the caller to see.
  const bool wasok = msgok();
  if (doc == nullptr || getrealvarbyname(doc, "STRIP.POI", &poi) == 0) poi = 2.0f;
  if (wasok) clearmsg();
  return static_cast<float>(pointsizecode(poi));
}

// Straight knives that meet and run on become one.
void joinknives(zitem** list) {
  for (zitem* it = *list; it != nullptr && it->next != nullptr;) {
    zitem* n = it->next;
    if (isstraight(it) && isstraight(n)) {
      const zcoord_tag a = startof(it), b = endof(it), c = startof(n), d = endof(n);
      const float la = std::hypot(b.x - a.x, b.y - a.y), lb = std::hypot(d.x - c.x, d.y - c.y);
      if (std::fabs(b.x - c.x) <= kTol && std::fabs(b.y - c.y) <= kTol && la > 0 && lb > 0 &&
          ((b.x - a.x) * (d.x - c.x) + (b.y - a.y) * (d.y - c.y)) / (la * lb) > 0.995f) {
        // A hook item joined with a knife takes the knife's code and is then stored among the
        // knives; two joined hook items remain a hook item.
        if (ashdr(it)->typecode == 99) ashdr(it)->typecode = ashdr(n)->typecode;
        zgeomline& g = asline(it)->geom;
        setgeomlineend(1, &d, &g);
        calcitemlength(it);
        it->next = n->next;
        ideleteitem_impl(&n);
        // The grown knife stays current, so a run of three or more collapses into one.
        continue;
      }
    }
    it = n;
  }
}

// A rule to chop: lines and Beziers, but not knives stored before; a
// special rule counts as its base rule type (1 without one).
bool keepchoprule(zdoc_tag* doc, zitem* item) {
  if ((item->type != ITEM_LINE && item->type != ITEM_BEZIER) || ashdr(item)->typecode == kRuleKnife) return false;
  const int16_t r = ashdr(item)->typecode;
  if (r >= 41 && r <= 79) {
    const bool wasok = msgok();
    const int16_t base = doc != nullptr ? generictypeofcode(doc, r) : 0;
    if (wasok) clearmsg();
    ashdr(item)->typecode = base > 0 ? base : 1;
  }
  item->next = nullptr;
  return true;
}

}  // namespace

// Estimates what share of a disc of radius 25.4 * f around p lies in the region, by testing the
// centres of a 24 by 24 grid and skipping those outside the disc. In a large region a point on a
// straight side gives about 0.5, a square outward corner about 0.25 and a square inward corner
// about 0.75. If no tree can be built the answer is 0.
float wastefraction(const zitem* region, zcoord_tag p, float f) {
  const float r = 25.4f * f;
  zitemtree* t = nullptr;
  // The tree is deleted below together with what it holds, so it gets a copy and the caller's
  // region survives.
  treeadditems(getcurdoc(), icopyitemlist_impl(region, nullptr), 0, &t);
  if (t == nullptr) return 0.0f;
  constexpr int kSteps = 24;
  int in = 0, all = 0;
  for (int i = 0; i < kSteps; ++i)
    for (int j = 0; j < kSteps; ++j) {
      const float dx = (static_cast<float>(i) + 0.5f) / kSteps * 2.0f - 1.0f;
      const float dy = (static_cast<float>(j) + 0.5f) / kSteps * 2.0f - 1.0f;
      if (dx * dx + dy * dy > 1.0f) continue;
      ++all;
      const zcoord_tag q{p.x + dx * r, p.y + dy * r};
      if (pointinloop(&q, t, kTol) == 1) ++in;
    }
  ideletetree_impl(&t);
  clearmsg();
  return all > 0 ? static_cast<float>(in) / static_cast<float>(all) : 0.0f;
}

// Tests the joint at the end of each item and records those that can start a knife. The recorded
// distance is the path length from the previous candidate, so joints that are passed over add
// their length to the next one. Each candidate points at its item in region, which must outlive
// the result.
std::vector<zchopcorner> cornercandidates(const zitem* region, bool hole, const zsize_tag& frame) {
  std::vector<zchopcorner> out;
  float along = 0.0f, since = 0.0f;
  for (const zitem* it = region; it != nullptr; it = it->next) {
    along += itemlength(it);
    since += itemlength(it);
    const zcoord_tag e = endof(it);
    const float fraction = wastefraction(region, e, 1.0f);
    const float toframe = std::min({e.x - frame.xmin, frame.xmax - e.x, e.y - frame.ymin, frame.ymax - e.y});
    // Class 1 is a clear corner: at most 0.375 filled for an outer region, at least 0.625 for a
    // hole. Class 3 is a weaker one, below half filled and within 6.35 of the frame. Class 0 is
    // skipped.
    int cls = 0;
    // A hole holds the waste outside: its corners count by what lies in it.
    if (hole) cls = fraction >= 0.625f ? 1 : 0;
    else if (fraction <= 0.375f) cls = 1;
    else if (fraction < 0.5f && toframe < 6.35f) cls = 3;
    if (cls == 0) continue;
    // The direction: away from the region, along the nearest axis.
    zcoord_tag m{};
    // The list stands for a closed ring, so the last item is followed by the first.
    const zitem* next = it->next != nullptr ? it->next : region;
    const zcoord_tag a = startof(it), b = endof(next);
    // This comes down to the corner minus the midpoint of its two neighbours. For neighbours
    // (20,0) and (0,10) around corner (20,10) the midpoint is (10,5), so the vector is (10,5).
    m = {2.0f * e.x - (a.x + b.x) / 2.0f - e.x, 2.0f * e.y - (a.y + b.y) / 2.0f - e.y};
    const float ang = std::atan2(m.y, m.x);
    // Quarter turns are rounded to 0 for +x, 1 for +y, 2 for -x and 3 for -y. An angle of 26.6
    // degrees gives 0.30 + 4.5, floored to 4, so 0. The 4 inside the 4.5 keeps the number positive
    // for negative angles, which the remainder needs.
    const int dir = static_cast<int>(std::floor(ang / (kPi / 2.0f) + 4.5f)) % 4;
    zchopcorner c{e, cls, dir, since};
    c.position = along;
    c.item = it;
    c.start = e;
    out.push_back(c);
    since = 0.0f;
  }
  // Closes the ring: the path after the last candidate belongs to the first. On a square of side
  // 100 started halfway along a side, the first corner has 50 and gains the trailing 50.
  if (!out.empty()) out.front().distance += since;
  return out;
}

// Thins out corners that sit too close together along the ring. Class 1 beats class 3 when both
// point the same way, class 2 beats either of them, and between equals the one farther from centre
// stays, with a tie dropping the later one. Each removal shortens the ring, so the loop ends, and
// at least one corner remains.
void mergecorners(std::vector<zchopcorner>* ring, zcoord_tag centre) {
  std::vector<zchopcorner>& r = *ring;
  const auto nearer = [&](const zchopcorner& a, const zchopcorner& b) {
    return std::hypot(a.point.x - centre.x, a.point.y - centre.y) < std::hypot(b.point.x - centre.x, b.point.y - centre.y);
  };
  bool changed = true;
  while (changed && r.size() > 1) {
    changed = false;
    for (size_t k = 0; k < r.size() && r.size() > 1; ++k) {
      const size_t prev = (k + r.size() - 1) % r.size();
      const zchopcorner& p = r[prev];
      const zchopcorner& n = r[k];
      const float d = n.distance;
      const bool same = p.direction == n.direction;
      int drop = -1;  // 0 the previous, 1 the next
      if (p.cls == 1 && n.cls == 3 && d < 114.3f && same) drop = 1;
      else if (p.cls == 3 && n.cls == 1 && d < 114.3f && same) drop = 0;
      else if ((p.cls == 1 || p.cls == 3) && n.cls == 2 && d < 38.1f) drop = 0;
      else if (p.cls == 2 && (n.cls == 1 || n.cls == 3) && d < 38.1f) drop = 1;
      else if (p.cls == n.cls && d < (p.cls == 1 ? 19.05f : p.cls == 2 ? 76.2f : 114.3f)) drop = nearer(p, n) ? 0 : 1;
      if (drop < 0) continue;
      const size_t gone = drop == 0 ? prev : k;
      // The follower takes over the removed corner's distance, so the distances still add up to
      // the whole ring: 12 and 30 become 42. This has to happen before the erase, which shifts the
      // indices.
      const size_t after = (gone + 1) % r.size();
      r[after].distance += r[gone].distance;
      r.erase(r.begin() + static_cast<long>(gone));
      changed = true;
      // Indices and distances have changed, so the scan starts again from the front.
      break;
    }
  }
}

// Looks for the sheet's extent in a fixed order: the temporary sheet, then SHEET from the current
// section, then SHEET from the root. A window of zeros means none was found, and chopknives then
// keeps the regions wherever they lie.
void chopsheetwindow(zdoc_tag* doc, zsize_tag* window, float* expand) {
  *window = {0, 0, 0, 0};
  if (doc == nullptr || doc->rootsection == nullptr) return;
  const bool wasok = msgok();
  zitemtree* temp = findsection(doc, doc->rootsection, "L1:TEMP:SHEET");
  zitemtree* sheet = temp;
  // "SHEET" is looked for from the current section first, then at the top.
  zview_tag* view = getcurview();
  zitemtree* current = view != nullptr && view->workenv.node != nullptr ? view->workenv.node : doc->workenv.node;
  if (sheet == nullptr && current != nullptr) sheet = findsection(doc, current, "SHEET");
  if (sheet == nullptr) sheet = findsection(doc, doc->rootsection, "SHEET");
  if (wasok) clearmsg();
  // An empty section has its minimum above its maximum; such an extent would be useless as a
  // window.
  if (sheet != nullptr && sheet->extent.xmin <= sheet->extent.xmax) *window = sheet->extent;
  // Finding the temporary sheet turns off lengthening at the frame, even if that sheet's extent is
  // empty.
  if (temp != nullptr && expand != nullptr) *expand = 0.0f;
}

// Takes over rules and returns a new list of knives, or null when no region qualifies.
zitem* chopknives(zitem* rules, const zsize_tag& window, const zchopsettings& s) {
  std::vector<zchopregion> regions = wasteloops(rules);
  const bool haswindow = (window.xmax - window.xmin) + (window.ymax - window.ymin) > kTol;
  std::vector<zchopregion> kept;
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  for (zchopregion& r : regions) {
    zsize_tag e{};
    itemlistextent(r.items, &e);
    // A region must lie wholly within the window. One that sticks out is dropped entirely, not
    // trimmed.
    if (haswindow && !inside(e, window)) {
      idelitemlist_impl(&r.items);
      continue;
    }
    all.xmin = std::min(all.xmin, e.xmin), all.xmax = std::max(all.xmax, e.xmax);
    all.ymin = std::min(all.ymin, e.ymin), all.ymax = std::max(all.ymax, e.ymax);
    // This copies the pointer, not the items. From here they are freed through kept, and regions
    // must not be used to free them again.
    kept.push_back(r);
  }
  if (kept.empty()) return nullptr;
  // The frame: the window's sides outside the regions, else the regions'
  // sides moved out by the gap.
  zsize_tag frame{all.xmin - s.gap, all.xmax + s.gap, all.ymin - s.gap, all.ymax + s.gap};
  if (haswindow) {
    // With the regions starting at 10 and a gap of 5, the frame starts at 5. A window from 0 moves
    // it to 0, while a window from exactly 10 leaves it at 5.
    if (window.xmin < all.xmin) frame.xmin = window.xmin;
    if (window.xmax > all.xmax) frame.xmax = window.xmax;
    if (window.ymin < all.ymin) frame.ymin = window.ymin;
    if (window.ymax > all.ymax) frame.ymax = window.ymax;
  }
  // Width plus height is never less than the diagonal, so a line of this length from a point in
  // the frame reaches across it.
  const float far = (frame.xmax - frame.xmin) + (frame.ymax - frame.ymin);
  const zcoord_tag centre{(all.xmin + all.xmax) / 2.0f, (all.ymin + all.ymax) / 2.0f};
  // Corners first, every region, then the rules behind the knives; a
  // region that breaks at none of its corners, and a hole's piece that no
  // corner breaks, is chopped by the grid.
  std::vector<std::vector<zchopcorner>> corners(kept.size());
  // corners runs parallel to kept: index k means the same region in both, and in cornered below.
  for (size_t k = 0; k < kept.size(); ++k) corners[k] = regioncorners(kept[k], kept, frame, centre, s);
  std::vector<bool> cornered;
  std::vector<zitem*> pieces;
  zitem* knives = followcornerknives(kept, corners, frame, far, s, &cornered, &pieces);
  // Only the knives laid from the corners reach the frame: the grid's stay
  // inside their regions.
  chopframeends(&knives, frame, s);
  for (size_t k = 0; k < kept.size(); ++k)
    if (!cornered[k]) iappitemlist_impl(gridchop(kept[k].items, s, far), &knives);
  for (zitem*& p : pieces) {
    iappitemlist_impl(gridchop(p, s, far), &knives);
    idelitemlist_impl(&p);
  }
  for (zchopregion& r : kept) idelitemlist_impl(&r.items);
  return knives;
}

// Lengthens knives that end on the frame and may add hooks to them. Just one end is treated; when
// both lie on the frame it is the end, not the start.
void chopframeends(zitem** knives, const zsize_tag& frame, const zchopsettings& s) {
  if (!(s.expand > 0.0f) && s.extendgiven == 0) return;
  // The decimal digits are separate switches: 112 means type 2, hooks everywhere, right side. The
  // sign is ignored.
  const int code = std::abs(static_cast<int>(s.extendcount));
  const int type = code % 10;
  const bool everywhere = (code / 10) % 10 >= 1;
  const bool rightside = (code / 100) % 10 >= 1;
  const float hooklength = s.extendlengths[0];
  const auto onframe = [&](zcoord_tag p) {
    const bool iny = p.y >= frame.ymin - 1 && p.y <= frame.ymax + 1;
    const bool inx = p.x >= frame.xmin - 1 && p.x <= frame.xmax + 1;
    return (iny && (std::fabs(p.x - frame.xmin) < 1 || std::fabs(p.x - frame.xmax) < 1)) ||
           (inx && (std::fabs(p.y - frame.ymin) < 1 || std::fabs(p.y - frame.ymax) < 1));
  };
  // Hooks are gathered apart and appended after the loop, so the walk over the knives does not
  // meet them.
  zitem* hooks = nullptr;
  for (zitem* k = *knives; k != nullptr; k = k->next) {
    if (!isstraight(k) || ashdr(k)->typecode == 99) continue;
    zgeomline& g = asline(k)->geom;
    const float len = itemlength(k);
    if (len <= kTol) continue;
    const bool atend = onframe({g.endx, g.endy});
    if (!atend && !onframe({g.startx, g.starty})) continue;
    // The treated end runs on out of the knife.
    const float out = atend ? 1.0f : -1.0f;
    const zcoord_tag d{out * (g.endx - g.startx) / len, out * (g.endy - g.starty) / len};
    zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
    if (s.expand > 0.0f) {
      p = {p.x + d.x * s.expand, p.y + d.y * s.expand};
      setgeomlineend(atend ? 1 : 0, &p, &g);
      calcitemlength(k);
    }
    if (s.extendgiven == 0 || hooklength == 0.0f) continue;
    // Unless hooks go everywhere, a knife leaving through the chosen side gets none. With expand 5
    // and the right side at 100, a level knife now ends at 105; its clearance of 5 is below 5.005,
    // so it is skipped.
    const float clearance = rightside ? std::fabs(frame.xmax - p.x) : std::fabs(p.y - frame.ymin);
    if (!everywhere && clearance < s.expand + kTol) continue;
    // The hook builder hooks a knife's end.
    if (!atend) reverseitem(k);
    zitem* made = makehookitems(k, hooklength > 0.0f ? 1 : -1, s.extendlengths[1], type, std::fabs(hooklength),
                                s.finishangle, rightside);
    clearmsg();
    for (zitem* h = made; h != nullptr; h = h->next) ashdr(h)->typecode = 99;
    iappitemlist_impl(made, &hooks);
  }
  iappitemlist_impl(hooks, knives);
}

// Consumes the knives and reports failure through the message state, which the caller has to check
// since nothing is returned.
void storechopknives(zdoc_tag* doc, zview_tag* view, float w, int mode, zitem* knives, bool named) {
  joinknives(&knives);
  zitem* main = nullptr;
  zitem* maintail = nullptr;
  zitem* later = nullptr;
  zitem* latertail = nullptr;
  const float poi = pointage(doc);
  while (knives != nullptr) {
    zitem* k = knives;
    knives = k->next;
    k->next = nullptr;
    if (itemlength(k) <= kTol) {
      ideleteitem_impl(&k);
      continue;
    }
    const bool hookitem = ashdr(k)->typecode == 99;
    ashdr(k)->typecode = kRuleKnife;
    if (k->type == ITEM_LINE) asline(k)->pointage = static_cast<int16_t>(poi);
    // Hook items wait in a second list so that they follow the knives once the two are linked. The
    // 99 mark has to be read before the code is overwritten above.
    if (hookitem) appenditemtail(k, &later, &latertail);
    else appenditemtail(k, &main, &maintail);
  }
  if (maintail != nullptr) maintail->next = later;
  else main = later;
  if (main == nullptr) {
    setmsg("UILCON");
    return;
  }
  // Splitting comes before bridging, so the bridges below are worked out from the length of each
  // separate piece.
  splitlistatcrossings(&main);
  clearmsg();
  static zbridgedata rec;
  for (zitem* k = main; k != nullptr; k = k->next) {
    if (k->type != ITEM_LINE) continue;
    const float len = itemlength(k);
    // The record is static and reused, so it is wiped for each piece; a kind still at 0 then means
    // no bridges.
    std::memset(&rec, 0, sizeof rec);
    if (mode == 2) {
      // Bridges may take up less than 80 percent of a piece. A single bridge of 6 needs a piece
      // longer than 7.5; two of 6 from the document's table need more than 15. Mode 1 sets none.
      if (w < 0.8f * len) {
        rec.kind = 1;
        rec.count = 1;
        rec.width = w;
      }
    } else if (mode != 1 && doc != nullptr) {
      const int n = bridgecountbylength(&doc->bridging, !isstraight(k), len);
      const float bw = bridgewidthbylength(&doc->bridging, len);
      if (n > 0 && 0.8f * len > static_cast<float>(n) * bw) {
        rec.kind = 1;
        rec.count = static_cast<int16_t>(n);
        rec.width = bw;
      }
    }
    setitembridges(rec.kind != 0 ? &rec : nullptr, k);
  }
  reseqlines(0, doc != nullptr ? doc->unitscale : 25.4f, &main);
  clearmsg();
  if (main == nullptr || view == nullptr || view->workenv.node == nullptr) {
    idelitemlist_impl(&main);
    setmsg("UILCON");
    return;
  }
  if (named) {
    addnamedsection(1, "CHOP", main, 0, 1);
    return;
  }
  zitemtree* t = nullptr;
  treeadditems(doc, main, 0, &t);
  if (t == nullptr) return;
  int last = 0;
  curlastitemnum(&last);
  // A sub-section goes past everything the section holds.
  const int number = std::max(lastitemnum(view->workenv.node), last) + 100;
  if (number > 30000 || number < 1) {
    ideletetree_impl(&t);
    setmsg("UILSPA");
    return;
  }
  // The undo step is opened before the section is added, and the new node is recorded afterwards,
  // so the addition falls within that step.
  openundostep(doc);
  addsectionnode(t, "CHOP", number, view->workenv.node);
  undorecordnode(doc, t);
}

// Collects the rules the view's filter lets through, or everything when filter is null. The caller
// owns the returned list, which is null when nothing fits.
zitem* gatherchoprules(zdoc_tag* doc, const zenviron* env, const zseldata* filter) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitem* rules = nullptr;
  zitem* rulestail = nullptr;
  zseldata all;
  iinitseldata_impl(&all);
  isetallselect_impl(&all);
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, kTol, filter != nullptr ? filter : &all, 0, &kIdentity, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (keepchoprule(doc, item)) {
      appenditemtail(item, &rules, &rulestail);
      // The list owns the item now. Clearing the pointer keeps the next search call from working
      // on an item that is already linked.
      item = nullptr;
      continue;
    }
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&all);
  clearmsg();
  // Beziers pass the rule test but are expanded here, before the regions are formed.
  expandbeziers(doc, &rules);
  clearmsg();
  return rules;
}

// Does the same gathering for the section and items named by the command. Unlike gatherchoprules,
// it treats a message raised during the search as failure: the partial list is deleted and the
// message is left standing.
zitem* choprulesfromcommand() {
  zdoc_tag* doc = getcurdoc();
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok() || env.node == nullptr) return nullptr;
  zseldata all;
  iinitseldata_impl(&all);
  isetallselect_impl(&all);
  zsearch* state = nullptr;
  // The command's item references, when it gives any, limit the rules.
  startcmdsearch(&env, &all, 0, &kIdentity, nullptr, 2, &state);
  zitem* rules = nullptr;
  zitem* rulestail = nullptr;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    if (keepchoprule(doc, item)) {
      appenditemtail(item, &rules, &rulestail);
      item = nullptr;
      continue;
    }
    ideleteitem_impl(&item);
  }
  // The loop can also stop on a null item while the search is still open, and the search then has
  // to be closed here.
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&all);
  if (!msgok()) {
    idelitemlist_impl(&rules);
    return nullptr;
  }
  expandbeziers(doc, &rules);
  clearmsg();
  return rules;
}

// Returns true when storing leaves no message. Each failure path clears the message state first,
// so callers learn of a failure from the result alone.
bool ichop_knives_impl(zdoc_tag* doc, zview_tag* view, const zchopsettings* s) {
  if (doc == nullptr || view == nullptr || s == nullptr || view->workenv.node == nullptr) {
    clearmsg();
    return false;
  }
  zitem* rules = gatherchoprules(doc, &view->workenv, &view->viewfilter);
  // A working copy, because looking up the sheet may set expand to zero and the caller's settings
  // are const.
  zchopsettings settings = *s;
  zsize_tag window{};
  chopsheetwindow(doc, &window, &settings.expand);
  zitem* knives = rules != nullptr ? chopknives(rules, window, settings) : nullptr;
  if (knives == nullptr) {
    clearmsg();
    return false;
  }
  storechopknives(doc, view, settings.bridgewidth, settings.bridgemode, knives);
  if (!msgok()) {
    clearmsg();
    return false;
  }
  return true;
}
