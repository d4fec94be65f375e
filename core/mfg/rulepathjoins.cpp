// The joining half of the rule path optimisation: neighbours and contact
// counts of chains, joining chains that continue one another, merging short
// pieces into their neighbours within the rotary and flat limits, absorbing
// grid pieces, and rebalancing the joints between cut paths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/geom/boxcells.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/rulepathmake.h"
#include "core/mfg/rulepathbits.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"

namespace {

using rulepathbits::kSame;
using rulepathbits::coincide;
using rulepathbits::lastof;

constexpr float kSharp = 0.343f;  // cos 1.219985

using zchains = std::vector<zitemgroup*>;

// An empty chain yields the origin here and in endof, so isclosed counts it as closed.
zcoord_tag startof(const zitemgroup* c) {
  zcoord_tag s{}, e{};
  if (c->items != nullptr) itemendpts(c->items, &s, &e);
  return s;
}
zcoord_tag endof(const zitemgroup* c) {
  zcoord_tag s{}, e{};
  if (c->items != nullptr) itemendpts(lastof(c->items), &s, &e);
  return e;
}
bool isclosed(const zitemgroup* c) { return coincide(startof(c), endof(c)); }

// The direction of travel along the item, at its end or its start; smoothjoint compares these raw,
// while into turns the end's one round.
zcoord_tag tangentof(const zitem* item, bool atend) {
  zcoord_tag t{};
  itemtangentat(item, atend ? 1 : 0, &t);
  return t;
}
// Into the chain from its start or from its end.
zcoord_tag into(const zitemgroup* c, bool fromend) {
  // The chain must have items. Negating the end tangent makes both ends comparable: two chains
  // that continue each other smoothly at a joint give a dot product near -1 whichever of their
  // ends meet.
  if (!fromend) return tangentof(c->items, false);
  const zcoord_tag t = tangentof(lastof(c->items), true);
  return {-t.x, -t.y};
}

float chainlength(const zitemgroup* c) { return listlength(c->items); }
int cls(const zitemgroup* c) { return c->uservals[kChainClass]; }
int alt(const zitemgroup* c) { return c->uservals[kChainAlternate]; }

// Brings a chain's geometry and extent up to date after its items changed. The contact tests
// reject by extent first, so a chain that is not refreshed can lose neighbours; if it is filed in
// a zchainindex, moved must follow.
void refresh(zitemgroup* g) {
  for (zitem* i = g->items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& l = asline(i)->geom;
    // Full circles are left out: their start and end coincide, so a straightened one would have no
    // length. Straight lines have a negative radius and pass this test.
    if (l.radius > 0.0f && l.length + kSame > 6.2831853f * l.radius) continue;
    zitem* next = i->next;
    // Cut out of the list for the call, so that the straightening sees this one item and not the
    // rest of the chain.
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
  itemlistextent(g->items, &g->extent);
  // The stored box is one tolerance larger on each side. Code that measures a chain by its extent
  // has to take 2 * kSame off again, as mergeshortpieces does.
  g->extent.xmin -= kSame;
  g->extent.xmax += kSame;
  g->extent.ymin -= kSame;
  g->extent.ymax += kSame;
}

// Gives the lines of the list the type code and pointage of one item, here the first of the chain
// they join, and resets their bridge setting. Without a source item nothing changes; a source that
// is not a line gives pointage 0.
void retype(zitem* list, const zitem* from) {
  if (from == nullptr) return;
  const int16_t code = static_cast<const zitemhdr*>(from)->typecode;
  const int16_t pointage = from->type == ITEM_LINE ? asline(from)->pointage : 0;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ashdr(i)->typecode = code;
    asline(i)->pointage = pointage;
    asline(i)->bridgeset = 0;
  }
}

// Both boxes are widened by kSame, so boxes up to 2 * kSame apart still count as overlapping.
bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin - kSame <= b.xmax + kSame && b.xmin - kSame <= a.xmax + kSame && a.ymin - kSame <= b.ymax + kSame &&
         b.ymin - kSame <= a.ymax + kSame;
}

// The least distance from the point to the lines of the list, 1e30 when it has none. The end
// points count for each line, the foot of the projection just where it falls on the line: past the
// end of a line the nearer end point decides.
float distancetoitems(const zitem* items, zcoord_tag p) {
  float best = 1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag foot{}, s{}, e{};
    float pos = 0, sd = 0;
    iprojpoint_impl(p, &g, &foot, &pos, &sd);
    itemendpts(i, &s, &e);
    float d = std::min(pointdistance(p, s), pointdistance(p, e));
    bool within = pos >= 0.0f && pos <= g.length;
    if (g.radius > 0.0f) {
      // On an arc the projection's position tells whether the foot lies on it.
      within = pos >= 0.0f && pos <= g.length;
    }
    if (within) d = std::min(d, pointdistance(p, foot));
    best = std::min(best, d);
  }
  return best;
}

float splitdistance(const zitem* splits, zcoord_tag p) { return splits == nullptr ? 1e30f : distancetoitems(splits, p); }

// What one end of a chain touches. A count of 1 means a joint that can be joined, 0 none or a
// ruled out one, 10 a closed chain or the inside of a chain. The best neighbour may be set
// although the count was put back to 0, so both need testing.
struct zend {
  int count = 0;
  zitemgroup* best = nullptr;
  bool smooth = false;
};

struct zcontacts {
  zend at[2];  // 0 start, 1 end
};

// Neighbours and contact counts of x among the candidates. A chain whose
// class the contacts turn into 6 is noted in changed.
zcontacts chainneighbours(zitemgroup* x, const zchains& cands, const zitem* splits,
                          std::vector<zitemgroup*>* changed = nullptr) {
  // The search also writes: a smooth contact can turn the class of x or of its neighbour into 6,
  // so its result can depend on earlier searches. Candidate order matters too, because ties
  // between neighbours are settled by the order in which they come.
  zcontacts out;
  const int xclass = cls(x);
  for (int side = 0; side < 2; ++side) {
    zend& r = out.at[side];
    const zcoord_tag a = side == 0 ? startof(x) : endof(x);
    // An end lying on a split line keeps count 0 and no neighbour, which stops paths from being
    // joined across it.
    if (splits != nullptr && splitdistance(splits, a) < kSame) continue;
    const zcoord_tag ta = into(x, side == 1);
    bool sharpalt = false;
    bool closedcontact = false;
    for (zitemgroup* p : cands) {
      if (p == x || p->items == nullptr || !overlap(p->extent, x->extent)) continue;
      const zcoord_tag ps = startof(p), pe = endof(p);
      // An interior contact has no direction into the candidate.
      bool contact = false, smooth = false, attouch = false;
      zcoord_tag tp{};
      if (coincide(ps, a) || coincide(pe, a)) {
        contact = true;
        attouch = true;
        // When both ends of the candidate touch, its start is taken.
        const bool atpend = !coincide(ps, a);
        tp = into(p, atpend);
        if (coincide(ps, pe)) {
          closedcontact = true;
        } else {
          const bool test = xclass == 1 || xclass == 5 || cls(p) == 1 || cls(p) == 5 || cls(p) == 6 || xclass == 6;
          // Both directions point away from the joint, so -1 is a straight run and -0.99 allows a
          // turn of about 8 degrees. The test applies when one of the two chains has class 1, 5 or
          // 6; otherwise a contact is not smooth however straight it is.
          smooth = test && dotprod(ta, tp) < -0.99f;
        }
      } else if (distancetoitems(p->items, a) <= 0.1f) {
        contact = true;
        closedcontact = true;
      }
      if (!contact) continue;
      ++r.count;
      if (r.best == nullptr) {
        r.best = p;
        r.smooth = smooth;
      } else if (smooth != r.smooth) {
        if (smooth) {
          r.best = p;
          r.smooth = true;
        }
      } else if ((cls(p) == 6 && cls(r.best) == 6) || alt(p) == alt(r.best)) {
        const float d = attouch ? dotprod(ta, tp) : 0.0f;
        const bool replace = d < kSharp;
        if (replace) {
          r.best = p;
          r.smooth = smooth;
        }
        sharpalt = !replace;
      }
    }
    // Far from 1 on purpose: callers join at a count of 1, and more candidates cannot bring it
    // back there. A smooth contact in the next step still overrides it.
    if (closedcontact) r.count = 10;
    // Adjustments by the chain's class as it was.
    if (r.count > 0 && r.smooth) {
      r.count = 1;
      if (xclass == 6 || cls(r.best) == 6) {
        for (zitemgroup* g : {x, r.best}) {
          if (cls(g) == 6) continue;
          g->uservals[kChainClass] = 6;
          if (changed != nullptr) changed->push_back(g);
        }
      }
    } else if (sharpalt && r.count == 2) {
      r.count = 1;
    } else if (r.best != nullptr && ((xclass == 6) != (cls(r.best) == 6))) {
      if (r.count > 1) r.count = 0;
    } else if (r.best != nullptr && xclass == 6 && cls(r.best) == 6 && r.count < 10) {
      r.count = 1;
    }
  }
  return out;
}

// The chains of a list filed by their extents, so that the candidates of a
// chain's contacts are found among the chains near it rather than among all
// of them. Each chain has a key that gives its place in the list; the
// candidates come in that order, as a walk over the list would meet them.
class zchainindex {
 public:
  // Keys start as 0, 1, 2 in list order, and pushfront continues downwards with -1, -2, so sorting
  // by key gives the list's order without renumbering. The extents must be current when the index
  // is built.
  explicit zchainindex(const zchains& v) : grid_(widthof(v)) {
    for (zitemgroup* c : v) add(c, next_++);
  }
  // Filed as the list's new first chain.
  void pushfront(zitemgroup* c) { add(c, --front_); }
  // The slot goes to free_ for the next chain; its key is lost, so whatever needs keyof has to ask
  // before this call.
  void remove(zitemgroup* c) {
    auto it = ids_.find(c);
    if (it == ids_.end()) return;
    grid_.erase(it->second);
    chains_[static_cast<size_t>(it->second)] = nullptr;
    free_.push_back(it->second);
    ids_.erase(it);
  }
  // The chain's extent changed.
  void moved(zitemgroup* c) {
    auto it = ids_.find(c);
    if (it != ids_.end()) grid_.insert(it->second, c->extent);
  }
  // A chain that is not filed gives 0, which is also the key of the first chain filed.
  int64_t keyof(const zitemgroup* c) const {
    auto it = ids_.find(c);
    return it == ids_.end() ? 0 : keys_[static_cast<size_t>(it->second)];
  }
  // The filed chains whose extents overlap the box as the contacts test
  // them, in key order.
  void near(const zsize_tag& box, zchains* out) const {
    hits_.clear();
    // The cells are asked with a reach of 2.5 * kSame, a little more than the 2 * kSame that
    // overlap allows, and the exact test below drops the surplus. hits_ is a buffer shared by the
    // calls, so two searches of one index must not run at the same time.
    grid_.meeting(box, 2.5f * kSame, &hits_);
    std::sort(hits_.begin(), hits_.end(),
              [&](int a, int b) { return keys_[static_cast<size_t>(a)] < keys_[static_cast<size_t>(b)]; });
    out->clear();
    for (int id : hits_) {
      zitemgroup* c = chains_[static_cast<size_t>(id)];
      if (overlap(c->extent, box)) out->push_back(c);
    }
  }

 private:
  static float widthof(const zchains& v) {
    std::vector<zsize_tag> boxes;
    boxes.reserve(v.size());
    for (const zitemgroup* c : v) boxes.push_back(c->extent);
    return zboxcells::widthfor(boxes);
  }
  void add(zitemgroup* c, int64_t key) {
    int id;
    // Slots are reused while keys are new, so a place in chains_ says nothing about list order.
    if (!free_.empty()) {
      id = free_.back();
      free_.pop_back();
      chains_[static_cast<size_t>(id)] = c;
      keys_[static_cast<size_t>(id)] = key;
    } else {
      id = static_cast<int>(chains_.size());
      chains_.push_back(c);
      keys_.push_back(key);
    }
    ids_[c] = id;
    grid_.insert(id, c->extent);
  }

  zboxcells grid_;
  std::unordered_map<const zitemgroup*, int> ids_;
  std::vector<zitemgroup*> chains_;
  std::vector<int64_t> keys_;
  std::vector<int> free_;
  int64_t next_ = 0;
  int64_t front_ = 0;
  mutable std::vector<int> hits_;
};

// Neighbours and contact counts of x among the filed chains.
zcontacts chainneighbours(zitemgroup* x, const zchainindex& index, const zitem* splits,
                          std::vector<zitemgroup*>* changed = nullptr) {
  // The index applies the same overlap test as the full search, in list order, so the result
  // equals that of a walk over the whole list as long as the filed extents are current.
  zchains cands;
  index.near(x->extent, &cands);
  return chainneighbours(x, cands, splits, changed);
}

zchains without(const zchains& v, const zitemgroup* x) {
  zchains out;
  for (zitemgroup* c : v)
    if (c != x) out.push_back(c);
  return out;
}

}  // namespace

// Whether B continues A's end (start with atstart) changing direction by
// less than the limit.
bool smoothjoint(bool atstart, const zitem* a, float limit, const zitem* b, float mina, float minb) {
  if (a == nullptr || b == nullptr) return false;
  const zitem* ae = atstart ? a : lastof(const_cast<zitem*>(a));
  if (itemlength(ae) < mina - kSame) return false;
  zcoord_tag s{}, e{};
  itemendpts(ae, &s, &e);
  const zcoord_tag j = atstart ? s : e;
  zcoord_tag bs{}, be{}, d{};
  // The first call leaves B's start in bs; d takes the ends that are not needed.
  itemendpts(b, &bs, &d);
  itemendpts(lastof(const_cast<zitem*>(b)), &d, &be);
  bool bstart;
  if (coincide(bs, j)) {
    bstart = true;
  } else if (coincide(be, j)) {
    bstart = false;
  } else {
    return false;
  }
  const zitem* bi = bstart ? b : lastof(const_cast<zitem*>(b));
  if (itemlength(bi) < minb - kSame) return false;
  const zcoord_tag ta = tangentof(ae, !atstart), tb = tangentof(bi, !bstart);
  const float dot = dotprod(ta, tb);
  // The tangents follow the direction of travel. Two starts or two ends at the joint mean opposite
  // travel, so a smooth joint has a dot product near -1; an end meeting a start gives one near 1.
  // A limit of 0.1 asks for more than 0.995 in size.
  if (atstart == bstart) return dot < -std::cos(limit);
  return dot > std::cos(limit);
}

namespace {

// p merged into its neighbour at p's end (atend) or start; the neighbour
// returned with both chains' items in path order. p's record stays with the
// caller.
zitemgroup* mergechainpair(zitemgroup* p, bool atend, zitemgroup* n) {
  if (chainlength(p) <= chainlength(n)) {
    p->uservals[kChainAlternate] = n->uservals[kChainAlternate];
    retype(p->items, n->items);
  } else {
    retype(n->items, p->items);
    n->uservals[kChainAlternate] = p->uservals[kChainAlternate];
  }
  const zcoord_tag j = atend ? endof(p) : startof(p);
  // When neither end of n lies on the joint, its start is used.
  const bool nstart = coincide(startof(n), j) || !coincide(endof(n), j);
  // p must end where n starts, or start where n ends.
  zitem* pi = p->items;
  // The items now belong to n, so the caller can free p's record without losing them.
  p->items = nullptr;
  if (nstart) {
    // p comes before n here, so p has to end at the joint: it is reversed when its start lay
    // there. In the other branch p comes after n and the condition is the opposite one.
    if (!atend) reverseitemlist(&pi);
    lastof(pi)->next = n->items;
    n->items = pi;
  } else {
    if (atend) reverseitemlist(&pi);
    zitem* t = lastof(n->items);
    if (t != nullptr) {
      t->next = pi;
    } else {
      n->items = pi;
    }
  }
  const int a = cls(p), b = cls(n);
  // The lower class wins, so 4 and 6 give 4; 1 with 3 is the exception and gives 3.
  n->uservals[kChainClass] = static_cast<int16_t>(((a == 1 && b == 3) || (a == 3 && b == 1)) ? 3 : std::min(a, b));
  refresh(n);
  return n;
}

// Takes the list apart: each chain's next is cleared, so the caller's list pointer is stale until
// tolist links the vector again. The order is kept.
zchains tovector(zitemgroup* list) {
  zchains v;
  for (zitemgroup* c = list; c != nullptr;) {
    zitemgroup* next = c->next;
    c->next = nullptr;
    v.push_back(c);
    c = next;
  }
  return v;
}

zitemgroup* tolist(const zchains& v) {
  zitemgroup* head = nullptr;
  zitemgroup** link = &head;
  for (zitemgroup* c : v) {
    c->next = nullptr;
    *link = c;
    link = &c->next;
  }
  return head;
}

// Takes the chains of the group from the back and either merges each into a neighbour or puts it
// in front as visited. A round thus uses up a chain or marks one, and a merge reopens just the
// neighbour, so the loop ends. The recorded contacts tell what a neighbour prefers; the other
// group is consulted but its chains are not joined.
void joinpass(zchains& group, const zchains& other, bool consult, int mode, const zitem* splits) {
  zchainindex index(group);
  std::unique_ptr<zchainindex> others;
  if (consult && mode != 0) others = std::make_unique<zchainindex>(other);
  std::unordered_map<zitemgroup*, zcontacts> recorded;
  for (zitemgroup* c : group) recorded[c] = chainneighbours(c, index, splits);
  std::unordered_map<zitemgroup*, bool> visited;
  for (;;) {
    int yi = -1;
    // Visited chains go to the front, so the search from the back meets the waiting ones first.
    for (int k = static_cast<int>(group.size()) - 1; k >= 0; --k)
      if (!visited[group[static_cast<size_t>(k)]]) {
        yi = k;
        break;
      }
    if (yi < 0) break;
    zitemgroup* y = group[static_cast<size_t>(yi)];
    group.erase(group.begin() + yi);
    index.remove(y);
    zcontacts c = chainneighbours(y, index, splits);
    int cs = c.at[0].count, ce = c.at[1].count;
    bool startcand = false, endcand = false;
    if (mode == 0) {
      startcand = cs == 1;
      endcand = ce == 1;
    } else {
      // Contacts with the other group, both ends from one search.
      zcontacts oc;
      if (consult) oc = chainneighbours(y, *others, splits);
      const int os = oc.at[0].count, oe = oc.at[1].count;
      // The start may be joined when it runs on smoothly and at most one chain of the other group
      // touches it. A lone contact may turn by up to 1.1 radians, about 63 degrees; among several
      // the limit is 0.1, about 6 degrees. The end is tested this way when the start fails.
      if (cs >= 1 && os <= 1 && c.at[0].best != nullptr &&
          smoothjoint(true, y->items, cs == 1 ? 1.1f : 0.1f, c.at[0].best->items, kSame, kSame)) {
        if (cs != 10) {
          cs = 1;
          startcand = true;
          endcand = ce == 1;
        }
      } else if (ce >= 1 && oe <= 1 && c.at[1].best != nullptr &&
                 smoothjoint(false, y->items, ce == 1 ? 1.1f : 0.1f, c.at[1].best->items, kSame, kSame)) {
        ce = 1;
        endcand = true;
      }
    }
    // The neighbour must not have a better partner on that side.
    for (int side = 0; side < 2; ++side) {
      bool& cand = side == 0 ? startcand : endcand;
      zitemgroup* n = c.at[side].best;
      if (!cand || n == nullptr) {
        cand = false;
        continue;
      }
      auto it = recorded.find(n);
      if (it == recorded.end()) continue;
      const int nside = it->second.at[0].best == y ? 0 : 1;
      // With two or more contacts on its side and another chain as its best, the neighbour is left
      // for that chain.
      if (it->second.at[nside].count >= 2 && it->second.at[nside].best != y) cand = false;
    }
    if (endcand || startcand) {
      // When both ends qualify the end is joined; the start gets its turn later, since the merged
      // chain is looked at again.
      const bool atend = endcand;
      zitemgroup* n = c.at[atend ? 1 : 0].best;
      // n keeps the contacts of y's far end on the side it was joined.
      auto it = recorded.find(n);
      // This must come before the merge, which changes n's end points. If y's end meets n's start,
      // n afterwards starts where y started, so y's start contacts become n's.
      if (it != recorded.end()) {
        const zcoord_tag j = atend ? endof(y) : startof(y);
        const int nside = coincide(startof(n), j) ? 0 : 1;
        it->second.at[nside] = c.at[atend ? 0 : 1];
      }
      mergechainpair(y, atend, n);
      index.moved(n);
      // n has a new far end that may join in turn, so it is put back among the waiting chains.
      visited[n] = false;
      recorded.erase(y);
      freeitemgroup(&y);
      continue;
    }
    visited[y] = true;
    group.insert(group.begin(), y);
    index.pushfront(y);
  }
}

}  // namespace

// Chains with and without an alternate value are joined in separate passes, so the two kinds are
// not mixed, and the list comes back with the chains of value 0 first. The list is taken apart and
// linked anew; chains merged away are freed.
void joinchains(const zitem* splits, int mode, zitemgroup** list) {
  zchains all = tovector(*list);
  zchains prim, alts;
  for (zitemgroup* c : all) (alt(c) != 0 ? alts : prim).push_back(c);
  // The group handled first consults the other, so its joints respect the crossings with it; the
  // second group is then joined without that check. Mode 2 swaps the order.
  if (mode == 1) {
    joinpass(alts, prim, true, mode, splits);
    joinpass(prim, alts, false, mode, splits);
  } else if (mode == 2) {
    joinpass(prim, alts, true, mode, splits);
    joinpass(alts, prim, false, mode, splits);
  } else {
    joinpass(prim, alts, mode != 0, mode, splits);
    joinpass(prim, alts, false, mode, splits);
  }
  zchains out = prim;
  out.insert(out.end(), alts.begin(), alts.end());
  *list = tolist(out);
}

// Joins the open chains of class 3 and 4 among themselves in mode 0, where a single contact is
// enough and no angle is tested. They come out ahead of the chains left alone; closed ones have no
// free end to join.
void joinoutlinechains(const zitem* splits, zitemgroup** list) {
  zitemgroup* taken = nullptr;
  zchains rest;
  for (zitemgroup* c : tovector(*list)) {
    if ((cls(c) == 3 || cls(c) == 4) && !isclosed(c)) {
      c->next = taken;
      taken = c;
    } else {
      rest.push_back(c);
    }
  }
  joinchains(splits, 0, &taken);
  zchains out = tovector(taken);
  out.insert(out.end(), rest.begin(), rest.end());
  *list = tolist(out);
}

void mergeshortpieces(const zrulepathparams* params, const zitem* splits, int crosspath, zitemgroup** list) {
  zchains v = tovector(*list);
  for (zitemgroup* c : v) {
    const float l = chainlength(c);
    // The two reals carry a chain's length per type through the merges: an alternate chain 40 long
    // starts with 0 and 40, another with 40 and 0.
    c->userreals[0] = alt(c) != 0 ? 0.0f : l;
    c->userreals[1] = alt(c) != 0 ? l : 0.0f;
  }
  zchains aside, mergedaside;
  zchainindex index(v);
  std::unordered_map<zitemgroup*, bool> merged;
  // The next piece is the first of the least own length among those small
  // enough across the direction of their path type, else (from then on) the
  // first of the least length: both kept ordered as the pieces change.
  struct zrank {
    bool small;
    float own;
    float length;
  };
  // The rank a chain was filed with. A set entry can be erased just by its exact values, and the
  // chain's length and extent may have changed since, so they are not worked out again.
  std::unordered_map<const zitemgroup*, zrank> ranks;
  // Pairs of length and list key, so that equal lengths are taken in list order.
  std::set<std::pair<float, int64_t>> bysmall, bylength;
  std::unordered_map<int64_t, zitemgroup*> bykey;
  auto rankof = [&](const zitemgroup* c) {
    const bool a = alt(c) != 0;
    // The 2 * kSame is the margin refresh added. An alternate chain is measured by its width
    // against flatvertical, another by its height against rotaryhorizontal.
    const float extent = a ? c->extent.xmax - c->extent.xmin - 2 * kSame : c->extent.ymax - c->extent.ymin - 2 * kSame;
    const float limit = a ? params->flatvertical : params->rotaryhorizontal;
    return zrank{extent < limit + kSame, a ? c->userreals[1] : c->userreals[0], chainlength(c)};
  };
  // The chain must already be in the index, whose key links the sets and bykey.
  auto file = [&](zitemgroup* c) {
    const int64_t key = index.keyof(c);
    const zrank r = rankof(c);
    ranks[c] = r;
    bykey[key] = c;
    if (r.small) bysmall.insert({r.own, key});
    bylength.insert({r.length, key});
  };
  // Needs the chain still in the index, since keyof gives 0 afterwards; the main loop therefore
  // unfiles before it removes.
  auto unfile = [&](zitemgroup* c) {
    auto it = ranks.find(c);
    if (it == ranks.end()) return;
    const int64_t key = index.keyof(c);
    if (it->second.small) bysmall.erase({it->second.own, key});
    bylength.erase({it->second.length, key});
    ranks.erase(it);
  };
  for (zitemgroup* c : v) file(c);
  // Once no small piece is left the second rule stays in force, even if a later merge yields a
  // small one. It also ignores neighbours of the other type.
  bool rule2 = false;
  while (!bylength.empty()) {
    if (!rule2 && bysmall.empty()) rule2 = true;
    const int64_t pickkey = rule2 ? bylength.begin()->second : bysmall.begin()->second;
    zitemgroup* e = bykey[pickkey];
    unfile(e);
    index.remove(e);
    // Pieces that took in another are kept apart, because they lead the resulting list.
    auto setaside = [&] { (merged[e] ? mergedaside : aside).push_back(e); };
    // Chains of class 0 and 5 do not look for a partner, but while still filed they can be the
    // neighbour another piece merges into.
    if (cls(e) == 0 || cls(e) == 5) {
      setaside();
      continue;
    }
    zcontacts c = chainneighbours(e, index, splits);
    for (int side = 0; side < 2; ++side)
      if (rule2 && c.at[side].best != nullptr && alt(c.at[side].best) != alt(e)) c.at[side].count = 0;
    if (c.at[0].count != 1 && c.at[1].count != 1) {
      setaside();
      continue;
    }
    bool bad = false;
    for (int side = 0; side < 2; ++side) {
      const zend& other = c.at[1 - side];
      // One end meets several chains while the other end's neighbour has the other type: the piece
      // stays, as merging it would carry a change of type into the crossing.
      if (c.at[side].count >= 2 && other.best != nullptr && alt(other.best) != alt(e)) bad = true;
    }
    if (bad) {
      setaside();
      continue;
    }
    bool joinable[2] = {false, false};
    for (int side = 0; side < 2; ++side) {
      if (c.at[side].count != 1 || c.at[side].best == nullptr) continue;
      zitemgroup* n = c.at[side].best;
      const zcoord_tag j = side == 0 ? startof(e) : endof(e);
      const zcoord_tag tn = coincide(startof(n), j) ? into(n, false) : into(n, true);
      // Both directions point away from the joint. A straight run (-1) or a right angle (0) may be
      // joined; at 45 degrees apart the dot product is 0.71 and the end is refused.
      joinable[side] = !(dotprod(into(e, side == 1), tn) > kSharp);
    }
    if (!joinable[0] && !joinable[1]) {
      setaside();
      continue;
    }
    int side;
    if (joinable[0] != joinable[1]) {
      side = joinable[0] ? 0 : 1;
    } else {
      zitemgroup *ns = c.at[0].best, *ne = c.at[1].best;
      const bool ss = alt(ns) == alt(e), se = alt(ne) == alt(e);
      const float ls = chainlength(ns), le = chainlength(ne);
      const int shorter = ls < le ? 0 : 1, longer = ls > le ? 0 : 1;
      // Both ends can be joined. A neighbour of the piece's own type is preferred when there is
      // exactly one. With two of the other type the shorter is taken, with two of the same type
      // the longer, but a piece that already holds lengths of both types takes the shorter. Equal
      // lengths choose the end.
      if (e->userreals[0] > kSame && e->userreals[1] > kSame) {
        side = ss == se ? shorter : (ss ? 0 : 1);
      } else if (!ss && !se) {
        side = shorter;
      } else if (ss != se) {
        side = ss ? 0 : 1;
      } else {
        side = longer;
      }
    }
    zitemgroup* n = c.at[side].best;
    int16_t flag = static_cast<int16_t>(alt(e));
    // The types differ, so one has to give way. p is the room the joint height leaves below the
    // flat limit, q the room the longer first length leaves below rotaryhorizontal; the larger
    // decides. Limits 5 and 4 with height 3 and length 3 give p 2 and q 1, so the flag becomes 0.
    // If the larger is negative beyond the tolerance, the piece is set aside.
    if (alt(n) != alt(e)) {
      zsize_tag u{std::min(e->extent.xmin, n->extent.xmin), std::max(e->extent.xmax, n->extent.xmax),
                  std::min(e->extent.ymin, n->extent.ymin), std::max(e->extent.ymax, n->extent.ymax)};
      const float uh = u.ymax - u.ymin - 2 * kSame;
      float p = params->flatvertical - uh;
      if (joinable[0] && joinable[1] && alt(c.at[0].best) == alt(c.at[1].best) && n->userreals[0] > n->userreals[1] &&
          params->flatheight < params->flatvertical)
        p = params->flatheight - uh;
      const float q = params->rotaryhorizontal - std::max(e->userreals[0], n->userreals[0]);
      if (p > q) {
        if (!(p > -kSame)) {
          setaside();
          continue;
        }
        flag = 0;
      } else {
        if (!(q > -kSame)) {
          setaside();
          continue;
        }
        flag = 1;
      }
    }
    // The first length keeps the larger value, the second adds up: 10 and 0 merged with 25 and 8
    // give 25 and 8.
    const float prim = std::max(e->userreals[0], n->userreals[0]);
    const float altl = e->userreals[1] + n->userreals[1];
    // The old entries have to leave the sets before file stores n's new rank over the one needed
    // to find them.
    unfile(n);
    mergechainpair(e, side == 1, n);
    index.moved(n);
    // Set after the merge, because mergechainpair writes the alternate value itself.
    n->uservals[kChainAlternate] = flag;
    n->userreals[0] = prim;
    n->userreals[1] = altl;
    file(n);
    merged[n] = true;
    freeitemgroup(&e);
  }
  // Pieces that grew come first in the order they were set aside, the untouched ones follow in
  // reverse.
  zchains out = mergedaside;
  for (auto it = aside.rbegin(); it != aside.rend(); ++it) out.push_back(*it);
  *list = tolist(out);
  joinchains(splits, 1 + crosspath, list);
}

// Appends short single lines of class 0 to the one chain they touch. The length limit comes from a
// document variable; without it, or with a scaled value above 10 or below kSame, the list stays as
// it is. The returns stand before the list is taken apart for that reason.
void absorbgridpieces(zdoc_tag* doc, const zitem* splits, zitemgroup** list) {
  float blen = 0.0f;
  const bool have = doc != nullptr && varexists(doc, "STRIP.GRID.BLEN") &&
                    getrealvarbyname(doc, "STRIP.GRID.BLEN", &blen) != 0;
  clearmsg();
  if (!have) return;
  const float l = blen * doc->unitscale;
  if (l > 10.0f || l < kSame) return;
  zchains v = tovector(*list);
  zchains pieces, back;
  for (zitemgroup* c : v)
    if (cls(c) == 0 && c->items != nullptr && c->items->next == nullptr && itemlength(c->items) < l + kSame)
      pieces.push_back(c);
  zchainindex index(v);
  // Each piece leaves the index before its search and is not filed again, so one piece cannot be
  // absorbed by another that was already handled.
  for (zitemgroup* piece : pieces) {
    zchains rest = without(v, piece);
    index.remove(piece);
    zcontacts c = chainneighbours(piece, index, splits);
    const bool js = c.at[0].count == 1, je = c.at[1].count == 1;
    // One end must have a single contact and the other none; a piece that bridges two chains or
    // ends at a crossing goes to the back of the list.
    if (!((js && c.at[1].count == 0) || (je && c.at[0].count == 0))) {
      v = rest;
      back.push_back(piece);
      continue;
    }
    zitemgroup* n = c.at[js ? 0 : 1].best;
    // The piece is turned to start at the joint and n to end there, so it can be appended. Unlike
    // mergechainpair this leaves type codes and class alone, and n may change its direction.
    if (!js) reverseitemlist(&piece->items);
    const zcoord_tag ps = startof(piece);
    if (pointdistance(endof(n), ps) > pointdistance(startof(n), ps)) reverseitemlist(&n->items);
    zitem* t = lastof(n->items);
    t->next = piece->items;
    piece->items = nullptr;
    refresh(n);
    index.moved(n);
    v = rest;
    freeitemgroup(&piece);
  }
  v.insert(v.end(), back.begin(), back.end());
  *list = tolist(v);
}

namespace {

// The length of those items for which the table's choice agrees with the chain's present type. The
// last row naming the item's code is used, row 0 when none does. Each item is tested as a copy of
// its own, without its followers, which makes this costly on long chains.
float agreeinglength(const zrulemaptable* table, const zitemgroup* c) {
  float total = 0.0f;
  for (const zitem* i = c->items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int row = 0;
    for (int r = 0; r < table->count; ++r)
      if (table->rows[r].primarycode == static_cast<const zitemhdr*>(i)->typecode ||
          table->rows[r].alternatecode == static_cast<const zitemhdr*>(i)->typecode)
        row = r;
    zitem* one = icopyitem_impl(i);
    one->next = nullptr;
    if (usealternate(table, row, one) == (alt(c) != 0)) total += itemlength(i);
    ideleteitem_impl(&one);
  }
  return total;
}

// From the start (or end), the first item longer than m that is straight
// (or of any shape); the length of the items passed before it.
zitem* walktolength(zitem* items, bool fromstart, float m, bool anyshape, float* passed) {
  std::vector<zitem*> v;
  for (zitem* i = items; i != nullptr; i = i->next) v.push_back(i);
  if (!fromstart) std::reverse(v.begin(), v.end());
  float run = 0.0f;
  for (zitem* i : v) {
    const float l = itemlength(i);
    if (l > m - kSame && (anyshape || asline(i)->geom.radius < 0.0f)) {
      *passed = run;
      return i;
    }
    run += l;
  }
  *passed = run;
  return nullptr;
}

void sortchainsbylength(zchains& v) {
  // The lengths measured once: the passes compare them many times.
  std::vector<std::pair<float, zitemgroup*>> w;
  w.reserve(v.size());
  for (zitemgroup* c : v) w.push_back({chainlength(c), c});
  // Lengths that are equal or lie more than the tolerance apart are simply
  // ordered by the test: a stable sort then gives what the passes give, in
  // far fewer steps.
  std::vector<float> values;
  values.reserve(w.size());
  bool separated = true;
  for (const auto& e : w) {
    // A length that is not finite would break the ordering std::sort needs, so it leads to the
    // slow passes.
    if (!std::isfinite(e.first)) separated = false;
    values.push_back(e.first);
  }
  if (separated) {
    std::sort(values.begin(), values.end());
    for (size_t k = 0; k + 1 < values.size() && separated; ++k)
      if (values[k + 1] != values[k] && !(values[k + 1] > values[k] + kSame)) separated = false;
  }
  if (separated) {
    std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  } else {
    // A comparison with a tolerance is not transitive: of three lengths 0.6 * kSame apart the
    // neighbours count as equal but the outer two do not. The standard sorts do not allow that, so
    // neighbours are swapped until nothing moves.
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (size_t k = 0; k + 1 < w.size(); ++k)
        if (w[k].first > w[k + 1].first + kSame) {
          std::swap(w[k], w[k + 1]);
          swapped = true;
        }
    }
  }
  for (size_t k = 0; k < w.size(); ++k) v[k] = w[k].second;
}

// The point at arc length d from the end of item that faces the joint.
zcoord_tag cutpoint(const zitem* item, bool fromend, float d) {
  const zgeomline& g = asline(item)->geom;
  zcoord_tag p{};
  ipointonline_impl(&g, fromend ? g.length - d : d, &p);
  return p;
}

// Settles the joints between neighbouring chains: a chain that is short enough changes type and is
// merged whole, otherwise a piece of up to the cut length passes from one chain to the other. Each
// joint is then marked fixed. v shrinks with the merges, and merged chains are freed.
void balancecutpaths(const zrulemaptable* table, const zrulemapentry* entry, const zrulepathparams* params,
                     const zitem* splits, zchains& v) {
  const float d = entry->cutlength;
  sortchainsbylength(v);
  // For each chain, whether its start and its end joint are settled.
  std::unordered_map<zitemgroup*, std::pair<bool, bool>> fixed;
  for (zitemgroup* c : v) {
    fixed[c] = {false, false};
    refresh(c);
  }
  // Every change starts the walk over the chains again from the first. A
  // chain is walked over again only when its last visit changed something
  // or something it looks at changed since (a chain near it, or its joints
  // fixed by a neighbour's visit): any other visit would find what the last
  // one found and leave everything as it was.
  zchainindex index(v);
  // The index has just numbered v from 0, so a key is also the place in this vector. It keeps its
  // size; merged chains leave a null, and their keys leave dirty.
  std::vector<zitemgroup*> bykey(v.begin(), v.end());
  std::set<int64_t> dirty;
  for (int64_t k = 0; k < static_cast<int64_t>(v.size()); ++k) dirty.insert(k);
  zchains near;
  auto touch = [&](const zsize_tag& box) {
    index.near(box, &near);
    for (zitemgroup* n : near) dirty.insert(index.keyof(n));
  };
  std::vector<zitemgroup*> changed;
  int guard = 0;
  for (bool again = true; again && guard < 100000; ++guard) {
    again = false;
    for (auto at = dirty.begin(); at != dirty.end();) {
      zitemgroup* x = bykey[static_cast<size_t>(*at)];
      changed.clear();
      zcontacts c = chainneighbours(x, index, splits, &changed);
      // A changed class can alter what the chains nearby find, so they are visited again, and x
      // itself stays listed.
      for (zitemgroup* n : changed) touch(n->extent);
      bool stays = !changed.empty();
      auto next = [&] {
        if (stays) {
          ++at;
        } else {
          at = dirty.erase(at);
        }
      };
      if (fixed[x].first) c.at[0].count = 0;
      if (fixed[x].second) c.at[1].count = 0;
      if (isclosed(x) || (c.at[0].count != 1 && c.at[1].count != 1)) {
        next();
        continue;
      }
      const bool xalt = alt(x) != 0;
      const float own = xalt ? params->flatvertical : params->rotaryhorizontal;
      const float other = xalt ? params->rotaryhorizontal : params->flatvertical;
      const float m = std::max(own, other);
      // The length up to which x may be merged whole. With m = 10, a cut length of 3 gives 10, but
      // 5 gives 20, since three cuts of 5 would not fit into 10.
      const float h = 3 * d > m + kSame ? 2 * m + kSame : m + kSame;
      const float a = agreeinglength(table, x);
      const bool fits = a <= h;
      int side;
      if (fits) {
        // Of two usable ends the one with the shorter neighbour is taken, and the end at equal
        // length; 1e10 stands for an end that cannot be used.
        const float vs = c.at[0].count == 1 && c.at[0].best ? agreeinglength(table, c.at[0].best) : 1e10f;
        const float ve = c.at[1].count == 1 && c.at[1].best ? agreeinglength(table, c.at[1].best) : 1e10f;
        side = ve > vs ? 0 : 1;
      } else {
        side = c.at[0].count == 1 ? 0 : 1;
      }
      zitemgroup* g = c.at[side].best;
      if (g == nullptr) {
        next();
        continue;
      }
      const zcoord_tag j = side == 0 ? startof(x) : endof(x);
      const int gside = coincide(startof(g), j) ? 0 : 1;
      if (!isclosed(g) && fits && (a <= own + kSame || agreeinglength(table, g) <= other + kSame)) {
        // The chain that exceeds its limit less gives up its type. With x 8 against 5 and g 9
        // against 10 the excesses are 3 and -1, so g takes x's type.
        if (a - own > agreeinglength(table, g) - other) {
          retype(g->items, x->items);
          g->uservals[kChainAlternate] = x->uservals[kChainAlternate];
        } else {
          retype(x->items, g->items);
          x->uservals[kChainAlternate] = g->uservals[kChainAlternate];
        }
        zitem* xi_items = x->items;
        x->items = nullptr;
        // g keeps its direction; x is reversed when both meet with the same kind of end.
        if (side == gside) reverseitemlist(&xi_items);
        if (gside == 0) {
          lastof(xi_items)->next = g->items;
          g->items = xi_items;
        } else {
          lastof(g->items)->next = xi_items;
        }
        // Neighbours are marked around the old boxes and again around the new one, since both lost
        // and gained contacts change their result.
        touch(x->extent);
        touch(g->extent);
        refresh(g);
        index.moved(g);
        touch(g->extent);
        dirty.insert(index.keyof(g));
        // The merged chain has new ends, so its joints are open to another visit.
        fixed[g] = {false, false};
        v.erase(std::find(v.begin(), v.end(), x));
        // keyof must be asked before the index forgets x.
        dirty.erase(index.keyof(x));
        bykey[static_cast<size_t>(index.keyof(x))] = nullptr;
        index.remove(x);
        fixed.erase(x);
        freeitemgroup(&x);
        again = true;
        break;
      }
      // The joint may move.
      zitemgroup* giver = nullptr;
      zitem* found = nullptr;
      // Two items of at least the cut length that meet within one degree form a straight run: no
      // giver is chosen and the joint stays where it is.
      if (!smoothjoint(side == 0, x->items, 0.01745329f, g->items, d, d)) {
        zitem *ix = nullptr, *ig = nullptr;
        float ax = 0, ag = 0;
        // Looks for an item to cut, first a straight one of twice the cut length, then one of any
        // shape, then both again with the single length. The search stops when g, for an alternate
        // x, or x otherwise has one or had less than half a cut length to pass.
        const std::pair<float, bool> tries[4] = {{2 * d, false}, {2 * d, true}, {d, false}, {d, true}};
        for (const auto& [len, any] : tries) {
          ix = walktolength(x->items, side == 0, len, any, &ax);
          ig = walktolength(g->items, gside == 0, len, any, &ag);
          if (xalt ? (ig != nullptr || ag < d / 2) : (ix != nullptr || ax < d / 2)) break;
        }
        const bool cut2 = entry->cutmode == 2;
        if (ix == nullptr) {
          if (ig != nullptr) giver = g;
        } else if (ig == nullptr) {
          giver = x;
        } else {
          // A chain fits when the items passed plus one cut stay within its limit. If one fits it
          // gives; if both do, the cut mode and x's type decide. If neither fits, the chain whose
          // first item at the joint can be cut is preferred.
          const bool fitx = own >= ax + d, fitg = other >= ag + d;
          bool decided = false;
          if (fitx != fitg) {
            giver = fitx ? x : g;
            decided = true;
          } else if (fitx && fitg) {
            giver = (xalt == cut2) ? g : x;
            decided = true;
          } else if ((ax > kSame) != (ag > kSame)) {
            giver = ax > kSame ? g : x;
            decided = true;
          } else if (ax > kSame && ag > kSame) {
            if (xalt && ag < 4 * d && ax > d / 2 + kSame) {
              giver = g;
              decided = true;
            } else if (!xalt && ax < 4 * d && ag > d / 2 + kSame) {
              giver = x;
              decided = true;
            }
          }
          if (!decided) {
            // The same choice by cut mode, except that a short x is spared: below three cut
            // lengths, with g longer by more than half a cut, g gives.
            giver = (xalt == cut2) ? g : x;
            if (agreeinglength(table, x) < 3 * d && agreeinglength(table, g) > agreeinglength(table, x) + d / 2)
              giver = g;
          }
        }
        found = giver == x ? ix : (giver == g ? ig : nullptr);
      }
      const std::pair<bool, bool> wasx = fixed[x], wasg = fixed[g];
      if (side == 0) {
        fixed[x].first = true;
      } else {
        fixed[x].second = true;
      }
      // The joint is settled on both chains at once, so that a visit to g does not move it back.
      if (gside == 0) {
        fixed[g].first = true;
      } else {
        fixed[g].second = true;
      }
      if (fixed[x] != wasx) stays = true;
      if (fixed[g] != wasg) dirty.insert(index.keyof(g));
      // A piece shorter than the tolerance would be a rule of no length
      // (no cut-path length was given): the joint stays.
      if (giver == nullptr || found == nullptr || std::min(d, itemlength(found) / 2.0f) <= kSame) {
        // The walk starts again from the first chain even when nothing
        // moved: the chain's other end, and whatever its fixed joint
        // changed, are looked at in the order a fresh walk gives.
        again = true;
        break;
      }
      const zsize_tag oldx = x->extent, oldg = g->extent;
      // The giver's items from the joint up to the cut go to the receiver.
      zitemgroup* receiver = giver == x ? g : x;
      const int gvside = giver == x ? side : gside;
      const int rvside = giver == x ? gside : side;
      const float l = itemlength(found);
      // At most half of the item is cut off, so the giver always keeps a part of it: a line of 6
      // with a cut length of 5 is cut at 3.
      const float cut = std::min(d, l / 2.0f);
      const bool fromend = gvside == 1;
      const zcoord_tag p = cutpoint(found, fromend, cut);
      // The item is doubled and both halves are trimmed to p: found keeps the part before it, copy
      // the part after it, whichever end the joint is on.
      zitem* copy = icopyitem_impl(found);
      copy->next = found->next;
      found->next = copy;
      setitemend(1, &p, found);
      setitemend(2, &p, copy);
      zitem* piece = nullptr;
      // With the joint at the giver's start the piece runs from its first item to found, and the
      // giver begins at copy. Otherwise the piece begins at copy and the giver ends at found.
      if (gvside == 0) {
        // Items from the start up to found (its first half).
        piece = giver->items;
        giver->items = copy;
        found->next = nullptr;
      } else {
        piece = copy;
        found->next = nullptr;
      }
      // Two starts or two ends meet, so the piece runs against the receiver and has to be turned.
      if (gvside == rvside) reverseitemlist(&piece);
      retype(piece, receiver->items);
      if (rvside == 0) {
        lastof(piece)->next = receiver->items;
        receiver->items = piece;
      } else {
        lastof(receiver->items)->next = piece;
      }
      // Extents first, then the index, as moved files the chain by its extent.
      refresh(giver);
      refresh(receiver);
      touch(oldx);
      touch(oldg);
      index.moved(x);
      index.moved(g);
      touch(x->extent);
      touch(g->extent);
      dirty.insert(index.keyof(x));
      dirty.insert(index.keyof(g));
      again = true;
      break;
    }
  }
}

}  // namespace

// Chains of class 1 and 0 are held out of the balancing and of the joining after it, and follow
// the rest in the list, each kind in reverse order. Joining comes last because the balancing
// changes types and so which chains may be joined.
void optimisecutpaths(const zrulepathparams* params, const zrulemapentry* entry, const zrulemaptable* table,
                      const zitem* splits, zitemgroup** list) {
  zchains ones, zeros, rest;
  for (zitemgroup* c : tovector(*list)) {
    if (cls(c) == 1) {
      ones.insert(ones.begin(), c);
    } else if (cls(c) == 0) {
      zeros.insert(zeros.begin(), c);
    } else {
      rest.push_back(c);
    }
  }
  sortchainsbylength(rest);
  balancecutpaths(table, entry, params, splits, rest);
  zitemgroup* joined = tolist(rest);
  joinchains(splits, 1 + params->flags[5], &joined);
  zchains out = tovector(joined);
  out.insert(out.end(), ones.begin(), ones.end());
  out.insert(out.end(), zeros.begin(), zeros.end());
  *list = tolist(out);
}

// Works on the rows in three rounds. The short pieces of all rows are dealt with before path
// starts are chosen, since that choice is given the whole set of rows, and the final joining
// follows it. map must have an entry for each row.
void optimiserulechains(zdoc_tag* doc, const zrulepathparams* params, const zrulemapentry* map,
                        const zrulemaptable* table, const zitem* splits, zitemgroup** rows, int rowcount) {
  const int cross = params->flags[5];
  for (int k = 0; k < rowcount; ++k) {
    if (rows[k] == nullptr) continue;
    closesmallloops(params, &rows[k]);
    mergeshortpieces(params, splits, cross, &rows[k]);
    absorbgridpieces(doc, splits, &rows[k]);
  }
  for (int k = 0; k < rowcount; ++k)
    for (zitemgroup* c = rows[k]; c != nullptr; c = c->next) choosepathstart(params, rows, rowcount, c);
  for (int k = 0; k < rowcount; ++k) {
    if (rows[k] == nullptr) continue;
    joinoutlinechains(splits, &rows[k]);
    joinchains(splits, 1 + cross, &rows[k]);
    // The type of the row is read from the first item of its first chain after joining, 0 when the
    // row is empty. Cut paths are balanced just for generic type 1 and a first flag of 3 or more.
    const int code = rows[k] != nullptr && rows[k]->items != nullptr ? ashdr(rows[k]->items)->typecode : 0;
    if (params->flags[0] >= 3 && pathgenerictype(doc, code) == 1)
      optimisecutpaths(params, &map[k], table, splits, &rows[k]);
  }
}
