/*
 * Measures, filters and marks chains of items held as singly linked lists. The distance search
 * drops sample points of one list onto another chain and collects the distances in a small sorted
 * histogram, whose fullest entry wins. The share test clips a copy of the chain against copies of
 * the section's items, so neither input changes. Both watch msgok and give false once a service
 * has failed.
 */
#include "core/geom/chainhelpers.h"

#include <cmath>
#include <vector>
#include <initializer_list>

#include "core/geom/chainsearch.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

// The node's own link is cleared first, so a node cut from another list does not bring its old
// followers along.
void appendchain(zitemlistnode** list, zitemlistnode* node) {
  node->next = nullptr;
  zitemlistnode** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
}

void histogramdistance(bool limit, float* values, float b, int16_t* counts, int16_t* entries) {
  if (limit && b > 8) return;
  int at = 0;
  while (at < *entries && values[at] < b - 0.005f) ++at;
  // With values 1.0 and 2.0, a distance of 2.003 stops the scan at 2.0 and is counted there. An
  // entry keeps the distance that opened it; later ones only raise its count.
  if (at < *entries && std::fabs(values[at] - b) <= 0.005f) {
    ++counts[at];
    return;
  }
  if (*entries < kHistogramSize) {
    for (int k = *entries; k > at; --k) {
      values[k] = values[k - 1];
      counts[k] = counts[k - 1];
    }
    values[at] = b;
    counts[at] = 1;
    ++*entries;
    return;
  }
  // A full histogram takes no new value: the count goes to the next larger entry, or to the last
  // one when the distance exceeds them all.
  ++counts[at < *entries ? at : *entries - 1];
}

bool commondistance(bool limit, const zitem* list, const zitem* chain, float* out) {
  float values[kHistogramSize];
  int16_t counts[kHistogramSize];
  int16_t n = 0;
  auto record = [&](zcoord_tag p) {
    zcoord_tag q;
    float pos;
    nearestlinepos(chain, p, &q, &pos);
    if (msgok()) histogramdistance(limit, values, pointdistance(p, q), counts, &n);
  };
  for (const zitem* it = list; it != nullptr && msgok(); it = it->next) {
    zcoord_tag s, e, m;
    if (itemendpts(it, &s, &e) == 0) continue;
    // Only the first item records its start, since in a connected list every later start repeats
    // the end before it and would count twice.
    if (it == list) record(s);
    igetmidpt_impl(it, &m);
    record(m);
    record(e);
    const float len = itemlength(it);
    // Long lines get more weight: one of length 20 is also sampled at 5 and 15.
    if (len > 15 && it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      for (float fr : {0.25f, 0.75f}) {
        zcoord_tag p;
        ipointonline_impl(&g, len * fr, &p);
        record(p);
      }
    }
  }
  if (n == 0) return false;
  int best = 0;
  // The strict comparison gives a tie to the smaller distance, as the values ascend.
  for (int i = 1; i < n; ++i)
    if (counts[i] > counts[best]) best = i;
  *out = values[best];
  return values[0] >= -8 && values[n - 1] <= 8 && values[n - 1] - values[0] <= 8;
}

zitem* takedoubledlines(zitem** list) {
  zitem* out = nullptr;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* a = *link;
    zitem* b = a->next;
    if (b != nullptr && a->type == ITEM_LINE && b->type == ITEM_LINE && ashdr(a)->typecode == 221 &&
        ashdr(b)->typecode == 221 && asline(a)->geom.radius < 0 && asline(b)->geom.radius < 0) {
      const zgeomline& ga = asline(a)->geom;
      const zgeomline& gb = asline(b)->geom;
      if (std::fabs(ga.endx - gb.startx) <= 0.005f && std::fabs(ga.endy - gb.starty) <= 0.005f &&
          std::fabs(ga.startx - gb.endx) <= 0.005f && std::fabs(ga.starty - gb.endy) <= 0.005f) {
        *link = b->next;
        ideleteitem_impl(&b);
        // The line still points at the freed retrace, so its link is cleared before it joins the
        // result. The scan then goes on with the item that followed the pair.
        a->next = nullptr;
        appenditem(&out, a);
        continue;
      }
    }
    link = &a->next;
  }
  return out;
}

namespace {

// Copies of the items below a node, in tree order: the section's own tree
// is only read (its items keep their links).
void copyleaves(const zitemtree* node, zitem** head, zitem** tail) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item == nullptr || node->item->type == ITEM_SECEND) return;
    zitem* c = icopyitem_impl(node->item);
    if (c == nullptr) return;
    c->next = nullptr;
    if (*head == nullptr) {
      *head = c;
    } else {
      (*tail)->next = c;
    }
    *tail = c;
    return;
  }
  copyleaves(node->left, head, tail);
  copyleaves(node->right, head, tail);
}

}  // namespace

bool chaininsideshare(const zitem* chain, zitemtree* section) {
  zitem* loops = nullptr;
  zitem* loopstail = nullptr;
  if (section != nullptr) {
    copyleaves(section->left, &loops, &loopstail);
    copyleaves(section->right, &loops, &loopstail);
  }
  const double l = listlength(chain);
  zitem* tail = nullptr;
  zitem* copy = chain != nullptr ? icopyitemlist_impl(chain, &tail) : nullptr;
  // The clip replaces the copy by what it leaves, so the full length has to be taken before this
  // call.
  cliptoitemloops(loops, 1, 0, &copy);
  idelitemlist_impl(&loops);
  if (!msgok()) {
    idelitemlist_impl(&copy);
    return false;
  }
  const double r = listlength(copy);
  idelitemlist_impl(&copy);
  return insideshareholds(l, r);
}

// An inside length of 2 passes for a chain of 10 through the second test, and 0.7 passes for a
// chain of 2 because it exceeds 0.6. Two zero lengths give false.
bool insideshareholds(double chainlength, double insidelength) {
  return insidelength > 0.3 * chainlength || insidelength > 1;
}

// Only neighbours are compared, never the last end with the first start; a list of no item or one
// gives false.
bool ischainclosed(const zitem* list) {
  for (const zitem* it = list; it != nullptr && it->next != nullptr; it = it->next) {
    zcoord_tag e, s;
    itemendpt(it, &e);
    itemstartpt(it->next, &s);
    if (std::fabs(e.x - s.x) >= 0.005f || std::fabs(e.y - s.y) >= 0.005f) return true;
  }
  return false;
}

void setitemscodes(zitem* list, int16_t secondcode, int16_t rulecode, uint8_t flag) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE) {
      asline(it)->typecode = rulecode;
      asline(it)->pointage = secondcode;
      asline(it)->bridgeset = flag;
    } else if (it->type == ITEM_BEZIER) {
      asbezier(it)->typecode = rulecode;
      asbezier(it)->pointage = secondcode;
      asbezier(it)->flag = flag;
    }
  }
}

void refreshlinelist(zitem* list) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    setitembridges(nullptr, it);
    asline(it)->bridgekind = 0;
  }
}

bool pointinsidechain(const zitem* items, zcoord_tag p) {
  std::vector<zcoord_tag> ring;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcurveseg seg;
    itemgeom(i, &seg);
    // Items after the first skip step 0, which would repeat the end point of the item before.
    for (int k = ring.empty() ? 0 : 1; k <= 8; ++k) {
      zcoord_tag q{};
      curvepoint(&seg, k / 8.0f, &q);
      ring.push_back(q);
    }
  }
  bool inside = false;
  if (ring.empty()) return false;
  for (size_t a = 0, b = ring.size() - 1; a < ring.size(); b = a++) {
    const zcoord_tag u = ring[a], v = ring[b];
    // Counting an end on one side only makes a shared corner cross once, and a level edge never
    // reaches the division by v.y - u.y.
    if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) inside = !inside;
  }
  return inside;
}
