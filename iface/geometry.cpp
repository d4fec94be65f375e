/*
 * Exposes the core geometry routines as exported calls, adapting arguments and results where the
 * two sides differ. Most bodies run as a lambda inside a frame helper: frbracket also takes the
 * document and view, while frforward, frlocked and frinline take the body alone, and a few calls
 * go straight to the core. The window functions near the end share kUnitsPerPixel. Most of them
 * set the matrix of a transform first and then solve for the translation that brings a chosen
 * point to the window centre, so that order matters.
 */
#include "iface/geometry.h"

#include <cmath>
#include <cstring>

#include "iface/frame.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/curves.h"
#include "core/geom/fitscale.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/follow.h"
#include "core/geom/handlepoints.h"
#include "core/geom/tangentcons.h"
#include "core/geom/tangents.h"
#include "core/geom/toolgeom.h"
#include "core/geom/transform.h"
#include "core/model/itemrefs.h"
#include "korvid/screendraw.h"
#include "core/geom/itempieces.h"
#include "core/lang/engineutil.h"

float iatang(const zgeomline* line) {
  return frforward([&] { return iatang_impl(line); });
}

float ifinishang(const zgeomline* line) {
  return frforward([&] { return ifinishang_impl(line); });
}

void itangentvec(const zgeomline* line, const zcoord_tag* point, zcoord_tag* out) {
  frforward([&] { itangentvec_impl(line, point, out); });
}

void icongeomline(const zconline* con, zgeomline* out) {
  frforward([&] { icongeomline_impl(con, out); });
}

int iadditemtolist(zitem** list, zcoord_tag p, zcoord_tag q) {
  return frforward([&] { return iadditemtolist_impl(list, &p, &q); });
}

// This call and the next three reach the core directly, without a frame helper around them.
void ibridgeline(const zitem* item, int16_t mode, zitem** out) { bridgeditem(item, mode, out); }

zitem* iGetBridgedLines(int32_t flag, const zitem* list) { return iGetBridgedLines_impl(flag, list); }

void iclipitem(zitem* item, const zsize_tag* box, zitem** out) { iclipitem_impl(item, box, out); }

void iCircleItems(float distance, const zitem* list, zitem** out) { iCircleItems_impl(distance, list, out); }

int inearest_secclass(zdoc_tag* doc, int16_t classcode, zcoord_tag point, const zenviron* env, int32_t unused,
                      zsecclassresult* result) {
  // The bracket gets a null view because the call has none to pass.
  return frbracket(doc, nullptr, [&] {
    return inearest_secclass_impl(doc, classcode, point, env, unused, result);
  });
}

int inearest_image(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float distance, char* text,
                   zimagepick* selection) {
  return frbracket(doc, view, [&] {
    return inearest_image_impl(doc, view, point, distance, text, selection);
  });
}

int16_t igetDocQorvelVerNum(zdoc_tag* doc) { return documentversioncode(doc); }

// ---- points, vectors and lines

int iBezierPoints(const zitem* bezier, int count, zcoord_tag* out) {
  return frforward([&] {
    iBezierPoints_impl(bezier, count, out);
    return 1;
  });
}

// The point is overwritten in place and its own address is returned. A null section or point
// returns null before anything is written.
zcoord_tag* iCSecResetStartPt(const zenviron* section, zcoord_tag* point) {
  return frforward([&]() -> zcoord_tag* {
    if (section == nullptr || point == nullptr) return nullptr;
    transpoint(point->x, point->y, &section->transform, point);
    return point;
  });
}

void icoordbyang(const zcoord_tag* p, float distance, float angle, zcoord_tag* out) {
  frforward([&] { icoordbyang_impl(*p, distance, angle, out); });
}

void icoordbyvec(const zcoord_tag* p, float length, float vx, float vy, zcoord_tag* out) {
  // The core routine takes the vector before the length, the reverse of the order in this
  // signature.
  frlocked([&] { pointbyvec(*p, vx, vy, length, out); });
}

float icross_prod(zcoord_tag a, zcoord_tag b) {
  return frforward([&] { return icross_prod_impl(a, b); });
}

zcoord_tag ivector(zcoord_tag from, zcoord_tag to) {
  return frlocked([&] {
    zcoord_tag v{};
    makevector(from, to, &v);
    return v;
  });
}

int iellipsedt(float scale, float extent, float a, float b, float tolerance, float* step, int* count) {
  return frforward([&] {
    // The count goes into a local first, so it can still be returned when the caller passes no
    // count pointer.
    int n = 0;
    iellipsedt_impl(scale, extent, a, b, tolerance, step, &n);
    if (count != nullptr) *count = n;
    return n;
  });
}

void ifitbezier1(const zgeomline* line, zcoord_tag* p1, zcoord_tag* p2) {
  frforward([&] { ifitbezier1_impl(line, p1, p2); });
}

float* igetdistangle(zcoord_tag a, zcoord_tag b, float* length, float* angle) {
  return frforward([&] {
    // Widening b to double before subtracting keeps the differences from being rounded to float,
    // which matters for two nearby points with large coordinates.
    igetdistangle_impl(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, length, angle);
    return length;
  });
}

zcoord_tag igetstartpt(const zitem* item) {
  // Both ends are computed and one is dropped. They start zeroed, so an item whose ends itemendpts
  // leaves unset yields (0, 0).
  return frforward([&] {
    zcoord_tag s{}, e{};
    itemendpts(item, &s, &e);
    return s;
  });
}

zcoord_tag igetendpt(const zitem* item) {
  return frforward([&] {
    zcoord_tag s{}, e{};
    itemendpts(item, &s, &e);
    return e;
  });
}

zcoord_tag igetmidpt(const zitem* item) {
  return frforward([&] {
    zcoord_tag m{};
    igetmidpt_impl(item, &m);
    return m;
  });
}

float* igetrotateandmirror(const ztransform_tag* t, int* mirrored, float* angle) {
  return frforward([&] {
    float degrees = 0.0f;
    igetrotateandmirror_impl(t, mirrored, &degrees);
    // The core angle is in degrees and the export gives radians. Negative angles are moved up by
    // one full turn: -90 becomes -1.5708 and then 4.7124.
    float a = degrees * 0.01745329f;
    if (a < 0.0f) a += 6.2831855f;
    *angle = a;
    return angle;
  });
}

int iintersect(const zgeomline* a, const zgeomline* b, int16_t* count, zcoord_tag* p1, zcoord_tag* p2) {
  return frforward([&] {
    iintersect_impl(a, b, count, p1, p2);
    // The result is read back through count, so unlike in iellipsedt that pointer must not be
    // null.
    return static_cast<int>(*count);
  });
}

int iintersectlines(zgeomline a, zgeomline b, zcoord_tag* p1, zcoord_tag* p2, zcoord_tag* p3, zcoord_tag* p4) {
  return frforward([&] {
    zcoord_tag first{}, second{};
    int16_t count = 0;
    intersectcarriers(&a, &b, &first, &second, &count);
    // Each point is written only when the count reaches it, and either pointer may be null. A
    // count of 0 or -1 leaves both untouched, and p3 and p4 are not written for any count.
    if (count > 0 && p1 != nullptr) *p1 = first;
    if (count > 1 && p2 != nullptr) *p2 = second;
    (void)p3;
    (void)p4;
    return static_cast<int>(count);
  });
}

int imovestpt(zcoord_tag* point, zitem* chain) {
  return frforward([&] {
    imovestpt_impl(nullptr, point, chain);
    // Success is read from the message state after the call, so a 0 here means that msgok() did
    // not hold.
    return msgok() ? 1 : 0;
  });
}

zcoord_tag* ipointonline(zgeomline line, float distance, zcoord_tag* out) {
  return frforward([&] {
    ipointonline_impl(&line, distance, out);
    return out;
  });
}

void iprojpoint(zcoord_tag p, zgeomline line, zcoord_tag* nearest, float* position, float* distance) {
  frforward([&] { iprojpoint_impl(p, &line, nearest, position, distance); });
}

int iprojpoint1(zcoord_tag p, const zitem* item, zcoord_tag* nearest, float* position, float* distance) {
  return frinline([&] {
    if (item == nullptr) return 0;
    zgeomline g{};
    if (item->type == ITEM_LINE) {
      g = asline(item)->geom;
    } else if (item->type == ITEM_CONLINE) {
      // A construction item is first turned into a geometric line, so both kinds share the
      // projection below.
      const zconline con = conlineofitem(static_cast<const zconitem*>(item));
      icongeomline_impl(&con, &g);
    } else {
      return 0;
    }
    iprojpoint_impl(p, &g, nearest, position, distance);
    return 1;
  });
}

// Half the length is measured along the line, so a line of length 10 is evaluated at distance 5.
// The offset multiplies the normal found there, and a negative offset therefore lands on the
// opposite side.
int ievalmidoffset(zgeomline line, float offset, zcoord_tag* out) {
  return frinline([&] {
    zcoord_tag mid{};
    ipointonline_impl(&line, line.length / 2.0f, &mid);
    zcoord_tag normal{};
    normalvec(&line, &mid, &normal);
    out->x = mid.x + normal.x * offset;
    out->y = mid.y + normal.y * offset;
    return 1;
  });
}

ztransform_tag* irepcopy_settrans(int kind, ztransform_tag* t) {
  return frinline([&] {
    // The first two values are the translation and the other four the matrix by rows. Case 0 thus
    // gives x' = y and y' = -x, which sends (1, 0) to (0, -1).
    ztransform_tag r{0, 0, 1, 0, 0, 1};
    switch (kind) {
      case 0: r = {0, 0, 0, 1, -1, 0}; break;   // a quarter turn back
      case 1: r = {0, 0, 0, -1, 1, 0}; break;   // a quarter turn on
      case 2: r = {0, 0, -1, 0, 0, -1}; break;
      case 3: r = {0, 0, 1, 0, 0, -1}; break;   // y -> -y
      case 4: r = {0, 0, -1, 0, 0, 1}; break;   // x -> -x
      default: return t;
    }
    // The product is built in a separate value because *t is still an input of the composition.
    ztransform_tag out{};
    iaddtrans_impl(*t, r, &out);
    *t = out;
    return t;
  });
}

zitem* ilinebezier(zitem* bezier, const zitem* line) {
  return frforward([&] { return bezierfromline(bezier, line); });
}

// ---- tangent constructions and trims

int iarc_to_geomline(const zgeomline* arc, zcoord_tag point, float radius, zcoord_tag* centre) {
  return frforward([&] { return iarc_to_geomline_impl(arc, point, radius, centre); });
}

int igettrimtype(const zgeomline* a, const zgeomline* b, int mode, zcoord_tag p, zcoord_tag q, char* side,
                 char* beyond) {
  return frforward([&] {
    // Both flags are read as well as written: the caller's bytes go into the core call and the
    // updated ones come back. They must be initialised and not null.
    uint8_t s = static_cast<uint8_t>(*side), t = static_cast<uint8_t>(*beyond);
    const int count = igettrimtype_impl(a, b, mode, p, q, &s, &t);
    *side = static_cast<char>(s);
    *beyond = static_cast<char>(t);
    return count;
  });
}

zcoord_tag ipoint_at_angle(const zgeomline* line, float angle, int pickx, int picky) {
  return frforward([&] {
    return ipoint_at_angle_impl(line, angle, {static_cast<float>(pickx), static_cast<float>(picky)});
  });
}

bool itangent_point(zgeomline arc, float pickx, float picky, float x, float y, zcoord_tag* out) {
  return frforward([&] { return itangent_point_impl(arc, {pickx, picky}, {x, y}, out); });
}

// ---- items of a view

void icalchints(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zitem* list) {
  frbracket(doc, view, [&] { icalchints_impl(hints, list); });
}

zitem* idetailitemlist(zdoc_tag* doc, zview_tag* view, const zitem* list, zcoord_tag from, zcoord_tag to) {
  return frbracket(doc, view, [&] {
    zitem* copy = idetailitemlist_impl(list);
    // Only the copy is moved, so the source list stays as it was. From (10, 5) to (30, 0) the
    // shift is (20, -5).
    if (copy != nullptr) translateitems(copy, to.x - from.x, to.y - from.y);
    return copy;
  });
}

int idofollowdirect(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, float length,
                    float distance, int side, zitem** out, zitem** chain, float* direction) {
  return frbracket(doc, view, [&] {
    return idofollowdirect_impl(start, end, length, distance, side, out, chain, direction);
  });
}

void igetoldpickuppoint(zdoc_tag* doc, zview_tag* view, const ztransform_tag* transform, int option1,
                        int option2, int option3, const float* point, char* text) {
  frbracket(doc, view, [&] {
    zcoord_tag p{point[0], point[1]};
    if (transform != nullptr) untranspoint(point[0], point[1], transform, &p);
    // The result has static storage and would otherwise carry the last pick into this one, so it
    // is zeroed before the selection and cleared again at the end.
    static zpickresult found;
    std::memset(&found, 0, sizeof found);
    iprompt_select_impl(p, option1, option2, option3, &found);
    // The text is emptied before the outcome is tested, so a failed or empty pick returns an empty
    // string.
    text[0] = '\0';
    if (msgok() && found.item != nullptr) {
      int length = 0;
      formatitemreftext(text, &length, &found, 0);
      // The terminator is placed by hand at the length that formatitemreftext reports.
      text[length] = '\0';
    }
    clearpickresult(&found);
  });
}

zcoord_tag ihandlepoint2(zdoc_tag* doc, const zitem* item, int code) {
  return frbracket(doc, nullptr, [&] { return ihandlepoint2_impl(item, code); });
}

// ---- window transforms

namespace {

constexpr float kUnitsPerPixel = 0.28999999f;

// Keeps a window scale between 1e-6 and 1e4, so a degenerate rectangle cannot leave a zero or huge
// matrix behind.
float clampscale(float s) {
  if (s > 1e4f) return 1e4f;
  if (s < 1e-6f) return 1e-6f;
  return s;
}

// The rectangle's centre placed at (cx, cy) under the scaled matrix.
void placecentre(ztransform_tag* t, float xmin, float xmax, float ymin, float ymax, float cx, float cy) {
  const float mx = (xmin + xmax) / 2.0f, my = (ymin + ymax) / 2.0f;
  t->tx = cx - (t->m11 * mx + t->m12 * my);
  t->ty = cy - (t->m21 * mx + t->m22 * my);
}

}  // namespace

void iscaletofitrect(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax) {
  frinline([&] {
    const zsize_tag box{xmin, xmax, ymin, ymax};
    // Eight pixels are taken off each dimension before fitting, so a width of 1008 pixels offers
    // 1000 * 0.29 = 290 units. The centring below uses its own widths: x is centred on width - 2,
    // y on the full height.
    const float w = (window->width - 8) * kUnitsPerPixel;
    const float h = (window->height - 8) * kUnitsPerPixel;
    const float s = clampscale(calcfitscale(w, h, &box, 1.0f));
    window->transform = {0, 0, s, 0, 0, s};
    placecentre(&window->transform, xmin, xmax, ymin, ymax, (window->width - 2) * kUnitsPerPixel / 2.0f,
                window->height * kUnitsPerPixel / 2.0f);
  });
}

// Unlike iscaletofitrect, this keeps the rotation or mirroring already in the window, because it
// rescales the existing matrix instead of replacing it. The fit is made against a square of the
// window's shorter side.
void iscaletofitrect2(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax) {
  frinline([&] {
    const zsize_tag box{xmin, xmax, ymin, ymax};
    const float w = window->width * kUnitsPerPixel, h = window->height * kUnitsPerPixel;
    const float side = w < h ? w : h;
    const float s = clampscale(calcfitscale(side, side, &box, 1.0f));
    ztransform_tag& t = window->transform;
    const float current = iscalefact_impl(&t);
    // Multiplying by the ratio brings the present scale to s: from 2 to 0.5 the ratio is 0.25. The
    // test avoids dividing by a zero scale.
    const float k = current > 0.0f ? s / current : s;
    t.m11 *= k;
    t.m12 *= k;
    t.m21 *= k;
    t.m22 *= k;
    placecentre(&t, xmin, xmax, ymin, ymax, w / 2.0f, h / 2.0f);
  });
}

void iscaletofitrect3(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax, float factor) {
  frinline([&] {
    const zsize_tag box{xmin, xmax, ymin, ymax};
    const float w = window->width * kUnitsPerPixel, h = window->height * kUnitsPerPixel;
    // The factor is applied before the clamp, so the limits hold for the product: a fit of 6000
    // with factor 2 ends at 10000, not 12000.
    const float s = clampscale(calcfitscale(w, h, &box, 1.0f) * factor);
    window->transform = {0, 0, s, 0, 0, s};
    placecentre(&window->transform, xmin, xmax, ymin, ymax, w / 2.0f, h / 2.0f);
  });
}

// Fits one rectangle into another without a window. The scale is neither clamped nor converted
// from pixels, so both rectangles must be in the units the caller wants.
float iscaletofitrect4(float xmin, float xmax, float ymin, float ymax, float txmin, float txmax, float tymin,
                       float tymax, ztransform_tag* out) {
  return frinline([&] {
    const zsize_tag box{xmin, xmax, ymin, ymax};
    const float s = calcfitscale(txmax - txmin, tymax - tymin, &box, 0.0f);
    *out = {0, 0, s, 0, 0, s};
    placecentre(out, xmin, xmax, ymin, ymax, (txmin + txmax) / 2.0f, (tymin + tymax) / 2.0f);
    return s;
  });
}

ztransform_tag iscaletofitemptyplot(zwnddata_tag* window) {
  return frinline([&] {
    const zsize_tag box{0, 500, 0, 500};
    const float fit = calcfitscale(window->width * kUnitsPerPixel, window->height * kUnitsPerPixel, &box, 1.0f);
    // The limits are those of clampscale, but the low one is the starting value, so a fit that
    // fails both comparisons, such as a NaN, also ends at 1e-6.
    float s = 1e-6f;
    if (fit > 1e4f) {
      s = 1e4f;
    } else if (fit >= 1e-6f) {
      s = fit;
    }
    // The origin goes to a fixed offset instead of the box being centred. The window is changed as
    // well as the value returned.
    window->transform = {2.8999999f, 2.8999999f, s, 0, 0, s};
    return window->transform;
  });
}

void izoominout(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, float factor, const zcoord_tag* point) {
  frbracket(doc, view, [&] {
    ztransform_tag& t = window->transform;
    const float cx = window->width * kUnitsPerPixel / 2.0f;
    const float cy = window->height * kUnitsPerPixel / 2.0f;
    zcoord_tag keep{};
    if (point != nullptr) {
      keep = *point;
    } else {
      // The centre has to be mapped back before the matrix is scaled, since afterwards the
      // transform no longer describes what is on screen. A given point is already in those
      // untransformed coordinates and is used as it is.
      untranspoint(cx, cy, &t, &keep);
    }
    t.m11 *= factor;
    t.m12 *= factor;
    t.m21 *= factor;
    t.m22 *= factor;
    // Below the floor the matrix is replaced by a plain diagonal one, which also drops any
    // rotation or mirroring it had.
    if (iscalefact_impl(&t) < 1e-4f) {
      t.m11 = 1e-4f;
      t.m12 = 0.0f;
      t.m21 = 0.0f;
      t.m22 = 1e-4f;
    }
    // Solves for the translation that maps the kept point to the window centre, so a given point
    // moves there instead of staying where it was on screen.
    t.tx = cx - (t.m11 * keep.x + t.m12 * keep.y);
    t.ty = cy - (t.m21 * keep.x + t.m22 * keep.y);
  });
}
