/*
 * Turns plot primitives into items for the EPSF writer and merges smoothly joined arcs on the way.
 * plotepsfsegment selects dash and pen, copies the line and passes it to plotepsfitem, which sorts
 * items by type: arcs go to the chain in gchain, and whatever else is written there flushes that
 * chain first. The chain is refitted with each arc that joins it and leaves as one Bezier through
 * flushepsfchain. Items reach the writer through vecoutitem, which frees them unwritten once a
 * message is set. The current pen and dash live in gplot; a run goes openepsfoutput,
 * writeepsfplot, primitives, finishepsfoutput.
 */
#include "plot/epsfplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "plot/epsftuning.h"
#include "plot/epswriter.h"
#include "plot/plotstate.h"

namespace {

// Millimetres; one limit serves for joining arc ends, for flatness and for lengths too short to be
// drawn as arcs.
constexpr float kTol = 0.005f;
constexpr double kQuarter = 1.5707963267948966;

// The pending arcs, owned here until flushepsfchain. While items is not empty, p1 to p3 are the
// control points of one cubic that stands for all of them; its start point is not stored but taken
// from the first item.
struct zchain {
  std::vector<zitem*> items;
  zcoord_tag p1{}, p2{}, p3{};
};
zchain gchain;

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

// Inner control points of the cubic of an arc of at most a quarter turn.
void arccontrols(const zgeomline& g, zcoord_tag* p1, zcoord_tag* p2) {
  // A radius of zero or less marks a straight line; control points at its thirds make a cubic that
  // runs evenly along it.
  if (g.radius <= 0.0f) {
    *p1 = {g.startx + (g.endx - g.startx) / 3, g.starty + (g.endy - g.starty) / 3};
    *p2 = {g.startx + 2 * (g.endx - g.startx) / 3, g.starty + 2 * (g.endy - g.starty) / 3};
    return;
  }
  // Distance of each control point from its end along the tangent. A quarter turn of radius 10
  // gives 4/3 * tan(22.5 degrees) * 10 = 5.523, so an arc from (10, 0) to (0, 10) about the origin
  // gets (10, 5.523) and (5.523, 10). A negative sweep makes k negative, which turns both tangents
  // round for clockwise arcs.
  const double k = 4.0 / 3.0 * std::tan(g.sweep / 4.0) * g.radius;
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const double a1 = std::atan2(g.endy - g.centrey, g.endx - g.centrex);
  *p1 = {static_cast<float>(g.startx - k * std::sin(a0)), static_cast<float>(g.starty + k * std::cos(a0))};
  *p2 = {static_cast<float>(g.endx + k * std::sin(a1)), static_cast<float>(g.endy - k * std::cos(a1))};
}

// Unit tangent of a line or arc at its start (0) or end (1).
zcoord_tag tangent(const zgeomline& g, int end) {
  if (g.radius <= 0.0f) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    // A line without length has no direction; the zero vector fails the angle test in
    // addarctochain.
    if (l <= 0) return {0, 0};
    return {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
  }
  const float px = end ? g.endx : g.startx, py = end ? g.endy : g.starty;
  const float rx = (px - g.centrex) / g.radius, ry = (py - g.centrey) / g.radius;
  // The radius vector turned a quarter anticlockwise is the direction of travel for a positive
  // sweep; a clockwise arc needs the opposite one.
  zcoord_tag t{-ry, rx};
  if (g.sweep < 0) t = {ry, -rx};
  return t;
}

// The typecode of like is copied only when its type is ITEM_LINE or above; like is just read, so
// it must still be alive here and remains the caller's to free.
zitem* newbezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, const zitem* like) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_BEZIER);
  zbezieritem* bz = asbezier(item);
  bz->p[0] = a;
  bz->p[1] = b;
  bz->p[2] = c;
  bz->p[3] = d;
  if (like != nullptr && like->type >= ITEM_LINE) bz->typecode = static_cast<const zitemhdr*>(like)->typecode;
  return item;
}

// True when both inner control points lie within kTol of the chord. If the ends coincide there is
// no chord, so distance from the start point is used and a real loop is not mistaken for a line.
bool flat(const zcoord_tag p[4]) {
  const double dx = p[3].x - p[0].x, dy = p[3].y - p[0].y;
  const double d = std::hypot(dx, dy);
  auto dist = [&](const zcoord_tag& q) -> double {
    if (d < 1e-12) return std::hypot(q.x - p[0].x, q.y - p[0].y);
    return std::fabs((q.x - p[0].x) * dy - (q.y - p[0].y) * dx) / d;
  };
  return dist(p[1]) <= kTol && dist(p[2]) <= kTol;
}

zitem* straight(zcoord_tag a, zcoord_tag b, const zitem* like) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  if (like != nullptr && like->type >= ITEM_LINE) l->typecode = static_cast<const zitemhdr*>(like)->typecode;
  return l;
}

// The arc's n equal pieces as Bezier items.
std::vector<zitem*> splitarcpieces(const zitem* arc, int n) {
  std::vector<zitem*> out;
  const zgeomline& g = asline(arc)->geom;
  const double step = static_cast<double>(g.sweep) / n;
  // The radius vector is rotated by one step for each piece instead of calling for the angle anew.
  double vx = g.startx - g.centrex, vy = g.starty - g.centrey;
  zcoord_tag prev = startof(g);
  for (int i = 0; i < n; ++i) {
    const double c = std::cos(step), s = std::sin(step);
    const double nx = vx * c - vy * s, ny = vx * s + vy * c;
    // The last piece takes the stored end point, so rounding in the repeated rotation cannot open
    // a gap to the next item.
    const zcoord_tag next = i == n - 1 ? endof(g)
                                       : zcoord_tag{static_cast<float>(g.centrex + nx),
                                                    static_cast<float>(g.centrey + ny)};
    zgeomline piece = g;
    piece.startx = prev.x;
    piece.starty = prev.y;
    piece.endx = next.x;
    piece.endy = next.y;
    piece.sweep = static_cast<float>(step);
    piece.length = std::fabs(piece.sweep) * piece.radius;
    zcoord_tag p1, p2;
    arccontrols(piece, &p1, &p2);
    out.push_back(newbezier(prev, p1, p2, next, arc));
    prev = next;
    vx = nx;
    vy = ny;
  }
  return out;
}

// Rounds up with 5 percent slack: exactly a quarter turn gives 1.95 and so 1, a half turn gives
// 2.95 and so 2. Sweeps below a twentieth of a quarter give 0, which callers that split must raise
// to 1. The comparison also sends a NaN to the upper bound, since converting it to int would be
// undefined.
int quarterpieces(float sweep) {
  const double n = std::fabs(sweep) / kQuarter + 0.95;
  return n < 1e6 ? static_cast<int>(n) : 1000000;
}

// Counts the chain in half items, from k = 1: odd k is the middle of an item, even k the end of
// one. k = 3 is the middle of the second item and k = 4 its end.
zcoord_tag chainpoint(const std::vector<const zgeomline*>& items, int k) {
  if (k % 2 == 0) return endof(*items[static_cast<size_t>(k / 2 - 1)]);
  const zgeomline& g = *items[static_cast<size_t>((k + 1) / 2 - 1)];
  if (g.radius <= 0) return {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
  const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0;
  return {static_cast<float>(g.centrex + g.radius * std::cos(a)), static_cast<float>(g.centrey + g.radius * std::sin(a))};
}

// Point at fraction t of a line or arc, with t = 0 the start and 1 the end; arcs advance evenly by
// angle.
zcoord_tag pointat(const zgeomline& g, double t) {
  if (g.radius <= 0) return {static_cast<float>(g.startx + t * (g.endx - g.startx)),
                             static_cast<float>(g.starty + t * (g.endy - g.starty))};
  const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep * t;
  return {static_cast<float>(g.centrex + g.radius * std::cos(a)), static_cast<float>(g.centrey + g.radius * std::sin(a))};
}

void handover(zitem* item) { vecoutitem(item); }

}  // namespace

void vecoutitem(zitem* item) {
  if (item == nullptr) return;
  // After a failure the items still arriving are freed unwritten, so callers can give up ownership
  // without checking the result.
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  char message[6];
  // Six blanks mean success; a first character other than a blank is the writer's failure code.
  std::memset(message, ' ', 6);
  epsoutitem(item, message);
  if (message[0] != ' ') setmsg(message);
}

// Fits one cubic through the chain's start, two inner points and its end, then measures how far
// the items stray from it. The outputs are written only on success, so a caller's earlier control
// points survive a failed try. Fewer than two items give false.
bool fitarcchain(const zitem* chain, zcoord_tag* p1, zcoord_tag* p2, zcoord_tag* p3) {
  std::vector<const zgeomline*> items;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) items.push_back(&asline(it)->geom);
  const int a = static_cast<int>(items.size());
  if (a < 2) return false;
  double r = 1e30;
  for (int i = 0; i + 1 < a; ++i)
    if (items[static_cast<size_t>(i)]->radius > 0) r = std::fmin(r, items[static_cast<size_t>(i)]->radius);
  // A limit on the squared distance: 0.0025 stands for 0.05 mm. Below radius 10 it tightens,
  // reaching 0.0004 or 0.02 mm at radius 2.5, and the two forms meet at radius 10.
  const double tol = r < 10 ? ((r + 2.5) / 12.5) * ((r + 2.5) / 12.5) * 0.0025 : 0.0025;
  const zcoord_tag S = startof(*items[0]), E = endof(*items[static_cast<size_t>(a - 1)]);
  // Picks the half-item index nearest to a third of the chain. Two items give c = 1, the middles
  // of both items at u = 1/4 and 3/4; three items give c = 2, the ends of the first and second at
  // u = 1/3 and 2/3.
  const int c = static_cast<int>(a / 1.5 + 0.5);
  const zcoord_tag A = chainpoint(items, c), B = chainpoint(items, 2 * a - c);
  const double u1 = static_cast<double>(c) / (2 * a), u2 = static_cast<double>(2 * a - c) / (2 * a);
  // Solve [u u^2 u^3] k = P - S at u1, u2 and 1.
  const double m[3][3] = {{u1, u1 * u1, u1 * u1 * u1}, {u2, u2 * u2, u2 * u2 * u2}, {1, 1, 1}};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::fabs(det) < 1e-12) return false;
  // Power-basis coefficients per axis, found by Cramer's rule: each column of m in turn is
  // replaced by the right-hand side. At the end they become control points through p1 = S + k0 / 3
  // and p2 = p1 + (k0 + k1) / 3.
  double k[3][2];
  for (int axis = 0; axis < 2; ++axis) {
    const double rhs[3] = {axis == 0 ? A.x - S.x : A.y - S.y, axis == 0 ? B.x - S.x : B.y - S.y,
                           axis == 0 ? E.x - S.x : E.y - S.y};
    for (int col = 0; col < 3; ++col) {
      double mm[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mm[i][j] = j == col ? rhs[i] : m[i][j];
      const double d = mm[0][0] * (mm[1][1] * mm[2][2] - mm[1][2] * mm[2][1]) -
                       mm[0][1] * (mm[1][0] * mm[2][2] - mm[1][2] * mm[2][0]) +
                       mm[0][2] * (mm[1][0] * mm[2][1] - mm[1][1] * mm[2][0]);
      k[col][axis] = d / det;
    }
  }
  auto C = [&](double u, int axis) {
    const double s = axis == 0 ? S.x : S.y;
    return s + k[0][axis] * u + k[1][axis] * u * u + k[2][axis] * u * u * u;
  };
  auto D1 = [&](double u, int axis) { return k[0][axis] + 2 * k[1][axis] * u + 3 * k[2][axis] * u * u; };
  auto D2 = [&](double u, int axis) { return 2 * k[1][axis] + 6 * k[2][axis] * u; };
  static const double kFractions[4] = {0.25, 0.5, 0.75, 1.0};
  for (int i = 1; i <= a; ++i) {
    for (int f = 0; f < 4; ++f) {
      // The end of the last item is a point the cubic was solved to pass through, so it needs no
      // test.
      if (f == 3 && i == a) continue;
      const zcoord_tag P = pointat(*items[static_cast<size_t>(i - 1)], kFractions[f]);
      // First guess for the nearest parameter, giving each item an equal share of 0..1: the middle
      // of the second of four items starts at 0.375.
      double u = (i + kFractions[f] - 1) / a;
      for (int step = 0; step < 10; ++step) {
        const double dx = C(u, 0) - P.x, dy = C(u, 1) - P.y;
        // Newton's method on the squared distance from P to the curve: g is its first derivative
        // by u and h its second.
        const double g = 2 * (dx * D1(u, 0) + dy * D1(u, 1));
        const double h = 2 * (D1(u, 0) * D1(u, 0) + D1(u, 1) * D1(u, 1) + dx * D2(u, 0) + dy * D2(u, 1));
        // A step longer than the whole parameter range, or below longer than 0.2, means the guess
        // is not near a minimum; the fit is then refused. The finite test also catches g and h
        // both being zero.
        if (std::fabs(g) > std::fabs(h)) return false;
        const double du = -g / h;
        if (!std::isfinite(du) || std::fabs(du) > 0.2) return false;
        u += du;
        if (std::fabs(du) < 1e-4) break;
      }
      const double dx = C(u, 0) - P.x, dy = C(u, 1) - P.y;
      if (dx * dx + dy * dy > tol) return false;
    }
  }
  *p1 = {static_cast<float>(S.x + k[0][0] / 3), static_cast<float>(S.y + k[0][1] / 3)};
  *p2 = {static_cast<float>(p1->x + (k[0][0] + k[1][0]) / 3), static_cast<float>(p1->y + (k[0][1] + k[1][1]) / 3)};
  *p3 = E;
  return true;
}

int epsfchainlength() { return static_cast<int>(gchain.items.size()); }

// Replaces the pending arcs by one Bezier. The start point and typecode come from the first item,
// so the new curve has to be built before the items are deleted. A chain of a single arc takes the
// same way, with the control points from startchain.
void flushepsfchain() {
  if (gchain.items.empty()) return;
  zitem* first = gchain.items.front();
  const zcoord_tag s = first->type == ITEM_BEZIER ? asbezier(first)->p[0] : startof(asline(first)->geom);
  zitem* bz = newbezier(s, gchain.p1, gchain.p2, gchain.p3, first);
  for (zitem* it : gchain.items) ideleteitem_impl(&it);
  gchain.items.clear();
  handover(bz);
}

namespace {

void startchain(zitem* arc) {
  gchain.items.push_back(arc);
  arccontrols(asline(arc)->geom, &gchain.p1, &gchain.p2);
  gchain.p3 = endof(asline(arc)->geom);
}

// Takes ownership of the arc: it is split and deleted, or kept in gchain. A quarter turn is the
// most one cubic follows closely, so longer arcs bypass the chain, after a flush that keeps the
// drawing order.
void addarctochain(zitem* arc) {
  const zgeomline& g = asline(arc)->geom;
  const int n = quarterpieces(g.sweep);
  if (n >= 2) {
    flushepsfchain();
    for (zitem* piece : splitarcpieces(arc, n > 1000 ? 1000 : n)) handover(piece);
    ideleteitem_impl(&arc);
    return;
  }
  if (gchain.items.empty()) {
    startchain(arc);
    return;
  }
  const zgeomline& last = asline(gchain.items.back())->geom;
  if (std::fabs(g.startx - last.endx) <= kTol && std::fabs(g.starty - last.endy) <= kTol) {
    const zcoord_tag t0 = tangent(last, 1), t1 = tangent(g, 0);
    // The directions at the joint may differ by about 15 degrees (cosine 0.966); a sharper corner
    // must stay a corner.
    if (t0.x * t1.x + t0.y * t1.y >= 0.966f) {
      zitem* head = nullptr;
      zitem* tail = nullptr;
      // fitarcchain walks next pointers while gchain holds a vector, so the items are linked for
      // the call and unlinked straight after it, whether or not the fit succeeds.
      for (zitem* it : gchain.items) {
        zitem* c = it;
        c->next = nullptr;
        if (tail != nullptr) tail->next = c;
        else head = c;
        tail = c;
      }
      arc->next = nullptr;
      tail->next = arc;
      zcoord_tag p1, p2, p3;
      const bool ok = fitarcchain(head, &p1, &p2, &p3);
      for (zitem* it : gchain.items) it->next = nullptr;
      arc->next = nullptr;
      if (ok) {
        gchain.items.push_back(arc);
        gchain.p1 = p1;
        gchain.p2 = p2;
        gchain.p3 = p3;
        return;
      }
    }
  }
  // The arc does not continue the chain. The old chain goes out with the control points of its
  // last good fit, and the arc begins a new one.
  flushepsfchain();
  startchain(arc);
}

}  // namespace

// A description buffer, when given, must hold 261 bytes. Pen number 0 matches no pen, since
// selectepsfpen works with 1 to 27, so the first selection sends its width and colour.
void openepsfoutput(const char* name, bool plotmode, char* description) {
  gplot.epsfdash = 0;
  gplot.epsfpen = 0;
  gwork->devicekind = 0;
  char tag[16] = {};
  epsouttag(tag);
  if (tag[0] == '\0') {
    setmsg("NODRIV");
    return;
  }
  char message[6];
  epsoutopen(name, 1, message);
  if (message[0] != ' ') {
    setmsg(message);
    return;
  }
  if (description != nullptr) {
    if (plotmode) std::strcpy(description, "Plenor EPSF plotter output");
    else std::snprintf(description, 261, "%s", name);
  }
  // Arcs left from an earlier run are deleted, not written, or they would turn up in the new file.
  for (zitem* it : gchain.items) ideleteitem_impl(&it);
  gchain.items.clear();
}

void writeepsfplot(const char* device, const char* description, const zsize_tag* extent) {
  // The tuning has to be loaded before the header is filled, because each field set below comes
  // from gepsf.
  loadepsftuning(device);
  zepsplotheader plot{};
  plot.headerfile = gepsf.insertfile;
  plot.pagesize = gepsf.pagesizeflag;
  plot.paperwidth = gepsf.minwidth;
  plot.paperheight = gepsf.minheight;
  std::memcpy(plot.margins, gepsf.margins, sizeof plot.margins);
  epsoutheader(nullptr, nullptr, description, extent, 8, &plot);
}

void finishepsfoutput() {
  // The last arcs may still be waiting in the chain and must precede the trailer.
  flushepsfchain();
  char message[6];
  std::memset(message, ' ', 6);
  if (!epsoutisopen()) return;
  epsouttrailer(gepsf.endofjob != 0, message);
  // An earlier message is kept, so the first failure is the one reported.
  if (message[0] != ' ' && msgok()) setmsg(message);
}

void endepsfpath() {
  if (!gplot.epsfpathopen) return;
  epsendpath();
  gplot.epsfpathopen = 0;
}

// The name is padded with blanks to the full field and cut at 10 characters; it is not
// null-terminated.
void epsfmarker(const char* name, int value, float width) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  std::memset(s->name, ' ', sizeof s->name);
  std::memcpy(s->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  s->typecode = 1000;
  s->u.sub.strokecode = static_cast<int16_t>(value);
  s->u.sub.strokewidth = width;
  handover(item);
}

// Packs style and cap into one value: style 0 with cap 0 gives 1, style 2 with cap 1 gives 6.
// Pairs stay distinct while style is 0 to 2.
void epsfstyleitem(int style, int cap, float width) { epsfmarker("S", style + 3 * cap + 1, width); }

// Numbers outside 1..27 fall back to pen 1. While a style is active the width is left alone, and a
// colour override suppresses the pen's colour. Widths go from points to millimetres: 0.5 becomes
// 0.176.
void selectepsfpen(int pen) {
  const int b = pen < 1 || pen > kEpsfPens ? 1 : pen;
  if (b != gplot.epsfpen) {
    if (!gplot.epsfstyleactive) {
      if (gplot.epsfpathopen) endepsfpath();
      epsfstyleitem(0, 0, gepsf.pens[b].width * 25.4f / 72.0f);
    }
    if (!(gplot.penoverride && gplot.overridecount > 0)) {
      const float* c = gepsf.pens[b].cmyk;
      setepsfcolour(c[0], c[1], c[2], c[3]);
    }
    // Set after the colour, because setepsfcolour clears epsfpen.
    gplot.epsfpen = static_cast<int16_t>(b);
  } else if (!gplot.epsfstyleactive && !gplot.epsfpathopen) {
    epsfstyleitem(0, 0, gepsf.pens[b].width * 25.4f / 72.0f);
  }
}

// The last digit is the dash and the rest the pen: 32 means pen 3 with dash 2. An active style
// governs all of it, so nothing is selected then.
void selectepsfdash(int pen) {
  if (gplot.epsfstyleactive) return;
  const int digit = pen % 10;
  if (digit != gplot.epsfdash) {
    if (gplot.epsfpathopen) endepsfpath();
    epsdash(digit);
    gplot.epsfdash = static_cast<int16_t>(digit);
  }
  gplot.epsfpathopen = 1;
  selectepsfpen(pen / 10);
}

// Clearing epsfpen makes the next selectepsfpen count as a change, so the pen's own colour is sent
// again after a colour set directly.
void setepsfcolour(float c, float m, float y, float k) {
  epsprocesscolour(c, m, y, k);
  gplot.epsfpen = 0;
}

// The caller keeps its line; the copy made here passes to plotepsfitem or is deleted after
// splitting.
void plotepsfsegment(const zgeomline* line, int pen) {
  selectepsfdash(pen);
  zlineitem* item = newlinexy(line->startx, line->starty, line->endx, line->endy);
  item->geom = *line;
  zgeomline& g = item->geom;
  if (g.radius > 0) {
    // A flat arc (negligible rise over its chord) is a straight line.
    const double chord = std::hypot(g.endx - g.startx, g.endy - g.starty);
    const double rise = g.radius * (1 - std::cos(g.sweep / 2.0));
    // Radius 100 with sweep 0.02 rises 0.005 over its chord, within 0.0055, and becomes a line.
    // The sweep limit keeps tiny circles out, whose ends meet and whose chord would be nothing.
    if ((std::fabs(rise) <= kTol + 5e-6 * g.radius && std::fabs(g.sweep) < 3.14159) || g.length < kTol) {
      g.radius = -1.0f;
      g.length = static_cast<float>(chord);
    }
  }
  // Large arcs are not merged but written piece by piece. They often sweep so little that
  // quarterpieces returns 0, hence the minimum of 1.
  if (g.radius > 100.0f) {
    flushepsfchain();
    const int n = std::max(1, quarterpieces(g.sweep));
    for (zitem* piece : splitarcpieces(item, n > 1000 ? 1000 : n)) handover(piece);
    zitem* it = item;
    ideleteitem_impl(&it);
    return;
  }
  plotepsfitem(item);
}

// Takes ownership of the item on each path, by deleting it, handing it over or storing it in the
// chain. It must not be linked into a list the caller still walks, since next is cleared.
void plotepsfitem(zitem* item) {
  if (item == nullptr) return;
  item->next = nullptr;
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  if (item->type != ITEM_LINE) flushepsfchain();
  switch (item->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(item)->geom;
      if (g.length == 0.0f) {
        ideleteitem_impl(&item);
        return;
      }
      // An arc shorter than kTol is written as a line; radius -1 is the mark for that.
      if (g.radius <= 0.0f || g.length < kTol) {
        flushepsfchain();
        asline(item)->geom.radius = -1.0f;
        handover(item);
        return;
      }
      addarctochain(item);
      return;
    }
    case ITEM_BEZIER: {
      const zcoord_tag* p = asbezier(item)->p;
      if (flat(p)) {
        // p points into the item, so the line is made before the item is deleted.
        zitem* l = straight(p[0], p[3], item);
        ideleteitem_impl(&item);
        handover(l);
      } else {
        handover(item);
      }
      return;
    }
    case ITEM_SECTION:
      if (assection(item)->name[0] == ' ') ideleteitem_impl(&item);
      else handover(item);
      return;
    case ITEM_SECEND:
      handover(item);
      return;
    case ITEM_TEXT:
    case ITEM_ARROW:
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      zitem* pieces = nullptr;
      igetplottextitem_impl(getcurdoc(), getcurview(), item, &pieces);
      ideleteitem_impl(&item);
      // The marker follows this test, so each "G" written below is matched by a section end.
      if (pieces == nullptr || !msgok()) {
        idelitemlist_impl(&pieces);
        return;
      }
      epsfmarker("G", 0, 0.0f);
      while (pieces != nullptr) {
        zitem* piece = pieces;
        pieces = pieces->next;
        piece->next = nullptr;
        if (piece->type == ITEM_LINE && asline(piece)->geom.radius > 0) {
          const int n = std::max(1, quarterpieces(asline(piece)->geom.sweep));
          // Arcs inside text or dimensions go straight out and do not enter the chain.
          for (zitem* b : splitarcpieces(piece, n > 1000 ? 1000 : n)) handover(b);
          ideleteitem_impl(&piece);
        } else if (piece->type == ITEM_BEZIER && flat(asbezier(piece)->p)) {
          zitem* l = straight(asbezier(piece)->p[0], asbezier(piece)->p[3], piece);
          ideleteitem_impl(&piece);
          handover(l);
        } else {
          handover(piece);
        }
      }
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      handover(end);
      return;
    }
    default:
      ideleteitem_impl(&item);
      return;
  }
}

void plotepsfcurve(zitem* bezier, int code) {
  int pen = 0, style = 0, mark = 0;
  decodepen(code, &pen, &style, &mark);
  // Flushed before the pen is selected, so that pending arcs come out ahead of the curve's dash,
  // width and colour.
  flushepsfchain();
  selectepsfdash(pen);
  plotepsfitem(bezier);
}
