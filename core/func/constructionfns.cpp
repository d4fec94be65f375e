// Construction geometry of the expression language: construction lines
// through points along, across or tangent to items, intersections of items
// and of construction lines, points at fractions along items, the corner a
// fillet rounds, quadrant points of arcs and the next end point of a chain.
//
// Points taken from the stacks are in document units and are turned into
// millimetres (the unit scale, 25.4 without a document); points are pushed
// back in document units. Construction lines travel as line values: nine
// reals in millimetres.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"

namespace {

// Frees an item copy when the scope ends.
struct zowned {
  zitem* item = nullptr;
  explicit zowned(zitem* i = nullptr) : item(i) {}
  ~zowned() {
    if (item != nullptr) ideleteitem_impl(&item);
  }
  zowned(const zowned&) = delete;
  zowned& operator=(const zowned&) = delete;
};

// A point from the stacks in millimetres.
bool poppoint(zcoord_tag* p) {
  if (!needreals(2)) return false;
  const float s = unitscale();
  float x = 0, y = 0;
  popreal(&y);
  popreal(&x);
  *p = zcoord_tag{x * s, y * s};
  return true;
}

// The construction line from p in the unit direction v.
void pushconline(zcoord_tag p, zcoord_tag v) {
  zgeomline g{};
  g.startx = p.x;
  g.starty = p.y;
  g.endx = p.x + 100.0f * v.x;
  g.endy = p.y + 100.0f * v.y;
  g.radius = -1.0f;
  g.length = 100.0f;
  pushline(g);
}

// The geometric line of a line or arc item, or the one built for a
// construction item (*construction set); false with "UILDAT" for any other
// kind.
bool curveofitem(const zitem* item, zgeomline* g, bool* construction) {
  *construction = false;
  if (item->type == ITEM_LINE) {
    *g = asline(item)->geom;
    return true;
  }
  if (item->type == ITEM_CONLINE) {
    const zconline con = conlineofitem(static_cast<const zconitem*>(item));
    icongeomline_impl(&con, g);
    *construction = true;
    return true;
  }
  setmsg("UILDAT");
  return false;
}

// A curve too short or too small to have a direction.
bool degenerate(const zgeomline& g) {
  return g.radius < 0.0f ? !(g.length >= 1e-6f) : !(g.radius >= 1e-6f);
}

void conxy(int index) {
  zcoord_tag p{};
  if (!poppoint(&p)) return;
  pushconline(p, index == FUNC_CONX ? zcoord_tag{0.0f, 1.0f} : zcoord_tag{1.0f, 0.0f});
}

void conthroughitem(int index) {
  zcoord_tag p{};
  if (index != FUNC_CONEXTEND && !poppoint(&p)) return;
  zowned ref(popitemref());
  if (ref.item == nullptr) return;
  zgeomline g{};
  bool construction = false;
  if (!curveofitem(ref.item, &g, &construction)) return;
  if (index == FUNC_CONEXTEND) {
    pushline(g);
    return;
  }
  if (degenerate(g)) {
    setmsg("UILZER");
    return;
  }
  zcoord_tag v{};
  if (index == FUNC_CONTAN) itangentvec_impl(&g, &p, &v);
  else normalvec(&g, &p, &v);
  pushconline(p, v);
}

// One argument of an intersection: a line value or item reference made into
// the geometric line (construction items unbounded) or kept as an item.
struct zintarg {
  zowned owned;
  zgeomline line{};
  bool unbounded = false;
  bool bezier = false;
};

bool takeintarg(bool linevalue, zintarg* arg) {
  arg->owned.item = linevalue ? popline() : popitemref();
  zitem* item = arg->owned.item;
  if (item == nullptr) return false;
  if (item->type == ITEM_BEZIER) {
    arg->bezier = true;
    return true;
  }
  if (!curveofitem(item, &arg->line, &arg->unbounded)) return false;
  // Line values are construction lines: unbounded.
  if (linevalue) arg->unbounded = true;
  return true;
}

void intersect(int index) {
  const bool linevalues = index == FUNC_CINTERSECT;
  if (!needreals(1)) return;
  float fn = 0;
  popreal(&fn);
  if (!(std::fabs(fn) < 1e6f)) {
    setmsg("UIDVAL");
    return;
  }
  const int n = static_cast<int>(fn);
  zintarg b, a;
  if (!takeintarg(linevalues, &b) || !takeintarg(linevalues, &a)) return;
  zcoord_tag p{};
  if (a.bezier || b.bezier || n > 5) {
    intitemsel(a.owned.item, b.owned.item, n, &p);
  } else {
    intpointcmd(&a.line, &b.line, a.unbounded ? 1 : 0, b.unbounded ? 1 : 0, n, &p);
  }
  if (!msgok()) return;
  pushpoint(p.x, p.y);
}

void offsetintersect() {
  if (!needreals(2)) return;
  const float s = unitscale();
  float d1 = 0, d2 = 0;
  popreal(&d2);
  popreal(&d1);
  zgeomline g[2]{};
  int construction[2] = {0, 0};
  if (!popcurvegeom(&g[1], &construction[1]) || !popcurvegeom(&g[0], &construction[0])) return;
  const float d[2] = {d1 * s, d2 * s};
  zowned offset[2];
  for (int k = 0; k < 2; ++k) {
    zowned source;
    allocitem(&source.item, ITEM_LINE);
    asline(source.item)->geom = g[k];
    zcoord_tag start{}, end{};
    offsetitem(source.item, d[k], 0, GEOMTOL, &offset[k].item, &start, &end);
    if (!msgok()) return;
    if (offset[k].item == nullptr) {
      setmsg("UIKNON");
      return;
    }
  }
  intstage.linea = asline(offset[0].item)->geom;
  intstage.lineb = asline(offset[1].item)->geom;
  intstage.unbounda = construction[0] != 0 ? 1 : 0;
  intstage.unboundb = construction[1] != 0 ? 1 : 0;
  intstage.tol = GEOMTOL;
  if (intortouch() <= 0) {
    intstage.tol = GEOMTOL;
    intstaged();
  }
  if (intstage.count <= 0) {
    setmsg("UILINT");
    return;
  }
  pushpoint(intstage.pta1.x, intstage.pta1.y);
}

void midoffset() {
  if (!needreals(1)) return;
  float d = 0;
  popreal(&d);
  d *= unitscale();
  zgeomline g{};
  if (!popitemgeom(&g)) return;
  if (!(g.length >= GEOMTOL)) {
    setmsg("UILZER");
    return;
  }
  zcoord_tag m{}, n{};
  ipointonline_impl(&g, g.length / 2.0f, &m);
  if (g.radius < 0.0f) {
    n = zcoord_tag{(g.endy - g.starty) / g.length, (g.startx - g.endx) / g.length};
  } else {
    const float r = g.sweep > 0.0f ? g.radius : -g.radius;
    n = zcoord_tag{(m.x - g.centrex) / r, (m.y - g.centrey) / r};
  }
  pushpoint(m.x + d * n.x, m.y + d * n.y);
}

// The point at parameter t of a line, arc or Bezier item.
void pushcurvepoint(const zitem* item, float t) {
  zcurveseg seg{};
  itemgeom(item, &seg);
  zcoord_tag p{};
  curvepoint(&seg, t, &p);
  pushpoint(p.x, p.y);
}

void midpoint() {
  zowned ref(popitemref());
  if (ref.item == nullptr) return;
  const int type = ref.item->type;
  if (type == ITEM_LINE || type == ITEM_BEZIER) {
    pushcurvepoint(ref.item, 0.5f);
  } else if (type == ITEM_ARROW) {
    zgeomline g{};
    curvetogeomline(asarrow(ref.item), &g);
    zcoord_tag p{};
    ipointonline_impl(&g, g.length / 2.0f, &p);
    pushpoint(p.x, p.y);
  } else {
    setmsg("UILDAT");
  }
}

void divide() {
  if (!needreals(1)) return;
  float t = 0;
  popreal(&t);
  zowned ref(popitemref());
  if (ref.item == nullptr) return;
  const int type = ref.item->type;
  if (type == ITEM_CONLINE) {
    // Along a construction item t counts document units from its base point
    // (its built line runs 100 millimetres per unit of its direction).
    zgeomline g{};
    bool construction = false;
    curveofitem(ref.item, &g, &construction);
    zowned line;
    allocitem(&line.item, ITEM_LINE);
    asline(line.item)->geom = g;
    pushcurvepoint(line.item, t / (100.0f / unitscale()));
  } else if (type == ITEM_LINE || type == ITEM_BEZIER) {
    pushcurvepoint(ref.item, t);
  } else {
    setmsg("UILDAT");
  }
}

void corner() {
  static char path[kTextArgSize + 2];
  int plen = 0;
  if (!needreals(1) || !toptext(path + 1, &plen)) return;
  droptext();
  float n = 0;
  popreal(&n);
  const float c = n * 100.0f;
  const float r = std::floor(c + 0.5f);
  if (!(c >= 0.9f && c <= 30000.1f) || std::fabs(r - c) > 0.02f) {
    setmsg("UILINV");
    return;
  }
  const int number = static_cast<int>(r);
  zenviron env;
  findsectionincurrent(path + 1, plen, &env);
  if (msgis("USNNOT") && (plen == 0 || (path[1] != '^' && path[1] != ':'))) {
    clearmsg();
    path[0] = '^';
    findsectionincurrent(path, plen + 1, &env);
  }
  if (!msgok()) return;
  // No item of the number: the one before it stands in.
  const int found = previtemnum(env.node, number, nullptr);
  if (found <= 0) {
    setmsg("UILNEX");
    return;
  }
  zowned item;
  copysectionitem(&env, found, &item.item);
  if (!msgok()) return;
  if (item.item == nullptr) {
    setmsg("UILNEX");
    return;
  }
  if (item.item->type != ITEM_LINE) {
    setmsg("UILDAT");
    return;
  }
  const zgeomline& g = asline(item.item)->geom;
  if (found != number || g.length < GEOMTOL) {
    pushpoint(g.endx, g.endy);
    return;
  }
  if (g.radius < 0.0f) {
    setmsg("UILARC");
    return;
  }
  if (std::fabs(g.sweep) > 2.827433f) {
    setmsg("UILCON");
    return;
  }
  zcoord_tag p{};
  tangentapex(&g, &p);
  pushpoint(p.x, p.y);
}

void radial() {
  if (!needreals(1)) return;
  float fk = 0;
  popreal(&fk);
  zowned ref(popitemref());
  if (ref.item == nullptr) return;
  if (!(std::fabs(fk) < 1e6f)) {
    setmsg("UIDVAL");
    return;
  }
  // Whole quarter turns: the directions are exact.
  const int k = ((static_cast<int>(std::floor(fk + 0.5f)) % 4) + 4) % 4;
  static const zcoord_tag kDir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const zcoord_tag dir = kDir[k];
  if (ref.item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(ref.item);
    zcoord_tag points[16];
    int count = igetBezierInflectC_impl(b->p, points);
    if (count < 0) count = 0;
    if (count > 14) count = 14;
    points[count++] = b->p[0];
    points[count++] = b->p[3];
    int best = 0;
    for (int i = 1; i < count; ++i)
      if (points[i].x * dir.x + points[i].y * dir.y > points[best].x * dir.x + points[best].y * dir.y) best = i;
    pushpoint(points[best].x, points[best].y);
    return;
  }
  zgeomline g{};
  bool construction = false;
  if (!curveofitem(ref.item, &g, &construction)) return;
  if (g.radius < 0.0f) {
    setmsg("UILARC");
    return;
  }
  const float r = std::fabs(g.radius);
  pushpoint(g.centrex + r * dir.x, g.centrey + r * dir.y);
}

// The next end point of the chain of a section's items that meets a point,
// in the direction of an angle.
void strippoint() {
  static char path[kTextArgSize + 1];
  if (!needreals(3)) return;
  float angle = 0;
  popreal(&angle);
  int len = 0;
  if (!toptextupper(path, &len)) return;
  droptext();
  if (!needreals(2)) return;
  const float s = unitscale();
  const zcoord_tag start{realat(1) * s, realat(0) * s};
  zenviron env;
  resolvesectionname(path, len, workingenviron(), &env);
  if (!msgok()) return;
  std::vector<zcoord_tag> points{start};
  auto known = [&points](zcoord_tag p) {
    for (const zcoord_tag& q : points)
      if (std::fabs(q.x - p.x) < GEOMTOL && std::fabs(q.y - p.y) < GEOMTOL) return true;
    return false;
  };
  zowned probe;
  allocitem(&probe.item, ITEM_LINE);
  for (size_t i = 0; i < points.size() && env.node != nullptr; ++i) {
    zgeomline& g = asline(probe.item)->geom;
    g = zgeomline{};
    g.radius = -1.0f;
    g.startx = g.endx = points[i].x;
    g.starty = g.endy = points[i].y;
    zsearch* state = nullptr;
    startnearsearch(&env, probe.item, GEOMTOL, nullptr, 0, nullptr, 1, &state);
    while (state != nullptr) {
      zitem* item = nullptr;
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      zcoord_tag a{}, b{};
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        itemstartpt(item, &a);
        itemendpt(item, &b);
        if (!known(a)) points.push_back(a);
        if (!known(b)) points.push_back(b);
      }
      ideleteitem_impl(&item);
    }
    if (!msgok()) return;
  }
  const float a = angle * kDegToRad;
  const float c = std::cos(a), sn = std::sin(a);
  auto proj = [c, sn](zcoord_tag p) { return p.x * c + p.y * sn; };
  // A swap needs a clear difference, so points level in the direction keep
  // the order they were found in.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    for (size_t j = 0; j + 1 < points.size() - i; ++j)
      if (proj(points[j]) - proj(points[j + 1]) > 0.001f) std::swap(points[j], points[j + 1]);
  const zcoord_tag r = points.size() > 1 ? points[1] : points[0];
  const float scale = s;
  realat(1) = r.x / scale;
  realat(0) = r.y / scale;
}

}  // namespace

void constructionfunction(int index) {
  switch (index) {
    case FUNC_CONX:
    case FUNC_CONY: conxy(index); return;
    case FUNC_CONTAN:
    case FUNC_CONNORMAL:
    case FUNC_CONEXTEND: conthroughitem(index); return;
    case FUNC_INTERSECT:
    case FUNC_CINTERSECT: intersect(index); return;
    case FUNC_INTOFFSET: offsetintersect(); return;
    case FUNC_MIDOFFSET: midoffset(); return;
    case FUNC_MIDPT: midpoint(); return;
    case FUNC_DIVIDE: divide(); return;
    case FUNC_CORNER: corner(); return;
    case FUNC_RADIAL: radial(); return;
    case FUNC_STRIPPT: strippoint(); return;
    default: return;
  }
}
