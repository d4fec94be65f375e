/*
 * Sorts the flat regions of a folded design into connected pieces and stores them on the design,
 * largest area first. storedesignpieces drives the work: it numbers the regions, merges the
 * numbers of pairs that joinedregions finds connected, cuts regions at open folds, then relinks
 * the region list into one list per piece. The join test is more than a query, since it also
 * appends cut folds to both regions it compares. Splitting comes after the merging because it
 * hands those cut folds to whichever half they lie on, and each half keeps its piece number.
 */
#include "core/fold/designpieces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/groupcells.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/boxcells.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// Flat distance within which two points or edges count as the same place.
constexpr float kSame = 0.005f;
// Well past kSame: the extents a join's test lets through all meet within it.
constexpr float kReach = 0.1f;
// Bound on list walks, so a list linked into a ring ends instead of hanging.
constexpr int kMaxWalk = 1000000;
// Splits at open folds at most: every region split again by every fold
// stays far below this; a region that keeps splitting stops here.
constexpr int kMaxSplits = 10000;

// Arcs pass too: they are line items whose geometry has a radius above 0, which pointalong relies
// on.
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int ruleof(const zitem* i) { return isline(i) ? asline(i)->typecode : 0; }

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// The margin widens the test, so boxes slightly apart still pass: with a margin of 0.005, an xmax
// of 1.000 meets an xmin of 1.004 but not one of 1.006.
bool overlapping(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmax + margin > b.xmin && b.xmax + margin > a.xmin && a.ymax + margin > b.ymin && b.ymax + margin > a.ymin;
}

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// A section tree over a copy of the items, freed with them.
struct zcopytree {
  zitemtree* tree = nullptr;
  explicit zcopytree(const zitem* list) {
    zitem* c = copyof(list);
    if (c != nullptr) treeadditems(nullptr, c, 1, &tree);
  }
  ~zcopytree() { ideletetree_impl(&tree); }
  // The destructor frees the tree, so a copied object would free it a second time.
  zcopytree(const zcopytree&) = delete;
  zcopytree& operator=(const zcopytree&) = delete;
  // With no tree the answer is 3, which is neither the 1 the split test asks for nor, by itself,
  // within the join test's limit of 1.
  int test(zcoord_tag p) const { return tree != nullptr ? pointinlooptest(p, tree, kSame) : 3; }
};

// The point at the distance along the item (an arc by angle from its start).
zcoord_tag pointalong(const zitem* item, float d) {
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f) {
    float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    // Distance over radius is the angle in radians: 3 along an arc of radius 2 turns 1.5,
    // clockwise when the sweep is negative.
    const float t = d / g.radius;
    a0 += g.sweep < 0.0f ? -t : t;
    return {g.centrex + g.radius * std::cos(a0), g.centrey + g.radius * std::sin(a0)};
  }
  // A length of 0 is replaced by 1 to keep the division defined.
  const float l = g.length > 0.0f ? g.length : 1.0f;
  return {g.startx + (g.endx - g.startx) * d / l, g.starty + (g.endy - g.starty) * d / l};
}

// Area per unit of outline, a rough measure of how wide a region is: a 10 by 4 rectangle gives 40
// / 28, about 1.43. An outline without length gives 0.
float regionwidth(const zitem* items) {
  const float l = listlength(items);
  return l > 0.0f ? calcchainarea(items) / l : 0.0f;
}

// The fold takes over the items, so a caller that needs them elsewhere must pass a copy. The
// middle is not set here; moveregionfolds fills it in when a region is split.
zfold* cutfold(zitem* items, int order) {
  zfold* f = newfold();
  f->items = items;
  zcoord_tag s{}, e{};
  if (items != nullptr) chainends(items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  f->order = static_cast<int16_t>(order);
  return f;
}

// The fold's own link is cleared, so it must already be out of any other list, or the rest of that
// list is lost.
void appendfold(zfold* f, zfold** list) {
  int n = 0;
  while (*list != nullptr && n++ < kMaxWalk) list = &(*list)->masterlink;
  f->masterlink = nullptr;
  *list = f;
}

// The point half way along the items; past the end, the last end.
zcoord_tag halfway(const zitem* items) {
  zcoord_tag p{};
  if (items == nullptr) return p;
  // For items of length 3 and 5 the half is 4: the first is passed over with 3 walked, and the
  // point lies 1 along the second.
  const float half = listlength(items) * 0.5f;
  float walked = 0;
  int n = 0;
  for (const zitem* i = items; i != nullptr && n++ < kMaxWalk; i = i->next) {
    const float l = itemlength(i);
    if (walked + l >= half && isline(i)) return pointalong(i, half - walked);
    walked += l;
  }
  zcoord_tag s{};
  chainends(items, &s, &p);
  return p;
}

bool lieson(const zitem* items, zcoord_tag p) {
  zcoord_tag q{};
  if (items == nullptr || nearestitem(const_cast<zitem*>(items), p, &q, nullptr) == nullptr) return false;
  // Compared per axis, not by distance, with the nearest point on the items.
  return std::fabs(q.x - p.x) < kSame && std::fabs(q.y - p.y) < kSame;
}

}  // namespace

void unlinkfold(zfold* fold, zfold** list) {
  if (fold == nullptr || list == nullptr) return;
  int n = 0;
  for (zfold** link = list; *link != nullptr && n++ < kMaxWalk; link = &(*link)->masterlink)
    if (*link == fold) {
      *link = fold->masterlink;
      break;
    }
  // Cleared even when the fold was not found, so pass the list that really holds it; otherwise its
  // actual list is cut off behind it.
  fold->masterlink = nullptr;
}

namespace {

// The design's folds by the faces they join (each fold under both of its
// faces, in the list's order) and their count: what a join's test would
// otherwise walk the whole fold list for, pair after pair.
struct zfoldsbyface {
  std::unordered_map<const zfoldface*, std::vector<const zfold*>> folds;
  int count = 0;
  explicit zfoldsbyface(const zfolddesign* design) {
    for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr && count < kMaxWalk;
         f = f->masterlink) {
      ++count;
      folds[f->firstface].push_back(f);
      // A fold with the same face on both sides is entered once, so a join's test meets it once.
      if (f->secondface != f->firstface) folds[f->secondface].push_back(f);
    }
  }
};

// Declared ahead for regionsjoined. Without cells, nearchain asks every tear chain.
bool joinedregions(const zitemgroup* chains, const zfolddesign* design, zregion* a, zregion* b,
                   const zfoldsbyface* byface, const zgroupcells* chaincells = nullptr);

// Whether the point lies near a tear chain; with the chains' cells only the
// chains near it are asked.
bool nearchain(zcoord_tag point, const zitemgroup* chains, const zgroupcells* cells) {
  if (cells == nullptr) return pointnearanygroup(point, chains);
  std::vector<const zitemgroup*> near;
  cells->meeting({point.x, point.x, point.y, point.y}, 0.02f, &near);
  for (const zitemgroup* g : near) {
    // A copy with its link cut limits the question to this one chain. It still shares the items of
    // the original, so it must not be freed.
    zitemgroup one = *g;
    one.next = nullptr;
    if (pointnearanygroup(point, &one)) return true;
  }
  return false;
}

}  // namespace

// Works without the fold index and walks the design's whole fold list. Calling it twice on one
// pair can append the cut folds twice.
bool regionsjoined(const zitemgroup* chains, const zfolddesign* design, zregion* a, zregion* b) {
  return joinedregions(chains, design, a, b, nullptr);
}

namespace {

// Looks first for an outline edge shared by both regions, then for a design fold between their
// faces whose middle fits both. Either counts only away from the tear chains. A null byface means
// the design's fold list is walked instead.
bool joinedregions(const zitemgroup* chains, const zfolddesign* design, zregion* a, zregion* b,
                   const zfoldsbyface* byface, const zgroupcells* chaincells) {
  if (a == nullptr || b == nullptr || a->items == nullptr || b->items == nullptr) return false;
  if (!overlapping(a->extent, b->extent, kSame)) return false;
  const bool same = a->face == b->face;
  // A shared stretch must be longer than the narrower region is wide, with 7 as the ceiling:
  // widths of 1.43 and 10 ask for more than 1.43.
  const float w = std::fmin(7.0f, std::fmin(regionwidth(a->items), regionwidth(b->items)));
  bool joined = false;
  zitem* hinges = nullptr;
  int n = 0;
  for (const zitem* ia = a->items; ia != nullptr && !joined && n++ < kMaxWalk; ia = ia->next) {
    if (!isline(ia)) continue;
    const int rule = ruleof(ia);
    const float la = asline(ia)->geom.length;
    // The shared stretch is clipped to this edge, so an edge no longer than w can never qualify.
    // Regions of one face meet at rules 2 and 8, regions of different faces at fold types.
    if (!(la > w) || !(same ? (rule == 2 || rule == 8) : isfoldtype(rule) != 0)) continue;
    zsize_tag box{};
    iitemextent_impl(ia, &box);
    if (!overlapping(box, b->extent, kSame)) continue;
    float best = -1.0f, from = 0.0f, to = 0.0f;
    for (const zitem* ib = b->items; ib != nullptr; ib = ib->next) {
      if (!isline(ib) || ruleof(ib) != rule) continue;
      const zgeomline& g = asline(ib)->geom;
      // Onto a's unbounded line or circle: an edge of b reaching past a's
      // ends still shares the stretch of a it lies on.
      float se = 0.0f, ss = 0.0f, de = 0.0f, ds = 0.0f;
      zcoord_tag unused{};
      iprojpoint_impl({g.endx, g.endy}, &asline(ia)->geom, &unused, &se, &de);
      iprojpoint_impl({g.startx, g.starty}, &asline(ia)->geom, &unused, &ss, &ds);
      de = std::fabs(de);
      ds = std::fabs(ds);
      se = std::fmax(se, 0.0f);
      ss = std::fmin(ss, la);
      // The edge of b must run against a's, so its end projects nearer a's start. With a 10 long
      // and b running from 12 back to 4, ss is clipped to 10, se is 4 and 6 is shared. An edge
      // running the same way gives a negative value and drops out.
      const float shared = ss - se;
      if (de < kSame && ds < kSame && shared > w && shared > best) {
        best = shared;
        from = se;
        to = ss;
        if (same) {
          // The whole edge of a is copied, not just the shared stretch, and before the tear chains
          // are asked.
          zitem* c = icopyitem_impl(ia);
          c->next = nullptr;
          iappitemlist_impl(c, &hinges);
        }
      }
    }
    if (best < 0.0f) continue;
    // The middle of the shared stretch decides: from 4 to 10 it is the point 7 along the edge.
    if (!nearchain(pointalong(ia, (from + to) / 2), chains, chaincells)) joined = true;
  }
  if (!joined && design != nullptr) {
    zcopytree* ta = nullptr;
    zcopytree* tb = nullptr;
    n = 0;
    // Every fold between the two faces is one of a's face's.
    const std::vector<const zfold*>* listed = nullptr;
    if (byface != nullptr) {
      auto it = byface->folds.find(a->face);
      static const std::vector<const zfold*> kNone;
      // A face without folds gets an empty list rather than null, because null would mean walking
      // all the design's folds.
      listed = it != byface->folds.end() ? &it->second : &kNone;
    }
    size_t next = 0;
    for (const zfold* f = listed != nullptr ? (listed->empty() ? nullptr : (*listed)[0]) : design->foldlist;
         f != nullptr && !joined && n++ < kMaxWalk;
         f = listed != nullptr ? (++next < listed->size() ? (*listed)[next] : nullptr) : f->masterlink) {
      if (!((f->firstface == a->face && f->secondface == b->face) ||
            (f->firstface == b->face && f->secondface == a->face)))
        continue;
      // The trees are built only once a fold between the two faces turns up, then reused for the
      // remaining folds.
      if (ta == nullptr) {
        ta = new zcopytree(a->items);
        tb = new zcopytree(b->items);
      }
      for (const zitem* i = f->items; i != nullptr && !joined; i = i->next) {
        if (!isline(i)) continue;
        const zcoord_tag m = midof(i);
        if (ta->test(m) + tb->test(m) <= 1 && !nearchain(m, chains, chaincells)) joined = true;
      }
    }
    delete ta;
    delete tb;
  }
  // Runs whether or not the regions joined: an edge shared within one face but torn still leaves a
  // cut fold on both sides.
  if (hinges != nullptr) {
    int nfolds = 0;
    if (byface != nullptr) {
      nfolds = byface->count;
    } else {
      for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr && nfolds < kMaxWalk;
           f = f->masterlink)
        ++nfolds;
    }
    checkitemlistoverlap(kSame, &hinges);
    clearmsg();
    zitemgroup* groups = groupitemchains(nullptr, &hinges, 1, 0.1f, kSame);
    idelitemlist_impl(&hinges);
    clearmsg();
    int k = 0;
    for (zitemgroup* g = groups; g != nullptr; g = g->next, ++k) {
      zitem* items = g->items;
      // The fold owns the items from here, so the group must let go of them before the groups are
      // freed.
      g->items = nullptr;
      // Orders start 10 past the fold count: with 4 folds the first chain gets 14 and the next 15.
      // Both regions' folds of a chain share the number, but each has its own items.
      appendfold(cutfold(items, nfolds + 10 + k), &a->folds);
      appendfold(cutfold(copyof(items), nfolds + 10 + k), &b->folds);
    }
    freeitemgroups(groups);
  }
  return joined;
}

}  // namespace

// Hands b the folds of a whose middle lies on b's outline. Both outlines must be final before the
// call. The middle is refreshed on the folds that stay as well.
void moveregionfolds(zregion* a, zregion* b) {
  if (a == nullptr || b == nullptr) return;
  int n = 0;
  for (zfold* f = a->folds; f != nullptr && n++ < kMaxWalk;) {
    // Read ahead, since unlinking clears the fold's link.
    zfold* next = f->masterlink;
    const zcoord_tag m = halfway(f->items);
    f->mid[0] = m.x;
    f->mid[1] = m.y;
    if (lieson(b->items, m)) {
      unlinkfold(f, &a->folds);
      appendfold(f, &b->folds);
    }
    f = next;
  }
}

// Each new half is inserted right behind the region it came from, so the outer loop reaches it and
// tries every open fold on it too. The open folds themselves are changed: their ends are moved
// onto the outline they cut.
void splitregionsatopenfolds(zfold* openfolds, zregion* regions) {
  if (openfolds == nullptr || regions == nullptr) return;
  int c = 0;
  int walked = 0;
  for (zregion* a = regions; a != nullptr && walked++ < kMaxWalk && c < kMaxSplits; a = a->next) {
    for (zfold* f = openfolds; f != nullptr && c < kMaxSplits; f = f->masterlink) {
      if (f->items == nullptr || a->items == nullptr) continue;
      zcoord_tag fs{}, fe{};
      chainends(f->items, &fs, &fe);
      const zsize_tag box{std::fmin(fs.x, fe.x), std::fmax(fs.x, fe.x), std::fmin(fs.y, fe.y), std::fmax(fs.y, fe.y)};
      const zsize_tag facebox =
          a->face != nullptr && a->face->outlinesection != nullptr ? a->face->outlinesection->extent : a->extent;
      if (!overlapping(facebox, box, kSame)) continue;
      zcoord_tag ps{}, pe{};
      zitem* is = nearestitem(a->items, fs, &ps, nullptr);
      zitem* ie = nearestitem(a->items, fe, &pe, nullptr);
      // Both ends must come within 0.04 of the outline, so a fold that stops inside the region
      // does not split it.
      if (is == nullptr || ie == nullptr || pointdistance(fs, ps) > 0.04f || pointdistance(fe, pe) > 0.04f) continue;
      const zcoord_tag mid{f->mid[0], f->mid[1]};
      zcoord_tag pm{};
      // A fold running along the outline cuts nothing off. This also keeps a fold from splitting
      // the halves it has just made, as its line is then part of their outlines.
      if (nearestitem(a->items, mid, &pm, nullptr) == nullptr || pointdistance(mid, pm) < 0.04f) continue;
      {
        zcopytree t(a->items);
        if (t.test(mid) != 1) continue;
      }
      // Ends short of the outline meet it where the fold's chord does.
      zgeomline chord{};
      // A temporary line item serves only to work out the chord's geometry, which is copied before
      // the item is freed.
      zlineitem* cl = newlinexy(fs.x, fs.y, fe.x, fe.y);
      chord = cl->geom;
      zitem* ci = cl;
      ideleteitem_impl(&ci);
      for (int k = 0; k < 2; ++k) {
        zcoord_tag& p = k == 0 ? ps : pe;
        const zcoord_tag at = k == 0 ? fs : fe;
        const zitem* on = k == 0 ? is : ie;
        // A gap up to 0.005 keeps the nearest point. A wider one, say 0.03, moves the end to where
        // the chord crosses the outline, or keeps the nearest point if no crossing is found.
        if (pointdistance(at, p) <= kSame || !isline(on)) continue;
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        intwithin(&asline(on)->geom, &chord, 0.05f, &count, &p1, &p2);
        clearmsg();
        if (count > 0) p = p1;
      }
      // Cut the outline open at both ends: P1 from the start to the end,
      // P2 back from the end to the start.
      zitem* chain = copyof(a->items);
      splitchainatpoint(ps, &chain);
      zitem* p1 = nullptr;
      zitem* p2 = nullptr;
      splitchainnear(chain, pe, &p1, &p2);
      idelitemlist_impl(&chain);
      clearmsg();
      // Only a copy of the outline has been cut so far, so giving up here leaves the region as it
      // was.
      if (p1 == nullptr || p2 == nullptr) {
        idelitemlist_impl(&p1);
        idelitemlist_impl(&p2);
        continue;
      }
      // The open fold itself now ends on the outline, so later regions meet
      // it where this one was cut.
      zitem* last = f->items;
      while (last->next != nullptr) last = last->next;
      setitemend(2, &ps, f->items);
      setitemend(1, &pe, last);
      zitem* line = copyof(f->items);
      zitem* back = copyof(line);
      // P1 runs from the fold's start to its end and is closed by the fold reversed; P2 runs back
      // and is closed by the fold as it stands. Both halves thus stay closed loops with the same
      // direction of travel.
      reverseitemlist(&back);
      iappitemlist_impl(back, &p1);
      iappitemlist_impl(copyof(line), &p2);
      idelitemlist_impl(&a->items);
      a->items = p1;
      zregion* b = newregion();
      b->items = p2;
      // Both halves stay in one piece, so the piece count taken before the splitting still holds.
      b->piecenum = a->piecenum;
      b->face = a->face;
      b->next = a->next;
      a->next = b;
      // Must come before the new cut folds are appended: their middle lies on both outlines, so
      // a's would be moved to b.
      moveregionfolds(a, b);
      setregionextent(a);
      setregionextent(b);
      ++c;
      appendfold(cutfold(copyof(line), c), &a->folds);
      // b's fold takes the line itself and a's a copy, which leaves nothing to free.
      appendfold(cutfold(line, c), &b->folds);
    }
  }
}

// Follows the next links, so it gives a piece's area only once the regions have been relinked
// piece by piece.
float piecearea(const zregion* piece) {
  float area = 0.0f;
  int n = 0;
  for (const zregion* r = piece; r != nullptr && n++ < kMaxWalk; r = r->next) area += calcchainarea(r->items);
  return area;
}

void freedesignpieces(zfolddesign* design) {
  if (design == nullptr) return;
  if (design->pieces != nullptr) {
    // The array ends in an empty slot: a design whose last search found no
    // regions keeps its old pieces with a count of 0.
    for (int k = 0; design->pieces[k] != nullptr; ++k) freeregionlist(&design->pieces[k]);
    std::free(design->pieces);
  }
  // Cleared so that a second call finds nothing to free.
  design->pieces = nullptr;
  design->npieces = 0;
}

// Takes ownership of the regions: they end up in the design's pieces or are freed. Returns the
// number of pieces.
int storedesignpieces(zfolddesign* design, zregion* regions, const zitemgroup* chains, zfold* openfolds) {
  if (design == nullptr) {
    freeregionlist(&regions);
    return 0;
  }
  std::vector<zregion*> r;
  for (zregion* q = regions; q != nullptr && r.size() < static_cast<size_t>(kMaxWalk); q = q->next) r.push_back(q);
  // Numbers run from 1 and stop at 29999, which fits the 16-bit field and the table of 30000 ranks
  // below.
  for (size_t k = 0; k < r.size(); ++k) r[k]->piecenum = static_cast<int16_t>(std::min<size_t>(k + 1, 29999));
  // Regions whose extents are apart never join: each region is paired only
  // with those its cells meet, in the same order as all pairs would be.
  std::vector<zsize_tag> boxes;
  boxes.reserve(r.size());
  for (const zregion* q : r) boxes.push_back(q->extent);
  zboxcells cells(zboxcells::widthfor(boxes));
  for (size_t k = 0; k < boxes.size(); ++k) cells.insert(static_cast<int>(k), boxes[k]);
  std::vector<int> near;
  const zfoldsbyface byface(design);
  const zgroupcells chaincells(chains);
  // Regions that share a number are one piece; a join gives j's piece the
  // number of i's. The pieces are kept as sets, each holding its number.
  std::vector<size_t> up(r.size());
  std::vector<int16_t> label(r.size());
  for (size_t k = 0; k < r.size(); ++k) {
    up[k] = k;
    label[k] = r[k]->piecenum;
    // Past the last number every region holds the same one.
    if (k > 0 && label[k] == label[k - 1]) up[k] = up[k - 1];
  }
  auto find = [&](size_t k) {
    while (up[k] != k) {
      // Each step points an entry at its grandparent, so later searches take shorter paths.
      up[k] = up[up[k]];
      k = up[k];
    }
    return k;
  };
  for (size_t i = 0; i < r.size(); ++i) {
    near.clear();
    cells.meeting(boxes[i], kReach, &near);
    // The order of the pairs decides which number survives a join and which pairs get cut folds,
    // so it must not depend on the cells.
    std::sort(near.begin(), near.end());
    for (int nj : near) {
      const size_t j = static_cast<size_t>(nj);
      if (j <= i) continue;
      // Regions already in one piece are not tested again, so such a pair gets no cut folds
      // either.
      if (find(i) == find(j) || !joinedregions(chains, design, r[i], r[j], &byface, &chaincells)) continue;
      up[find(j)] = find(i);
    }
  }
  // Numbers from 0 in the order of the numbers left.
  std::vector<int> rank(30000, -1);
  // With five regions where 1 joins 2 and 4 joins 5, the numbers 1, 3 and 4 are left and become 0,
  // 1 and 2, giving n = 3.
  for (size_t k = 0; k < r.size(); ++k) rank[static_cast<size_t>(label[find(k)])] = 0;
  int n = 0;
  for (int& v : rank)
    if (v == 0) v = n++;
  for (size_t k = 0; k < r.size(); ++k)
    r[k]->piecenum = static_cast<int16_t>(rank[static_cast<size_t>(label[find(k)])]);
  splitregionsatopenfolds(openfolds, regions);
  if (n >= 1) {
    // The extra slot stays null and marks the end for freedesignpieces.
    zregion** pieces = static_cast<zregion**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(zregion*)));
    std::vector<zregion**> tails(static_cast<size_t>(n));
    // Each tail is the link where the piece's next region goes, so regions keep their list order
    // without a walk to the end.
    for (int k = 0; k < n; ++k) tails[static_cast<size_t>(k)] = &pieces[k];
    int walked = 0;
    // Walks the list rather than r, because the splits have inserted regions that r does not hold.
    for (zregion* q = regions; q != nullptr && walked++ < kMaxWalk;) {
      zregion* next = q->next;
      q->next = nullptr;
      const int p = q->piecenum >= 0 && q->piecenum < n ? q->piecenum : 0;
      *tails[static_cast<size_t>(p)] = q;
      tails[static_cast<size_t>(p)] = &q->next;
      q = next;
    }
    if (n >= 2) {
      std::vector<float> area(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) area[static_cast<size_t>(k)] = piecearea(pieces[k]);
      // Swaps only on a strictly larger area, so equal pieces keep their order and the loop ends.
      // The regions' piecenum keeps the number from before the sort.
      for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k + 1 < n; ++k)
          if (area[static_cast<size_t>(k) + 1] > area[static_cast<size_t>(k)]) {
            std::swap(area[static_cast<size_t>(k)], area[static_cast<size_t>(k) + 1]);
            std::swap(pieces[k], pieces[k + 1]);
            swapped = true;
          }
      }
    }
    // Also resets the count, so the new array and npieces must be set after it.
    freedesignpieces(design);
    design->pieces = pieces;
  } else {
    freeregionlist(&regions);
  }
  design->npieces = static_cast<int16_t>(n);
  return n;
}
