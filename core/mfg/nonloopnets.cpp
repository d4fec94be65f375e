// Cutting rules that do not close: their networks rebuilt as chains with
// the two longest branches of every junction joined, and chains that touch
// a loop merged into that loop's path, cut from their free end towards it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Gathers the entries into a vector before returning, so a caller can change the tree while it
// walks the result. Entries without a header, includes and numbers outside 1 to 30000 are left
// out.
std::vector<zitemtree*> subsections(zitemtree* node) {
  std::vector<zitemtree*> out;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE && n->firstnum >= 1 && n->firstnum <= 30000) out.push_back(n);
  });
  return out;
}

// End points merged within the tolerance through a grid of cells.
struct zendpoints {
  // Cell key to the node numbers whose point lies in that cell. A node number is an index into
  // points and does not change once given.
  std::unordered_map<int64_t, std::vector<int>> cells;
  // The first point seen at a node stands for it; later points that match are not averaged in, so
  // the order of calls can decide which points merge.
  std::vector<zcoord_tag> points;
  // The mask keeps the sign bits of a negative y from spilling into the half that holds x.
  static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  int node(zcoord_tag p) {
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / 0.01f)), cy = static_cast<int64_t>(std::floor(p.y / 0.01f));
    // Two matching points can lie on either side of a cell border: x 0.0099 falls in cell 0 and
    // 0.0101 in cell 1. Hence the neighbouring cells are searched as well before a new node is
    // made.
    for (int64_t x = cx - 1; x <= cx + 1; ++x)
      for (int64_t y = cy - 1; y <= cy + 1; ++y) {
        auto it = cells.find(key(x, y));
        if (it == cells.end()) continue;
        for (int n : it->second)
          if (same(points[static_cast<size_t>(n)], p)) return n;
      }
    points.push_back(p);
    const int n = static_cast<int>(points.size()) - 1;
    cells[key(cx, cy)].push_back(n);
    return n;
  }
};

// A chain and the node numbers of its two ends. Null items mark a chain that has been joined onto
// another; its ends are then -1, which matches no node.
struct zchainrec {
  zitem* items = nullptr;
  int start = -1;
  int end = -1;
};

// Chains of end-to-end items that break at every point where other than two
// item ends meet; items may be reversed to continue a chain.
std::vector<zchainrec> buildchains(zitem* items, zendpoints* pts, std::vector<int>* junctions) {
  // Takes the list apart, so the caller's pointer is no longer a list afterwards: the items belong
  // to the returned chains. The ends get their numbers from pts, and nodes where more than two
  // ends meet go to junctions.
  std::vector<zitem*> v;
  for (zitem* i = items; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    v.push_back(i);
    i = n;
  }
  std::vector<int> s(v.size()), e(v.size());
  // An item that closes on itself is entered twice at its node, so alone there it counts as two
  // ends and is taken as a ring.
  std::map<int, std::vector<int>> at;  // node -> items touching it (by end)
  for (size_t k = 0; k < v.size(); ++k) {
    s[k] = pts->node(startof(v[k]));
    e[k] = pts->node(endof(v[k]));
    at[s[k]].push_back(static_cast<int>(k));
    at[e[k]].push_back(static_cast<int>(k));
  }
  // Counts item ends, used or not, so a node's degree stays the same while chains grow.
  auto degree = [&](int node) { return static_cast<int>(at[node].size()); };
  std::vector<char> used(v.size(), 0);
  std::vector<zchainrec> chains;
  auto grow = [&](size_t k) {
    used[k] = 1;
    std::vector<zitem*> seq{v[k]};
    int head = s[k], tail = e[k];
    // Forward from the tail, then backward from the head.
    for (int dir = 0; dir < 2; ++dir) {
      for (;;) {
        const int node = dir == 0 ? tail : head;
        if (degree(node) != 2) break;
        int next = -1;
        for (int c : at[node])
          if (!used[static_cast<size_t>(c)]) next = c;
        // At a node of two ends one belongs to the chain already. Nothing unused is left when the
        // chain has come round to itself.
        if (next < 0) break;
        used[static_cast<size_t>(next)] = 1;
        zitem* it = v[static_cast<size_t>(next)];
        if (dir == 0) {
          if (s[static_cast<size_t>(next)] != node) reverseitem(it);
          // reverseitem turns the item but s and e keep the numbers from before, so the far end is
          // whichever of the two is not the current node.
          tail = s[static_cast<size_t>(next)] == node ? e[static_cast<size_t>(next)] : s[static_cast<size_t>(next)];
          seq.push_back(it);
        } else {
          if (e[static_cast<size_t>(next)] != node) reverseitem(it);
          head = e[static_cast<size_t>(next)] == node ? s[static_cast<size_t>(next)] : e[static_cast<size_t>(next)];
          // Going backward, items go in at the front so that seq stays in order of travel.
          seq.insert(seq.begin(), it);
        }
        if (head == tail) break;
      }
    }
    // The links were cut at the start, so they are set afresh from the order in seq.
    for (size_t a = 0; a + 1 < seq.size(); ++a) seq[a]->next = seq[a + 1];
    seq.back()->next = nullptr;
    chains.push_back({seq.front(), head, tail});
  };
  // Chains start at free ends and junctions first, closed rings last.
  for (size_t k = 0; k < v.size(); ++k)
    if (!used[k] && (degree(s[k]) != 2 || degree(e[k]) != 2)) grow(k);
  for (size_t k = 0; k < v.size(); ++k)
    if (!used[k]) grow(k);
  // The map is sorted, so junctions come out in rising node number, which fixes the order in which
  // branches are joined later.
  for (auto& [node, list] : at)
    if (list.size() > 2) junctions->push_back(node);
  return chains;
}

// The first loop item whose end, or else whose start, meets an end of the
// chain; the chain is reversed to end at the loop when its start touches.
zitem* findtouchingitem(zitem** chain, zitem* loop) {
  zcoord_tag cs, ce;
  // The ends are read once, before any reversal, and serve for the whole search.
  chainends(*chain, &cs, &ce);
  for (zitem* t = loop; t != nullptr; t = t->next) {
    // The end is tried before the start within each item. In a loop a, b, c, d, a chain at the
    // corner between a and b gives a, but one at the corner between d and a also gives a, through
    // its start, as a is looked at first.
    for (int which = 0; which < 2; ++which) {
      const zcoord_tag p = which == 0 ? endof(t) : startof(t);
      if (same(p, cs) || same(p, ce)) {
        // When both ends of the chain touch the point, its direction is left alone.
        if (same(p, cs) && !same(p, ce)) reverseitemlist(chain);
        return t;
      }
    }
  }
  return nullptr;
}

// Moves the insertion place on to an existing break in the path, if one follows within 20 of the
// item's end. With item ends at 0, 8 and 15 and a break after the third, the third is returned;
// were its end at 25, the given item would be. Reaching the end of the list also returns the given
// item.
zitem* skipshortjoin(zitem* t) {
  const zcoord_tag e = endof(t);
  for (zitem* cur = t; cur->next != nullptr; cur = cur->next) {
    if (dist(endof(cur), e) > 20.0f) return t;
    if (!same(startof(cur->next), endof(cur))) return cur;
  }
  return t;
}

}  // namespace

// Empty slots are skipped and do not use up a name or number. With a step of 10, three chains
// become N1 at 100, N2 at 110 and N3 at 120. On false nothing has been written and the caller
// still holds its chains; no chains at all counts as success.
bool writenonloopsections(zitem** chains, int count, zitemtree* section) {
  int n = 0;
  for (int k = 0; k < count; ++k)
    if (chains[k] != nullptr) ++n;
  const int s = samplesectionstep(n);
  if (n > 0 && s <= 0) return false;
  int k = 0;
  for (int c = 0; c < count; ++c) {
    if (chains[c] == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "N%d", ++k);
    addlistsection(nullptr, chains[c], name, 100 + (k - 1) * s, section);
    chains[c] = nullptr;
  }
  return true;
}

void joinnonloopbranches(const zenviron* cutsenv) {
  if (cutsenv == nullptr || cutsenv->node == nullptr) return;
  zitemtree* nonloops = samplesubsection(cutsenv->node, "NONLOOPS");
  if (nonloops == nullptr) return;
  // The work is done on a copy, so the section can still be left as it was if the chains turn out
  // too many.
  zitem* items = icopyitemlist_impl(gettreeitems(nonloops, nullptr), nullptr);
  zendpoints pts;
  std::vector<int> junctions;
  std::vector<zchainrec> chains = buildchains(items, &pts, &junctions);
  for (int j : junctions) {
    struct zbranch {
      size_t chain;
      bool startshere;
    };
    // Gathered anew for each junction, because earlier joins change which chain ends here. A chain
    // with both ends at the junction is listed twice.
    std::vector<zbranch> branches;
    for (size_t c = 0; c < chains.size(); ++c) {
      if (chains[c].items == nullptr) continue;
      if (chains[c].start == j) branches.push_back({c, true});
      if (chains[c].end == j) branches.push_back({c, false});
    }
    if (branches.size() <= 2) continue;
    // One pass keeps the two greatest lengths: 40, 90, 60 gives 40 first, then 90 with 40 second,
    // then 60 takes second place. On equal lengths the earlier branch stays ahead.
    int longest = -1, second = -1;
    float ll = -1, sl = -1;
    for (size_t b = 0; b < branches.size(); ++b) {
      const float len = listlen(chains[branches[b].chain].items);
      if (longest < 0 || len > ll) {
        second = longest;
        sl = ll;
        longest = static_cast<int>(b);
        ll = len;
      } else if (second < 0 || len > sl) {
        second = static_cast<int>(b);
        sl = len;
      }
    }
    if (longest < 0 || second < 0) continue;
    const zbranch bl = branches[static_cast<size_t>(longest)], bs = branches[static_cast<size_t>(second)];
    // Both ends belong to one chain, which cannot be appended to itself.
    if (bl.chain == bs.chain) continue;
    zchainrec& L = chains[bl.chain];
    zchainrec& S = chains[bs.chain];
    if (!bl.startshere) {
      reverseitemlist(&L.items);
      // The node numbers must turn with the list, since later junctions find their branches by
      // them.
      std::swap(L.start, L.end);
    }
    if (bs.startshere) {
      reverseitemlist(&S.items);
      std::swap(S.start, S.end);
    }
    // S now ends at the junction and L starts there, so L is hung behind S and S takes over L's
    // far end. Further branches stay chains of their own.
    iappitemlist_impl(L.items, &S.items);
    S.end = L.end;
    L.items = nullptr;
    L.start = L.end = -1;
  }
  std::vector<zitem*> out;
  for (zchainrec& c : chains)
    if (c.items != nullptr) out.push_back(c.items);
  const int n = static_cast<int>(out.size());
  if (n > 0 && samplesectionstep(n) <= 0) {
    // Too many chains to number: "NONLOOPS" stays as it was.
    for (zitem*& c : out) idelitemlist_impl(&c);
    return;
  }
  // The old items go here, so the step had to be tested before; writenonloopsections tests the
  // same count again.
  replacesectionitems(cutsenv->document, nonloops, nullptr);
  writenonloopsections(out.data(), n, nonloops);
}

// Tells how the loop item t must change before the chain goes in: 0 not at all, 1 reversed with
// the chain placed before it (after it when t heads the list), 2 reversed with the chain after it.
int junctionturn(const zsampleparams* settings, zitem* head, zitem* t, const zitem* klast) {
  if (settings == nullptr || settings->junctionmode == 0) return 0;
  const zcoord_tag A = starttangent(t), B = starttangent(klast);
  // The chain's last item runs against t. Unit tangents (1,0) and (-1,0) give -1, which passes for
  // any cos25 below 1.
  if (dot(A, B) < -static_cast<float>(settings->cos25)) return 1;
  // The list stands for a closed path, so the item after the last is the head.
  const zitem* N = t->next != nullptr ? t->next : head;
  if (settings->junctionmode == 1 && same(startof(N), endof(t))) {
    const zcoord_tag G = endtangent(N);
    const float m = static_cast<float>(std::sin(settings->cornerangle * 0.01745329));
    const float ab = cross(A, B), ag = cross(A, G);
    // Both the chain's last item and the next loop item must bend to the same side of t by more
    // than the corner angle. At 30 degrees m is 0.5: with A (1,0), B (0,1) and G (0,1) both
    // products are 1 and the result is 2; with G (0,-1) the signs differ and it is 0.
    if ((ab > m && ag > m) || (ab < -m && ag < -m)) return 2;
  }
  return 0;
}

int attachnonloopstoloop(const zsampleparams* settings, zitemtree* loop, zitemtree* nonloops) {
  if (loop == nullptr || nonloops == nullptr) return 0;
  // Chains are merged into a copy; the section is rewritten at the end, and only if something was
  // merged.
  zitem* R = icopyitemlist_impl(gettreeitems(loop, nullptr), nullptr);
  if (R == nullptr) return 0;
  int merged = 0;
  std::vector<int> numbers;
  for (zitemtree* Y : subsections(nonloops)) numbers.push_back(Y->firstnum);
  for (int number : numbers) {
    // Found again by number: deleting a chain may move the others' nodes.
    zitemtree* Y = nullptr;
    finditembynum(nonloops, number, &Y);
    if (Y == nullptr || Y->header == nullptr) continue;
    zitem* yitems = gettreeitems(Y, nullptr);
    if (yitems == nullptr) continue;
    zitem* K = icopyitemlist_impl(yitems, nullptr);
    // R grows with each merge, so a chain can also attach to one merged before it. K is a copy
    // because the search may reverse it.
    zitem* T = findtouchingitem(&K, R);
    if (T == nullptr) {
      idelitemlist_impl(&K);
      continue;
    }
    if (T == R && lengthof(T) < 20.0f) {
      // R is appended to K, so the chain comes first and the path starts at its free end.
      iappitemlist_impl(R, &K);
      R = K;
    } else {
      T = skipshortjoin(T);
      zitem* klast = K;
      while (klast->next != nullptr) klast = klast->next;
      const int t = settings != nullptr ? junctionturn(settings, R, T, klast) : 0;
      if (t == 1) {
        zitem* old = T;
        if (T != R) {
          // T is known to be in R and not its head, so the walk finds an item before it.
          zitem* prev = R;
          while (prev->next != T) prev = prev->next;
          T = prev;
        }
        reverseitem(old);
      } else if (t == 2) {
        reverseitem(T);
      }
      // Behind the last item means before the first on a closed path, so the chain goes to the
      // front of the list.
      if (T->next == nullptr) {
        iappitemlist_impl(R, &K);
        R = K;
      } else {
        // The rest of the loop must be hung on the chain before T's link is overwritten, or it
        // would be lost.
        klast->next = T->next;
        T->next = K;
      }
    }
    ++merged;
    // Taken out at once, so that the same chain is not merged into another loop as well.
    deleteitembynum(nonloops, number);
  }
  if (merged == 0) {
    idelitemlist_impl(&R);
    return 0;
  }
  updateancestors(nonloops);
  replacesectionitems(nullptr, loop, R);
  return merged;
}

void attachnonloops(const zsampleparams* settings, const zenviron* cutsenv) {
  if (cutsenv == nullptr || cutsenv->node == nullptr) return;
  zitemtree* cuts = cutsenv->node;
  zitemtree* nonloops = samplesubsection(cuts, "NONLOOPS");
  if (nonloops == nullptr) return;
  int total = 0;
  // Outside loops come first: a chain that touches both an outside and an inside loop goes to the
  // outside one.
  for (const char* cls : {"OUTSIDE", "INSIDE"})
    for (zitemtree* loop : subsections(samplesubsection(cuts, cls)))
      total += attachnonloopstoloop(settings, loop, nonloops);
  bool empty = true;
  foreachsectionentry(nonloops, [&](zitemtree*) { empty = false; });
  if (total > 0 && empty) {
    // Read before the section is deleted, as OUTSIDE takes the number over. OUTSIDE is unlinked
    // while its number changes and joined to the tree again afterwards.
    const int number = nonloops->firstnum;
    deletesamplesection(cuts, "NONLOOPS");
    zitemtree* outside = samplesubsection(cuts, "OUTSIDE");
    if (outside != nullptr) {
      unlinktreenode(outside);
      updateancestors(cuts);
      outside->firstnum = outside->lastnum = static_cast<int16_t>(number);
      ijointree_impl(outside, cuts);
    }
  }
  clearmsg();
}
