// The point checks (splits, merges, short lines, near-axis lines) and the
// over- and under-run check: detectors, updates, previews and repairs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831853f;

// The hit gets its own copy of the item, so it does not depend on the document's item staying as
// it was.
zanomalyitem* hitfor(const zcheckentry& e, float x, float y) {
  zitem* copy = icopyitem_impl(e.item);
  copy->next = nullptr;
  return newanomalyitem(e.section, copy, x, y);
}

// Appends in constant time and keeps the order of detection, which gatheranomalies depends on when
// it groups. The list frees nothing: head goes to the caller.
struct zhitlist {
  zanomalyitem* head = nullptr;
  zanomalyitem* tail = nullptr;
  void add(zanomalyitem* h) {
    h->next = nullptr;
    if (tail == nullptr) {
      head = h;
    } else {
      tail->next = h;
    }
    tail = h;
  }
};

bool straight(const zitem* item) { return item->type == ITEM_LINE && asline(item)->geom.radius <= 0.0f; }

// Fixable unless, in layout mode, every item lies inside included documents.
uint8_t fixableoutside(const zanomaly* a, const zcommanddata* data) {
  if (data->layout == 0) return 1;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next)
    if (!sectionisincluded(n->section)) return 1;
  return 0;
}

// Walks the list each time, because the gathering appends nodes without touching count.
int16_t countitems(const zanomaly* a) {
  int16_t c = 0;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) ++c;
  return c;
}

// Angles run from 0 up to a full turn, so a point straight below the centre gives 4.712 and not
// -1.571. A point on the centre itself has no angle and gets a quarter turn.
float angle0to2pi(float cx, float cy, float x, float y) {
  if (std::fabs(x - cx) < 1e-6f && std::fabs(y - cy) < 1e-6f) return 1.5707964f;
  double a = std::atan2(static_cast<double>(y) - cy, static_cast<double>(x) - cx);
  if (a < 0) a += 2.0 * M_PI;
  return static_cast<float>(a);
}

// Direction of a line or arc at a point on it.
zcoord_tag directionat(const zgeomline& g, zcoord_tag p) {
  if (g.radius <= 0.0f) {
    // A line without length has no direction. The zero vector makes angleapart answer a right
    // angle, so such a line passes as crossing steeply.
    if (g.length <= 0.0f) return {0, 0};
    return {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
  }
  // The tangent is the radius turned by a quarter, anticlockwise: at (1,0) on a unit circle around
  // the origin it is (0,1). A negative sweep runs the other way and flips it.
  zcoord_tag d{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
  if (g.sweep < 0) d = {-d.x, -d.y};
  return d;
}

float angleapart(zcoord_tag a, zcoord_tag b) {
  // The absolute value makes opposite directions count as parallel, so the result lies between 0
  // and a right angle. The limit of 1 keeps rounding from giving acos an argument outside its
  // range.
  const float dot = std::min(1.0f, std::fabs(a.x * b.x + a.y * b.y));
  return std::acos(dot);
}

// Two straight lines crossing: the crossing worked out in double precision,
// so that the pieces of both lines end at one point far from the origin too.
void exactcrossing(const zgeomline& a, const zgeomline& b, zcoord_tag* p) {
  const double ax = a.startx, ay = a.starty, adx = static_cast<double>(a.endx) - ax, ady = static_cast<double>(a.endy) - ay;
  const double bx = b.startx, by = b.starty, bdx = static_cast<double>(b.endx) - bx, bdy = static_cast<double>(b.endy) - by;
  const double den = adx * bdy - ady * bdx;
  // Parallel lines have no single crossing; the point passed in stays as it was.
  if (std::fabs(den) < 1e-12) return;
  // The share of the first line at which the crossing lies. For (0,0) to (10,0) and (4,-1) to
  // (4,1), den is 20 and t is 8 / 20 = 0.4, which gives x = 4.
  const double t = ((bx - ax) * bdy - (by - ay) * bdx) / den;
  const zcoord_tag q{static_cast<float>(ax + t * adx), static_cast<float>(ay + t * ady)};
  // Accepted only as a refinement: a result 0.05 or more away on either axis is not the crossing
  // that was found before.
  if (std::fabs(q.x - p->x) < 0.05f && std::fabs(q.y - p->y) < 0.05f) *p = q;
}

}  // namespace

// True if the list already has this item at this place, within 0.005 on both axes. Hits without an
// item are passed over.
bool hasanomalypoint(const zanomalyitem* list, const zanomalyitem* hit) {
  for (const zanomalyitem* n = list; n != nullptr; n = n->next) {
    if (n->section != hit->section || n->item == nullptr || hit->item == nullptr) continue;
    if (n->item->type != hit->item->type || getitemnumber(n->item) != getitemnumber(hit->item)) continue;
    if (std::fabs(n->x - hit->x) < kTol && std::fabs(n->y - hit->y) < kTol) return true;
  }
  return false;
}

// ---- splits

zanomalyitem* detectsplits(zcommanddata* data) {
  zcheckwalk walk(data, 1);
  const auto& all = walk.entries();
  zhitlist hits;
  std::vector<int32_t> near;
  for (size_t i = 0; i < all.size(); ++i) {
    const zcheckentry& a = all[i];
    // Written as a negation so that a length that is not a number is skipped along with the short
    // ones.
    if (!(itemlength(a.item) > 0.05f)) continue;
    walk.aroundentry(i, data->tolerance, &near);
    zanomalyitem* firstofa = nullptr;
    for (int32_t k : near) {
      const zcheckentry& b = all[static_cast<size_t>(k)];
      if (b.item == a.item) continue;
      // A crossing lies on both items (within 0.005): boxes wholly apart
      // have none. Boxes that are not finite are always tried.
      if (b.box.xmin > a.box.xmax + 4.0f * kTol || b.box.xmax < a.box.xmin - 4.0f * kTol ||
          b.box.ymin > a.box.ymax + 4.0f * kTol || b.box.ymax < a.box.ymin - 4.0f * kTol)
        continue;
      if (!(itemlength(b.item) > 0.05f)) continue;
      int16_t count = 0;
      zcoord_tag p[2];
      const zgeomline& ga = asline(a.item)->geom;
      const zgeomline& gb = asline(b.item)->geom;
      iintersect_impl(&ga, &gb, &count, &p[0], &p[1]);
      if (count == 1 && ga.radius <= 0 && gb.radius <= 0) exactcrossing(ga, gb, &p[0]);
      for (int q = 0; q < count && q < 2; ++q) {
        // A crossing at an end of A leaves nothing to split off there.
        if (!(nearestenddistance(a.item, p[q].x, p[q].y) > kTol)) continue;
        // The probe borrows A's item, so a copy is made only for a hit that is kept.
        zanomalyitem probe{a.section, a.item, p[q].x, p[q].y, 0, 0, nullptr};
        // Hits of one item come together: only A's own are compared.
        if (hasanomalypoint(firstofa, &probe)) continue;
        zanomalyitem* h = hitfor(a, p[q].x, p[q].y);
        h->atstart = 0;
        hits.add(h);
        // Hits are appended, so from this node to the end of the list there is nothing but A's
        // hits.
        if (firstofa == nullptr) firstofa = h;
      }
    }
  }
  return hits.head;
}

void updatesplit(zanomaly* a, zcommanddata* data) {
  a->count = countitems(a);
  const zanomalyitem* last = a->items;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last != nullptr) {
    // The point follows the newest hit, so the next one must lie within 0.005 of that hit and not
    // of the first.
    a->shape[0] = last->x;
    a->shape[1] = last->y;
  }
  // Far above a usual threshold, so that gatheranomalies lists the split instead of repairing it
  // during detection.
  a->value = 1e10f;
  a->fixable = fixableoutside(a, data);
}

// Cuts a copy of the first hit's item at the points of all hits in the list, so the list must
// belong to one item. The document is not touched and the pieces go to the caller; an item that is
// no line gives null.
zitem* splititemat(const zanomalyitem* first) {
  if (first == nullptr || first->item == nullptr || first->item->type != ITEM_LINE) return nullptr;
  const zlineitem* src = asline(first->item);
  const zgeomline& g = src->geom;
  zitem* pieces = nullptr;
  if (g.radius <= 0.0f) {
    std::vector<zcoord_tag> pts;
    for (const zanomalyitem* n = first; n != nullptr; n = n->next) pts.push_back({n->x, n->y});
    // The points are sorted along the axis on which the line is longer, since the other coordinate
    // may hardly change. A line that runs towards smaller values is sorted downwards, so the
    // points follow its direction.
    const bool byx = std::fabs(g.endx - g.startx) >= std::fabs(g.endy - g.starty);
    const bool up = byx ? g.endx >= g.startx : g.endy >= g.starty;
    std::stable_sort(pts.begin(), pts.end(), [&](zcoord_tag p, zcoord_tag q) {
      const float a = byx ? p.x : p.y;
      const float b = byx ? q.x : q.y;
      return up ? a < b : a > b;
    });
    // With the end added, each point closes one piece. A line from 0 to 10 with hits at 7 and 3 is
    // sorted to 3, 7, 10 and gives the pieces 0 to 3, 3 to 7 and 7 to 10.
    pts.push_back({g.endx, g.endy});
    zcoord_tag from{g.startx, g.starty};
    for (const zcoord_tag& to : pts) {
      zitem* c = icopyitem_impl(src);
      zgeomline& pg = asline(c)->geom;
      pg.startx = from.x;
      pg.starty = from.y;
      pg.endx = to.x;
      pg.endy = to.y;
      pg.length = quickdistance(from.x, from.y, to.x, to.y);
      c->next = pieces;  // listed from the item's end back to its start
      pieces = c;
      from = to;
    }
    return pieces;
  }
  // An arc starts as one whole piece, and each point cuts the piece it falls into, so the points
  // need no sorting.
  zitem* c = icopyitem_impl(src);
  c->next = nullptr;
  pieces = c;
  for (const zanomalyitem* n = first; n != nullptr; n = n->next) {
    const float ang = angle0to2pi(g.centrex, g.centrey, n->x, n->y);
    for (zitem* p = pieces; p != nullptr; p = p->next) {
      zgeomline& pg = asline(p)->geom;
      const float a0 = angle0to2pi(pg.centrex, pg.centrey, pg.startx, pg.starty);
      // The angle from the piece's start to the point, measured in the direction of the sweep.
      // With a start at 6.0, the point at 0.2 and a positive sweep it is -5.8, brought to 0.483 by
      // a full turn; a sweep of 1 is then cut into 0.483 and 0.517.
      float d = pg.sweep >= 0 ? ang - a0 : a0 - ang;
      while (d < -1e-5f) d += kTwoPi;
      while (d > kTwoPi - 1e-5f) d -= kTwoPi;
      // A point at an end of this piece or outside it cuts nothing here; the next piece is tried.
      if (d <= 1e-5f || d >= std::fabs(pg.sweep) - 1e-5f) continue;
      // Copied before the first part is shortened, so that it still has the old end and the whole
      // sweep to subtract from.
      zitem* second = icopyitem_impl(p);
      zgeomline& sg = asline(second)->geom;
      const float dir = pg.sweep >= 0 ? 1.0f : -1.0f;
      pg.endx = n->x;
      pg.endy = n->y;
      pg.sweep = dir * d;
      pg.length = std::fabs(pg.sweep) * pg.radius;
      sg.startx = n->x;
      sg.starty = n->y;
      sg.sweep = sg.sweep - dir * d;
      sg.length = std::fabs(sg.sweep) * sg.radius;
      second->next = p->next;
      p->next = second;
      break;
    }
  }
  return pieces;
}

// Writes a reference such as (:path,12.34) for item number 1234, the form findbyref reads back.
// Long paths are cut to fit the buffer.
void itemreftext(const zitemtree* section, int itemnum, char* text, int size) {
  char path[kCheckPathSize];
  nodepathtext(section, path);
  char shown[452];
  std::snprintf(shown, sizeof shown, "%s%.449s", path[0] == ':' ? "" : ":", path);
  shown[449] = '\0';
  char number[16];
  std::snprintf(number, sizeof number, "%.2f", itemnum / 100.0);
  number[9] = '\0';
  std::snprintf(text, static_cast<size_t>(size), "(%s,%s)", shown, number);
}

zitemtree* findbyref(const char* text, zenviron* env) {
  zdoc_tag* doc = getcurdoc();
  if (text == nullptr || doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const char* open = std::strchr(text, '(');
  // The last comma, so that a comma within the path does not end the path early.
  const char* comma = std::strrchr(text, ',');
  const char* close = std::strrchr(text, ')');
  if (open == nullptr || comma == nullptr || close == nullptr || comma < open || close < comma) return nullptr;
  const int len = static_cast<int>(comma - open - 1);
  float value = 0;
  char number[32] = {};
  std::memcpy(number, comma + 1, std::min<size_t>(static_cast<size_t>(close - comma - 1), sizeof number - 1));
  if (std::sscanf(number, "%f", &value) != 1) return nullptr;
  // The small addition makes up for rounding: if 12.34 times 100 comes out just under 1234, the
  // cast would otherwise give 1233.
  const int itemnum = static_cast<int>(value * 100.0f + 0.1f);
  zenviron from;
  initenviron(doc, doc->rootsection, &from);
  char code[6] = {' '};
  lookupsection(len, open + 1, &from, env, code);
  if (code[0] != ' ' || env->node == nullptr) {
    // A section that cannot be found is no error for the caller, so the message of the lookup is
    // taken back.
    clearmsg();
    return nullptr;
  }
  zitemtree* found = nullptr;
  finditembynum(env->node, itemnum, &found);
  return found;
}

// Owns the pieces from the start and frees them if the item is not found. Otherwise the item is
// replaced in the given document and view, and the current ones are restored at the end.
bool replacebysplit(zdoc_tag* doc, zview_tag* view, const char* text, zitem* pieces) {
  zenviron env;
  zitemtree* node = findbyref(text, &env);
  if (node == nullptr || node->kind != TREE_LEAF) {
    idelitemlist_impl(&pieces);
    return false;
  }
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  // Kept aside because the node is gone once the item is deleted, while the replacement still
  // needs its number.
  const int n = node->firstnum;
  undosaveitem(doc, &env, n);
  deleteitembynum(env.node, n);
  // Two or more pieces do not fit under one number, so they go into a tree of their own, which
  // takes the item's place: item 1200 becomes node W1200. A single piece simply takes over the old
  // number.
  if (pieces != nullptr && pieces->next != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(doc, pieces, 0, &tree);
    if (tree != nullptr) {
      char name[16];
      std::snprintf(name, sizeof name, "W%d", n);
      addsectionnode(tree, name, n, env.node);
      undorecordnode(doc, tree);
    }
  } else if (pieces != nullptr) {
    asline(pieces)->itemnum = static_cast<uint16_t>(n);
    additemnode(doc, pieces, env.node, nullptr);
    undorecordenvitem(doc, &env, n);
  }
  setcurdoc(saveddoc);
  setcurview(savedview);
  return true;
}

// Looks at the first hit only for the section and the item, as regroupsplits has put the hits of
// one item together. An item in an included document is left alone, and done keeps a second run
// from splitting again.
void repairsplit(zanomaly* a, zcommanddata*) {
  if (a->done != 0 || a->items == nullptr) return;
  if (sectionisincluded(a->items->section)) return;
  zitem* pieces = splititemat(a->items);
  char text[kCheckPathSize + 32];
  itemreftext(a->items->section, getitemnumber(a->items->item), text, sizeof text);
  replacebysplit(getcurdoc(), getcurview(), text, pieces);
  a->done = 1;
}

// ---- merges

zanomalyitem* detectmerges(zcommanddata* data, float search) {
  zcheckwalk walk(data, 2);
  const auto& all = walk.entries();
  const float d = 2.0f * data->tolerance;
  // search widens or narrows only the choice of neighbours. The distance at which ends count as
  // meeting stays twice the tolerance, and a negative search uses that for both.
  const float reach = search >= 0 ? search : d;
  zhitlist hits;
  std::vector<int32_t> near;
  for (size_t i = 0; i < all.size(); ++i) {
    const zcheckentry& a = all[i];
    zcoord_tag s, e;
    checkitemends(a.item, &s, &e);
    // An item shorter than the join distance has both ends at the same place, so it gives one hit
    // at its middle. chainstart marks it for updatemerge, which counts such hits twice, and for
    // repairmerge, which deletes the item.
    if (itemlength(a.item) < d) {
      zanomalyitem* h = hitfor(a, (s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f);
      h->chainstart = 1;
      hits.add(h);
      continue;
    }
    bool marks[2] = {false, false};
    const zcoord_tag ends[2] = {s, e};
    walk.aroundentry(i, reach, &near);
    // An end of B within d of an end lies in B's box; a box that is not
    // finite is always measured.
    const float margin = d + 4.0f * kTol;
    auto far = [&](const zsize_tag& box, zcoord_tag p) {
      return p.x < box.xmin - margin || p.x > box.xmax + margin || p.y < box.ymin - margin ||
             p.y > box.ymax + margin;
    };
    for (int32_t k : near) {
      const zcheckentry& b = all[static_cast<size_t>(k)];
      if (b.item == a.item) continue;
      // One near end of another item is enough to mark an end of A; marked ends are not measured
      // again.
      for (int j = 0; j < 2; ++j)
        if (!marks[j] && !far(b.box, ends[j]) && nearestenddistance(b.item, ends[j].x, ends[j].y) < d)
          marks[j] = true;
      if (marks[0] && marks[1]) break;
    }
    for (int j = 0; j < 2; ++j)
      if (marks[j]) hits.add(hitfor(a, ends[j].x, ends[j].y));
  }
  return hits.head;
}

void updatemerge(zanomaly* a, zcommanddata* data) {
  a->count = countitems(a);
  double sx = 0, sy = 0;
  int counted = 0;
  const zlineitem* horiz = nullptr;
  const zlineitem* vert = nullptr;
  float hlen = 0.005f, vlen = 0.005f;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    const float len = itemlength(n->item);
    if (!(len > 0.05f)) continue;
    // A hit that stands for both ends of its item weighs as much as two single ends.
    const int w = n->chainstart != 0 ? 2 : 1;
    sx += w * static_cast<double>(n->x);
    sy += w * static_cast<double>(n->y);
    counted += w;
    if (straight(n->item)) {
      const zgeomline& g = asline(n->item)->geom;
      if (std::fabs(g.starty - g.endy) <= 0.005f && len > hlen) {
        hlen = len;
        horiz = asline(n->item);
      }
      if (std::fabs(g.startx - g.endx) <= 0.005f && len > vlen) {
        vlen = len;
        vert = asline(n->item);
      }
    }
  }
  if (counted == 0) {
    // Nothing long enough to say where the ends meet: the hits' own middle
    // keeps the anomaly where they are, so that the next tiny item there
    // joins it wherever the pile lies.
    double mx = 0, my = 0;
    int n = 0;
    for (const zanomalyitem* h = a->items; h != nullptr; h = h->next, ++n) {
      mx += h->x;
      my += h->y;
    }
    if (n > 0) {
      a->shape[0] = static_cast<float>(mx / n);
      a->shape[1] = static_cast<float>(my / n);
    }
    // High enough to pass a usual threshold, so a pile of tiny items is listed. One alone is still
    // dropped, as mergevalid asks for two.
    a->value = 1e7f;
    return;
  }
  a->shape[0] = static_cast<float>(sx / counted);
  a->shape[1] = static_cast<float>(sy / counted);
  // The longest horizontal line dictates y and the longest vertical one x, so that the repair does
  // not tilt them. A horizontal end at (0,0.02) and a vertical one at (0.01,0) meet at (0.01,0.02)
  // and not at their mean.
  if (horiz != nullptr) a->shape[1] = horiz->geom.starty;
  if (vert != nullptr) a->shape[0] = vert->geom.startx;
  if (data->layout != 0) {
    int inside = 0;
    int singles = 0;
    const zanomalyitem* one = nullptr;
    for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
      if (!(itemlength(n->item) > 0.05f) || !sectionisincluded(n->section)) continue;
      inside += n->chainstart != 0 ? 2 : 1;
      ++singles;
      one = n;
    }
    // Measured afresh after every hit: one from outside that comes later
    // makes the anomaly repairable again.
    a->fixable = inside == counted ? 0 : 1;
    // Repairs cannot move an item of an included document. If just one is involved, the others
    // have to come to its end, so its hit becomes the point.
    if (inside != counted && singles == 1) {
      a->shape[0] = one->x;
      a->shape[1] = one->y;
    }
  }
  float worst = 0;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next)
    worst = std::max(worst, quickdistance(n->x, n->y, a->shape[0], a->shape[1]));
  // Hits join at up to twice the tolerance but may move by no more than the tolerance itself: two
  // ends 1.5 tolerances apart meet halfway at 0.75 each. If one lies farther off, the value of 0
  // fails mergevalid and the anomaly is dropped.
  a->value = worst > data->tolerance ? 0.0f : worst;
}

// Shows what the repair would do on copies, which the caller receives, and leaves the document
// unchanged. Items the repair would delete are left out.
zitem* mergepreview(zanomaly* a) {
  zitem* list = nullptr;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    if (!(itemlength(n->item) > 0.05f) || n->chainstart != 0) continue;
    zitem* c = icopyitem_impl(n->item);
    c->next = nullptr;
    // Not turned back after the move, as moveanomalyend does, because these copies serve only for
    // display.
    if (n->atstart == 0) reverseitem(c);
    const zcoord_tag p{a->shape[0], a->shape[1]};
    imovestpt_impl(getcurdoc(), &p, c);
    static_cast<zitemhdr*>(c)->typecode = a->fixable != 0 ? 83 : 84;
    appenditem(&list, c);
  }
  return list;
}

// Tiny items and those with both ends at the point are deleted, the others moved to it. Each call
// finds its item afresh by number, so an item with two hits gets its second move on top of the
// first.
void repairmerge(zanomaly* a, zcommanddata*) {
  if (a->done != 0) return;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    if (itemlength(n->item) < 0.05f || n->chainstart != 0) {
      deleteanomalyitem(n);
    } else {
      moveanomalyend(n, {a->shape[0], a->shape[1]});
    }
  }
  a->done = 1;
}

// ---- short lines

zanomalyitem* detectshortlines(zcommanddata* data) {
  zcheckwalk walk(data, 2);
  const auto& all = walk.entries();
  zhitlist hits;
  std::vector<int32_t> near;
  for (size_t i = 0; i < all.size(); ++i) {
    const zcheckentry& a = all[i];
    zcoord_tag s, e;
    checkitemends(a.item, &s, &e);
    bool freeend[2] = {true, true};
    const zcoord_tag ends[2] = {s, e};
    // If the ends coincide, the neighbours are not asked and both ends count as free. The length
    // test below still rules out a long closed arc.
    if (std::fabs(s.x - e.x) >= kTol || std::fabs(s.y - e.y) >= kTol) {
      walk.aroundentry(i, data->tolerance, &near);
      for (int32_t k : near) {
        const zcheckentry& b = all[static_cast<size_t>(k)];
        if (b.item == a.item) continue;
        for (int j = 0; j < 2; ++j)
          if (freeend[j] && nearestenddistance(b.item, ends[j].x, ends[j].y) <= kTol) freeend[j] = false;
        if (!freeend[0] && !freeend[1]) break;
      }
    }
    // One free end is enough. A short line with neighbours at both ends belongs to a contour and
    // is not reported.
    const int j = freeend[0] ? 0 : (freeend[1] ? 1 : -1);
    if (j < 0) continue;
    if (!(itemlength(a.item) < data->tolerance)) continue;
    zanomalyitem* h = hitfor(a, ends[j].x, ends[j].y);
    // The hit is placed at the middle of the line, not at its free end.
    h->x = (s.x + e.x) / 2.0f;
    h->y = (s.y + e.y) / 2.0f;
    hits.add(h);
  }
  return hits.head;
}

void updateshort(zanomaly* a, zcommanddata* data) {
  a->count = countitems(a);
  if (a->items != nullptr) {
    // These hits are never joined, so the first item is the whole anomaly and its length is the
    // value.
    a->value = itemlength(a->items->item);
    a->shape[0] = a->items->x;
    a->shape[1] = a->items->y;
  }
  a->fixable = fixableoutside(a, data);
}

void repairshort(zanomaly* a, zcommanddata*) {
  if (a->done != 0 || a->fixable == 0) return;
  deleteanomalyitems(a->items);
  a->done = 1;
}

// ---- near-axis lines

zanomalyitem* detectnearaxis(zcommanddata* data, int walkmode) {
  zcheckwalk walk(data, walkmode);
  zhitlist hits;
  for (const zcheckentry& a : walk.entries()) {
    zcoord_tag s, e;
    checkitemends(a.item, &s, &e);
    // The offset from the nearer axis. For (0,0) to (10,0.02) it is 0.02, which counts with a
    // tolerance of 0.05 and a threshold of 0. Offsets up to 0.005 pass as exact, whatever the
    // threshold.
    const float m = std::min(std::fabs(s.y - e.y), std::fabs(s.x - e.x));
    if (!(std::max(data->threshold, kTol) < m && m < data->tolerance)) continue;
    const float len = itemlength(a.item);
    zcoord_tag d{0, 0};
    if (!(len < kTol)) d = {(e.x - s.x) / len, (e.y - s.y) / len};
    const float ax = std::acos(std::min(1.0f, std::fabs(d.x)));
    const float ay = std::acos(std::min(1.0f, std::fabs(d.y)));
    // A small offset alone could also come from a short, steep line, so the direction must lie
    // close to one of the axes too. In the example above the angle to the x axis is about 0.002.
    if (!(ax < data->angle || ay < data->angle)) continue;
    zanomalyitem* h = hitfor(a, s.x, s.y);
    h->atstart = 1;
    hits.add(h);
  }
  return hits.head;
}

void updatenearaxis(zanomaly* a, zcommanddata*) {
  a->count = countitems(a);
  // There is no repair for this kind, so it is marked as not fixable in any layout.
  a->fixable = 0;
  if (a->items == nullptr) {
    a->value = 1e10f;
    return;
  }
  zcoord_tag s, e;
  checkitemends(a->items->item, &s, &e);
  a->value = std::min(std::fabs(s.y - e.y), std::fabs(s.x - e.x));
  a->shape[0] = (s.x + e.x) / 2.0f;
  a->shape[1] = (s.y + e.y) / 2.0f;
}

// ---- over- and under-runs

namespace {

// Crossings of the two geometric lines taken whole.
int crosswhole(const zgeomline& a, const zgeomline& b, zcoord_tag* p) {
  // The intersection runs on a shared stage: the inputs must be set before the call, and the
  // results read before anything else uses it. Both lines count as unbounded, which finds
  // crossings beyond their ends.
  intstage.linea = a;
  intstage.lineb = b;
  intstage.tol = kTol;
  intstage.unbounda = 1;
  intstage.unboundb = 1;
  intstage.count = 0;
  intstaged();
  if (intstage.count <= 0) return 0;
  p[0] = intstage.pta1;
  p[1] = intstage.pta2;
  return std::min<int>(intstage.count, 2);
}

bool onitem(const zgeomline& g, zcoord_tag p) {
  zcoord_tag foot;
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &foot, &pos, &sd);
  // Needs both the distance from the geometry and the position along it, since the foot of a point
  // may lie beyond the item's ends.
  return std::fabs(sd) < kTol && pos >= -kTol && pos <= g.length + kTol;
}

float distanceto(const zitem* item, zcoord_tag p) {
  zcoord_tag foot;
  float pos = 0, d = 1e10f;
  if (!projpointitem(p, item, &foot, &pos, &d)) return 1e10f;
  return std::fabs(d);
}

struct zendbest {
  // Turns false when another item already meets this end, after which no candidate matters. A
  // distance of 1e10 means that none has been found yet.
  bool open = true;
  float cross = 1e10f;
  zcoord_tag crosspt{};
  zgeomline crossgeom{};
  float foot = 1e10f;
  zcoord_tag footpt{};
  zgeomline footgeom{};
};

}  // namespace

// Crossing points for both ends of A with their distances.
bool overrunpoints(const zitem* a, const zitem* b, zcoord_tag* pts, float* dist, float tol) {
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  zcoord_tag p[2];
  const int n = crosswhole(ga, gb, p);
  zcoord_tag usable[2];
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (onitem(ga, p[k]) || onitem(gb, p[k])) usable[count++] = p[k];
  if (count == 0) return false;
  const zcoord_tag ends[2] = {{ga.startx, ga.starty}, {ga.endx, ga.endy}};
  for (int k = 0; k < count; ++k) {
    float d = distanceto(b, usable[k]);
    if (d < tol) d = 0;
    for (int j = 0; j < 2; ++j) {
      // The larger of two distances, from A's end to the crossing and from the crossing to B. A
      // crossing 0.04 from the end but 0.3 beyond B's end counts as 0.3, so extending A alone is
      // not offered when B would not be there. Gaps at B below tol count as nothing.
      const float dj = std::max(d, quickdistance(ends[j].x, ends[j].y, usable[k].x, usable[k].y));
      if (k == 0 || dj < dist[j]) {
        dist[j] = dj;
        pts[j] = usable[k];
      }
    }
  }
  return true;
}

// Drops a perpendicular from each end of A onto B. Feet closer than margin to B's ends are
// refused, and for a refused end the point stays unset and the distance is 1e10.
bool underrunpoints(const zitem* a, const zitem* b, zcoord_tag* pts, float* dist, float margin) {
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  const zcoord_tag ends[2] = {{ga.startx, ga.starty}, {ga.endx, ga.endy}};
  bool any = false;
  for (int j = 0; j < 2; ++j) {
    zcoord_tag foot;
    float pos = 0, sd = 0;
    iprojpoint_impl(ends[j], &gb, &foot, &pos, &sd);
    if (pos > margin && pos < gb.length - margin) {
      dist[j] = std::fabs(quickdistance(ends[j].x, ends[j].y, foot.x, foot.y));
      pts[j] = foot;
      any = true;
    } else {
      dist[j] = 1e10f;
    }
  }
  return any;
}

// Treats each end of A on its own: neighbours may close it or offer a crossing or a foot, and the
// nearest of each sort is kept. The choice falls only after all neighbours have been seen, because
// a late one can still close the end.
zanomalyitem* detectoverruns(zcommanddata* data) {
  zcheckwalk walk(data, 1);
  const auto& all = walk.entries();
  const float tol = data->tolerance;
  zhitlist hits;
  std::vector<int32_t> near;
  for (size_t i = 0; i < all.size(); ++i) {
    const zcheckentry& a = all[i];
    const zgeomline& ga = asline(a.item)->geom;
    const zcoord_tag ends[2] = {{ga.startx, ga.starty}, {ga.endx, ga.endy}};
    zendbest best[2];
    walk.aroundentry(i, tol, &near);
    // An item can close an end, or give it a crossing or a foot that is
    // kept, only from within twice the tolerance of it (a crossing within the
    // tolerance of both); one whose box is farther from both ends changes
    // nothing. A box that is not finite is never passed over.
    const float reach = 2.0f * tol + 4.0f * kTol;
    auto far = [&](const zsize_tag& box, zcoord_tag p) {
      return p.x < box.xmin - reach || p.x > box.xmax + reach || p.y < box.ymin - reach || p.y > box.ymax + reach;
    };
    for (int32_t k : near) {
      if (!best[0].open && !best[1].open) break;
      const zcheckentry& b = all[static_cast<size_t>(k)];
      if (b.item == a.item) continue;
      if (far(b.box, ends[0]) && far(b.box, ends[1])) continue;
      zcoord_tag bs, be;
      checkitemends(b.item, &bs, &be);
      bool touched = false;
      for (int j = 0; j < 2; ++j) {
        const bool at = (std::fabs(ends[j].x - bs.x) < kTol && std::fabs(ends[j].y - bs.y) < kTol) ||
                        (std::fabs(ends[j].x - be.x) < kTol && std::fabs(ends[j].y - be.y) < kTol);
        if (at) {
          best[j].open = false;
          touched = true;
        }
      }
      // An item that shares an end with A is connected to it and gives no candidate for A's other
      // end either.
      if (touched) continue;
      zcoord_tag cp[2], fp[2];
      float cd[2] = {1e10f, 1e10f}, fd[2] = {1e10f, 1e10f};
      const bool crossed = overrunpoints(a.item, b.item, cp, cd, tol);
      const bool footed = underrunpoints(a.item, b.item, fp, fd, 1.5f * tol);
      const zgeomline& gb = asline(b.item)->geom;
      for (int j = 0; j < 2; ++j) {
        if (!best[j].open) continue;
        if (crossed) {
          // The end already lies on the crossing, so it neither overruns nor falls short.
          if (cd[j] < kTol) {
            best[j].open = false;
            continue;
          }
          if (cd[j] < best[j].cross &&
              angleapart(directionat(ga, ends[j]), directionat(gb, cp[j])) > data->angle) {
            best[j].cross = cd[j];
            best[j].crosspt = cp[j];
            best[j].crossgeom = gb;
          }
        }
        if (footed && fd[j] < best[j].foot) {
          best[j].foot = fd[j];
          best[j].footpt = fp[j];
          best[j].footgeom = gb;
        }
      }
    }
    for (int j = 0; j < 2; ++j) {
      if (!best[j].open) continue;
      zcoord_tag at{};
      bool hit = false;
      // A crossing within the tolerance is preferred to a foot, even to a nearer one. The foot's
      // angle is tested only here, for the nearest foot alone.
      if (best[j].cross < tol) {
        at = best[j].crosspt;
        hit = true;
      } else if (best[j].foot < tol &&
                 angleapart(directionat(ga, ends[j]), directionat(best[j].footgeom, best[j].footpt)) >
                     data->angle) {
        at = best[j].footpt;
        hit = true;
      }
      if (!hit) continue;
      zanomalyitem* h = hitfor(a, at.x, at.y);
      // Tells updateoverrun and repairoverrun which end of the item the point belongs to.
      h->atstart = j == 0 ? 1 : 0;
      h->chainstart = 0;
      hits.add(h);
    }
  }
  return hits.head;
}

void updateoverrun(zanomaly* a, zcommanddata* data) {
  a->count = countitems(a);
  a->fixable = fixableoutside(a, data);
  double sum = 0;
  int n = 0;
  const zanomalyitem* last = nullptr;
  for (const zanomalyitem* h = a->items; h != nullptr; h = h->next) {
    zcoord_tag s, e;
    checkitemends(h->item, &s, &e);
    const zcoord_tag end = h->atstart != 0 ? s : e;
    // The hit's point is the target and the end is where the item stops now, so the value is the
    // mean correction: ends 0.04 and 0.06 away give 0.05.
    sum += quickdistance(h->x, h->y, end.x, end.y);
    ++n;
    last = h;
  }
  if (last != nullptr) {
    a->shape[0] = last->x;
    a->shape[1] = last->y;
  }
  a->value = n > 0 ? static_cast<float>(sum / n) : 0.0f;
}

void repairoverrun(zanomaly* a, zcommanddata*) {
  if (a->done != 0) return;
  // The ends all go to the anomaly's one point and not each to its own crossing, so that they meet
  // exactly afterwards.
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) moveanomalyend(n, {a->shape[0], a->shape[1]});
  a->done = 1;
}
