// Construction lines and circles: CONstruct and EXTEND, CONANGle, CONDIVide
// and TRIMCON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cmds/changekinds.h"
#include "core/cmds/handlers.h"
#include "core/cmds/throughelems.h"
#include "core/cmds/typeddraw.h"
#include "core/func/numformat.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/concircles.h"
#include "core/geom/primitives.h"
#include "core/geom/tangents.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/unparser.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/restorehelpers.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/echo.h"


namespace {

// Turns keywords, points and item references into construction records, and places these in the
// design as items or on the view as temporary ones. Each form of the main command fills one
// record, an offset may then shift it, and a last step decides where it goes. The dividing verbs
// work out a row of records and place them together, while the trimming verb goes the other way
// and puts a drawn line in an item's place. Readers and solvers report failure through the message
// state, and callers must test it before they use a result, or half-read values would enter the
// design.
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

// One construction before it becomes an item. The type is set once at the start, and the forms
// fill in the rest.
struct zconrec {
  int16_t type;
  int16_t kind;  // 0 line, 1 counterclockwise circle, 2 clockwise circle
  zcoord_tag point;
  // For a line this is its direction, for a circle the way from the centre to its start point. The
  // length of the latter is the radius, which is stored nowhere else.
  zcoord_tag vector;
};

float unit() { return typedunitscale(); }

// Values written without a keyword do not count here; their slot marks the end of the loop.
bool anykeyword() {
  for (int k = 0; k < kFreeValuesKey; ++k)
    if (haskey(k)) return true;
  return false;
}

// A missing value gives 0, the same mark for none that freeref uses.
int valueat(int k, int i) {
  const zkeyslot& slot = keyslot(k);
  return i < slot.valuecount ? slot.firstvalue + i : 0;
}

void readpoint(int k, zcoord_tag* p) {
  readvaluelength(k, valueat(k, 0), &p->x);
  readvaluelength(k, valueat(k, 1), &p->y);
}

int16_t constructiontype() {
  zdoc_tag* doc = getcurdoc();
  // The document's default is in place before the keyword is read, so it stands when TYPE is not
  // given.
  int16_t type = doc != nullptr ? doc->drawdefaults.contype : int16_t{34};
  if (haskey(KEY_TYPE)) {
    getkeyint(valueat(KEY_TYPE, 0), &type);
    if (!msgok()) unparsekeyword(KEY_TYPE, unit());
  }
  return type;
}

zitem* conitemof(const zconrec& rec) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->typecode = rec.type;
  c->kind = rec.kind;
  c->point = rec.point;
  c->vector = rec.vector;
  return item;
}

// Places the construction at the current item position and records it.
void putconstrline(const zconrec& rec) {
  // A pending message means the record may be half filled, so nothing is placed.
  if (!msgok()) return;
  zitem* item = conitemof(rec);
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  if (section == nullptr || !msgok()) return;
  if (zdoc_tag* doc = getcurdoc()) {
    zenviron where{};
    initenviron(doc, section, &where);
    // The number is read from the item after placement, because conitemof leaves it unset.
    undorecordenvitem(doc, &where, ascon(item)->itemnum);
  }
}

// The j-th item reference written without a keyword: its value index and
// text slot (0 when none).
void freeref(int j, int* v, int* s) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  *v = j < slot.valuecount ? slot.firstvalue + j : 0;
  *s = j < slot.textcount ? slot.firsttext + j : 0;
}

// On false a message is always set, so callers can simply return.
bool freerefgeom(int j, zgeomline* g, bool* construction) {
  int v = 0, s = 0;
  freeref(j, &v, &s);
  if (v == 0) {
    setmsg("UIDMIS");
    return false;
  }
  getkeyitemgeom(v, s, g, construction);
  return msgok();
}

// A vector of length zero comes back as zero instead of being divided by its length; (3, 4)
// becomes (0.6, 0.8).
zcoord_tag unitvec(zcoord_tag v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y);
  return n > 0.0f ? zcoord_tag{v.x / n, v.y / n} : zcoord_tag{0.0f, 0.0f};
}

float veclen(zcoord_tag v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The circle through start tangent to direction a and through end.
void circletangentthrough(zcoord_tag start, zcoord_tag end, float a, zcoord_tag* centre, float* radius) {
  const zcoord_tag chord{end.x - start.x, end.y - start.y};
  // The signed angle from the tangent to the chord, brought into the range from minus to plus half
  // a turn. Its sign decides on which side of the tangent the circle lies.
  double delta = std::atan2(static_cast<double>(chord.y), static_cast<double>(chord.x)) - a;
  while (delta > kPi) delta -= 2.0 * kPi;
  while (delta <= -kPi) delta += 2.0 * kPi;
  // The end lies straight behind the start, and no circle can leave along the tangent and pass
  // through it.
  if (std::fabs(delta) > 3.1415827) {
    setmsg("UILCON");
    return;
  }
  // The end lies straight ahead, where the radius would grow without limit.
  if (std::fabs(delta) < 1e-5) {
    setmsg("UILDEF");
    return;
  }
  // A chord is twice the radius times the sine of this angle. From (0, 0) heading along x to (0,
  // 10) the angle is a quarter turn, the radius 5 and the centre (0, 5). For (0, -10) the radius
  // is -5, which later means clockwise.
  const double r = veclen(chord) / (2.0 * std::sin(delta));
  *radius = static_cast<float>(r);
  centre->x = static_cast<float>(start.x - r * std::sin(a));
  centre->y = static_cast<float>(start.y + r * std::cos(a));
}

void offsetcon(zconrec* rec) {
  if (!msgok()) return;
  // OFFSET wins when both keywords are given.
  const bool second = !haskey(KEY_OFFSET) && haskey(KEY_OFFSET2);
  float d = 0.0f;
  readvaluelength(second ? KEY_OFFSET2 : KEY_OFFSET, valueat(second ? KEY_OFFSET2 : KEY_OFFSET, 0), &d);
  if (!msgok()) return;
  if (second) d = -d;
  if (rec->kind != 0) {
    const float len = veclen(rec->vector);
    if (len <= kTol) {
      // A circle of no size has no direction to scale, so its start point is put straight below
      // the centre.
      rec->vector = {0.0f, -d};
    } else {
      const float scale = (len + d) / len;
      // The vector is stretched and the centre stays: radius 5 with offset 2 gives a scale of 1.4
      // and radius 7. OFFSET2 shrinks the circle.
      rec->vector = {rec->vector.x * scale, rec->vector.y * scale};
    }
    return;
  }
  zcoord_tag n;
  if (second) {
    // The left-hand normal times the negated value: a positive OFFSET2
    // moves the line to the right of its direction.
    n = {-rec->vector.y, rec->vector.x};
  } else if (std::fabs(rec->vector.y) < 1e-5f) {
    // A horizontal line moves up for a positive OFFSET, whichever way it points.
    n = {0.0f, 1.0f};
  } else {
    n = {rec->vector.y, -rec->vector.x};
    // Turned so that a positive OFFSET moves the line towards larger x, whether it was drawn
    // upwards or downwards.
    if (n.x < 0.0f) n = {-n.x, -n.y};
  }
  // The distance comes out right only if the normal, and so the line's vector, has length one.
  rec->point = {rec->point.x + n.x * d, rec->point.y + n.y * d};
}

// The keyword and value forms.
void readconkeys(zconrec* rec, bool* itemform) {
  *itemform = false;
  zview_tag* view = getcurview();
  const bool from = haskey(KEY_FROM), to = haskey(KEY_TO), by = haskey(KEY_BY), at = haskey(KEY_AT);
  const bool centerkey = haskey(KEY_CENTER), radiuskey = haskey(KEY_RADIUS), diameterkey = haskey(KEY_DIAMETER);
  const bool fcn = haskey(KEY_FCN);
  const zkeyslot& freeslot = keyslot(kFreeValuesKey);
  const bool valueform = freeslot.valuecount > 0;
  if (valueform) {
    // These keywords describe a construction of their own and cannot be mixed with the value form.
    // The offsets are left out of the test because they are applied afterwards.
    if (from || to || by || at || centerkey || radiuskey || diameterkey || fcn) {
      setmsg("UILDEF");
      return;
    }
    // "X v" and "Y v" end in their axis, a reference in 0; two plain numbers
    // "v k" come as a pair of references with their kind code after them.
    int16_t k = 0;
    const bool pair = freeslot.valuecount == 3 && freeslot.textcount == 2;
    getkeycount(pair ? freeslot.firstvalue + 1 : freeslot.firstvalue + freeslot.valuecount - 1, &k);
    if (!msgok()) return;
    if (k == 0) {
      zgeomline g{};
      bool construction = false;
      if (!freerefgeom(0, &g, &construction)) return;
      *itemform = true;
      // A negative radius marks a straight line. One this short has no direction: outside a try
      // block that is an error, inside one it becomes a horizontal line through its start.
      if (g.radius < 0.0f && g.length < kTol) {
        if (!intryblock()) {
          setmsg("UIDIVZ");
          return;
        }
        rec->kind = 0;
        rec->point = {g.startx, g.starty};
        rec->vector = {1.0f, 0.0f};
        return;
      }
      zconline con{};
      geomlinetocurve(&g, &con);
      rec->kind = con.kind;
      rec->point = con.point;
      rec->vector = con.vector;
      return;
    }
    float v = 0.0f;
    readvaluelength(kFreeValuesKey, freeslot.firstvalue, &v);
    if (!msgok()) return;
    rec->kind = 0;
    // X 5 arrives as 5 and 1 and gives the vertical line through (5, 0). Any other code left here
    // gives the horizontal line at that height.
    if (k == 1) {
      rec->point = {v, 0.0f};
      rec->vector = {0.0f, 1.0f};
    } else {
      rec->point = {0.0f, v};
      rec->vector = {1.0f, 0.0f};
    }
    return;
  }
  // Without FROM the construction starts at the view's last point.
  zcoord_tag start = view != nullptr ? view->lastpoint : zcoord_tag{0.0f, 0.0f};
  if (from) readpoint(KEY_FROM, &start);
  zcoord_tag dir{0.0f, 0.0f};
  zcoord_tag end{0.0f, 0.0f};
  if (to && by) {
    setmsg("UILDEF");
    return;
  }
  if (to) {
    readpoint(KEY_TO, &end);
    dir = {end.x - start.x, end.y - start.y};
  } else if (by) {
    readpoint(KEY_BY, &dir);
    // TO and BY each fill both the end and the direction, so the code below need not know which
    // one was written.
    end = {start.x + dir.x, start.y + dir.y};
  }
  if (!msgok()) return;
  zcoord_tag centre{0.0f, 0.0f};
  if (centerkey) {
    if (to || by) {
      setmsg("UILDEF");
      return;
    }
    readpoint(KEY_CENTER, &centre);
    if (!msgok()) return;
  }
  float radius = 0.0f;
  const bool hasradius = radiuskey || diameterkey;
  if (radiuskey) {
    readvaluelength(KEY_RADIUS, valueat(KEY_RADIUS, 0), &radius);
  } else if (diameterkey) {
    readvaluelength(KEY_DIAMETER, valueat(KEY_DIAMETER, 0), &radius);
    // The sign survives the halving; a negative radius or diameter asks for a clockwise circle.
    radius *= 0.5f;
  }
  if (!msgok()) return;
  // Centre and radius already fix the circle, so a further point would contradict them. AT is
  // allowed, as it only chooses the start point on the circle.
  if (hasradius && centerkey && (from || to || by)) {
    setmsg("UILDEF");
    return;
  }
  float angle = 0.0f;
  if (at) {
    getkeyangle(KEY_AT, unit(), &angle);
    if (!msgok()) return;
  }
  if (fcn) {
    zenddesc d{};
    readitemcircle(KEY_FCN, &d);
    if (!msgok()) {
      // The reader's general complaint about a circle is replaced by the one that fits this
      // keyword; other messages pass unchanged.
      if (std::memcmp(gwork->messagecode, "UILCIR", 6) == 0) setmsg("UILARC");
      return;
    }
    // Finds the point where travel along the circle heads in the given angle, a quarter turn back
    // for counterclockwise. With angle 0 and radius 5 around the origin that is (0, -5), for
    // clockwise (0, 5).
    const float t = d.dir < 0 ? angle + kPi / 2.0f : angle - kPi / 2.0f;
    start = {d.cx + d.radius * std::cos(t), d.cy + d.radius * std::sin(t)};
  }
  const bool direction = to || by || at;
  // A start, a centre or a radius alone does not fix a construction. It takes a direction or an
  // end, or else a centre together with FROM or a radius.
  if (!(direction || (centerkey && (from || hasradius)) || (hasradius && (to || by)))) {
    setmsg("UILUND");
    return;
  }
  // AT by itself gives a line. AT together with an end point gives the circle that leaves the
  // start in that direction and passes through the end.
  const bool circle = centerkey || hasradius || (at && (to || by));
  if (!circle) {
    rec->kind = 0;
    rec->point = start;
    if (to || by) {
      if (veclen(dir) < kTol) {
        setmsg("UILSHT");
        return;
      }
      rec->vector = unitvec(dir);
    } else {
      rec->vector = {std::cos(angle), std::sin(angle)};
    }
    return;
  }
  bool vectorset = false;
  if (centerkey && hasradius) {
    // Puts the start where the circle heads in the given angle. Angle 0 with radius 5 gives (0,
    // -5), the same start as without AT.
    if (at) rec->vector = {radius * std::sin(angle), -radius * std::cos(angle)};
    else rec->vector = {0.0f, -radius};
    // Keeps the last step from replacing the vector with one to the start, which is merely the
    // view's last point here.
    vectorset = true;
  } else if (centerkey) {
    radius = veclen({start.x - centre.x, start.y - centre.y});
  } else if ((to || by) && hasradius) {
    const float chord = veclen(dir);
    // The ends are further apart than the diameter, so no circle of this radius reaches both.
    if (chord > 2.0f * std::fabs(radius) + kTol) {
      setmsg("UILCON");
      return;
    }
    const zcoord_tag mid{(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f};
    // Half a circle within the tolerance. The midpoint is taken directly, because the root below
    // could get a slightly negative number.
    if (std::fabs(chord - 2.0f * std::fabs(radius)) <= kTol) {
      centre = mid;
    } else {
      const float h = std::sqrt(radius * radius - chord * chord * 0.25f);
      const zcoord_tag u = unitvec(dir);
      const float side = radius > 0.0f ? 1.0f : -1.0f;
      // A positive radius puts the centre left of the chord, a negative one right of it. From (0,
      // 0) to (6, 0) with radius 5 the height is 4 and the centre (3, 4); with radius -5 it is (3,
      // -4).
      centre = {mid.x - u.y * h * side, mid.y + u.x * h * side};
    }
  } else if (at && hasradius) {
    // The centre lies a radius to the left of the heading, or to the right when the radius is
    // negative.
    centre = {start.x - radius * std::sin(angle), start.y + radius * std::cos(angle)};
  } else if (at && (to || by)) {
    circletangentthrough(start, end, angle, &centre, &radius);
    if (!msgok()) return;
  } else {
    setmsg("UILUND");
    return;
  }
  // This is where the sign of the radius becomes the kind. The vector then keeps just the size.
  rec->kind = static_cast<int16_t>(radius >= 0.0f ? 1 : 2);
  rec->point = centre;
  if (!vectorset) rec->vector = {start.x - centre.x, start.y - centre.y};
}

// THRough n e1 e2: each element a point or an item reference. The user
// types only n and the elements; the compiler appends the form code as the
// last value, one digit per element (1 a reference, 2 a point).
bool readthroughelems(int* n, ztanelem elems[2]) {
  const zkeyslot& slot = keyslot(KEY_THROUGH);
  // n, at least two element values, the code.
  if (slot.valuecount < 4) {
    setmsg("UIDMIS");
    return false;
  }
  const int last = slot.firstvalue + slot.valuecount - 1;
  int16_t solution = 0, code = 0;
  getkeyint(slot.firstvalue, &solution);
  if (msgok()) getkeycount(last, &code);
  if (!msgok()) {
    unparsekeyword(KEY_THROUGH, unit());
    return false;
  }
  // Two elements need two digits, so a larger code cannot belong here.
  if (code >= 100) {
    setmsg("UICCOD");
    return false;
  }
  const int digits = code * 10;
  // Code 12 becomes 120, whose digits 1 and 2 stand for a reference and then a point. A missing
  // digit reads as 0 and counts as a reference.
  const bool item[2] = {digits / 100 % 10 < 2, digits / 10 % 10 < 2};
  int v = slot.firstvalue + 1;
  int s = slot.firsttext;
  for (int i = 0; i < 2; ++i) {
    // A reference takes one value and a point two. An element that would run into the code at the
    // end lacks values.
    if (v + (item[i] ? 1 : 2) > last) {
      setmsg("UIDMIS");
      return false;
    }
    if (item[i]) {
      zgeomline g{};
      bool construction = false;
      // References use up the text slots in order; once these run out, 0 is passed for none.
      getkeyitemgeom(v, s < slot.firsttext + slot.textcount ? s : 0, &g, &construction);
      if (!msgok()) return false;
      elems[i] = g.radius < 0.0f ? tanlineelem(g) : tancircleelem(g);
      ++v;
      ++s;
    } else {
      zcoord_tag p{};
      readvaluelength(KEY_THROUGH, v, &p.x);
      readvaluelength(KEY_THROUGH, v + 1, &p.y);
      if (!msgok()) return false;
      elems[i] = tanpointelem(p);
      v += 2;
    }
  }
  *n = solution;
  return true;
}

// The type is left alone, so the one set before solving survives.
void fromconline(const zconline& con, zconrec* rec) {
  rec->kind = con.kind;
  rec->point = con.point;
  rec->vector = con.vector;
}

// Shared by THRough and NEAr, so that the same elements and solution number build the same
// construction. TO comes before RADIUS, and without either the result is a line.
void solveelems(int n, const ztanelem elems[2], zconrec* rec) {
  zconline out{};
  if (haskey(KEY_TO)) {
    zcoord_tag to{};
    readpoint(KEY_TO, &to);
    if (!msgok()) return;
    if (conthroughbytype(&elems[0], &elems[1], n, to, haskey(KEY_LEFT) ? 1 : 0, &out) == 0) {
      setmsg("UILCON");
      return;
    }
  } else if (haskey(KEY_RADIUS)) {
    float r = 0.0f;
    readvaluelength(KEY_RADIUS, valueat(KEY_RADIUS, 0), &r);
    if (!msgok()) return;
    // The return codes 1 and 2 are turned into messages here; other values leave the message state
    // alone.
    const int found = tanarccentre(&elems[0], n, &elems[1], r, &out);
    if (found == 1) setmsg("UILCON");
    else if (found == 2) setmsg("UILUND");
    if (!msgok()) return;
  } else if (elems[0].kind == TANELEM_POINT && elems[1].kind == TANELEM_POINT) {
    const zcoord_tag a = tanelemcentre(elems[0]), b = tanelemcentre(elems[1]);
    const zcoord_tag d{b.x - a.x, b.y - a.y};
    // Two points that coincide give no direction. The solution number plays no part between
    // points, since one line joins them.
    if (veclen(d) < kTol) {
      setmsg("UILCON");
      return;
    }
    out.kind = 0;
    out.point = a;
    out.vector = unitvec(d);
  } else if (!tanlinebetween(n, &elems[0], &elems[1], &out)) {
    setmsg("UILCON");
    return;
  }
  fromconline(out, rec);
}

void throughform(zconrec* rec) {
  int n = 0;
  ztanelem elems[2]{};
  if (!readthroughelems(&n, elems)) return;
  solveelems(n, elems, rec);
}

// The pick aperture of the view in design units.
float viewaperture(const zview_tag* view) {
  const ztransform_tag& t = view->disptrans1;
  // The root of the determinant is the view's mean scale. With a scale of 4 both ways the
  // determinant is 16, so a tolerance of 8 becomes 2 design units.
  const float d = std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
  return d > 0.0f ? gcmdoptions.cursortolerance / d : gcmdoptions.cursortolerance;
}

// NEAr: each point picks the nearest item of the working section (or stays
// a point), and the solution is the one the points lie nearest. The
// equivalent THRough text goes to the command's one variable.
void nearform(zconrec* rec) {
  const zkeyslot& slot = keyslot(KEY_NEAR);
  if (slot.valuecount < 4) {
    setmsg("UIDMIS");
    return;
  }
  if (slot.valuecount >= 6) {
    setmsg("UICCOD");
    return;
  }
  // Both pointers are used without a test, because cmdconstruct has already turned back when
  // either is null.
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  if (doc->displayed == 0) {
    setmsg("UIPNOC");
    return;
  }
  // The number without a keyword: which points pick with the fixed default
  // snapping rather than the document's pick settings.
  bool fixedsnap[2] = {false, false};
  const zkeyslot& freeslot = keyslot(kFreeValuesKey);
  if (freeslot.valuecount > 0) {
    const double f = cmdvalue(freeslot.firstvalue);
    const long m = std::fabs(f) < 1e9 ? std::lround(f) : 6;
    // 3 fixes both points, 5 the first alone, any other number up to 4 the second alone, and from
    // 6 on neither. A number too large to round counts as 6.
    fixedsnap[0] = m == 3 || m == 5;
    fixedsnap[1] = m == 3 || (m <= 4 && m != 5);
  }
  const float aperture = viewaperture(view);
  ztanelem elems[2]{};
  zcoord_tag picks[2]{};
  constexpr int kRefTextSize = 4096;
  char refs[kRefTextSize];
  int reflen = 0;
  refs[0] = '\0';
  for (int i = 0; i < 2; ++i) {
    readvaluelength(KEY_NEAR, slot.firstvalue + 2 * i, &picks[i].x);
    readvaluelength(KEY_NEAR, slot.firstvalue + 2 * i + 1, &picks[i].y);
    if (!msgok()) return;
    // Lives for one round of the loop. Each way out after this point must clear it first and then
    // delete it.
    zpickresult* found = new zpickresult{};
    const int hit = pickitemnear(&view->workenv, nullptr, picks[i], 0, 0, 0, aperture, found, fixedsnap[i] ? 0 : 1,
                                 view->pickfilter);
    // Messages from the pick are dropped; the hit count and the item found decide instead.
    clearmsg();
    if (hit == 0 || found->item == nullptr) {
      clearpickresult(found);
      delete found;
      setmsg("WILNON");
      return;
    }
    // Arcs are line items too, with a radius that is not negative. An item of another type serves
    // as a point only.
    const bool curve = found->item->type == ITEM_LINE;
    if (curve) {
      const zgeomline& g = found->line;
      elems[i] = g.radius < 0.0f ? tanlineelem(g) : tancircleelem(g);
    } else {
      // The point its reference text names, so that the stored THRough
      // text builds the same construction.
      elems[i] = tanpointelem(found->point);
    }
    if (curve) {
      // The item itself, not a point on it: THRough reads it as the element.
      if (reflen < kRefTextSize - 1) refs[reflen++] = ' ';
      appendparenlist(refs, &reflen, found->path, found->pathlen, getitemnumber(found->item), 1);
    } else {
      // The point forms begin with their own blank; a literal or a group
      // section does not.
      if ((found->literallen > 0 || found->groupmode > 0) && reflen < kRefTextSize - 1) refs[reflen++] = ' ';
      formatitemreftext(refs, &reflen, found, 1);
    }
    // Must stay below the formatting above, which still reads the path and the item from this
    // result.
    clearpickresult(found);
    delete found;
    if (!msgok()) return;
  }
  // Stands for two points without a radius, where there is nothing to choose between.
  int n = 1;
  if (haskey(KEY_RADIUS)) {
    float r = 0.0f;
    readvaluelength(KEY_RADIUS, valueat(KEY_RADIUS, 0), &r);
    if (!msgok()) return;
    n = tanarctype(picks[0], &elems[0], picks[1], &elems[1], r);
  } else if (!(elems[0].kind == TANELEM_POINT && elems[1].kind == TANELEM_POINT)) {
    int type = 1;
    if (!tanlinetype(picks[0], &elems[0], picks[1], &elems[1], &type)) {
      setmsg("UILCON");
      return;
    }
    n = type;
  }
  // Zero means that no solution fits the picked points.
  if (n == 0) {
    setmsg("UILCON");
    return;
  }
  solveelems(n, elems, rec);
  // The text is written only when the command names exactly one variable, and only after the
  // construction was solved.
  if (!msgok() || gwork->parsedcmd.varnamecount != 1) return;
  char text[kRefTextSize + 16];
  int end = 0;
  formatreal('D', 0, 0, text, 0, &end, static_cast<float>(n));
  if (!msgok()) return;
  // Cuts the references to what fits behind the number. Each one brought its own leading blank, so
  // the parts join without a separator.
  const int take = reflen < kRefTextSize - end ? reflen : kRefTextSize - end;
  std::memcpy(text + end, refs, static_cast<size_t>(take));
  definecmdvars(doc);
  if (msgok()) settextvar(doc, &gwork->parsedcmd.varnames[0], 1, text, end + take);
}

void addtempcon(bool itemform, const zconrec& rec) {
  zextendrec* node = nullptr;
  newextendrec(&node);
  node->item = conitemof(rec);
  // These defaults stay for constructions made from points and keywords; only a reference form
  // replaces them.
  node->number = 0;
  node->text = nullptr;
  if (itemform) {
    int v = 0, s = 0;
    freeref(0, &v, &s);
    int16_t number = 0;
    if (v > 0) getkeyhundredths(v, &number);
    // A number that cannot be read does not stop the command; the record then keeps 0.
    clearmsg();
    node->number = number;
    if (s > 0) {
      int length = 0;
      const char* text = cmdtextslot(s, &length);
      setlongstr(&node->text, text, length);
    }
  }
  // The geometry is worked out from the finished item, so it includes any offset.
  zconline con = conlineofitem(ascon(node->item));
  zgeomline g{};
  icongeomline_impl(&con, &g);
  node->line = g;
  hintredrawall();
}

}  // namespace

void cmdconstruct() {
  zview_tag* view = getcurview();
  const bool extend = gwork->parsedcmd.cmdcode == VERB_EXTEND;
  // EXTEND without anything after it removes the temporary constructions. This comes before the
  // test for a document, so it ends quietly when nothing is open.
  if (extend && gwork->parsedcmd.valuecount == 0 && gwork->parsedcmd.textcount == 0 && !anykeyword()) {
    if (view != nullptr && view->extlist1 != nullptr) {
      freeextendlist(&view->extlist1);
      hintredrawall();
    }
    return;
  }
  if (view == nullptr || getcurdoc() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Temporary constructions belong to the view and do not change the design, so EXTEND opens no
  // undo step.
  if (!extend) openundostep(getcurdoc());
  zconrec rec{};
  rec.type = constructiontype();
  if (!msgok()) return;
  bool itemform = false;
  if (haskey(KEY_THROUGH)) throughform(&rec);
  else if (haskey(KEY_NEAR)) nearform(&rec);
  else readconkeys(&rec, &itemform);
  // The offset works on the finished record and therefore applies to all the forms alike.
  if (msgok() && (haskey(KEY_OFFSET) || haskey(KEY_OFFSET2))) offsetcon(&rec);
  if (!msgok()) return;
  if (extend) addtempcon(itemform, rec);
  else putconstrline(rec);
  // For a circle this is the centre, for a line the point that defines it, both after the offset.
  if (msgok() && haskey(KEY_CP)) view->lastpoint = rec.point;
}

namespace {

// Adds the lines one by one, or as one sub-section named by the prefix with
// ITEMREF.
void addconlines(const zconrec* recs, int count, const char* prefix) {
  if (!msgok() || count <= 0) return;
  if (!haskey(KEY_ITEMREF)) {
    // Room is checked for the whole row at once. If it sets a message, the loop places nothing,
    // not even a first part of the row.
    checknumberroom(count);
    for (int i = 0; i < count && msgok(); ++i) putconstrline(recs[i]);
    return;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // All lines go into one list, so that they are placed and undone as a single sub-section.
  for (int i = 0; i < count; ++i) appenditemtail(conitemof(recs[i]), &head, &tail);
  const int number = placedrefnumber();
  zitemtree* section = additematcurrent(0, prefix, head, 0, 1);
  if (section == nullptr || !msgok() || number == 0) return;
  if (zdoc_tag* doc = getcurdoc()) {
    zenviron where{};
    initenviron(doc, section, &where);
    undorecordenvitem(doc, &where, number);
  }
}

// Two parts when TIMES is not given, which for an angle means its bisector.
int16_t partcount() {
  int16_t n = 2;
  if (haskey(KEY_TIMES)) getkeycount(valueat(KEY_TIMES, 0), &n);
  return n;
}

// Turns counterclockwise by an angle in radians: (1, 0) turned a quarter becomes (0, 1).
zcoord_tag turned(zcoord_tag v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void cmdconangle() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  const int16_t n = partcount();
  if (!msgok()) return;
  if (n < 2) {
    setmsg("UIDINV");
    return;
  }
  const int16_t type = constructiontype();
  if (!msgok()) return;
  zgeomline g1{}, g2{};
  bool c1 = false, c2 = false;
  if (!freerefgeom(0, &g1, &c1) || !freerefgeom(1, &g2, &c2)) return;
  if (g1.radius >= 0.0f || g2.radius >= 0.0f) {
    setmsg("UIDLIN");
    return;
  }
  zcoord_tag u1 = unitvec({g1.endx - g1.startx, g1.endy - g1.starty});
  zcoord_tag u2 = unitvec({g2.endx - g2.startx, g2.endy - g2.starty});
  // The cross product of two unit vectors is the sine of the angle between them, so a value near
  // zero means parallel.
  const float c = u1.x * u2.y - u1.y * u2.x;
  zcoord_tag crossing{0.0f, 0.0f};
  int count = 0;
  if (std::fabs(c) > 0.008726645f) {
    // The carriers of two straight lines cross once when not parallel.
    const float t = ((g2.startx - g1.startx) * u2.y - (g2.starty - g1.starty) * u2.x) / c;
    // For a line from (0, 0) along x and one from (5, -5) along y, the cross product is 1, t is 5
    // and the crossing (5, 0).
    crossing = {g1.startx + u1.x * t, g1.starty + u1.y * t};
    count = 1;
  }
  const int lines = n - 1;
  std::vector<zconrec> recs(static_cast<size_t>(lines));
  if (count == 1) {
    // The angle below carries no sign, and the lines are laid out counterclockwise from the first
    // one. Turning the second direction round makes that the right way to go.
    if (c < 0.0f) u2 = {-u2.x, -u2.y};
    const float dot = u1.x * u2.x + u1.y * u2.y;
    // Rounding can push the product just past 1, where acos has no result, so it is clamped.
    const float phi = std::acos(dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot));
    zcoord_tag d = u1;
    for (int i = 0; i < lines; ++i) {
      // Each line is turned on from the one before. A right angle in three parts gives lines at 30
      // and 60 degrees.
      d = turned(d, phi / n);
      recs[i] = zconrec{type, 0, crossing, unitvec(d)};
    }
  } else {
    const zcoord_tag s1{g1.startx, g1.starty}, s2{g2.startx, g2.starty};
    for (int i = 0; i < lines; ++i) {
      const float t = static_cast<float>(i + 1) / n;
      // Parallel lines have no crossing, so the points are spread evenly between the two starts:
      // four parts give a quarter, a half and three quarters.
      const zcoord_tag p{s1.x + (s2.x - s1.x) * t, s1.y + (s2.y - s1.y) * t};
      recs[i] = zconrec{type, 0, p, unitvec({u1.x + (u2.x - u1.x) * t, u1.y + (u2.y - u1.y) * t})};
    }
  }
  addconlines(recs.data(), lines, "CONA");
}

void cmdcondivide() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  const int16_t n = partcount();
  if (!msgok() || n < 2) return;
  const int16_t type = constructiontype();
  if (!msgok()) return;
  const zkeyslot& free = keyslot(kFreeValuesKey);
  // Room for one line per part. A full circle needs them all, other shapes one fewer, which is why
  // lines is counted separately.
  std::vector<zconrec> recs(static_cast<size_t>(n));
  const int maxlines = n;
  int lines = 0;
  if (free.textcount == 0 && free.valuecount >= 4) {
    zcoord_tag p1{}, p2{};
    readvaluelength(kFreeValuesKey, free.firstvalue, &p1.x);
    readvaluelength(kFreeValuesKey, free.firstvalue + 1, &p1.y);
    readvaluelength(kFreeValuesKey, free.firstvalue + 2, &p2.x);
    readvaluelength(kFreeValuesKey, free.firstvalue + 3, &p2.y);
    if (!msgok()) return;
    const zcoord_tag d{p2.x - p1.x, p2.y - p1.y};
    if (veclen(d) < kTol) return;
    // The lines stand square to the connection. From (0, 0) to (10, 0) in five parts they run
    // upwards at x = 2, 4, 6 and 8.
    const zcoord_tag dir = unitvec({-d.y, d.x});
    for (int i = 1; i < n && lines < maxlines; ++i) {
      const float t = static_cast<float>(i) / n;
      recs[lines++] = zconrec{type, 0, {p1.x + d.x * t, p1.y + d.y * t}, dir};
    }
  } else {
    zgeomline g{};
    bool construction = false;
    if (!freerefgeom(0, &g, &construction)) return;
    const bool arc = g.radius >= 0.0f;
    const bool full = arc && g.length >= 2.0f * kPi * g.radius - kTol;
    // On a full circle the last dividing point falls on the start and is needed: four parts take
    // four lines. An open shape has no line at its end.
    const int last = full ? n : n - 1;
    for (int i = 1; i <= last && lines < maxlines; ++i) {
      zcoord_tag p{};
      ipointonline_impl(&g, g.length * static_cast<float>(i) / n, &p);
      zcoord_tag dir;
      if (arc) {
        dir = unitvec({p.x - g.centrex, p.y - g.centrey});
        // Points away from the centre on a counterclockwise arc and towards it on a clockwise one,
        // so the direction is to the right of travel in both cases.
        if (g.sweep <= 0.0f) dir = {-dir.x, -dir.y};
      } else {
        const zcoord_tag d{g.endx - g.startx, g.endy - g.starty};
        // Also to the right of travel, to match the arcs.
        dir = unitvec({d.y, -d.x});
      }
      recs[lines++] = zconrec{type, 0, p, dir};
    }
  }
  addconlines(recs.data(), lines, "COND");
}

void cmdtrimcon() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  if (!haskey(KEY_POSITION)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag p{};
  readpoint(KEY_POSITION, &p);
  if (!msgok()) return;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int v = 0, s = 0;
  freeref(0, &v, &s);
  if (v == 0) {
    setmsg("UIDMIS");
    return;
  }
  zenviron env{};
  zitem* copy = nullptr;
  getkeysecref(v, s, true, &copy, &env);
  if (!msgok()) return;
  if (copy == nullptr) {
    setmsg("UILNEX");
    return;
  }
  // Noted now, because the copy may be deleted before the number is needed again.
  const int number = ashdr(copy)->itemnum;
  zitem* made = nullptr;
  const bool fromcon = copy->type == ITEM_CONLINE;
  if (fromcon) {
    const zconline con = conlineofitem(ascon(copy));
    zgeomline g{};
    icongeomline_impl(&con, &g);
    allocitem(&made, ITEM_LINE);
    zlineitem* line = asline(made);
    line->geom = g;
    line->typecode = doc->drawdefaults.linetype;
    line->pointage = doc->drawdefaults.pointage;
  } else if (copy->type == ITEM_LINE) {
    // A drawn line's copy becomes the new line itself. Clearing the pointer keeps it from being
    // deleted below.
    made = copy;
    copy = nullptr;
  } else {
    ideleteitem_impl(&copy);
    setmsg("UILDAT");
    return;
  }
  if (copy != nullptr) ideleteitem_impl(&copy);
  zlineitem* line = asline(made);
  // Up to here only the copy has been worked on, so a failed trim leaves the design unchanged.
  setgeomlineend(1, &p, &line->geom);
  if (!msgok()) {
    ideleteitem_impl(&made);
    return;
  }
  undosaveitem(doc, &env, number);
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF) {
    ideleteitem_impl(&made);
    setmsg("UILNEX");
    return;
  }
  // The new line takes over the old number, so that the undo record below finds it in the same
  // place.
  line->itemnum = static_cast<uint16_t>(number);
  // The trimming point was given in the command's coordinates. The line must go back to the
  // section's own before it is stored there.
  if (env.hastransform) invtransitemlist(&env.transform, made);
  // The old item is erased from the display before it is deleted, since the erasing still needs
  // it.
  eraseenvitem(&env, node->item);
  ideleteitem_impl(&node->item);
  node->item = made;
  if (fromcon) {
    resetitembridges(doc, made);
    // The leaf now holds a drawn line and must no longer be marked as holding a construction.
    node->hasconstr = 0;
  }
  // The leaf's extent has to be right before updateancestors carries the change upwards.
  itemextent(doc, made, 0, &node->extent);
  updateancestors(node);
  echoenvitem(&env, made);
  undorecordenvitem(doc, &env, number);
  view->lastpoint = p;
  view->lastangle = ifinishang_impl(&asline(made)->geom);
}

// CHAnge of a construction item: TYPe, and the centre and radius of a
// counterclockwise circle.
void changekind9(zitem* item) {
  if (item == nullptr || item->type != ITEM_CONLINE) return;
  zconitem* c = ascon(item);
  if (haskey(KEY_TYPE)) {
    // Read into a local value, so a failed read leaves the item's type as it was.
    int16_t type = c->typecode;
    getkeyint(valueat(KEY_TYPE, 0), &type);
    if (!msgok()) {
      unparsekeyword(KEY_TYPE, unit());
      return;
    }
    c->typecode = type;
  }
  if (haskey(KEY_CENTER)) {
    if (c->kind != 1) {
      setmsg("UILCIR");
      return;
    }
    zcoord_tag centre{};
    readpoint(KEY_CENTER, &centre);
    if (!msgok()) return;
    // The vector is relative to the centre, so the circle moves without changing its size.
    c->point = centre;
  }
  if (haskey(KEY_RADIUS) || haskey(KEY_DIAMETER)) {
    if (c->kind != 1) {
      setmsg("UILCIR");
      return;
    }
    float r = 0.0f;
    if (haskey(KEY_RADIUS)) {
      readvaluelength(KEY_RADIUS, valueat(KEY_RADIUS, 0), &r);
    } else {
      readvaluelength(KEY_DIAMETER, valueat(KEY_DIAMETER, 0), &r);
      r *= 0.5f;
    }
    if (!msgok()) return;
    const float len = veclen(c->vector);
    // A circle of no size gets its start straight below the centre. Otherwise the vector is
    // scaled: (3, 4) with radius 10 becomes (6, 8).
    if (len <= kTol) c->vector = {0.0f, -r};
    else c->vector = {c->vector.x * r / len, c->vector.y * r / len};
  }
}

// The reader itself sits in the unnamed namespace, so code in other source files reaches it
// through this name.
bool readthroughelements(int* n, ztanelem elems[2]) { return readthroughelems(n, elems); }
