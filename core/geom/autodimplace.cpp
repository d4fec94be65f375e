// Dimension items of automatic dimensioning: their style, the collision
// test against the outline and the dimensions placed, the groups of placed
// dimensions, and the radius and angle dimensions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/geom/autodim.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"

namespace {

// Strict comparisons: boxes that merely touch do not meet, and neither do two flat boxes on the
// same line.
bool meets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

void unionbox(const zsize_tag& a, zsize_tag* b) {
  b->xmin = std::fmin(a.xmin, b->xmin);
  b->xmax = std::fmax(a.xmax, b->xmax);
  b->ymin = std::fmin(a.ymin, b->ymin);
  b->ymax = std::fmax(a.ymax, b->ymax);
}

float area(const zsize_tag& b) { return (b.xmax - b.xmin) * (b.ymax - b.ymin); }

zsize_tag boxofpoints(zcoord_tag a, zcoord_tag b) {
  return {std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y)};
}

// The box of the stretch from p along u from d0 to d1, widened by w to both
// sides.
zsize_tag stretchbox(zcoord_tag p, zcoord_tag u, float d0, float d1, float w) {
  const zcoord_tag a{p.x + u.x * d0, p.y + u.y * d0}, b{p.x + u.x * d1, p.y + u.y * d1};
  zsize_tag box = boxofpoints(a, b);
  // The widening is across the direction: a horizontal stretch grows only in y, a vertical one
  // only in x. For a slanted stretch the result is the enclosing box, larger than the strip
  // itself.
  const float wx = std::fabs(u.y) * w, wy = std::fabs(u.x) * w;
  box.xmin -= wx;
  box.xmax += wx;
  box.ymin -= wy;
  box.ymax += wy;
  return box;
}

bool segmentmeets(const zgeomline& g, const zsize_tag& box) {
  zsize_tag e;
  segmentextent(&g, &e);
  if (!meets(e, box)) return false;
  return geomlineinextent(&g, &box);
}

zgeomline straightgeom(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  const zcoord_tag a{x0, y0}, b{x1, y1};
  makegeomline(&a, &b, &g);
  return g;
}

// Rebuilds the outline arc from its record. The direction may be the reverse of the outline's,
// since collectarc can swap start and end, but the curve covered is the same.
zgeomline arcgeom(const zdimarc& a) {
  zgeomline g{};
  g.radius = a.radius;
  g.centrex = a.cx;
  g.centrey = a.cy;
  g.sweep = a.sweep;
  g.startx = a.cx + a.radius * std::cos(a.start);
  g.starty = a.cy + a.radius * std::sin(a.start);
  g.endx = a.cx + a.radius * std::cos(a.start + a.sweep);
  g.endy = a.cy + a.radius * std::sin(a.start + a.sweep);
  g.length = std::fabs(a.sweep) * a.radius;
  return g;
}

// The end pieces of the dimension line that outline segments must not meet.
int endpieces(const zdimitem* d, zsize_tag pieces[2]) {
  const float th = d->cell.size;
  const zdimpoints& p = d->pts;
  if (p.kind == 5) {
    zcoord_tag u;
    float len;
    unitvecdist(p.a, p.b, &u, &len);
    const float g1 = p.e1, g2 = p.e2;
    // The piece begins 0.0125 away from the end point, so the outline on which the dimension ends
    // does not count as a hit. copysign keeps that gap on the right side when the end length is
    // negative and the piece points outward.
    pieces[0] = stretchbox(p.a, u, std::copysign(0.0125f, g1), g1, th);
    pieces[1] = stretchbox(p.b, {-u.x, -u.y}, std::copysign(0.0125f, g2), g2, th);
    return 2;
  }
  if (p.kind == 6) {
    zcoord_tag r1, r2, ab;
    float l;
    unitvecdist(p.g, p.a, &r1, &l);
    unitvecdist(p.g, p.b, &r2, &l);
    unitvecdist(p.a, p.b, &ab, &l);
    zcoord_tag t1{-r1.y, r1.x}, t2{-r2.y, r2.x};
    // The tangents at both arc ends are turned to face each other, so that a positive end length
    // leads inward and a negative one outward, as for the straight kind above.
    if (t1.x * ab.x + t1.y * ab.y < 0) t1 = {-t1.x, -t1.y};
    if (t2.x * ab.x + t2.y * ab.y > 0) t2 = {-t2.x, -t2.y};
    pieces[0] = stretchbox(p.a, t1, std::copysign(0.0125f, p.e1), p.e1, 0);
    pieces[1] = stretchbox(p.b, t2, std::copysign(0.0125f, p.e2), p.e2, 0);
    return 2;
  }
  // Radius: with the text outside the leader from point 1 to point 3; with
  // the text inside the radius from the centre to short of the arc.
  if (!samepoint(p.a, p.h)) {
    pieces[0] = boxofpoints(p.a, p.g);
    return 1;
  }
  zcoord_tag u;
  float r;
  unitvecdist(p.h, p.b, &u, &r);
  // Two half boxes hug a slanted radius more closely than one box over its full length would.
  pieces[0] = stretchbox(p.h, u, 0, r / 2, 0);
  pieces[1] = stretchbox(p.h, u, r / 2, r - 0.0125f, 0);
  return 2;
}

bool segmentcollides(const zgeomline& g, bool arc, const zdimitem* d, const zsize_tag& textbox) {
  zsize_tag tb = textbox;
  // Arcs must keep an extra 0.005 from the text; straight segments may touch its box.
  if (arc) expandextent(&tb, 0.005f, &tb);
  if (segmentmeets(g, tb)) return true;
  zsize_tag pieces[2];
  const int n = endpieces(d, pieces);
  // The second piece is looked at only when the first is clear.
  for (int i = 0; i < n; ++i)
    if (segmentmeets(g, pieces[i])) return true;
  return false;
}

bool orientationof(const zsize_tag& b) { return (b.xmax - b.xmin) >= (b.ymax - b.ymin); }

}  // namespace

// Length of the line through the middle of the text box in the given direction, from border to
// border. The direction is resolved along and across the turned text and the nearer pair of sides
// limits it: a box of 20 by 5 crossed at 45 degrees gives the smaller of 28.3 and 7.07. A zero
// direction is read as the x axis.
float textboxchord(zcoord_tag dir, const ztextcell* cell) {
  double ux = dir.x, uy = dir.y;
  const double l = std::sqrt(ux * ux + uy * uy);
  if (l < 1e-9) {
    ux = 1;
    uy = 0;
  } else {
    ux /= l;
    uy /= l;
  }
  const double c = std::cos(cell->angle), s = std::sin(cell->angle);
  const double along = std::fabs(ux * c + uy * s), across = std::fabs(-ux * s + uy * c);
  const double w = cell->width, h = cell->height;
  double t = 1e30;
  if (along > 1e-9) t = std::min(t, w / along);
  if (across > 1e-9) t = std::min(t, h / across);
  return t > 1e29 ? 0.0f : (float)t;
}

void dimtextbox(const zdimitem* dim, zsize_tag* box) { textcellextent(&dim->cell, 4, 1, box); }

// Type and value must be set beforehand, because the text is formed from them here. The cell width
// and height come out of this call, so it has to precede textboxchord and dimtextbox. If a message
// is raised on the way, it returns before measuring the text and setting the head type and stroke
// width.
void applydimstyle(zdoc_tag* doc, zautodim* ad, zdimitem* dim) {
  dim->cell.size = ad->textheight;
  dim->cell.angle = ad->textangle;
  dim->cell.slant = ad->text3;
  dim->typecode = ad->fontnum;
  dim->textlen = 0;
  dim->vals[0] = dim->vals[1] = dim->vals[2] = 0;
  resolvedimformat(doc, ad->formatletter, ad->decimals, dim);
  char text[kDimTextMax];
  int16_t len = 0;
  dimensiontext(dim, text, &len);
  if (!msgok()) return;
  zfont* font = ad->font;
  // With unitwidths set, no font is fetched and the null pointer goes on to the measuring call.
  if (font == nullptr && !ad->unitwidths) {
    font = getfont(doc, ad->fontnum);
    if (!msgok()) return;
  }
  measuretextlines(font, text, 0.0f, len, ad->textheight, 0, &dim->cell.width, &dim->cell.height);
  dim->vals2[0] = ad->headtype;
  dim->drawval = ad->strokewidth;
}

// Derives two boxes from the finished points: that of the dimension line alone, and that of line
// and text together. dimcollides and addplaceddim both rely on it, so a dimension is stored with
// the same box it was tested with.
void dimboxes(const zdimitem* d, zsize_tag* linebox, zsize_tag* overall, const zsize_tag* textbox) {
  const zdimpoints& p = d->pts;
  zsize_tag b = boxofpoints(p.a, p.b);
  const float across = 0.4f * d->cell.size;
  const bool horizontal = (b.xmax - b.xmin) >= (b.ymax - b.ymin);
  if (horizontal) {
    b.ymin -= across;
    b.ymax += across;
    // Shortened a little at both ends, so that dimensions chained end to end do not collide.
    b.xmin += 0.005f;
    b.xmax -= 0.005f;
  } else {
    b.xmin -= across;
    b.xmax += across;
    b.ymin += 0.005f;
    b.ymax -= 0.005f;
  }
  // Negative lengths at both ends mean the line runs on outside the end points. From 0 to 10 with
  // -4 at each end, the box is extended to run from -4 to 14.
  if ((p.kind == 5 || p.kind == 6) && p.e1 < 0 && p.e2 < 0) {
    zcoord_tag u;
    float len;
    unitvecdist(p.a, p.b, &u, &len);
    const zcoord_tag s1{p.a.x + u.x * p.e1, p.a.y + u.y * p.e1}, s2{p.b.x - u.x * p.e2, p.b.y - u.y * p.e2};
    addpointtoextent(s1, &b);
    addpointtoextent(s2, &b);
  }
  *linebox = b;
  *overall = b;
  unionbox(*textbox, overall);
}

// Tests a candidate against the placed dimensions first, then the straight edges, the slants and
// the arcs, and stops at the first hit. Coarse boxes come first at each stage, so that exact
// geometry is worked out only for near neighbours.
bool dimcollides(const zautodim* ad, const zdimitem* d, const zsize_tag* textbox) {
  zsize_tag line, overall;
  dimboxes(d, &line, &overall, textbox);
  for (const zdimgroup* g = ad->groups; g != nullptr; g = g->next) {
    // Relies on the group box enclosing every member; a smaller box would hide collisions.
    if (!meets(g->box, overall)) continue;
    for (const zdimmember* m = g->first; m != nullptr; m = m->next) {
      if (!meets(m->box, overall)) continue;
      zsize_tag mtext, mline, mall;
      dimtextbox(&m->dim, &mtext);
      dimboxes(&m->dim, &mline, &mall, &mtext);
      if (meets(mtext, *textbox) || meets(mtext, line) || meets(*textbox, mline)) return true;
      // Two dimension lines count against each other only when they run the same way; a horizontal
      // one may cross a vertical one. Text, in contrast, may meet neither text nor line.
      if (orientationof(mline) == orientationof(line) && meets(mline, line)) return true;
    }
  }
  for (int axis = 0; axis < 2; ++axis) {
    for (const zdimaxis* n = axis == 0 ? ad->xlist : ad->ylist; n != nullptr; n = n->next) {
      const bool xaxis = axis == 0;
      const float lo = xaxis ? overall.xmin : overall.ymin, hi = xaxis ? overall.xmax : overall.ymax;
      if (!(n->value > lo && n->value < hi)) continue;
      for (const zdimpos* p = n->positions; p != nullptr && p->next != nullptr; p = p->next) {
        // The flag belongs to the stretch from this position to the next, so an uncovered entry is
        // a gap or a mere point and is no obstacle.
        if (!p->covered) continue;
        const float olo = xaxis ? overall.ymin : overall.xmin, ohi = xaxis ? overall.ymax : overall.xmax;
        if (!(p->pos < ohi && p->next->pos > olo)) continue;
        // The axis lists hold no segments, so each covered stretch is turned back into one:
        // vertical for an x node, horizontal for a y node.
        const zgeomline g = xaxis ? straightgeom(n->value, p->pos, n->value, p->next->pos)
                                  : straightgeom(p->pos, n->value, p->next->pos, n->value);
        if (segmentcollides(g, false, d, *textbox)) return true;
      }
    }
  }
  for (const zdimslant* s = ad->slants; s != nullptr; s = s->next) {
    const zsize_tag b{s->xmin, s->xmax, s->ymin, s->ymax};
    if (!(b.xmin <= overall.xmax && overall.xmin <= b.xmax && b.ymin <= overall.ymax && overall.ymin <= b.ymax))
      continue;
    const zgeomline g = straightgeom(s->sx, s->sy, s->ex, s->ey);
    if (segmentmeets(g, overall) && segmentcollides(g, false, d, *textbox)) return true;
  }
  for (const zdimarc* a = ad->arcs; a != nullptr; a = a->next) {
    if (!(a->extent.xmin <= overall.xmax && overall.xmin <= a->extent.xmax && a->extent.ymin <= overall.ymax &&
          overall.ymin <= a->extent.ymax))
      continue;
    const zgeomline g = arcgeom(*a);
    zsize_tag grown;
    // Grown by the same 0.005 that segmentcollides adds to the text box for arcs; without it this
    // first test could discard an arc the finer one would report.
    expandextent(&overall, 0.005f, &grown);
    if (segmentmeets(g, grown) && segmentcollides(g, true, d, *textbox)) return true;
  }
  return false;
}

// Stores a copy, so the caller may reuse its item. The groups exist to speed up dimcollides, which
// can pass over a whole group by its box.
void addplaceddim(zautodim* ad, const zdimitem* dim) {
  zsize_tag text, line, overall;
  dimtextbox(dim, &text);
  dimboxes(dim, &line, &overall, &text);
  zdimmember* m = new zdimmember{};
  m->dim = *dim;
  m->dim.next = nullptr;
  m->box = overall;
  for (zdimgroup* g = ad->groups; g != nullptr; g = g->next) {
    // The allowance shrinks as a group fills. With a text height of 3, a group of one may grow by
    // less than 40 squared, or 1600, in area; a group of six only by less than 15 squared, or 225.
    // The first group that qualifies is taken, not the best.
    const float h = 40 * ad->textheight / (g->count + 2);
    zsize_tag joined = g->box;
    unionbox(overall, &joined);
    if (h * h > area(joined) - area(g->box)) {
      ++g->count;
      g->box = joined;
      zdimmember** link = &g->first;
      while (*link != nullptr) link = &(*link)->next;
      *link = m;
      return;
    }
  }
  zdimgroup* g = new zdimgroup{overall, m, 1, ad->groups};
  ad->groups = g;
}

namespace {

float unitscaleof(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f; }

void setcentre(zdimitem* d, zcoord_tag c) {
  d->cell.anchorx = c.x;
  d->cell.anchory = c.y;
}

bool textcollides(const zautodim* ad, const zdimitem* d) {
  zsize_tag box;
  dimtextbox(d, &box);
  return dimcollides(ad, d, &box);
}

// Tries several places along the arc until the dimension is free and returns the number of angles
// tried. If none is free, collided stays true and the item holds the last position, which
// radiusdims may still use.
int placeradiusdim(zdoc_tag* doc, zautodim* ad, const zdimarc* arc, zdimitem* d, bool* collided) {
  std::memset(d, 0, sizeof *d);
  d->type = 7;
  d->pts.kind = 7;
  d->value = arc->radius / unitscaleof(doc);
  applydimstyle(doc, ad, d);
  const zcoord_tag c{arc->cx, arc->cy};
  d->pts.h = c;
  const float step = ad->step, th = ad->textheight;
  int tries = 1;
  // One more try per four steps of arc length, nine at most. Step 5, radius 50 and a quarter turn
  // give 78.5 / 20, so 3 + 1 = 4 tries, at one to four fifths of the sweep. Smaller arcs get a
  // single try in the middle.
  if (arc->radius > 4 * step)
    tries = std::min(9, 1 + (int)std::floor(std::fabs(arc->sweep) * arc->radius / (4 * step)));
  int made = 0;
  *collided = true;
  for (int k = 1; k <= tries && *collided; ++k) {
    const double ang = tries == 1 ? arc->start + arc->sweep / 2 : arc->start + k * arc->sweep / (tries + 1);
    const zcoord_tag u{(float)std::cos(ang), (float)std::sin(ang)};
    d->pts.b = {c.x + u.x * arc->radius, c.y + u.y * arc->radius};
    const float t = textboxchord(u, &d->cell) / 2;
    ++made;
    // The text goes inside only if half the radius exceeds half the text's chord plus 1.6 text
    // heights.
    if (arc->radius > 2 * (t + 1.6f * th)) {
      // Placing point 1 on the centre is what tells endpieces that the text is inside, since it
      // compares that point with the centre in h.
      d->pts.a = d->pts.g = c;
      setcentre(d, {c.x + u.x * arc->radius / 2, c.y + u.y * arc->radius / 2});
      d->pts.e1 = d->pts.e2 = arc->radius / 2 - t;
      *collided = textcollides(ad, d);
      continue;
    }
    zcoord_tag base{(float)std::cos(ad->textangle), (float)std::sin(ad->textangle)};
    // Turned to the side the radius points to, so that the outside leader runs away from the
    // centre.
    if (base.x * u.x + base.y * u.y < 0) base = {-base.x, -base.y};
    const float tl = textboxchord(base, &d->cell);
    for (int side = 0; side < 2 && *collided; ++side) {
      // The first side bends the leader one step beyond the arc. The second bends it one step
      // short of the arc and runs it the opposite way: radius 10 and step 5 give bends at 15 and
      // 5.
      const float r3 = side == 0 ? arc->radius + step : arc->radius - step;
      const zcoord_tag b = side == 0 ? base : zcoord_tag{-base.x, -base.y};
      d->pts.g = {c.x + u.x * r3, c.y + u.y * r3};
      d->pts.a = {d->pts.g.x + b.x * step, d->pts.g.y + b.y * step};
      setcentre(d, {d->pts.a.x + b.x * tl / 2, d->pts.a.y + b.y * tl / 2});
      d->pts.e1 = step;
      d->pts.e2 = side == 0 ? step : -step;
      *collided = textcollides(ad, d);
    }
  }
  return made;
}

}  // namespace

// Places the angle between a slant and an axis direction, with the vertex at the chosen end.
// Returns true if all four radii collided; the item then holds the last one and is still usable.
bool placeangledim(zdoc_tag* doc, zautodim* ad, const zdimslant* s, bool vertexatstart, zdimitem* d) {
  std::memset(d, 0, sizeof *d);
  d->type = 6;
  d->pts.kind = 6;
  d->value = s->angle;
  applydimstyle(doc, ad, d);
  const zcoord_tag v = vertexatstart ? zcoord_tag{s->sx, s->sy} : zcoord_tag{s->ex, s->ey};
  const zcoord_tag o = vertexatstart ? zcoord_tag{s->ex, s->ey} : zcoord_tag{s->sx, s->sy};
  d->pts.g = d->pts.h = v;
  zcoord_tag arm;
  float len;
  unitvecdist(v, o, &arm, &len);
  // The reference arm is vertical for class 0 and horizontal otherwise, matching how collectline
  // measured the angle. It points to the side on which the other end lies, so that the two arms
  // enclose that angle.
  const zcoord_tag ref = s->cls == 0 ? zcoord_tag{0, o.y >= v.y ? 1.0f : -1.0f}
                                     : zcoord_tag{o.x >= v.x ? 1.0f : -1.0f, 0};
  const float step = ad->step;
  d->pts.e1 = d->pts.e2 = -step;
  // Rounding can push the product slightly past 1, for which acos would give no number; hence the
  // clamp.
  const double between = std::acos(std::clamp((double)arm.x * ref.x + (double)arm.y * ref.y, -1.0, 1.0));
  bool collided = true;
  for (int k = 3; k <= 6 && collided; ++k) {
    const float r = k * step;
    d->pts.a = {v.x + arm.x * r, v.y + arm.y * r};
    d->pts.b = {v.x + ref.x * r, v.y + ref.y * r};
    // The text sits between the arms only if they are more than 1.2 steps apart at this radius. At
    // 30 degrees the smallest radius already gives 1.5 steps; at 10 degrees even the largest gives
    // about 1.04, so the text goes outside.
    if (r * std::fabs(std::sin(between)) > 1.2f * step) {
      zcoord_tag bis;
      unitvecdist({0, 0}, {arm.x + ref.x, arm.y + ref.y}, &bis, &len);
      setcentre(d, {v.x + bis.x * r, v.y + bis.y * r});
    } else {
      // Just outside the reference arm, one step of arc further round.
      const double sense = arm.x * ref.y - arm.y * ref.x > 0 ? -1 : 1;
      const double a = std::atan2(ref.y, ref.x) + sense * step / r;
      const zcoord_tag u{(float)std::cos(a), (float)std::sin(a)};
      const float half = textboxchord(u, &d->cell) / 2;
      // Half the chord is added so that the near border of the text, not its centre, lies at
      // radius r.
      setcentre(d, {v.x + u.x * (r + half), v.y + u.y * (r + half)});
    }
    collided = textcollides(ad, d);
  }
  return collided;
}

namespace {

// Used for class 2 arcs, whose start collectarc has made the end with the round angle. The tangent
// there is dressed up as a slant one step long, so that placeangledim can serve arcs as well.
void arcangledim(zdoc_tag* doc, zautodim* ad, const zdimarc* arc) {
  double a = std::fmod(arc->start * 57.29577951308232, 90.0);
  if (a < 0) a += 90;
  zdimslant s{};
  s.sx = arc->cx + arc->radius * std::cos(arc->start);
  s.sy = arc->cy + arc->radius * std::sin(arc->start);
  double tx = -std::sin(arc->start), ty = std::cos(arc->start);
  // The tangent follows the sweep, so the makeshift slant leaves the start point in the arc's own
  // direction.
  if (arc->sweep < 0) {
    tx = -tx;
    ty = -ty;
  }
  s.ex = s.sx + (float)tx * ad->step;
  s.ey = s.sy + (float)ty * ad->step;
  if (a > 45) {
    s.cls = 1;
    s.angle = (float)(90 - a);
  } else {
    s.cls = 0;
    s.angle = (float)a;
  }
  s.xmin = std::fmin(s.sx, s.ex);
  s.xmax = std::fmax(s.sx, s.ex);
  s.ymin = std::fmin(s.sy, s.ey);
  s.ymax = std::fmax(s.sy, s.ey);
  // The start point becomes a feature of the axis the angle is read from.
  if (s.cls == 1) {
    adddimfeature(ad, false, s.sy, s.sx);
  } else {
    adddimfeature(ad, true, s.sx, s.sy);
  }
  zdimitem d;
  // The result is not looked at: the dimension is added even when every radius collided.
  placeangledim(doc, ad, &s, true, &d);
  fitextlines(doc, &d, 0, 0);
  clearmsg();
  addplaceddim(ad, &d);
}

}  // namespace

// Gives each group of like arcs a single radius dimension, on the first member where it fits. Adds
// to the placed groups and, for class 2 arcs, to the axis lists.
void radiusdims(zdoc_tag* doc, zautodim* ad) {
  // Outline order: the list holds the newest arc first.
  std::vector<zdimarc*> arcs;
  for (zdimarc* a = ad->arcs; a != nullptr; a = a->next) arcs.push_back(a);
  std::reverse(arcs.begin(), arcs.end());
  std::vector<bool> used(arcs.size(), false);
  std::vector<zdimarc*> grouped;
  for (size_t i = 0; i < arcs.size(); ++i) {
    if (used[i]) continue;
    std::vector<zdimarc*> group;
    for (size_t j = i; j < arcs.size(); ++j) {
      if (used[j]) continue;
      // Arcs are compared with the first of their group, not with each other. Sweeps may differ by
      // up to 0.785, about 45 degrees, regardless of direction.
      if (std::fabs(arcs[j]->radius - arcs[i]->radius) <= 0.005f &&
          std::fabs(std::fabs(arcs[j]->sweep) - std::fabs(arcs[i]->sweep)) <= 0.785f) {
        used[j] = true;
        group.push_back(arcs[j]);
      }
    }
    zdimitem d{};
    for (size_t k = 0; k < group.size(); ++k) {
      bool collided = true;
      placeradiusdim(doc, ad, group[k], &d, &collided);
      // Leaves before the relinking below, so the arc list is still intact and in its former
      // order.
      if (!msgok()) return;
      const bool last = k + 1 == group.size();
      // The angle is dimensioned on the arc that ends up carrying the radius: the first free one,
      // or the last when all collide.
      if (group[k]->cls == 2 && (!collided || last)) arcangledim(doc, ad, group[k]);
      if (!collided) break;
    }
    if (!group.empty()) addplaceddim(ad, &d);
    for (zdimarc* a : group) grouped.push_back(a);
  }
  // The list is left in outline order, group by group.
  zdimarc** link = &ad->arcs;
  // Every arc was put into exactly one group, so relinking loses none and repeats none.
  for (zdimarc* a : grouped) {
    *link = a;
    link = &a->next;
  }
  *link = nullptr;
}
