#include "core/fold/innerloops.h"

#include <cmath>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldscene.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool samepoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

void append(zitem** list, zitem* add) {
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}
void appendgroup(zitemlistnode** chain, zitemlistnode* g) {
  while (*chain != nullptr) chain = &(*chain)->next;
  *chain = g;
}
zitemlistnode* group(zitem* items, int kind) {
  zitemlistnode* g = alloclistnode();
  g->items = items;
  g->value = kind;
  return g;
}
zitem* resampled(zcoord_tag p, zcoord_tag q, int code, const float* profile, bool reverse) {
  zitem* l = straightline(p, q, code);
  resamplebyprofile(profile, false, &l);
  if (reverse) reverseitemlist(&l);
  return l;
}

bool ringfoldcode(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 || (t >= 251 && t <= 256);
}

void extentof(const zitem* list, float e[4]) {
  e[0] = e[2] = 1e30f;
  e[1] = e[3] = -1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next)
    for (const zcoord_tag p : {itemstart(it), itemend(it)}) {
      e[0] = std::fmin(e[0], p.x), e[1] = std::fmax(e[1], p.x);
      e[2] = std::fmin(e[2], p.y), e[3] = std::fmax(e[3], p.y);
    }
}

float foldlength(const zitem* list) {
  float l = 0.0f;
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (ringfoldcode(itemrule(it))) l += itemlength(it);
  return l;
}

}  // namespace

zitemlistnode* freefoldstrips(zfolddesign* design, zitemlistnode** tabloops) {
  zitemlistnode* result = nullptr;
  zitemlistnode* added = nullptr;
  for (zitemlistnode* loop = *tabloops; loop != nullptr; loop = loop->next) {
    zitem* f = nullptr;
    int folds = 0;
    for (zitem* it = loop->items; it != nullptr; it = it->next)
      if (foldcodedrule(itemrule(it))) ++folds, f = it;
    if (folds != 1 || f->type != ITEM_LINE) continue;
    const int code = itemrule(f);
    float p[6] = {0, 0, 0, 0, 0, 0};
    if (!creaseinsets(design, code, nullptr, p) || !(p[5] > 0.0f)) continue;
    const float b = p[5], c = b / 4;
    const zcoord_tag t = starttangent(f);
    const zcoord_tag n{t.y, -t.x};
    const zcoord_tag s = itemstart(f), e = itemend(f);
    const zcoord_tag d{s.x - b * n.x, s.y - b * n.y}, ff{e.x - b * n.x, e.y - b * n.y};
    const zcoord_tag g = pointalongitem(f, c), j = pointalongitem(f, itemlength(f) - c);
    zitem* rect = straightline(s, g, code);
    append(&rect, straightline(g, j, code));
    append(&rect, straightline(j, e, code));
    append(&rect, straightline(e, ff, 14));
    append(&rect, straightline(ff, d, 14));
    append(&rect, straightline(d, s, 14));
    zitemlistnode* node = alloclistnode();
    node->items = rect;
    node->value = 3;
    appendgroup(&added, node);
    zitem* middle = straightline(ff, d, 14);
    append(&middle, resampled(g, d, 14, p, true));
    append(&middle, straightline(g, j, code));
    append(&middle, resampled(j, ff, 14, p, false));
    appendgroup(&result, group(middle, 2));
    zitem* first = straightline(d, s, 14);
    append(&first, straightline(s, g, code));
    append(&first, resampled(g, d, 14, p, false));
    appendgroup(&result, group(first, 1));
    zitem* last = straightline(e, ff, 14);
    append(&last, resampled(j, ff, 14, p, true));
    append(&last, straightline(j, e, code));
    appendgroup(&result, group(last, 1));
  }
  appendgroup(tabloops, added);
  return result;
}

void snaploopstogroups(const zitemlistnode* groups, zitemlistnode* tabloops) {
  for (zitemlistnode* loop = tabloops; loop != nullptr; loop = loop->next)
    for (zitem* q = loop->items; q != nullptr; q = q->next) {
      const zcoord_tag v = itemend(q);
      zcoord_tag best{0, 0};
      float bd = 0.01f;
      bool found = false;
      for (const zitemlistnode* g = groups; g != nullptr; g = g->next)
        for (const zitem* it = g->items; it != nullptr; it = it->next) {
          const zcoord_tag e = itemend(it);
          const float d = dist(e, v);
          if (d < bd) bd = d, best = e, found = true;
        }
      if (!found) continue;
      zitem* after = q->next != nullptr ? q->next : loop->items;
      setitemend(1, &best, q);
      setitemend(2, &best, after);
    }
}

void dropduplicateloops(zitemlistnode** tabloops) {
  std::vector<zitemlistnode*> loops;
  for (zitemlistnode* l = *tabloops; l != nullptr; l = l->next) loops.push_back(l);
  std::vector<char> marked(loops.size(), 0);
  std::vector<std::vector<float>> ext(loops.size(), std::vector<float>(4));
  for (size_t i = 0; i < loops.size(); ++i) extentof(loops[i]->items, ext[i].data());
  for (size_t i = 0; i < loops.size(); ++i)
    for (size_t j = i + 1; j < loops.size(); ++j) {
      if (marked[i] || marked[j] || ext[i] != ext[j]) continue;
      bool on = true;
      for (zitem* it = loops[i]->items; it != nullptr && on; it = it->next) {
        zcoord_tag x{0, 0};
        nearestitem(loops[j]->items, itemstart(it), &x, nullptr);
        on = samepoint(x, itemstart(it));
      }
      if (!on) continue;
      if (foldlength(loops[i]->items) < foldlength(loops[j]->items))
        marked[i] = 1;
      else
        marked[j] = 1;
    }
  zitemlistnode** slot = tabloops;
  for (size_t i = 0; i < loops.size(); ++i) {
    if (!marked[i]) {
      slot = &loops[i]->next;
      continue;
    }
    *slot = loops[i]->next;
    loops[i]->next = nullptr;
    freelistchain(&loops[i]);
  }
}

void splitoutlineatloops(const zholesec* holes, zitem* outline) {
  for (const zholesec* h = holes; h != nullptr; h = h->next)
    for (const zitem* it = h->items; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      zcoord_tag x{0, 0};
      zitem* q = nearestitem(outline, p, &x, nullptr);
      if (q == nullptr || q->type != ITEM_LINE) continue;
      if (dist(p, x) < 0.25f && dist(x, itemstart(q)) > 0.25f && dist(x, itemend(q)) > 0.25f) {
        zitem* copy = icopyitem_impl(q);
        copy->next = q->next;
        q->next = copy;
        setitemend(1, &x, q);
        setitemend(2, &x, copy);
      }
    }
}

zholesec* makeinnerloops(zfolddesign* design, zfoldface* face, zitem*, zitemlistnode**) {
  zholesec* result = nullptr;
  zholesec** slot = &result;
  for (zfold* f : facefoldsof(design, face))
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 ? f->firstface : f->secondface) != face) continue;
      for (const zholesec* node = f->sideloops[side]; node != nullptr; node = node->next) {
        if (node->items == nullptr) continue;
        zitem* ring = icopyitemlist_impl(node->items, nullptr);
        for (zitem* it = ring; it != nullptr; it = it->next) {
          const int r = itemrule(it);
          if (r != 2 && r != 8 && r != 107 && r != 223 && r != 224) setitemrule(it, 1);
        }
        zcoord_tag s, e;
        chainends(ring, &s, &e);
        if (!samepoint(s, e)) {
          // An open side chain needs its cap cut against the outline.
          idelitemlist_impl(&ring);
          continue;
        }
        closeoutlinegaps(ring, 3.0f);
        zholesec* loop = allocholesec();
        loop->items = ring;
        *slot = loop;
        slot = &loop->next;
      }
    }
  return result;
}

void splitloopsatbendlines(const zitem* lines, zholesec* holes, zholesec* tabloops) {
  if (lines == nullptr) return;
  for (zholesec* list : {holes, tabloops})
    for (zholesec* h = list; h != nullptr; h = h->next) {
      std::vector<zcoord_tag> at;
      for (const zitem* b = lines; b != nullptr; b = b->next)
        for (const zitem* it = h->items; it != nullptr; it = it->next) {
          if (b->type != ITEM_LINE || it->type != ITEM_LINE) continue;
          int16_t count = 0;
          zcoord_tag p1{0, 0}, p2{0, 0};
          intwithin(&asline(b)->geom, &asline(it)->geom, 0.02f, &count, &p1, &p2);
          for (int k = 0; k < count && k < 2; ++k) at.push_back(k == 0 ? p1 : p2);
        }
      if (at.empty()) continue;
      for (const zcoord_tag& p : at) splitlistatpoint(p, h->items);
      if (h->tree != nullptr) rebuildholesectree(h);
    }
}
