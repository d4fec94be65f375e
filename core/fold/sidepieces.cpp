#include "core/fold/sidepieces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/facemeshbuild.h"
#include "core/fold/foldscene.h"
#include "core/geom/arcs.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kAgree = 0.005f;
constexpr float kStayReach = 0.03f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kSpanSlack = 0.06f;
constexpr int kMaxBridgeSegments = 50;
constexpr float kTwoPi = 6.28318530718f;

int16_t rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                            : 0;
}

void setrulecode(zitem* i, int16_t code) {
  if (i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(i)->typecode = code;
}

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}

zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

zcoord_tag unit(float x, float y) {
  const float l = std::hypot(x, y);
  return l > 1e-9f ? zcoord_tag{x / l, y / l} : zcoord_tag{0.0f, 0.0f};
}

// Unit direction of travel at the start or the end of an item.
zcoord_tag tangentat(const zitem* i, bool atend) {
  if (i->type == ITEM_LINE) {
    const zgeomline* g = &asline(i)->geom;
    zcoord_tag p = atend ? zcoord_tag{g->endx, g->endy} : zcoord_tag{g->startx, g->starty};
    zcoord_tag t{};
    itangentvec_impl(g, &p, &t);
    return t;
  }
  const zcoord_tag* p = asbezier(i)->p;
  zcoord_tag t = atend ? unit(p[3].x - p[2].x, p[3].y - p[2].y) : unit(p[1].x - p[0].x, p[1].y - p[0].y);
  if (t.x == 0.0f && t.y == 0.0f) t = unit(p[3].x - p[0].x, p[3].y - p[0].y);
  return t;
}

float signedangle(zcoord_tag from, zcoord_tag to) {
  return std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
}

float distancetochain(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  if (nearestitem(chain, p, &q, nullptr) == nullptr) return 1e11f;
  return pointdistance(p, q);
}

float positionon(zitem* chain, zcoord_tag p) {
  float pos = 0.0f;
  nearestitem(chain, p, nullptr, &pos);
  return pos;
}

bool differs(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) > kAgree || std::fabs(a.y - b.y) > kAgree; }

zitem* linkitems(const std::vector<zitem*>& v) {
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  if (!v.empty()) v.back()->next = nullptr;
  return v.empty() ? nullptr : v.front();
}

void dropshortitems(zitem** chain, float limit) {
  zitem** link = chain;
  while (*link != nullptr) {
    zitem* i = *link;
    if (itemlength(i) < limit) {
      *link = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

// The bridge over a run from P to Q: an arc that leaves along tp and meets
// tn, or a line when it would turn more than a quarter turn.
zitem* bridgeitem(const zitem* like, const std::vector<zitem*>& run, zcoord_tag P, zcoord_tag Q, const zitem* p,
                  const zitem* n) {
  const float d = pointdistance(P, Q);
  const zcoord_tag c = d < kAgree ? zcoord_tag{0.0f, 0.0f} : unit(Q.x - P.x, Q.y - P.y);
  float a = 0.0f, b = 0.0f;
  if (p != nullptr) a = signedangle(tangentat(p, true), c);
  if (n != nullptr) b = signedangle(c, tangentat(n, false));
  if (p == nullptr && n != nullptr) a = b;
  if (n == nullptr && p != nullptr) b = a;
  if (p == nullptr && n == nullptr) {
    float dir = d < 1e-6f ? kQuarterTurn : std::atan2(c.y, c.x);
    if (dir < 0.0f) dir += kTwoPi;
    a = b = dir;
  }
  const float h = d / 2.0f;
  const float w = h * std::sin((a + b) / 4.0f) / std::cos((a + b) / 4.0f);
  const zcoord_tag apex{P.x + h * c.x + w * -c.y, P.y + h * c.y + w * c.x};
  zlineitem* l = newlineitem(&P, &Q);
  if (like->type == ITEM_LINE) l->pointage = asline(like)->pointage;
  l->typecode = rulecode(like);
  if (std::isfinite(apex.x) && std::isfinite(apex.y)) {
    zgeomline g = l->geom;
    arc3points(&P, &apex, &Q, &g);
    if (g.radius > 0.0f && std::fabs(g.sweep) <= kQuarterTurn && std::isfinite(g.length)) l->geom = g;
  }
  if (isfoldtype(rulecode(run.front()))) {
    int segments = 0;
    for (const zitem* r : run) {
      segments += segmentcount(r, 0.0f, 0.5f);
      if (segments >= kMaxBridgeSegments) break;
    }
    l->typecode = 0;
    setsidepiececlass(l, std::min(segments, kMaxBridgeSegments));
  } else {
    setsidepiececlass(l, 255);
  }
  return l;
}

// Straight items only: the infinite line of a straight item, its position
// and distance for a point.
bool projectstraight(const zitem* i, zcoord_tag p, float* position, float* distance) {
  if (i->type != ITEM_LINE) return false;
  const zgeomline* g = &asline(i)->geom;
  if (g->radius > 0.0f || g->length < kAgree) return false;
  const zcoord_tag u = unit(g->endx - g->startx, g->endy - g->starty);
  const float dx = p.x - g->startx, dy = p.y - g->starty;
  *position = dx * u.x + dy * u.y;
  *distance = std::fabs(dx * u.y - dy * u.x);
  return true;
}

// A copy of the stretch of the chain between two positions along it.
zitem* chainstretch(zitem* chain, float from, float to) {
  std::vector<zitem*> out;
  float at = 0.0f;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    const float len = itemlength(i);
    const float s = at, e = at + len;
    at = e;
    if (e <= from + kAgree || s >= to - kAgree || i->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    zgeomline* g = &static_cast<zlineitem*>(c)->geom;
    if (to < e - kAgree) {
      const float f = (to - s) / len;
      zcoord_tag pt{};
      if (g->radius > 0.0f) {
        const float ang0 = std::atan2(g->starty - g->centrey, g->startx - g->centrex);
        const float ang = ang0 + g->sweep * f;
        pt = {g->centrex + g->radius * std::cos(ang), g->centrey + g->radius * std::sin(ang)};
      } else {
        pt = {g->startx + (g->endx - g->startx) * f, g->starty + (g->endy - g->starty) * f};
      }
      setitemend(1, &pt, c);
    }
    if (from > s + kAgree) {
      const float f = (from - s) / len;
      zcoord_tag pt{};
      const zgeomline* o = &asline(i)->geom;
      if (o->radius > 0.0f) {
        const float ang0 = std::atan2(o->starty - o->centrey, o->startx - o->centrex);
        const float ang = ang0 + o->sweep * f;
        pt = {o->centrex + o->radius * std::cos(ang), o->centrey + o->radius * std::sin(ang)};
      } else {
        pt = {o->startx + (o->endx - o->startx) * f, o->starty + (o->endy - o->starty) * f};
      }
      setitemend(2, &pt, c);
    }
    out.push_back(c);
  }
  return linkitems(out);
}

void piecesends(const zholesec* h, zcoord_tag* s, zcoord_tag* e) {
  const zitem* last = h->items;
  while (last->next != nullptr) last = last->next;
  *s = startof(h->items);
  *e = endof(last);
}

}  // namespace

int sidepiececlass(const zitem* item) {
  if (item == nullptr) return 0;
  if (item->type == ITEM_LINE) return asline(item)->bridgeset;
  if (item->type == ITEM_BEZIER) return asbezier(item)->flag;
  return 0;
}

void setsidepiececlass(zitem* item, int value) {
  if (item == nullptr) return;
  const auto v = static_cast<uint8_t>(std::clamp(value, 0, 255));
  if (item->type == ITEM_LINE) static_cast<zlineitem*>(item)->bridgeset = v;
  if (item->type == ITEM_BEZIER) static_cast<zbezieritem*>(item)->flag = v;
}

void mergecollinearitems(zitem** chain) {
  zitem* q = *chain;
  while (q != nullptr && q->next != nullptr) {
    zitem* r = q->next;
    bool merge = false;
    float pos = 0.0f, dist = 0.0f;
    const float lq = itemlength(q), lr = itemlength(r);
    // An item that runs back along the line of the one before it: the two
    // become the one straight item from q's start to r's end.
    if (lr > lq) {
      merge = projectstraight(r, startof(q), &pos, &dist) && dist < kAgree && pos > kAgree &&
              projectstraight(q, startof(q), &pos, &dist);
    } else {
      merge = projectstraight(q, endof(r), &pos, &dist) && dist < kAgree && pos < lq - kAgree &&
              projectstraight(r, endof(r), &pos, &dist);
    }
    if (!merge) {
      q = r;
      continue;
    }
    const zcoord_tag e = endof(r);
    zgeomline* g = &static_cast<zlineitem*>(q)->geom;
    g->endx = e.x;
    g->endy = e.y;
    calcitemlength(q);
    q->next = r->next;
    r->next = nullptr;
    ideleteitem_impl(&r);
  }
  dropshortitems(chain, kAgree);
}

zholesec* arcifyruns(zitem** chain, zitem* reference, bool* bridged) {
  delitemsoftype(99, chain);
  mergecollinearitems(chain);
  if (*chain == nullptr) return nullptr;
  zitem* last = *chain;
  while (last->next != nullptr) last = last->next;
  if (rulecode(*chain) == 1) setrulecode(*chain, 2);
  if (rulecode(last) == 1) setrulecode(last, 2);
  if (reference == nullptr || (*chain)->next == nullptr || reference->next == nullptr) return nullptr;

  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  std::vector<bool> stays(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    const int16_t code = rulecode(items[k]);
    zcoord_tag m{};
    igetmidpt_impl(items[k], &m);
    stays[k] = code != 1 && code != 261 && distancetochain(reference, m) <= kStayReach;
  }

  zholesec* pieces = nullptr;
  zholesec** tail = &pieces;
  std::vector<zitem*> out;
  size_t k = 0;
  while (k < items.size()) {
    if (stays[k]) {
      out.push_back(items[k++]);
      continue;
    }
    std::vector<zitem*> run;
    while (k < items.size() && !stays[k]) run.push_back(items[k++]);
    zitem* p = out.empty() ? nullptr : out.back();
    zitem* n = k < items.size() ? items[k] : nullptr;
    const zcoord_tag P = p != nullptr ? endof(p) : startof(run.front());
    const zcoord_tag Q = n != nullptr ? startof(n) : endof(run.back());
    if (pointdistance(P, Q) > kAgree) {
      out.push_back(bridgeitem(p != nullptr ? p : run.front(), run, P, Q, p, n));
      *bridged = true;
    }
    zholesec* piece = nullptr;
    newloop(&piece);
    piece->items = linkitems(run);
    *tail = piece;
    tail = &piece->next;
  }
  *chain = linkitems(out);
  expandbeziers(nullptr, chain);
  return pieces;
}

void spliceruns(zholesec* a, zitem* reference, zholesec** b) {
  if (reference == nullptr || b == nullptr) return;
  for (zholesec* x = a; x != nullptr; x = x->next) {
    if (x->items == nullptr) continue;
    zcoord_tag S{}, E{};
    piecesends(x, &S, &E);
    if (!differs(S, E)) continue;
    float s = positionon(reference, S), e = positionon(reference, E);
    if (s > e) {
      std::swap(s, e);
      std::swap(S, E);
    }
    bool spanned = false;
    for (zholesec* y = *b; y != nullptr && !spanned; y = y->next) {
      if (y->items == nullptr) continue;
      zcoord_tag ys{}, ye{};
      piecesends(y, &ys, &ye);
      float p0 = positionon(reference, ys), p1 = positionon(reference, ye);
      if (p0 > p1) std::swap(p0, p1);
      spanned = p0 < s + kSpanSlack && p1 > e - kSpanSlack;
    }
    if (spanned) continue;
    struct taken {
      zholesec* rec;
      float at;
    };
    std::vector<taken> picks;
    for (zholesec** link = b; *link != nullptr;) {
      zholesec* y = *link;
      if (y->items == nullptr) {
        link = &y->next;
        continue;
      }
      zcoord_tag ys{}, ye{};
      piecesends(y, &ys, &ye);
      const float p0 = positionon(reference, ys), p1 = positionon(reference, ye);
      const bool within = std::min(p0, p1) >= s - kAgree && std::max(p0, p1) <= e + kAgree;
      if (!within) {
        link = &y->next;
        continue;
      }
      *link = y->next;
      y->next = nullptr;
      if (p0 > p1) reverseitemlist(&y->items);
      picks.push_back({y, std::min(p0, p1)});
    }
    std::stable_sort(picks.begin(), picks.end(), [](const taken& l, const taken& r) { return l.at < r.at; });
    zitem* chain = nullptr;
    zcoord_tag cur = S;
    float curpos = s;
    for (const taken& t : picks) {
      zcoord_tag ps{}, pe{};
      piecesends(t.rec, &ps, &pe);
      if (differs(ps, cur)) iappitemlist_impl(chainstretch(reference, curpos, positionon(reference, ps)), &chain);
      zitem* its = t.rec->items;
      t.rec->items = nullptr;
      iappitemlist_impl(its, &chain);
      cur = pe;
      curpos = positionon(reference, pe);
    }
    if (differs(cur, E)) iappitemlist_impl(chainstretch(reference, curpos, e), &chain);
    zholesec* rec = picks.empty() ? nullptr : picks.front().rec;
    for (size_t k = 1; k < picks.size(); ++k) deleteloop(&picks[k].rec);
    if (rec == nullptr) newloop(&rec);
    rec->items = chain;
    expandbeziers(nullptr, &rec->items);
    zholesec** tail = b;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = rec;
  }
}

void appendjoined(zitem** chain, zitem* item) {
  if (item == nullptr) return;
  item->next = nullptr;
  if (*chain == nullptr) {
    *chain = item;
    return;
  }
  zitem* last = *chain;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag e = endof(last);
  setitemend(2, &e, item);
  last->next = item;
}

void closefoldchaingaps(zitem** chain, float limit) {
  for (zitem* i = *chain; i != nullptr; i = i->next)
    if (itemlength(i) < 0.007f) setrulecode(i, 255);
  delitemsoftype(255, chain);
  for (zitem* q = *chain; q != nullptr; q = q->next) {
    zitem* r = q->next != nullptr ? q->next : *chain;
    if (q->type == ITEM_LINE && asline(q)->geom.radius > 0.0f && std::fabs(asline(q)->geom.sweep) > 6.2831755f)
      continue;
    const zcoord_tag rs = startof(r);
    const float d = pointdistance(endof(q), rs);
    if (d > 0.0f && d < limit) setitemend(1, &rs, q);
  }
  expandbeziers(nullptr, chain);
}

void dropshortchainends(zitem** chain, float minimum) {
  if (*chain == nullptr || (*chain)->next == nullptr) return;
  if (itemlength(*chain) < minimum) delfirstitem(chain);
  if (*chain != nullptr && (*chain)->next != nullptr) {
    zitem* last = *chain;
    while (last->next != nullptr) last = last->next;
    if (itemlength(last) < minimum) dellastitem(chain);
  }
}

namespace {

// The chain split at the item point nearest to p; the position of p.
float splitnearest(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  float pos = 0.0f;
  zitem* at = nearestitem(chain, p, &q, &pos);
  if (at != nullptr && at->type == ITEM_LINE && differs(q, startof(at)) && differs(q, endof(at))) {
    zitem* rest = icopyitem_impl(at);
    rest->next = at->next;
    at->next = rest;
    setitemend(1, &q, at);
    setitemend(2, &q, rest);
  }
  return pos;
}

}  // namespace

void marksidestretches(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    for (zholesec* side : f->sideloops) {
      for (zholesec* piece = side; piece != nullptr; piece = piece->next) {
        if (piece->items == nullptr || f->items == nullptr) continue;
        zcoord_tag S{}, E{};
        piecesends(piece, &S, &E);
        float a = splitnearest(f->items, S), b = splitnearest(f->items, E);
        if (a > b) std::swap(a, b);
        float at = 0.0f;
        for (zitem* i = f->items; i != nullptr; i = i->next) {
          const float len = itemlength(i);
          const float mid = at + len / 2.0f;
          at += len;
          if (mid > a && mid < b) setsidepiececlass(i, 255);
        }
      }
    }
  }
}

void segmentfacearcs(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    bool curved = false;
    for (const zitem* i = face->outlineitems; i != nullptr && !curved; i = i->next)
      curved = i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f;
    if (!curved) continue;
    zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
    segmentarcs(&copy, 0.0f, 0.5f);
    idelitemlist_impl(&face->outlineitems);
    face->outlineitems = copy;
    if (face->outlinesection != nullptr) {
      freetreenode(face->outlinesection);
      insertitems(doc, icopyitemlist_impl(copy, nullptr), face->outlinesection, 29900);
    }
    shareoutlinewithcopies(doc, design, face);
  }
}
