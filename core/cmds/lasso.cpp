// MOVELASSO and the lasso drag.
#include "core/cmds/lasso.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/dimtext.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/rubbercongruent.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/style/dimdraw.h"
#include "core/style/dimlayout.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kSlide = 0.01f;

enum { kInside = 0, kStart = 1, kEnd = 2 };

struct zmove {
  zitem* item;     // copy in design coordinates
  const zenviron* env;  // of the reference, which outlives the move
  int number;
  int list;
  zcoord_tag newstart, newend;
  zgeomline orig;  // a line's or arc's geometry before the stretch
};

struct zmoved {
  zcoord_tag from, to;
};

bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

bool hasends(const zitem* i) {
  return i->type == ITEM_LINE || i->type == ITEM_BEZIER || i->type == ITEM_ARROW;
}

zcoord_tag startof(const zitem* i) {
  switch (i->type) {
    case ITEM_LINE: return {asline(i)->geom.startx, asline(i)->geom.starty};
    case ITEM_BEZIER: return static_cast<const zbezieritem*>(i)->p[0];
    case ITEM_ARROW: return static_cast<const zarrowitem*>(i)->start;
    default: return {0, 0};
  }
}

zcoord_tag endof(const zitem* i) {
  switch (i->type) {
    case ITEM_LINE: return {asline(i)->geom.endx, asline(i)->geom.endy};
    case ITEM_BEZIER: return static_cast<const zbezieritem*>(i)->p[3];
    case ITEM_ARROW: return static_cast<const zarrowitem*>(i)->end;
    default: return {0, 0};
  }
}

zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

// The move of the nearest moved point to the foot on the ray from `from`
// through it (within 0.01 across, not behind the start); false when no
// moved point lies there.
template <typename Table>
bool raydelta(const Table& table, zcoord_tag from, zcoord_tag foot, zcoord_tag* delta) {
  const float len = std::hypot(foot.x - from.x, foot.y - from.y);
  if (len < kTol) return false;
  const zcoord_tag u{(foot.x - from.x) / len, (foot.y - from.y) / len};
  int best = -1;
  float bestdist = 0.0f;
  for (size_t k = 0; k < table.size(); ++k) {
    const zcoord_tag p = table[k].from;
    const zcoord_tag w{p.x - from.x, p.y - from.y};
    const float along = w.x * u.x + w.y * u.y;
    const float across = std::fabs(w.x * u.y - w.y * u.x);
    if (along < 0.0f || across > 0.01f) continue;
    const float dist = std::hypot(p.x - foot.x, p.y - foot.y);
    if (best < 0 || dist < bestdist) {
      best = static_cast<int>(k);
      bestdist = dist;
    }
  }
  if (best < 0) return false;
  const auto& e = table[static_cast<size_t>(best)];
  *delta = zcoord_tag{e.to.x - e.from.x, e.to.y - e.from.y};
  return true;
}

// A distance dimension follows the points the stretch moved: each foot
// (P3, P4) takes the move of the nearest moved point on the ray from its
// dimension-line end through it, else the drag; the dimension-line ends
// move alike and are brought back onto their old direction, and the text
// is laid out again.
template <typename Table>
void followpoints(zdimitem* d, const Table& table, const ztransform_tag& t) {
  auto delta = [&](zcoord_tag from, zcoord_tag foot) {
    zcoord_tag by{};
    if (raydelta(table, from, foot, &by)) return by;
    const zcoord_tag n = apply(t, foot);
    return zcoord_tag{n.x - foot.x, n.y - foot.y};
  };
  const zcoord_tag a = d->pts.a, b = d->pts.b;
  const zcoord_tag d3 = delta(a, d->pts.g);
  const zcoord_tag d4 = delta(b, d->pts.h);
  d->pts.g = zcoord_tag{d->pts.g.x + d3.x, d->pts.g.y + d3.y};
  d->pts.h = zcoord_tag{d->pts.h.x + d4.x, d->pts.h.y + d4.y};
  zcoord_tag na{a.x + d3.x, a.y + d3.y};
  zcoord_tag nb{b.x + d4.x, b.y + d4.y};
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (len >= kTol) {
    const zcoord_tag u{(b.x - a.x) / len, (b.y - a.y) / len};
    const float along = (nb.x - na.x) * u.x + (nb.y - na.y) * u.y;
    nb = zcoord_tag{na.x + u.x * along, na.y + u.y * along};
  }
  d->pts.a = na;
  d->pts.b = nb;
  relayoutdim(getcurdoc(), d);
}

// Whether the point lies on the line or arc (within the tolerance).
bool liesonline(const zgeomline& g, zcoord_tag p) {
  zcoord_tag near{};
  float position = 0.0f, across = 0.0f;
  iprojpoint_impl(p, &g, &near, &position, &across);
  return std::fabs(across) <= kTol && position >= -kTol && position <= g.length + kTol;
}

bool isline(const zmove& m) { return m.item != nullptr && m.item->type == ITEM_LINE && m.orig.length > 0.0f; }

// An angle dimension moves as a whole: by the common move of the points on
// its two legs, else with the drag when a leg point or the legs' meeting
// point lies on a line of the lists; otherwise it stays.
template <typename Table>
void followangle(zdimitem* d, const Table& table, const ztransform_tag& t, const std::vector<zmove>& moves) {
  zcoord_tag d1{}, d2{};
  const bool f1 = raydelta(table, d->pts.a, d->pts.g, &d1);
  const bool f2 = raydelta(table, d->pts.b, d->pts.h, &d2);
  ztransform_tag by = identitytrans;
  bool move = false;
  if (f1 && f2 && std::fabs(d1.x - d2.x) <= kTol && std::fabs(d1.y - d2.y) <= kTol) {
    by.tx = d1.x;
    by.ty = d1.y;
    move = true;
  } else {
    const zcoord_tag legs[4] = {d->pts.a, d->pts.b, d->pts.g, d->pts.h};
    zcoord_tag vertex{};
    lineintersect(legs, &vertex);
    for (const zmove& m : moves) {
      if (!isline(m)) continue;
      if (liesonline(m.orig, d->pts.g) || liesonline(m.orig, d->pts.h) || liesonline(m.orig, vertex)) {
        by = t;
        move = true;
        break;
      }
    }
  }
  if (!move) return;
  itranspitem_impl(&by, d);
  relayoutdim(getcurdoc(), d);
}

// A radius dimension follows the arc of the lists it measures (centre P4,
// P2 on the arc): P4 goes to the arc's new centre, P2 keeps its share of
// the arc's length, the leader goes along and the value is measured again.
void followradius(zdimitem* d, const std::vector<zmove>& moves) {
  for (const zmove& m : moves) {
    if (!isline(m) || !(m.orig.radius > 0.0f)) continue;
    if (!same(zcoord_tag{m.orig.centrex, m.orig.centrey}, d->pts.h)) continue;
    zcoord_tag near{};
    float position = 0.0f, across = 0.0f;
    iprojpoint_impl(d->pts.b, &m.orig, &near, &position, &across);
    if (std::fabs(across) > kTol || position < -kTol || position > m.orig.length + kTol) continue;
    const zgeomline& g = asline(m.item)->geom;
    const float share = position / m.orig.length;
    zcoord_tag p2{};
    ipointonline_impl(&g, share * g.length, &p2);
    const bool centred = same(d->pts.g, d->pts.h);
    ztransform_tag by = identitytrans;
    by.tx = p2.x - d->pts.b.x;
    by.ty = p2.y - d->pts.b.y;
    itranspitem_impl(&by, d);
    d->pts.h = zcoord_tag{g.centrex, g.centrey};
    d->pts.b = p2;
    if (centred) d->pts.g = d->pts.h;
    refreshdimension(getcurdoc(), d);
    return;
  }
}

void collect(const zselitemref* refs, int list, std::vector<zmove>* out) {
  foreachrefnode(refs, [&](const zselitemref& e, zitemtree*, int number, zitemtree* node) {
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) return;
    if (node->item->type == ITEM_SECTION || node->item->type == ITEM_SECEND) return;
    zitem* copy = icopyitem_impl(node->item);
    copy->next = nullptr;
    if (e.env.hastransform != 0) itranspitem_impl(&e.env.transform, copy);
    zmove m{copy, &e.env, number, list, {0, 0}, {0, 0}, zgeomline{}};
    if (copy->type == ITEM_LINE) m.orig = asline(copy)->geom;
    if (hasends(copy)) {
      m.newstart = startof(copy);
      m.newend = endof(copy);
    }
    out->push_back(m);
  });
}

void movestartto(zitem* item, zcoord_tag to) {
  if (item->type == ITEM_ARROW)
    asarrow(item)->start = to;
  else
    imovestpt_impl(getcurdoc(), &to, item);
}

void moveendto(zitem* item, zcoord_tag to) {
  if (item->type == ITEM_ARROW) {
    asarrow(item)->end = to;
    return;
  }
  reverseitem(item);
  imovestpt_impl(getcurdoc(), &to, item);
  reverseitem(item);
}

// An arc stretched along its own circle: the end goes to the point, the
// centre and radius stay, and the sweep turns the short way from the old
// one (never flipping the arc round its circle).
void arcendto(zitem* item, zcoord_tag to, bool start) {
  zgeomline& g = asline(item)->geom;
  const float old = g.sweep;
  const float a1 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float a2 = std::atan2(g.endy - g.centrey, g.endx - g.centrex);
  const float an = std::atan2(to.y - g.centrey, to.x - g.centrex);
  float sweep = start ? a2 - an : an - a1;
  constexpr float kPi = 3.14159265f;
  while (sweep - old > kPi) sweep -= 2.0f * kPi;
  while (sweep - old < -kPi) sweep += 2.0f * kPi;
  if (start) {
    g.startx = to.x;
    g.starty = to.y;
  } else {
    g.endx = to.x;
    g.endy = to.y;
  }
  g.sweep = sweep;
  g.length = std::fabs(sweep) * g.radius;
}

bool circlearc(const zitem* item) {
  return item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f && std::fabs(asline(item)->geom.sweep) >= kTol;
}

void rebridge(zitem* item, int mode, float before) {
  if (item->type == ITEM_LINE && asline(item)->bridge != nullptr) placebridges(mode, item, before);
}

// The plain stretch: inside ends by the offset.
void plainstretch(std::vector<zmove>& moves, const ztransform_tag& t, bool texts) {
  const float dx = t.tx, dy = t.ty;
  for (zmove& m : moves) {
    zitem* i = m.item;
    const float before = i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f;
    if (m.list == kInside) {
      if (i->type == ITEM_TEXT && !texts) continue;
      itranspitem_impl(&t, i);
      continue;
    }
    if (m.list == kStart) {
      if (hasends(i) || i->type == ITEM_DIM1) {
        const zcoord_tag s = i->type == ITEM_DIM1 ? asdim(i)->pts.a : startof(i);
        if (i->type == ITEM_DIM1) {
          const zcoord_tag to{s.x + dx, s.y + dy};
          imovestpt_impl(getcurdoc(), &to, i);
        } else {
          movestartto(i, zcoord_tag{s.x + dx, s.y + dy});
        }
        rebridge(i, 3, before);
      }
    } else {
      if (i->type == ITEM_DIM1) {
        movedimensionend(getcurdoc(), dx, dy, i);
      } else if (hasends(i)) {
        const zcoord_tag e = endof(i);
        moveendto(i, zcoord_tag{e.x + dx, e.y + dy});
        rebridge(i, 2, before);
      }
    }
  }
}

// The constrained stretch of modes 1 and 2.
void constrainedstretch(int mode, std::vector<zmove>& moves, const ztransform_tag& t, bool texts) {
  // The moved-point table, indexed by cells of twice the tolerance so that
  // a look-up on every pointer move stays flat in the number of items.
  std::vector<zmoved> table;
  // Each cell's entries chained through nextin, newest first.
  std::unordered_map<uint64_t, int> cells;
  std::vector<int> nextin;
  cells.reserve(moves.size() * 2);
  nextin.reserve(moves.size() * 2);
  table.reserve(moves.size() * 2);
  auto cellof = [](float x, float y, int64_t* cx, int64_t* cy) {
    *cx = static_cast<int64_t>(std::floor(x / (2.0f * kTol)));
    *cy = static_cast<int64_t>(std::floor(y / (2.0f * kTol)));
  };
  auto key = [](int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xFFFFFFFFu);
  };
  auto find = [&](zcoord_tag p) -> int {
    int64_t cx = 0, cy = 0;
    cellof(p.x, p.y, &cx, &cy);
    // A point within the tolerance lies in this cell or in the neighbour on
    // the side of the cell's half the point is in.
    const float fx = p.x / (2.0f * kTol) - static_cast<float>(cx);
    const float fy = p.y / (2.0f * kTol) - static_cast<float>(cy);
    const int64_t ox = fx < 0.5f ? cx - 1 : cx + 1;
    const int64_t oy = fy < 0.5f ? cy - 1 : cy + 1;
    int best = -1;
    for (int64_t i : {cx, ox})
      for (int64_t j : {cy, oy}) {
        auto it = cells.find(key(i, j));
        if (it == cells.end()) continue;
        for (int k = it->second; k >= 0; k = nextin[static_cast<size_t>(k)])
          if (same(table[static_cast<size_t>(k)].from, p) && (best < 0 || k < best)) best = k;
      }
    return best;
  };
  auto add = [&](zcoord_tag from, zcoord_tag to) {
    int64_t cx = 0, cy = 0;
    cellof(from.x, from.y, &cx, &cy);
    const int index = static_cast<int>(table.size());
    auto [it, fresh] = cells.try_emplace(key(cx, cy), index);
    nextin.push_back(fresh ? -1 : it->second);
    if (!fresh) it->second = index;
    table.push_back({from, to});
  };
  const zcoord_tag zero{0, 0};
  zcoord_tag u = zero;
  float v = 0.0f;
  {
    const zcoord_tag o{t.tx, t.ty};
    v = std::hypot(o.x, o.y);
    if (v >= kTol) u = zcoord_tag{o.x / v, o.y / v};
  }
  for (zmove& m : moves) {
    if (!hasends(m.item)) continue;
    const zcoord_tag s = startof(m.item), e = endof(m.item);
    if (m.list == kInside) {
      m.newstart = apply(t, s);
      m.newend = apply(t, e);
      continue;
    }
    const zcoord_tag mp = m.list == kStart ? s : e;
    const zcoord_tag n = apply(t, mp);
    const zcoord_tag o{n.x - mp.x, n.y - mp.y};
    const float vo = std::hypot(o.x, o.y);
    const zcoord_tag uo = vo < kTol ? zero : zcoord_tag{o.x / vo, o.y / vo};
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    const zcoord_tag dir = len < kTol ? zero : zcoord_tag{(e.x - s.x) / len, (e.y - s.y) / len};
    zcoord_tag placed = n;
    bool slid = false;
    // A straight line (radius not above 0) may carry a sweep left from an
    // arc it once was: it still slides as a line.
    const bool circlemode = mode == 2 && circlearc(m.item);
    if (!circlemode) {
      const float k = dir.x * uo.x + dir.y * uo.y;
      if (std::fabs(k) > kSlide) {
        placed = zcoord_tag{mp.x + dir.x * (vo / k), mp.y + dir.y * (vo / k)};
        slid = true;
      }
    } else if (vo < kTol) {
      // No drag to speak of: the end stays where the drag put it, not on
      // the circle's centre.
      placed = n;
    } else {
      // The arc's circle met by the line through n across the drag.
      const zgeomline& g = asline(m.item)->geom;
      const float r = std::fabs(g.radius);
      const zcoord_tag c{g.centrex, g.centrey};
      // Points x with (x - n) . uo = 0 on the circle |x - c| = r.
      const zcoord_tag w{-uo.y, uo.x};
      const zcoord_tag cn{n.x - c.x, n.y - c.y};
      const float b = cn.x * w.x + cn.y * w.y;
      const float cc = cn.x * cn.x + cn.y * cn.y - r * r;
      const float disc = b * b - cc;
      if (disc >= 0.0f) {
        const float q = std::sqrt(disc);
        const float t1 = -b + q, t2 = -b - q;
        const float tt = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
        placed = zcoord_tag{n.x + w.x * tt, n.y + w.y * tt};
      } else {
        placed = zcoord_tag{c.x + r * uo.x, c.y + r * uo.y};
      }
      slid = true;
    }
    if (m.list == kStart)
      m.newstart = placed;
    else
      m.newend = placed;
    const int at = find(mp);
    if (at < 0) {
      add(mp, placed);
    } else if (slid) {
      table[static_cast<size_t>(at)].to = placed;
    }
  }
  // Connected inside items carry the moved ends along.
  for (int pass = 0; pass < kLassoPasses; ++pass) {
    bool single = false;
    for (zmove& m : moves) {
      if (m.list != kInside || !hasends(m.item)) continue;
      const zcoord_tag s = startof(m.item), e = endof(m.item);
      const int a = find(s), b = find(e);
      if (a >= 0 && b >= 0) {
        m.newstart = table[static_cast<size_t>(a)].to;
        m.newend = table[static_cast<size_t>(b)].to;
        continue;
      }
      if (a < 0 && b < 0) continue;
      single = true;
      const float len = std::hypot(e.x - s.x, e.y - s.y);
      const zcoord_tag dir = len < kTol ? zero : zcoord_tag{(e.x - s.x) / len, (e.y - s.y) / len};
      const bool across = std::fabs(dir.x * u.x + dir.y * u.y) <= kSlide;
      if (a >= 0) {
        const zmoved mv = table[static_cast<size_t>(a)];
        m.newstart = mv.to;
        if (!across) {
          m.newend = zcoord_tag{e.x + mv.to.x - mv.from.x, e.y + mv.to.y - mv.from.y};
          add(e, m.newend);
        }
      } else {
        const zmoved mv = table[static_cast<size_t>(b)];
        m.newend = mv.to;
        if (!across) {
          m.newstart = zcoord_tag{s.x + mv.to.x - mv.from.x, s.y + mv.to.y - mv.from.y};
          add(s, m.newstart);
        }
      }
    }
    if (!single) break;
  }
  // Apply: plain items first, then dimensions.
  for (int round = 0; round < 2; ++round) {
    for (zmove& m : moves) {
      zitem* i = m.item;
      const bool dim = i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4;
      if (dim != (round == 1)) continue;
      const float before = i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f;
      if (dim) {
        // Diameter dimensions stay where they are.
        if (i->type == ITEM_DIM1) followpoints(asdim(i), table, t);
        else if (i->type == ITEM_DIM2) followangle(asdim(i), table, t, moves);
        else if (i->type == ITEM_DIM3) followradius(asdim(i), moves);
        continue;
      }
      if (i->type == ITEM_TEXT) {
        if (m.list == kInside && texts) itranspitem_impl(&t, i);
        continue;
      }
      if (!hasends(i)) {
        if (m.list == kInside) itranspitem_impl(&t, i);
        continue;
      }
      if (m.list == kInside) {
        itranspitem_impl(&t, i);
        if (i->type == ITEM_LINE && asline(i)->geom.radius <= 0.0f && asline(i)->geom.length < kTol) {
          // Too short to be turned about an end: it takes both points.
          zgeomline& g = asline(i)->geom;
          g.startx = m.newstart.x;
          g.starty = m.newstart.y;
          g.endx = m.newend.x;
          g.endy = m.newend.y;
          calcgeomlength(&g);
        } else {
          movestartto(i, m.newstart);
          moveendto(i, m.newend);
        }
        rebridge(i, 1, before);
      } else if (m.list == kStart) {
        if (mode == 2 && circlearc(i))
          arcendto(i, m.newstart, true);
        else
          movestartto(i, m.newstart);
        rebridge(i, 3, before);
      } else {
        if (mode == 2 && circlearc(i))
          arcendto(i, m.newend, false);
        else
          moveendto(i, m.newend);
        rebridge(i, 2, before);
      }
    }
  }
}

void stretch(int mode, std::vector<zmove>& moves, const ztransform_tag& t, bool texts) {
  if (mode <= 0)
    plainstretch(moves, t, texts);
  else
    constrainedstretch(mode, moves, t, texts);
}

void freemoves(std::vector<zmove>& moves) {
  for (zmove& m : moves) ideleteitem_impl(&m.item);
  moves.clear();
}


}  // namespace

zitem* igetlassodragitems_impl(int mode, const zselitemref* inside, const zselitemref* start,
                               const zselitemref* end, float dx, float dy) {
  zkeepmsg keep;
  std::vector<zmove> moves;
  moves.reserve(64);
  collect(start, kStart, &moves);
  collect(end, kEnd, &moves);
  collect(inside, kInside, &moves);
  ztransform_tag t = identitytrans;
  t.tx = dx;
  t.ty = dy;
  stretch(mode, moves, t, true);
  clearmsg();
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  for (zmove& m : moves) {
    zitem* i = m.item;
    m.item = nullptr;
    // What is drawn while dragging is plot items: texts, arrows and
    // dimensions exploded into lines and plot texts.
    const bool explode =
        i->type == ITEM_TEXT || i->type == ITEM_ARROW || (i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4);
    if (explode && doc != nullptr) {
      zitem* plot = nullptr;
      igetplottextitem(doc, view, false, i, &plot);
      clearmsg();
      if (plot != nullptr) {
        ideleteitem_impl(&i);
        for (zitem* p = plot; p != nullptr;) {
          zitem* next = p->next;
          p->next = nullptr;
          appenditemtail(p, &out, &tail);
          p = next;
        }
        continue;
      }
    }
    i->next = nullptr;
    appenditemtail(i, &out, &tail);
  }
  return out;
}

void cmdmovelasso() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  int16_t mode = 0;
  const bool keep = haskey(KEY_KEEP);
  if (keep && keyslot(KEY_KEEP).valuecount > 0) {
    getkeycount(keyslot(KEY_KEEP).firstvalue, &mode);
    if (!msgok()) return;
  }
  zselitemref* inside = keyslot(kFreeValuesKey).textcount > 0 ? getkeyitemrefs(kFreeValuesKey, 0, &view->workenv)
                                                              : nullptr;
  zselitemref* start = msgok() && haskey(KEY_STARTPT) ? getkeyitemrefs(KEY_STARTPT, 0, &view->workenv) : nullptr;
  zselitemref* end = msgok() && haskey(KEY_ENDPT) ? getkeyitemrefs(KEY_ENDPT, 0, &view->workenv) : nullptr;
  auto release = [&]() {
    zkeepmsg k;
    idelselitemlst_impl(&inside);
    idelselitemlst_impl(&start);
    idelselitemlst_impl(&end);
  };
  if (!msgok()) {
    release();
    return;
  }
  // A move within one rubber piece is carried over to its congruent pieces.
  openundostep(doc);
  zitemtree* rubber = congruentrubberfromselection(doc, nullptr, inside, start, end);
  std::vector<zmove> moves;
  collect(start, kStart, &moves);
  collect(end, kEnd, &moves);
  collect(inside, kInside, &moves);
  openundostep(doc);
  for (const zmove& m : moves) undosaveitem(doc, m.env, m.number);
  stretch(mode, moves, t, keep);
  if (!msgok()) {
    freemoves(moves);
    release();
    zkeepmsg k;
    relayoutrubberelement(nullptr, nullptr);
    return;
  }
  for (zmove& m : moves) {
    const zenviron env = *m.env;
    replaceitem(m.item, &env);
    m.item = nullptr;
    undorecordenvitem(doc, &env, m.number);
  }
  release();
  if (rubber != nullptr) {
    if (msgok()) {
      relayoutrubberelement(doc, rubber);
    } else {
      zkeepmsg k;
      relayoutrubberelement(nullptr, nullptr);
    }
  }
  hintredrawall();
}
