// Placement of automatic dimensions: the distance dimensions along each
// axis, and the list of dimension items made from the placed groups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/autodim.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Places the distance dimensions of an outline, one axis at a time, and turns the placed groups
// into a list of items. dimensionaxis makes a node from each recorded coordinate, dimensions a
// chain from the first node to the last, then ties the remaining nodes to ones already done until
// none is left. pairscore decides which two nodes belong together, and offsetscore where their
// dimension line stands. Each finished dimension goes into the record's groups, so later ones are
// tested against it; this makes the order of placement matter. Nodes stay in one vector while
// pointers to them move from rest to done.
struct znode {
  const zdimaxis* src;
  float value;
  float weight;
  bool major;
};

struct zpair {
  float lo, hi;
  float offset;
};

// The state of one pass along one axis. The lists done and rest only point to nodes owned by
// dimensionaxis; a node is in one of them at a time.
struct zaxispass {
  zdoc_tag* doc;
  zautodim* ad;
  bool xaxis;
  float step;
  float scale;
  std::vector<znode*> done;
  std::vector<znode*> rest;
  std::vector<zpair> pairs;
  // Starts at a value no real angle has, so the first slanted line is not taken for a repeat.
  float lastangle = -1e9f;
};

// The covered flag belongs to the stretch up to the next position, so the last position adds
// nothing. Positions 0 (covered), 10, 20 (covered) and 35 give 10 + 15 = 25.
float coveredlength(const zdimaxis* n) {
  float w = 0;
  for (const zdimpos* p = n->positions; p != nullptr && p->next != nullptr; p = p->next)
    if (p->covered) w += p->next->pos - p->pos;
  return w;
}

struct zstretch {
  float a, b;
};

// Covered stretches that touch are not joined: 0 to 10 and 10 to 20 come out as two.
std::vector<zstretch> stretches(const zdimaxis* n) {
  std::vector<zstretch> out;
  for (const zdimpos* p = n->positions; p != nullptr && p->next != nullptr; p = p->next)
    if (p->covered) out.push_back({p->pos, p->next->pos});
  return out;
}

// Higher is better, and negative scores are normal. Only the candidate's own covered length
// counts, so swapping the two nodes can change the result.
float pairscore(const zaxispass& ax, const znode* fixed, const znode* cand, float* closestout) {
  const float step = ax.step;
  const float l = std::fabs(cand->value - fixed->value);
  float closest = 1e11f;
  for (const zdimpos* p = fixed->src->positions; p != nullptr; p = p->next)
    for (const zdimpos* q = cand->src->positions; q != nullptr; q = q->next)
      closest = std::fmin(closest, std::fabs(p->pos - q->pos));
  float overlap = 0;
  for (const zstretch& s : stretches(fixed->src))
    for (const zstretch& t : stretches(cand->src)) overlap += std::fmax(0.0f, std::fmin(s.b, t.b) - std::fmax(s.a, t.a));
  float h = coveredlength(cand->src);
  // Covered length counts double up to two steps and is capped at six: with a step of 10, lengths
  // 5, 30 and 100 become 10, 50 and 60.
  if (h > 0) h = std::fmin(h + std::fmin(2 * step, h), 6 * step);
  // The two formulas meet at one step: with a step of 10, a distance of 10 costs 30 either way.
  // Beyond that the cost grows by 0.75 per unit instead of 3.
  const float penalty = l > step ? 0.75f * (3 * step + l) : 3 * l;
  if (closestout != nullptr) *closestout = closest;
  return (float)roundnessscore(l, ax.scale) + h / 2 + overlap - std::fmax(0.0f, closest - 2 * step) - penalty;
}

// Draws dimensions to the centres of class 5 arcs in a curved outline: each arc centred on the
// candidate adds its arc length, and one extra step is added once, however many arcs match.
float arcbonus(const zaxispass& ax, const znode* cand) {
  if (!ax.ad->curved) return 0;
  float bonus = 0;
  bool any = false;
  for (const zdimarc* a = ax.ad->arcs; a != nullptr; a = a->next) {
    if (a->cls != 5) continue;
    const float c = ax.xaxis ? a->cx : a->cy;
    if (std::fabs(c - cand->value) <= 0.005f) {
      bonus += std::fabs(a->sweep) * a->radius;
      any = true;
    }
  }
  return bonus + (any ? ax.step : 0);
}

// Axis coordinates to points: along x the value is x and the offset y.
zcoord_tag at(const zaxispass& ax, float value, float offset) {
  return ax.xaxis ? zcoord_tag{value, offset} : zcoord_tag{offset, value};
}

// The middle is taken from the two line ends, so these must be set first.
void movetextbox(const zaxispass& ax, zdimitem* d, float offset) {
  const float mid = (ax.xaxis ? d->pts.a.x + d->pts.b.x : d->pts.a.y + d->pts.b.y) / 2;
  const zcoord_tag c = at(ax, mid, offset);
  d->cell.anchorx = c.x;
  d->cell.anchory = c.y;
}

// The two shifts are filled in only when the text is marked as outside.
struct zdistdim {
  zdimitem dim;
  bool outside;       // the text does not fit between the ends
  float altshift[2];  // along the axis, from the middle, to the two other places
};

// Expects the lower node first, since the length is taken as b minus a. The dimension is built at
// offset 0 and moved into place later.
void makedistancedim(zaxispass& ax, const znode* a, const znode* b, zdistdim* out) {
  zdimitem& d = out->dim;
  std::memset(&d, 0, sizeof d);
  d.type = 5;
  d.pts.kind = 5;
  const float len = b->value - a->value;
  d.value = len / ax.scale;
  d.pts.a = d.pts.g = at(ax, a->value, 0);
  d.pts.b = d.pts.h = at(ax, b->value, 0);
  // The style must be applied before the text box is measured below.
  applydimstyle(ax.doc, ax.ad, &d);
  movetextbox(ax, &d, 0);
  const zcoord_tag dir = ax.xaxis ? zcoord_tag{1, 0} : zcoord_tag{0, 1};
  const float w = textboxchord(dir, &d.cell);
  out->outside = false;
  // With text height 5, step 11 and text width 20, a length of 50 exceeds 36 and leaves 15 on
  // either side of the text. A length of 30 gets -11 but still holds the text; below 20 the text
  // goes outside.
  if (len > w + 3.2f * ax.ad->textheight) {
    d.pts.e1 = d.pts.e2 = (len - w) / 2;
  } else {
    d.pts.e1 = d.pts.e2 = -ax.step;
    if (len < w) {
      out->outside = true;
      // For width 20, length 10 and step 11 the shift is 26: the box then begins 16 from the
      // middle, one step beyond the end at 5.
      const float shift = (w + len) / 2 + ax.step;
      out->altshift[0] = -shift;
      out->altshift[1] = shift;
    }
  }
}

// Leaves the two origin points alone; applyoffset sets them once the offset is final.
void placeat(const zaxispass& ax, zdimitem* d, float offset) {
  d->pts.a = at(ax, ax.xaxis ? d->pts.a.x : d->pts.a.y, offset);
  d->pts.b = at(ax, ax.xaxis ? d->pts.b.x : d->pts.b.y, offset);
  movetextbox(ax, d, offset);
}

// The text box moved along the axis by the shift.
zsize_tag shiftedtext(const zaxispass& ax, const zdimitem* d, float shift) {
  // Works on a copy, so trying a place does not move the dimension.
  zdimitem moved = *d;
  if (ax.xaxis) {
    moved.cell.anchorx += shift;
  } else {
    moved.cell.anchory += shift;
  }
  zsize_tag box;
  dimtextbox(&moved, &box);
  return box;
}

// Text that is outside has three places, and one free place is enough. Nothing is moved here;
// applyoffset tries the places in the same order and does the moving.
bool collidesat(const zaxispass& ax, const zdistdim& dd) {
  zsize_tag box;
  dimtextbox(&dd.dim, &box);
  if (!dimcollides(ax.ad, &dd.dim, &box)) return false;
  if (!dd.outside) return true;
  for (float s : dd.altshift) {
    const zsize_tag alt = shiftedtext(ax, &dd.dim, s);
    if (!dimcollides(ax.ad, &dd.dim, &alt)) return false;
  }
  return true;
}

// Of two equally near positions the first wins. Without positions the offset itself comes back,
// which makes the distance 0.
float nearestpos(const zdimaxis* n, float offset) {
  float best = 1e11f, at = offset;
  for (const zdimpos* p = n->positions; p != nullptr; p = p->next) {
    if (std::fabs(p->pos - offset) < best) {
      best = std::fabs(p->pos - offset);
      at = p->pos;
    }
  }
  return at;
}

// Leaves the dimension standing at the tried offset, so applyoffset must follow once one is
// chosen.
float offsetscore(const zaxispass& ax, zdistdim& dd, const znode* a, const znode* b, float offset) {
  placeat(ax, &dd.dim, offset);
  if (collidesat(ax, dd)) return -1000;
  const float step = ax.step;
  float score = 0;
  for (const znode* n : {a, b}) {
    const float near = nearestpos(n->src, offset);
    const float d = std::fabs(offset - near);
    bool inside = false;
    for (const zstretch& s : stretches(n->src))
      if (offset > s.a + 0.005f && offset < s.b - 0.005f) inside = true;
    if (d < step) {
      // Rises from -4 steps at distance 0 to -1 step at one step away, which pushes the line off
      // the outline.
      score += 3 * d - 4 * step;
      // Within a covered stretch the extension line would run along the edge itself, so no
      // crossings are counted.
      if (inside) continue;
    } else if (inside) {
      score += 0.01f * d - 1.01f * step;
      continue;
    } else {
      score -= 0.95f * step;
      if (d >= 1.5f * step) score -= 0.02f * d;
    }
    // Edges parallel to the dimension line between it and the end.
    for (const zdimaxis* e = ax.xaxis ? ax.ad->ylist : ax.ad->xlist; e != nullptr; e = e->next) {
      // The other axis holds the edges that an extension line can cross. One counts when it lies
      // between offset and outline and its covered stretch spans this node's coordinate; each
      // costs a tenth of a step.
      if (!(e->value > std::fmin(offset, near) && e->value < std::fmax(offset, near))) continue;
      for (const zstretch& s : stretches(e))
        if (n->value > s.a + 0.005f && n->value < s.b - 0.005f) score -= 0.1f * step;
    }
  }
  return score;
}

float chooseoffset(const zaxispass& ax, zdistdim& dd, const znode* a, const znode* b, bool chain) {
  std::vector<float> cands;
  auto add = [&](float v) {
    // Whatever is added first keeps its place and bars others within 0.8 steps, so the order of
    // the calls below is a priority: the given point, the middles of edges, then places outside.
    for (float c : cands)
      if (std::fabs(c - v) < 0.8f * ax.step) return;
    cands.insert(std::upper_bound(cands.begin(), cands.end(), v), v);
  };
  const bool point = chain && ax.ad->pointflag;
  const float pointcoord = ax.xaxis ? ax.ad->point.y : ax.ad->point.x;
  if (point) add(pointcoord);
  for (const znode* n : {a, b}) {
    for (const zstretch& s : stretches(n->src)) add((s.a + s.b) / 2);
    for (const zdimpos* p = n->src->positions; p != nullptr; p = p->next) {
      // From one position alone, 1.8, 2.8, 3.8 and 4.8 steps survive the spacing test. The small
      // addition keeps rounding from losing the last value.
      for (float k = 1.8f; k <= 5.3f + 1e-4f; k += 0.25f) {
        add(p->pos + k * ax.step);
        add(p->pos - k * ax.step);
      }
    }
  }
  float best = -2e11f, chosen = cands.empty() ? 0 : cands[0];
  for (float c : cands) {
    float s = offsetscore(ax, dd, a, b, c);
    // The exact comparison works because the point was added first and so is in the list
    // unchanged.
    if (point && c == pointcoord) s += 2 * ax.step;
    // Candidates are sorted, so the lowest offset wins a tie. The starting value lies far below
    // the -1000 for a collision, so a place is chosen even when each one collides.
    if (s > best) {
      best = s;
      chosen = c;
    }
  }
  return chosen;
}

void applyoffset(const zaxispass& ax, zdistdim& dd, const znode* a, const znode* b, float offset) {
  placeat(ax, &dd.dim, offset);
  const float half = ax.ad->textheight / 2, th = ax.ad->textheight;
  zcoord_tag* origins[2] = {&dd.dim.pts.g, &dd.dim.pts.h};
  const znode* ends[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const float near = nearestpos(ends[i]->src, offset);
    bool close = std::fabs(near - offset) < th;
    // An offset on a covered stretch, or within half a text height of it, counts as close even
    // when the nearest recorded position is far away.
    for (const zstretch& s : stretches(ends[i]->src))
      if (offset > s.a - half && offset < s.b + half) close = true;
    const float side = near >= offset ? 1.0f : -1.0f;
    float o;
    if (close) {
      // Close to the outline the origin stays half a text height from the dimension line;
      // otherwise it stops that far short of the outline. With text height 4 and offset 0, an
      // outline position at 3 gives 2, and one at 30 gives 28.
      o = offset + side * half;
    } else {
      o = near - side * half;
    }
    *origins[i] = at(ax, ends[i]->value, o);
  }
  if (dd.outside) {
    zsize_tag box;
    dimtextbox(&dd.dim, &box);
    // The middle place is preferred; otherwise the first free shift is used, and if neither is
    // free the text stays in the middle.
    if (dimcollides(ax.ad, &dd.dim, &box)) {
      for (float s : dd.altshift) {
        const zsize_tag alt = shiftedtext(ax, &dd.dim, s);
        if (!dimcollides(ax.ad, &dd.dim, &alt)) {
          if (ax.xaxis) {
            dd.dim.cell.anchorx += s;
          } else {
            dd.dim.cell.anchory += s;
          }
          break;
        }
      }
    }
  }
}

void finishdim(zaxispass& ax, zdimitem* d) {
  fitextlines(ax.doc, d, 0, 0);
  // A message left by the fitting must not end the pass, since callers test msgok next; the
  // dimension is added either way.
  clearmsg();
  addplaceddim(ax.ad, d);
}

void placedistance(zaxispass& ax, const znode* lo, const znode* hi, bool chain) {
  zdistdim dd;
  makedistancedim(ax, lo, hi, &dd);
  if (!msgok()) return;
  const float off = chooseoffset(ax, dd, lo, hi, chain);
  applyoffset(ax, dd, lo, hi, off);
  ax.pairs.push_back({lo->value, hi->value, off});
  finishdim(ax, &dd.dim);
}

// The node must still be in rest, or it would be listed twice in done. Both vectors change, so a
// loop over either must walk a copy or stop after the call.
void movetodone(zaxispass& ax, znode* n) {
  ax.rest.erase(std::remove(ax.rest.begin(), ax.rest.end(), n), ax.rest.end());
  ax.done.push_back(n);
}

bool indone(const zaxispass& ax, float value, znode** found) {
  for (znode* d : ax.done)
    if (std::fabs(d->value - value) <= 0.005f) {
      if (found != nullptr) *found = d;
      return true;
    }
  return false;
}

znode* inrest(const zaxispass& ax, float value) {
  for (znode* r : ax.rest)
    if (std::fabs(r->value - value) <= 0.005f) return r;
  return nullptr;
}

// Not null as long as done holds a node, which dimensionaxis ensures by putting the first one
// there at the start.
znode* bestanchor(const zaxispass& ax, const znode* target) {
  znode* best = nullptr;
  float bs = -1e30f;
  for (znode* d : ax.done) {
    const float s = pairscore(ax, target, d, nullptr) + arcbonus(ax, d);
    if (s > bs) {
      bs = s;
      best = d;
    }
  }
  return best;
}

// A reason for a distance that is not round: a slanted line or an arc
// ending on the target. Returns whether the distance dimension is skipped;
// *angleplaced tells that an angle dimension stands in its place.
bool explainodddistance(zaxispass& ax, znode** target, znode** anchor, bool* angleplaced) {
  *angleplaced = false;
  const float t = (*target)->value;
  // Class 0 lines are steep and matter along x, class 1 lines are flat and matter along y; class 2
  // is passed over.
  const int crossing = ax.xaxis ? 0 : 1;
  for (const zdimslant* s = ax.ad->slants; s != nullptr; s = s->next) {
    // A line with the same angle as the last one dimensioned in this pass does not get a second
    // angle dimension in a row.
    if (s->cls != crossing || s->angle == ax.lastangle) continue;
    const float c1 = ax.xaxis ? s->sx : s->sy, c2 = ax.xaxis ? s->ex : s->ey;
    bool atstart;
    if (std::fabs(c1 - t) <= 0.005f) {
      atstart = false;  // the other end is the vertex
    } else if (std::fabs(c2 - t) <= 0.005f) {
      atstart = true;
    } else {
      continue;
    }
    const float other = atstart ? c1 : c2;
    znode* d = nullptr;
    if (indone(ax, other, &d)) {
      *anchor = d;
      const float dist = std::fabs(t - other);
      for (znode* p : ax.done)
        for (znode* q : ax.done)
          if (p != q && std::fabs(std::fabs(p->value - q->value) - dist) <= 0.005f) return true;
      zdimitem dim;
      // Reached when the other end is done but no two done nodes are the same distance apart. With
      // the target at 40 and the other end at 33, done nodes at 0 and 7 would have skipped the
      // dimension instead.
      placeangledim(ax.doc, ax.ad, s, atstart, &dim);
      ax.lastangle = s->angle;
      finishdim(ax, &dim);
      *angleplaced = true;
      return false;
    }
    if (znode* r = inrest(ax, other); r != nullptr) {
      znode* a2 = bestanchor(ax, r);
      // Neither end is done yet, so the end with the shorter distance to its anchor goes first;
      // the other stays in rest for a later turn.
      if (a2 != nullptr && std::fabs(r->value - a2->value) < std::fabs(t - (*anchor)->value)) {
        *target = r;
        *anchor = a2;
      }
      return false;
    }
    // The other end is in neither list, so there is no node to measure from and the angle stands
    // alone.
    zdimitem dim;
    placeangledim(ax.doc, ax.ad, s, atstart, &dim);
    ax.lastangle = s->angle;
    finishdim(ax, &dim);
    *angleplaced = true;
    return false;
  }
  for (const zdimarc* a = ax.ad->arcs; a != nullptr; a = a->next) {
    if (a->cls < 1 || a->cls > 4) continue;
    const float lo = ax.xaxis ? a->extent.xmin : a->extent.ymin, hi = ax.xaxis ? a->extent.xmax : a->extent.ymax;
    float other;
    if (std::fabs(lo - t) <= 0.005f) {
      other = hi;
    } else if (std::fabs(hi - t) <= 0.005f) {
      other = lo;
    } else {
      continue;
    }
    znode* d = nullptr;
    if (indone(ax, other, &d)) {
      *anchor = d;
      // The arc ties the target to a coordinate already done: with an extent of 10 to 18 and 10
      // done, a target at 18 gets no distance of its own.
      return true;
    }
    if (znode* r = inrest(ax, other); r != nullptr) {
      znode* a2 = bestanchor(ax, r);
      if (a2 != nullptr && std::fabs(r->value - a2->value) < std::fabs(t - (*anchor)->value)) {
        *target = r;
        *anchor = a2;
      }
    }
    return false;
  }
  return false;
}

// Needs the axis list in ascending order, because the chain hands the earlier node to
// placedistance as the lower one. Nodes the chain passes over stay in rest for the second half.
void dimensionaxis(zdoc_tag* doc, zautodim* ad, bool xaxis) {
  zaxispass ax;
  ax.doc = doc;
  ax.ad = ad;
  ax.xaxis = xaxis;
  ax.step = ad->step;
  ax.scale = doc != nullptr ? doc->unitscale : 1.0f;
  std::vector<znode> store;
  for (const zdimaxis* n = xaxis ? ad->xlist : ad->ylist; n != nullptr; n = n->next)
    store.push_back({n, n->value, coveredlength(n), false});
  if (store.empty()) return;
  std::vector<znode*> all;
  // Pointers are taken only after the vector is complete; adding to it later could move the nodes.
  for (znode& n : store) all.push_back(&n);
  store[0].weight = 1e11f;
  store[0].major = true;
  ax.done.push_back(all[0]);
  for (size_t i = 1; i < all.size(); ++i) ax.rest.push_back(all[i]);
  // The chain across the outline.
  size_t last = 0;
  while (last + 1 < all.size()) {
    size_t best = last + 1;
    float bs = -1e30f;
    for (size_t j = last + 1; j < all.size(); ++j) {
      znode* c = all[j];
      float s = pairscore(ax, all[last], c, nullptr);
      // A node with less than one step of covered length loses four steps, even at the far end; a
      // better covered far end gains one.
      if (c->weight < ax.step) {
        s -= 4 * ax.step;
      } else if (j + 1 == all.size()) {
        s += ax.step;
      }
      s += arcbonus(ax, c);
      if (s > bs) {
        bs = s;
        best = j;
      }
    }
    znode* chosen = all[best];
    // Only chain nodes become major, so the nodes left in rest are not.
    if (chosen->weight > 4 * ax.step) chosen->major = true;
    placedistance(ax, all[last], chosen, true);
    if (!msgok()) return;
    movetodone(ax, chosen);
    last = best;
  }
  // Repeats of the spacing between major nodes and the node after them in
  // the chain; the nodes moved in here follow no chain node.
  const size_t chained = ax.done.size();
  for (size_t i = 0; i + 1 < chained; ++i) {
    if (!ax.done[i]->major) continue;
    const float gap = ax.done[i + 1]->value - ax.done[i]->value;
    // Equal spacing needs no dimension of its own: with a chain distance of 20 and a major node at
    // 40, a node at 60 moves to done. The loop walks a copy because movetodone removes from rest.
    for (znode* r : std::vector<znode*>(ax.rest)) {
      for (znode* d : ax.done) {
        if (d->major && std::fabs(std::fabs(r->value - d->value) - std::fabs(gap)) <= 0.005f) {
          movetodone(ax, r);
          // movetodone has just grown the vector this loop walks, so the loop must end at once.
          break;
        }
      }
    }
  }
  // Heaviest first; removals keep the order, so the front stays the heaviest node left.
  std::stable_sort(ax.rest.begin(), ax.rest.end(), [](const znode* a, const znode* b) { return a->weight > b->weight; });
  bool lastordinary = false, lastcontinuation = false;
  znode* prevtarget = nullptr;
  znode* prevanchor = nullptr;
  while (!ax.rest.empty()) {
    znode* target = nullptr;
    znode* anchor = nullptr;
    bool continuation = false;
    if (lastordinary) {
      // After a continuation the search starts again from the same anchor, otherwise from the node
      // dimensioned last.
      znode* from = lastcontinuation ? prevanchor : prevtarget;
      znode* best = nullptr;
      float bs = -1e30f;
      for (znode* r : ax.rest) {
        float closest;
        const float s = pairscore(ax, from, r, &closest);
        if (closest < 0.1f && s > bs) {
          bs = s;
          best = r;
        }
      }
      if (best != nullptr && std::fabs(best->value - from->value) < 3 * ax.step) {
        const float beyond = best->value + (best->value - from->value);
        // A short distance is continued only if another node waits at the same spacing: from 10 to
        // 14 needs one at 18. For a tiny spacing the node found could be the same one, which does
        // not count.
        if (inrest(ax, beyond) != nullptr && inrest(ax, beyond) != best) {
          target = best;
          anchor = from;
          continuation = true;
        }
      }
    }
    if (target == nullptr) {
      const float heaviest = ax.rest.front()->weight;
      int fewest = 1 << 30;
      for (znode* r : ax.rest) {
        if (std::fabs(r->weight - heaviest) > 0.005f) continue;
        int ends = 0;
        for (const zpair& p : ax.pairs) {
          if (std::fabs(p.lo - r->value) < ax.step) ++ends;
          if (std::fabs(p.hi - r->value) < ax.step) ++ends;
        }
        // Among nodes of equal weight, the one with the fewest dimension ends within a step of it
        // goes first.
        if (ends < fewest) {
          fewest = ends;
          target = r;
        }
      }
      anchor = bestanchor(ax, target);
    }
    float l = std::fabs(target->value - anchor->value);
    bool skip = false, angle = false;
    if (roundnessscore(l, ax.scale) <= 1) skip = explainodddistance(ax, &target, &anchor, &angle);
    if (!msgok()) return;
    // Measured again because target or anchor may have been exchanged above.
    l = std::fabs(target->value - anchor->value);
    bool ordinary = false;
    const znode* lo = target->value < anchor->value ? target : anchor;
    const znode* hi = lo == target ? anchor : target;
    if (!skip && !angle) {
      placedistance(ax, lo, hi, false);
      if (!msgok()) return;
      ordinary = true;
    } else if (!skip) {
      // An angle dimension stands for the distance: the pair counts as
      // dimensioned all the same.
      ax.pairs.push_back({lo->value, hi->value, 0});
    }
    // Nodes at the same spacing from the anchor's class move along.
    const bool cls = anchor->major;
    std::vector<znode*> sources;
    for (znode* d : ax.done)
      if (d->major == cls) sources.push_back(d);
    // Indexed because sources grows for ordinary nodes: with 10 done and a distance of 4, nodes at
    // 14, 18 and 22 all move along on one dimension. From major anchors only the existing major
    // nodes count.
    for (size_t i = 0; i < sources.size(); ++i) {
      for (znode* r : std::vector<znode*>(ax.rest)) {
        if (std::fabs(std::fabs(r->value - sources[i]->value) - l) <= 0.005f) {
          movetodone(ax, r);
          if (!cls) sources.push_back(r);
        }
      }
    }
    // The loop above has normally moved the target already. It must leave rest in each round, or
    // the outer loop would not end.
    if (std::find(ax.rest.begin(), ax.rest.end(), target) != ax.rest.end()) movetodone(ax, target);
    lastcontinuation = continuation && ordinary;
    lastordinary = ordinary;
    prevtarget = target;
    prevanchor = anchor;
  }
}

}  // namespace

// Empties the record's groups into the returned list, which the caller then owns; the other lists
// stay for freeautodim. Radius dimensions come first, then x, then y, each avoiding what stands
// already. After an error, whatever was placed so far is still returned.
zitem* autodimresults(zdoc_tag* doc, zautodim* ad) {
  // Must be set before the axis passes, since arcbonus reads it. Three large arcs against counts
  // of 5 and 4 give 3 > 2 twice, so the outline is curved.
  ad->curved = ad->largearcs > 1 && ad->largearcs > ad->hcount / 2 && ad->largearcs > ad->vcount / 2;
  radiusdims(doc, ad);
  if (msgok() && ad->xlist != nullptr) dimensionaxis(doc, ad, true);
  if (msgok() && ad->ylist != nullptr) dimensionaxis(doc, ad, false);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (ad->groups != nullptr) {
    zdimgroup* g = ad->groups;
    ad->groups = g->next;
    while (g->first != nullptr) {
      zdimmember* m = g->first;
      g->first = m->next;
      zitem* it = nullptr;
      allocitem(&it, m->dim.pts.kind);
      zitem* keepnext = nullptr;
      const int type = m->dim.pts.kind;
      *asdim(it) = m->dim;
      // The assignment copied the whole dimension over the new item, so type and link are set
      // again afterwards.
      it->type = type;
      it->next = keepnext;
      appenditemtail(it, &out, &tail);
      delete m;
    }
    delete g;
  }
  return out;
}
