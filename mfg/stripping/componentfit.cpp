// Component fitting geometry: guide stretches, clearances and the best
// angle of a footprint, and candidate segments.
#include "mfg/stripping/componentfit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/offsets.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The distance under which two ends count as joined. The same figure also bounds the slope of a
// flat piece in guidestretch and the slack on ray lengths, so changing it shifts those tests too.
constexpr float kSame = 0.005f;

// An item reduced to the straight line from its start to its end; the bulge of an arc is lost. The
// order of a and b is the item's running direction, and several tests below depend on it.
struct zseg {
  zcoord_tag a, b;
};

zseg ends(const zitem* i) {
  zseg s{};
  itemstartpt(i, &s.a);
  itemendpt(i, &s.b);
  return s;
}

// c and s are the cosine and sine of a counterclockwise turn about the origin: (1, 0) with c = 0
// and s = 1 becomes (0, 1).
zcoord_tag turned(zcoord_tag p, float c, float s) { return zcoord_tag{c * p.x - s * p.y, s * p.x + c * p.y}; }

// The line is extended past its ends, so callers keep x within the piece. A vertical piece has no
// single height and yields its lower end.
float yat(const zseg& g, float x) {
  const float dx = g.b.x - g.a.x;
  if (std::fabs(dx) < 1e-9f) return std::fmin(g.a.y, g.b.y);
  return g.a.y + (x - g.a.x) * (g.b.y - g.a.y) / dx;
}

}  // namespace

// On a counterclockwise loop the pieces that survive are the walls with the interior above them. A
// piece from (-10, 0) to (30, 20) cut to -5..5 becomes (-5, 2.5) to (5, 7.5). The copy's geometry
// is rewritten from two points, and the caller owns it.
zitem* clipbetween(float left, float right, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return nullptr;
  zseg g = ends(item);
  if (g.b.x <= g.a.x) return nullptr;
  // A piece that merely touches a border of the strip is dropped, so with left below right no copy
  // of zero width arises.
  if (g.b.x <= left || g.a.x >= right) return nullptr;
  zcoord_tag a = g.a, b = g.b;
  if (a.x < left) a = zcoord_tag{left, yat(g, left)};
  if (b.x > right) b = zcoord_tag{right, yat(g, right)};
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  makegeomline(&a, &b, &asline(c)->geom);
  return c;
}

// Cuts the guide to the strip, picks one piece to start from and grows a chain from it on both
// sides. A gap wider than kSame ends the growth, so the chain can be narrower than the width;
// fitdepth checks for that.
zitem* guidestretch(const zitem* guide, float width) {
  const float half = 0.5f * width;
  zitem* pieces = nullptr;
  for (const zitem* i = guide; i != nullptr; i = i->next) {
    zitem* c = clipbetween(-half, half, i);
    if (c != nullptr) appenditem(&pieces, c);
  }
  if (pieces == nullptr) return nullptr;
  // The flat piece nearest to the origin starts the chain.
  zitem* best = nullptr;
  float bestd = 1e30f;
  // The second pass runs only when no flat piece was found, and then a piece of any slope may
  // start the chain.
  for (int pass = 0; pass < 2 && best == nullptr; ++pass)
    for (zitem* i = pieces; i != nullptr; i = i->next) {
      const zseg g = ends(i);
      const float len = std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
      if (len <= 0) continue;
      // Height over length is the sine of the slope, so the limit is about 0.29 degrees.
      if (pass == 0 && std::fabs((g.b.y - g.a.y) / len) > kSame) continue;
      // Each piece is judged at its x closest to 0: one from x = 2 to 6 at 2, one from -3 to 4 at
      // 0.
      const float x = std::fmin(std::fmax(0.0f, g.a.x), g.b.x);
      const float d = std::hypot(x, yat(g, x));
      if (d < bestd) {
        bestd = d;
        best = i;
      }
    }
  std::vector<zitem*> all;
  for (zitem* i = pieces; i != nullptr; i = i->next) all.push_back(i);
  std::vector<bool> used(all.size(), false);
  std::vector<zitem*> chain{best};
  for (size_t k = 0; k < all.size(); ++k)
    if (all[k] == best) used[k] = true;
  // Rightward through pieces that start where the chain ends, leftward
  // through pieces that end where it starts.
  for (bool grown = true; grown;) {
    grown = false;
    const zseg last = ends(chain.back());
    const zseg first = ends(chain.front());
    // One piece is added per sweep and the ends are then read again, because each addition moves
    // the end that the next piece has to meet. A side stops growing once it is within kSame of the
    // strip's border.
    for (size_t k = 0; k < all.size() && !grown; ++k) {
      if (used[k]) continue;
      const zseg g = ends(all[k]);
      if (last.b.x < half - kSame && std::hypot(g.a.x - last.b.x, g.a.y - last.b.y) <= kSame) {
        chain.push_back(all[k]);
        used[k] = grown = true;
      } else if (first.a.x > -half + kSame && std::hypot(g.b.x - first.a.x, g.b.y - first.a.y) <= kSame) {
        chain.insert(chain.begin(), all[k]);
        used[k] = grown = true;
      }
    }
  }
  zitem* out = nullptr;
  for (size_t k = 0; k < all.size(); ++k) {
    // The pieces are still linked in the order they were cut. Each link goes first, so that
    // freeing a piece or appending it to the new chain does not carry its old neighbours along.
    all[k]->next = nullptr;
    if (!used[k]) ideleteitem_impl(&all[k]);
  }
  for (zitem* c : chain) appenditem(&out, c);
  return out;
}

// Compares each rightward stretch piece with each footprint piece over their common x range. The
// turn is about the origin, so the footprint must already be in a frame centred where it should
// pivot. A negative result means the two overlap by that much at the worst place.
float fitclearance(const zitem* footprint, const zitem* stretch, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  float best = 1e30f;
  bool any = false;
  for (const zitem* g = stretch; g != nullptr; g = g->next) {
    if (g->type != ITEM_LINE) continue;
    const zseg gs = ends(g);
    if (gs.b.x <= gs.a.x) continue;
    for (const zitem* f = footprint; f != nullptr; f = f->next) {
      if (f->type != ITEM_LINE) continue;
      zseg fs = ends(f);
      fs.a = turned(fs.a, c, s);
      fs.b = turned(fs.b, c, s);
      // The running direction of the footprint does not matter here, but the range test below
      // needs the left end first.
      if (fs.a.x > fs.b.x) std::swap(fs.a, fs.b);
      const float lo = std::fmax(gs.a.x, fs.a.x), hi = std::fmin(gs.b.x, fs.b.x);
      if (hi < lo) continue;
      any = true;
      // The gap between two straight pieces changes linearly along x, so its minimum over the
      // common range lies at one of the two ends. A range of a single x, as with a vertical piece,
      // still counts.
      for (float x : {lo, hi}) best = std::fmin(best, yat(fs, x) - yat(gs, x));
    }
  }
  return any ? best : 0.0f;
}

float bestfitangle(const zitem* stretch, const zitem* footprint, float* angle) {
  float step = 0.78539807f;
  float centre = 0.0f;
  float kept = 0.0f;
  while (step > 1e-4f) {
    float bestscore = -1e30f;
    for (int i = 0; i <= 10; ++i) {
      // Angles are held to 45 degrees either way. The middle sample, i = 5, is the centre itself,
      // so a round cannot end with a worse score than the one before.
      const float a = std::fmax(-0.78539816f, std::fmin(0.78539816f, centre + (i - 5) * step / 5));
      // The small charge per radian decides between angles of equal clearance in favour of the
      // smaller turn.
      const float score = fitclearance(footprint, stretch, a) - 0.001f * std::fabs(a);
      if (score > bestscore) {
        bestscore = score;
        kept = a;
      }
    }
    step *= 0.2f;
    centre = kept;
  }
  if (angle != nullptr) *angle = kept;
  return fitclearance(footprint, stretch, kept);
}

// The translation is p less the turned p, which leaves p in place. For p = (10, 0) and a quarter
// turn (c = 0, s = 1), the turned p is (0, 10), the translation (10, -10), and p maps back to (10,
// 0).
void rotationabout(float c, float s, zcoord_tag p, ztransform_tag* out) {
  out->m11 = c;
  out->m12 = -s;
  out->m21 = s;
  out->m22 = c;
  out->tx = p.x - (c * p.x - s * p.y);
  out->ty = p.y - (s * p.x + c * p.y);
}

// Splits the cursor's offset from each start into a part along the direction and a part across it,
// which is why the directions must have unit length. The output pointers may be null and are
// written only on a snap.
int snapcandidate(const zcoord_tag* starts, const zcoord_tag* directions, const float* lengths, int count,
                  float reach, zcoord_tag cursor, float radius, zcoord_tag* start, zcoord_tag* direction,
                  float* length) {
  int best = -1;
  float bestd = radius;
  for (int i = 0; i < count; ++i) {
    const zcoord_tag d = directions[i];
    const float vx = cursor.x - starts[i].x, vy = cursor.y - starts[i].y;
    const float along = vx * d.x + vy * d.y;
    const float across = std::fabs(vx * d.y - vy * d.x);
    float dist = across;
    if (along >= 0) {
      // Past the far end the distance is measured to the tip of the extended segment. With length
      // 10 and reach 2, a cursor on the line at 15 is 3 away.
      const float beyond = lengths[i] + reach;
      if (along > beyond)
        dist = std::hypot(cursor.x - (starts[i].x + beyond * d.x), cursor.y - (starts[i].y + beyond * d.y));
    } else if (across < reach) {
      dist = across * 0.2f;
    } else if (along < -reach) {
      dist = std::hypot(cursor.x - (starts[i].x - reach * d.x), cursor.y - (starts[i].y - reach * d.y));
    }
    // A distance equal to the radius still snaps, and among equal distances the later candidate
    // wins.
    if (dist <= bestd) {
      bestd = dist;
      best = i;
    }
  }
  if (best < 0) return 0;
  if (start != nullptr) *start = starts[best];
  if (direction != nullptr) *direction = directions[best];
  if (length != nullptr) *length = lengths[best];
  return 1;
}

int compactcandidates(zcoord_tag* starts, zcoord_tag* directions, float* lengths, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // The exact comparison works because the mark is assigned as this same constant and not
    // computed.
    if (starts[i].x == 1e10f) continue;
    // The write index never passes the read index, so the arrays can be packed in place.
    starts[kept] = starts[i];
    directions[kept] = directions[i];
    lengths[kept] = lengths[i];
    ++kept;
  }
  return kept;
}

// Only the straight line between an item's ends is kept, and pieces wholly on or above the axis
// are left out. The caller owns the copies.
zitem* lowerprofile(const zitem* items) {
  std::vector<zitem*> pieces;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zseg g = ends(i);
    if (g.a.y >= 0 && g.b.y >= 0) continue;
    // Cut at the axis where the other end lies above it.
    auto cut = [](zcoord_tag below, zcoord_tag above) {
      // The share of the way from the lower end at which the axis is crossed: from y = -2 to y = 6
      // it is -2 / -8 = 0.25.
      const float t = below.y / (below.y - above.y);
      return zcoord_tag{below.x + t * (above.x - below.x), 0.0f};
    };
    // An end less than 0.005 above the axis stays where it is, which avoids cutting off a
    // negligible sliver. As pieces with both ends up were skipped, the other end is below the axis
    // here and the division in cut is never by zero.
    if (g.a.y >= 0.005f) g.a = cut(g.b, g.a);
    else if (g.b.y >= 0.005f) g.b = cut(g.a, g.b);
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    makegeomline(&g.a, &g.b, &asline(c)->geom);
    pieces.push_back(c);
  }
  if (pieces.empty()) return nullptr;
  // Start after the last gap, so that a closed outline cut open at the axis
  // comes out as one run.
  size_t start = 0;
  // With five pieces and the only gap between the second and third, start becomes 2 and the output
  // order is 2, 3, 4, 0, 1. Without a gap the order is unchanged.
  for (size_t k = 1; k < pieces.size(); ++k) {
    const zseg prev = ends(pieces[k - 1]), cur = ends(pieces[k]);
    if (std::hypot(cur.a.x - prev.b.x, cur.a.y - prev.b.y) > kSame) start = k;
  }
  zitem* out = nullptr;
  for (size_t k = 0; k < pieces.size(); ++k) appenditem(&out, pieces[(start + k) % pieces.size()]);
  return out;
}

namespace {

// Where the ray from p along d meets the segment, as a distance along the
// ray; negative when it does not.
float rayhit(zcoord_tag p, zcoord_tag d, const zseg& g) {
  const float ex = g.b.x - g.a.x, ey = g.b.y - g.a.y;
  // The cross product of ray and segment, zero when they are parallel. For p = (0, 0), d = (1, 0)
  // and a segment from (5, -1) to (5, 3) it is 4, which gives t = 5 and u = 0.25.
  const float den = d.x * ey - d.y * ex;
  if (std::fabs(den) < 1e-12f) return -1;
  const float wx = g.a.x - p.x, wy = g.a.y - p.y;
  const float t = (wx * ey - wy * ex) / den;
  const float u = (wx * d.y - wy * d.x) / den;
  // The slight slack past both ends keeps a ray through the joint of two pieces from slipping
  // between them by rounding.
  if (u < -1e-6f || u > 1 + 1e-6f) return -1;
  return t;
}

// Positive for a counterclockwise loop, negative for a clockwise one. The sign decides which way
// an offset goes inward, so the items must be in running order.
float signedarea(const zitem* loop) {
  float a = 0;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    const zseg g = ends(i);
    a += g.a.x * g.b.y - g.b.x * g.a.y;
  }
  return 0.5f * a;
}

// Compares the start of the first item with the end of the last; gaps between items in the middle
// go unnoticed.
bool isclosed(const zitem* loop) {
  if (loop == nullptr) return false;
  zcoord_tag first{}, last{};
  itemstartpt(loop, &first);
  for (const zitem* i = loop; i != nullptr; i = i->next) itemendpt(i, &last);
  return std::hypot(first.x - last.x, first.y - last.y) <= kSame;
}

bool inside(const zitem* loop, zcoord_tag p) {
  bool in = false;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    const zseg g = ends(i);
    // Counts crossings to the right of p; an odd number means inside. Testing one end with "above"
    // and the other with "not above" counts a shared corner once and skips level pieces, so the
    // division has a nonzero divisor.
    if ((g.a.y > p.y) != (g.b.y > p.y) && p.x < g.a.x + (p.y - g.a.y) * (g.b.x - g.a.x) / (g.b.y - g.a.y))
      in = !in;
  }
  return in;
}

float distancetoseg(zcoord_tag p, const zseg& g, zcoord_tag* at) {
  const float ex = g.b.x - g.a.x, ey = g.b.y - g.a.y;
  const float l2 = ex * ex + ey * ey;
  // A piece of zero length is measured from its start.
  float t = l2 > 0 ? ((p.x - g.a.x) * ex + (p.y - g.a.y) * ey) / l2 : 0;
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  const zcoord_tag q{g.a.x + t * ex, g.a.y + t * ey};
  if (at != nullptr) *at = q;
  return std::hypot(p.x - q.x, p.y - q.y);
}

// An empty list gives 1e30 and leaves the output point untouched, so callers that can meet one
// test for a huge distance.
float nearestonlist(const zitem* list, zcoord_tag p, zcoord_tag* at) {
  float best = 1e30f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag q{};
    const float d = distancetoseg(p, ends(i), &q);
    if (d < best) {
      best = d;
      if (at != nullptr) *at = q;
    }
  }
  return best;
}

// Arcs count by their chords here, as the rest of the fitting measures them.
float chordlength(const zitem* list) {
  float l = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zseg g = ends(i);
    l += std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
  }
  return l;
}

}  // namespace

float rayclipped(zcoord_tag point, zcoord_tag direction, float length, const zitem* guide) {
  float best = length;
  for (const zitem* i = guide; i != nullptr; i = i->next) {
    const float t = rayhit(point, direction, ends(i));
    // Hits closer than kSame are ignored, so a point lying on the guide is not stopped at once by
    // the piece it lies on.
    if (t > kSame && t < best) best = t;
  }
  return best;
}

int raylengths(zcoord_tag* starts, const zcoord_tag* directions, float length, float minimum, const zitem* guide,
               float* lengths, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (starts[i].x == 1e10f) continue;
    lengths[i] = rayclipped(starts[i], directions[i], length, guide);
    // The entry is only marked, so the arrays keep their gaps until compactcandidates runs.
    if (lengths[i] < minimum) starts[i].x = 1e10f;
    else ++kept;
  }
  return kept;
}

float pairclearance(const zitem* guide, zcoord_tag point, zcoord_tag direction, float angle) {
  const zcoord_tag d = turned(direction, std::cos(angle), std::sin(angle));
  return rayclipped(point, d, 1e10f, guide);
}

void longgroups(float length, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitemgroup* groups = groupitemchains(nullptr, list, 4, 1.5707964f, 0.1f);
  if (groups == nullptr) return;
  zitemgroup* kept = nullptr;
  while (groups != nullptr) {
    zitemgroup* g = groups;
    unlinkitemgroup(g, &groups);
    // A group of exactly the given length is freed as well.
    if (chordlength(g->items) > length) {
      appenditemgroup(g, &kept);
    } else {
      // The group record goes back to its pool without its items.
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
    }
  }
  *list = mergeitemgroups(&kept);
}

// Finds where the centre of the footprint's end may start and which way it runs. Corners of the
// guide give the first starts, which are centred and tested; channels are then added and all are
// tested again. The three arrays must hold kMaxCandidates entries. The size outputs are already
// written when a guide or footprint that is not closed makes the result 0.
int componentcandidates(const zitem* guide, const zitem* footprint, int* vertical, float* half, zcoord_tag* corner,
                        zcoord_tag* opposite, zcoord_tag* starts, zcoord_tag* directions, float* lengths) {
  zsize_tag e{};
  itemlistextent(footprint, &e);
  if (guide == nullptr || footprint == nullptr || isextentempty(&e)) return 0;
  const float w = e.xmax - e.xmin, ht = e.ymax - e.ymin;
  const bool up = ht >= w - kSame;
  const float h = 0.5f * std::fmin(w, ht);
  if (vertical != nullptr) *vertical = up ? 1 : 0;
  if (half != nullptr) *half = h;
  if (corner != nullptr) *corner = zcoord_tag{e.xmin + h, e.ymin + h};
  if (opposite != nullptr) *opposite = zcoord_tag{up ? e.xmin + h : e.xmax - h, e.ymin + h};
  // The distance between the centres of the two ends: a footprint of 40 by 10 has h = 5 and 30
  // free. A square one has 0, and its candidates have no length.
  const float free = std::fmax(w, ht) - 2 * h;
  if (h <= kSame || !isclosed(footprint) || !isclosed(guide)) return 0;
  // The guide shrunk by the half size: where the footprint's centre line
  // may run.
  const float inward = signedarea(guide) > 0 ? -h : h;
  const float glen = chordlength(guide);
  zitem* offset = offsetchaincopy(inward, 1, 0, guide);
  // An offset that shrank to under half the guide's length is discarded and made again with
  // offsetclosedchain, whose result is accepted down to a twentieth.
  if (offset != nullptr && chordlength(offset) < 0.5f * glen) idelitemlist_impl(&offset);
  if (offset == nullptr) {
    offset = icopyitemlist_impl(guide, nullptr);
    offsetclosedchain(inward, 1, &offset);
    if (offset != nullptr && chordlength(offset) < 0.05f * glen) idelitemlist_impl(&offset);
  }
  // Only the stretches where the footprint's whole length can run lead
  // anywhere: a short loop round a narrow neck is no place for it.
  longgroups(2 * free, &offset);
  if (offset == nullptr) return 0;
  int count = 0;
  auto known = [&](zcoord_tag p, int upto) {
    for (int k = 0; k < upto; ++k)
      if (starts[k].x != 1e10f && std::hypot(starts[k].x - p.x, starts[k].y - p.y) <= kSame) return true;
    return false;
  };
  for (const zitem* i = guide; i != nullptr && count < kMaxCandidates; i = i->next) {
    const zseg g = ends(i);
    zcoord_tag at{};
    // The offset passes a straight wall at distance h but a square corner at about 1.41 h, so only
    // distinct corners exceed the bound below. The test against 1e29 catches an empty offset.
    const float d = nearestonlist(offset, g.a, &at);
    // A corner the footprint's round end cannot fill.
    if (d <= 1.1547f * h || d >= 1e29f || known(at, count)) continue;
    // The footprint runs from the corner along its long side.
    const zcoord_tag axis = up ? zcoord_tag{0, 1} : zcoord_tag{1, 0};
    // The run goes from the corner toward the inside. For a corner at (0, 10) with its nearest
    // offset point at (5, 5) and an upright footprint, the sum is -5 and the direction (0, -1).
    const float sense = (at.x - g.a.x) * axis.x + (at.y - g.a.y) * axis.y < 0 ? -1.0f : 1.0f;
    starts[count] = at;
    directions[count] = zcoord_tag{sense * axis.x, sense * axis.y};
    lengths[count] = 0;
    ++count;
  }
  // Centred across between the guide's sides.
  for (int k = 0; k < count; ++k) {
    for (int round = 0; round < 20; ++round) {
      const float left = pairclearance(guide, starts[k], directions[k], 1.5707964f);
      const float right = pairclearance(guide, starts[k], directions[k], -1.5707964f);
      const float ahead = pairclearance(guide, starts[k], directions[k], 0);
      // A start from which the guide is not met on either side or ahead cannot be centred and is
      // dropped.
      if (left >= 1e10f || right >= 1e10f || ahead >= 1e10f) {
        starts[k].x = 1e10f;
        break;
      }
      // Half the difference moves the start to the middle: with 8 to the left and 4 to the right
      // it shifts 2 to the left, leaving 6 on each side. The next round measures again to confirm.
      const float across = 0.5f * (left - right);
      if (std::fabs(across) < 0.002f) break;
      const zcoord_tag n = turned(directions[k], 0, 1);
      starts[k] = zcoord_tag{starts[k].x + across * n.x, starts[k].y + across * n.y};
    }
    // Two corners of one side may centre onto one start.
    if (starts[k].x != 1e10f && known(starts[k], k)) starts[k].x = 1e10f;
  }
  count = compactcandidates(starts, directions, lengths, count);
  // Each runs ahead by the free length inside the guide, or goes; then the
  // channels between the guide's facing sides, tested the same way.
  raylengths(starts, directions, free, free - kSame, offset, lengths, count);
  // The arrays are packed before channels are added, because channelcandidates compares with every
  // entry below the count and appends at the count.
  count = compactcandidates(starts, directions, lengths, count);
  channelcandidates(guide, offset, footprint, starts, directions, lengths, &count);
  // Overwrites the lengths the channels came with, so each returned length lies within kSame of
  // the free length.
  raylengths(starts, directions, free, free - kSame, offset, lengths, count);
  count = compactcandidates(starts, directions, lengths, count);
  idelitemlist_impl(&offset);
  return count;
}

// Samples each placed item at the middles of twenty equal parts, each standing for a twentieth of
// its length. A guide that is not closed has no inside, and the result is then 0.
int footprintleaves(const ztransform_tag* placement, const zitem* footprint, const zitem* guide) {
  if (placement == nullptr || footprint == nullptr || !isclosed(guide)) return 0;
  float outside = 0;
  for (const zitem* i = footprint; i != nullptr; i = i->next) {
    zseg g = ends(i);
    transpoint(g.a.x, g.a.y, placement, &g.a);
    transpoint(g.b.x, g.b.y, placement, &g.b);
    const float len = std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
    constexpr int kSamples = 20;
    for (int s = 0; s < kSamples; ++s) {
      const float t = (s + 0.5f) / kSamples;
      const zcoord_tag p{g.a.x + t * (g.b.x - g.a.x), g.a.y + t * (g.b.y - g.a.y)};
      if (!inside(guide, p) && nearestonlist(guide, p, nullptr) > 0.02f) outside += len / kSamples;
    }
  }
  return outside > kSame ? 1 : 0;
}

// The guide's direction is taken from the chord between the two points half a width before and
// after the nearest one, which evens out small pieces and corners. The caller frees the returned
// stretch.
zitem* localguide(zcoord_tag point, const zitem* guide, float width, ztransform_tag* toframe) {
  if (guide == nullptr) return nullptr;
  // The position of the nearest point along the chain.
  float along = 0, best = 1e30f, at = 0;
  zcoord_tag near{};
  for (const zitem* i = guide; i != nullptr; i = i->next) {
    const zseg g = ends(i);
    zcoord_tag q{};
    const float d = distancetoseg(point, g, &q);
    if (d < best) {
      best = d;
      near = q;
      at = along + std::hypot(q.x - g.a.x, q.y - g.a.y);
    }
    along += std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
  }
  zitem* chain = icopyitemlist_impl(guide, nullptr);
  zcoord_tag before{}, after{};
  // Positions are held to the ends of the chain, so near an end the chord is shorter than the
  // width.
  pointalongchain(chain, std::fmax(0.0f, at - 0.5f * width), &before);
  pointalongchain(chain, std::fmin(along, at + 0.5f * width), &after);
  const float len = std::hypot(after.x - before.x, after.y - before.y);
  const zcoord_tag u = len > 0 ? zcoord_tag{(after.x - before.x) / len, (after.y - before.y) / len} : zcoord_tag{1, 0};
  // The x axis follows the running direction of the guide, so its pieces run rightward in the new
  // frame, as clipbetween requires. For near = (10, 5) and u = (0, 1) the translation is (-5, 10),
  // which takes near to the origin.
  const ztransform_tag t{-(u.x * near.x + u.y * near.y), -(-u.y * near.x + u.x * near.y), u.x, u.y, -u.y, u.x};
  if (toframe != nullptr) *toframe = t;
  chain = itransitemlist_impl(&t, chain);
  zitem* stretch = guidestretch(chain, width);
  idelitemlist_impl(&chain);
  return stretch;
}

namespace {

// The guide moved toward the point by the distance: inward for a closed
// guide, to the point's side for an open one; none when the offset fails.
zitem* guidetowards(const zitem* guide, zcoord_tag point, float distance) {
  if (isclosed(guide)) return offsetchaincopy(signedarea(guide) > 0 ? -distance : distance, 1, 0, guide);
  zitem* best = nullptr;
  float nearest = 0;
  // An open guide has no inside, so both sides are tried and the offset passing nearer to the
  // point is kept; the other is freed.
  for (const float d : {distance, -distance}) {
    zitem* o = offsetchaincopy(d, 1, 0, guide);
    if (o == nullptr) continue;
    zcoord_tag at{};
    const float n = nearestonlist(o, point, &at);
    if (best == nullptr || n < nearest) {
      idelitemlist_impl(&best);
      best = o;
      nearest = n;
    } else {
      idelitemlist_impl(&o);
    }
  }
  return best;
}

}  // namespace

// Turns the problem into a vertical one: the footprint's leading end faces down, the guide is
// brought into a frame with the direction pointing down, and fitclearance at angle 0 gives the
// distance left to travel.
int fitdepth(const zitem* guide, const zitem* footprint, float maximum, float gap, zcoord_tag* point,
             zcoord_tag* direction, float* depth) {
  // Read before the next line overwrites it, since depth carries a value in and a different one
  // out.
  const float given = depth != nullptr ? *depth : 0.0f;
  if (depth != nullptr) *depth = 100;
  if (guide == nullptr || footprint == nullptr || point == nullptr || direction == nullptr) return 0;
  zsize_tag e{};
  itemlistextent(footprint, &e);
  if (isextentempty(&e)) return 0;
  // The footprint a quarter turn round its centre, its lower half kept.
  const zcoord_tag c{0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax)};
  const ztransform_tag quarter{-c.y, c.x, 0, 1, -1, 0};  // (x, y) -> (y - cy, -(x - cx))
  // The half with the larger x becomes the lower one: a footprint over 0..40 by 0..10 has its
  // centre at (20, 5), and its end point (40, 5) lands at (0, -20).
  zitem* turnedfoot = itransitemlist_impl(&quarter, icopyitemlist_impl(footprint, nullptr));
  zitem* profile = lowerprofile(turnedfoot);
  idelitemlist_impl(&turnedfoot);
  zsize_tag pe{};
  itemlistextent(profile, &pe);
  // The guide in the frame of the point, the footprint coming down along
  // the direction.
  const float dl = std::hypot(direction->x, direction->y);
  const zcoord_tag u = dl > 0 ? zcoord_tag{direction->x / dl, direction->y / dl} : zcoord_tag{0, -1};
  // The y axis points against the direction, so moving along the direction is moving down. For u =
  // (0, -1) the axes are the ordinary ones.
  const zcoord_tag ex{-u.y, u.x}, ey{-u.x, -u.y};
  const ztransform_tag t{-(ex.x * point->x + ex.y * point->y), -(ey.x * point->x + ey.y * point->y), ex.x, ex.y,
                         ey.x, ey.y};
  zitem* local = itransitemlist_impl(&t, icopyitemlist_impl(guide, nullptr));
  const float halfwidth = isextentempty(&pe) ? 0.0f : std::fmax(-pe.xmin, pe.xmax);
  zitem* stretch = guidestretch(local, 2 * halfwidth);
  zsize_tag se{};
  itemlistextent(stretch, &se);
  int fits = 0;
  // The stretch must reach both edges of the profile. The slack is the same kSame at which
  // guidestretch stops growing, so a finished chain passes.
  if (profile != nullptr && stretch != nullptr && se.xmin <= -halfwidth + kSame && se.xmax >= halfwidth - kSame) {
    const float measured = fitclearance(profile, stretch, 0);
    // With a clearance of 12 and a gap of 2, the depth is -12 and the point moves 10.
    if (depth != nullptr) *depth = -measured;
    // The footprint stops the gap short of the guide; with a maximum below
    // the depth asked for, it may not come closer to the guide than 1.6
    // times its half height.
    float move = measured - gap;
    if (maximum > 0 && maximum < given) {
      zitem* limit = guidetowards(guide, *point, 0.8f * (e.ymax - e.ymin));
      // Only a forward move is limited. Eight tenths of the full height is 1.6 times the half
      // height.
      if (limit != nullptr && move > 0) move = std::fmin(move, rayclipped(*point, u, move, limit));
      idelitemlist_impl(&limit);
    }
    const zcoord_tag from = *point;
    *point = zcoord_tag{from.x + move * u.x, from.y + move * u.y};
    const float moved = std::hypot(point->x - from.x, point->y - from.y);
    // When the clearance is less than the gap the point moves back, and the direction out is
    // reversed with it. Without a move the direction stays as given.
    if (moved > 0) *direction = zcoord_tag{(point->x - from.x) / moved, (point->y - from.y) / moved};
    fits = 1;
  }
  idelitemlist_impl(&local);
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&profile);
  return fits;
}

namespace {

int ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// The part of the segment inside the closed items: the longest run between
// their crossings whose middle lies inside; false when none.
bool insidepart(const zitem* loop, zcoord_tag a, zcoord_tag b, float* t0, float* t1) {
  // Both ends of the segment are cuts too, so a segment without crossings is judged as a whole. t0
  // and t1 are written only when a run is found.
  std::vector<float> cuts{0.0f, 1.0f};
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    const zseg g = ends(i);
    const float rx = b.x - a.x, ry = b.y - a.y, sx = g.b.x - g.a.x, sy = g.b.y - g.a.y;
    const float den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12f) continue;
    const float t = ((g.a.x - a.x) * sy - (g.a.y - a.y) * sx) / den;
    const float u = ((g.a.x - a.x) * ry - (g.a.y - a.y) * rx) / den;
    if (t > 0 && t < 1 && u >= 0 && u <= 1) cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  float best = 0;
  for (size_t k = 1; k < cuts.size(); ++k) {
    const float m = 0.5f * (cuts[k - 1] + cuts[k]);
    if (cuts[k] - cuts[k - 1] <= best || !inside(loop, zcoord_tag{a.x + m * (b.x - a.x), a.y + m * (b.y - a.y)}))
      continue;
    best = cuts[k] - cuts[k - 1];
    *t0 = cuts[k - 1];
    *t1 = cuts[k];
  }
  return best > 0;
}

}  // namespace

// For each knife line, finds the narrowest channel it forms with a later line, cuts the centre
// line to the layout, and then either merges it with a candidate on the same line or tests it with
// fitdepth and appends it.
void channelcandidates(const zitem* knives, const zitem* layout, const zitem* footprint, zcoord_tag* starts,
                       zcoord_tag* directions, float* lengths, int* count) {
  if (count == nullptr || footprint == nullptr) return;
  zsize_tag fe{};
  itemlistextent(footprint, &fe);
  if (isextentempty(&fe)) return;
  const float h = 0.5f * (fe.ymax - fe.ymin);
  if (h <= kSame) return;
  std::vector<const zitem*> lines;
  for (const zitem* i = knives; i != nullptr; i = i->next) {
    if (!(i->type == ITEM_LINE && !(asline(i)->geom.radius > 0.0f)) || ruleof(i) != 1) continue;
    const zseg g = ends(i);
    if (std::hypot(g.b.x - g.a.x, g.b.y - g.a.y) > h) lines.push_back(i);
  }
  // The longest layout item of another rule type: channels start away
  // from it.
  const zitem* longest = nullptr;
  float longestlen = 0;
  for (const zitem* i = layout; i != nullptr; i = i->next) {
    if (ruleof(i) == 1 || ruleof(i) == 180) continue;
    const zseg g = ends(i);
    const float l = std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
    if (l > longestlen) {
      longestlen = l;
      longest = i;
    }
  }
  for (size_t p = 0; p < lines.size(); ++p) {
    const zseg ga = ends(lines[p]);
    const float la = std::hypot(ga.b.x - ga.a.x, ga.b.y - ga.a.y);
    const zcoord_tag ua{(ga.b.x - ga.a.x) / la, (ga.b.y - ga.a.y) / la};
    bool found = false;
    float narrowest = 1e30f;
    zcoord_tag from{}, to{};
    for (size_t q = p + 1; q < lines.size(); ++q) {
      const zseg gb = ends(lines[q]);
      const float lb = std::hypot(gb.b.x - gb.a.x, gb.b.y - gb.a.y);
      const zcoord_tag ub{(gb.b.x - gb.a.x) / lb, (gb.b.y - gb.a.y) / lb};
      // Both directions have unit length, so this keeps pairs running opposite ways to within
      // about 20 degrees.
      if (ua.x * ub.x + ua.y * ub.y >= -0.9396f) continue;
      // The bisecting direction and the common overlap along it.
      zcoord_tag d{ua.x - ub.x, ua.y - ub.y};
      const float dl = std::hypot(d.x, d.y);
      d = zcoord_tag{d.x / dl, d.y / dl};
      auto at = [&](zcoord_tag v) { return v.x * d.x + v.y * d.y; };
      const float lo = std::fmax(std::fmin(at(ga.a), at(ga.b)), std::fmin(at(gb.a), at(gb.b)));
      const float hi = std::fmin(std::fmax(at(ga.a), at(ga.b)), std::fmax(at(gb.a), at(gb.b)));
      if (hi - lo <= h) continue;
      // The point of a line at the position along d.
      auto pointat = [&](const zseg& g, float s) {
        const float sa = at(g.a), sb = at(g.b);
        const float k = std::fabs(sb - sa) > 1e-9f ? (s - sa) / (sb - sa) : 0.0f;
        return zcoord_tag{g.a.x + k * (g.b.x - g.a.x), g.a.y + k * (g.b.y - g.a.y)};
      };
      auto widthat = [&](float s) {
        const zcoord_tag a = pointat(ga, s), b = pointat(gb, s);
        return std::hypot(b.x - a.x, b.y - a.y);
      };
      // Where the width lies between h and 2.5 h (it changes linearly).
      const float w0 = widthat(lo), w1 = widthat(hi);
      float s0 = lo, s1 = hi;
      // Narrows s0..s1 to where the limit holds, and fails when it holds at neither end. With h =
      // 5, widths of 3 and 13 and a range of 0..100, the lower limit 5 moves s0 to 20 and the
      // upper limit 12.5 moves s1 to 95.
      auto clampto = [&](float limit, bool above) {
        const bool in0 = above ? w0 >= limit : w0 <= limit, in1 = above ? w1 >= limit : w1 <= limit;
        if (!in0 && !in1) return false;
        if (in0 != in1) {
          const float s = lo + (limit - w0) / (w1 - w0) * (hi - lo);
          if (in0) s1 = std::fmin(s1, s);
          else s0 = std::fmax(s0, s);
        }
        return true;
      };
      if (!clampto(h, true) || !clampto(2.5f * h, false) || s1 - s0 <= h) continue;
      const float width = 0.5f * (widthat(s0) + widthat(s1));
      if (width >= narrowest) continue;
      narrowest = width;
      const zcoord_tag a0 = pointat(ga, s0), b0 = pointat(gb, s0), a1 = pointat(ga, s1), b1 = pointat(gb, s1);
      from = zcoord_tag{0.5f * (a0.x + b0.x), 0.5f * (a0.y + b0.y)};
      to = zcoord_tag{0.5f * (a1.x + b1.x), 0.5f * (a1.y + b1.y)};
      found = true;
    }
    if (!found) continue;
    float t0 = 0, t1 = 1;
    if (!insidepart(layout, from, to, &t0, &t1)) continue;
    const float full = std::hypot(to.x - from.x, to.y - from.y);
    // A centre line wholly inside the layout was not cut at either end and gives no candidate.
    if ((t1 - t0) * full <= h || (t0 <= 0 && t1 >= 1)) continue;
    zcoord_tag s{from.x + t0 * (to.x - from.x), from.y + t0 * (to.y - from.y)};
    zcoord_tag e{from.x + t1 * (to.x - from.x), from.y + t1 * (to.y - from.y)};
    // The start is the end facing away from the longest other layout item;
    // without one, the end the layout cut short.
    bool startatend = t0 <= 0;
    if (longest != nullptr) {
      // nearestonlist walks on through the list, so a single unlinked copy is needed to measure
      // this item alone.
      zitem* only = icopyitem_impl(longest);
      only->next = nullptr;
      const float dss = nearestonlist(only, s, nullptr), dse = nearestonlist(only, e, nullptr);
      ideleteitem_impl(&only);
      startatend = dse > dss;
    }
    if (startatend) std::swap(s, e);
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    const zcoord_tag dir{(e.x - s.x) / len, (e.y - s.y) / len};
    // A candidate on the same line gives way when this one is shorter.
    bool placed = false;
    for (int k = 0; k < *count && !placed; ++k) {
      const zcoord_tag dk = directions[k];
      // The absolute value lets a candidate running the opposite way along the same line match
      // too.
      if (std::fabs(dk.x * dir.x + dk.y * dir.y) <= 0.994f) continue;
      const float off = std::fabs((s.x - starts[k].x) * dk.y - (s.y - starts[k].y) * dk.x);
      if (off >= 0.1f * h + kSame) continue;
      placed = true;
      if (len < lengths[k]) {
        starts[k] = s;
        directions[k] = dir;
        lengths[k] = len;
      }
    }
    // Checked after the merge, so a full array can still have an entry replaced.
    if (placed || *count >= kMaxCandidates) continue;
    // A new channel must let the footprint run in until it meets a wall of
    // the knives ahead that spans it, and the layout must not clip its way.
    if (rayclipped(s, dir, len, layout) < len - kSame) continue;
    // fitdepth moves the point and changes the direction it is given; these copies keep s and dir
    // for the candidate.
    zcoord_tag in = s, way = dir;
    float depth = 0;
    zitem* ahead = icopyitemlist_impl(knives, nullptr);
    // The wall ahead must run rightward in the frame of fitdepth, which it does on a
    // counterclockwise loop. A copy is reversed because the knives belong to the caller.
    if (isclosed(ahead) && signedarea(ahead) < 0) reverseitemlist(&ahead);
    const int fits = fitdepth(ahead, footprint, 0, 0, &in, &way, &depth);
    idelitemlist_impl(&ahead);
    if (fits == 0) continue;
    starts[*count] = s;
    directions[*count] = dir;
    lengths[*count] = len;
    ++*count;
  }
}
