/*
 * Turns the item loops of a face's groups into index triangles and bend quads over one shared
 * point index. splitpc walks the groups: a long strip is cut by a fixed ladder of triangles around
 * its key item, while other groups are cleaned up and go to splitpa as polygons. On a bend the
 * ladder leaves one quad open, and getbendquads builds its quads from the same neighbouring items.
 * Both only look points up, so the index must hold the corners before either runs.
 */
#include "core/fold/meshtriangles.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/fold/triangulate.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int16_t rule(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

bool foldish(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 101 || t == 103 || t == 108 || t == 109 ||
         t == 206 || t == 223 || t == 224 || (t >= 251 && t <= 256);
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// The ladder in splitpc takes five items on each side of the key item, so a strip needs at least
// 11; a shorter one is meshed as an ordinary polygon.
bool stripgroup(const zitemlistnode* g, int n) { return (g->value == 2 || g->value == 3 || g->value == 4) && n > 10; }

// The key item of a strip: its last fold-ish item, else its last rule-1 one.
int keyitem(const std::vector<zitem*>& v) {
  // Stays -1 when the strip has neither kind, which sends it down the polygon path of splitpc.
  int key = -1;
  for (size_t i = 0; i < v.size(); ++i)
    if (foldish(rule(v[i]))) key = static_cast<int>(i);
  if (key >= 0) return key;
  for (size_t i = 0; i < v.size(); ++i)
    if (rule(v[i]) == 1) key = static_cast<int>(i);
  return key;
}

bool bendyitem(const zfolddesign* design, const zitem* item) {
  if (rule(item) == 4 || rule(item) == 9) return true;
  return design != nullptr && design->bentfolds == 1 && foldradiusatitem(design, item) > 1e-5f;
}

int32_t indexat(zpointtree* index, zcoord_tag p, const char* tag) {
  const float q[2] = {p.x, p.y};
  const int32_t i = lookuppoint(index, q);
  limitcheck(i >= 0, tag);
  return i;
}

zcoord_tag startof(const zitem* i) { return itemstartpoint(i); }
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{0, 0};
  itemendpt(i, &p);
  return p;
}

// Capacity and count are in triangles, so out needs room for 3 * capacity indices.
struct ztrianglesink {
  int32_t* out;
  int32_t capacity;
  int32_t count = 0;
  void add(int32_t a, int32_t b, int32_t c) {
    limitcheck(count < capacity, "ntriangles");
    out[3 * count] = a;
    out[3 * count + 1] = b;
    out[3 * count + 2] = c;
    ++count;
  }
};

}  // namespace

// Removes items shorter than 0.009 from a closed loop and closes each gap by pulling the
// follower's start back to the start of the dropped item, so the remaining starts are still
// corners the loop had before. Behind the last item the follower is the head. A sole remaining
// item is kept whatever its length.
void dropshortitems(zitem** list) {
  if (*list == nullptr || (*list)->next == nullptr) return;
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* item = *slot;
    if (!(itemlength(item) < 0.009f) || ((*list)->next == nullptr && *list == item)) {
      slot = &item->next;
      continue;
    }
    const zcoord_tag from = startof(item);
    zitem* after = item->next != nullptr ? item->next : (*list != item ? *list : nullptr);
    *slot = item->next;
    // slot is not advanced here, so the follower is measured next, with its new start.
    item->next = nullptr;
    ideleteitem_impl(&item);
    if (after != nullptr) setitemend(2, &from, after);
  }
}

int32_t splitpc(zfolddesign* design, zitemlistnode* chain, zpointtree* index, int32_t polycapacity,
                int32_t* triangles, int32_t capacity) {
  ztrianglesink sink{triangles, capacity};
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    std::vector<zitem*> v = itemsof(g->items);
    const int n = static_cast<int>(v.size());
    const int key = stripgroup(g, n) ? keyitem(v) : -1;
    if (key >= 0) {
      auto at = [&](int k) { return v[static_cast<size_t>(((key + k) % n + n) % n)]; };
      int32_t A[6], B[6];
      A[0] = indexat(index, endof(at(0)), "splitpca");
      for (int k = 1; k <= 5; ++k) A[k] = indexat(index, endof(at(k)), "splitpca");
      B[0] = indexat(index, startof(at(0)), "splitpcb");
      // A runs forward from the end of the key item, B backward from its start: at(n - 5 + k) lies
      // 5 - k places before the key. In a closed loop of 11 items A[5] and B[5] are the same
      // corner, so the ladder ends in a point.
      const int from = n - 5;
      for (int k = 0; k < 5; ++k) B[5 - k] = indexat(index, startof(at(from + k)), "splitpcb");
      const bool bend = bendyitem(design, at(0));
      // Equal indices mean that the rung from A[k] to B[k] has shrunk to a point; triangles with
      // that rung as a side would be flat and are left out.
      if (A[0] != B[0]) sink.add(A[0], A[1], B[0]);
      if (A[1] != B[1]) sink.add(A[1], B[1], B[0]);
      // On a bend the quad between rungs 1 and 2 stays open; its corners are those getbendquads
      // reads two items before and after the bend item.
      if (!bend) {
        if (A[1] != B[1]) sink.add(A[1], A[2], B[1]);
        if (A[2] != B[2]) sink.add(A[2], B[2], B[1]);
      }
      if (A[2] != B[2]) sink.add(A[2], A[3], B[2]);
      if (A[3] != B[3]) {
        sink.add(A[3], B[3], B[2]);
        sink.add(A[3], A[4], B[3]);
      }
      if (A[4] != B[4]) {
        sink.add(A[4], B[4], B[3]);
        sink.add(A[4], A[5], B[4]);
      }
      if (A[5] != B[5]) sink.add(A[5], B[5], B[4]);
      continue;
    }
    zitem* copy = icopyitemlist_impl(g->items, nullptr);
    if (copy == nullptr) continue;
    // Drops slivers, whose area is small against their length, and loops whose area comes out
    // negative.
    if (!(calcchainarea(copy) > 0.005f * listlength(copy))) {
      idelitemlist_impl(&copy);
      continue;
    }
    dropshortitems(&copy);
    zitem* lowest = copy;
    for (zitem* i = copy; i != nullptr; i = i->next) {
      // Only the copy is retyped; the group's own item keeps 102.
      if (rule(i) == 102) static_cast<zitemhdr*>(i)->typecode = 1;
      if (startof(i).y < startof(lowest).y) lowest = i;
    }
    // Turns the loop to begin at the lowest start, the first one on a tie. The search for before
    // needs lowest not to be the head.
    if (lowest != copy) {
      zitem* tail = copy;
      while (tail->next != nullptr) tail = tail->next;
      zitem* before = copy;
      while (before->next != lowest) before = before->next;
      before->next = nullptr;
      tail->next = copy;
      copy = lowest;
    }
    std::vector<float> pts;
    // Maps polygon positions to point indices; splitpa's triangles refer to positions and are
    // translated through it.
    std::vector<int32_t> ids;
    int k = 0;
    for (zitem* i = copy; i != nullptr; i = i->next, ++k) {
      limitcheck(k < polycapacity, "maxptsf");
      const zcoord_tag p = startof(i);
      ids.push_back(indexat(index, p, "splitpcc"));
      pts.push_back(p.x);
      pts.push_back(p.y);
    }
    idelitemlist_impl(&copy);
    if (ids.size() <= 2) continue;
    // A region that holds a hole reaches it along a doubled bridge: the
    // plain mode splits the polygon along such coincident pairs first.
    int32_t ntri = 0;
    int32_t* tri = splitpa(pts.data(), static_cast<int32_t>(ids.size()), 0, &ntri);
    struct freer {
      int32_t* p;
      ~freer() { std::free(p); }
    } guard{tri};
    for (int32_t t = 0; t < ntri; ++t)
      sink.add(ids[static_cast<size_t>(tri[3 * t])], ids[static_cast<size_t>(tri[3 * t + 1])],
               ids[static_cast<size_t>(tri[3 * t + 2])]);
  }
  return sink.count;
}

// The last item of rule 4 or 9 wins; one of rule 2 or 8 counts only without such an item, when
// bentfolds is 1 and its radius is above 1e-5.
zitem* bendquaditem(const zfolddesign* design, const zitemlistnode* group) {
  if (group->value != 2) return nullptr;
  zitem* found = nullptr;
  for (zitem* i = group->items; i != nullptr; i = i->next)
    if (rule(i) == 4 || rule(i) == 9) found = i;
  if (found != nullptr || design == nullptr || design->bentfolds != 1) return found;
  for (zitem* i = group->items; i != nullptr; i = i->next)
    if ((rule(i) == 2 || rule(i) == 8) && foldradiusatitem(design, i) > 1e-5f) found = i;
  return found;
}

// Counts first, then fills, so the array fits exactly. The caller owns it and releases it with
// delete[]; without bends the result is null and the count 0.
int32_t* getbendquads(zfolddesign* design, zitemlistnode* chain, zpointtree* index, int32_t* count) {
  int32_t n = 0;
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) n += bendquaditem(design, g) != nullptr ? 1 : 0;
  *count = 0;
  if (n == 0) return nullptr;
  int32_t* quads = new int32_t[4 * static_cast<size_t>(n)];
  const bool inside = !(design != nullptr && design->reversed > 0);
  int32_t q = 0;
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    zitem* b = bendquaditem(design, g);
    if (b == nullptr) continue;
    std::vector<zitem*> v = itemsof(g->items);
    const int m = static_cast<int>(v.size());
    int at = 0;
    while (v[static_cast<size_t>(at)] != b) ++at;
    const zitem* g1 = v[static_cast<size_t>((at + 2) % m)];
    // The remainder of a negative number is negative in C++, hence the added m: at 1 with m 12
    // gives -1, then 11.
    const zitem* g2 = v[static_cast<size_t>(((at - 2) % m + m) % m)];
    const int32_t a1 = indexat(index, startof(g1), "getpcindex"), a2 = indexat(index, endof(g1), "getpcindex");
    const int32_t b2 = indexat(index, startof(g2), "getpcindex"), b1 = indexat(index, endof(g2), "getpcindex");
    limitcheck(q < n, "npcuts");
    const bool outer = rule(b) == 8 || rule(b) == 9;
    int32_t* o = quads + 4 * q;
    // Adding npoints addresses a second set of points numbered after the first, so the index must
    // not grow afterwards. Those quads are wound the opposite way. Rules 8 and 9 go there when
    // reversed is not above 0, the other bends when it is.
    if (outer == inside) {
      const int32_t k = index->npoints;
      o[0] = b1 + k, o[1] = a1 + k, o[2] = a2 + k, o[3] = b2 + k;
    } else {
      o[0] = a1, o[1] = b1, o[2] = b2, o[3] = a2;
    }
    ++q;
  }
  *count = q;
  return quads;
}
