// 2D affine transforms and their application to points, lines and items.
#include "core/geom/transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <algorithm>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/style/dimfit.h"
#include "korvid/context.h"

namespace {

// Negative when the matrix mirrors, zero when it flattens the plane to a line or a point.
float det(const ztransform_tag* t) { return t->m11 * t->m22 - t->m12 * t->m21; }

float dsqrt(double v) { return static_cast<float>(std::sqrt(v)); }

// Angle of a vector in [0, 2 pi), pi/2 for a vector shorter than 1e-6.
float vecangle(float x, float y) {
  float len, a;
  igetdistangle_impl(x, y, &len, &a);
  return a;
}

void mappoint(const ztransform_tag* t, float* x, float* y) {
  zcoord_tag p;
  transpoint(*x, *y, t, &p);
  *x = p.x;
  *y = p.y;
}

// Source and target can be the same point because transpoint takes its coordinates by value.
void mappoint(const ztransform_tag* t, zcoord_tag* p) { transpoint(p->x, p->y, t, p); }

// The matrix alone applied to a vector.
void mapvector(const ztransform_tag* t, zcoord_tag* v) {
  // Both rows need the old x and y, so they are saved before v is overwritten.
  const float x = v->x, y = v->y;
  v->x = t->m11 * x + t->m12 * y;
  v->y = t->m21 * x + t->m22 * y;
}

float geomdist(float x1, float y1, float x2, float y2) {
  return pointdistance({x1, y1}, {x2, y2});
}

// Re-places bridges after a length change; items without a bridge record
// have nothing to re-place.
void replacebridges(zlineitem* item, float before) {
  const float after = item->geom.length;
  bool again;
  // Kind 3 reacts to any change of length beyond GEOMTOL, the other kinds only to a shortening. A
  // rule growing from 10 to 12 re-places kind 3 bridges and leaves the others where they are.
  if (item->bridgekind == 3)
    again = std::fabs(after - before) > GEOMTOL;
  else
    again = after < before - GEOMTOL;
  if (again && item->bridge != nullptr) placebridges(6, item, before);
}

// Pool of list-chain nodes; released only with the process.
zitemlistnode* gfreelistnodes = nullptr;
// Counts the nodes handed out, not those waiting in the pool.
int32_t glistnodesinuse = 0;

zitemlistnode* newlistnode() {
  zitemlistnode* n = gfreelistnodes;
  if (n != nullptr)
    gfreelistnodes = n->next;
  else
    n = static_cast<zitemlistnode*>(std::malloc(sizeof(zitemlistnode)));
  // A node from the pool still carries its old link and value, and a new one from malloc is
  // uninitialised, so both are cleared here.
  std::memset(n, 0, sizeof(zitemlistnode));
  ++glistnodesinuse;
  return n;
}

}  // namespace

zitemlistnode* alloclistnode() { return newlistnode(); }

int32_t listnodesinuse() { return glistnodesinuse; }

void transpoint(float x, float y, const ztransform_tag* t, zcoord_tag* out) {
  out->x = t->tx + t->m11 * x + t->m12 * y;
  out->y = t->ty + t->m21 * x + t->m22 * y;
}

// Takes off the offset first and then applies the inverse matrix, the reverse of the order in
// transpoint. The matrix has to be invertible, since the result is divided by its determinant.
void untranspoint(float x, float y, const ztransform_tag* t, zcoord_tag* out) {
  const float d = det(t);
  const float u = x - t->tx;
  const float v = y - t->ty;
  out->x = (t->m22 * u - t->m12 * v) / d;
  out->y = (t->m11 * v - t->m21 * u) / d;
}

// The result applies a first and b second. With a doubling and b shifting by 10, x = 3 becomes 16,
// not 26. As a and b are copies, out may be the very transform passed as either of them, which
// itranspitem_impl relies on.
void iaddtrans_impl(ztransform_tag a, ztransform_tag b, ztransform_tag* out) {
  ztransform_tag r;
  r.m11 = b.m11 * a.m11 + b.m12 * a.m21;
  r.m12 = b.m11 * a.m12 + b.m12 * a.m22;
  r.m21 = b.m21 * a.m11 + b.m22 * a.m21;
  r.m22 = b.m21 * a.m12 + b.m22 * a.m22;
  r.tx = b.m11 * a.tx + b.m12 * a.ty + b.tx;
  r.ty = b.m21 * a.tx + b.m22 * a.ty + b.ty;
  *out = r;
}

void inverttrans(float tx, float ty, float m11, float m12, float m21, float m22,
                 ztransform_tag* out) {
  const float d = m11 * m22 - m12 * m21;
  // A matrix that cannot be inverted gives the identity, so the caller gets a usable transform but
  // no sign that the inversion failed.
  if (std::fabs(d) < DETTOL) {
    *out = identitytrans;
    return;
  }
  out->m11 = m22 / d;
  out->m12 = -m12 / d;
  out->m21 = -m21 / d;
  out->m22 = m11 / d;
  out->tx = (m12 * ty - m22 * tx) / d;
  out->ty = (m21 * tx - m11 * ty) / d;
}

bool transisidentity(const ztransform_tag* t) {
  return std::fabs(t->tx) < GEOMTOL && std::fabs(t->ty) < GEOMTOL && t->m11 == 1.0f &&
         t->m22 == 1.0f && t->m21 == 0.0f;
}

bool transisidentitytol(const ztransform_tag* t) {
  return std::fabs(t->tx) < GEOMTOL && std::fabs(t->ty) < GEOMTOL &&
         std::fabs(t->m11 - 1.0f) < 1e-4f && std::fabs(t->m22 - 1.0f) < 1e-4f &&
         std::fabs(t->m12) < 1e-4f;
}

bool sametrans(const ztransform_tag* a, const ztransform_tag* b) {
  return std::fabs(a->tx - b->tx) < GEOMTOL && std::fabs(a->ty - b->ty) < GEOMTOL &&
         std::fabs(a->m11 - b->m11) < ANGTOL && std::fabs(a->m21 - b->m21) < ANGTOL &&
         std::fabs(a->m12 - b->m12) < ANGTOL;
}

// The offsets are not looked at, so a mirror about any vertical line qualifies, not only one about
// the y axis.
bool transismirrorx(const ztransform_tag* t) {
  return std::fabs(t->m11 + 1.0f) < ANGTOL && std::fabs(t->m12) < ANGTOL &&
         std::fabs(t->m21) < ANGTOL && std::fabs(t->m22 - 1.0f) < ANGTOL;
}

// The square root of the area factor, so it is not negative even under a mirror. An unequal scale
// of 2 by 8 counts as 4.
float iscalefact_impl(const ztransform_tag* t) { return dsqrt(std::fabs(det(t))); }

bool transmirrors(const ztransform_tag* t) { return det(t) < 0.0f; }

// The offset stays as it is; rotscaleabout depends on this and works its offset out afterwards.
void scaletransmatrix(float factor, ztransform_tag* t) {
  t->m11 *= factor;
  t->m12 *= factor;
  t->m21 *= factor;
  t->m22 *= factor;
}

void rottrans(double angle, ztransform_tag* out) {
  *out = identitytrans;
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  out->m11 = c;
  out->m22 = c;
  out->m21 = s;
  out->m12 = -s;
}

void rottransf(float angle, ztransform_tag* out) { rottrans(static_cast<double>(angle), out); }

void rottransdeg(float degrees, ztransform_tag* out) { rottransf(degrees * 0.01745329f, out); }

void rotscaleabout(zcoord_tag p, ztransform_tag* out, float angle, float s) {
  rottransf(angle, out);
  scaletransmatrix(s, out);
  // The offset is chosen so that p maps onto itself, and needs the finished matrix. For p = (1,
  // 0), a quarter turn and s = 2 the matrix sends p to (0, 2), so the offset is (1, -2).
  out->tx = p.x - (out->m11 * p.x + out->m12 * p.y);
  out->ty = p.y - (out->m21 * p.x + out->m22 * p.y);
}

// Kind 1 negates x, kind 2 negates y and kind 3 does both, which is a half turn and does not count
// as a mirror in transmirrors. Any other kind gives the identity.
void mirrortrans(int kind, ztransform_tag* out) {
  *out = identitytrans;
  if (kind == 1 || kind == 3) out->m11 = -1.0f;
  if (kind == 2 || kind == 3) out->m22 = -1.0f;
}

void mirrorxtrans(ztransform_tag* out) { mirrortrans(1, out); }

void mirrorytrans(ztransform_tag* out) { mirrortrans(2, out); }

void igetrotateandmirror_impl(const ztransform_tag* t, int* mirror, float* degrees) {
  *mirror = det(t) < 0.0f ? 1 : 0;
  float a = vecangle(t->m11, t->m21);
  // Under a mirror the angle is that of a turn made before x is negated. A first column of
  // (-0.866, 0.5) points at 150 degrees and reports a turn of 30.
  if (*mirror) a = PI_F - a;
  *degrees = normangle(a) / 0.01745329f;
}

// The quarter turn nearest to where the x axis ends up, 0 to 3 anticlockwise. A first column of
// (0.6, -0.8) gives 3; an exact diagonal goes to the x side, 0 or 2.
int transquadrant(const ztransform_tag* t) {
  const float u = t->m11, v = t->m21;
  if (std::fabs(u) >= std::fabs(v)) return u >= 0.0f ? 0 : 2;
  return v >= 0.0f ? 1 : 3;
}

void transangle(const ztransform_tag* t, float* angle) {
  // Values of 1e10 and more pass through unchanged. Below that the angle's unit vector is mapped,
  // so mirrors and unequal scales are covered too: 30 degrees under an x mirror becomes 150.
  if (*angle >= 1e10f) return;
  const float c = static_cast<float>(std::cos(static_cast<double>(*angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(*angle)));
  *angle = vecangle(t->m11 * c + t->m12 * s, t->m21 * c + t->m22 * s);
}

void transellipse(const ztransform_tag* t, zellipse* out) {
  // The half axes of the ellipse a unit circle becomes, found from the sum of the squared elements
  // and the determinant. For a scale of 2 by 1, e is 5 and f is 2, g is 25 - 16 = 9, e grows to 8,
  // and the axes are 2 and 1.
  float e = t->m11 * t->m11 + t->m12 * t->m12 + t->m21 * t->m21 + t->m22 * t->m22;
  const float f = det(t);
  const float g = e * e - 4.0f * f * f;
  // Rounding can take g slightly below zero for a circle; e is then left alone and e / 2 is
  // already the squared radius.
  if (g > 0.0f) e = e + dsqrt(g);
  const float major = dsqrt(e / 2.0f);
  // Keeps the sign of the determinant, so a mirror gives a negative minor axis. The ratio below is
  // therefore taken as an absolute value.
  const float minor = f / major;
  out->trans = *t;
  out->major = major;
  out->minor = minor;
  out->tolerance = 0.0508f;
  out->dirx = 0.0f;
  out->diry = 0.0f;
  const float q = std::fabs(minor / major);
  if (q >= 1e-4f) {
    // Kind 0 is a circle within one part in ten thousand, kind 1 a true ellipse; a ratio under
    // 1e-4 falls through to kind 2, an ellipse flattened to a line.
    out->kind = q < 0.9999f ? 1 : 0;
    return;
  }
  out->kind = 2;
  if (std::fabs(t->m11) <= ANGTOL && std::fabs(t->m12) <= ANGTOL) {
    out->dirx = 0.0f;
    out->diry = 1.0f;
    return;
  }
  float b = t->m11, c = t->m21;
  if (std::fabs(t->m11) <= ANGTOL) {
    b = t->m12;
    c = t->m22;
  }
  const float o = -c / b;
  if (o >= 1e20f) {
    out->dirx = 0.0f;
    out->diry = 1.0f;
  } else {
    const float n = dsqrt(static_cast<double>(o) * o + 1.0);
    out->dirx = 1.0f / n;
    out->diry = o / n;
  }
}

void transgeomline(const ztransform_tag* t, zgeomline* g) {
  mappoint(t, &g->startx, &g->starty);
  mappoint(t, &g->endx, &g->endy);
  // A negative radius marks a straight line, whose centre and sweep are left alone.
  if (g->radius < 0.0f) {
    g->length = geomdist(g->startx, g->starty, g->endx, g->endy);
    return;
  }
  mappoint(t, &g->centrex, &g->centrey);
  // Measured from the mapped centre to the mapped start, so both must be mapped first. One radius
  // can describe the image only when the transform scales equally in all directions.
  g->radius = geomdist(g->centrex, g->centrey, g->startx, g->starty);
  if (transmirrors(t)) g->sweep = -g->sweep;
  g->length = std::fabs(g->sweep) * g->radius;
}

void untransgeomline(const ztransform_tag* t, zgeomline* g) {
  zcoord_tag p;
  untranspoint(g->startx, g->starty, t, &p);
  g->startx = p.x;
  g->starty = p.y;
  untranspoint(g->endx, g->endy, t, &p);
  g->endx = p.x;
  g->endy = p.y;
  if (g->radius < 0.0f) {
    g->length = geomdist(g->startx, g->starty, g->endx, g->endy);
    return;
  }
  untranspoint(g->centrex, g->centrey, t, &p);
  g->centrex = p.x;
  g->centrey = p.y;
  g->radius = geomdist(g->centrex, g->centrey, g->startx, g->starty);
  // An inverse mirrors exactly when its transform does, so t can be tested directly.
  if (transmirrors(t)) g->sweep = -g->sweep;
  g->length = std::fabs(g->sweep) * g->radius;
}

void transline(const ztransform_tag* t, zlineitem* item) {
  // Taken before the geometry changes, because replacebridges compares the old length with the new
  // one.
  const float before = item->geom.length;
  transgeomline(t, &item->geom);
  // The sides are swapped before any re-placing, so that placebridges meets the record already
  // mirrored.
  if (transmirrors(t) && (item->geom.radius >= 0.0f || item->bridge != nullptr))
    mirrorbridges(item);
  replacebridges(item, before);
}

void untransline(const ztransform_tag* t, zlineitem* item) {
  const float before = item->geom.length;
  untransgeomline(t, &item->geom);
  if (transmirrors(t) && (item->geom.radius >= 0.0f || item->bridge != nullptr))
    mirrorbridges(item);
  replacebridges(item, before);
}

// The kind tells how much of the matrix is in use: 0 does nothing, 1 only shifts, 2 uses the
// diagonal, 3 the other two elements, and higher kinds the full matrix. The caller must pass a
// kind that fits the matrix, because the unused elements are ignored without a check.
void placelineitem(const zlineitem* source, const ztransform_tag* t, int kind, bool keepbridges,
                   zlineitem* out, float scale) {
  if (kind == 0) return;
  // Only the geometry is written: the out item's header and its bridge
  // reference are its holder's (a copy holds its own use of the record).
  out->geom = source->geom;
  zgeomline& g = out->geom;
  // This holds for arcs; a straight line gets its length from its placed ends below, and an arc of
  // kind 2 from its sweep and new radius.
  if (kind != 2) g.length = source->geom.length * scale;
  bool mirrored = false;
  auto place = [&](float* x, float* y) {
    // Kinds from 3 up mix x and y, so the old values must outlive the first assignment.
    const float px = *x, py = *y;
    switch (kind) {
      case 1:
        *x = px + t->tx;
        *y = py + t->ty;
        break;
      case 2:
        *x = t->m11 * px + t->tx;
        *y = t->m22 * py + t->ty;
        break;
      case 3:
        *x = t->m12 * py + t->tx;
        *y = t->m21 * px + t->ty;
        break;
      default:
        *x = t->tx + t->m11 * px + t->m12 * py;
        *y = t->ty + t->m21 * px + t->m22 * py;
        break;
    }
  };
  if (kind == 2) mirrored = t->m11 * t->m22 < 0.0f;
  // With an empty diagonal the determinant is -m12 * m21, so a positive product means a mirror. A
  // quarter turn has -1 and 1 there and is not one.
  if (kind == 3) mirrored = t->m12 * t->m21 > 0.0f;
  if (kind >= 4) mirrored = det(t) < 0.0f;
  place(&g.startx, &g.starty);
  place(&g.endx, &g.endy);
  if (g.radius < 0.0f) {
    g.length = geomdist(g.startx, g.starty, g.endx, g.endy);
  } else {
    g.radius = source->geom.radius * scale;
    if (mirrored) g.sweep = -g.sweep;
    place(&g.centrex, &g.centrey);
    if (kind == 2) g.length = std::fabs(g.sweep) * g.radius;
  }
  // A pure shift leaves the bridges as they are. From kind 2 on they are mirrored first, then
  // either scaled with the line or, when they need not be kept, placed anew if the scale is not 1.
  if (kind >= 2) {
    if (mirrored) mirrorbridges(out);
    if (keepbridges)
      scalebridges(out, scale);
    else if (std::fabs(scale - 1.0f) > 1e-5f && out->bridge != nullptr)
      placebridges(6, out, source->geom.length);
  }
}

void reversegeomline(zgeomline* g) {
  std::swap(g->startx, g->endx);
  std::swap(g->starty, g->endy);
  // An arc run backwards turns the other way about the same centre, while its radius and length
  // stay.
  if (g->radius >= 0.0f) g->sweep = -g->sweep;
}

namespace {

// The item's bridge record expanded into rec; false when the item holds no
// record (an empty record, which a mirror, scale or reversal leaves as it is)
// or the record could not be read.
bool hasbridgerecord(const zitem* item) {
  return item != nullptr && item->type == ITEM_LINE && asline(item)->bridge != nullptr;
}

bool readbridgerecord(zitem* item, zbridgedata* rec) {
  copybridgedata(asline(item)->bridgekind, asline(item)->bridge, rec);
  return msgok();
}

// Positions measured from the other end, in reverse order, with their
// widths moved along.
void reversepositions(float* pos, float* widths, int n, float length) {
  // With a length of 10, positions 2 and 3 swap to 3 and 2 and then become 7 and 8, so an
  // ascending list stays ascending.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    std::swap(pos[i], pos[j]);
    std::swap(widths[i], widths[j]);
  }
  for (int i = 0; i < n; ++i) pos[i] = length - pos[i];
}

}  // namespace

void mirrorbridges(zitem* item) {
  if (!hasbridgerecord(item)) return;
  auto rec = std::make_unique<zbridgedata>();
  if (!readbridgerecord(item, rec.get())) return;
  bool changed = false;
  // Styles 10 to 19 and 20 to 29 are mirror pairs ten apart: 12 becomes 22, and 22 becomes 12
  // again. Styles outside these ranges look the same from both sides and stay.
  if (rec->style >= 10 && rec->style <= 19) {
    rec->style = static_cast<int16_t>(rec->style + 10);
    changed = true;
  } else if (rec->style >= 20 && rec->style <= 29) {
    rec->style = static_cast<int16_t>(rec->style - 10);
    changed = true;
  }
  if (rec->nickcount > 0) {
    // The nicks' side travels in the nick attribute.
    rec->nickattr = static_cast<int16_t>(1 - rec->nickattr);
    changed = true;
  }
  // A record without a sided style or nicks is not written back.
  if (changed) setitembridges(rec.get(), item);
}

void scalebridges(zitem* item, float factor) {
  if (!hasbridgerecord(item)) return;
  auto rec = std::make_unique<zbridgedata>();
  if (!readbridgerecord(item, rec.get())) return;
  // The nicks' common width as stored, before a tack style's own length
  // (kept in the same field) is scaled below.
  const float commonnick = rec->nickwidth;
  if (rec->count > 0) {
    rec->width *= factor;
    // Kind 3 holds a list of centres, kind 2 a single one in the first slot; for other kinds only
    // the width is scaled. The count is capped at the array size before the loop.
    if (rec->kind == 3) {
      const int n = std::min<int>(rec->count, kMaxBridges);
      for (int i = 0; i < n; ++i) {
        rec->centres[i] *= factor;
        if (rec->varying) rec->widths[i] *= factor;
      }
    } else if (rec->kind == 2) {
      rec->centres[0] *= factor;
    }
    // Tack styles from 30 on keep a length of their own in the nick width.
    if (rec->style >= 30) rec->nickwidth *= factor;
  }
  if (rec->nickcount > 0) {
    // A record with common widths is spread out to a width per entry before its nicks are scaled.
    // The bridge width was already scaled above and is not multiplied again, while the nick width
    // goes in unscaled: 0.4 with a factor of 2 is stored as 0.4 and becomes 0.8 in the loop below.
    if (!rec->varying) {
      for (int i = 0; i < kMaxBridges; ++i) rec->widths[i] = rec->width;
      for (int i = 0; i < kMaxNicks; ++i) rec->nickwidths[i] = commonnick;
      rec->varying = 1;
    }
    const int n = std::min<int>(rec->nickcount, kMaxNicks);
    for (int i = 0; i < n; ++i) {
      rec->nickcentres[i] *= factor;
      rec->nickwidths[i] *= factor;
    }
  }
  setitembridges(rec.get(), item);
}

void reverseline(zlineitem* item) {
  reversegeomline(&item->geom);
  if (!hasbridgerecord(item)) return;
  auto rec = std::make_unique<zbridgedata>();
  if (!readbridgerecord(item, rec.get())) return;
  if (rec->style > 0 || rec->nickcount > 0) {
    // Turning the direction round swaps left and right, so sided styles and nicks need the same
    // change as under a mirror.
    mirrorbridges(item);
    // mirrorbridges works on its own copy and stores it in the item. Without this second read the
    // final setitembridges would put the old side back.
    if (!readbridgerecord(item, rec.get())) return;
  }
  // Positions are measured from the start, so a list of them has to turn
  // round with the line whatever its style: left alone, plain bridges would
  // land at their mirror images along the rule.
  if (rec->kind != 3 && rec->nickcount <= 0) return;
  const float len = item->geom.length;
  if (rec->kind == 3)
    reversepositions(rec->centres, rec->widths, std::min<int>(rec->count, kMaxBridges), len);
  if (rec->nickcount > 0)
    reversepositions(rec->nickcentres, rec->nickwidths, std::min<int>(rec->nickcount, kMaxNicks),
                     len);
  setitembridges(rec.get(), item);
}

void transtextplace(const ztransform_tag* t, ztextcell* cell) {
  mappoint(t, &cell->anchorx, &cell->anchory);
  const float o = dsqrt(static_cast<double>(t->m22) * t->m22 + static_cast<double>(t->m21) * t->m21);
  const float th = vecangle(t->m22, t->m21);
  const bool mirrored = det(t) < 0.0f;
  // The sign of the size tells the caller about a mirror: transtext turns it into a swapped
  // justification, and transdimension drops it.
  cell->size *= mirrored ? -o : o;
  cell->angle = normangle(static_cast<double>(cell->angle) + th);
  // Mirrored text would read backwards, so it keeps running forwards along the reflected line.
  // Under an x mirror text at 30 degrees ends at -30.
  if (mirrored) cell->angle = -cell->angle;
  const float s = iscalefact_impl(t);
  cell->width *= s;
  cell->height *= s;
}

void transtext(const ztransform_tag* t, ztextitem* item) {
  transtextplace(t, &item->cell);
  int j = item->justify;
  if (item->cell.size < 0.0f) {
    item->cell.size = -item->cell.size;
    // Justifications come in rows of three; this swaps the outer two of a row and keeps the middle
    // one, so 0 becomes 2, 4 stays 4 and 8 becomes 6.
    j = 3 * (j / 3) + 2 - (j % 3);
  }
  const zview_tag* view = getcurview();
  if (view != nullptr && view->uprighttext) {
    const float a = std::fabs(item->cell.angle);
    // Past a quarter turn the justification goes to the opposite place in both directions: 0
    // becomes 8, 5 becomes 3 and the centre 4 stays.
    if (a > 1.5708064f) j = 8 - j;
    // A half turn is levelled at once. Centred text is levelled at any angle when the width and
    // height of its box differ by less than the text size.
    if (std::fabs(a - PI_F) < ANGTOL)
      item->cell.angle = 0.0f;
    else if (j == 4 && item->cell.size > std::fabs(item->cell.width - item->cell.height))
      item->cell.angle = 0.0f;
  }
  item->justify = static_cast<int16_t>(j);
}

void transarrow(const ztransform_tag* t, zarrowitem* item) {
  mappoint(t, &item->start);
  mappoint(t, &item->end);
  const float s = iscalefact_impl(t);
  item->headsize *= s;
  item->width *= s;
  // A curved shaft is rebuilt from its ends and signed sweep: under a mirror
  // the sweep has to change sense or the shaft would bulge to the other side.
  if (transmirrors(t)) item->sweep = -item->sweep;
}

void transdimpoints(const ztransform_tag* t, zdimpoints* pts) {
  mappoint(t, &pts->a);
  mappoint(t, &pts->b);
  mappoint(t, &pts->g);
  mappoint(t, &pts->h);
  const float s = iscalefact_impl(t);
  pts->e1 *= s;
  pts->e2 *= s;
}

void transdimension(const ztransform_tag* t, zdimitem* item) {
  transdimpoints(t, &item->pts);
  transtextplace(t, &item->cell);
  // Only a positive value is scaled; zero and negative values are kept as they are.
  if (item->drawval > 0.0f) item->drawval *= iscalefact_impl(t);
  // transtextplace leaves a negative size after a mirror, which has to be cleared before
  // leveldimtext sees the item.
  item->cell.size = std::fabs(item->cell.size);
  const zview_tag* view = getcurview();
  if (view != nullptr && view->uprighttext)
    leveldimtext(getcurdoc(), item);
}

void transconline(const ztransform_tag* t, zconitem* item) {
  mappoint(t, &item->point);
  mapvector(t, &item->vector);
  // Kind 0 is brought back to unit length after the matrix has stretched it. The guard leaves a
  // vector that collapsed to zero alone.
  if (item->kind == 0) {
    const float len = dsqrt(static_cast<double>(item->vector.x) * item->vector.x +
                            static_cast<double>(item->vector.y) * item->vector.y);
    if (len > 0.0f) {
      item->vector.x /= len;
      item->vector.y /= len;
    }
  } else if (transmirrors(t)) {
    // Kinds 1 and 2 are each other's mirror image, and 3 - kind swaps them.
    item->kind = static_cast<int16_t>(3 - item->kind);
  }
}

void transmask(const ztransform_tag* t, zmaskitem* item) {
  mappoint(t, &item->pos);
  mapvector(t, &item->dir);
  const float s = iscalefact_impl(t);
  // Under an equal scale this gives the direction its former length back, since the scale goes
  // into width and length instead. A collapsed matrix has s = 0 and must not be divided by.
  if (s > 0.0f) {
    item->dir.x /= s;
    item->dir.y /= s;
  }
  item->width *= s;
  item->length *= s;
}

void transbezier(const ztransform_tag* t, zbezieritem* item) {
  // Mapping the four control points is exact, because an affine image of a Bezier curve is the
  // Bezier curve of the mapped points.
  for (zcoord_tag& p : item->p) mappoint(t, &p);
}

void transfilewin(const ztransform_tag* t, zfilewinitem* item) {
  // A turn can change which corner is the lower left one, so the corners are sorted again after
  // mapping. A window from (0, 0) to (2, 1) turned by a quarter runs from (-1, 0) to (0, 2).
  zcoord_tag a = item->corner1, b = item->corner2;
  mappoint(t, &a);
  mappoint(t, &b);
  item->corner1 = {std::fmin(a.x, b.x), std::fmin(a.y, b.y)};
  item->corner2 = {std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
  const int r = transquadrant(t);
  static const int ring[8] = {0, 3, 6, 7, 8, 5, 2, 1};
  int index = -1;
  switch (item->anchor) {
    case 1: index = 7; break;
    case 2: index = 6; break;
    case 3: index = 1; break;
    case 6: index = 2; break;
    case 7: index = 3; break;
    case 8: index = 4; break;
    default: break;
  }
  if (index >= 0) item->anchor = ring[(index + 2 * r) % 8];
  const int u = item->rotation;
  // Values 0 to 3 count quarter turns and wrap round, so 3 with a half turn gives 1. Values 5 and
  // 6 change places on odd quarter turns and stay on even ones.
  if (u >= 0 && u <= 3)
    item->rotation = (u + r) % 4;
  else if ((u == 5 || u == 6) && (r % 2) == 1)
    item->rotation = 11 - u;
  const float s = iscalefact_impl(t);
  item->scale *= s;
  if (item->filetype == 6) {
    const int k = static_cast<int>(s);
    item->ivals[0] *= k;
    item->ivals[1] *= k;
  }
}

void itranspitem_impl(const ztransform_tag* t, zitem* item) {
  switch (item->type) {
    case ITEM_LINE:
      transline(t, asline(item));
      break;
    case ITEM_SECTION: {
      zsectionitem* s = assection(item);
      if (s->include) {
        itransextent_impl(t, &s->extent, &s->extent);
        // The placement comes first and t second, so the included content is placed as before and
        // then moved with everything else.
        iaddtrans_impl(s->placement, *t, &s->placement);
      } else if (s->u.sub.strokecode % 10 > 0) {
        // Only the stroke width depends on the scale here, and only for codes whose last digit is
        // not zero.
        s->u.sub.strokewidth *= iscalefact_impl(t);
      }
      break;
    }
    case ITEM_TEXT:
      transtext(t, astext(item));
      break;
    case ITEM_ARROW:
      transarrow(t, asarrow(item));
      break;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      transdimension(t, asdim(item));
      break;
    case ITEM_CONLINE:
      transconline(t, ascon(item));
      break;
    case ITEM_MASK:
      transmask(t, asmask(item));
      break;
    case ITEM_BEZIER:
      transbezier(t, asbezier(item));
      break;
    case ITEM_IMAGE: {
      zimageitem* im = asimage(item);
      // The image holds both its transform and its mapped corners, so the two must change
      // together.
      iaddtrans_impl(im->trans, *t, &im->trans);
      for (zcoord_tag& p : im->corners) mappoint(t, &p);
      break;
    }
    case ITEM_FILEWIN:
      transfilewin(t, asfilewin(item));
      break;
    default:
      break;
  }
}

void translateitems(zitem* list, float dx, float dy) {
  ztransform_tag t = identitytrans;
  t.tx = dx;
  t.ty = dy;
  itransitemlist_impl(&t, list);
}

// Turns line items only; every other type in the list stays where it is. Length, radius and sweep
// need no update because a rotation keeps them.
void rotatelistorigin(zitem* list, float angle) {
  const double c = std::cos(static_cast<double>(angle));
  const double s = std::sin(static_cast<double>(angle));
  auto rot = [c, s](float* x, float* y) {
    const double px = *x, py = *y;
    *x = static_cast<float>(c * px - s * py);
    *y = static_cast<float>(s * px + c * py);
  };
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    rot(&g.startx, &g.starty);
    rot(&g.endx, &g.endy);
    // A straight line has no centre in use, so its centre fields are not turned.
    if (g.radius >= 0.0f) rot(&g.centrex, &g.centrey);
  }
}

void setcurveends(zcoord_tag start, zcoord_tag end, zitem* item) {
  // Whatever is not a line is treated as a Bezier, so no other type may be passed. Its two inner
  // control points stay, and the shape near the ends changes with the new end points.
  if (item->type != ITEM_LINE) {
    asbezier(item)->p[0] = start;
    asbezier(item)->p[3] = end;
    return;
  }
  // An arc that is already nearly flat becomes a straight line before the ends move, so no centre
  // has to be worked out for it.
  flattenarc(item);
  zgeomline& g = asline(item)->geom;
  g.startx = start.x;
  g.starty = start.y;
  g.endx = end.x;
  g.endy = end.y;
  // An arc whose ends now coincide is made straight, as its chord no longer gives a direction from
  // which to find a centre.
  if (g.radius >= 0.0f && samepoint(start, end)) g.radius = -1.0f;
  if (g.radius < 0.0f)
    g.length = pointdistance(start, end);
  else
    fixarccentre(&g);
}

// Each node gets its own copy of the items, so either chain can be freed without touching the
// other. The order is kept, and an empty chain gives null.
zitemlistnode* copylistchain(const zitemlistnode* first) {
  zitemlistnode* head = nullptr;
  zitemlistnode** link = &head;
  for (const zitemlistnode* n = first; n != nullptr; n = n->next) {
    zitemlistnode* c = newlistnode();
    zitem* tail = nullptr;
    c->items = icopyitemlist_impl(n->items, &tail);
    c->value = n->value;
    *link = c;
    link = &c->next;
  }
  return head;
}

void freelistchain(zitemlistnode** first) {
  zitemlistnode* n = *first;
  while (n != nullptr) {
    // The link must be read before the node joins the pool, because its next field is then reused
    // for the pool's own chain.
    zitemlistnode* next = n->next;
    idelitemlist_impl(&n->items);
    n->next = gfreelistnodes;
    gfreelistnodes = n;
    --glistnodesinuse;
    n = next;
  }
  *first = nullptr;
}

// Frees only the nodes waiting in the pool; nodes still in use on a chain are not reached, and
// their count does not change.
void freelistnodepool() {
  while (gfreelistnodes != nullptr) {
    zitemlistnode* next = gfreelistnodes->next;
    std::free(gfreelistnodes);
    gfreelistnodes = next;
  }
}

// The three strings are copied rather than shared, so the two items can be edited apart. Only the
// listed fields are written; the rest of dest is kept.
void copytextbody(const ztextitem* source, ztextitem* dest) {
  dest->cell = source->cell;
  dest->justify = source->justify;
  dest->text = copylongstr(source->text);
  dest->calctext = copylongstr(source->calctext);
  dest->desc = copylongstr(source->desc);
}

// Lines and Beziers take the same three values, though the flag goes into bridgeset on a line.
// Other items in the list are passed over.
void setitemsattrs(zitem* list, int16_t pointage, int16_t typecode, uint8_t flag) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      zlineitem* l = asline(i);
      l->pointage = pointage;
      l->typecode = typecode;
      l->bridgeset = flag;
    } else if (i->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(i);
      b->pointage = pointage;
      b->typecode = typecode;
      b->flag = flag;
    }
  }
}

void dimplotextent(const zitem* dim, zsize_tag* nodeextent) {
  // A dimension record owns nothing outside itself, so a plain copy is a
  // full copy.
  zdimitem copy = *static_cast<const zdimitem*>(dim);
  // The copy is cut off from the list the dimension came from, so that it stands as a single item.
  copy.next = nullptr;
  // The text box is enlarged on the copy alone, so a width of 4 is measured as 10 while the
  // dimension itself keeps its 4.
  copy.cell.width *= 2.5f;
  copy.cell.height *= 2.5f;
  itemextent(nullptr, &copy, 1, nodeextent);
}

// --- services of neighbouring code -----------------------------------------

void flattenarc(zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) return;
  const float r = g.radius;
  const float len = g.length;
  bool flat = r < GEOMTOL;
  // The squared length over 8r is close to the height of a shallow arc above its chord. A length
  // of 1 at radius 1000 gives 0.000125, below the 0.005 that the radius term alone allows, so the
  // arc becomes straight. The sweep test keeps arcs of a half turn or more, unless they are
  // shorter than GEOMTOL.
  if (!flat && len * len / (8.0f * r) < GEOMTOL + 5e-6f * r)
    flat = std::fabs(g.sweep) < PI_F || len < GEOMTOL;
  // The length changes from that of the arc to that of the chord, so the three fields are set
  // together.
  if (flat) {
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.length = geomdist(g.startx, g.starty, g.endx, g.endy);
  }
}
