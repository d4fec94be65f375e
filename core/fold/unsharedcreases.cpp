/*
 * Outline lines that lie against no other face are turned into cuts, and the fold running along
 * such a line loses that stretch. splitfoldsatcuts finds the lines and expresses both ends as
 * distances along the fold's creases; splitat breaks the creases at those distances, and cutfold
 * sorts the pieces into a near part, a removed part and a far part. The folds are relinked once,
 * after the last face, and only when a line changed.
 */
#include "core/fold/unsharedcreases.h"

#include <cmath>
#include <utility>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/picklines.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kShared = 0.02f;
constexpr float kOn = 0.005f;

bool nearoutline(const zfoldface* g, zcoord_tag m) {
  return g->outlineitems != nullptr && idistfromlines_impl(m, g->outlineitems) < kShared;
}

bool boxmeets(const zfoldface* g, zcoord_tag m) {
  float box[4];
  if (!faceflatbox(g, box)) return false;
  return !(m.x + kOn < box[0] || m.x - kOn > box[2] || m.y + kOn < box[1] || m.y - kOn > box[3]);
}

// The position of the point along the chain of straight creases, when it
// lies on one within the tolerance; -1 otherwise.
float chainposition(const zitem* chain, zcoord_tag p) {
  // Lengths of the items passed so far add up here: on two straight creases of 10 and 5, a point 2
  // along the second gives 12. Items that are not lines cannot match but still move the sum on.
  float at = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    if (i->type == ITEM_LINE && l > 0.0f) {
      const float t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l;
      const float off = std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / l;
      if (t >= -kOn && t <= l + kOn && off < kOn) return at + std::fmax(0.0f, std::fmin(t, l));
    }
    at += l;
  }
  return -1.0f;
}

// Splits the chain's straight item holding the position there (not at an
// item end).
void splitat(zitem* chain, float s) {
  float at = 0.0f;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    // A position within 0.005 of an item's end makes no split, so no sliver appears; cutfold then
    // sorts the whole item by its middle.
    if (s > at + kOn && s < at + l - kOn && i->type == ITEM_LINE) {
      const float f = (s - at) / l;
      const zcoord_tag p{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
      splitlineitem(i, &p);
      return;
    }
    at += l;
  }
}

// Cuts the stretch from s0 to s1 out of the fold's creases.
void cutfold(zfold* fold, float s0, float s1) {
  splitat(fold->items, s0);
  splitat(fold->items, s1);
  zitem* before = nullptr;
  zitem* btail = nullptr;
  zitem* after = nullptr;
  zitem* atail = nullptr;
  float at = 0.0f;
  for (zitem* i = fold->items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    const float l = itemlength(i);
    // The middle decides the side, so small errors at the split points do not matter. With a
    // crease of 100 cut from 30 to 60, the pieces have their middles at 15, 45 and 80: the first
    // stays, the second is freed, the third goes to the far side.
    const float mid = at + 0.5f * l;
    at += l;
    if (mid < s0) appenditemtail(i, &before, &btail);
    else if (mid > s1) appenditemtail(i, &after, &atail);
    else idelitemlist_impl(&i);
    i = next;
  }
  fold->items = nullptr;
  if (before != nullptr && after != nullptr) {
    fold->items = before;
    zfold* far = newfold();
    far->items = after;
    far->firstface = fold->firstface;
    far->secondface = fold->secondface;
    far->angle = fold->angle;
    far->angle2 = fold->angle2;
    far->value3 = fold->value3;
    far->kind = fold->kind;
    far->linekind = fold->linekind;
    far->reversedangle = fold->reversedangle;
    far->masterlink = fold->masterlink;
    fold->masterlink = far;
    updatefoldgeometry(far);
  } else {
    // With nothing left on either side the fold stays in the list without creases; the search in
    // splitfoldsatcuts passes over such folds.
    fold->items = before != nullptr ? before : after;
  }
  updatefoldgeometry(fold);
}

}  // namespace

int splitfoldsatcuts(zfolddesign* d, const std::vector<zfoldface*>& faces) {
  if (d == nullptr) return 0;
  int made = 0;
  for (zfoldface* face : faces) {
    if (face == nullptr) continue;
    for (zitem* i = face->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zlineitem* line = static_cast<zlineitem*>(i);
      if (line->typecode <= 1) continue;
      zcoord_tag a{}, b{};
      itemstartpt(i, &a);
      itemendpt(i, &b);
      const zcoord_tag m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      bool shared = false;
      for (const zfoldface* g = d->facelist; g != nullptr && !shared; g = g->next)
        shared = g != face && boxmeets(g, m) && nearoutline(g, m);
      for (const zfoldface* g : faces)
        if (!shared && g != nullptr && g != face) shared = nearoutline(g, m);
      if (shared) continue;
      line->typecode = 1;
      ++made;
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
        if (f->items == nullptr || !(idistfromlines_impl(m, f->items) < kShared)) continue;
        float s0 = chainposition(f->items, a), s1 = chainposition(f->items, b);
        if (s0 < 0.0f || s1 < 0.0f) break;
        // The outline may run against the direction of the creases, and cutfold needs the smaller
        // distance first.
        if (s0 > s1) std::swap(s0, s1);
        cutfold(f, s0, s1);
        break;
      }
    }
  }
  if (made > 0) linkfolds(d);
  return made;
}
