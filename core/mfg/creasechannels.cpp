// Crease channels and the CC5 stage: the tool paths of a group are cut back
// to the parts outside the channels around its creases, and the outline of
// every channel is joined with them into one path followed from the
// rightmost point; what the path does not use comes out on its own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/mfg/tablefilters.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/outstages.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 0.005f;
// Pieces shorter than this are thrown away after cutting.
constexpr float kShortest = 0.0127f;

// One channel covers the points within the half width of a straight chord, so it has round caps at
// both ends. The half width is kept once in the set, and box already includes it.
struct zcreasechannel {
  zsize_tag box;
  float x1, y1;   // start of the chord
  float cx, cy;   // unit direction
  float length;
};

}  // namespace

// All channels of one group, with a grid that finds those near an extent. The cells hold indices
// into channels, so they go out of date when a channel is added; gridready is cleared then.
struct zcreasechannelset {
  float w = 0.0f;
  std::vector<zcreasechannel> channels;
  // Grid over the channels' boxes, built on the first query.
  bool gridready = false;
  zsize_tag bounds{};
  int nx = 0, ny = 0;
  float cellw = 1.0f, cellh = 1.0f;
  std::vector<std::vector<int>> cells;
  // For each channel, the number of the last query that returned it.
  std::vector<uint32_t> stamp;
  uint32_t querystamp = 0;
};

namespace {

void buildgrid(zcreasechannelset* s) {
  s->gridready = true;
  s->cells.clear();
  if (s->channels.empty()) return;
  zsize_tag b = s->channels[0].box;
  for (const zcreasechannel& c : s->channels) unionextent(&c.box, &b);
  s->bounds = b;
  const int n = static_cast<int>(s->channels.size());
  // The grid has about as many cells as channels: 100 channels give 10 by 10. The side is held
  // between 1 and 512.
  const int side = std::max(1, std::min(512, static_cast<int>(std::sqrt(static_cast<double>(n)))));
  s->nx = s->ny = side;
  // The lower limit avoids dividing by zero when the boxes have no width.
  s->cellw = std::max((b.xmax - b.xmin) / side, 1e-3f);
  s->cellh = std::max((b.ymax - b.ymin) / side, 1e-3f);
  s->cells.assign(static_cast<size_t>(side * side), {});
  s->stamp.assign(s->channels.size(), 0);
  for (int i = 0; i < n; ++i) {
    const zsize_tag& e = s->channels[static_cast<size_t>(i)].box;
    // The clamp is needed at the far edge: with bounds 100 wide and 10 columns, xmax 100 gives
    // index 10, which becomes 9. A channel is entered in every cell its box touches.
    const int x0 = std::clamp(static_cast<int>((e.xmin - b.xmin) / s->cellw), 0, side - 1);
    const int x1 = std::clamp(static_cast<int>((e.xmax - b.xmin) / s->cellw), 0, side - 1);
    const int y0 = std::clamp(static_cast<int>((e.ymin - b.ymin) / s->cellh), 0, side - 1);
    const int y1 = std::clamp(static_cast<int>((e.ymax - b.ymin) / s->cellh), 0, side - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) s->cells[static_cast<size_t>(y * side + x)].push_back(i);
  }
}

// The channels whose boxes may meet the extent, each once.
void nearchannels(zcreasechannelset* s, const zsize_tag& e, std::vector<int>* out) {
  // Builds the grid on demand and reads the cells under the extent. The results come in cell order
  // and may include channels that only lie near, so callers still have to test them exactly.
  out->clear();
  if (!s->gridready) buildgrid(s);
  if (s->channels.empty()) return;
  const zsize_tag& b = s->bounds;
  if (e.xmax < b.xmin || e.xmin > b.xmax || e.ymax < b.ymin || e.ymin > b.ymax) return;
  // A fresh number for each query makes old stamps invalid without clearing them. When the counter
  // wraps to 0 they are cleared once, because 0 means not returned yet.
  if (++s->querystamp == 0) {
    std::fill(s->stamp.begin(), s->stamp.end(), 0);
    s->querystamp = 1;
  }
  const int x0 = std::clamp(static_cast<int>((e.xmin - b.xmin) / s->cellw), 0, s->nx - 1);
  const int x1 = std::clamp(static_cast<int>((e.xmax - b.xmin) / s->cellw), 0, s->nx - 1);
  const int y0 = std::clamp(static_cast<int>((e.ymin - b.ymin) / s->cellh), 0, s->ny - 1);
  const int y1 = std::clamp(static_cast<int>((e.ymax - b.ymin) / s->cellh), 0, s->ny - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      for (int i : s->cells[static_cast<size_t>(y * s->nx + x)]) {
        if (s->stamp[static_cast<size_t>(i)] == s->querystamp) continue;
        s->stamp[static_cast<size_t>(i)] = s->querystamp;
        out->push_back(i);
      }
}

bool inbox(const zsize_tag& b, float x, float y) { return x >= b.xmin && x <= b.xmax && y >= b.ymin && y <= b.ymax; }

// World point of channel coordinates (u across to the right, v along).
zcoord_tag toworld(const zcreasechannel& c, float u, float v) {
  // For a channel along +x, u = 1 gives a point one unit lower in y, which is the right side.
  return {c.x1 + v * c.cx + u * c.cy, c.y1 + v * c.cy - u * c.cx};
}

// The four boundary pieces: right side, far cap, left side, near cap.
void boundary(const zcreasechannel& c, float w, zgeomline out[4]) {
  auto line = [](zgeomline* g, zcoord_tag a, zcoord_tag b, float len) {
    *g = zgeomline{len, -1.0f, a.x, a.y, b.x, b.y, 0, 0, 0};
  };
  auto arc = [&](zgeomline* g, zcoord_tag centre, zcoord_tag a, zcoord_tag b) {
    *g = zgeomline{static_cast<float>(kPi) * w, w, a.x, a.y, b.x, b.y, centre.x, centre.y, static_cast<float>(kPi)};
  };
  const float l = c.length;
  // The four pieces form a closed counter-clockwise loop, each starting where the one before ends.
  // Lines are marked by radius -1, the caps are half turns of +pi.
  line(&out[0], toworld(c, w, 0), toworld(c, w, l), l);
  arc(&out[1], toworld(c, 0, l), toworld(c, w, l), toworld(c, -w, l));
  line(&out[2], toworld(c, -w, l), toworld(c, -w, 0), l);
  arc(&out[3], toworld(c, 0, 0), toworld(c, -w, 0), toworld(c, w, 0));
}

// The box is the cheap first test; then come the straight part and the two end circles. For a
// chord from (0,0) to (10,0) and w 1, the point (10.5,0.5) is 0.71 from the end and inside, while
// (10.9,0.9) is 1.27 away and outside, although the box holds it.
bool insidechannel(const zcreasechannel& c, float w, float px, float py) {
  if (!inbox(c.box, px, py)) return false;
  const float u = (px - c.x1) * c.cy - (py - c.y1) * c.cx;
  const float v = (px - c.x1) * c.cx + (py - c.y1) * c.cy;
  if (v >= 0.0f && v <= c.length && std::fabs(u) <= w) return true;
  if (std::hypot(px - c.x1, py - c.y1) <= w) return true;
  const float ex = c.x1 + c.length * c.cx, ey = c.y1 + c.length * c.cy;
  return std::hypot(px - ex, py - ey) <= w;
}

// Position of a point along the item: distance along a line, angle swept
// from the start for an arc.
double positionon(const zgeomline& g, zcoord_tag p) {
  // Distances and angles are not comparable with each other, but the values are only used to sort
  // points on one item.
  if (g.radius < 0.0f) {
    const double dx = g.endx - g.startx, dy = g.endy - g.starty;
    const double l = std::hypot(dx, dy);
    if (l < 1e-12) return 0.0;
    return ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l;
  }
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  // The difference is turned into the direction of the sweep: from a start at 170 degrees
  // counter-clockwise, a point at -170 gives -340 and then 20 degrees.
  double a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
  if (g.sweep >= 0.0f) {
    while (a < 0.0) a += 2.0 * kPi;
  } else {
    while (a > 0.0) a -= 2.0 * kPi;
  }
  return std::fabs(a);
}

// The piece of the item between two of its points.
zgeomline piece(const zgeomline& g, zcoord_tag a, zcoord_tag b, zcoord_tag* middle) {
  // The copy keeps the centre, radius and other fields; only the ends, sweep and length change.
  // The middle is returned so that the caller can test on which side of a channel the piece lies.
  zgeomline p = g;
  p.startx = a.x;
  p.starty = a.y;
  p.endx = b.x;
  p.endy = b.y;
  if (g.radius < 0.0f) {
    p.length = std::hypot(b.x - a.x, b.y - a.y);
    *middle = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    return p;
  }
  const double a0 = std::atan2(a.y - g.centrey, a.x - g.centrex);
  double s = std::atan2(b.y - g.centrey, b.x - g.centrex) - a0;
  // Coinciding ends could mean no arc or a full one. The sweep of the item decides: a full circle
  // stays whole, everything else becomes length 0.
  if (std::hypot(b.x - a.x, b.y - a.y) < kTol) {
    s = std::fabs(g.sweep) >= 2.0 * kPi - 1e-4 ? g.sweep : 0.0;
  } else if (g.sweep >= 0.0f) {
    while (s <= 0.0) s += 2.0 * kPi;
    while (s > 2.0 * kPi) s -= 2.0 * kPi;
  } else {
    while (s >= 0.0) s -= 2.0 * kPi;
    while (s < -2.0 * kPi) s += 2.0 * kPi;
  }
  p.sweep = static_cast<float>(s);
  p.length = static_cast<float>(std::fabs(s) * g.radius);
  const double am = a0 + s * 0.5;
  *middle = {static_cast<float>(g.centrex + g.radius * std::cos(am)),
             static_cast<float>(g.centrey + g.radius * std::sin(am))};
  return p;
}

}  // namespace

zcreasechannelset* newcreasechannels(float halfwidth) {
  auto* s = new zcreasechannelset;
  s->w = halfwidth;
  return s;
}

// Only the values are taken from the item, which stays with the caller. An arc is represented by
// the chord between its ends.
void addcreasechannel(zcreasechannelset* s, const zitem* item) {
  const zgeomline& g = asline(item)->geom;
  zcreasechannel c{};
  const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
  c.x1 = g.startx;
  c.y1 = g.starty;
  c.length = l;
  if (l >= kTol) {
    c.cx = (g.endx - g.startx) / l;
    c.cy = (g.endy - g.starty) / l;
  }
  // The box is widened by the half width so that it also covers the sides and caps.
  segmentextent(&g, &c.box);
  expandextent(&c.box, s->w, &c.box);
  s->channels.push_back(c);
  s->gridready = false;
}

// A missing set counts as having no channels.
int creasechannelcount(const zcreasechannelset* s) { return s != nullptr ? static_cast<int>(s->channels.size()) : 0; }

void freecreasechannels(zcreasechannelset** s) {
  delete *s;
  *s = nullptr;
}

// Cuts each line item where it crosses a channel boundary and keeps the pieces outside all
// channels, or those inside when keepinside is set. The old items are freed and the list is
// replaced by new ones in the same order.
void clippathstochannels(zcreasechannelset* s, int keepinside, zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  std::vector<int> near;
  std::vector<std::pair<double, zcoord_tag>> points;
  zitem* item = *list;
  *list = nullptr;
  while (item != nullptr) {
    zitem* next = item->next;
    item->next = nullptr;
    // Items other than lines are deleted, not passed on.
    if (item->type != ITEM_LINE) {
      ideleteitem_impl(&item);
      item = next;
      continue;
    }
    const zgeomline& g = asline(item)->geom;
    zsize_tag e;
    segmentextent(&g, &e);
    nearchannels(s, e, &near);
    points.clear();
    for (int i : near) {
      const zcreasechannel& c = s->channels[static_cast<size_t>(i)];
      const bool touches = g.radius < 0.0f ? segmentinextent(&g, &c.box) : segmentnearextent(&g, &c.box);
      if (!touches) continue;
      zgeomline bounds[4];
      boundary(c, s->w, bounds);
      for (const zgeomline& b : bounds) {
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        // A crossing at the corner of two boundary pieces may be found twice. That only makes a
        // piece of almost no length, which is skipped below.
        intwithin(&g, &b, kTol, &count, &p1, &p2);
        if (count >= 1) points.emplace_back(positionon(g, p1), p1);
        if (count >= 2) points.emplace_back(positionon(g, p2), p2);
      }
    }
    // The crossings were collected channel by channel and must be put in order along the item
    // before they can bound pieces.
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Crossings at 3 and 6 on a line of length 10 give the pieces 0 to 3, 3 to 6 and 6 to 10. If
    // the channel covers 3 to 6, keepinside 0 leaves the first and last.
    std::vector<zcoord_tag> cuts;
    cuts.push_back({g.startx, g.starty});
    for (const auto& p : points) cuts.push_back(p.second);
    cuts.push_back({g.endx, g.endy});
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      zcoord_tag mid;
      const zgeomline pg = piece(g, cuts[k], cuts[k + 1], &mid);
      // Written as a negation so that a length that is not a number is dropped as well.
      if (!(pg.length >= kShortest)) continue;
      // No boundary crossing lies within a piece, so its middle stands for all of it. The earlier
      // contents of near are no longer needed and are overwritten.
      nearchannels(s, zsize_tag{mid.x, mid.x, mid.y, mid.y}, &near);
      bool inside = false;
      for (int i : near)
        if (insidechannel(s->channels[static_cast<size_t>(i)], s->w, mid.x, mid.y)) {
          inside = true;
          break;
        }
      if (inside != (keepinside != 0)) continue;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      // The bridges were set for the whole item and do not fit a part of it.
      clearlistbridges(c);
      asline(c)->bridgekind = 0;
      asline(c)->bridgeset = 0;
      asline(c)->geom = pg;
      appenditemtail(c, &out, &tail);
    }
    // g refers to the geometry in this item, so the item is freed after its last piece has been
    // made.
    ideleteitem_impl(&item);
    item = next;
  }
  *list = out;
}

// Gives the full outline of each channel as four items. Overlapping channels are not merged here;
// the path search in finishgroup follows their crossings. The caller owns the list.
zitem* channeloutlines(const zcreasechannelset* s, int rulecode, int pointage) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zcreasechannel& c : s->channels) {
    zgeomline b[4];
    boundary(c, s->w, b);
    for (const zgeomline& g : b) {
      // Appended after the last one, not walked to.
      tail = appendgeomitem(&g, rulecode, tail != nullptr ? &tail : &out);
      asline(tail)->pointage = static_cast<int16_t>(pointage);
    }
  }
  return out;
}

namespace {

// State kept between calls of runcc5. It owns the channels and the path copies until finishgroup
// takes them; depth counts the open sections.
struct zcreasechanneldata {
  float w = 0.0f;
  zcreasechannelset* channels = nullptr;
  zitem* paths = nullptr;
  zitem* pathstail = nullptr;
  uint8_t keepinside = 0;
  int16_t toolcode = 5;
  int16_t depth = 0;
};

zcoord_tag middleof(const zgeomline& g) {
  zcoord_tag m;
  piece(g, {g.startx, g.starty}, {g.endx, g.endy}, &m);
  if (g.radius >= 0.0f) {
    // Uses the item's own sweep, because piece sets the sweep to 0 for an arc whose ends nearly
    // meet.
    const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep * 0.5;
    m = {static_cast<float>(g.centrex + g.radius * std::cos(a)), static_cast<float>(g.centrey + g.radius * std::sin(a))};
  }
  return m;
}

void emittoolpaths(zdoc_tag* doc, zoutstage* st, const zcreasechanneldata* d, zitem* list) {
  if (list == nullptr) return;
  setlisttype(list, d->toolcode, 40, true);
  resetlistbridges(doc, list);
  appendtolist(st, list);
}

// A chain that runs back on itself picks nothing up.
bool retraces(const zitem* chain) {
  // Compares neighbouring items only: (0,0) to (5,0) followed by (5,0) to (0,0) counts as running
  // back.
  for (const zitem* i = chain; i != nullptr && i->next != nullptr; i = i->next) {
    const zgeomline& a = asline(i)->geom;
    const zgeomline& b = asline(i->next)->geom;
    if (std::fabs(a.startx - b.endx) <= kTol && std::fabs(a.starty - b.endy) <= kTol) return true;
  }
  return false;
}

void finishgroup(zdoc_tag* doc, zoutstage* st, zcreasechanneldata* d) {
  // A warning of an earlier group stays for the command once this group is
  // done, but does not keep this one from its output.
  char warning[6];
  const bool warned = gwork->messagecode[0] == 'W';
  std::memcpy(warning, gwork->messagecode, 6);
  if (warned) clearmsg();
  // The lists are taken out of the stage data first, so the next group starts empty whatever
  // happens here.
  zitem* paths = d->paths;
  d->paths = d->pathstail = nullptr;
  zcreasechannelset* channels = d->channels;
  d->channels = nullptr;
  if (paths == nullptr) {
    setmsg("WILNON");
  } else if (creasechannelcount(channels) == 0) {
    outline("Warning: no crease channels found.");
    setmsg("WILNON");
  } else {
    clippathstochannels(channels, d->keepinside, &paths);
    if (paths == nullptr) setmsg("WILNON");
  }
  if (msgok()) {
    appendgroupbegin(st, "          ");
    // Path items carry their running number as a mark in the rule type.
    std::vector<zitem*> bymark{nullptr};
    // Starts far to the left so that the first candidate replaces it. The search starts at the
    // middle of an item, away from its joints.
    zcoord_tag right{-1e11f, 0.0f};
    zitem* tree_items = nullptr;
    zitem* tail = nullptr;
    for (zitem* p = paths; p != nullptr; p = p->next) {
      bymark.push_back(p);
      const zgeomline& g = asline(p)->geom;
      if (g.length > 1.0f && (g.startx > right.x || g.endx > right.x)) right = middleof(g);
      zitem* c = icopyitem_impl(p);
      c->next = nullptr;
      // The rule type has 16 bits, so items from number 32000 on share that mark.
      asline(c)->typecode = static_cast<int16_t>(std::min<size_t>(bymark.size() - 1, 32000));
      appenditemtail(c, &tree_items, &tail);
    }
    zitem* outlines = channeloutlines(channels, 0, 5);
    for (zitem* o = outlines; o != nullptr; o = o->next) {
      const zcoord_tag m = middleof(asline(o)->geom);
      if (m.x > right.x) right = m;
    }
    iappitemlist_impl(outlines, &tree_items);
    resetlistbridges(doc, outlines);
    zitemtree* tree = treefromnumbered(doc, tree_items);
    zitem* chain = nullptr;
    if (tree != nullptr) {
      zenviron env;
      initenviron(doc, tree, &env);
      zseldata all;
      iinitseldata_impl(&all);
      // The search begins with the finest tolerance and widens it only when no path is found, so
      // gaps are bridged no more loosely than needed. Start and end are set afresh for each try,
      // since the search gets pointers to them.
      const float first = std::min(coresettings != nullptr ? coresettings->followgap : kShortest, kShortest);
      for (float tol : {first, 0.15f, 0.25f, 0.45f, 0.8f}) {
        zcoord_tag start = right, end = right;
        chain = followpath(env, &all, &start, static_cast<float>(kPi / 2), &end, 0, 4, tol);
        clearmsg();
        if (chain != nullptr) break;
      }
    }
    // A chain dropped here or for its small area must go before the marks are read. Its path items
    // then count as unused and come out on their own.
    if (chain != nullptr && retraces(chain)) idelitemlist_impl(&chain);
    if (chain != nullptr && calcchainarea(chain) < 650.0f) idelitemlist_impl(&chain);
    std::vector<uint8_t> used(bymark.size(), 0);
    for (const zitem* c = chain; c != nullptr; c = c->next) {
      const int mark = asline(c)->typecode;
      if (mark > 0 && static_cast<size_t>(mark) < used.size()) used[static_cast<size_t>(mark)] = 1;
    }
    // What the chain did not use, in number order; short bits only where
    // they continue their neighbours.
    std::vector<zitem*> left;
    for (size_t m = 1; m < bymark.size(); ++m)
      if (!used[m]) left.push_back(bymark[m]);
    zitem* leftover = nullptr;
    zitem* ltail = nullptr;
    const zitem* prev = nullptr;
    for (size_t k = 0; k < left.size(); ++k) {
      const zgeomline& g = asline(left[k])->geom;
      // Pieces over 1 long are kept. A shorter one stays if it starts where the last kept piece
      // ended or ends where the next unused one starts.
      bool keep = g.length > 1.0f;
      if (!keep && prev != nullptr) {
        const zgeomline& pg = asline(prev)->geom;
        keep = std::fabs(pg.endx - g.startx) <= kTol && std::fabs(pg.endy - g.starty) <= kTol;
      }
      if (!keep && k + 1 < left.size()) {
        const zgeomline& ng = asline(left[k + 1])->geom;
        keep = std::fabs(ng.startx - g.endx) <= kTol && std::fabs(ng.starty - g.endy) <= kTol;
      }
      if (!keep) continue;
      // Copied because the originals are freed with paths at the end.
      zitem* c = icopyitem_impl(left[k]);
      c->next = nullptr;
      appenditemtail(c, &leftover, &ltail);
      prev = left[k];
    }
    if (tree != nullptr) ideletetree_impl(&tree);
    emittoolpaths(doc, st, d, leftover);
    emittoolpaths(doc, st, d, chain);
    appendgroupend(st);
  }
  idelitemlist_impl(&paths);
  freecreasechannels(&channels);
  // The earlier warning returns only if this group left no message of its own.
  if (warned && msgok()) std::memcpy(gwork->messagecode, warning, 6);
}

}  // namespace

// Data from an earlier setup is freed first. The new data is attached before the tool variables
// are read, so an early return still leaves a valid object with half width 0.
void setupcc5(zdoc_tag* doc, zoutstage* st) {
  freecc5(st);
  auto* d = new zcreasechanneldata;
  st->data = d;
  st->state = 2;
  const float scale = docunitscale(doc);
  float tw1 = 0, tw2 = 0, tw5 = 0, sb5 = 0;
  if (!readtoolvar(doc, "TW1    ", 1.0f, &tw1)) return;
  // TW2 may be absent: the message is cleared and TW1 counts alone. The other three are required.
  if (!readtoolvar(doc, "TW2    ", 1.0f, &tw2)) {
    clearmsg();
    tw2 = 0.0f;
  }
  if (!readtoolvar(doc, "TW5    ", 1.0f, &tw5) || !readtoolvar(doc, "SB5    ", 1.0f, &sb5)) return;
  const float c = tw2 == 0.0f ? tw1 : (tw1 + tw2) * 0.5f;
  // TW1 0.7 and TW2 0.9 give c 0.8; with TW5 1.2 and SB5 0.3 the half width is 1.0 + 0.3 = 1.3
  // before scaling.
  d->w = ((tw5 + c) * 0.5f + sb5) * scale;
  if (!(d->w > 0.0f) || !std::isfinite(d->w)) d->w = 0.0f;
}

// Collects the items of a group and sends them on when its outermost section ends. Lines of rule
// type 40 become channels with pointage 1 or 2 and paths with 3 or 4; other lines are ignored.
void runcc5(zdoc_tag* doc, zoutstage* st, const zitem* item) {
  auto* d = static_cast<zcreasechanneldata*>(st->data);
  if (d == nullptr || item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    if (l->typecode != 40) return;
    if (l->pointage == 1 || l->pointage == 2) {
      if (d->channels == nullptr) d->channels = newcreasechannels(d->w);
      addcreasechannel(d->channels, item);
    } else if (l->pointage == 3 || l->pointage == 4) {
      // The item belongs to the caller, so the path list gets a copy.
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appenditemtail(c, &d->paths, &d->pathstail);
    }
    return;
  }
  if (item->type == ITEM_SECTION) {
    ++d->depth;
    return;
  }
  if (item->type != ITEM_SECEND) return;
  // Two nested sections count 1, 2, 1, 0, and only the last end finishes the group. An end without
  // a start gives -1, which is set back to 0.
  if (--d->depth > 0) return;
  d->depth = 0;
  finishgroup(doc, st, d);
}

// Clears the data pointer at the end, so calling it again does nothing.
void freecc5(zoutstage* st) {
  auto* d = static_cast<zcreasechanneldata*>(st->data);
  if (d == nullptr) return;
  idelitemlist_impl(&d->paths);
  freecreasechannels(&d->channels);
  delete d;
  st->data = nullptr;
}
