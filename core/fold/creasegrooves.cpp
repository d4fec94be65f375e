/*
 * Turns chains of rule lines lying on a face into the loops of shallow grooves and ties each
 * groove to the face's boundary. A chain is copied sideways into six layers; sections, bands and
 * end quads are built between them, and an outline around them all becomes a loop record. Lists
 * put into a group or record belong to it from then on, and working copies are deleted here.
 * Anchors need the finished outlines, and splitting the groups needs the anchors, so the steps run
 * in that order.
 */
#include "core/fold/creasegrooves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kLip = 0.015f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Adds up stored lengths, so whoever moves an item's end must call calcitemlength before the next
// sum. Items that are not lines count as nothing.
float chainlen(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

zitem* copychain(const zitem* chain) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(chain, &tail);
}

zitem* straight(zcoord_tag p, zcoord_tag q, int rule) {
  zlineitem* l = newplainline(&p, &q);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

zitemgroup* newgroup(zitem* items) {
  zitemgroup* g = allocitemgroup();
  std::memset(g, 0, sizeof *g);
  g->items = items;
  g->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(items, &g->extent);
  return g;
}

void appendgroup(zitemgroup** list, zitemgroup* g) {
  while (*list != nullptr) list = &(*list)->next;
  *list = g;
}

// The chain cut back by the lengths at its start and its end (nothing left
// when they meet).
void trimchain(zitem** chain, float fromstart, float fromend) {
  // Cuts that use up the chain delete it and leave null, so callers test the pointer afterwards.
  // Taking 0.05 from both ends of a chain 0.08 long ends here.
  const float total = chainlen(*chain);
  if (fromstart + fromend >= total) {
    idelitemlist_impl(chain);
    return;
  }
  auto cutfront = [](zitem** c, float d) {
    while (*c != nullptr && d > 0.0f) {
      zitem* first = *c;
      const float l = isline(first) ? asline(first)->geom.length : 0.0f;
      // An item goes whole when the cut stops within kSame of its far end, which keeps slivers out
      // of the chain. With items of 0.03 and 0.5 and a cut of 0.05, the first goes and the second
      // starts 0.02 further on.
      if (l <= d + kSame) {
        d -= l;
        *c = first->next;
        first->next = nullptr;
        ideleteitem_impl(&first);
        continue;
      }
      zcoord_tag p{};
      ipointonline_impl(&asline(first)->geom, d, &p);
      setgeomlineend(2, &p, &asline(first)->geom);
      calcitemlength(first);
      d = 0.0f;
    }
  };
  if (fromstart > 0.0f) cutfront(chain, fromstart);
  if (fromend > 0.0f) {
    reverseitemlist(chain);
    cutfront(chain, fromend);
    reverseitemlist(chain);
  }
}

// Each layer's first start point and every item end.
std::vector<zcoord_tag> vertices(const zitem* layer) {
  std::vector<zcoord_tag> v;
  for (const zitem* i = layer; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    if (v.empty()) v.push_back(startof(i));
    v.push_back(endof(i));
  }
  return v;
}

zcoord_tag nearestvertex(const std::vector<zcoord_tag>& v, zcoord_tag p) {
  zcoord_tag best = p;
  float d = INFINITY;
  for (const zcoord_tag& q : v)
    if (gap(p, q) < d) {
      d = gap(p, q);
      best = q;
    }
  return best;
}

// The lip offset: in one step, else in steps of 0.006, 0.006 and 0.003.
zitem* lipoffset(const zitem* chain, float sign) {
  zitem* out = offsetchaincopy(sign * kLip, 0, 0, chain);
  if (out != nullptr) return out;
  zitem* step = copychain(chain);
  // The steps add up to kLip, each one offsetting the result of the last. The previous chain is
  // deleted before the test, so a failed step leaves nothing behind.
  for (float d : {0.006f, 0.006f, 0.003f}) {
    zitem* next = offsetchaincopy(sign * d, 0, 0, step);
    idelitemlist_impl(&step);
    if (next == nullptr) return nullptr;
    step = next;
  }
  return step;
}

void closedpolyline(const std::vector<zcoord_tag>& pts, int rule, zitem** list) {
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    if (!samept(pts[i], pts[i + 1])) appenditem(list, straight(pts[i], pts[i + 1], rule));
}

// The record takes over the items. Its tree is built from them as they are now, so changing them
// later means rebuilding the tree.
zholesec* looprecord(zitem* items) {
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = items;
  buildlooptree(&rec->items, &rec->tree);
  return rec;
}

int ruleof(const zitem* chain) { return chain != nullptr ? static_cast<const zitemhdr*>(chain)->typecode : 0; }

}  // namespace

// Solid board above 6.5 gets a fixed narrow groove. Otherwise the width grows with the caliper up
// to 0.8, but the floor for types 2 and 8 comes last and may exceed that: solid board of caliper 1
// gives 0.54, type 107 gives 0.5 and type 2 gives 1.5. Without a design the caliper counts as 0.
float groovewidth(const zfolddesign* design, int ruletype) {
  const float c = design != nullptr ? design->caliper() : 0.0f;
  const bool flutedboard =
      design != nullptr && (design->fluteflag != 0 || (design->flutecode[0] != '\0' && design->flutecode[0] != ' '));
  if (!flutedboard && c > 6.5f) return 0.1f;
  float w = std::fmin(0.8f, 0.19f * c + 0.35f);
  if (ruletype == 107) w = std::fmin(w, 0.5f);
  if (ruletype == 2 || ruletype == 8) w = std::fmax(w, flutedboard ? 0.75f * c : 1.5f * c);
  return w;
}

void profileloop(const zcoord_tag points[6], int ruletype, zitemgroup** list) {
  zitem* items = nullptr;
  for (int i = 0; i < 5; ++i) appenditem(&items, straight(points[i], points[i + 1], ruletype));
  appendgroup(list, newgroup(items));
}

void quadloop(zcoord_tag q1, zcoord_tag q2, zcoord_tag q3, zcoord_tag q4, zitemgroup** list) {
  zitem* items = nullptr;
  const zcoord_tag q[5] = {q1, q2, q3, q4, q1};
  for (int i = 0; i < 4; ++i)
    if (gap(q[i], q[i + 1]) >= kSame) appenditem(&items, straight(q[i], q[i + 1], 1));
  // Sides shorter than kSame are already left out, so a quad with two equal corners becomes a
  // triangle. The area test removes what has collapsed to a line.
  if (items == nullptr || calcchainarea(items) < 0.001f * chainlen(items)) {
    idelitemlist_impl(&items);
    return;
  }
  appendgroup(list, newgroup(items));
}

// Short items are unlinked first, then neighbours that no longer touch are brought together. The
// first and last items are not candidates, so the chain cannot become empty.
void dropshortinneritems(zitem** chain, float length) {
  if (chain == nullptr || *chain == nullptr) return;
  bool dropped = false;
  for (zitem* p = *chain; p != nullptr && p->next != nullptr && p->next->next != nullptr;) {
    zitem* inner = p->next;
    if (isline(inner) && asline(inner)->geom.length < length) {
      p->next = inner->next;
      inner->next = nullptr;
      ideleteitem_impl(&inner);
      dropped = true;
      continue;
    }
    p = inner;
  }
  if (!dropped) return;
  for (zitem* p = *chain; p != nullptr && p->next != nullptr; p = p->next) {
    zitem* n = p->next;
    if (!isline(p) || !isline(n) || samept(endof(p), startof(n))) continue;
    // Without a usable crossing, the next item's start is moved to this item's end.
    zcoord_tag meet = endof(p);
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitemsextended(p, n, &count, entries);
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const zcoord_tag x{entries[k].x, entries[k].y};
      // A crossing counts only near both open ends. Nearly parallel items can cross far away,
      // which would pull the chain out into a long spike.
      if (gap(x, endof(p)) <= 2 * length && gap(x, startof(n)) <= 2 * length) {
        meet = x;
        break;
      }
    }
    setgeomlineend(1, &meet, &asline(p)->geom);
    calcitemlength(p);
    setgeomlineend(2, &meet, &asline(n)->geom);
    calcitemlength(n);
  }
}

void trimshortends(zitem** chain, float distance) {
  if (chain == nullptr || *chain == nullptr) return;
  // The limit is fixed before anything is dropped, so both ends are judged alike. The 0.4 share
  // protects very short chains: for two items of 0.01 and a distance of 0.05 it is 0.008 instead
  // of 0.025, and both stay.
  const float d = std::fmin(distance / 2, 0.4f * chainlen(*chain));
  zitem* first = *chain;
  if (isline(first) && first->next != nullptr && asline(first)->geom.length < d) {
    *chain = first->next;
    first->next = nullptr;
    ideleteitem_impl(&first);
  }
  zitem* before = nullptr;
  zitem* last = *chain;
  while (last != nullptr && last->next != nullptr) {
    before = last;
    last = last->next;
  }
  if (before != nullptr && isline(last) && asline(last)->geom.length < d) {
    before->next = nullptr;
    ideleteitem_impl(&last);
  }
}

zitem* robustoffset(const zitem* chain, float distance) {
  zitem* out = offsetchaincopy(distance, 0, 0, chain);
  if (out != nullptr) return out;
  // Each try cleans a fresh copy and leaves the caller's chain alone, first mildly, then harder:
  // for a distance of 0.5, inner items under 0.2 go, then those under 0.5.
  for (float clean : {0.4f * std::fabs(distance), std::fabs(distance)}) {
    zitem* copy = copychain(chain);
    dropshortinneritems(&copy, clean);
    trimshortends(&copy, clean);
    out = copy != nullptr ? offsetchaincopy(distance, 0, 0, copy) : nullptr;
    idelitemlist_impl(&copy);
    if (out != nullptr) return out;
  }
  return nullptr;
}

zholesec* creasegrooves(const zfolddesign* design, zitemgroup** chains, zitemgroup** output) {
  if (chains == nullptr) return nullptr;
  struct entry {
    zitem* chain;
    float w;
    int rule;
  };
  std::vector<entry> kept;
  // Each groove costs 6 per item of its chain and 18 besides.
  long weighted = 0;
  for (zitemgroup* g = *chains; g != nullptr; g = g->next) {
    zitem* chain = g->items;
    // The chain leaves its group here, so that freeing the groups below does not take it along.
    g->items = nullptr;
    if (chain == nullptr) continue;
    const int rule = ruleof(chain);
    const float w = groovewidth(design, rule);
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    // This also catches short open chains. With a width of 0.5 and ends less than 1 apart, a chain
    // under 1.5 long is dropped and a longer one loses 1 at its end.
    if (2 * w > gap(s, e) || rule == 206) {
      // A chain that nearly closes is opened by two widths; short ones and
      // those of rule type 206 get no groove.
      if (rule == 206 || chainlen(chain) < 3 * w) {
        idelitemlist_impl(&chain);
        continue;
      }
      trimchain(&chain, 0.0f, 2 * w);
      if (chain == nullptr) continue;
    }
    weighted += 18;
    for (const zitem* i = chain; i != nullptr; i = i->next) weighted += 6;
    kept.push_back({chain, w, rule});
  }
  freeitemgroups(*chains);
  *chains = nullptr;
  // The choice holds for all grooves of the call. A chain of one item costs 24, so 416 of them
  // (9984) still get layers, while 417 (10008) get plain outlines.
  const bool simple = weighted > 10000;
  zholesec* result = nullptr;
  zholesec** tail = &result;
  for (size_t k = 0; k < kept.size(); ++k) {
    zitem* chain = kept[k].chain;
    const float w = kept[k].w;
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    // Only neighbours in the list are compared, one's end with the next one's start, so the order
    // and direction of the chains decide what counts as joined.
    bool joinedstart = false, joinedend = false;
    if (k > 0 && kept[k - 1].chain != nullptr) {
      zcoord_tag ps{}, pe{};
      chainends(kept[k - 1].chain, &ps, &pe);
      joinedstart = samept(pe, s);
    }
    if (k + 1 < kept.size()) {
      zcoord_tag ns{}, ne{};
      chainends(kept[k + 1].chain, &ns, &ne);
      joinedend = samept(e, ns);
    }
    trimshortends(&chain, 0.05f);
    zitem* outline = nullptr;
    // Plain outlines come from two offsets alone; no loops are added to chains and no quads to
    // output.
    if (simple) {
      zitem* plus = robustoffset(chain, w);
      zitem* minus = robustoffset(chain, -w);
      if (plus != nullptr && minus != nullptr) {
        zcoord_tag ps{}, pe{}, ms{}, me{};
        chainends(plus, &ps, &pe);
        chainends(minus, &ms, &me);
        outline = plus;
        plus = nullptr;
        appenditem(&outline, straight(pe, me, 14));
        reverseitemlist(&minus);
        iappitemlist_impl(minus, &outline);
        minus = nullptr;
        appenditem(&outline, straight(ms, ps, 14));
      }
      idelitemlist_impl(&plus);
      idelitemlist_impl(&minus);
    } else {
      // Layers 0 to 2 lie on one side from the outside in, 3 to 5 on the other from the inside
      // out. The lip and two steps of r reach the full width: for w 0.5, r is 0.2425 and the
      // offsets are 0.015, 0.2575 and 0.5.
      const float r = (w - kLip) / 2;
      zitem* layer[6] = {};
      layer[2] = lipoffset(chain, 1.0f);
      layer[3] = lipoffset(chain, -1.0f);
      if (layer[2] != nullptr) layer[1] = robustoffset(layer[2], r);
      if (layer[1] != nullptr) layer[0] = robustoffset(layer[1], r);
      if (layer[3] != nullptr) layer[4] = robustoffset(layer[3], -r);
      if (layer[4] != nullptr) layer[5] = robustoffset(layer[4], -r);
      bool usable = layer[0] != nullptr && layer[5] != nullptr;
      // The inner layers may lose 0.05 at each end, hence 0.1. A layer of exactly that length is
      // used up by the cut, which the later null test catches.
      for (int j = 1; j <= 4 && usable; ++j) usable = chainlen(layer[j]) >= 0.1f;
      if (usable) {
        zcoord_tag fs[6], fe[6], ss[6], se[6];
        for (int j = 0; j < 6; ++j) chainends(layer[j], &fs[j], &fe[j]);
        for (int j = 1; j <= 4; ++j) trimchain(&layer[j], joinedstart ? 0.0f : 0.05f, joinedend ? 0.0f : 0.05f);
        for (int j = 1; j <= 4 && usable; ++j) usable = layer[j] != nullptr;
        if (usable) {
          for (int j = 0; j < 6; ++j) {
            if (j == 0 || j == 5) {
              ss[j] = fs[j];
              se[j] = fe[j];
            } else {
              chainends(layer[j], &ss[j], &se[j]);
            }
          }
          zitemgroup* loops = nullptr;
          const zcoord_tag starts[6] = {ss[0], ss[1], ss[2], ss[3], ss[4], ss[5]};
          profileloop(starts, kept[k].rule, &loops);
          std::vector<zcoord_tag> v[6];
          for (int j = 0; j < 6; ++j) v[j] = vertices(layer[j]);
          for (const zitem* i = chain; i != nullptr; i = i->next) {
            if (!isline(i)) continue;
            const zcoord_tag p = endof(i);
            zcoord_tag at[6];
            // The layers can differ in their number of vertices, so they are matched by position,
            // not by index. Each search starts from the vertex found on the layer before, working
            // outwards from the chain.
            at[3] = nearestvertex(v[3], p);
            at[4] = nearestvertex(v[4], at[3]);
            at[5] = nearestvertex(v[5], at[4]);
            at[2] = nearestvertex(v[2], p);
            at[1] = nearestvertex(v[1], at[2]);
            at[0] = nearestvertex(v[0], at[1]);
            profileloop(at, kept[k].rule, &loops);
          }
          for (int j = 1; j <= 5; ++j) {
            // Copies are used because an inner layer borders two bands and the layers are deleted
            // below.
            zitem* band = copychain(layer[j - 1]);
            appenditem(&band, straight(se[j - 1], se[j], 14));
            zitem* back = copychain(layer[j]);
            reverseitemlist(&back);
            iappitemlist_impl(back, &band);
            appenditem(&band, straight(ss[j], ss[j - 1], 14));
            appendgroup(&loops, newgroup(band));
            if (output != nullptr) {
              // The quads fill the space between cut and full ends. Outer layers are not cut, so
              // the quads touching them are triangles; at a joined end nothing was cut, and
              // quadloop drops the collapsed quad.
              quadloop(se[j - 1], fe[j - 1], fe[j], se[j], output);
              quadloop(fs[j - 1], ss[j - 1], ss[j], fs[j], output);
            }
          }
          appendgroup(chains, loops);
          outline = copychain(layer[0]);
          closedpolyline({fe[0], fe[1], fe[2], fe[3], fe[4], fe[5]}, 14, &outline);
          zitem* back = copychain(layer[5]);
          reverseitemlist(&back);
          iappitemlist_impl(back, &outline);
          closedpolyline({fs[5], fs[4], fs[3], fs[2], fs[1], fs[0]}, 14, &outline);
        }
      }
      for (zitem*& l : layer) idelitemlist_impl(&l);
    }
    // trimshortends may have deleted the old first item, so the stored pointer is renewed for the
    // next groove's comparison and the final delete.
    kept[k].chain = chain;
    if (outline != nullptr) {
      *tail = looprecord(outline);
      tail = &(*tail)->next;
    }
  }
  for (entry& e : kept) idelitemlist_impl(&e.chain);
  return result;
}

bool leftraycrossing(zcoord_tag point, zholesec* loops, zcoord_tag* crossing) {
  // Shrinks to the distance of the nearest hit so far, so loops lying wholly further left are
  // skipped by their extent.
  float reach = 30.0f;
  const zcoord_tag far{point.x - 30.0f, point.y};
  zlineitem* ray = newplainline(&point, &far);
  zitem* hit = nullptr;
  zholesec* hitloop = nullptr;
  zcoord_tag best{};
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zsize_tag e{};
    loopextent(r, &e);
    if (!(e.xmin < point.x - 0.04f && e.ymin <= point.y + kSame && e.ymax >= point.y - kSame &&
          e.xmax >= point.x - reach))
      continue;
    for (zitem* i = r->items; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(ray, i, kSame, &count, entries);
      for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
        const float d = point.x - entries[k].x;
        if (entries[k].x < point.x - kSame && d <= reach) {
          reach = d;
          hit = i;
          hitloop = r;
          best = {entries[k].x, entries[k].y};
        }
      }
    }
  }
  zitem* rayitem = ray;
  ideleteitem_impl(&rayitem);
  if (hit == nullptr) return false;
  float pos = 0.0f;
  nearestonitem(hit, best, nullptr, &pos);
  // When the nearest crossing is at an item's end the answer is false, even if another item is
  // crossed further left.
  if (pos <= kSame || pos >= asline(hit)->geom.length - kSame) return false;
  splitinplace(hit, best);
  if (hitloop->tree != nullptr) rebuildlooptree(hitloop);
  *crossing = best;
  return true;
}

zitem* grooveanchors(const zholesec* grooves, zholesec* faceloops) {
  zitem* anchors = nullptr;
  for (const zholesec* g = grooves; g != nullptr; g = g->next) {
    const zitem* left = nullptr;
    // Looking at start points is enough, since in a closed outline each corner is the start of
    // some item.
    for (const zitem* i = g->items; i != nullptr; i = i->next)
      if (isline(i) && (left == nullptr || startof(i).x < startof(left).x)) left = i;
    if (left == nullptr) continue;
    zcoord_tag at{};
    if (leftraycrossing(startof(left), faceloops, &at)) appenditem(&anchors, straight(at, at, 1));
  }
  return anchors;
}

void splitatanchors(const zitem* anchors, zitemgroup* groups) {
  for (const zitem* a = anchors; a != nullptr; a = a->next) {
    if (!isline(a)) continue;
    const zcoord_tag p = startof(a);
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      const zsize_tag& e = g->extent;
      if (p.x < e.xmin - kSame || p.x > e.xmax + kSame || p.y < e.ymin - kSame || p.y > e.ymax + kSame) continue;
      zitem* near = nullptr;
      float best = INFINITY, pos = 0.0f;
      for (zitem* i = g->items; i != nullptr; i = i->next) {
        if (!isline(i)) continue;
        float along = 0.0f;
        const float d = nearestonitem(i, p, nullptr, &along);
        if (d < best) {
          best = d;
          near = i;
          pos = along;
        }
      }
      // Keeping more than kSame from both ends avoids tiny pieces. It also means that an anchor
      // met a second time finds an item's end there and splits nothing.
      if (near != nullptr && best < kSame && pos > kSame && pos < asline(near)->geom.length - kSame)
        splitinplace(near, p);
    }
  }
}
