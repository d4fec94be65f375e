// DIStance, ANGle, RADius, DIAmeter and ANGLEOFFD: measure the design and add
// a dimension item at the current item position. Skipped dimension failures
// (no item, zero, no arc, short, not parallel) are forgiven by the engine.
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/geom/points.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/resultitems.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/propdefaults.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/style/dimlayout.h"
#include "core/style/dimsettings.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "korvid/viewmarkers.h"

namespace {

// Measures between lines, points and arcs and turns the result into a dimension item. dimensioncmd
// makes a record with the document's defaults, and the verb selects the function that fills in its
// points, value and text position. That function reads its ends through shared helpers, which
// report trouble through the global message, so each step checks it before going on. Only a record
// that is still without error gets its layout, an undo step and a place in the document; otherwise
// it is deleted. The handler finally clears the errors that may be skipped.
constexpr float kTol = 0.005f;
// A last angle at or above this in the view means that there is no last line to measure from.
constexpr float kUndefinedAngle = 1e10f;

// One end of a measurement. When line is false only the points count and dir stays zero, so dir
// may be used for direction only after checking line.
struct zdimend {
  bool line = false;
  bool construction = false;
  zcoord_tag point{};
  zcoord_tag dir{};     // the line's unit normal
  zcoord_tag ext{};     // extension point
};

float unit() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

bool metricdoc(const zdoc_tag* doc) { return doc->unitscale <= 1.0f; }

// Metric and other documents keep separate dimension sizes. A size under the tolerance counts as
// unset and gives way to the general text size.
float doctextsize(const zdoc_tag* doc) {
  const zdimprops& d = doc->propdefaults.dim;
  const float s = metricdoc(doc) ? d.msize : d.size;
  return s >= kTol ? s : doc->drawdefaults.textsize;
}

// Sign is dropped, so a negative SIZE works like a positive one. The key reader may leave an
// error, which the caller has to check.
float textsizeofcommand(const zdoc_tag* doc) {
  float size = doctextsize(doc);
  if (haskey(KEY_SIZE)) getkeylength(KEY_SIZE, unit(), &size);
  return std::fabs(size);
}

// Turns a position counted from 1 into an index among the command's values, or 0 when there is
// none. With firstvalue 7 and three values, 2 gives 8 and 4 gives 0. The readers of ends take 0 as
// a missing value.
int freevalue(int i) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  return i >= 1 && i <= slot.valuecount ? slot.firstvalue + i - 1 : 0;
}

int freetext(int i) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  return i >= 1 && i <= slot.textcount ? slot.firsttext + i - 1 : 0;
}

int freecount() { return keyslot(kFreeValuesKey).valuecount; }

// A TRY body clears the document's trap flag while it runs.
bool intry() { return getdoctrapflag(getcurdoc()) == 0; }

// The record every dimension starts from: the document's text settings and
// font, the units of the document.
zdimitem* newdimrec(zdoc_tag* doc, int kind) {
  zitem* item = nullptr;
  allocitem(&item, kind);
  zdimitem* d = asdim(item);
  d->pts.kind = static_cast<int16_t>(kind);
  const zdimprops& defaults = doc->propdefaults.dim;
  d->cell.size = doctextsize(doc);
  // The default rotation is in degrees and becomes radians, 90 giving about 1.5708. The value 999
  // gives 0.
  d->cell.angle = defaults.rot == 999.0f ? 0.0f : defaults.rot * 0.017453290f;
  int16_t font = kFallbackFontNumber;
  findfontnumber(doc, defaults.fontfile, defaults.fontname, &font);
  // The fallback number set above stands if the search stores none. Any message is wiped here, so
  // this must not be called while an error is pending.
  clearmsg();
  d->typecode = font;
  dimheadtype(d) = defaults.headtype;
  dimheadclass(d) = defaults.headsize;
  dimswidth(d) = metricdoc(doc) ? defaults.mwidth : defaults.width;
  dimpostype(d) = defaults.postype;
  dimunits(d) = kind == ITEM_DIM2 ? 0 : (metricdoc(doc) ? 2 : 1);
  return d;
}

// The measured length in the dimension's units.
float inunits(zdoc_tag* doc, float length) {
  // Converts an internal length, multiplied by the scale obtained for the item reference. Messages
  // from that lookup are dropped, so earlier errors must be handled before the call.
  float scale = 1.0f;
  if (haskey(KEY_ITEMREF)) scale = itemrefdetailscale(doc);
  clearmsg();
  int16_t type = 0;
  if (haskey(KEY_UNITTYPE)) {
    getkeyint(keyslot(KEY_UNITTYPE).firstvalue, &type);
    if (!msgok()) return 0.0f;
  }
  // Types 5 to 8 measure like 1 to 4. Type 7 becomes 3, so a length of 50.8 is divided by 25.4 and
  // gives 2. Without the keyword type stays 0 and the document's own unit is used.
  if (type > 4) type = static_cast<int16_t>(type - 4);
  const float factor = type == 1 || type == 3 ? 25.4f : (type == 2 || type == 4 ? 1.0f : doc->unitscale);
  return length * scale / factor;
}

// A line end of the reference in value v and text slot s.
void readlineend(int v, int s, zdimend* end) {
  zgeomline g{};
  bool construction = false;
  if (v == 0) {
    setmsg("UIDMIS");
    return;
  }
  getkeyitemgeom(v, s, &g, &construction);
  if (!msgok()) return;
  // Straight lines carry a negative radius, so zero or more means an arc, which cannot serve as a
  // line end.
  if (g.radius >= 0.0f) {
    setmsg("UILLIN");
    return;
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float length = std::sqrt(dx * dx + dy * dy);
  end->construction = construction;
  // A line under 0.1 has no dependable direction. Outside a TRY body that is an error. Inside one,
  // the end becomes a plain point at the line's start, and the temporary point added for it is
  // noticed by dimensioncmd.
  if (length < 0.1f && !construction) {
    if (!intry()) {
      setmsg("UILSHT");
      return;
    }
    end->point = end->ext = zcoord_tag{g.startx, g.starty};
    addtemppoint(1, &end->point);
    return;
  }
  end->line = true;
  if (construction) {
    // An infinite construction line: its point and direction as given.
    end->point = zcoord_tag{g.startx, g.starty};
  } else {
    end->point = zcoord_tag{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
  }
  // The direction turned by a quarter: a line from (0, 0) to (10, 0) gives (0, -1). A construction
  // line of zero length gets (0, 1) in place of a division by zero.
  end->dir = length > 0.0f ? zcoord_tag{dy / length, -dx / length} : zcoord_tag{0.0f, 1.0f};
  end->ext = end->point;
}

void readpointend(int v, zdimend* end) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  // A point takes two consecutive values, so the second must also lie within the slot. With values
  // 7 to 9, a point starting at 9 is reported as missing.
  if (v == 0 || v + 1 > slot.firstvalue + slot.valuecount - 1) {
    setmsg("UIDMIS");
    return;
  }
  const float u = unit();
  getvaluelength(v, &end->point.x, u);
  if (msgok()) getvaluelength(v + 1, &end->point.y, u);
  end->ext = end->point;
}

// The view's last line: its end, normal and start.
void readlastline(zdimend* end) {
  const zview_tag* view = getcurview();
  if (view == nullptr || view->lastangle >= kUndefinedAngle) {
    setmsg("UIDMIS");
    return;
  }
  const float d = view->lastangle;
  end->line = true;
  end->point = view->lastpoint;
  // This normal points the opposite way from the one in readlineend. That does no harm: parallel
  // ignores the sign, and distances are taken as absolute values.
  end->dir = zcoord_tag{-std::sin(d), std::cos(d)};
  end->ext = zcoord_tag{view->lastpoint.x - view->curlength * std::cos(d),
                        view->lastpoint.y - view->curlength * std::sin(d)};
}

// End 1 or 2 in the given mode (the kinds of the two ends).
void readdimend(int which, int mode, zdimend* end) {
  // Modes from 2 up name both ends: 2 is line and line, 3 point and line, 4 line and point, 5
  // point and point. In modes 0 and 1 one end is written, a line or a point, and the other is the
  // view's last line or the horizontal or vertical reference.
  const bool horver = haskey(KEY_HORIZONTAL) || haskey(KEY_VERTICAL);
  if (which == 1 || mode < 2) {
    bool line;
    if (mode > 1) line = mode % 2 == 0;
    else if (horver || which == 2) line = mode == 0;
    else {
      readlastline(end);
      return;
    }
    if (line) readlineend(freevalue(1), freetext(1), end);
    else readpointend(freevalue(1), end);
    return;
  }
  if (mode == 2 || mode == 3) {
    // The value index follows from what end 1 used up, one value for a line and two for a point.
    // In mode 3 the point takes values 1 and 2 but no text, so the line is value 3 with text slot
    // 1.
    if (mode == 3) readlineend(freevalue(3), freetext(1), end);
    else readlineend(freevalue(2), freetext(2), end);
  } else if (mode == 5) {
    readpointend(freevalue(3), end);
  } else {
    readpointend(freevalue(2), end);
  }
}

bool parallel(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x * b.y - a.y * b.x) < kTol; }

// A horizontal or vertical reference end through the point of its keyword.
bool readreference(zdimend* end) {
  const int k = haskey(KEY_HORIZONTAL) ? KEY_HORIZONTAL : KEY_VERTICAL;
  zcoord_tag p{};
  getkeypoint(k, unit(), &p);
  if (!msgok()) return false;
  end->line = true;
  end->point = end->ext = p;
  // The normal is stored, as for any line end: a horizontal reference has (0, 1), a vertical one
  // (1, 0).
  end->dir = k == KEY_HORIZONTAL ? zcoord_tag{0.0f, 1.0f} : zcoord_tag{1.0f, 0.0f};
  return true;
}

void distancedim(zdoc_tag* doc, zdimitem* d, bool construction[2]) {
  const int count = freecount();
  int16_t mode = 0;
  // The last free value is the mode, not a measured end. Without free values it stays 0.
  if (count > 0) getkeyint(freevalue(count), &mode);
  if (!msgok()) return;
  bool at = haskey(KEY_AT);
  zcoord_tag dir{1.0f, 0.0f};
  if (at) {
    float a = 0.0f;
    getkeyangle(KEY_AT, unit(), &a);
    if (!msgok()) return;
    dir = zcoord_tag{std::cos(a), std::sin(a)};
  }
  zdimend e1, e2;
  readdimend(1, mode, &e1);
  // Without a second end the horizontal or vertical through the keyword's
  // point is measured to.
  if (msgok() && mode < 2 && (haskey(KEY_HORIZONTAL) || haskey(KEY_VERTICAL))) readreference(&e2);
  else if (msgok()) readdimend(2, mode, &e2);
  if (!msgok()) return;
  construction[0] = e1.construction;
  construction[1] = e2.construction;
  // The measuring direction comes from AT if given, else from the normal of the first line end,
  // else from the second, else from one point to the other. A line end that is not square to that
  // direction is refused, because its distance would vary along the line.
  if (e1.line) {
    if (at && !parallel(e1.dir, dir)) {
      setmsg("UINPLL");
      return;
    }
    if (!at) dir = e1.dir;
    if (e2.line && !parallel(e2.dir, dir)) {
      setmsg("UINPLL");
      return;
    }
  } else if (e2.line) {
    if (at && !parallel(e2.dir, dir)) {
      setmsg("UINPLL");
      return;
    }
    if (!at) dir = e2.dir;
  } else if (!at) {
    const float dx = e2.point.x - e1.point.x, dy = e2.point.y - e1.point.y;
    const float l = std::sqrt(dx * dx + dy * dy);
    dir = l > 0.0f ? zcoord_tag{dx / l, dy / l} : zcoord_tag{1.0f, 0.0f};
  }
  const zcoord_tag p1 = e1.point;
  // Signed distance of the second end along dir; p2 is its projection. From (0, 0) to (3, 4) along
  // (1, 0), h is 3 and p2 is (3, 0). Without AT dir is (0.6, 0.8) and h is 5.
  const float h = (e2.point.x - p1.x) * dir.x + (e2.point.y - p1.y) * dir.y;
  const zcoord_tag p2{p1.x + h * dir.x, p1.y + h * dir.y};
  const float value = std::fabs(h);
  int16_t postype = dimpostype(d);
  if (haskey(KEY_POSTYPE)) getkeyint(keyslot(KEY_POSTYPE).firstvalue, &postype);
  if (!msgok()) return;
  // A distance of zero is an error except with position type 2.
  if (value < kTol && postype != 2) {
    setmsg("UIDZER");
    return;
  }
  d->value = inunits(doc, value);
  zdimpoints& p = d->pts;
  p.a = p1;
  p.b = p2;
  p.g = e1.ext;
  p.h = e2.ext;
  // At zero distance the first extension point is moved 2.2 text sizes square to dir, so that it
  // no longer falls together with the measured point.
  if (value < kTol) p.g = zcoord_tag{p1.x - 2.2f * d->cell.size * dir.y, p1.y + 2.2f * d->cell.size * dir.x};
  setdimtextpos(d, zcoord_tag{p1.x + h / 2 * dir.x, p1.y + h / 2 * dir.y});
}

void angledim(zdoc_tag* doc, zdimitem* d, int firstref, bool construction[2]) {
  const bool hor = haskey(KEY_HORIZONTAL), ver = haskey(KEY_VERTICAL);
  const int count = freecount();
  if (hor && ver) {
    setmsg("UIDSUR");
    return;
  }
  if ((hor || ver) && count > 1 && firstref == 0) {
    setmsg("UIDSUR");
    return;
  }
  if (!hor && !ver && count == 0) {
    setmsg("UIDMIS");
    return;
  }
  zdimend e1, e2;
  // A single reference without HORIZONTAL or VERTICAL is measured against the view's last line,
  // which is mode 0. Otherwise mode 2 reads lines, and the keyword, if present, supplies the
  // second.
  const int mode = count == 1 && !(hor || ver) ? 0 : 2;
  if (firstref != 0) readlineend(firstref, freetext(1), &e1);
  else readdimend(1, mode, &e1);
  if (!msgok()) return;
  if (hor || ver) readreference(&e2);
  else readdimend(2, mode, &e2);
  if (!msgok()) return;
  construction[0] = e1.construction;
  construction[1] = e2.construction;
  // Parallel lines have no vertex. A short line that readlineend reduced to a point under TRY is
  // also turned away here, as it has no direction.
  if (!e1.line || !e2.line || parallel(e1.dir, e2.dir)) {
    setmsg("UIDZER");
    return;
  }
  d->pts.a = d->pts.g = e1.point;
  d->pts.b = d->pts.h = e2.point;
  angledimfromlines(e1.dir, e2.dir, textsizeofcommand(doc), false, false, false, d);
  (void)doc;
}

void radiusdim(zdoc_tag* doc, zdimitem* d) {
  const float a = 2.2f * textsizeofcommand(doc);
  if (!msgok()) return;
  zgeomline g{};
  bool construction = false;
  if (freecount() == 0) {
    setmsg("UIDMIS");
    return;
  }
  getkeyitemgeom(freevalue(1), freetext(1), &g, &construction);
  if (!msgok()) return;
  if (g.radius < 0.0f) {
    setmsg("UILARC");
    return;
  }
  if (g.length < 0.1f && !construction) {
    setmsg("UIDZER");
    return;
  }
  const zcoord_tag c{g.centrex, g.centrey};
  const float start = std::atan2(g.starty - c.y, g.startx - c.x);
  // A construction circle is taken as the full turn, so any wanted angle fits. An arc keeps its
  // signed sweep, which puts mid halfway along it in either sense.
  const float sweep = construction ? 6.2831853f : g.sweep;
  const float mid = start + sweep / 2;
  float angle = mid;
  bool given = false;
  float wanted = 0.0f;
  if (haskey(KEY_AT)) {
    getkeyangle(KEY_AT, unit(), &wanted);
    given = msgok();
  } else if (haskey(KEY_EXTEND)) {
    zcoord_tag p{};
    getkeypoint(KEY_EXTEND, unit(), &p);
    given = msgok();
    wanted = std::atan2(p.y - c.y, p.x - c.x);
  }
  if (!msgok()) return;
  if (given) {
    const float reach = std::fabs(sweep) / 2 + 1e-5f;
    auto within = [&](float t) {
      // The remainder brings the difference into half a turn either way, so angles that differ by
      // whole turns compare as equal.
      const float diff = std::remainder(t - mid, 6.2831853f);
      return std::fabs(diff) <= reach;
    };
    // If the wanted angle misses the arc, the opposite side is tried, and failing that the middle
    // stays. On an arc from 0 to 90 degrees, 60 is used as it is, 200 becomes 380, which is 20,
    // and 150 falls back to 45.
    if (within(wanted)) angle = wanted;
    else if (within(wanted + 3.1415927f)) angle = wanted + 3.1415927f;
  }
  const zcoord_tag u{std::cos(angle), std::sin(angle)};
  const float r = g.radius;
  const zcoord_tag onarc{c.x + r * u.x, c.y + r * u.y};
  zdimpoints& p = d->pts;
  p.h = c;
  p.b = onarc;
  const bool diameter = d->type == ITEM_DIM4;
  // With CENTER the dimension line runs inside: from the arc back to the centre for a radius, or
  // across to the opposite side for a diameter, with the text at its middle.
  if (haskey(KEY_CENTER)) {
    const float back = diameter ? 2 * r : r;
    p.g = c;
    p.a = zcoord_tag{onarc.x - back * u.x, onarc.y - back * u.y};
    setdimtextpos(d, zcoord_tag{(p.a.x + onarc.x) / 2, (p.a.y + onarc.y) / 2});
  } else {
    zcoord_tag t{std::cos(d->cell.angle), std::sin(d->cell.angle)};
    // The leader's last stretch follows the text angle but is turned round if it would lead back
    // towards the arc, so the text ends up outside.
    if (u.x * t.x + u.y * t.y < 0.0f) t = zcoord_tag{-t.x, -t.y};
    p.g = zcoord_tag{onarc.x + a * u.x, onarc.y + a * u.y};
    p.a = zcoord_tag{p.g.x + a * t.x, p.g.y + a * t.y};
    setdimtextpos(d, p.a);
  }
  d->value = inunits(doc, diameter ? 2 * r : r);
}

// The apex of the arc of the view's section that carries a line on
// tangentially from its end e (direction u): the arc's end tangents meet on
// the line's carrier, ahead of e. Only arcs short enough for the apex to
// lie near them count.
bool tangentapexarc(zcoord_tag e, zcoord_tag u, zcoord_tag* apex) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) return false;
  bool found = false;
  foreachsectionentry(view->workenv.node, [&](zitemtree* n) {
    // Cheap tests on the stored item come first, so that a copy is made just for arcs. After the
    // first hit the remaining entries are passed over.
    if (found || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
    if (asline(n->item)->geom.radius <= 0.0f) return;
    zitem* copy = nullptr;
    copysectionitem(&view->workenv, n->firstnum, &copy);
    if (!msgok() || copy == nullptr) {
      // An entry that cannot be copied is skipped and its message dropped, so that the search does
      // not make the dimension fail.
      clearmsg();
      idelitemlist_impl(&copy);
      return;
    }
    const zgeomline g = asline(copy)->geom;
    idelitemlist_impl(&copy);
    // The limit is 162 degrees. Towards a half turn the end tangents become parallel and their
    // meeting point runs off to infinity.
    if (g.radius <= 0.0f || std::fabs(g.sweep) > 2.8274334f) return;
    zcoord_tag a{};
    tangentapex(&g, &a);
    // Splits the way from e to the apex into parts along and across the line. With e (10, 0), u
    // (1, 0) and apex (15, 0) these are 5 and 0, which is a hit; an apex behind e gives a negative
    // along and is refused.
    const float along = (a.x - e.x) * u.x + (a.y - e.y) * u.y;
    const float across = (a.x - e.x) * u.y - (a.y - e.y) * u.x;
    if (std::fabs(across) < kTol && along > -kTol) {
      *apex = a;
      found = true;
    }
  });
  return found;
}

// The angle or offset of an angle-offset construction.
void angleoffdim(zdoc_tag* doc, zdimitem** slot, bool construction[2]) {
  zdimitem* d = *slot;
  if (!haskey(KEY_VARIABLE) || !(haskey(KEY_HORIZONTAL) || haskey(KEY_VERTICAL))) {
    setmsg("UIDMIS");
    return;
  }
  const zparsedcmd& pc = gwork->parsedcmd;
  if (pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  float v = 0.0f;
  getrealvar(&v, doc, &pc.varnames[0]);
  if (!msgok()) return;
  // The variable's sign picks the construction: zero or more is dimensioned as an angle, a
  // negative value as an offset.
  if (v >= 0.0f) {
    zdimend probe;
    // The probe is read just to rule out a construction line; angledim reads the same reference
    // again for the measurement.
    readlineend(freevalue(1), freetext(1), &probe);
    if (!msgok()) return;
    if (probe.construction) {
      setmsg("UILDAT");
      return;
    }
    angledim(doc, d, freevalue(1), construction);
    return;
  }
  zgeomline g{};
  bool isconstruction = false;
  if (freecount() == 0) {
    setmsg("UIDMIS");
    return;
  }
  getkeyitemgeom(freevalue(1), freetext(1), &g, &isconstruction);
  if (!msgok()) return;
  if (isconstruction) {
    setmsg("UILDAT");
    return;
  }
  zdimend ref;
  if (!readreference(&ref)) return;
  const zcoord_tag p = ref.point;
  zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  auto dist2 = [](zcoord_tag a, zcoord_tag b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };
  // After the swap e is the end farther from the reference point. The offset is taken there, or at
  // the apex of an arc that continues the line beyond it.
  if (dist2(s, p) > dist2(e, p)) std::swap(s, e);
  zcoord_tag q = e;
  const float length = std::sqrt(dist2(s, e));
  if (length > 0.0f) tangentapexarc(e, zcoord_tag{(e.x - s.x) / length, (e.y - s.y) / length}, &q);
  const bool vertical = haskey(KEY_VERTICAL);
  // A vertical reference is measured across in x, a horizontal one in y. With VERTICAL through (0,
  // 0) and q at (12, 30) the offset is 12 and pts.b becomes (0, 30).
  const float offset = vertical ? q.x - p.x : q.y - p.y;
  if (std::fabs(offset) < kTol) {
    setmsg("UIDZER");
    return;
  }
  // The offset is measured as a distance.
  zitem* item = *slot;
  // The angle record is replaced by one of the distance kind. The new pointer must go back through
  // slot, because the caller goes on to lay out and either insert or delete whatever it finds
  // there.
  ideleteitem_impl(&item);
  d = newdimrec(doc, ITEM_DIM1);
  *slot = d;
  zdimpoints& pts = d->pts;
  pts.a = q;
  pts.b = vertical ? zcoord_tag{q.x - offset, q.y} : zcoord_tag{q.x, q.y - offset};
  pts.g = q;
  pts.h = p;
  d->value = inunits(doc, std::fabs(offset));
  setdimtextpos(d, zcoord_tag{(pts.a.x + pts.b.x) / 2, (pts.a.y + pts.b.y) / 2});
}

bool needcurrentitem() {
  zview_tag* view = getcurview();
  if (view == nullptr || getcurdoc() == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  // Without an item reference or ITEM the dimension goes to the current position, which requires
  // numbering to be on in the view.
  if (!haskey(KEY_ITEMREF) && !haskey(KEY_ITEM) && view->numberingon == 0) {
    setmsg("UILCUR");
    return false;
  }
  return true;
}

}  // namespace

namespace {

void dimensioncmd() {
  if (!needcurrentitem()) return;
  zdoc_tag* doc = getcurdoc();
  doc->tempchanged = 0;  // only points added while the ends are read count
  const int verb = gwork->parsedcmd.cmdcode;
  int kind = ITEM_DIM1;
  if (verb == VERB_ANGLE) kind = ITEM_DIM2;
  else if (verb == VERB_RADIUS) kind = ITEM_DIM3;
  else if (verb == VERB_DIAMETER) kind = ITEM_DIM4;
  else if (verb == VERB_ANGLEOFFD) kind = ITEM_DIM2;
  // SIZE is tried before the record exists, so a bad value can return with nothing to free.
  if (haskey(KEY_SIZE)) {
    float size = 0.0f;
    getkeylength(KEY_SIZE, unit(), &size);
    if (!msgok()) return;
  }
  zdimitem* d = newdimrec(doc, kind);
  if (haskey(KEY_SIZE)) d->cell.size = textsizeofcommand(doc);
  // An end on a construction line has no length of its own: the layout
  // puts that extension line's foot next to the dimension line.
  bool construction[2] = {false, false};
  switch (verb) {
    case VERB_ANGLE: angledim(doc, d, 0, construction); break;
    case VERB_RADIUS:
    case VERB_DIAMETER: radiusdim(doc, d); break;
    case VERB_ANGLEOFFD: angleoffdim(doc, &d, construction); break;
    default: distancedim(doc, d, construction); break;
  }
  // Taken after the switch, since angleoffdim may have put another record into d.
  zitem* item = d;
  if (msgok()) {
    char style[8];
    applydimsettings(doc, d, 1, false, construction[0], construction[1], nullptr, dimfontstyle(style));
  }
  // A short line end read under a trap left a point in the temporary list:
  // the last one is the one this dimension used.
  const bool tempadded = doc->tempchanged != 0;
  doc->tempchanged = 0;
  // The record belongs to this function until putdimitem receives it, so an error in measuring or
  // layout deletes it here, before any undo step is opened.
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  if (tempadded) endtemppoints();
  openundostep(doc);
  putdimitem(doc, getcurview(), item);
}

}  // namespace

// No kind is passed on, because dimensioncmd takes the verb from the parsed command. Errors that
// skipdimensionerror does not accept stay set for whoever runs the command.
void cmdangle() {
  dimensioncmd();
  // Under a trap a dimension that cannot be made is passed over, so that a
  // file dimensioning many items goes on past the degenerate ones.
  if (!msgok() && skipdimensionerror(gwork->messagecode)) clearmsg();
}
