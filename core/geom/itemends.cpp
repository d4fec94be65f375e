// Item ends, lengths, reversal and end moves.
#include "core/geom/itemends.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/func/textutil.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"

namespace {

// Reads, measures, reverses and moves the ends of drawing items: lines and arcs through their
// stored geometry, Béziers through four control points, arrows and dimensions through their own
// point pairs. An end moves either by trimming or extending the curve (setitemend) or by turning
// and scaling the item about its fixed end (imovestpt_impl). Lengths of lines and arcs are stored,
// so code that edits their geometry must refresh them. Lists are chained through next and relinked
// in place. Moving a dimension's end also renews its value, text and layout, with failures left in
// the message code.
zcoord_tag startof(const zitem* it) {
  zcoord_tag p;
  itemstartpt(it, &p);
  return p;
}

zcoord_tag endof(const zitem* it) {
  zcoord_tag p;
  itemendpt(it, &p);
  return p;
}

void swapbezier(zitem* item) {
  zcoord_tag* p = asbezier(item)->p;
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }

float bezierlength(const zitem* item) {
  zcurveseg seg;
  itemgeom(item, &seg);
  const float* v = seg.v;
  // v: A.x A.y E.x E.y G.x G.y B.x B.y
  auto d1 = [v](float t) {
    return zcoord_tag{v[6] + 2.0f * v[4] * t + 3.0f * v[2] * t * t,
                      v[7] + 2.0f * v[5] * t + 3.0f * v[3] * t * t};
  };
  auto d2 = [v](float t) {
    return zcoord_tag{2.0f * v[4] + 6.0f * v[2] * t, 2.0f * v[5] + 6.0f * v[3] * t};
  };
  // The step is the smallest one asked for at six sample parameters. Samples where the curve
  // hardly bends have a cross product near zero and are skipped, so a straight Bézier keeps step
  // 1.
  double step = 1.0;
  for (int i = 0; i <= 5; ++i) {
    float t = 0.2f * (float)i;
    zcoord_tag a = d1(t), b = d2(t);
    double c = std::fabs((double)cross(a, b));
    if (c > 1e-10) {
      double g = (double)a.x * a.x + (double)a.y * a.y;
      double cand = std::pow(0.254 * g / (std::sqrt(g) * c), 0.25);
      if (cand < step) step = cand;
    }
  }
  int n;
  if (step < 0.05) {
    n = 20;
  } else {
    // Keeps the number of pieces between 5 and 20; a step of 0.13 gives 7.69 + 0.9, cut to 8.
    n = (int)(1.0 / step + 0.9);
    if (n < 5) n = 5;
  }
  double sum = 0.0;
  zcoord_tag prev;
  curvepoint(&seg, 0.0f, &prev);
  for (int m = 1; m <= n; ++m) {
    zcoord_tag p;
    curvepoint(&seg, (float)m / (float)n, &p);
    float chord = pointdistance(prev, p);
    float tm = ((float)m - 0.5f) / (float)n;
    zcoord_tag a = d1(tm), b = d2(tm);
    double g = (double)a.x * a.x + (double)a.y * a.y;
    double half = 0.0;
    // Half the angle the tangent turns within the piece, taken at its middle. The arc exceeds its
    // chord by about half * half / 6, so a half angle of 0.1 lengthens the chord by 0.17 percent.
    // Where the speed is almost zero the correction is left out to avoid dividing by it.
    if (std::sqrt(g) > 1e-10) half = (1.0 / n) * 0.5 * std::fabs((double)cross(b, a)) / g;
    sum += (double)chord * (1.0 + half * half / 6.0);
    prev = p;
  }
  return (float)sum;
}

// The value, text and layout of a dimension after one of its measured points
// moved.
void renewdimension(zdoc_tag* doc, zdimitem* dim) {
  float factor = doc ? doc->unitscale : 1.0f;
  // Each step uses the one before: value, scaled value, text, text size, placement. A failure
  // returns at once and leaves the later parts as they were.
  dim->value = pointdistance(dim->pts.a, dim->pts.b);
  scaledimvalue(dim, factor);
  if (!msgok()) return;
  dimensiontext(dim, dim->text, &dim->textlen);
  if (!msgok()) return;
  zfont* font = getfont(doc, dim->typecode);
  if (!msgok()) return;
  measuretextlines(font, dim->text, 0.0f, dim->textlen, dim->cell.size, 0, &dim->cell.width,
                   &dim->cell.height);
  if (!msgok()) return;
  placedimtext(dim, doc, zcoord_tag{dim->cell.anchorx, dim->cell.anchory}, 0);
  if (!msgok()) {
    // The failed placement's message is dropped first, so the caller sees only what the fallback
    // reports.
    clearmsg();
    placedimtextfallback(doc, zcoord_tag{0.0f, 0.0f}, dim, 1, 0);
  }
}

// Projection onto the line through a and b: nearest point and position.
void projontoline(zcoord_tag p, zcoord_tag a, zcoord_tag b, zcoord_tag* nearp, float* pos,
                  float* len) {
  zgeomline g{};
  makegeomline(&a, &b, &g);
  g.sweep = 0.0f;
  float sd;
  iprojpoint_impl(p, &g, nearp, pos, &sd);
  *len = g.length;
}

}  // namespace

void itemends(const zitem* item, zcoord_tag* start, zcoord_tag* end) {
  zitem* m = const_cast<zitem*>(item);
  zitem* keep = m->next;
  // Cuts the item out of its list for the call, so that chainends stops at it, and then restores
  // the link. The item is therefore written to despite the const.
  m->next = nullptr;
  chainends(m, start, end);
  m->next = keep;
}

// The list must not be empty, as its first item is read without a check.
void chainends(const zitem* list, zcoord_tag* start, zcoord_tag* end) {
  *start = startof(list);
  while (list->next) list = list->next;
  *end = endof(list);
}

void igetmidpt_impl(const zitem* item, zcoord_tag* out) {
  zcurveseg seg;
  itemgeom(item, &seg);
  // Half the parameter, which for a Bézier need not be half the length.
  curvepoint(&seg, 0.5f, out);
}

float itemlength(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  // Anything that is not a line is measured as a Bézier, so other kinds must not be passed.
  return bezierlength(item);
}

float listlength(const zitem* list) {
  float sum = 0.0f;
  for (; list; list = list->next) sum += itemlength(list);
  return sum;
}

zitem* longestitem(zitem* list) {
  zitem* best = nullptr;
  float bestlen = 0.0f;
  for (; list; list = list->next) {
    float l = itemlength(list);
    // The first of equally long items wins, and the test for no best yet lets a zero-length item
    // be chosen. An empty list gives null.
    if (!best || l > bestlen) {
      best = list;
      bestlen = l;
    }
  }
  return best;
}

bool isfullcircle(const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  // The limit lies just under two pi, so a full turn that lost a little to rounding still counts.
  return g.radius > 0 && std::fabs(g.sweep) > 6.2831755f;
}

bool ischainround(const zitem* list) {
  float l = listlength(list);
  // Radius of the circle whose circumference equals the chain's length. No shape of that length
  // encloses more area, so a chain close to that area is round. A square of side 10 has r = 6.37
  // and a circle area of 127.3; its 100 is only 79 percent.
  float r = l / TWOPI_F;
  float area = calcchainarea(list);
  if (!msgok()) return false;
  return std::fabs(area) >= 0.998f * PI_F * r * r;
}

float itemstartangle(const zitem* item) {
  const zgeomline& g = asline(item)->geom;
  double a;
  if (g.radius < 0) {
    if (g.startx == g.endx && g.starty == g.endy) return 0.0f;
    a = std::atan2((double)(g.endy - g.starty), (double)(g.endx - g.startx));
  } else {
    if (g.startx == g.centrex && g.starty == g.centrey) return 0.0f;
    if (g.sweep > 0)
      a = std::atan2((double)(g.starty - g.centrey), (double)(g.startx - g.centrex));
    else
      a = std::atan2((double)(g.centrey - g.starty), (double)(g.centrex - g.startx));
    // The tangent is the radius direction turned by a quarter turn; for a clockwise arc the radius
    // was taken backwards above. From (1, 0) about (0, 0) a positive sweep gives pi/2, and a
    // negative one gives 3 pi/2, brought back to -pi/2 below.
    a += (double)HALFPI_F;
  }
  if (a > (double)PI_F) a -= (double)TWOPI_F;
  return (float)a;
}

void reverseitem(zitem* item) {
  switch (item->type) {
    case ITEM_LINE:
      reverseline(asline(item));
      break;
    case ITEM_BEZIER:
      swapbezier(item);
      break;
    case ITEM_ARROW: {
      zarrowitem* a = asarrow(item);
      std::swap(a->start, a->end);
      // With the ends swapped, the sweep must change sign for the arrow to keep its bow on the
      // same side.
      a->sweep = -a->sweep;
      break;
    }
    default:
      break;
  }
}

void reverselineorbezier(zitem* item) {
  if (item->type == ITEM_LINE) reverseline(asline(item));
  else swapbezier(item);
}

void reverselineitem(zitem* item) { reverseline(asline(item)); }

// Turns each line and Bézier and also reverses the order, so a connected chain stays connected.
// Other kinds, arrows included, are relinked but not turned, unlike in reverseitem.
void reverseitemlist(zitem** list) {
  zitem* rev = nullptr;
  zitem* it = *list;
  while (it) {
    zitem* next = it->next;
    if (it->type == ITEM_LINE) reverseline(asline(it));
    else if (it->type == ITEM_BEZIER) swapbezier(it);
    it->next = rev;
    rev = it;
    it = next;
  }
  *list = rev;
}

void orientlinesleftright(zitem* list) {
  for (; list; list = list->next) {
    zlineitem* l = asline(list);
    if (l->geom.startx > l->geom.endx) reverseline(l);
  }
}

void sortlinesbyx(zitem** list) {
  // Must come before the sort, because turning a line changes the start x used as the key.
  orientlinesleftright(*list);
  std::vector<zitem*> items;
  for (zitem* it = *list; it; it = it->next) items.push_back(it);
  // Stable: lines of equal start x keep their order, as neighbour swaps would.
  std::stable_sort(items.begin(), items.end(), [](const zitem* a, const zitem* b) {
    return asline(a)->geom.startx < asline(b)->geom.startx;
  });
  zitem* head = nullptr;
  zitem** slot = &head;
  for (zitem* it : items) {
    *slot = it;
    slot = &it->next;
  }
  *slot = nullptr;
  *list = head;
}

void setgeomlineend(int mode, const zcoord_tag* point, zgeomline* g) {
  if (mode == 1) {
    g->endx = point->x;
    g->endy = point->y;
  } else {
    g->startx = point->x;
    g->starty = point->y;
  }
  zcoord_tag s{g->startx, g->starty}, e{g->endx, g->endy};
  if (g->radius < 0) {
    g->length = pointdistance(s, e);
    return;
  }
  zcoord_tag c{g->centrex, g->centrey};
  float dist, a0, a1;
  distangle(c, s, &dist, &a0);
  distangle(c, e, &dist, &a1);
  float d = a1 - a0;
  // Brings the angle from start to end into the range above -pi up to pi. The centre and radius
  // stay, so a point off the circle sets only the angle.
  d -= TWOPI_F * std::trunc(d / TWOPI_F);
  if (d <= -PI_F) d += TWOPI_F;
  else if (d > PI_F) d -= TWOPI_F;
  const float old = g->sweep;
  bool straighten = false;
  // Keeps the old turning direction by adding a full turn. An end at 200 degrees from the start
  // first comes out as -160 and returns to 200.
  if (old > 0 && d < 0) {
    // If a short arc's end slips just behind its start, keeping the direction would make it almost
    // a full circle. An old sweep of 0.5 and a new angle of -0.005 give a straight line instead.
    straighten = d > -0.01f && old < HALFPI_F;
    d += TWOPI_F;
  } else if (old < 0 && d > 0) {
    straighten = d < 0.01f && old > -HALFPI_F;
    d -= TWOPI_F;
  }
  g->sweep = d;
  if (straighten) {
    g->radius = -1.0f;
    g->length = pointdistance(s, e);
  } else {
    g->length = std::fabs(g->sweep) * g->radius;
  }
}

void setitemend(int mode, const zcoord_tag* point, zitem* item) {
  const bool atend = mode == 1 || mode == 3;
  if (item->type == ITEM_LINE) {
    zlineitem* l = asline(item);
    // Taken before the edit, since placebridges needs the old length after the geometry has
    // changed.
    float before = l->geom.length;
    setgeomlineend(atend ? 1 : 2, point, &l->geom);
    placebridges(mode + 1, item, before);
    return;
  }
  float t;
  zcoord_tag onc;
  projpointbezier(point, 0.02f, item, &t, &onc);
  zcurveseg seg;
  itemgeom(item, &seg);
  zcoord_tag* p = asbezier(item)->p;
  if (atend) {
    // Saved and put back around curvetoitem, so the fixed end keeps its exact coordinates; the
    // moved end is then set to the given point, not to its projection on the curve.
    zcoord_tag p0 = p[0];
    curvetoitem(&seg, item, 0.0f, t);
    p[0] = p0;
    p[3] = *point;
  } else {
    zcoord_tag p3 = p[3];
    curvetoitem(&seg, item, t, 1.0f);
    p[0] = *point;
    p[3] = p3;
  }
}

void imovestpt_impl(zdoc_tag* doc, const zcoord_tag* point, zitem* item) {
  if (item->type < 1 || item->type > 11) return;
  zcoord_tag s, e;
  if (!itemendpts(item, &s, &e)) return;
  float dx = s.x - e.x, dy = s.y - e.y;
  float c = dx * dx + dy * dy;
  // With start and end together, as in a full circle, there is no direction to turn or scale from,
  // so the item stays unchanged.
  if (!(c > 1e-6f)) return;
  float px = point->x - e.x, py = point->y - e.y;
  // k and q are the cosine and sine parts of the turn, times the scale, that carries the old start
  // to the new one about the end. With the end at (0, 0), the start at (10, 0) and the point (0,
  // 10), k = 0 and q = -1, and map sends (5, 0) to (0, 5).
  float k = (px * dx + py * dy) / c;
  float q = (px * dy - py * dx) / c;
  auto map = [&](zcoord_tag v) {
    float x = v.x - e.x, y = v.y - e.y;
    return zcoord_tag{e.x + (k * x + q * y), e.y + (-q * x + k * y)};
  };
  switch (item->type) {
    case ITEM_LINE: {
      zgeomline& g = asline(item)->geom;
      g.startx = point->x;
      g.starty = point->y;
      if (g.radius < 0) {
        g.length = pointdistance(*point, zcoord_tag{g.endx, g.endy});
      } else {
        zcoord_tag nc = map(zcoord_tag{g.centrex, g.centrey});
        g.centrex = nc.x;
        g.centrey = nc.y;
        // Turning and scaling keep angles, so the sweep stays while radius and length are renewed.
        g.radius = pointdistance(nc, *point);
        g.length = std::fabs(g.sweep) * g.radius;
      }
      break;
    }
    case ITEM_ARROW:
      asarrow(item)->start = *point;
      break;
    case ITEM_BEZIER: {
      zcoord_tag* p = asbezier(item)->p;
      p[0] = *point;
      p[1] = map(p[1]);
      p[2] = map(p[2]);
      break;
    }
    case ITEM_DIM1: {
      zdimitem* d = asdim(item);
      zcoord_tag a = d->pts.a;
      zcoord_tag na;
      float pos, len;
      // Only the part of the move along the measured line is used, so the dimension keeps its
      // direction.
      projontoline(*point, a, d->pts.b, &na, &pos, &len);
      float mx = na.x - a.x, my = na.y - a.y;
      d->pts.a = na;
      d->pts.e1 += mx;
      d->pts.e2 += my;
      zcoord_tag tp{d->cell.anchorx, d->cell.anchory}, tn;
      projontoline(tp, a, d->pts.b, &tn, &pos, &len);
      // Text before the moved end shifts fully, text between the ends by half, and text past the
      // other end stays. With the text at 5 of 10 and the end moved out by 4, it shifts by 2 and
      // remains centred.
      float f = pos < 0 ? 1.0f : (pos <= len ? 0.5f : 0.0f);
      d->cell.anchorx += f * mx;
      d->cell.anchory += f * my;
      renewdimension(doc, d);
      break;
    }
    default:
      break;
  }
}

void movedimensionend(zdoc_tag* doc, float dx, float dy, zitem* item) {
  zdimitem* d = asdim(item);
  zcoord_tag a = d->pts.a, b = d->pts.b;
  zcoord_tag moved{b.x + dx, b.y + dy}, nb;
  float pos, len;
  projontoline(moved, a, b, &nb, &pos, &len);
  float mx = nb.x - b.x, my = nb.y - b.y;
  d->pts.b = nb;
  d->pts.e1 += mx;
  d->pts.e2 += my;
  zcoord_tag tp{d->cell.anchorx, d->cell.anchory}, tn;
  projontoline(tp, a, b, &tn, &pos, &len);
  // Mirrors the rule for the other end: here text past b moves fully and text before a stays.
  float f = pos <= 0 ? 0.0f : (pos < len ? 0.5f : 1.0f);
  d->cell.anchorx += f * mx;
  d->cell.anchory += f * my;
  renewdimension(doc, d);
}

zcoord_tag fractionpoint(const zgeomline& g, float t) {
  if (g.radius > 0.0f) {
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    // The signed sweep carries the direction, and t outside 0 to 1 runs on past the ends.
    const float a = a0 + t * g.sweep;
    return {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
  }
  return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
}

zitem* fractionpiece(const zitem* i, float t0, float t1) {
  zitem* c = icopyitem_impl(i);
  c->next = nullptr;
  zgeomline& g = asline(c)->geom;
  // Both points are read from the original, because the copy's geometry is overwritten next. The
  // item must be a line or arc.
  const zgeomline& o = asline(i)->geom;
  const zcoord_tag a = fractionpoint(o, t0), b = fractionpoint(o, t1);
  g.startx = a.x, g.starty = a.y, g.endx = b.x, g.endy = b.y;
  // With t0 above t1 the sweep changes sign along with the swapped ends, giving the same piece
  // reversed.
  if (o.radius > 0.0f) g.sweep = o.sweep * (t1 - t0);
  calcgeomlength(&g);
  return c;
}
