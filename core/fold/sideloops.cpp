#include "core/fold/sideloops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/faceholes.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"

namespace {

constexpr float kAgree = 0.005f;
constexpr float kTouchReach = 0.05f;
constexpr float kBracketTol = 0.025f;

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

bool agrees(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kAgree && std::fabs(a.y - b.y) <= kAgree; }

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

void deleteshort(zitem** chain, float limit) {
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

// The list cut at its point nearest p: the part before stays, the rest is
// returned.
zitem* cutat(zitem** list, zcoord_tag p) {
  zcoord_tag q{};
  zitem* at = nearestitem(*list, p, &q, nullptr);
  if (at == nullptr) return nullptr;
  if (agrees(q, startof(at))) {
    zitem** link = list;
    while (*link != at) link = &(*link)->next;
    *link = nullptr;
    return at;
  }
  zitem* rest = at->next;
  if (!agrees(q, endof(at)) && at->type == ITEM_LINE) {
    zitem* after = icopyitem_impl(at);
    setitemend(1, &q, at);
    setitemend(2, &q, after);
    after->next = rest;
    rest = after;
  }
  at->next = nullptr;
  return rest;
}

bool onlist(zitem* list, zcoord_tag p) {
  zcoord_tag q{};
  return nearestitem(list, p, &q, nullptr) != nullptr && agrees(p, q);
}

}  // namespace

bool straightenbracket(zitem** chain) {
  int n = countlist(*chain);
  if (n < 5 || n > 7) return false;
  if (itemlength(*chain) < 0.028f) {
    const zcoord_tag s = startof(*chain);
    delfirstitem(chain);
    setitemend(2, &s, *chain);
  }
  zitem* last = lastof(*chain);
  if (last != nullptr && last != *chain && itemlength(last) < 0.028f) {
    const zcoord_tag e = endof(last);
    dellastitem(chain);
    setitemend(1, &e, lastof(*chain));
  }
  if (countlist(*chain) != 5) return false;
  zcoord_tag P[6];
  int k = 0;
  for (zitem* i = *chain; i != nullptr; i = i->next) P[k++] = startof(i);
  P[5] = endof(lastof(*chain));
  const float lu = pointdistance(P[0], P[5]);
  if (lu < kAgree) return false;
  const zcoord_tag u{(P[5].x - P[0].x) / lu, (P[5].y - P[0].y) / lu};
  const float K = pointdistance(P[1], P[2]);
  const zcoord_tag v = K < kAgree ? zcoord_tag{0, 0} : zcoord_tag{(P[2].x - P[1].x) / K, (P[2].y - P[1].y) / K};
  const float M = K * 0.3f / 0.7f;
  auto near = [](zcoord_tag p, float x, float y) { return pointdistance(p, zcoord_tag{x, y}) < kBracketTol; };
  const bool bracket = std::fabs(u.x * v.x + u.y * v.y) < 0.001f &&
                       near(P[1], P[0].x - K * u.x + M * v.x, P[0].y - K * u.y + M * v.y) &&
                       near(P[3], P[5].x + K * u.x + (M + K) * v.x, P[5].y + K * u.y + (M + K) * v.y) &&
                       near(P[4], P[5].x + K * u.x + M * v.x, P[5].y + K * u.y + M * v.y);
  if (!bracket) return false;
  zitem* line = icopyitem_impl(*chain);
  line->next = nullptr;
  if (line->type == ITEM_LINE) {
    makegeomline(&P[0], &P[5], &static_cast<zlineitem*>(line)->geom);
  } else {
    ideleteitem_impl(&line);
    line = newlineitem(&P[0], &P[5]);
  }
  idelitemlist_impl(chain);
  *chain = line;
  return true;
}

bool cutselftouch(zitem** chain) {
  if (*chain == nullptr) return false;
  zsidetouch touches[kMaxSelfTouches];
  int count = 0;
  const zcoord_tag S = startof(*chain);
  const zcoord_tag E = endof(lastof(*chain));
  const float L = listlength(*chain);
  float w = 0.0f;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    w += itemlength(i);
    const zcoord_tag q = endof(i);
    for (int end = 0; end < 2; ++end) {
      const float d = pointdistance(q, end == 0 ? S : E);
      if (!(d < kTouchReach && w > 1.0f && w < L - 1.0f)) continue;
      if (count > 0 && touches[count - 1].end == end) {
        if (d < touches[count - 1].distance) touches[count - 1] = {i, q, d, end};
        continue;
      }
      if (count < kMaxSelfTouches) touches[count++] = {i, q, d, end};
    }
  }
  if (count == 0) return straightenbracket(chain);
  if (touches[0].end == 0) {
    idelitemlist_impl(chain);
    return true;
  }
  zitem* keep = touches[0].item;
  zitem* rest = keep->next;
  keep->next = nullptr;
  idelitemlist_impl(&rest);
  if (count > 1 && keep->type == ITEM_LINE) {
    zitem* line = icopyitem_impl(keep);
    line->next = nullptr;
    makegeomline(&touches[0].q, &E, &static_cast<zlineitem*>(line)->geom);
    keep->next = line;
    deleteshort(chain, kAgree);
  }
  return true;
}

void fixtouchrefs(zsidetouch* touches, int count, const zitem* replaced, zholesec* piece, zitem* newitem,
                  bool* changed) {
  if (replaced == nullptr) return;
  auto inreplaced = [replaced](const zitem* item) {
    for (const zitem* i = replaced; i != nullptr; i = i->next)
      if (i == item) return true;
    return false;
  };
  bool any = false;
  if (piece != nullptr && piece->items == replaced) {
    piece->items = newitem;
    any = true;
  }
  for (int k = 0; touches != nullptr && k < count && k < kMaxSelfTouches; ++k)
    if (touches[k].item != nullptr && inreplaced(touches[k].item)) {
      touches[k].item = nullptr;
      any = true;
    }
  if (any && changed != nullptr) *changed = true;
}

void replaceoutlinestretch(zdoc_tag* doc, zfolddesign* design, const zitem* items, const zcoord_tag& a,
                           const zcoord_tag& b, zfoldface* face) {
  if (face == nullptr || items == nullptr || face->outlineitems == nullptr) return;
  if (!onlist(face->outlineitems, a) || !onlist(face->outlineitems, b)) return;
  const zcoord_tag S = startof(items);
  const zcoord_tag E = endof(lastof(const_cast<zitem*>(items)));
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  float ps = 0.0f, pe = 0.0f;
  zcoord_tag qs{}, qe{};
  nearestitem(copy, S, &qs, &ps);
  nearestitem(copy, E, &qe, &pe);
  if (!agrees(S, qs) || !agrees(E, qe)) {
    idelitemlist_impl(&copy);
    return;
  }
  const bool reversed = ps > pe;
  if (reversed) reverseitemlist(&copy);
  zitem* rest = cutat(&copy, S);
  zitem* after = rest != nullptr ? cutat(&rest, E) : nullptr;
  if (rest == nullptr || !onlist(rest, a) || !onlist(rest, b)) {
    idelitemlist_impl(&copy);
    idelitemlist_impl(&rest);
    idelitemlist_impl(&after);
    return;
  }
  // Loops the stretch closes off through retraced gap runs are loops of the
  // outline still: they stay, after it.
  zitem* loops = cutretracedloops(&rest);
  idelitemlist_impl(&rest);
  zitem* fresh = icopyitemlist_impl(items, nullptr);
  iappitemlist_impl(fresh, &copy);
  iappitemlist_impl(after, &copy);
  iappitemlist_impl(loops, &copy);
  if (reversed) reverseitemlist(&copy);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = copy;
  if (face->outlinesection != nullptr) {
    freetreenode(face->outlinesection);
    insertitems(doc, icopyitemlist_impl(copy, nullptr), face->outlinesection, 29900);
    shareoutlinewithcopies(doc, design, face);
  }
}

void cleansidepieces(zdoc_tag* doc, zfolddesign* design, zfold* fold, zholesec** list) {
  bool marked = false;
  for (zholesec* piece = *list; piece != nullptr; piece = piece->next) {
    if (piece->items == nullptr) continue;
    const float L = listlength(piece->items);
    zcoord_tag A{}, B{};
    pointalongchain(piece->items, 0.4f * L, &A);
    pointalongchain(piece->items, 0.6f * L, &B);
    if (!cutselftouch(&piece->items)) continue;
    if (piece->items == nullptr) {
      marked = true;
      continue;
    }
    for (zfoldface* f : {fold->firstface, fold->secondface})
      if (f != nullptr) replaceoutlinestretch(doc, design, piece->items, A, B, f);
  }
  if (!marked) return;
  dropemptyloops(list);
  for (zfoldface* f : {fold->firstface, fold->secondface}) addbaddesign(design, doc, f, false);
}

void cleanfoldloops(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  zsize_tag x{1e30f, -1e30f, 1e30f, -1e30f};
  auto grow = [](zsize_tag* e, zcoord_tag p) {
    e->xmin = std::min(e->xmin, p.x);
    e->xmax = std::max(e->xmax, p.x);
    e->ymin = std::min(e->ymin, p.y);
    e->ymax = std::max(e->ymax, p.y);
  };
  for (const zitem* i = fold->items; i != nullptr; i = i->next) {
    grow(&x, startof(i));
    grow(&x, endof(i));
  }
  x = {x.xmin - 0.02f, x.xmax + 0.02f, x.ymin - 0.02f, x.ymax + 0.02f};
  for (zholesec*& side : fold->sideloops) {
    for (zholesec** link = &side; *link != nullptr;) {
      zholesec* piece = *link;
      bool drop = piece->items == nullptr;
      if (!drop) {
        zsize_tag e{};
        loopextent(piece, &e);
        drop = e.xmax < x.xmin || e.xmin > x.xmax || e.ymax < x.ymin || e.ymin > x.ymax;
        const zcoord_tag s = startof(piece->items);
        if (!drop && agrees(s, endof(lastof(piece->items))))
          drop = idistfromlines_impl(s, fold->items) >= 0.02f;
      }
      if (!drop) {
        link = &piece->next;
        continue;
      }
      *link = piece->next;
      piece->next = nullptr;
      deleteloop(&piece);
    }
    for (zholesec* piece = side; piece != nullptr; piece = piece->next) {
      if (piece->items == nullptr) continue;
      for (zholesec** link = &piece->next; *link != nullptr; link = &(*link)->next) {
        zholesec* later = *link;
        if (later->items == nullptr) continue;
        const bool after = agrees(startof(later->items), endof(lastof(piece->items)));
        const bool before = agrees(endof(lastof(later->items)), startof(piece->items));
        if (!after && !before) continue;
        zitem* its = later->items;
        later->items = nullptr;
        if (after) {
          iappitemlist_impl(its, &piece->items);
        } else {
          iappitemlist_impl(piece->items, &its);
          piece->items = its;
        }
        *link = later->next;
        later->next = nullptr;
        deleteloop(&later);
        break;
      }
      segmentarcs(&piece->items, 0.0f, 0.5f);
    }
    cleansidepieces(doc, design, fold, &side);
  }
}
