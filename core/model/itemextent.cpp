// Extents of items by kind, window tests of items, and transforms of lists.
#include "core/model/itemextent.h"

#include <cmath>
#include <cstring>

#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/wsvarlist.h"
#include "core/style/fonts.h"
#include "core/mfg/bridgedata.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

float dsqrt(double v) { return static_cast<float>(std::sqrt(v)); }

// Direction of the vector (x, y) alone; the distance that igetdistangle_impl also delivers is
// dropped.
float angleof(float x, float y) {
  float len, a;
  igetdistangle_impl(x, y, &len, &a);
  return a;
}

// Extremum candidates in (any) t of one axis of a cubic; returns their count.
int beziercandidates(float p0, float p1, float p2, float p3, float* t) {
  // Power form of the axis: c3*t^3 + c2*t^2 + c1*t + p0. Its derivative 3*c3*t^2 + 2*c2*t + c1 is
  // zero at the extrema sought here.
  const float c1 = 3.0f * (p1 - p0);
  const float c2 = 3.0f * (p2 - p1) - c1;
  const float c3 = p3 - p0 - c1 - c2;
  if (std::fabs(c3) < 1e-8f) {
    // Without a cubic term the derivative is linear and has one root. For the values 0, 1, 1, 0:
    // c1 = 3, c2 = -3, c3 = 0, which gives t = 3 / 6 = 0.5. If c2 vanishes as well, the axis runs
    // evenly and has no extremum.
    if (std::fabs(c2) > 1e-8f) {
      t[0] = c1 / (-2.0f * c2);
      return 1;
    }
    return 0;
  }
  const float d = c2 * c2 - 3.0f * c3 * c1;
  // At d = 0 the derivative touches zero without changing sign, so there is no extremum. The
  // negated test also turns away a NaN.
  if (!(d > 0.0f)) return 0;
  const float r = dsqrt(d);
  // The roots come in no fixed order: the first is the larger when c3 is positive and the smaller
  // when it is negative. Both may lie outside 0 to 1, so callers filter them, and sort them where
  // order matters.
  t[0] = (r - c2) / (3.0f * c3);
  t[1] = (-c2 - r) / (3.0f * c3);
  return 2;
}

// Evaluates the cubic by Horner's scheme, with the same coefficients as beziercandidates.
float bezieraxis(float p0, float p1, float p2, float p3, float t) {
  const float c1 = 3.0f * (p1 - p0);
  const float c2 = 3.0f * (p2 - p1) - c1;
  const float c3 = p3 - p0 - c1 - c2;
  return ((c3 * t + c2) * t + c1) * t + p0;
}

// Drops a line item's share of its bridge record.
void releasebridges(zlineitem* l) {
  // The record is shared between lines, so it is freed only when the last user lets go. Clearing
  // the pointer keeps this line from giving up its share twice.
  if (l->bridge != nullptr) {
    if (--l->bridge->refcount <= 0) freebridgedata(l->bridge);
    l->bridge = nullptr;
  }
  l->bridgekind = 0;
}

void pointat(const zgeomline& g, float r, float a, zcoord_tag* out) {
  out->x = static_cast<float>(g.centrex + r * std::cos(static_cast<double>(a)));
  out->y = static_cast<float>(g.centrey + r * std::sin(static_cast<double>(a)));
}

// Mode 1: the arc becomes a chain of arcs through mapped points. Returns the
// last item of the chain (none when the arc was deleted).
zitem* steparc(const zmodetrans* t, zitem** link) {
  zlineitem* arc = asline(*link);
  // Must come before the copies below, so that each piece is copied from an arc that no longer
  // holds a bridge record.
  releasebridges(arc);
  // A copy is needed because the first piece reuses the arc's own record, whose geometry
  // arc3points overwrites while later pieces still need the original.
  const zgeomline g = arc->geom;
  float step = 0.0f;
  int n = 0;
  iellipsedt_impl(g.radius, g.sweep, t->axisa, t->axisb, t->tolerance, &step, &n);
  // No steps means the arc disappears. The link is moved to the next item before the deletion, so
  // the caller can go on from the same link after a null return.
  if (n <= 0) {
    zitem* dead = *link;
    *link = dead->next;
    ideleteitem_impl(&dead);
    return nullptr;
  }
  const float r = g.radius;
  // With a radius near zero the direction from centre to start is meaningless, so a fixed angle of
  // a quarter turn is used.
  const float a = r < 1e-6f ? HALFPI_F : angleof(g.startx - g.centrex, g.starty - g.centrey);
  // Kept now because linking the second piece overwrites arc->next; the last piece is joined to it
  // after the loop.
  zitem* after = arc->next;
  zitem* prev = nullptr;
  for (int k = 1; k <= n; ++k) {
    zlineitem* piece = arc;
    if (k > 1) {
      piece = asline(icopyitem_impl(arc));
      prev->next = piece;
    }
    // Angles are worked out from k rather than summed, so rounding does not build up over many
    // pieces.
    const float a0 = a + (k - 1) * step;
    const float a1 = a + k * step;
    zcoord_tag s, m, e;
    // The first piece starts and the last one ends at the stored end points, not at points
    // computed from angles, so the chain still meets its neighbours exactly.
    if (k == 1)
      s = {g.startx, g.starty};
    else
      pointat(g, r, a0, &s);
    // Start, middle and end are taken on the original arc, then mapped, and the piece becomes the
    // arc through the three mapped points.
    pointat(g, r, (a0 + a1) / 2.0f, &m);
    if (k == n)
      e = {g.endx, g.endy};
    else
      pointat(g, r, a1, &e);
    transpoint(s.x, s.y, &t->trans, &s);
    transpoint(m.x, m.y, &t->trans, &m);
    transpoint(e.x, e.y, &t->trans, &e);
    arc3points(&s, &m, &e, &piece->geom);
    prev = piece;
  }
  prev->next = after;
  return prev;
}

// Mode 2: the arc becomes the straight line through its centre's height that
// spans its extent, seen along the direction.
void flattenalong(const zmodetrans* t, zgeomline* g) {
  // A rotation into a frame whose x axis serves as the direction. The same matrix is applied first
  // and undone at the end, so only the shape changes, not the frame of the item.
  ztransform_tag inv = identitytrans;
  inv.m11 = t->dircos;
  inv.m12 = t->dirsin;
  inv.m21 = -t->dirsin;
  inv.m22 = t->dircos;
  transgeomline(&inv, g);
  zsize_tag e;
  segmentextent(g, &e);
  // Read before the ends are overwritten, so the line keeps the arc's sense along x. A half circle
  // from x = 5 to x = -5 becomes a line from 5 to -5 of length 10; a full circle, with equal ends,
  // runs from xmin to xmax.
  const bool forward = g->startx <= g->endx;
  const float y = g->centrey;
  // A radius that is not positive marks a straight line; transitemlistbymode tests for arcs in the
  // same way.
  g->radius = -1.0f;
  g->sweep = 0.0f;
  g->startx = forward ? e.xmin : e.xmax;
  g->endx = forward ? e.xmax : e.xmin;
  g->starty = y;
  g->endy = y;
  g->length = e.xmax - e.xmin;
  untransgeomline(&inv, g);
}

}  // namespace

// Builds the cell's four corners relative to the anchor, turns them by the text angle and takes
// the box around them. Justification 0 has the anchor at the top left (0 to width, -height to 0),
// 4 in the middle, 8 at the bottom right (-width to 0, 0 to height).
void textcellextent(const ztextcell* cell, int justify, int fullcell, zsize_tag* dest) {
  const int col = justify % 3;
  const int row = justify / 3;
  const float c = static_cast<float>(std::cos(static_cast<double>(cell->angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(cell->angle)));
  const float b0 = -col * cell->width / 2.0f;
  const float b1 = (2 - col) * cell->width / 2.0f;
  const float n0 = -(2 - row) * cell->height / 2.0f;
  const float n1 = row * cell->height / 2.0f;
  const float bs[4] = {b0, b1, b0, b1};
  const float ns[4] = {n0, n0, n1, n1};
  clearextent(dest);
  for (int i = 0; i < 4; ++i) {
    const zcoord_tag p{cell->anchorx + bs[i] * c - ns[i] * s, cell->anchory + bs[i] * s + ns[i] * c};
    addpointtoextent(p, dest);
  }
  // A negative margin shrinks the box, leaving out the blank border of the cell when the caller
  // does not want the full cell.
  if (fullcell == 0) expandextent(dest, -0.42f * cell->size, dest);
}

void arrowextent(const zarrowitem* arrow, zsize_tag* dest) {
  const zcoord_tag s = arrow->start, e = arrow->end;
  zcoord_tag u;
  float len;
  unitvecdist(s, e, &u, &len);
  // A short arrow gets a smaller head: with length 8 and head size 10, h is 8 / 1.6 = 5. The back
  // corners then lie 5.5 behind the tip and 1.2 to either side, or 2.1 for a wide head.
  const float h = std::fmin(len / 1.6f, arrow->headsize);
  const float w = (arrow->headflags & 4) != 0 ? h * 0.42f : h * 0.24f;
  const zcoord_tag base{e.x - 1.1f * h * u.x, e.y - 1.1f * h * u.y};
  zgeomline shaft;
  curvetogeomline(arrow, &shaft);
  // The shaft sets dest first; the two back corners of the head then widen it. The tip is the end
  // of the shaft and needs no point of its own.
  segmentextent(&shaft, dest);
  addpointtoextent({base.x + w * u.y, base.y - w * u.x}, dest);
  addpointtoextent({base.x - w * u.y, base.y + w * u.x}, dest);
}

void dimensionextent(const zdimitem* dim, zsize_tag* dest) {
  const float size = dim->cell.size;
  // The text cell starts the extent and everything after it only widens it. The justification is
  // derived from the dimension's direction rather than read from a field.
  textcellextent(&dim->cell, textjustbyangle(dim), 1, dest);
  const zdimpoints& p = dim->pts;
  const int kind = dim->type;
  if (kind == ITEM_DIM1 || kind == ITEM_DIM2) {
    addpointtoextent(p.g, dest);
    addpointtoextent(p.h, dest);
    // Each extension line runs from g to a, or h to b, and overshoots its far end by 0.24 of the
    // text size, for example 2.4 at size 10.
    const zcoord_tag ends[2][2] = {{p.g, p.a}, {p.h, p.b}};
    for (const auto& pair : ends) {
      zcoord_tag u;
      float d;
      unitvecdist(pair[0], pair[1], &u, &d);
      addpointtoextent({pair[1].x + 0.24f * size * u.x, pair[1].y + 0.24f * size * u.y}, dest);
    }
  }
  // Negative e1 and e2 put points outside the measured span. With a = (0, 0), b = (10, 0) and both
  // at -3, the points are (-3, 0) and (13, 0).
  if (kind == ITEM_DIM1 && p.e1 < 0.0f) {
    zcoord_tag u;
    float d;
    unitvecdist(p.a, p.b, &u, &d);
    addpointtoextent({p.a.x + p.e1 * u.x, p.a.y + p.e1 * u.y}, dest);
    addpointtoextent({p.b.x - p.e2 * u.x, p.b.y - p.e2 * u.y}, dest);
  }
  if (kind == ITEM_DIM2) {
    const zcoord_tag pts[4] = {p.a, p.b, p.g, p.h};
    // The intersection v serves as the centre of the dimension arc: both angles are measured from
    // it, and the radius is its distance to b.
    zcoord_tag v;
    lineintersect(pts, &v);
    const float a1 = angleof(p.a.x - v.x, p.a.y - v.y);
    const float a2 = angleof(p.b.x - v.x, p.b.y - v.y);
    const float r = pointdistance(p.b, v);
    const float n = normangle(static_cast<double>(a2) - a1);
    // Only the sign of the turn from a to b is used. It tells which way is outward at each end and
    // which end the quadrant walk starts from.
    const float o = n < 0.0f ? -1.0f : 1.0f;
    // Dividing a length by the radius gives an angle: -5 at radius 50 is -0.1 radians beyond the
    // end. The test on r prevents a division by zero.
    if (p.e1 < 0.0f && r > 0.0f) {
      zcoord_tag q;
      icoordbyang_impl(v, r, a1 + o * p.e1 / r, &q);
      addpointtoextent(q, dest);
      icoordbyang_impl(v, r, a2 - o * p.e2 / r, &q);
      addpointtoextent(q, dest);
    }
    // The ends are swapped for a negative turn, so the walk below always runs counterclockwise.
    const float from = o < 0.0f ? a2 : a1;
    const float to = o < 0.0f ? a1 : a2;
    // Adding a full turn keeps the quotient from being negative for angles down to -2 pi. For
    // -pi/4 it is 3.5, quadrant 3; for pi/4 it is 4.5, quadrant 0 after the modulo.
    auto quadrant = [](float a) {
      return static_cast<int>(std::floor((a + TWOPI_F) / HALFPI_F)) % 4;
    };
    // An arc inside one quadrant passes no quadrant point.
    int q = quadrant(from);
    const int q2 = quadrant(to);
    // Entering a quadrant crosses the axis at its start, where the arc reaches an extreme. From 45
    // to 200 degrees the walk goes from quadrant 0 to 2 and so widens ymax, then xmin.
    while (q != q2) {
      q = (q + 1) % 4;
      switch (q) {
        case 0: dest->xmax = std::fmax(dest->xmax, v.x + r); break;
        case 1: dest->ymax = std::fmax(dest->ymax, v.y + r); break;
        case 2: dest->xmin = std::fmin(dest->xmin, v.x - r); break;
        default: dest->ymin = std::fmin(dest->ymin, v.y - r); break;
      }
    }
  }
  if (kind == ITEM_DIM3 || kind == ITEM_DIM4) {
    addpointtoextent(p.a, dest);
    addpointtoextent(p.b, dest);
    // When g and h coincide, a square around that point is added, reaching 0.4 of the text size
    // each way.
    if (kind == ITEM_DIM3 && samepoint(p.g, p.h)) {
      const float hs = 0.4f * size;
      addpointtoextent({p.h.x - hs, p.h.y - hs}, dest);
      addpointtoextent({p.h.x + hs, p.h.y + hs}, dest);
    }
  }
}

// Starts from the box of the two curve ends and widens it by the extrema of each axis. The control
// points themselves are not included: y values 0, 1, 1, 0 give ymax 0.75, not 1.
void bezierextent(const zcoord_tag p[4], zsize_tag* dest) {
  extentofpoints(p[0], p[3], dest);
  for (int axis = 0; axis < 2; ++axis) {
    const float q0 = axis == 0 ? p[0].x : p[0].y;
    const float q1 = axis == 0 ? p[1].x : p[1].y;
    const float q2 = axis == 0 ? p[2].x : p[2].y;
    const float q3 = axis == 0 ? p[3].x : p[3].y;
    float* lo = axis == 0 ? &dest->xmin : &dest->ymin;
    float* hi = axis == 0 ? &dest->xmax : &dest->ymax;
    float t[2];
    const int n = beziercandidates(q0, q1, q2, q3, t);
    for (int i = 0; i < n; ++i) {
      // Roots outside the open range belong to the curve's continuation, and the ends are already
      // in the box.
      if (!(t[i] > 0.0f && t[i] < 1.0f)) continue;
      const float v = bezieraxis(q0, q1, q2, q3, t[i]);
      if (v < *lo)
        *lo = v;
      else if (v > *hi)
        *hi = v;
    }
  }
}

void imageextent(const zimageitem* image, zsize_tag* dest) {
  // A resolution of 0 or less has no pixel size: the corner points stand.
  if (image->fourcorner != 0 || image->xres <= 0 || image->yres <= 0) {
    extentofpoints(image->corners[0], image->corners[1], dest);
    addpointtoextent(image->corners[2], dest);
    addpointtoextent(image->corners[3], dest);
    return;
  }
  const float unit = image->unitflag != 0 ? 10.0f : 25.4f;  // per centimetre or per inch
  // In its own frame the picture hangs down and to the right from the origin. 300 pixels make 25.4
  // at 300 per inch and 30 at 100 per centimetre; the item's transform then places the box.
  zsize_tag local{0.0f, image->width * unit / image->xres, -image->height * unit / image->yres, 0.0f};
  itransextent_impl(&image->trans, &local, dest);
}

void filewindowextent(const zfilewinitem* win, zsize_tag* dest) {
  extentofpoints(win->corner1, win->corner2, dest);
}

void itemextent(zdoc_tag* doc, const zitem* item, int fullcell, zsize_tag* dest) {
  switch (item->type) {
    // These kinds add nothing to an extent: dest is left empty, so a union with it changes
    // nothing.
    case ITEM_SECEND:
    case ITEM_CONLINE:
    case ITEM_MASK:
      clearextent(dest);
      break;
    case ITEM_LINE:
      segmentextent(&asline(item)->geom, dest);
      break;
    case ITEM_SECTION:
      *dest = assection(item)->extent;
      break;
    case ITEM_TEXT: {
      const ztextitem* text = static_cast<const ztextitem*>(item);
      // With a document the text is measured first, which is why const is cast away; with a null
      // document the stored cell is used as it is.
      if (doc != nullptr) measuretextitemextent(doc, const_cast<ztextitem*>(text));
      textcellextent(&text->cell, text->justify, fullcell, dest);
      break;
    }
    case ITEM_ARROW:
      arrowextent(static_cast<const zarrowitem*>(item), dest);
      break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      dimensionextent(static_cast<const zdimitem*>(item), dest);
      break;
    case ITEM_BEZIER:
      bezierextent(asbezier(item)->p, dest);
      break;
    case ITEM_IMAGE:
      imageextent(static_cast<const zimageitem*>(item), dest);
      break;
    case ITEM_FILEWIN:
      filewindowextent(static_cast<const zfilewinitem*>(item), dest);
      break;
    // An unlisted type leaves dest untouched, so callers that cannot vouch for the type clear it
    // beforehand.
    default:
      break;
  }
}

void iitemextent_impl(const zitem* item, zsize_tag* dest) { itemextent(nullptr, item, 1, dest); }

void itemlistextent(const zitem* list, zsize_tag* dest) {
  clearextent(dest);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag e;
    clearextent(&e);
    iitemextent_impl(i, &e);
    unionextent(&e, dest);
  }
}

void transformedlistextent(const zitem* list, const ztransform_tag* t, zsize_tag* dest) {
  clearextent(dest);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    // The transform changes an item in place, so each item is mapped as a throwaway copy and the
    // list stays as it was. Measuring the mapped item also gives a closer box than mapping its old
    // box would.
    zitem* c = icopyitem_impl(i);
    itranspitem_impl(t, c);
    zsize_tag e;
    clearextent(&e);
    itemextent(nullptr, c, 1, &e);
    ideleteitem_impl(&c);
    unionextent(&e, dest);
  }
}

void sectionpaintextent(const zitemtree* node, zsize_tag* dest) {
  if (node == nullptr) {
    clearextent(dest);
    return;
  }
  *dest = node->extent;
  // A stroked section paints its stroke around its items; an include and
  // an empty section have nothing to widen.
  const zsechead* h = node->header;
  // The last digit of the stroke code decides: 11 widens the box, 10 does not. An empty extent has
  // xmin above xmax and must not be widened, or it could turn into a real box.
  if (h == nullptr || h->placement != nullptr || h->stroke % 10 <= 0 || dest->xmin > dest->xmax) return;
  dest->xmin -= h->strokewidth;
  dest->ymin -= h->strokewidth;
  dest->xmax += h->strokewidth;
  dest->ymax += h->strokewidth;
}

// Tests the shaft only, as a line or arc; the head takes no part.
bool arrowinextent(const zarrowitem* arrow, const zsize_tag* e) {
  zgeomline shaft;
  curvetogeomline(arrow, &shaft);
  return geomlineinextent(&shaft, e);
}

bool bezierinextent(const zitem* bezier, const zsize_tag* e) {
  // The expansion replaces the items of the list it is given, so it works on a copy. The whole
  // chain of pieces is deleted at the end, even when the search stops early.
  zitem* pieces = icopyitem_impl(bezier);
  expandbeziers(nullptr, &pieces);
  bool meets = false;
  for (zitem* i = pieces; i != nullptr && !meets; i = i->next)
    if (i->type == ITEM_LINE) meets = geomlineinextent(&asline(i)->geom, e);
  idelitemlist_impl(&pieces);
  return meets;
}

bool icrossitem_impl(const zitem* item, const zsize_tag* window) {
  // File windows have the one type above images and never count as met.
  if (item->type > ITEM_IMAGE) return false;
  zsize_tag g;
  // The window grows by the geometry tolerance, so an item that just touches its edge counts.
  expandextent(window, GEOMTOL, &g);
  switch (item->type) {
    case ITEM_LINE:
      return geomlineinextent(&asline(item)->geom, &g);
    case ITEM_TEXT: {
      const ztextitem* text = static_cast<const ztextitem*>(item);
      zsize_tag cell;
      textcellextent(&text->cell, text->justify, 1, &cell);
      // The cell shrinks by a quarter of the text size, so a window that only grazes its border
      // does not pick the text.
      expandextent(&cell, -text->cell.size / 4.0f, &cell);
      return extentsoverlap(&cell, &g);
    }
    case ITEM_ARROW:
      return arrowinextent(static_cast<const zarrowitem*>(item), &g);
    case ITEM_CONLINE: {
      const zconline con = conlineofitem(static_cast<const zconitem*>(item));
      return conlineinextent(&con, &g);
    }
    case ITEM_BEZIER:
      return bezierinextent(item, &g);
    // Section references, dimensions and images are judged by their box alone, so a window can
    // meet one without touching anything drawn.
    default: {
      zsize_tag e;
      clearextent(&e);
      itemextent(nullptr, item, 1, &e);
      return extentsoverlap(&e, &g);
    }
  }
}

zitem* itransitemlist_impl(const ztransform_tag* t, zitem* list) {
  // Items are changed in place and the same list head is returned; section end markers are passed
  // over.
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) itranspitem_impl(t, i);
  return list;
}

void invtransitemlist(const ztransform_tag* t, zitem* list) {
  // Only line items have the geometry this maps; others are left alone.
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) untransline(t, asline(i));
}

void transitemlistbymode(const zmodetrans* t, zitem** list) {
  // Holding the address of the link rather than the item lets the head, or any later item, be
  // removed or replaced without a special case.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    // Flattening drops texts, arrows and dimensions altogether.
    if (t->mode == 2 && i->type >= ITEM_TEXT && i->type <= ITEM_DIM4) {
      *link = i->next;
      ideleteitem_impl(&i);
      continue;
    }
    const bool arc = i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f;
    if (t->mode == 1 && arc) {
      // The pieces come back already mapped, so the plain transform below must be skipped. After a
      // null return the link already leads to the next item and stays put.
      zitem* last = steparc(t, link);
      if (last != nullptr) link = &last->next;
      continue;
    }
    // The arc is flattened in its original place first and then mapped like any other item.
    if (t->mode == 2 && arc) flattenalong(t, &asline(i)->geom);
    itranspitem_impl(&t->trans, i);
    link = &i->next;
  }
}

void insertbezierparam(float t, float* params, int* n) {
  int at = *n;
  // Larger values move up one place to make the gap, so the array needs room for n + 1 values.
  // Adding 0.5 to 0.2, 0.7 gives 0.2, 0.5, 0.7.
  while (at > 0 && params[at - 1] > t) {
    params[at] = params[at - 1];
    --at;
  }
  params[at] = t;
  ++*n;
}

// Finds the inner points where the curve runs level or upright, in order along the curve. Each
// axis yields two at most, so out needs room for four points; the return value is the number
// written.
int igetBezierInflectC_impl(const zcoord_tag p[4], zcoord_tag* out) {
  float params[4];
  int n = 0;
  for (int axis = 0; axis < 2; ++axis) {
    float t[2];
    const int k = axis == 0 ? beziercandidates(p[0].x, p[1].x, p[2].x, p[3].x, t)
                            : beziercandidates(p[0].y, p[1].y, p[2].y, p[3].y, t);
    for (int i = 0; i < k; ++i)
      if (t[i] > 0.0f && t[i] < 1.0f) insertbezierparam(t[i], params, &n);
  }
  int written = 0;
  for (int i = 0; i < n; ++i) {
    const zcoord_tag q{bezieraxis(p[0].x, p[1].x, p[2].x, p[3].x, params[i]),
                       bezieraxis(p[0].y, p[1].y, p[2].y, p[3].y, params[i])};
    // Points that fall on a curve end or on the point just written are dropped. The ascending
    // parameters put such repeats from the two axes next to each other.
    if (samepoint(q, p[0]) || samepoint(q, p[3])) continue;
    if (written > 0 && samepoint(q, out[written - 1])) continue;
    out[written++] = q;
  }
  return written;
}

int igetiwstextvar_impl(const char* path, const char* name, char* out) {
  if (name == nullptr || out == nullptr) return 0;
  char copy[261];
  // strncpy writes no terminator when the path fills the limit, hence the explicit one; a longer
  // path is cut to 260 characters.
  std::strncpy(copy, path != nullptr ? path : "", 260);
  copy[260] = '\0';
  // The file's variables are read into a scratch document of their own, so
  // nothing of the current design is touched.
  zdoc_tag* scratch = new zdoc_tag{};
  iinitdoc_impl(scratch);
  int found = 0;
  if (readwsvariables(scratch, copy) != nullptr && msgok()) {
    found = gettextvarbyname(scratch, name, out, kVarTextSize - 1) != 0 ? 1 : 0;
    // A message raised by the lookup is cleared, so the caller just gets 0. One raised while
    // reading the file is not cleared here.
    if (!msgok()) {
      clearmsg();
      found = 0;
    }
  }
  // Reached on success and failure alike: the document's contents are released first, then the
  // record itself.
  freedoc(scratch);
  delete scratch;
  return found;
}

// --- services of neighbouring code -----------------------------------------


