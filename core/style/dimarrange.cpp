// The automatic arrangement of generated dimensions: duplicates marked and
// deleted, text sizes kept within limits, rows of collinear dimensions
// stacked at a clearance from the drawing, texts slid off each other and
// off the drawing, extension lines shortened.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/dimchains.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimsettings.h"
#include "core/style/plotshapes.h"
#include "core/style/rulegeom.h"
#include "korvid/context.h"

namespace {

// Section class whose contents collect leaves out, so its dimensions stay put and its other items
// are no obstacles.
constexpr int16_t kHiddenClass = 99;

zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
zcoord_tag addv(zcoord_tag a, zcoord_tag d, float t) { return {a.x + d.x * t, a.y + d.y * t}; }
float dotv(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
float crossv(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
float len(zcoord_tag v) { return std::hypot(v.x, v.y); }
// The zero vector stays zero instead of being divided by its length, so dimensions with coinciding
// ends can pass through here.
zcoord_tag unitv(zcoord_tag v) {
  const float l = len(v);
  return l > 0.0f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0.0f, 0.0f};
}

zsize_tag growbox(zsize_tag e, float d) { return {e.xmin - d, e.xmax + d, e.ymin - d, e.ymax + d}; }
zsize_tag shiftbox(zsize_tag e, zcoord_tag d) { return {e.xmin + d.x, e.xmax + d.x, e.ymin + d.y, e.ymax + d.y}; }
bool meets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Whether the segment crosses the box (Liang-Barsky clip).
bool segmentinbox(zcoord_tag a, zcoord_tag b, const zsize_tag& box) {
  // A box shrunk by more than half its width or height turns inside out: 0 to 1 shrunk by 0.6 runs
  // from 0.6 to 0.4. Such a box is crossed by nothing.
  if (box.xmin > box.xmax || box.ymin > box.ymax) return false;
  float t0 = 0.0f, t1 = 1.0f;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.x - box.xmin, box.xmax - a.x, a.y - box.ymin, box.ymax - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so its position alone decides; the division below
    // would be by zero.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return false;
      continue;
    }
    // r is the fraction of the segment at which it meets the side: entering sides raise t0,
    // leaving sides lower t1. From (0,0) to (10,0) with a box from x 2 to 4, t0 becomes 0.2 and t1
    // 0.4, so the segment crosses; once t0 exceeds t1 it misses.
    const float r = q[i] / p[i];
    if (p[i] < 0.0f) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

// Working record of one distance dimension. The measured fields copy the state of the item and are
// refreshed by measure after a move; the move fields are set by preparemoves and survive that
// refresh.
struct zarrange {
  zdimitem* dim;
  zitemtree* leaf;
  zitemtree* section;
  zcoord_tag basetext, basea, baseb;
  zsize_tag textbox;   // text cell extent
  zsize_tag extent;    // item extent
  zcoord_tag dir;      // along the dimension line
  // Direction of positive offsets: out from the extension feet when the dimension can move along
  // its extension lines, else across its own line.
  zcoord_tag movedir;
  float size;
  bool canmove;
  int postype;
  float length;
  // Signed arrow lengths; a negative e1 means outside arrowheads, with stubs running beyond the
  // ends.
  float e1, e2;
  // Position along the line of the row's lead; it has a meaning only while stackdimrows sorts that
  // row.
  float key;
  // Limits for slidedims, in steps of 0.7 text sizes: steps counts back against movedir, highest
  // counts out along it.
  int steps;
  int highest;
};

void measure(zarrange* r) {
  zdimitem* d = r->dim;
  textcellextent(&d->cell, 4, 1, &r->textbox);
  dimensionextent(d, &r->extent);
  r->dir = unitv(sub(d->pts.b, d->pts.a));
  r->length = len(sub(d->pts.b, d->pts.a));
  r->e1 = d->pts.e1;
  r->e2 = d->pts.e2;
  r->postype = dimpostype(d);
  r->size = d->cell.size;
}

// The extent serves as a first filter for all obstacles. With segment or arc set the exact
// geometry decides after it; with neither set, meeting the extent is already a hit.
struct zobstacle {
  zsize_tag extent;
  bool segment;
  zcoord_tag a, b;
  bool arc;
  zgeomline geom;
};

void addlineobstacle(const zitem* item, std::vector<zobstacle>* out) {
  zobstacle o{};
  iitemextent_impl(item, &o.extent);
  const zgeomline& g = asline(item)->geom;
  o.a = {g.startx, g.starty};
  o.b = {g.endx, g.endy};
  // A negative radius marks a straight line; any other value makes the item an arc.
  o.segment = g.radius < 0.0f;
  o.arc = !o.segment;
  o.geom = g;
  out->push_back(o);
}

// Lines, arcs and Beziers are obstacles by their own geometry (a Bezier by
// its lines and arcs), every other item by its extent.
void addobstacle(const zitem* item, std::vector<zobstacle>* out) {
  if (item->type == ITEM_LINE) {
    addlineobstacle(item, out);
    return;
  }
  if (item->type == ITEM_BEZIER) {
    // The expansion replaces items in the list it gets, so it works on a copy. The copy is cut
    // from its neighbours first, or the items following the Bezier would be expanded and deleted
    // with it.
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return;
    copy->next = nullptr;
    expandbeziers(nullptr, &copy);
    clearmsg();
    for (const zitem* i = copy; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) addlineobstacle(i, out);
    idelitemlist_impl(&copy);
    return;
  }
  zobstacle o{};
  iitemextent_impl(item, &o.extent);
  out->push_back(o);
}

// Whether an arc runs through the box: an end inside it, or a crossing of
// one of its sides.
bool arcinbox(const zgeomline& arc, const zsize_tag& box) {
  const auto inside = [&box](float x, float y) {
    return x >= box.xmin && x <= box.xmax && y >= box.ymin && y <= box.ymax;
  };
  if (inside(arc.startx, arc.starty) || inside(arc.endx, arc.endy)) return true;
  // The corners run round the box, so neighbours in the array span a side and the modulo closes
  // the last one. An arc passing right round the box without touching a side is no hit.
  const zcoord_tag c[4] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
  for (int i = 0; i < 4; ++i) {
    const zgeomline side = straightline(c[i], c[(i + 1) % 4]);
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&side, &arc, 0.005f, &count, &p1, &p2);
    if (count > 0) return true;
  }
  return false;
}

bool hitsobstacles(const zsize_tag& box, const std::vector<zobstacle>& obstacles) {
  for (const zobstacle& o : obstacles) {
    if (!meets(o.extent, box)) continue;
    if (o.segment ? segmentinbox(o.a, o.b, box) : !o.arc || arcinbox(o.geom, box)) return true;
  }
  return false;
}

// The span of a record along its own line, with its outside stubs when its
// arrowheads are outside.
void span(const zarrange& r, zcoord_tag origin, zcoord_tag dir, float* lo, float* hi) {
  // Both ends are measured from the given origin, so two spans compare only when taken with the
  // same origin and direction. Ends at 0 and 30 with e1 -5 and e2 -4 give -5 to 34.
  float a = dotv(sub(r.dim->pts.a, origin), dir), b = dotv(sub(r.dim->pts.b, origin), dir);
  if (a > b) std::swap(a, b);
  if (r.e1 < 0.0f) {
    a += r.e1;
    b -= r.e2 < 0.0f ? r.e2 : 0.0f;
  }
  *lo = a;
  *hi = b;
}

// Tries the record at an offset without changing it: its text box and extent are shifted as copies
// and tested against the dimensions already placed, then against the drawing.
bool overlaps(const zarrange& r, float offset, const std::vector<zarrange*>& placed,
              const std::vector<zobstacle>& obstacles) {
  const zcoord_tag shift{r.movedir.x * offset, r.movedir.y * offset};
  const zsize_tag t = shiftbox(r.textbox, shift);
  // Clearances follow the text size. At size 10 the extension lines of a neighbour may cut 1 into
  // the text box, while its text and dimension line must stay 6 away and its outside stubs 4.
  const zsize_tag shrunk = growbox(t, -0.1f * r.size);
  const zsize_tag g6 = growbox(t, 0.6f * r.size);
  const zsize_tag g4 = growbox(t, 0.4f * r.size);
  const zsize_tag moved = shiftbox(r.extent, shift);
  const zdimpoints& mp = r.dim->pts;
  const zcoord_tag ma = addv(mp.a, r.movedir, offset);
  for (const zarrange* p : placed) {
    const zdimpoints& q = p->dim->pts;
    if (meets(p->extent, t)) {
      if (meets(p->textbox, g6)) return true;
      if (segmentinbox(q.b, q.h, shrunk)) return true;
      if (segmentinbox(q.a, q.b, g6)) return true;
      if (p->postype != 2) {
        if (segmentinbox(q.a, q.g, shrunk)) return true;
        if (p->e1 < 0.0f && (segmentinbox(q.a, addv(q.a, p->dir, p->e1), g4) ||
                             segmentinbox(q.b, addv(q.b, p->dir, std::fabs(p->e2)), g4)))
          return true;
      }
    }
    // From here on the two dimension lines are compared, not the texts; this matters only for
    // parallel ones.
    if (r.postype != 2 && p->postype != 2 && meets(p->extent, moved) && std::fabs(crossv(r.dir, p->dir)) < 1e-4f) {
      const float apart = std::fabs(dotv(sub(q.a, ma), r.movedir));
      // The limit equals one step of slidedims, so parallel lines a full step apart do not count
      // as clashing.
      if (apart < 0.7f * r.size) {
        float lo1, hi1, lo2, hi2;
        span(r, mp.a, r.dir, &lo1, &hi1);
        span(*p, mp.a, r.dir, &lo2, &hi2);
        // Chain members may share a line: spans 0 to 30 and 30 to 50 touch without overlapping and
        // pass, as long as at least one has its arrowheads inside. With both outside, their stubs
        // would run into each other.
        const bool touching = std::fabs(hi1 - lo2) < 0.005f || std::fabs(hi2 - lo1) < 0.005f;
        const bool inside = r.e1 >= 0.0f || p->e1 >= 0.0f;
        if (lo1 < hi2 - 0.005f && lo2 < hi1 - 0.005f) return true;
        if (touching && !inside) return true;
      }
    }
  }
  return hitsobstacles(t, obstacles);
}

// Shifts the dimension line and text while the extension feet stay, so the extension lines grow or
// shrink. The text is measured and fitted again before measure refreshes the record, since both
// can change the extent.
void movedim(zdoc_tag* doc, zarrange* r, float offset) {
  zdimitem* d = r->dim;
  zdimpoints& p = d->pts;
  const zcoord_tag oldA = p.a, oldB = p.b;
  p.a = addv(p.a, r->movedir, offset);
  p.b = addv(p.b, r->movedir, offset);
  setdimtextpos(d, addv(dimtextpos(d), r->movedir, offset));
  if (d->type == ITEM_DIM1) {
    // A foot the dimension line passed goes back behind it.
    const auto fixfoot = [&](zcoord_tag oldend, zcoord_tag newend, zcoord_tag* foot) {
      const zcoord_tag od = sub(oldend, *foot), nd = sub(newend, *foot);
      // With the foot at 0, the end at 10 and size 4, an offset of -14 puts the new end at -4,
      // past the foot; the foot then goes to -8, one text size behind the line on its old side.
      // Extension lines of half a text size or less are left alone.
      if (dotv(od, nd) < 0.0f && len(od) > r->size / 2) *foot = addv(newend, unitv(od), -r->size);
    };
    fixfoot(oldA, p.a, &p.g);
    fixfoot(oldB, p.b, &p.h);
  }
  remeasuredimtext(doc, d);
  textfitcheck(doc, d, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f);
  clearmsg();
  measure(r);
  if (r->leaf != nullptr) {
    // The tree keeps its own extents, so the leaf and the sections above it must follow the move.
    r->leaf->extent = r->extent;
    updateancestors(r->leaf);
  }
}

// Whether the end of an extension line on the dimension line lies on a
// drawing line parallel to it.
bool dimlineblocked(zcoord_tag foot, zcoord_tag end, const std::vector<zobstacle>& obstacles) {
  const zcoord_tag d = unitv(sub(end, foot));
  for (const zobstacle& o : obstacles) {
    if (!o.segment) continue;
    const zcoord_tag v = sub(o.b, o.a);
    const float l = len(v);
    if (l <= 0.0f) continue;
    const zcoord_tag u{v.x / l, v.y / l};
    if (std::fabs(crossv(u, d)) > 1e-5f) continue;
    const float t = dotv(sub(end, o.a), u);
    // The end may miss the drawing line by 0.1 lengthwise at both of its ends, and by the same
    // amount sideways.
    if (t < -0.1f || t > l + 0.1f) continue;
    if (std::fabs(crossv(u, sub(end, o.a))) <= 0.1f) return true;
  }
  return false;
}

// Needs the complete obstacle list and freshly measured records; stackdimrows and slidedims both
// rely on the directions set here.
void preparemoves(std::vector<zarrange>& records, const std::vector<zobstacle>& obstacles) {
  for (zarrange& r : records) {
    const zdimpoints& p = r.dim->pts;
    const float l1 = len(sub(p.a, p.g)), l2 = len(sub(p.b, p.h));
    // The length test comes first because an extension line without length has no direction, and
    // dimlineblocked would then take any drawing line as parallel to it.
    const bool free1 = l1 > 0.005f && !dimlineblocked(p.g, p.a, obstacles);
    const bool free2 = l2 > 0.005f && !dimlineblocked(p.h, p.b, obstacles);
    r.canmove = false;
    if (free1 || free2) {
      // The longer of two free extension lines gives the direction and the room to move; a blocked
      // one is passed over.
      const bool first = free1 && (!free2 || l1 >= l2);
      const zcoord_tag d = first ? unitv(sub(p.a, p.g)) : unitv(sub(p.b, p.h));
      const float b = first ? l1 : l2;
      // Two free extension lines must point the same way within about 0.8 degrees, otherwise no
      // single direction keeps both in line.
      r.canmove = !(free1 && free2) || dotv(unitv(sub(p.a, p.g)), unitv(sub(p.b, p.h))) > 0.9999f;
      if (r.canmove) {
        r.movedir = d;
        // Limits the way back towards the drawing by the length of the extension line. Length 30
        // at size 10 gives (30 - 8) / 6, cut to 3 steps; three steps of 7 leave 9 of the line.
        r.steps = std::clamp(static_cast<int>((b - 0.8f * r.size) / (0.6f * r.size)), 0, 7);
        r.highest = 13;
      }
    }
    // Ends that practically coincide give no usable direction, so the dimension line is taken as
    // perpendicular to the movement.
    if (r.length < 0.005f) r.dir = zcoord_tag{-r.movedir.y, r.movedir.x};
    // Such a dimension is not fixed: slidedims may still shift it across its line, up to six steps
    // to either side. It only stays out of the rows led by others on its line, as stackdimrows
    // gives those up.
    if (!r.canmove) {
      r.movedir = zcoord_tag{-r.dir.y, r.dir.x};
      r.steps = 6;
      r.highest = 6;
    }
  }
}

// Places the records one by one in list order. Each is tested against those before it, which no
// longer give way, so the order of the records affects the result.
int slidedims(zdoc_tag* doc, std::vector<zarrange>& records, const std::vector<zobstacle>& obstacles) {
  std::vector<zarrange*> placed;
  int moved = 0;
  for (zarrange& r : records) {
    // The order is the preference: stay, up to five steps out, then back towards the drawing, then
    // further out. With steps 3 and highest 13 it runs 0 to 5, -1 to -3, 6 to 13.
    std::vector<int> factors{0, 1, 2, 3, 4, 5};
    for (int f = -1; f >= -r.steps; --f) factors.push_back(f);
    for (int f = 6; f <= r.highest; ++f) factors.push_back(f);
    // Offsets count from the present position, not from the last trial. When none is free the
    // dimension stays where it is and is still entered as placed, so later ones avoid it.
    for (int f : factors) {
      const float offset = static_cast<float>(f) * 0.7f * r.size;
      if (overlaps(r, offset, placed, obstacles)) continue;
      if (f != 0) {
        movedim(doc, &r, offset);
        ++moved;
      }
      break;
    }
    placed.push_back(&r);
  }
  return moved;
}

int stackdimrows(zdoc_tag* doc, std::vector<zarrange>& records, const std::vector<zobstacle>& obstacles) {
  // These pointers lead into the records vector, which must not grow while they are in use.
  std::vector<zarrange*> remaining;
  for (zarrange& r : records) remaining.push_back(&r);
  // The longest dimension left leads the next row, so its direction, line and text size govern the
  // shorter ones on it; the stable sort keeps equal lengths in list order.
  std::stable_sort(remaining.begin(), remaining.end(),
                   [](const zarrange* a, const zarrange* b) { return a->length > b->length; });
  int moved = 0;
  while (!remaining.empty()) {
    zarrange* lead = remaining.front();
    std::vector<zarrange*> row{lead};
    std::vector<zarrange*> rest;
    for (size_t i = 1; i < remaining.size(); ++i) {
      zarrange* r = remaining[i];
      const bool parallel = std::fabs(crossv(lead->dir, r->dir)) < 1e-4f;
      const float across = std::fabs(crossv(lead->dir, sub(r->dim->pts.a, lead->dim->pts.a)));
      if (parallel && across <= 0.1f * lead->size) {
        // Members with text position 2 are keyed by their text, the others by their first end,
        // with the lead measured in the same way.
        const zcoord_tag from = r->postype == 2 ? dimtextpos(lead->dim) : lead->dim->pts.a;
        const zcoord_tag at = r->postype == 2 ? dimtextpos(r->dim) : r->dim->pts.a;
        r->key = dotv(sub(at, from), lead->dir);
        row.push_back(r);
      } else {
        rest.push_back(r);
      }
    }
    lead->key = 0.0f;
    remaining.swap(rest);
    bool canmove = true;
    for (const zarrange* r : row)
      canmove = canmove && r->canmove && dotv(r->movedir, lead->movedir) >= 0.98f;
    // The row has already left the remaining list, so it is not tried again here; slidedims still
    // gets its members.
    if (!canmove) continue;
    // The move direction runs from the extension feet out to the dimension
    // line, so the drawing lies behind the row: the frame is measured
    // towards it, and a row is stacked only when the whole drawing lies on
    // that side of its line.
    const zcoord_tag axis{-lead->movedir.x, -lead->movedir.y};
    // Distances along axis count from the line of the lead, positive towards the drawing and
    // negative on the outer side.
    const zcoord_tag origin = lead->dim->pts.a;
    // Projecting all four corners gives the right range for slanted axes too, where no single
    // corner is known to be the nearest.
    const auto project = [&](const zsize_tag& e, float* lo, float* hi) {
      const zcoord_tag c[4] = {{e.xmin, e.ymin}, {e.xmax, e.ymin}, {e.xmin, e.ymax}, {e.xmax, e.ymax}};
      *lo = 1e30f;
      *hi = -1e30f;
      for (const zcoord_tag& p : c) {
        const float t = dotv(sub(p, origin), axis);
        *lo = std::min(*lo, t);
        *hi = std::max(*hi, t);
      }
    };
    float start = 1e30f;
    for (const zobstacle& o : obstacles) {
      float lo, hi;
      project(o.extent, &lo, &hi);
      start = std::min(start, lo);
    }
    // Without obstacles start keeps its 1e30 and there is nothing to stack against; a value near
    // zero or below means the drawing reaches the row's line or passes it.
    if (!(start < 1e29f) || start <= 0.01f * lead->size) continue;
    // Sorting comes before other records join, so the front stays a member of this line and its
    // text position decides the gap.
    std::stable_sort(row.begin(), row.end(), [](const zarrange* a, const zarrange* b) { return a->key < b->key; });
    std::vector<zarrange*> left;
    for (zarrange* r : remaining) {
      float lo, hi;
      project(r->textbox, &lo, &hi);
      // Other dimensions whose text begins outside the drawing on this side join, whatever their
      // line, and take the same shift, which keeps their distances to the row.
      if (lo < start && std::fabs(crossv(r->movedir, axis)) < 1e-4f) row.push_back(r);
      else left.push_back(r);
    }
    remaining.swap(left);
    float top = -1e30f;
    for (const zarrange* r : row) {
      float lo, hi;
      project(r->textbox, &lo, &hi);
      top = std::max(top, hi);
    }
    // With the line at y 50, text from 51 to 61, the drawing's top at 30 and size 10: start is 20,
    // top -1 and gap 8, so the offset is -13. The row moves 13 towards the drawing and the text,
    // now from 38, clears it by 8.
    const float gap = (row.front()->postype == 2 ? 1.9f : 0.8f) * lead->size;
    // Members move along their own move direction; one that points the other
    // way (a record joined as antiparallel) takes the offset reversed.
    const float offset = top + gap - start;
    if (std::fabs(offset) < 0.005f) continue;
    for (zarrange* r : row) {
      movedim(doc, r, dotv(r->movedir, lead->movedir) < 0.0f ? -offset : offset);
      r->basetext = dimtextpos(r->dim);
      r->basea = r->dim->pts.a;
      r->baseb = r->dim->pts.b;
      ++moved;
    }
  }
  return moved;
}

void shortenextensions(zdimitem* d, float length) {
  if (d->type != ITEM_DIM1 && d->type != ITEM_DIM2) return;
  // At least half a text size of extension line remains, however small the requested length is.
  const float l = std::max(length, d->cell.size / 2);
  zdimpoints& p = d->pts;
  // The foot moves and the end on the dimension line stays: an extension line of 20 with a limit
  // of 8 has its foot pulled to 8 from the end. Shorter ones are unchanged.
  const auto cut = [l](zcoord_tag end, zcoord_tag* foot) {
    const zcoord_tag v = sub(*foot, end);
    if (len(v) > l) *foot = addv(end, unitv(v), l);
  };
  cut(p.a, &p.g);
  cut(p.b, &p.h);
}

// A leaf with its nearest enclosing section node, which is needed later to apply settings and to
// delete by number.
struct zfound {
  zitemtree* leaf;
  zitemtree* section;
};

// The leaves below the section, hidden and detail sections left out.
void collect(zitemtree* top, std::vector<zfound>* out) {
  std::vector<std::pair<zitemtree*, zitemtree*>> stack{{top, top}};
  while (!stack.empty()) {
    auto [n, section] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) out->push_back({n, section});
      continue;
    }
    // The starting node is exempt from the test, so a hidden or detail section can itself be
    // arranged when it is the one passed in.
    if (n->header != nullptr && n != top) {
      if (n->header->placement != nullptr || n->header->classcode == kHiddenClass ||
          n->header->classcode == kDetailSectionClass)
        continue;
      section = n;
    }
    // The right branch is pushed first so that the left one is taken first; the leaves come out in
    // tree order, which also settles which of two duplicates is kept.
    stack.push_back({n->right, section});
    stack.push_back({n->left, section});
  }
}

}  // namespace

// Collects obstacles and dimensions, prepares the dimensions, and starts moving when both are
// complete. The result counts moves, so a dimension moved with its row and again on its own counts
// twice; resizing and shortening do not count.
int arrangedims(const zenviron* env, const zarrangeoptions* options, const zdimplotformat* format) {
  if (options == nullptr || format == nullptr || env == nullptr || env->node == nullptr) return 0;
  clearmsg();
  zdoc_tag* doc = env->document != nullptr ? env->document : getcurdoc();
  std::vector<zfound> found;
  collect(env->node, &found);
  std::vector<zobstacle> obstacles;
  std::vector<zfound> dims;
  for (const zfound& f : found) {
    const zitem* item = f.leaf->item;
    switch (item->type) {
      case ITEM_LINE:
      case ITEM_TEXT:
      case ITEM_BEZIER:
        addobstacle(item, &obstacles);
        break;
      case ITEM_ARROW: {
        zplotlist lines;
        arrowitemtolines(static_cast<const zarrowitem*>(item), false, 0.0f, &lines);
        for (zitem* i = lines.head; i != nullptr; i = i->next) addobstacle(i, &obstacles);
        // The obstacles hold copies of the geometry, so the temporary lines can go at once.
        idelitemlist_impl(&lines.head);
        break;
      }
      case ITEM_DIM1:
      case ITEM_DIM2:
      case ITEM_DIM3:
      case ITEM_DIM4:
        dims.push_back(f);
        break;
      default:
        break;
    }
  }
  std::vector<zarrange> records;
  for (const zfound& f : dims) {
    zdimitem* d = static_cast<zdimitem*>(f.leaf->item);
    float size = d->cell.size;
    // A limit of 0.005 or less is treated as not set. With 6 and 12, size 4 becomes 6 and size 14
    // becomes 12; if the limits contradict each other the maximum wins, being applied last.
    if (options->minsize > 0.005f && size < options->minsize) size = options->minsize;
    if (options->maxsize > 0.005f && size > options->maxsize) size = options->maxsize;
    const bool reduced = size < d->cell.size;
    // Output dimensions are shown in the plot's units and formats; angular
    // ones keep theirs.
    bool converted = false;
    if (d->type != ITEM_DIM2) {
      // The copy shows whether the conversion changed anything; an unchanged dimension of the
      // right size is not laid out again and keeps its text position.
      const zdimitem before = *d;
      convertdimunits(doc, format, d);
      converted = before.value != d->value || before.format != d->format ||
                  std::memcmp(before.vals, d->vals, sizeof d->vals) != 0;
    }
    if (size != d->cell.size || converted) {
      d->cell.size = size;
      applydimsettings(doc, d, 2, true, false, false, f.section, nullptr);
      if (d->type == ITEM_DIM1 && reduced && d->pts.e1 < 0.0f) {
        // Smaller text may now fit between the ends, so it is put at the middle of the line and
        // the settings are applied once more from there.
        setdimtextpos(d, zcoord_tag{(d->pts.a.x + d->pts.b.x) / 2, (d->pts.a.y + d->pts.b.y) / 2});
        applydimsettings(doc, d, 2, true, false, false, f.section, nullptr);
      }
      clearmsg();
      dimensionextent(d, &f.leaf->extent);
      updateancestors(f.leaf);
    }
    // Other kinds of dimension are not moved. They are drawn as they will appear, after resizing,
    // and the drawn pieces become obstacles.
    if (d->type != ITEM_DIM1) {
      zitem* drawn = nullptr;
      igetplottextitem(doc, getcurview(), true, d, &drawn);
      clearmsg();
      for (zitem* i = drawn; i != nullptr; i = i->next) addobstacle(i, &obstacles);
      idelitemlist_impl(&drawn);
      continue;
    }
    bool duplicate = false;
    // Text position and both ends are compared, not the extension feet; the first one found is
    // kept.
    for (const zarrange& r : records)
      if (samepoint(dimtextpos(r.dim), dimtextpos(d)) && samepoint(r.dim->pts.a, d->pts.a) &&
          samepoint(r.dim->pts.b, d->pts.b))
        duplicate = true;
    if (duplicate) {
      // Marked only, because deleting now would rebuild nodes that the lists still point to.
      // Without a record it is neither moved nor avoided.
      d->typecode = kDimDeleteMark;
      continue;
    }
    zarrange r{};
    r.dim = d;
    r.leaf = f.leaf;
    r.section = f.section;
    remeasuredimtext(doc, d);
    clearmsg();
    measure(&r);
    r.basetext = dimtextpos(d);
    r.basea = d->pts.a;
    r.baseb = d->pts.b;
    // Provisional direction across the line, used until preparemoves finds a better one.
    r.movedir = zcoord_tag{-r.dir.y, r.dir.x};
    records.push_back(r);
  }
  int moved = 0;
  if (options->arrange) {
    // The order matters: both later steps need the move directions, and whole rows go first so
    // that slidedims settles the remaining clashes from their final places.
    preparemoves(records, obstacles);
    moved += stackdimrows(doc, records, obstacles);
    moved += slidedims(doc, records, obstacles);
  }
  // Shortening measures from the dimension line, so it has to wait until the lines have stopped
  // moving.
  if (options->shorten) {
    for (zarrange& r : records) {
      shortenextensions(r.dim, options->extlength);
      dimensionextent(r.dim, &r.leaf->extent);
      updateancestors(r.leaf);
    }
  }
  if (moved > 0) {
    // Found again by number: a deletion rebuilds the section's nodes.
    std::vector<std::pair<zitemtree*, int>> marked;
    for (const zfound& f : dims)
      if (f.leaf->item->type == ITEM_DIM1 && static_cast<zdimitem*>(f.leaf->item)->typecode == kDimDeleteMark)
        marked.push_back({f.section, f.leaf->firstnum});
    for (const auto& [section, number] : marked) deleteitembynum(section, number);
  }
  freedimlines(doc);
  clearmsg();
  return moved;
}
