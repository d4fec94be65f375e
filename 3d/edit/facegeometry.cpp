/*
 * Measures and cuts the flat outlines of faces, and turns normals and boxes in space. A kind byte
 * in each line or bezier item ties several functions together: markcoincidentitems writes it,
 * splitbykind cuts a chain where it changes, and pairkindruns splits two chains that way and links
 * their marked runs with equal ends. depthrange3d brings a point and direction into a face's flat
 * coordinates and leaves the crossings to itemdepthrange. Splitting moves the items themselves
 * into groups, so nothing is copied.
 */
#include "3d/edit/facegeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/panelgeometry.h"
#include "core/geom/geomtypes.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kCoincident = 0.01f;

// The byte that marks an item and says its kind in a run.
uint8_t kindof(const zitem* i) {
  if (i->type == ITEM_LINE) return asline(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return asbezier(i)->flag;
  // Items of other types have no such byte: they read as 0, and setkind passes them by.
  return 0;
}
void setkind(zitem* i, uint8_t k) {
  if (i->type == ITEM_LINE) asline(i)->bridgeset = k;
  else if (i->type == ITEM_BEZIER) asbezier(i)->flag = k;
}

bool finite2(const float p[2]) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

zgeomline straightline(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  g.startx = a.x, g.starty = a.y, g.endx = b.x, g.endy = b.y;
  g.length = std::hypot(b.x - a.x, b.y - a.y);
  g.radius = -1.0f;
  return g;
}

// A rotation's image of a vector (no translation).
zpt3 turned(const zmatrix3d& r, zpt3 v) {
  // The matrix holds the images of the axes one after another, m[0] to m[2] being where x goes.
  const float* m = r.m;
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}


float pdist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether the segments pq and rs cross (touching ends do not count).
bool segmentscross(zcoord_tag p, zcoord_tag q, zcoord_tag r, zcoord_tag s) {
  auto side = [](zcoord_tag a, zcoord_tag b, zcoord_tag c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  const float d1 = side(p, q, r), d2 = side(p, q, s), d3 = side(r, s, p), d4 = side(r, s, q);
  // The ends of each segment must lie strictly on opposite sides of the other, so a product of 0,
  // as for segments on one line, is no crossing.
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The distance from a point to a chain's nearest item.
float chaindistance(const zitem* chain, zcoord_tag p) {
  // A chain without line items keeps this huge distance, which foldalongchain then refuses.
  float best = 1e30f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) best = std::min(best, nearestonitem(i, p, nullptr, nullptr));
  return best;
}

// The distance of a point from the line through the chord.
float offchord(zcoord_tag a, zcoord_tag b, zcoord_tag p) {
  // Divides by the chord's length, so a and b must be apart; cutatbulge checks this before its
  // first call.
  const float l = pdist(a, b);
  return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / l;
}

// Whether a fold of the face lies along the chain, its line as long and
// as far from the chord at both ends and along its length.
bool foldalongchain(const zfold* f, const zitem* chain, zcoord_tag a, zcoord_tag b, float chainlength) {
  const float chord = pdist(a, b);
  const zcoord_tag fs{f->start[0], f->start[1]}, fe{f->end[0], f->end[1]};
  // All limits go with the chord. For a chord of 100 the distances may differ by less than 10,
  // each may be at most 50, and the middles may be at most 20 apart.
  if (!(std::fabs(offchord(a, b, fs) - offchord(a, b, fe)) < 0.1f * chord)) return false;
  float d[3];
  zcoord_tag at[3];
  for (int k = 0; k < 3; ++k) {
    const float t = 0.25f * static_cast<float>(k + 1);
    at[k] = {fs.x + (fe.x - fs.x) * t, fs.y + (fe.y - fs.y) * t};
    d[k] = chaindistance(chain, at[k]);
    if (!(d[k] <= 0.5f * chord)) return false;
  }
  if (!(std::max({d[0], d[1], d[2]}) - std::min({d[0], d[1], d[2]}) < 0.1f * chord)) return false;
  // The middles are compared as well, since a short fold beside one end of the chain could pass
  // the distance tests.
  return pdist(at[1], pointalonglist(chain, 0.5f * chainlength)) <= 0.2f * chord;
}

}  // namespace

int itemdepthrange(const float point[2], const float direction[2], const zitem* items, float tolerance, float* low,
                   float* high) {
  // The range starts inverted and is handed out like that when nothing is found, so the result has
  // to be looked at before low and high are used.
  float lo = 1e10f, hi = -1e10f;
  auto done = [&](int result) {
    if (low != nullptr) *low = lo;
    if (high != nullptr) *high = hi;
    return result;
  };
  if (point == nullptr || direction == nullptr || items == nullptr || !finite2(point) || !finite2(direction))
    return done(0);
  const float len = std::hypot(direction[0], direction[1]);
  if (!(len > 1e-6f)) return done(0);
  const float u[2] = {direction[0] / len, direction[1] / len};
  // The line reaches the items' size both ways.
  float ext[4] = {1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    ext[0] = std::min({ext[0], g.startx, g.endx}), ext[1] = std::max({ext[1], g.startx, g.endx});
    ext[2] = std::min({ext[2], g.starty, g.endy}), ext[3] = std::max({ext[3], g.starty, g.endy});
  }
  // Without a line item the extent is still inverted.
  if (!(ext[1] >= ext[0])) return done(0);
  // Width plus height is never less than the diagonal, so from a point within the items' box the
  // probe comes out on both sides.
  const float reach = (ext[1] - ext[0]) + (ext[3] - ext[2]) + 1.0f;
  const zgeomline probe = straightline({point[0] - u[0] * reach, point[1] - u[1] * reach},
                                       {point[0] + u[0] * reach, point[1] + u[1] * reach});
  // Signed distances from the point, negative behind it; they are true lengths because u has
  // length 1.
  auto along = [&](zcoord_tag p) { return (p.x - point[0]) * u[0] + (p.y - point[1]) * u[1]; };
  bool crossed = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&probe, &asline(i)->geom, &n, &p1, &p2);
    // One item can give two points, and both widen the range.
    for (int k = 0; k < n; ++k) {
      const float t = along(k == 0 ? p1 : p2);
      lo = std::min(lo, t), hi = std::max(hi, t);
      crossed = true;
    }
  }
  if (crossed) return done(1);
  if (!(tolerance > 0.0f)) return done(0);
  // Nothing crosses: the item starts lying along the line stand in.
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    // The distance at right angles to the line, taken from the item's start alone.
    const float across = std::fabs((g.startx - point[0]) * u[1] - (g.starty - point[1]) * u[0]);
    if (!(across <= tolerance)) continue;
    const float t = along({g.startx, g.starty});
    lo = std::min(lo, t), hi = std::max(hi, t);
    crossed = true;
  }
  return done(crossed ? 2 : 0);
}

int depthrange3d(const float point[3], const float direction[3], const zfoldface* face, float tolerance, float* low,
                 float* high, zitem** line) {
  if (line != nullptr) *line = nullptr;
  // Goes through the flat version with nothing to measure, so that low and high still receive the
  // empty range.
  if (face == nullptr || point == nullptr || direction == nullptr)
    return itemdepthrange(nullptr, nullptr, nullptr, tolerance, low, high);
  // Into the face's flat coordinates: the point through the inverse
  // placement, the direction through its turn alone.
  const zmatrix3d back = inverse3d(face->facetransform);
  const zpt3 p = xformpt3d({point[0], point[1], point[2]}, back);
  const zpt3 d = turned(back, {direction[0], direction[1], direction[2]});
  // The part of the direction that leaves the face's plane is dropped. A direction square to the
  // face has no flat length and ends as result 0.
  const float flat[2] = {p.x, p.y}, dir[2] = {d.x, d.y};
  float lo = 1e10f, hi = -1e10f;
  const int r = itemdepthrange(flat, dir, face->outlineitems, tolerance, &lo, &hi);
  if (low != nullptr) *low = lo;
  if (high != nullptr) *high = hi;
  // The item is made in the face's flat coordinates and left to the caller. With a single crossing
  // low equals high, and its two ends fall together. The division is sound because a result other
  // than 0 needs a flat length above 1e-6.
  if (r != 0 && line != nullptr) {
    const float len = std::hypot(dir[0], dir[1]);
    const float u[2] = {dir[0] / len, dir[1] / len};
    *line = newlinexy(flat[0] + u[0] * lo, flat[1] + u[1] * lo, flat[0] + u[0] * hi, flat[1] + u[1] * hi);
  }
  return r;
}

int markcoincidentitems(zitem* chain, zitemtree* tree) {
  int marked = 0;
  zcoord_tag previousend{};
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, m{};
    itemends(i, &s, &e);
    // Each item's start is the end of the one before it.
    if (i != chain) s = previousend;
    previousend = e;
    igetmidpt_impl(i, &m);
    // Without a tree every kind is set back to 0 and the count is 0.
    bool on = tree != nullptr;
    // The middle is tested too: an item bridging a notch in the other outline has both ends on it
    // but does not lie along it.
    for (const zcoord_tag& p : {s, e, m})
      on = on && nearestintree(tree, p, 2 * kCoincident, nullptr) <= kCoincident;
    setkind(i, on ? 1 : 0);
    marked += on ? 1 : 0;
  }
  return marked;
}

zitemgroup* splitbykind(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  zcoord_tag first{}, last{};
  chainends(*chain, &first, &last);
  // Must be found out before the loop below, which takes the chain's links apart.
  const bool closed = std::fabs(first.x - last.x) < 0.005f && std::fabs(first.y - last.y) < 0.005f;
  zitemgroup* groups = nullptr;
  zitemgroup* run = nullptr;
  zitem* tail = nullptr;
  uint8_t kind = 0;
  for (zitem* i = *chain; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    // Kinds 1, 1, 0, 1 give runs of 2, 1 and 1 items. If the chain is closed, the last run is
    // joined in front of the first afterwards, leaving runs of 3 and 1.
    if (run == nullptr || kindof(i) != kind) {
      run = allocitemgroup();
      run->items = nullptr;
      appenditemgroup(run, &groups);
      kind = kindof(i);
      tail = nullptr;
    }
    appenditemtail(i, &run->items, &tail);
    i = next;
  }
  *chain = nullptr;
  // Round a closed chain the last run goes on into the first.
  if (closed && groups != nullptr && run != groups && kindof(run->items) == kindof(groups->items)) {
    zitem* end = run->items;
    while (end->next != nullptr) end = end->next;
    end->next = groups->items;
    groups->items = run->items;
    // The items now belong to the first group, so the run is emptied before it is unlinked and
    // freed.
    run->items = nullptr;
    unlinkitemgroup(run, &groups);
    freeitemgroup(&run);
  }
  return groups;
}

void turnnormal3d(const zmatrix3d& rotation, const float normal[3], float out[3]) {
  const zpt3 n = {normal[0], normal[1], normal[2]};
  // Any direction across the normal will do. The x axis fails for a normal along it, such as (1,
  // 0, 0), where the product is 0, so y takes its place.
  zpt3 a = vec3::cross(n, {1, 0, 0});
  if (vec3::len(a) < 0.2f) a = vec3::cross(n, {0, 1, 0});
  a = vec3::unitover(a);
  const zpt3 b = vec3::unitover(vec3::cross(n, a));
  // Two directions in the surface are turned and crossed again, rather than the normal itself.
  // Under a mirroring in z the normal (0, 0, 1) therefore stays (0, 0, 1), where turning it
  // directly would give (0, 0, -1).
  zpt3 r = vec3::cross(turned(rotation, a), turned(rotation, b));
  if (vec3::len(r) > 0.0f) r = vec3::unitover(r);
  out[0] = r.x, out[1] = r.y, out[2] = r.z;
}

void boxaround3d(const zmatrix3d& t, const float box[6], float extent[6]) {
  const zpt3 c = xformpt3d({(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f}, t);
  const float h[3] = {(box[3] - box[0]) * 0.5f, (box[4] - box[1]) * 0.5f, (box[5] - box[2]) * 0.5f};
  const float centre[3] = {c.x, c.y, c.z};
  for (int r = 0; r < 3; ++r) {
    // The half sizes weighted by the matrix's absolute values give the extent without moving eight
    // corners: half sizes of 10, 5 and 1 turned by 90 degrees about z reach 5 in x and 10 in y.
    const float reach = std::fabs(t.m[r]) * h[0] + std::fabs(t.m[3 + r]) * h[1] + std::fabs(t.m[6 + r]) * h[2];
    extent[r] = centre[r] - reach;
    extent[3 + r] = centre[r] + reach;
  }
}

bool boxesoverlapxy(const float a[6], const float b[6]) {
  // The boxes must share more than 0.005 in both x and y; their heights are not compared.
  for (int i = 0; i < 2; ++i)
    if (!(a[i + 3] - b[i] > 0.005f && b[i + 3] - a[i] > 0.005f)) return false;
  return true;
}

int pairkindruns(zitem** first, zitem** second, zitemgroup** firstruns, zitemgroup** secondruns) {
  if (firstruns == nullptr || secondruns == nullptr) return 0;
  *firstruns = splitbykind(first);
  *secondruns = splitbykind(second);
  // A set user pointer means paired in the loop below, so all of them have to start out null.
  for (zitemgroup* g = *firstruns; g != nullptr; g = g->next) g->user = nullptr;
  for (zitemgroup* g = *secondruns; g != nullptr; g = g->next) g->user = nullptr;
  int links = 0;
  auto same = [](zcoord_tag p, zcoord_tag q) { return pdist(p, q) <= 0.005f; };
  for (zitemgroup* a = *firstruns; a != nullptr; a = a->next) {
    if (a->items == nullptr || kindof(a->items) != 1) continue;
    zcoord_tag as{}, ae{};
    chainends(a->items, &as, &ae);
    for (zitemgroup* b = *secondruns; b != nullptr; b = b->next) {
      if (b->user != nullptr || b->items == nullptr || kindof(b->items) != 1) continue;
      zcoord_tag bs{}, be{};
      chainends(b->items, &bs, &be);
      // The ends may match either way round, as the two chains can run in opposite directions. The
      // first match is taken, and a run is never in more than one pair.
      if (!((same(as, bs) && same(ae, be)) || (same(as, be) && same(ae, bs)))) continue;
      a->user = b;
      b->user = a;
      ++links;
      break;
    }
  }
  return links;
}

// Each pair of edges with finite ends can give one loop, so 4 edges give at most 6. The list of
// groups goes to the caller.
zitemgroup* pairquads(const zpaneledge* edges, int count) {
  zitemgroup* loops = nullptr;
  if (edges == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const zcoord_tag a0{edges[i].start[0], edges[i].start[1]}, a1{edges[i].end[0], edges[i].end[1]};
      zcoord_tag b0{edges[j].start[0], edges[j].start[1]}, b1{edges[j].end[0], edges[j].end[1]};
      if (!finite2(edges[i].start) || !finite2(edges[i].end) || !finite2(edges[j].start) || !finite2(edges[j].end))
        continue;
      // Edges running the same way would make a bow tie. For (0, 0)-(10, 0) and (0, 5)-(10, 5) the
      // joining sides cross, so the second edge is turned and the corners become (0, 0), (10, 0),
      // (10, 5), (0, 5).
      if (segmentscross(a1, b0, b1, a0)) std::swap(b0, b1);
      const zcoord_tag corners[4] = {a0, a1, b0, b1};
      zitem* loop = nullptr;
      for (int k = 0; k < 4; ++k)
        appenditem(&loop, newlineitem(&corners[k], &corners[(k + 1) % 4]));
      int dropped = 0;
      // Edges that share an end give a side of no length; the loop may come back empty, hence the
      // test after it.
      deleteshortitems(&loop, &dropped, 0.005f);
      if (loop == nullptr) continue;
      // Leaves the loops all turning the same way, with a positive area.
      if (calcchainarea(loop) < 0.0f) reverseitemlist(&loop);
      zitemgroup* g = allocitemgroup();
      g->items = loop;
      g->user = nullptr;
      appenditemgroup(g, &loops);
    }
  }
  return loops;
}

namespace {

// One cut of a chain at its bulge: 0 nothing to cut, 1 a fold along the
// chain stopped the cut, 2 cut (the second part a new group after it).
int cutatbulge(const zfolddesign* design, const zfoldface* face, float tolerance, zitemgroup* group) {
  zitem* chain = group->items;
  if (chain == nullptr) return 0;
  zcoord_tag a{}, b{};
  chainends(chain, &a, &b);
  const float chord = pdist(a, b);
  if (!(chord > 0.005f)) return 0;
  // The chain's corners, each with its place along the chain.
  std::vector<std::pair<zitem*, float>> corners;
  float along = 0.0f, worst = 0.0f;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, m{};
    itemends(i, &s, &e);
    igetmidpt_impl(i, &m);
    // The middles count as well, since a curve can bow out between ends that lie on the chord.
    worst = std::max({worst, offchord(a, b, e), offchord(a, b, m)});
    along += itemlength(i);
    // The end of the last item is no corner: a cut there would leave the second part empty.
    if (i->next != nullptr) corners.push_back({i, along});
  }
  if (!(worst > tolerance)) return 0;
  const float length = along, half = 0.1f * chord;
  float best = 0.0f;
  zitem* cut = nullptr;
  for (const auto& [item, at] : corners) {
    zcoord_tag s{}, e{};
    itemends(item, &s, &e);
    const float before = offchord(a, b, pointalonglist(chain, std::max(0.0f, at - half)));
    const float after = offchord(a, b, pointalonglist(chain, std::min(length, at + half)));
    // How far the corner stands out beyond the chain a tenth of the chord before and after it. A
    // corner 8 off the chord with 5 and 6 beside it scores 2; one on a steady slope scores
    // nothing, as one neighbour is farther out.
    const float bulge = offchord(a, b, e) - std::max(before, after);
    if (bulge > best) best = bulge, cut = item;
  }
  if (cut == nullptr || !(best > 0.2f * tolerance)) return 0;
  // Asked only once a cut is due, so 1 means that a fold prevented one.
  if (design != nullptr && face != nullptr)
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if ((f->firstface == face || f->secondface == face) && foldalongchain(f, chain, a, b, length)) return 1;
  zitemgroup* rest = allocitemgroup();
  rest->items = cut->next;
  rest->user = nullptr;
  cut->next = nullptr;
  // The second part goes right behind the first, which keeps the order and the links of the list
  // the group stands in.
  rest->next = group->next;
  group->next = rest;
  return 2;
}

}  // namespace

// True tells that a fold stopped a cut somewhere, not that anything was cut; the cuts show only as
// new groups after the given one.
bool splitbybulge(const zfolddesign* design, const zfoldface* face, float tolerance, zitemgroup* group) {
  if (group == nullptr || !(tolerance > 0.0f)) return false;
  bool found = false;
  // Parts still to look at; a long wavy chain would recurse too deep.
  std::vector<zitemgroup*> todo{group};
  while (!todo.empty()) {
    zitemgroup* g = todo.back();
    todo.pop_back();
    const int r = cutatbulge(design, face, tolerance, g);
    if (r == 1) found = true;
    if (r == 2) {
      // Both parts are looked at again against their own, new chords. Neither is empty and each
      // has fewer items than before, so the work comes to an end.
      todo.push_back(g->next);
      todo.push_back(g);
    }
  }
  return found;
}
