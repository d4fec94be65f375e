// Arrowheads, marks, extension lines, arrow items and plot groups.
#include "core/style/plotshapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"

namespace {

// The size of the turn only; headside gives it its sign, so the two sides of a head bend as mirror
// images.
constexpr float kArcSweep = 0.3775305f;

zcoord_tag add(zcoord_tag a, zcoord_tag b, float s) { return {a.x + s * b.x, a.y + s * b.y}; }

bool slimhead(int type) { return (type >= 0 && type <= 3) || type == 8 || type == 9; }
// Bit 1 closes types 2, 3, 6 and 7, and from 8 upwards every head is closed. Type 5 has bits 0 and
// 2 set, so it stays open.
bool closedhead(int type) { return (type & 2) != 0 || type >= 8; }

// One side from the tip to its end: straight, or an arc of radius 3|s|
// whose centre lies on the side's own side of the axis.
zlineitem* headside(zcoord_tag tip, zcoord_tag end, zcoord_tag centre, bool straight, int16_t rule, int16_t style) {
  if (straight) return newplotsegment(tip, end, rule, style);
  zgeomline g{};
  g.startx = tip.x;
  g.starty = tip.y;
  g.endx = end.x;
  g.endy = end.y;
  g.centrex = centre.x;
  g.centrey = centre.y;
  // The cross product tells which way the side turns about its centre. With the tip at the origin,
  // dir (1, 0), size 1 and a slim head, the first side has its centre near (0.08, 4.20) and its
  // end at (-1.1, 0.24); cr is about -4.6, so the sweep is negative. The second side mirrors this
  // and sweeps positively.
  const float cr = (tip.x - centre.x) * (end.y - centre.y) - (tip.y - centre.y) * (end.x - centre.x);
  g.radius = pointdistance(tip, centre);
  g.sweep = cr >= 0 ? kArcSweep : -kArcSweep;
  // The centre passed in is only approximate: in the example above it lies 4.20 from the tip but
  // 4.13 from the end. The ends and the sweep therefore have to be set before this call.
  fixarccentre(&g);
  return newplotline(g, rule, style);
}

}  // namespace

// Takes one item, not a chain: its next link is cut, so anything behind it would be lost. Null is
// ignored, which lets makearrowhead pass a blunt tip or back line that it did not make.
void zplotlist::add(zitem* item) {
  if (item == nullptr) return;
  item->next = nullptr;
  appenditemtail(item, &head, &tail);
}

void zplotlist::addlist(zitem* list) {
  while (list != nullptr) {
    // The link has to be read first, because add clears it.
    zitem* next = list->next;
    add(list);
    list = next;
  }
}

zgeomline straightgeom(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  makegeomline(&a, &b, &g);
  // A negative radius marks a straight line; trimtoarrow and makearrowitem take any radius from 0
  // up as an arc.
  g.radius = -1.0f;
  g.sweep = 0.0f;
  return g;
}

zlineitem* newplotline(const zgeomline& g, int16_t ruletype, int16_t style) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = ruletype;
  // groupplotitems later reads the style back from this field to choose the group of the line.
  l->pointage = style;
  l->geom = g;
  return l;
}

zlineitem* newplotsegment(zcoord_tag a, zcoord_tag b, int16_t ruletype, int16_t style) {
  return newplotline(straightgeom(a, b), ruletype, style);
}

zitem* makearrowhead(zcoord_tag tip, zcoord_tag dir, float size, int headtype, bool grouped, bool reverseside,
                     float swidth, int16_t ruletype, zplotlist* list) {
  const zcoord_tag p{-dir.y, dir.x};
  const bool slim = slimhead(headtype);
  const float k = slim ? 0.24f : 0.42f;
  const float c = slim ? 4.198575f : 3.5987785f;
  // For size 10 at the origin with dir (1, 0) the back lies at x = -11, and the ends at y = 2.4
  // and -2.4 for a slim head or 4.2 and -4.2 for a wide one.
  const zcoord_tag back = add(tip, dir, -1.1f * size);
  const zcoord_tag end1 = add(back, p, k * size);
  const zcoord_tag end2 = add(back, p, -k * size);
  const bool straight = (headtype & 1) != 0;
  const bool filled = grouped && headtype >= 8;
  const int16_t style = filled ? kStyleFilled : kStyleOutline;
  zcoord_tag start1 = tip, start2 = tip;
  zlineitem* blunt = nullptr;
  if (filled && !straight && 3.0f * std::fabs(size) > 0.005f) {
    // b is half the width of the blunt tip. Size 10 with a stroke of 0.5 gives max(0.8, 0.5) x
    // 0.25 = 0.2, so the two sides start 0.4 apart and the blunt segment joins them.
    const float b = std::max(0.08f * std::fabs(size), swidth) * 0.25f;
    start1 = add(tip, p, b);
    start2 = add(tip, p, -b);
    blunt = newplotsegment(start1, start2, ruletype, style);
  }
  const zcoord_tag base = add(tip, dir, 0.078141555f * size);
  zlineitem* side1 = headside(start1, end1, add(base, p, c * size), straight, ruletype, style);
  zlineitem* side2 = headside(start2, end2, add(base, p, -c * size), straight, ruletype, style);
  // Both sides were built from the tip outwards. Turning one round lets an unfilled thin head be
  // followed as one stroke, in to the tip along one side and out along the other.
  if (gwork->drawmode > 0 && !filled && swidth < 0.005f) reversegeomline(&(reverseside ? side2 : side1)->geom);
  zlineitem* backline = closedhead(headtype) ? newplotsegment(end1, end2, ruletype, style) : nullptr;
  list->add(side2);
  list->add(blunt);
  list->add(side1);
  // The back line has to stay the last item of the chain, since trimtoarrow finds it by walking to
  // the end.
  list->add(backline);
  return side2;
}

void makepointmark(zcoord_tag q, int16_t ruletype, float size, zplotlist* list) {
  const float h = 0.17f * size;
  const zcoord_tag pts[4] = {{q.x + h, q.y}, {q.x, q.y + h}, {q.x - h, q.y}, {q.x, q.y - h}};
  // The index wraps from 3 to 0, so the fourth segment closes the diamond.
  for (int i = 0; i < 4; ++i) list->add(newplotsegment(pts[i], pts[(i + 1) % 4], ruletype, kStyleFilled));
}

void makecrossmark(zcoord_tag q, int16_t ruletype, float size, zplotlist* list) {
  const float h = 0.4f * size;
  list->add(newplotsegment({q.x - h, q.y}, {q.x + h, q.y}, ruletype, kStylePlain));
  list->add(newplotsegment({q.x, q.y - h}, {q.x, q.y + h}, ruletype, kStylePlain));
}

// Expects the first item of a chain from makearrowhead, with nothing appended behind that head,
// and a segment whose end is at the tip. Open heads leave the segment as it is.
void trimtoarrow(const zitem* head, int headtype, zgeomline* segment) {
  if (!closedhead(headtype) || head == nullptr) return;
  const zitem* back = head;
  while (back->next != nullptr) back = back->next;
  if (back->type != ITEM_LINE) return;
  int16_t count = 0;
  zcoord_tag p1, p2;
  iintersect_impl(segment, &asline(back)->geom, &count, &p1, &p2);
  // No crossing, or two on an arc, gives no single place to cut, so the segment keeps its end.
  if (count != 1) return;
  zcoord_tag end{segment->endx, segment->endy};
  zcoord_tag to = p1;
  // With the tip at x = 0 and the back line crossed at x = -11, the segment ends at -8.8, so that
  // it overlaps the filled head by 2.2.
  if (headtype >= 8) to = {0.2f * end.x + 0.8f * p1.x, 0.2f * end.y + 0.8f * p1.y};
  segment->endx = to.x;
  segment->endy = to.y;
  if (segment->radius >= 0.0f) fixarccentre(segment);
  else segment->length = pointdistance({segment->startx, segment->starty}, to);
}

// u points from the foot to the dimension line, so the start normally overshoots e by a quarter of
// s. With e and f 20 apart and s = 4 the line begins 1 beyond e and is 21 long. The start and end
// may already be written when the result is false, so they count only on true.
bool extensionline(zdoc_tag* doc, int postype, zcoord_tag e, zcoord_tag f, float s, zcoord_tag* start,
                   zcoord_tag* end) {
  zcoord_tag u;
  float l;
  unitvecdist(f, e, &u, &l);
  if (l <= s / 2 + 0.005f) return false;
  *start = postype == 2 ? e : add(e, u, s / 4);
  *end = f;
  zdimpass* pass = dimpassof(doc);
  if (pass == nullptr) return true;
  zcoord_tag d;
  float len;
  unitvecdist(*start, *end, &d, &len);
  for (int i = 0; i < pass->ringcount; ++i) {
    const zextsegment& r = pass->ring[i];
    zcoord_tag rd;
    float rl;
    unitvecdist({r.x, r.y}, {r.x + r.dx, r.y + r.dy}, &rd, &rl);
    // Only lines running the same way match; the opposite direction is passed over even on the
    // same line.
    if (std::fabs(rd.x - d.x) > 0.005f || std::fabs(rd.y - d.y) > 0.005f) continue;
    const float across = (r.x - start->x) * -d.y + (r.y - start->y) * d.x;
    if (std::fabs(across) > 0.005f) continue;
    // a0 and a1 are the ends of the earlier line measured along the new one from its start. For a
    // new line of 21, an earlier one from 12 to 21 cuts it to 12. One that covers the start gives
    // a length of 0, and the test after the loop then drops the line.
    const float a0 = (r.x - start->x) * d.x + (r.y - start->y) * d.y;
    const float a1 = a0 + rl;
    if (a1 <= 0.0f || a0 >= len) continue;
    // The earlier line takes over from where it begins.
    len = std::max(0.0f, a0);
    *end = add(*start, d, len);
  }
  if (len <= s / 2) return false;
  zextsegment seg{start->x, start->y, end->x - start->x, end->y - start->y};
  if (pass->ringcount < kExtensionRing) {
    pass->ring[pass->ringcount++] = seg;
  } else {
    // A full ring is overwritten slot by slot, so only a limited number of drawn lines can shorten
    // later ones.
    pass->ring[pass->ringnext] = seg;
    pass->ringnext = static_cast<int16_t>((pass->ringnext + 1) % kExtensionRing);
  }
  return true;
}

void makearrowitem(const zgeomline& segment, zcoord_tag tip, int16_t ruletype, int heads, int headtype, float size,
                   float swidth, zplotlist* list) {
  auto one = [&](zcoord_tag from, zcoord_tag to, float sweep) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_ARROW);
    zarrowitem* a = asarrow(item);
    a->typecode = ruletype;
    a->start = from;
    a->end = to;
    // A head size of 0 makes arrowitemtolines draw the bare line.
    a->headsize = heads != 0 ? std::fabs(size) : 0.0f;
    a->width = swidth;
    a->sweep = sweep;
    a->headflags = headtype;
    list->add(item);
  };
  const zcoord_tag s{segment.startx, segment.starty}, e{segment.endx, segment.endy};
  const float sweep = segment.radius >= 0.0f ? segment.sweep : 0.0f;
  if (heads == 2) {
    zcoord_tag mid;
    ipointonline_impl(&segment, segment.length / 2, &mid);
    // The item to the start runs against the segment, so its half of the sweep changes sign: a
    // sweep of 0.6 gives -0.3 and 0.3.
    one(mid, s, -sweep / 2);
    one(mid, e, sweep / 2);
    return;
  }
  const bool tipatstart = pointdistance(tip, s) < pointdistance(tip, e);
  if (tipatstart) one(e, s, -sweep);
  else one(s, e, sweep);
}

void arrowitemtolines(const zarrowitem* arrow, bool grouped, float swidth, zplotlist* list) {
  zgeomline g{};
  if (std::fabs(arrow->sweep) < 1e-5f) g = straightgeom(arrow->start, arrow->end);
  else curvetogeomline(arrow, &g);
  const int16_t rule = arrow->typecode;
  if (arrow->headsize > 0.1f && g.length > 0.0f) {
    // The back of a head lies 1.1 sizes behind its tip, so this limit keeps it on the shaft: a
    // shaft of 8 allows a head of 5, reaching back 5.5.
    const float size = std::min(arrow->headsize, g.length / 1.6f);
    zcoord_tag at, dir;
    // The direction is taken a little before the tip, so on an arc the head follows the curve
    // where it lies, not the tangent at the very end.
    ipointonline_impl(&g, g.length - 0.35f * size, &at);
    itangentvec_impl(&g, &at, &dir);
    // The head gets a list of its own so that its back line is the last item when the shaft is
    // trimmed; the trimmed shaft then goes out ahead of it.
    zplotlist head;
    makearrowhead(arrow->end, dir, size, arrow->headflags, grouped, false, swidth, rule, &head);
    trimtoarrow(head.head, arrow->headflags, &g);
    list->add(newplotline(g, rule, kStylePlain));
    list->addlist(head.head);
    return;
  }
  list->add(newplotline(g, rule, kStylePlain));
}

zitem* groupplotitems(int sectioncode, int groupmode, float swidth, zitem** list) {
  // Section 34 gives 1034 and 2034 gives 1034 too; negative numbers and 991 give 1000.
  const int16_t code = static_cast<int16_t>(sectioncode < 0 || sectioncode == 991 ? 1000 : 1000 + sectioncode % 1000);
  // Filled lines form a class at any stroke width, while plain and outline lines need a width
  // above 0.005 and otherwise stay ungrouped. Items other than lines give -1, which ends an open
  // group.
  auto classof = [swidth](const zitem* it) {
    if (it->type != ITEM_LINE) return -1;
    const int style = asline(it)->pointage;
    if (style >= 2) return 3;
    if (style == 1 && swidth > 0.005f) return 2;
    if (style == 0 && swidth > 0.005f) return 1;
    return 0;
  };
  zplotlist out;
  auto opengroup = [&](int cls) {
    zitem* s = newsectionitem();
    zsectionitem* sec = assection(s);
    sec->typecode = code;
    sec->u.sub.strokecode = static_cast<int16_t>(cls == 3 ? 10 : cls == 2 ? 5 : 1);
    sec->u.sub.strokewidth = cls == 3 ? 0.0f : swidth;
    out.add(s);
  };
  auto closegroup = [&](uint16_t number) {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    static_cast<zsecenditem*>(e)->itemnum = number;
    out.add(e);
  };
  int open = 0;  // class of the open group, 0 none
  bool textopen = false;
  zitem* item = *list;
  *list = nullptr;
  while (item != nullptr) {
    zitem* next = item->next;
    const int cls = classof(item);
    const int want = cls < 0 ? 0 : cls;
    // A group is closed only when the class changes, so neighbours of one class share it, and the
    // old group ends before the next begins.
    if (want != open) {
      if (open > 0) closegroup(0);
      open = 0;
      if (want > 0) {
        opengroup(want);
        open = want;
      }
    }
    const bool text = item->type == ITEM_TEXT && groupmode == 2 && open == 0;
    if (text && !textopen) {
      zitem* s = newsectionitem();
      std::memcpy(assection(s)->name, "TEXTGROUP ", 10);
      out.add(s);
      textopen = true;
    } else if (!text && textopen) {
      closegroup(2999);
      textopen = false;
    }
    out.add(item);
    item = next;
  }
  if (textopen) closegroup(2999);
  if (open > 0) closegroup(0);
  *list = out.head;
  // The last item may be a group end rather than an item of the input; an empty list gives null.
  return out.tail;
}
