// Bridged rule pieces. Positions along a rule are distances from its start;
// the left normal is the tangent turned a quarter counter-clockwise.
#include "core/geom/bridgedpieces.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

// This tolerance serves both for coordinates, compared axis by axis, and for distances along a
// rule, so pieces of rule shorter than about this are not made.
constexpr float kSame = 0.005f;
// Two tangents at the ends of an arc meet ever farther out as the half sweep nears a quarter turn;
// past this limit a third tangent keeps the corners close to the arc.
constexpr double kThirdPi = 1.0471975803375244;
constexpr int kPunchMark = 10000;
constexpr int kPunchGap = 20000;

bool punching() { return gwork != nullptr && gwork->parsedcmd.cmdcode == VERB_PUNCH; }

bool endsagree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(static_cast<double>(a.x) - b.x) < kSame &&
         std::fabs(static_cast<double>(a.y) - b.y) < kSame;
}

// The expanded bridges of a line item; all zero for any other item. The
// record is large: callers keep it static (the core runs on one thread).
void itembridges(const zitem* item, zbridgedata* rec) {
  // Clearing the whole record first lets callers test kind, count and nickcount without asking
  // whether the item is a line.
  std::memset(rec, 0, sizeof *rec);
  if (item != nullptr && item->type == ITEM_LINE)
    copybridgedata(asline(item)->bridgekind, asline(item)->bridge, rec);
}

// A new line item with the header of the source (numbers, codes, flag) and
// no bridges.
zlineitem* headercopy(const zlineitem* source) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->itemnum = source->itemnum;
  l->typecode = source->typecode;
  l->pointage = source->pointage;
  l->bridgeset = source->bridgeset;
  // The bridge data stays with the source, so a piece never shares its pointer. The geometry is
  // left for the caller to fill.
  l->bridgekind = 0;
  l->bridge = nullptr;
  return l;
}

zlineitem* straightpiece(const zlineitem* source, zcoord_tag a, zcoord_tag b) {
  zlineitem* l = headercopy(source);
  l->geom = source->geom;
  // A negative radius marks the geometry as straight. The rest of the source's geometry is copied
  // first, and arc2 in bridgedlines later puts a real radius back.
  l->geom.radius = -1.0f;
  l->geom.startx = a.x;
  l->geom.starty = a.y;
  l->geom.endx = b.x;
  l->geom.endy = b.y;
  l->geom.length = pointdistance(a, b);
  return l;
}

struct zchain {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void add(zitem* it) {
    if (it == nullptr) return;
    // The link is cut here, so a caller moving items over from another list must read next before
    // calling.
    it->next = nullptr;
    if (tail != nullptr) tail->next = it;
    else head = it;
    tail = it;
  }
};

// Left normal at the point d along the rule.
zcoord_tag leftnormal(const zgeomline* g, zcoord_tag p) {
  zcoord_tag t{};
  itangentvec_impl(g, &p, &t);
  return {-t.y, t.x};
}

zcoord_tag markpoint(const zgeomline* g, float s, float along, float across) {
  zcoord_tag p{};
  // The offset along is measured on the rule itself and the normal is taken at the point reached,
  // so on an arc the marks stand square to the curve.
  ipointonline_impl(g, s + along, &p);
  const zcoord_tag n = leftnormal(g, p);
  return {p.x + across * n.x, p.y + across * n.y};
}

// The type code comes first here, while setlinelistcodes takes the second code first.
void setcodes(zitem* it, int typecode, int secondcode) {
  zlineitem* l = asline(it);
  l->typecode = static_cast<int16_t>(typecode);
  l->pointage = static_cast<int16_t>(secondcode);
}

// Clamped projection of p onto a line item: the point, its distance along
// the item and its distance from p.
void projectonitem(const zlineitem* l, zcoord_tag p, zcoord_tag* on, float* along, float* dist) {
  float pos = 0.0f;
  float sd = 0.0f;
  iprojpoint_impl(p, &l->geom, on, &pos, &sd);
  // A projection beyond either end is pulled back to that end, and the distance is measured only
  // afterwards, so it refers to the point really handed back.
  if (pos < 0.0f || pos > l->geom.length) {
    pos = pos < 0.0f ? 0.0f : l->geom.length;
    ipointonline_impl(&l->geom, pos, on);
  }
  *along = pos;
  *dist = pointdistance(p, *on);
}

}  // namespace

void setlinelistcodes(zitem* list, int secondcode, int typecode) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE) {
      zlineitem* l = asline(it);
      l->typecode = static_cast<int16_t>(typecode);
      l->pointage = static_cast<int16_t>(secondcode);
      l->bridgeset = 0;
      setitembridges(nullptr, it);
    } else if (it->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(it);
      b->typecode = static_cast<int16_t>(typecode);
      b->pointage = static_cast<int16_t>(secondcode);
      b->flag = 0;
    }
  }
}

zitem* arcpolygon(const zlineitem* arc, int mode) {
  const zgeomline& g = arc->geom;
  const double theta = g.sweep;
  // The negated comparisons also turn away a straight rule, whose radius is negative, and values
  // that are not numbers. Callers then receive an empty list.
  if (!(g.radius > kSame) || !(g.length > kSame) || std::fabs(theta) > 3.1415927410125732) return nullptr;
  double h = theta / 2.0;
  bool three = false;
  // A sweep of 2.5 has a half sweep of 1.25, above the limit, so h becomes 0.625 and three
  // tangents are drawn; a sweep of 2.0 stays at two.
  if (std::fabs(h) > kThirdPi) {
    h /= 2.0;
    three = true;
  }
  // The tangent length r tan h carries the sign of the sweep, so the counter-clockwise tangents
  // below also serve a clockwise arc. With radius 2, centre (0,0) and a quarter turn from (2,0) to
  // (0,2), w is 2 and the corner falls on (2,2).
  const double w = static_cast<double>(g.radius) * std::sin(h) / std::cos(h);
  const zcoord_tag start{g.startx, g.starty};
  const zcoord_tag end{g.endx, g.endy};
  auto ccwtangent = [&](zcoord_tag p) {
    return zcoord_tag{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
  };
  const zcoord_tag us = ccwtangent(start);
  const zcoord_tag t1{static_cast<float>(start.x + w * us.x), static_cast<float>(start.y + w * us.y)};
  zcoord_tag last = t1;
  zchain out;
  out.add(straightpiece(arc, start, t1));
  if (three) {
    const zcoord_tag ue = ccwtangent(end);
    // The last corner is found by going back from the arc's end by the same length; the side
    // between both corners touches the arc at its middle.
    const zcoord_tag t2{static_cast<float>(end.x - w * ue.x), static_cast<float>(end.y - w * ue.y)};
    out.add(straightpiece(arc, t1, t2));
    last = t2;
  }
  out.add(straightpiece(arc, last, end));
  out.add(straightpiece(arc, end, start));
  if (mode == -2 && punching()) {
    // The polygon's sides are marked before the arc's copy is added, so that the copy gets 20000
    // alone and not both sums.
    for (zitem* it = out.head; it != nullptr; it = it->next) asline(it)->typecode += kPunchMark;
    zitem* copy = icopyitem_impl(arc);
    setitembridges(nullptr, copy);
    asline(copy)->typecode = static_cast<int16_t>(asline(copy)->typecode + kPunchGap);
    out.add(copy);
  }
  return out.head;
}

void bridgedlines(const zitem* item, int mode, float extrawidth, zitem** out) {
  *out = nullptr;
  if (item == nullptr) return;
  // The record is shared between calls, so this function must not be entered again while a call is
  // still using it.
  static zbridgedata rec;
  itembridges(item, &rec);
  if (rec.kind == 4 && item->type == ITEM_LINE) {
    *out = arcpolygon(asline(item), mode);
    // These modes clear the codes of the whole polygon. An arc that arcpolygon turns away leaves
    // *out null, which setlinelistcodes accepts.
    if (mode == 0 || mode == kBridgeGapsOnly) setlinelistcodes(*out, 0, 0);
    return;
  }
  // A line with nicks but no bridges also ends here and is copied whole; cutting nicks is left to
  // cutnicks.
  if (rec.count <= 0 || item->type != ITEM_LINE) {
    zitem* copy = icopyitem_impl(item);
    if (copy == nullptr) return;
    copy->next = nullptr;
    setitembridges(nullptr, copy);
    *out = copy;
    return;
  }
  const zlineitem* line = asline(item);
  const zgeomline& geom = line->geom;
  const float length = geom.length;
  const float width = rec.width;
  const float extra = extrawidth;
  const int count = rec.count > kMaxBridges ? kMaxBridges : rec.count;
  // Below 30 the tens digit of the style is the side and the units digit the shape: 14 gives side
  // 1, shape 4. From 30 on the whole number is the shape and the side is 0. Side 0 marks both
  // sides of the rule, 1 the left, any other the right.
  const int side = rec.style < 30 ? rec.style / 10 : 0;
  const int shape = rec.style < 30 ? rec.style % 10 : rec.style;
  const bool marked = shape >= 1 && width > kSame;
  const bool drawmarks = mode != kBridgeGapsOnly;
  const bool deep = shape >= 30 && width > kSame;
  const bool keepgaps = shape == 0 && mode == -2 && width > kSame;
  const bool punch = punching();
  // Mode 0 clears the codes of the marks only; the pieces of rule keep those of the line.
  const int marktype = mode == 0 ? 0 : line->typecode;
  const int marksecond = mode == 0 ? 0 : line->pointage;

  // Mark geometry: offsets along the rule from the bridge centre and across
  // it along the left normal.
  float gapwidth = width;
  float along[4] = {0, 0, 0, 0};
  float across[4] = {0, 0, 0, 0};
  float radius = 0.0f;
  if (deep) {
    gapwidth = width;
    const float depth = rec.nickwidth;
    // Shapes from 30 on take their depth from nickwidth and lie on the right of the rule. Except
    // for shape 30 the offsets along stay zero, so the first mark point is the lowest point below
    // the bridge centre.
    for (float& a : across) a = -depth;
    if (shape == 30) {
      along[0] = along[2] = -width / 2.0f;
      along[1] = along[3] = width / 2.0f;
    }
  } else if (marked) {
    // Only this branch uses extrawidth: it widens both the gap and the mark. Plain gaps and shapes
    // from 30 on keep the bridge's own width.
    gapwidth = bridgeshapewidth(shape, width) + extra;
    const float a = (width + extra) / 2.0f;
    float k = width;
    radius = gapwidth / 2.0f;
    // The height is chosen so that the four mark points lie on the circle that also passes through
    // the gap's ends: with a radius of 5 and a equal to 3, k is 4.
    if (shape == 4) k = realsqrt(radius * radius - a * a);
    along[0] = -a; across[0] = -k;
    along[1] = a;  across[1] = -k;
    along[2] = -a; across[2] = k;
    along[3] = a;  across[3] = k;
  }

  zchain chain;
  const zcoord_tag rulestart{geom.startx, geom.starty};
  const zcoord_tag ruleend{geom.endx, geom.endy};
  // From here on p is the centre of the previous bridge, while prevgs and prevge are the near and
  // far ends of its gap; before the first bridge all of them stand for the rule's start.
  float p = 0.0f;
  zcoord_tag prevgs = rulestart;
  zcoord_tag prevge = rulestart;
  // The extra pass at i == count stands for the rule's end and yields the last gap and the last
  // piece.
  for (int i = 0; i <= count; ++i) {
    float s = length;
    zcoord_tag gs = ruleend;
    zcoord_tag ge = ruleend;
    if (i < count) {
      // Bridges are numbered from 1 in this call. For marked styles the gap ends it gives are
      // replaced, because the shape may need a wider gap than the bridge itself.
      s = getbridgepoints(&geom, &rec, i + 1, &gs, &ge, false);
      if (marked) {
        ipointonline_impl(&geom, s - gapwidth / 2.0f, &gs);
        ipointonline_impl(&geom, s + gapwidth / 2.0f, &ge);
      }
    }
    float g = width;
    if (marked) g = gapwidth;
    else if (rec.varying != 0 && i < count) g = rec.widths[i];

    // The previous gap as an item.
    if (keepgaps && i >= 1) {
      zlineitem* gap = headercopy(line);
      gap->geom = geom;
      gap->geom.startx = prevgs.x;
      gap->geom.starty = prevgs.y;
      gap->geom.endx = prevge.x;
      gap->geom.endy = prevge.y;
      if (geom.radius >= 0.0f && length > 0.0f) gap->geom.sweep = geom.sweep * width / length;
      if (punch) gap->typecode = static_cast<int16_t>(gap->typecode + kPunchGap);
      else gap->pointage = 0;
      calcgeomlength(&gap->geom);
      chain.add(gap);
    }

    // A piece is wanted only if the two centres lie farther apart than the two half gaps between
    // them. With g of 4 the next centre must be more than 4.005 beyond p; for the first and last
    // passes, where only one half gap counts, 2.005 is enough. Touching or overlapping gaps leave
    // no piece.
    float threshold = p + g + kSame;
    if (i == 0) threshold = g / 2.0f + kSame;
    else if (i == count) threshold = p + g / 2.0f + kSame;
    bool stop = false;
    if (s > threshold) {
      zcoord_tag to = gs;
      // The next gap would begin at or past the rule's end, so the piece runs to the end and the
      // loop finishes. For length 100 and g of 4, a centre at 102 does this.
      if (s > g / 2.0f + length - kSame) {
        to = ruleend;
        stop = true;
      }
      if (!endsagree(prevge, to)) {
        zlineitem* piece = headercopy(line);
        piece->bridgeset = 0;
        piece->geom = geom;
        piece->geom.startx = prevge.x;
        piece->geom.starty = prevge.y;
        piece->geom.endx = to.x;
        piece->geom.endy = to.y;
        if (geom.radius >= 0.0f && geom.radius > 0.0f) {
          float sweep = (s - p) / geom.radius;
          // The threshold has made sure that s lies beyond p, so the quotient is positive and the
          // direction must be taken from the rule.
          if (geom.sweep < 0.0f) sweep = -sweep;
          piece->geom.sweep = sweep;
        }
        calcgeomlength(&piece->geom);
        chain.add(piece);
      }
    }

    // A bridge whose gap lies past the rule's end draws no marks: the piece
    // already ran to the end.
    if (marked && drawmarks && i < count && !stop) {
      zcoord_tag m[4];
      for (int k = 0; k < 4; ++k) m[k] = markpoint(&geom, s, along[k], across[k]);
      // Each call appends at once, so the order of the calls below is the order of the marks in
      // the list.
      auto line2 = [&](zcoord_tag a, zcoord_tag b) {
        zlineitem* l = straightpiece(line, a, b);
        setcodes(l, marktype, marksecond);
        l->bridgeset = 0;
        chain.add(l);
      };
      auto arc2 = [&](zcoord_tag a, zcoord_tag b, float sign) {
        zlineitem* l = straightpiece(line, a, b);
        setcodes(l, marktype, marksecond);
        l->bridgeset = 0;
        zcoord_tag mid{};
        ipointonline_impl(&geom, s, &mid);
        l->geom.radius = radius;
        l->geom.centrex = mid.x;
        l->geom.centrey = mid.y;
        // The value gives the direction of turn, positive being counter-clockwise, and has to be
        // set with the centre and radius before calcgeomlength runs.
        l->geom.sweep = sign;
        calcgeomlength(&l->geom);
        chain.add(l);
      };
      if (shape == 1) {
        // Both sides: one bar across the rule at each edge of the bridge. With a single side each
        // bar starts at the gap's end on the rule.
        if (side == 0) {
          line2(m[0], m[2]);
          line2(m[3], m[1]);
        } else if (side == 1) {
          line2(gs, m[2]);
          line2(m[3], ge);
        } else {
          line2(gs, m[0]);
          line2(m[1], ge);
        }
      } else if (shape == 4) {
        if (side == 0) {
          // On a straight rule these are the left and right parts of one circle about the bridge
          // centre, each passing through a gap end and turning counter-clockwise.
          arc2(m[2], m[0], 2.0f);
          arc2(m[1], m[3], 2.0f);
        } else if (side == 1) {
          arc2(gs, m[2], -1.0f);
          arc2(m[3], ge, -1.0f);
        } else {
          arc2(gs, m[0], 1.0f);
          arc2(m[1], ge, 1.0f);
        }
      } else if (shape < 30) {
        if (side == 0) {
          // Both sides: a closed triangle at each end of the gap, its tip on the rule. One side
          // keeps a single slanting stroke per end.
          line2(gs, m[0]);
          line2(m[0], m[2]);
          line2(m[2], gs);
          line2(ge, m[1]);
          line2(m[1], m[3]);
          line2(m[3], ge);
        } else if (side == 1) {
          line2(gs, m[2]);
          line2(m[3], ge);
        } else {
          line2(gs, m[0]);
          line2(m[1], ge);
        }
      } else if (shape == 30) {
        // Three sides of a box below the rule; shape 31 makes a V instead, and the shapes after it
        // an arc through the gap's ends and the lowest point.
        line2(gs, m[0]);
        line2(m[0], m[1]);
        line2(m[1], ge);
      } else if (shape == 31) {
        line2(gs, m[0]);
        line2(m[0], ge);
      } else {
        zlineitem* l = straightpiece(line, gs, ge);
        setcodes(l, marktype, marksecond);
        l->bridgeset = 0;
        arc3points(&gs, &m[0], &ge, &l->geom);
        chain.add(l);
      }
    }

    // These move on even when no piece was made, so the next piece starts at the end of the latest
    // gap.
    p = s;
    prevgs = gs;
    prevge = ge;
    if (stop) break;
  }
  *out = chain.head;
}

void bridgeditem(const zitem* item, int mode, zitem** out) { bridgedlines(item, mode, 0.0f, out); }

zitem* iGetBridgedLines_impl(int flag, const zitem* list) {
  if (flag == 0) {
    zitem* tail = nullptr;
    return icopyitemlist_impl(list, &tail);
  }
  zchain out;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    zitem* pieces = nullptr;
    bridgedlines(it, -1, 0.0f, &pieces);
    while (pieces != nullptr) {
      // The successor is read before add clears the link.
      zitem* next = pieces->next;
      out.add(pieces);
      pieces = next;
    }
  }
  return out.head;
}

namespace {

// Every line of the list that carries bridges replaced by its bridged lines
// in the mode; a closed outline turned to start after its last break.
bool replacebridgedlines(int mode, float extrawidth, zitem** list) {
  static zbridgedata rec;
  zitem* rest = *list;
  *list = nullptr;
  zchain out;
  bool replaced = false;
  while (rest != nullptr) {
    zitem* item = rest;
    rest = rest->next;
    item->next = nullptr;
    itembridges(item, &rec);
    if (item->type == ITEM_LINE && rec.count > 0) {
      zitem* pieces = nullptr;
      bridgedlines(item, mode, extrawidth, &pieces);
      // The line can go only now, since its pieces are built from its header and geometry.
      ideleteitem_impl(&item);
      while (pieces != nullptr) {
        zitem* next = pieces->next;
        out.add(pieces);
        pieces = next;
      }
      replaced = true;
    } else {
      out.add(item);
    }
  }
  *list = out.head;
  // This runs even if nothing was replaced, so the list may come back reordered although the
  // result is false.
  rotateatbreak(list);
  return replaced;
}

}  // namespace

bool bridgeitemlist(float extrawidth, zitem** list) { return replacebridgedlines(0, extrawidth, list); }

bool applybridgegaps(float toolwidth, zitem** list) {
  return replacebridgedlines(kBridgeGapsOnly, toolwidth, list);
}

void rotateatbreak(zitem** list) {
  zitem* head = *list;
  if (head == nullptr || head->next == nullptr) return;
  zcoord_tag first{}, last{};
  chainends(head, &first, &last);
  // An open chain has a natural start and is left as it is.
  if (!endsagree(first, last)) return;
  zitem* beforebreak = nullptr;
  for (zitem* it = head; it->next != nullptr; it = it->next) {
    zcoord_tag s1{}, e1{}, s2{}, e2{};
    itemendpts(it, &s1, &e1);
    itemendpts(it->next, &s2, &e2);
    // Later breaks overwrite earlier ones, so the last one counts. For a closed list A B, break, C
    // D the result is C D A B; D and A meet, so joining them makes no new break.
    if (!endsagree(e1, s2)) beforebreak = it;
  }
  if (beforebreak == nullptr) return;
  zitem* newhead = beforebreak->next;
  beforebreak->next = nullptr;
  zitem* tail = newhead;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = head;
  *list = newhead;
}

void projectbridges(const zitem* source, const zbridgedata* sourcerec, zitem* target) {
  if (source == nullptr || target == nullptr || source->type != ITEM_LINE || target->type != ITEM_LINE) return;
  const zlineitem* src = asline(source);
  const zlineitem* dst = asline(target);
  zcoord_tag on{};
  float t0 = 0.0f;
  float sd = 0.0f;
  // t0 is where the target starts on the source. Subtracting it turns source positions into target
  // positions, which holds only if both run in the same direction.
  iprojpoint_impl({dst->geom.startx, dst->geom.starty}, &src->geom, &on, &t0, &sd);
  const float length = dst->geom.length;
  static zbridgedata out;
  std::memset(&out, 0, sizeof out);
  out.kind = 3;
  out.style = sourcerec->style;
  // Clipping can give each bridge a different width, so the widths are stored one by one and width
  // keeps the widest. Nicks are not carried over.
  out.varying = 1;
  int n = 0;
  float widest = 0.0f;
  const int count = sourcerec->count > kMaxBridges ? kMaxBridges : sourcerec->count;
  for (int i = 0; i < count; ++i) {
    const float q = sourcerec->centres[i];
    const float w = sourcerec->varying != 0 ? sourcerec->widths[i] : sourcerec->width;
    float d = (q - t0) - w / 2.0f;
    float e = (q - t0) + w / 2.0f;
    // Bridges with no more than 0.005 on the target are dropped. With t0 20, length 30 and a
    // bridge at 48 of width 6, the span 25 to 31 is cut to 25 to 30: centre 27.5, width 5.
    if (!(d < length - kSame && e > kSame)) continue;
    if (d < 0.0f) d = 0.0f;
    if (e > length) e = length;
    out.centres[n] = (d + e) / 2.0f;
    out.widths[n] = e - d;
    if (e - d > widest) widest = e - d;
    ++n;
  }
  out.count = static_cast<int16_t>(n);
  out.width = widest;
  // When no bridge falls on the target, any it had before are removed.
  setitembridges(n > 0 ? &out : nullptr, target);
}

void cutnicks(const zitem* source, zitem** list) {
  if (source == nullptr || source->type != ITEM_LINE || list == nullptr) return;
  static zbridgedata rec;
  itembridges(source, &rec);
  if (rec.nickcount <= 0) return;
  const zgeomline& g = asline(source)->geom;
  // projectbridges reads the centres directly, so a record not already in explicit form is first
  // worked out for the rule's length.
  if (rec.count > 0 && rec.kind != 3) setbridgelength(&rec, g.length);
  const int nicks = rec.nickcount > kMaxNicks ? kMaxNicks : rec.nickcount;
  for (int i = 0; i < nicks; ++i) {
    const float s = rec.nickcentres[i];
    const float w = rec.varying != 0 ? rec.nickwidths[i] : rec.nickwidth;
    zcoord_tag centre{}, inner1{}, inner2{};
    ipointonline_impl(&g, s, &centre);
    // The probes sit 0.005 inside the nick's ends, so they do not touch a neighbour that merely
    // begins where the nick stops.
    ipointonline_impl(&g, s - w / 2.0f + kSame, &inner1);
    ipointonline_impl(&g, s + w / 2.0f - kSame, &inner2);
    zcoord_tag onc{}, on1{}, on2{};
    float pos = 0.0f;
    // The pieces' bridges are replaced by the projection: their ends move
    // without refitting the old ones.
    zitem* h = nearestitem(*list, centre, &onc, &pos);
    if (h == nullptr) continue;
    nearestitem(*list, inner1, &on1, &pos);
    nearestitem(*list, inner2, &on2, &pos);
    // The nick is skipped only if all three probes miss the remaining items; one hit is enough, as
    // when a bridge has already removed the middle.
    if (!endsagree(centre, onc) && !endsagree(inner1, on1) && !endsagree(inner2, on2)) continue;
    zlineitem* hl = asline(h);
    zcoord_tag at{};
    float c = 0.0f;
    float dist = 0.0f;
    projectonitem(hl, centre, &at, &c, &dist);
    const float a = c - w / 2.0f;
    const float b = c + w / 2.0f;
    // True when some of the item remains beyond the nick's far end. Together with a < kSame it
    // selects one of four cases: cut the start, remove the item, split it, or cut the end.
    const bool isshort = b <= hl->geom.length - kSame;
    zcoord_tag pa{}, pb{};
    ipointonline_impl(&hl->geom, a, &pa);
    ipointonline_impl(&hl->geom, b, &pb);
    if (a < kSame && isshort) {
      // End number 2 is the start of a line and 1 its end.
      setgeomlineend(2, &pb, &hl->geom);
      projectbridges(source, &rec, h);
    } else if (a < kSame) {
      zitem** link = list;
      while (*link != nullptr && *link != h) link = &(*link)->next;
      if (*link == h) delitemfromlist(list, link);
    } else if (isshort) {
      // The copy is taken before h is shortened, so it still has the original end. On an item of
      // length 10 with a nick from 4 to 6, h keeps 0 to 4 and the copy, linked right behind it, 6
      // to 10.
      zitem* copy = icopyitem_impl(h);
      copy->next = h->next;
      h->next = copy;
      setgeomlineend(1, &pa, &hl->geom);
      setgeomlineend(2, &pb, &asline(copy)->geom);
      projectbridges(source, &rec, h);
      projectbridges(source, &rec, copy);
    } else {
      setgeomlineend(1, &pa, &hl->geom);
      projectbridges(source, &rec, h);
    }
  }
}
