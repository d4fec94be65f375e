// Typed drawing: the routing of the implied drawing verb, the end
// descriptors shared by lines, arcs and pairs, straight lines, and the
// writers of new line and arc items.
#include "core/cmds/typeddraw.h"

#include <cmath>
#include <cstring>

#include "core/cmds/handlers.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/controllevels.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr double kMaxCoord = 1000000.0;

bool anykey(std::initializer_list<int> keys) {
  for (int k : keys)
    if (haskey(k)) return true;
  return false;
}

// The first value index of keyword k plus i; 0 when it has no such value.
int valueindex(int k, int i) {
  const zkeyslot& slot = keyslot(k);
  // Value indices start at 1, which leaves 0 free to mean missing; readvaluelength turns it into
  // an error.
  return i < slot.valuecount ? slot.firstvalue + i : 0;
}

void failwithkey(int k, const char* code) {
  unparsekeyword(k, typedunitscale());
  setmsg(code);
}

float vecangle2pi(float dx, float dy) {
  float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (a < 0.0f) a += kTwoPi;
  // In float, a tiny negative angle plus a full turn can round to exactly a full turn; this brings
  // it back to 0.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

bool toobig(float v) { return std::fabs(static_cast<double>(v)) > kMaxCoord; }

// TOLine: the end where the AT ray from the start meets the referenced item.
void endonline(const zenddesc* s, float angle, zenddesc* e) {
  if (!msgok()) return;
  zgeomline target{};
  bool construction = false;
  getkeyitemgeom(valueindex(KEY_TOLINE, 0), keyslot(KEY_TOLINE).firsttext, &target, &construction);
  if (!msgok()) return;
  // A construction item has no ends, so the meeting point may lie anywhere along it.
  const bool bounded = !construction;
  float a = angle;
  if (haskey(KEY_LONG)) a += kPi;
  zgeomline ray{};
  const zcoord_tag from{s->x, s->y};
  zcoord_tag to;
  // The distance of 100 only gives the ray a direction, since it is intersected as unbounded.
  icoordbyang_impl(from, 100.0f, a, &to);
  makegeomline(&from, &to, &ray);
  zcoord_tag dir{std::cos(a), std::sin(a)};
  // Inside a try block a target with almost no length is accepted: its position is projected onto
  // the ray, so the end still lies in the AT direction.
  if (intryblock() && target.length < kTol) {
    const zcoord_tag p{target.startx - s->x, target.starty - s->y};
    const float along = dotprod(p, dir);
    e->x = s->x + along * dir.x;
    e->y = s->y + along * dir.y;
    e->known = 3;
    return;
  }
  int count = 0;
  // The first attempt keeps to the target's own extent, and the second extends it if nothing was
  // met. Clearing the message each time keeps a failed first attempt from blocking the second.
  for (int attempt = 0; attempt < 2 && count <= 0; ++attempt) {
    if (attempt == 1 && !bounded) break;
    intstage.linea = ray;
    intstage.lineb = target;
    intstage.tol = kTol;
    intstage.unbounda = 1;
    intstage.unboundb = static_cast<uint8_t>(attempt == 1 || !bounded ? 1 : 0);
    intstaged();
    count = intortouch();
    clearmsg();
  }
  if (count <= 0) {
    setmsg("UILCON");
    return;
  }
  zcoord_tag p = intstage.pta1;
  // Positions are measured along the ray. The crossing ahead of the start wins over one behind it
  // and the nearer wins over the farther, except that a crossing at the start itself is passed
  // over. Positions -3 and 8 choose 8; 8 and 2 choose 2; 0 and 5 choose 5.
  if (count >= 2) {
    const zcoord_tag v1{intstage.pta1.x - s->x, intstage.pta1.y - s->y};
    const zcoord_tag v2{intstage.pta2.x - s->x, intstage.pta2.y - s->y};
    const float p1 = dotprod(v1, dir);
    const float p2 = dotprod(v2, dir);
    bool second = false;
    if (p1 < -kTol && (p2 >= -kTol || p1 < p2)) second = true;
    if (p1 >= -kTol && p2 >= -kTol && (std::fabs(p1) < kTol || p1 > p2)) second = true;
    if (second) p = intstage.pta2;
  }
  e->x = p.x;
  e->y = p.y;
  e->known = 3;
}

}  // namespace

float typedunitscale() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

bool intryblock() {
  const zcontrolstate& c = gcontrol;
  // Levels are numbered from 1, and the second bound keeps the loop inside the table should the
  // count exceed it.
  for (int k = 1; k <= c.count && k <= kControlLevels; ++k)
    if (c.levels[k].kind == kCtlTry) return true;
  return false;
}

// Code inside a try block gets the same leniency as a typed RELAX.
bool relaxedmode() { return haskey(KEY_RELAX) || intryblock(); }

void readvaluelength(int k, int v, float* out) {
  // Nothing is read once a message is set, and the output keeps its old value. Callers can
  // therefore chain several reads and test for failure once.
  if (!msgok()) return;
  if (v <= 0) {
    setmsg("UIDMIS");
    return;
  }
  const double value = static_cast<double>(cmdvalue(v)) * typedunitscale();
  // The limit applies after scaling: at a scale of 25.4 a typed 40000 becomes 1016000 and is
  // refused.
  if (std::fabs(value) > kMaxCoord) {
    failwithkey(k, "UILSIZ");
    return;
  }
  *out = static_cast<float>(value);
}

void readkeylength(int k, float* out) { readvaluelength(k, valueindex(k, 0), out); }

void readvaluecircle(int k, zenddesc* d) {
  float cx = 0.0f, cy = 0.0f, r = 0.0f;
  readvaluelength(k, valueindex(k, 0), &cx);
  readvaluelength(k, valueindex(k, 1), &cy);
  readvaluelength(k, valueindex(k, 2), &r);
  if (!msgok()) return;
  d->cx = cx;
  d->cy = cy;
  // The sign of the typed radius carries the direction; zero counts as clockwise.
  d->dir = static_cast<int16_t>(r > 0.0f ? 1 : -1);
  d->radius = std::fabs(r);
  d->known = 0;
  d->circle = 1;
  // Item 0 marks a circle given by values, which drawdesccircle draws as a new item instead of
  // trimming an existing one.
  d->item = 0;
}

// Describes the circle of an existing item. It works on a copy that this function must delete on
// every way out once it has been made.
void readitemcircle(int k, zenddesc* d) {
  if (!msgok()) return;
  zview_tag* view = getcurview();
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  // Without a number the keyword means the item before the current one in the section being worked
  // on.
  if (keyslot(k).valuecount <= 0) {
    if (view == nullptr || view->workenv.node == nullptr) {
      setmsg("UWSCUR");
      return;
    }
    previtemnum(view->workenv.node, view->curitem, &number);
    if (number < 1) {
      setmsg("UIDLIN");
      return;
    }
    env = view->workenv;
    copysectionitem(&env, number, &copy);
  } else {
    int16_t n16 = 0;
    getkeyhundredths(valueindex(k, 0), &n16);
    if (!msgok()) return;
    number = n16;
    getkeysecref(valueindex(k, 0), keyslot(k).firsttext, false, &copy, &env);
  }
  if (copy == nullptr) {
    // An error already reported by the lookup is more specific and is kept.
    if (msgok()) setmsg("UILNEX");
    d->item = 0;
    return;
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  if (copy->type == ITEM_LINE) {
    const zgeomline& g = asline(copy)->geom;
    if (g.radius < 0.0f) {
      setmsg("UILCIR");
    } else {
      d->cx = g.centrex;
      d->cy = g.centrey;
      d->radius = g.radius;
      d->dir = static_cast<int16_t>(g.sweep > 0.0f ? 1 : -1);
    }
  } else if (copy->type == ITEM_CONLINE && k == KEY_FCN) {
    const zconitem* c = ascon(copy);
    if (c->kind == 0) {
      setmsg("UILCIR");
    } else {
      d->cx = c->point.x;
      d->cy = c->point.y;
      // The vector reaches from the centre to the circle, so its length is the radius.
      d->radius = std::sqrt(c->vector.x * c->vector.x + c->vector.y * c->vector.y);
      d->dir = static_cast<int16_t>(c->kind == 1 ? 1 : -1);
    }
  } else {
    setmsg("UILDAT");
  }
  if (msgok()) {
    d->item = static_cast<int16_t>(ashdr(copy)->itemnum != 0 ? ashdr(copy)->itemnum : number);
    d->circle = 1;
    d->known = 0;
    // The environment is kept with the number so that drawdesccircle can find the stored item
    // again and trim it.
    d->env = env;
  }
  ideleteitem_impl(&copy);
}

// The start comes from one of FROM, FCC or FCN, and two of them together are refused. With none it
// is the pen position, or the origin when there is no view.
void readstartdesc(zenddesc* s) {
  s->radius = 0.0f;
  s->circle = 0;
  s->item = 0;
  s->dir = 1;
  const bool from = haskey(KEY_FROM);
  const bool fcc = haskey(KEY_FCC);
  const bool fcn = haskey(KEY_FCN);
  if (from) {
    if (fcc || fcn) {
      setmsg("UILDEF");
      return;
    }
    zcoord_tag p{};
    getkeypoint(KEY_FROM, typedunitscale(), &p);
    if (!msgok()) return;
    s->x = p.x;
    s->y = p.y;
    s->known = 3;
  } else if (fcc) {
    if (fcn) {
      setmsg("UILDEF");
      return;
    }
    readvaluecircle(KEY_FCC, s);
  } else if (fcn) {
    readitemcircle(KEY_FCN, s);
    // The item is stored in its own direction; a reversed path meets it the other way round.
    if (msgok() && haskey(KEY_REVERSE)) s->dir = static_cast<int16_t>(-s->dir);
  } else {
    zview_tag* view = getcurview();
    s->x = view != nullptr ? view->lastpoint.x : 0.0f;
    s->y = view != nullptr ? view->lastpoint.y : 0.0f;
    s->known = 3;
  }
}

// Reads the end and adds what it is worth to the count: 2 for a point or a circle, 1 for a single
// coordinate, nothing when no end is typed.
void readenddesc(int* count, const zenddesc* start, zenddesc* e) {
  if (!msgok()) return;
  const float f = typedunitscale();
  int groups = 0;
  for (int k : {KEY_TO, KEY_TO_2, KEY_TOX, KEY_TOY, KEY_BY, KEY_BYX, KEY_BYY, KEY_TCC, KEY_TCN})
    if (haskey(k)) ++groups;
  // TO and TO_2 typed together count as one way of giving the end, and TO is the one read.
  if (haskey(KEY_TO) && haskey(KEY_TO_2)) --groups;
  const bool toline = haskey(KEY_TOLINE) && e->known == 3;
  if (toline) ++groups;
  if (groups > 1) {
    *count += 10;
    return;
  }
  e->radius = 0.0f;
  const int to = haskey(KEY_TO) ? KEY_TO : (haskey(KEY_TO_2) ? KEY_TO_2 : -1);
  const bool pointgroup = to >= 0 || anykey({KEY_TOX, KEY_TOY, KEY_BY, KEY_BYX, KEY_BYY}) || toline;
  if (!pointgroup) {
    if (haskey(KEY_TCC)) {
      *count += 2;
      readvaluecircle(KEY_TCC, e);
      if (msgok() && haskey(KEY_REVERSE)) e->dir = static_cast<int16_t>(-e->dir);
    } else if (haskey(KEY_TCN)) {
      *count += 2;
      readitemcircle(KEY_TCN, e);
    } else {
      e->known = 0;
      e->circle = 0;
    }
    return;
  }
  if (to >= 0) {
    zcoord_tag p{};
    getkeypoint(to, f, &p);
    if (!msgok()) return;
    e->x = p.x;
    e->y = p.y;
    e->known = 3;
  } else if (haskey(KEY_TOX)) {
    readkeylength(KEY_TOX, &e->x);
    // The value of known records which coordinate is set, 1 for x and 2 for y; the solvers derive
    // the other from the remaining constraints.
    e->known = 1;
  } else if (haskey(KEY_TOY)) {
    readkeylength(KEY_TOY, &e->y);
    e->known = 2;
  } else if (haskey(KEY_BY)) {
    zcoord_tag p{};
    getkeypoint(KEY_BY, f, &p);
    if (!msgok()) return;
    // Offsets are relative to the start, so the start descriptor must be read first.
    e->x = start->x + p.x;
    e->y = start->y + p.y;
    e->known = 3;
  } else if (haskey(KEY_BYX)) {
    float dx = 0.0f;
    readkeylength(KEY_BYX, &dx);
    e->x = start->x + dx;
    e->known = 1;
  } else if (haskey(KEY_BYY)) {
    float dy = 0.0f;
    readkeylength(KEY_BYY, &dy);
    e->y = start->y + dy;
    e->known = 2;
  }
  if (!msgok()) return;
  *count += e->known == 3 ? 2 : 1;
}

void readangle(int k, zenddesc* d, bool* given, float* angle) {
  if (!msgok()) return;
  float a = 0.0f;
  getkeyangle(k, typedunitscale(), &a);
  if (!msgok()) return;
  if (a < 0.0f) a += kTwoPi;
  *given = true;
  *angle = a;
  // An angle settles where a circle is left or met: the point where travel has that direction. For
  // radius 5 about the origin, counterclockwise at angle 0, that is (0, -5). Setting known stops
  // tangentpoints from replacing it.
  if (d != nullptr && d->circle != 0 && d->known == 0) {
    d->x = d->cx + std::sin(a) * d->dir * d->radius;
    d->y = d->cy - std::cos(a) * d->dir * d->radius;
    d->known = 3;
  }
}

void readradius(bool* given, float* radius, int* sign, int* count) {
  if (!msgok()) return;
  const bool rad = haskey(KEY_RADIUS);
  const bool dia = haskey(KEY_DIAMETER);
  // Both keys together set the count to 10, over the limit of constraints, and leave the radius
  // unread.
  if (rad && dia) {
    *count = 10;
    return;
  }
  if (!rad && !dia) return;
  float v = 0.0f;
  readkeylength(rad ? KEY_RADIUS : KEY_DIAMETER, &v);
  if (!msgok()) return;
  // Halving keeps the sign, so a negative diameter means clockwise just as a negative radius does.
  if (dia) v /= 2.0f;
  *given = true;
  *radius = std::fabs(v);
  *sign = v > 0.0f ? 1 : -1;
  *count += 1;
}

// Presents a point as a circle of radius zero, so tangentpoints needs no separate cases.
void descgeom(const zenddesc* d, zcoord_tag* centre, float* radius, int* dir) {
  if (d->circle != 0) {
    *centre = {d->cx, d->cy};
    *radius = d->radius;
    *dir = d->dir;
  } else {
    *centre = {d->x, d->y};
    *radius = 0.0f;
    *dir = 1;
  }
}

// Finds the straight line that leaves one circle and meets the other in their directions of
// travel, and stores the contact points. Descriptors with a fixed point keep it.
void tangentpoints(zenddesc* s, zenddesc* e) {
  if (!msgok()) return;
  zcoord_tag cs, ce;
  float rs = 0.0f, re = 0.0f;
  int ds = 1, de = 1;
  descgeom(s, &cs, &rs, &ds);
  descgeom(e, &ce, &re, &de);
  const double ps = static_cast<double>(ds) * rs;
  const double pe = static_cast<double>(de) * re;
  const double dx = static_cast<double>(ce.x) - cs.x;
  const double dy = static_cast<double>(ce.y) - cs.y;
  const double d = pointdistance(cs, ce);
  if (d < kTol) {
    setmsg("UILCON");
    return;
  }
  const double k = pe - ps;  // the centres' offset across the line
  double along;
  if (std::fabs(k) > kTol) {
    // An offset greater than the distance between the centres means that no such line exists, as
    // when one circle lies inside the other and both turn the same way.
    if (std::fabs(k) > d + kTol) {
      setmsg("UILCON");
      return;
    }
    along = std::fabs(std::fabs(k) - d) <= kTol ? 0.0 : std::sqrt(std::max(0.0, d * d - k * k));
  } else {
    along = d;
  }
  double ux, uy;
  if (std::fabs(k) > kTol) {
    const double d2 = d * d;
    // Turns the direction between the centres so that they end up offset by k across the line. For
    // radius 3 at (0, 0) counterclockwise and radius 3 at (10, 0) clockwise, k is -6, along is 8
    // and the direction (0.8, 0.6); the contacts are (1.8, -2.4) and (8.2, 2.4).
    ux = (along * dx + k * dy) / d2;
    uy = (along * dy - k * dx) / d2;
    const double n = std::sqrt(ux * ux + uy * uy);
    if (n > 0.0) {
      ux /= n;
      uy /= n;
    }
  } else {
    ux = dx / d;
    uy = dy / d;
  }
  // The left normal of the line; a counterclockwise circle lies on its left.
  const double nx = -uy, ny = ux;
  // Filled in only if still open, so a typed point or one fixed by AT is not moved.
  if (s->known != 3) {
    s->x = static_cast<float>(cs.x - ps * nx);
    s->y = static_cast<float>(cs.y - ps * ny);
    s->known = 3;
  }
  if (e->known != 3) {
    e->x = static_cast<float>(ce.x - pe * nx);
    e->y = static_cast<float>(ce.y - pe * ny);
    e->known = 3;
  }
}

// Called before anything is drawn, so that a shortage of numbers is found before the first of
// several items is placed.
void checknumberroom(int count) {
  if (!msgok() || haskey(KEY_ITEMREF)) return;
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr || view->numberingon == 0) return;
  const int next = nextitemnum(view->workenv.node, view->curitem, nullptr);
  if (next == view->curitem) return;  // the number is taken: adding the item says so
  int step = 0;
  // The step itself is not used here; the call matters for the message it may leave.
  itemnumberstep(view->curitem, next, count, view->itemstep, &step);
}

// ---- writers

zitem* addtypeditem(zlineitem* rec, bool bridges) {
  if (!msgok()) return nullptr;
  zdoc_tag* doc = getcurdoc();
  zitemtree* section = nullptr;
  zitem* item = addlineatcurrent(rec, &section);
  if (item == nullptr || !msgok()) return nullptr;
  // The item is in the design: it is recorded before anything else can fail.
  if (doc != nullptr) undorecordplaced(doc, section, asline(item)->itemnum);
  // Bridge keys belong to the typed path itself; the full circles added at its ends pass false.
  if (bridges) readbridgekeys(doc, item);
  return item;
}

void filllinerecord(zlineitem* rec, zcoord_tag s, zcoord_tag e) {
  rec->geom = zgeomline{};
  // A negative radius marks the record as a straight line; readitemcircle and arconitem rely on
  // this.
  rec->geom.radius = -1.0f;
  rec->geom.startx = s.x;
  rec->geom.starty = s.y;
  rec->geom.endx = e.x;
  rec->geom.endy = e.y;
  rec->geom.length = pointdistance(s, e);
  rec->itemnum = 0;
  zdoc_tag* doc = getcurdoc();
  const int16_t defaults[2] = {doc != nullptr ? doc->drawdefaults.linetype : int16_t{1},
                               doc != nullptr ? doc->drawdefaults.pointage : int16_t{2}};
  readruleattrs(defaults, rec);
}

void makelineitem(const zenddesc* s, const zenddesc* e) {
  if (!msgok()) return;
  zlineitem rec{};
  filllinerecord(&rec, {s->x, s->y}, {e->x, e->y});
  if (!msgok()) return;
  addtypeditem(&rec, true);
}

void fillarcrecord(zlineitem* rec, zcoord_tag s, zcoord_tag e, zcoord_tag c, float radius, float dir, bool full) {
  float sweep;
  // Coincident ends give equal angles, which cannot tell a full turn from none, so the caller's
  // flag decides.
  if (std::fabs(s.x - e.x) < kTol && std::fabs(s.y - e.y) < kTol) {
    sweep = full ? dir * kTwoPi : 0.0f;
  } else {
    auto angle = [&](zcoord_tag p) {
      // A point on the centre has no direction, so a fixed angle stands in for it.
      if (std::fabs(p.x - c.x) < 1e-6f && std::fabs(p.y - c.y) < 1e-6f) return kPi / 2.0f;
      return vecangle2pi(p.x - c.x, p.y - c.y);
    };
    sweep = angle(e) - angle(s);
    // The sweep is first made counterclockwise and then turned if needed. From 90 to 0 degrees
    // gives -90, then 270; clockwise brings back -90, and an undecided direction does the same
    // because 270 is more than half a turn.
    if (sweep < 0.0f) sweep += kTwoPi;
    if ((std::fabs(dir) < 0.5f && sweep > kPi) || dir < -0.5f) sweep -= kTwoPi;
  }
  rec->geom = zgeomline{};
  rec->geom.radius = radius;
  rec->geom.startx = s.x;
  rec->geom.starty = s.y;
  rec->geom.endx = e.x;
  rec->geom.endy = e.y;
  rec->geom.centrex = c.x;
  rec->geom.centrey = c.y;
  rec->geom.sweep = sweep;
  rec->geom.length = std::fabs(sweep) * radius;
  rec->itemnum = 0;
  zdoc_tag* doc = getcurdoc();
  const int16_t defaults[2] = {doc != nullptr ? doc->drawdefaults.linetype : int16_t{1},
                               doc != nullptr ? doc->drawdefaults.pointage : int16_t{2}};
  readruleattrs(defaults, rec);
}

void makearcitem(zcoord_tag s, zcoord_tag e, float radius, zcoord_tag c, float dir, bool full, bool bridges) {
  if (!msgok()) return;
  zlineitem rec{};
  fillarcrecord(&rec, s, e, c, radius, dir, full);
  if (!msgok()) return;
  addtypeditem(&rec, bridges);
}

// Gives an end circle its place in the drawing: a circle of values becomes a new full circle from
// the tangent point, and an existing arc is trimmed to meet the path there. Plain points are left
// out.
void drawdesccircle(zenddesc* d, bool atstart) {
  if (!msgok() || d->circle == 0) return;
  if (d->item == 0) {
    const zcoord_tag p{d->x, d->y};
    makearcitem(p, p, d->radius, {d->cx, d->cy}, static_cast<float>(d->dir), true, false);
    return;
  }
  // KEEP leaves an existing item untrimmed; a circle given by values has already been drawn above.
  if (haskey(KEY_KEEP)) return;
  zdoc_tag* doc = getcurdoc();
  zitem* copy = nullptr;
  copysectionitem(&d->env, d->item, &copy);
  if (copy == nullptr || !msgok()) {
    if (copy != nullptr) ideleteitem_impl(&copy);
    return;
  }
  if (copy->type != ITEM_LINE) {
    // A construction circle stays as it is: only arcs are trimmed.
    ideleteitem_impl(&copy);
    return;
  }
  // The old state must be saved before the item is erased and replaced, or undo would have nothing
  // to return to.
  if (doc != nullptr) undosaveitem(doc, &d->env, d->item);
  // The copy is already placed by its section; the stored item is what
  // the eraser places itself.
  zitemtree* node = nullptr;
  finditembynum(d->env.node, d->item, &node);
  if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr) eraseenvitem(&d->env, node->item);
  zgeomline& g = asline(copy)->geom;
  // The path leaves a start circle at the tangent point, so that arc now ends there; an end circle
  // begins there instead.
  if (atstart) {
    g.endx = d->x;
    g.endy = d->y;
  } else {
    g.startx = d->x;
    g.starty = d->y;
  }
  // Trimming to a point where both ends meet leaves nothing of the arc, not a full circle.
  if (std::fabs(g.startx - g.endx) < kTol && std::fabs(g.starty - g.endy) < kTol) {
    g.sweep = 0.0f;
  } else {
    calcarcangles(static_cast<float>(d->dir), &g);
  }
  g.length = std::fabs(g.sweep) * g.radius;
  replaceitem(copy, &d->env);
  // Recorded after the replacement, so that the undo data holds the new state next to the one
  // saved above.
  if (msgok() && doc != nullptr) undorecordenvitem(doc, &d->env, d->item);
  echoitem(copy);
}

// ---- straight lines

void drawtypedline() {
  // A line needs two constraints, counted in n: an end point or circle gives 2, while one
  // coordinate, AT, LENGTH or TOLINE gives 1 each.
  zenddesc s{}, e{};
  int n = 0;
  readstartdesc(&s);
  readenddesc(&n, &s, &e);
  const bool move = haskey(KEY_MOVE);
  if (!move) checknumberroom(1 + (s.circle != 0 ? 1 : 0) + (e.circle != 0 ? 1 : 0));
  bool atgiven = false;
  float at = 0.0f;
  float length = 0.0f;
  const bool lengthgiven = haskey(KEY_LENGTH);
  if (haskey(KEY_AT)) {
    readangle(KEY_AT, &s, &atgiven, &at);
    n += 1;
  }
  if (lengthgiven) {
    readkeylength(KEY_LENGTH, &length);
    n += 1;
  }
  // A line has no separate finishing direction, so this key alone pushes the count over the limit.
  if (haskey(KEY_FINISH)) n += 10;
  if (haskey(KEY_TOLINE) && msgok()) {
    if (!atgiven) {
      setmsg("UILUND");
    } else {
      n += 1;
      // The AT angle may just have fixed the start on its circle, and the ray leaves from that
      // point.
      endonline(&s, at, &e);
    }
  }
  if (msgok() && n > 2) setmsg("UILDEF");
  auto defined = [](const zenddesc& d) { return d.circle != 0 || d.known == 3; };
  // Needed only while a circle still lacks its contact point; two known points pass straight on.
  if (msgok() && defined(s) && defined(e) &&
      ((s.circle != 0 && s.known != 3) || (e.circle != 0 && e.known != 3)))
    tangentpoints(&s, &e);
  // With KEEP the end is read again now that the start may have its tangent point, so that a BY
  // offset counts from there. The second count is thrown away because these constraints are
  // already in n.
  if (msgok() && haskey(KEY_KEEP)) {
    int ignored = 0;
    zenddesc again = e;
    again.known = 0;
    again.circle = 0;
    readenddesc(&ignored, &s, &again);
    if (msgok() && again.known != 0) e = again;
  }
  if (msgok() && atgiven && s.known == 3 && (e.known == 1 || e.known == 2)) {
    const float c = std::cos(at), sn = std::sin(at);
    if (e.known == 1) {
      // A line this close to vertical cannot be placed by an x value; the branch for a known y
      // refuses near horizontal ones.
      if (std::fabs(c) < kTol) {
        setmsg("UILCON");
      } else {
        e.y = s.y + (e.x - s.x) * (sn / c);
        e.known = 3;
      }
    } else {
      if (std::fabs(sn) < kTol) {
        setmsg("UILCON");
      } else {
        e.x = s.x + (e.y - s.y) * c / sn;
        e.known = 3;
      }
    }
  }
  if (msgok()) {
    if (atgiven && lengthgiven && e.known != 3 && e.circle == 0) {
      // AT puts a start circle's contact point in place, so the length can be laid off from it.
      if (s.known == 3) {
        e.x = s.x + length * std::cos(at);
        e.y = s.y + length * std::sin(at);
        e.known = 3;
      } else {
        setmsg("UILUND");
      }
    } else if (s.known != 3 || e.known != 3) {
      setmsg("UILUND");
    }
  }
  if (msgok() && (toobig(s.x) || toobig(s.y) || toobig(e.x) || toobig(e.y))) setmsg("UILSIZ");
  // A move draws nothing: it leaves the pen at the far end with the line's length and direction.
  // Keys that describe a drawn item are refused.
  if (msgok() && move) {
    if (anykey({KEY_BRIDGE, KEY_WIDTH, KEY_TYPE})) {
      setmsg("UILMOV");
    } else if (zview_tag* view = getcurview()) {
      float dist = 0.0f, dir = 0.0f;
      distangle({s.x, s.y}, {e.x, e.y}, &dist, &dir);
      view->curlength = dist;
      if (haskey(KEY_REVERSE)) {
        // Going backwards the pen faces the opposite way, and the sum is brought back into range.
        view->lastangle = normangle(static_cast<double>(dir) + kPi);
        view->lastpoint = {s.x, s.y};
      } else {
        view->lastangle = dir;
        view->lastpoint = {e.x, e.y};
      }
    }
  } else if (msgok()) {
    // Run backwards, the path meets each circle of values the other way
    // round; forwards the circle is drawn the way the tangent leaves it.
    if (haskey(KEY_REVERSE)) {
      std::swap(s, e);
      if (s.circle != 0 && s.item == 0) s.dir = static_cast<int16_t>(-s.dir);
      if (e.circle != 0 && e.item == 0) e.dir = static_cast<int16_t>(-e.dir);
    }
    // Circles and line are added in the order in which the path runs through them.
    drawdesccircle(&s, true);
    makelineitem(&s, &e);
    drawdesccircle(&e, false);
  }
  // Lines report too many constraints under a code of their own. Testing at the end also catches
  // the code when readstartdesc has set it.
  if (std::memcmp(gwork->messagecode, "UILDEF", 6) == 0) setmsg("UILLDF");
}

// ---- routing

void typeddraw() {
  zdoc_tag* doc = getcurdoc();
  // A move changes only the pen, so it opens no undo step; a drawing needs one before its first
  // item is placed.
  if (doc != nullptr && !haskey(KEY_MOVE)) openundostep(doc);
  // Any of these keys makes the path an arc. AT, FINISH and the end keys are shared and do not
  // decide.
  const bool arc = anykey({KEY_ARC, KEY_RADIUS, KEY_DIAMETER, KEY_CENTER, KEY_CENTRE, KEY_CENTERX, KEY_CENTERY, KEY_CIRCLE,
                           KEY_THROUGH, KEY_THROARC, KEY_SC, KEY_CS});
  if (!arc) {
    // LENGTH and TOLINE are handled only by the straight line, so combining them with an arc key
    // is a conflict.
    drawtypedline();
  } else if (haskey(KEY_LENGTH) || haskey(KEY_TOLINE)) {
    setmsg("UIKCON");
  } else if (!haskey(KEY_SC) && !haskey(KEY_CS)) {
    drawtypedarc();
  } else if (drawlinearcpair()) {
    // A true result from drawlinearcpair hands the command on to the plain arc solver, which would
    // do nothing while a message was still set.
    clearmsg();
    drawtypedarc();
  }
  if (!msgok() && doc != nullptr) doc->tempchanged = 0;
  // A move or a drawn item leaves the pen where "#x" and "#y" read it; a
  // fresh view has none until then.
  if (msgok())
    if (zview_tag* view = getcurview()) view->curpointset = 1;
}
