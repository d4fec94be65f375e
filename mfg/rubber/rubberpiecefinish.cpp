/*
 * Cuts rubber pieces where bands along profile rules, one-up outlines and other groups cross them,
 * and turns what is left back into closed loops. The steps share one pattern: copy a chain,
 * combine or subtract it, form loops from the result, and give further loops groups of their own
 * behind the first. Item codes carry the meaning of edges through these steps, with 220, 221 and
 * 222 treated differently. Functions that take a chain by pointer to pointer replace it. Group
 * extents must be refreshed after a change of items, because the overlap tests read them.
 */
#include "mfg/rubber/rubberpiecefinish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outputpathtidy.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleoutline.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/plasticcover.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberretype.h"
#include "mfg/rubber/rubbertree.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"
#include "core/mfg/rubbervars.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

// m is the gap still accepted between the boxes; with m 0, boxes that just touch count as
// overlapping.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
void setcode(zitem* it, int c) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c);
}
float lengthofcode(const zitem* c, int code, bool other) {
  float l = 0;
  for (; c != nullptr; c = c->next)
    if ((codeof(c) == code) != other) l += itemlength(c);
  return l;
}
// Two items can meet only where their extents do (a crossing lies on
// both); the extents are compared first, so that a cover frame round every
// one-up is not intersected item by item with each small piece.
bool itemscross(const zitem* a, const zitem* b) {
  // Both boxes grow by 0.05, so lines up to 0.1 apart still reach the exact test and a touch is
  // not lost to rounding.
  constexpr float kMargin = 0.05f;
  auto boxof = [](const zitem* it) {
    zsize_tag e{};
    iitemextent_impl(it, &e);
    return zsize_tag{e.xmin - kMargin, e.xmax + kMargin, e.ymin - kMargin, e.ymax + kMargin};
  };
  auto meet = [](const zsize_tag& u, const zsize_tag& v) {
    return u.xmin <= v.xmax && v.xmin <= u.xmax && u.ymin <= v.ymax && v.ymin <= u.ymax;
  };
  std::vector<std::pair<const zitem*, zsize_tag>> bs;
  // Starts inside out: if b holds no line it stays so, no box meets it and the answer is false.
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* y = b; y != nullptr; y = y->next) {
    // Only lines take part on either side; a bezier never makes a crossing here.
    if (y->type != ITEM_LINE) continue;
    const zsize_tag e = boxof(y);
    bs.emplace_back(y, e);
    all = {std::min(all.xmin, e.xmin), std::max(all.xmax, e.xmax), std::min(all.ymin, e.ymin), std::max(all.ymax, e.ymax)};
  }
  for (const zitem* x = a; x != nullptr; x = x->next) {
    if (x->type != ITEM_LINE) continue;
    const zsize_tag ex = boxof(x);
    if (!meet(ex, all)) continue;
    for (const auto& [y, ey] : bs) {
      if (!meet(ex, ey)) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
      if (n > 0) return true;
    }
  }
  return false;
}
zsize_tag extentof(const zitem* c) {
  zitemgroup g{};
  g.items = const_cast<zitem*>(c);
  refreshedgegroup(&g);
  return g.extent;
}
// The closed runs of the list, as separate chains.
std::vector<zitem*> loopsof(zitem* list) {
  std::vector<zitem*> v;
  // The list is used up: its items pass into the loop records and from there to the returned
  // chains, which the caller must free.
  zholesec* loops = listtoloops(list);
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) {
      v.push_back(l->items);
      // Detached so that deletelooplist does not free the items just handed out.
      l->items = nullptr;
    }
  deletelooplist(&loops);
  return v;
}
// 1 inside, 2 outside, 0 on.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return w;
}

}  // namespace

namespace {

// The loops that loop formation in the mode makes of a copy of the items,
// loop after loop (records of one group taken together when grouped).
zitem* formedloops(int mode, const zitem* items, bool grouped) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  // The tree frees what it holds, so it works on a copy and the caller's items stay untouched.
  treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
  if (tree == nullptr) return nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(mode, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  if (grouped && loops != nullptr) mergeloopgroups(loops);
  zitem* out = loops != nullptr ? copyloopitems(loops) : nullptr;
  deletelooplist(&loops);
  return out;
}

}  // namespace

zitem* loopsfromitems(const zitem* items) { return formedloops(0, items, true); }

// Works as loopsfromitems does, but returns each merged group as a chain of its own; the caller
// frees them.
std::vector<zitem*> loopgroupsfromitems(const zitem* items) {
  std::vector<zitem*> out;
  if (items == nullptr) return out;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
  if (tree == nullptr) return out;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(0, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  if (loops != nullptr) mergeloopgroups(loops);
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* one = l->items != nullptr ? icopyitemlist_impl(l->items, nullptr) : nullptr;
    if (one != nullptr) out.push_back(one);
  }
  deletelooplist(&loops);
  return out;
}

// Drops the items of code 99, merges each closed run, then forms loops anew in mode 7. *loops is
// replaced and becomes null when no loop comes out.
void cleanLoops(zitem** loops) {
  if (loops == nullptr || *loops == nullptr) return;
  for (zitem** slot = loops; *slot != nullptr;) {
    zitem* it = *slot;
    if (codeof(it) == 99) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  // Each closed run merged on its own (merging flattens the flat arcs).
  zitem* merged = nullptr;
  for (zitem* l : loopsof(*loops)) {
    mergeandclose(&l, kTol, 0);
    clearmsg();
    laserpath::append(&merged, l);
  }
  *loops = nullptr;
  zitem* formed = formedloops(7, merged, false);
  laserpath::freechain(&merged);
  *loops = formed;
}

// Unlike cleanLoops it neither drops code 99 nor merges the runs first; the old chain is freed
// even when no loop is formed.
void reformLoops(zitem** loops) {
  if (loops == nullptr || *loops == nullptr) return;
  zitem* formed = loopsfromitems(*loops);
  laserpath::freechain(loops);
  *loops = formed;
}

// Returns p without the area of q as a new chain, null when nothing is left; p and q are not
// changed. Without q the result is a plain copy of p.
zitem* subtractObstacle(const zitem* p, const zitem* q) {
  if (p == nullptr) return nullptr;
  if (q == nullptr) return laserpath::copychain(p);
  // Both loops counter-clockwise: a band drawn along a rule runs whichever
  // way the rule does.
  zitem* pc = laserpath::copychain(p);
  if (calcchainarea(pc) < 0) reverseitemlist(&pc);
  zitem* qc = laserpath::copychain(q);
  if (calcchainarea(qc) < 0) reverseitemlist(&qc);
  zitemtree* from = nullptr;
  treeadditems(nullptr, pc, 1, &from);
  zitemtree* cut = nullptr;
  treeadditems(nullptr, qc, 1, &cut);
  if (from == nullptr) {
    ideletetree_impl(&cut);
    return nullptr;
  }
  if (cut != nullptr) subtractitemtree(kTol, cut, from);
  clearmsg();
  zitem* rest = nullptr;
  gettreeitems(from, &rest);
  zitem* left = laserpath::copychain(rest);
  ideletetree_impl(&from);
  zitem* out = formedloops(7, left, false);
  laserpath::freechain(&left);
  // Counts the closed runs: each ends at the item whose end meets the run's start. One loop of 498
  // out of a length of 500 reaches the 0.996 share and is returned as it is; two loops, or one of
  // 490, go through the cleaning.
  int loops = 0;
  for (const zitem* it = out; it != nullptr;) {
    const zcoord_tag s0 = startof(it);
    while (it->next != nullptr && !same(endof(it), s0)) it = it->next;
    ++loops;
    it = it->next;
  }
  // One loop that keeps nearly all of the piece's length is taken as it
  // came; anything else is cleaned and formed into loops again.
  if (out == nullptr || (loops == 1 && listlength(out) >= 0.996f * listlength(p))) return out;
  cleanLoops(&out);
  reformLoops(&out);
  return out;
}

// The highest matching index wins, -1 when none matches; only selections with a type, the slot on
// and in use count.
int lastSlotSelection(const zRubberTypeSelect* sels, int count) {
  int s = -1;
  for (int k = 0; k < count && sels != nullptr; ++k)
    if (sels[k].rubberType >= 0 && sels[k].slotOn && sels[k].inUse) s = k;
  return s;
}

void markTempEdges221(zitem* chain) {
  for (zitem* it = chain; it != nullptr; it = it->next)
    if (codeof(it) == 14) setcode(it, 221);
}

// Pieces too thin or small for their selection are unlinked first; those that are not thin and
// have enough outer edge of code 220 are set aside instead of freed. In the second round a piece
// set aside comes back unless one of its item starts lies within reach of a piece in the list.
void dropThinPieces(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** pieces) {
  const float sep = params != nullptr ? params->separatorWidth : 0;
  std::vector<zitemgroup*> aside;
  for (zitemgroup** slot = pieces; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g->slotState == 199 || g->items == nullptr) {
      slot = &g->next;
      continue;
    }
    refreshedgegroup(g);
    const float w = g->extent.xmax - g->extent.xmin, h = g->extent.ymax - g->extent.ymin;
    const float a = std::fabs(calcchainarea(g->items));
    // An area below width plus height marks a narrow strip: 100 by 0.8 has area 80 against 100.8
    // and is thin.
    const bool thin = w < 0.5f || h < 0.5f || a < w + h;
    const bool slotpiece = sels != nullptr && g->selIndex >= 0 && g->selIndex < count && sels[g->selIndex].slotOn;
    const float sw = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
    // For a strip width of 10 a piece is examined when a side is under 5 or its area is under 4
    // times width plus height; slot pieces go by thinness alone.
    const bool examined = slotpiece ? thin : (w < sw / 2 || h < sw / 2 || a < 0.4f * sw * (w + h));
    // A piece edged by code 220 alone is kept, however small.
    const bool others = lengthofcode(g->items, 220, true) > 0;
    if (!examined || !others) {
      slot = &g->next;
      continue;
    }
    *slot = g->next;
    g->next = nullptr;
    const float outer = lengthofcode(g->items, 220, false);
    if (outer > (slotpiece ? 1.0f : 0.4f * sw) && !thin)
      aside.push_back(g);
    else
      laserpath::dropgroup(&g);
  }
  for (zitemgroup* g : aside) {
    bool near = false;
    const float reach = sep + 0.5f;
    // A piece taken back joins the list, so those looked at later are measured against it too.
    for (zitemgroup* o = *pieces; o != nullptr && !near; o = o->next) {
      if (o->items == nullptr || !overlaps(o->extent, g->extent, reach)) continue;
      for (const zitem* it = g->items; it != nullptr && !near; it = it->next)
        near = idistfromlines_impl(startof(it), o->items) < reach;
    }
    if (near)
      laserpath::dropgroup(&g);
    else
      appenditemgroup(g, pieces);
  }
}

// Offsets the chain by d and its reversed copy by -d, which is the same side, and keeps the longer
// result. Both can fail, which leaves *chain null.
void offsetEitherWay(float d, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zitem* first = offsetchaincopy(d, 0, 0, *chain);
  clearmsg();
  zitem* back = laserpath::copychain(*chain);
  reverseitemlist(&back);
  zitem* second = offsetchaincopy(-d, 0, 0, back);
  clearmsg();
  laserpath::freechain(&back);
  if (second != nullptr) reverseitemlist(&second);
  laserpath::freechain(chain);
  // The second result must be longer by more than the tolerance; on a tie the first is kept.
  if (second != nullptr && listlength(second) > listlength(first) + kTol) {
    laserpath::freechain(&first);
    *chain = second;
  } else {
    laserpath::freechain(&second);
    *chain = first;
  }
}

void joinRuns(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // Read before the joining, which may hand the chain back running the other way; it is turned
  // back only if its ends have changed places. A closed chain has no such sign and is left.
  const zcoord_tag s = startof(*chain), e = laserpath::chainend(*chain);
  // The chaining goes by the items' ends alone; their codes ride along.
  joinitemchains(kTol, chain);
  clearmsg();
  if (*chain != nullptr && same(startof(*chain), e) && same(laserpath::chainend(*chain), s) && !same(s, e))
    reverseitemlist(chain);
}

namespace {

zitem* lonecopy(const zitem* it) {
  zitem* c = icopyitem_impl(it);
  c->next = nullptr;
  return c;
}
// The unit direction of a chain from its start to its end.
zcoord_tag chordof(const zitem* chain) {
  const zcoord_tag a = startof(chain), b = laserpath::chainend(chain);
  const float l = dist(a, b);
  return l > 0 ? zcoord_tag{(b.x - a.x) / l, (b.y - a.y) / l} : zcoord_tag{0, 0};
}
// The foot of p on the line of the item.
zcoord_tag footonline(zcoord_tag p, const zitem* m) {
  const zcoord_tag a = startof(m), u = chordof(m);
  // t is not held to the length of the item, so the foot may lie beyond its ends.
  const float t = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
  return {a.x + t * u.x, a.y + t * u.y};
}
zitem* clippedto(const zitem* region, const zitem* items) {
  if (region == nullptr || items == nullptr) return nullptr;
  zitem* c = laserpath::copychain(items);
  clipitems(region, nullptr, true, false, 0, &c);
  clearmsg();
  return c;
}

// The piece reshaped where a cut would leave a sliver: a strip of the band
// depth kept along its outer edge when that edge runs beside the rule,
// else the band of width M - d around the rule taken out of it.
zitem* reshapeAtProfile(const zitem* rule, const zprofilereshape* r, const zitem* band, const zitem* piece) {
  if (rule == nullptr || r == nullptr) return laserpath::copychain(piece);
  zitem* m = lonecopy(rule);
  const float d = r->depth;
  // The angle is in degrees: 45 with depth 3 and r->reach 2 gives 5.
  const float reach = std::tan(r->angle * 0.01745329f) * d + r->reach;
  float far = 0;
  zcoord_tag farpt = startof(m);
  const zitem* q = nullptr;
  // Distances from the rule's line: a straight rule's, not its ends', so
  // that a piece running on past the rule is measured square to it.
  const bool straight = m->type == ITEM_LINE && asline(m)->geom.radius < 0;
  auto fromline = [&](zcoord_tag p) { return straight ? dist(p, footonline(p, m)) : iperplinedist_impl(p, m); };
  for (const zitem* it = piece; it != nullptr; it = it->next) {
    zcoord_tag mid{};
    igetmidpt_impl(it, &mid);
    for (zcoord_tag p : {startof(it), endof(it), mid}) {
      const float h = fromline(p);
      if (h > far) {
        far = h;
        farpt = p;
      }
    }
    if (codeof(it) == 222) q = it;
  }
  // A piece no farther from the rule than the depth, or without an edge of code 222, comes back
  // unchanged as a copy.
  if (far <= d || far <= 0 || q == nullptr) {
    laserpath::freechain(&m);
    return laserpath::copychain(piece);
  }
  const zcoord_tag foot = footonline(farpt, m);
  const float across = dist(farpt, foot);
  const zcoord_tag n = across > 0 ? zcoord_tag{(farpt.x - foot.x) / across, (farpt.y - foot.y) / across} : zcoord_tag{0, 0};
  // The outer edge moved into the piece by the depth.
  zitem* copy = laserpath::copychain(piece);
  if (calcchainarea(copy) < 0) reverseitemlist(&copy);
  zitem* outer = nullptr;
  for (const zitem* it = copy; it != nullptr; it = it->next)
    if (codeof(it) == 220) laserpath::append(&outer, lonecopy(it));
  joinRuns(&outer);
  zitem* inner = laserpath::copychain(outer);
  // Inwards is to the left of a counter-clockwise piece's edges.
  offsetEitherWay(-d, &inner);
  const zcoord_tag iu = inner != nullptr ? chordof(inner) : zcoord_tag{0, 0}, mu = chordof(m);
  // The inner edge is used if over half of the outer length survived the offset and its chord lies
  // within about 26 degrees of the rule's, the cosine being above 0.9.
  if (inner != nullptr && listlength(inner) > listlength(outer) / 2 && std::fabs(iu.x * mu.x + iu.y * mu.y) > 0.9f) {
    zitem* box = laserpath::copychain(inner);
    const zcoord_tag is = startof(inner), ie = laserpath::chainend(inner);
    const zcoord_tag fs = footonline(is, m), fe = footonline(ie, m);
    // The box spans from the inner edge to the points 20 off the rule on the piece's side, so
    // clipping the piece with it cuts along the inner edge.
    const zcoord_tag bs{fs.x + 20 * n.x, fs.y + 20 * n.y}, be{fe.x + 20 * n.x, fe.y + 20 * n.y};
    for (zcoord_tag p : {be, bs, is}) appendlineto(p, &box);
    if (calcchainarea(box) < 0) reverseitemlist(&box);
    zitem* kept = clippedto(box, copy);
    // With reach 5 and r->reach 2, the inner edge is clipped to the wider strip and the kept
    // outline to the narrower.
    zitem* wide = twosidedstrip(reach, m);
    zitem* narrow = twosidedstrip(r->reach, m);
    zitem* edge = clippedto(wide, inner);
    zitem* side = clippedto(narrow, kept);
    laserpath::freechain(&box);
    laserpath::freechain(&kept);
    laserpath::freechain(&wide);
    laserpath::freechain(&narrow);
    if (edge != nullptr && side != nullptr) {
      // The kept stretch of the piece and the inner edge back along it,
      // closed across wherever the clipping left them apart.
      joinitemchains(kTol, &side);
      clearmsg();
      // Reversed so that it leads back from the end of side and the two form one loop.
      reverseitemlist(&edge);
      laserpath::append(&side, edge);
      closeItemChain(&side, 221);
      for (zitem* it = side; it != nullptr; it = it->next) setcode(it, 221);
      laserpath::freechain(&inner);
      laserpath::freechain(&outer);
      laserpath::freechain(&copy);
      laserpath::freechain(&m);
      return side;
    }
    laserpath::freechain(&edge);
    laserpath::freechain(&side);
  }
  laserpath::freechain(&inner);
  laserpath::freechain(&outer);
  laserpath::freechain(&copy);
  zcoord_tag qm{};
  igetmidpt_impl(q, &qm);
  const float qd = straight ? dist(qm, footonline(qm, m)) : iperplinedist_impl(qm, m);
  zitem* result = nullptr;
  // For far 12, the profile edge at 4 and depth 3 the margin is 5, and the strip is made with 9.
  // Without a margin the result stays null, which the caller takes as nothing left.
  if (far - qd - d > 0) {
    zitem* strip = twosidedstrip(far - d, m);
    if (strip != nullptr) {
      zitem* cut = combinedloops(band, strip, 0, false);
      laserpath::freechain(&strip);
      result = subtractObstacle(piece, cut);
      laserpath::freechain(&cut);
    }
  }
  laserpath::freechain(&m);
  return result;
}

}  // namespace

// For each profile rule a band is made and taken out of the pieces it crosses. A piece that the
// cut would use up is reshaped at the rule instead, and dropped if that leaves nothing either.
// *pieces is changed in place: loops of a split piece follow it as new groups. With a cover,
// params also keeps the creaseBaseA and flatWidth set for the last rule.
void finishRubberPieces(zdoc_tag* doc, zRubberParams* params, const zRubberTypeSelect* sels, int count,
                        const zRubberType* types, const zrubbercontext* layout, const zRubberCoverParams* cover,
                        const float* table, const zitem* profilerules, const zitem* neighbours,
                        const zitemgroup* obstacles, const zitemgroup* edges, zitemgroup** pieces) {
  if (pieces == nullptr) return;
  // With a cover no selection is looked up, so s and t stay -1 and no piece changes its type
  // below.
  const int s = cover == nullptr && types != nullptr ? lastSlotSelection(sels, count) : -1;
  const int t = s >= 0 ? sels[s].rubberType : -1;
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) refreshedgegroup(g);
  // The reshaping values are the end shape of the parameters.
  zprofilereshape shape{};
  if (params != nullptr) shape = {params->endLength, params->endAngle, params->endOffset};
  const zprofilereshape* reshape = params != nullptr ? &shape : nullptr;
  const float d = shape.depth;
  for (const zitem* m = profilerules; m != nullptr; m = m->next) {
    const int code = codeof(m);
    const bool curve = code >= 21 && code <= 23;
    // Under a cover the band keeps the cover's offset from this rule's
    // own thickness (its index is in the flag byte).
    if (cover != nullptr && params != nullptr && table != nullptr) {
      const int index = m->type == ITEM_LINE     ? static_cast<const zlineitem*>(m)->bridgeset
                        : m->type == ITEM_BEZIER ? static_cast<const zbezieritem*>(m)->flag
                                                 : 0;
      // Half the thickness plus the cover's offset: 0.7 and 1 give 1.35. An index past the table
      // counts as thickness 0.
      const float offset = (index < kMaxRubberThicknesses ? table[index] : 0) / 2 + cover->coverRuleOffset;
      params->creaseBaseA = offset;
      params->flatWidth = offset;
    }
    zitem* one = icopyitem_impl(m);
    one->next = nullptr;
    zitem* u = profilerubber(doc, params, layout, code, neighbours, obstacles, edges, one);
    clearmsg();
    ideleteitem_impl(&one);
    if (u == nullptr) continue;
    const zsize_tag ue = extentof(u);
    bool cutany = false, skipped = false;
    // The second pass runs only when the first cut nothing and passed over pieces of edgeClass 10
    // or 11, which a curve rule of code 21 to 23 may then cut after all.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && (cutany || !skipped)) break;
      for (zitemgroup* g = *pieces; g != nullptr;) {
        // Taken before the cut, so new loops put in after g are not tried again with the same
        // rule.
        zitemgroup* next = g->next;
        if (g->items == nullptr || !overlaps(g->extent, ue, 0)) {
          g = next;
          continue;
        }
        if (pass == 0 && curve && (g->edgeClass == 10 || g->edgeClass == 11)) {
          skipped = true;
          g = next;
          continue;
        }
        if (!itemscross(g->items, u)) {
          g = next;
          continue;
        }
        cutany = true;
        const float w = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
        // The merged copy is used for the cut and the area; g->items keeps its codes and splits
        // for the counts and for the reshaping.
        zitem* c = laserpath::copychain(g->items);
        mergeandclose(&c, kTol, 0);
        clearmsg();
        const float area = std::fabs(calcchainarea(c));
        // Counted on the piece as it stands: merging would make one of a
        // run of profile edges.
        int profiles = 0;
        for (const zitem* it = g->items; it != nullptr; it = it->next) profiles += codeof(it) == 222;
        const float other = lengthofcode(g->items, 221, true) - lengthofcode(g->items, 222, false);
        const bool keepshape =
            other > 0.8f * lengthofcode(g->items, 221, false) && profiles >= 1 && profiles <= 2 && d > kTol;
        zitem* left = subtractObstacle(c, u);
        // area / w is roughly the length of a strip of width w, so the limit is that strip at
        // depth d: area 600, w 20 and d 3 give 90, and a smaller rest is treated as nothing left.
        if (keepshape && w > 0 && left != nullptr && std::fabs(calcchainarea(left)) < d * area / w)
          laserpath::freechain(&left);
        if (left == nullptr) {
          // Kept because the type may be overwritten next and retyperubberelmt still needs the old
          // one.
          const int oldtype = g->typeCode;
          if (s >= 0) {
            g->selIndex = static_cast<int16_t>(s);
            g->typeCode = static_cast<int16_t>(t);
          }
          left = reshapeAtProfile(m, reshape, u, g->items);
          // The reshaped piece now serves the slot selection: its outline
          // is fitted to that type's offset and width. Both type indexes
          // come from selections, so the types array holds them.
          if (left != nullptr && s >= 0 && t >= 0) {
            retyperubberelmt(doc, params, sels, count, types, std::max(oldtype, t) + 1, oldtype + 1, &types[t], &left);
            clearmsg();
          }
        }
        laserpath::freechain(&c);
        laserpath::freechain(&g->items);
        std::vector<zitem*> loops = loopsof(left);
        // Neither the cut nor the reshaping left a loop; the group is unlinked before it is freed
        // so the list does not point at it.
        if (loops.empty()) {
          unlinkitemgroup(g, pieces);
          freeitemgroup(&g);
          g = next;
          continue;
        }
        g->items = loops[0];
        markTempEdges221(g->items);
        refreshedgegroup(g);
        zitemgroup* after = g;
        for (size_t k = 1; k < loops.size(); ++k) {
          markTempEdges221(loops[k]);
          zitemgroup* n = copyedgegroup(g, loops[k]);
          n->next = after->next;
          after->next = n;
          after = n;
        }
        g = next;
      }
    }
    laserpath::freechain(&u);
  }
  dropEmptyGroups(pieces);
  // Only the first edge of code 222 in a piece keeps that code; later ones become 221, and lines
  // among them lose their bridgeset value.
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    bool first = true;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (codeof(it) == 222) {
        if (!first) {
          setcode(it, 221);
          if (it->type == ITEM_LINE) asline(it)->bridgeset = 0;
        }
        first = false;
      }
  }
  dropThinPieces(params, sels, count, pieces);
}

// Makes the band beside chain on one side, clipped to clip, as a copy of group; null when the
// width variable is missing, an offset fails or nothing lies within clip. chain, clip and group
// stay with the caller.
zitemgroup* bandAlongChain(zdoc_tag* doc, float offset, const zitem* chain, const zitem* clip, const zitemgroup* group,
                           int side) {
  const rubbervars::name var("RUBP.RS%d.WIDTH", group->selIndex + 1);
  if (!rubbervars::exists(doc, var)) return nullptr;
  float w = rubbervars::length(doc, var);
  float o = offset;
  // Both values change sign together, which mirrors the band to the other side of the chain.
  if (side == 1) {
    w = -w;
    o = -o;
  }
  zitem* o1 = offsetchaincopy(o, 0, 0, chain);
  clearmsg();
  if (o1 == nullptr) return nullptr;
  // Measured from the first edge: offset 1.5 and width 10 give a band from 1.5 to 11.5 off the
  // chain.
  zitem* o2 = offsetchaincopy(w, 0, 0, o1);
  clearmsg();
  if (o2 == nullptr) {
    laserpath::freechain(&o1);
    return nullptr;
  }
  for (zitem* it = o1; it != nullptr; it = it->next) setcode(it, 221);
  for (zitem* it = o2; it != nullptr; it = it->next) setcode(it, 221);
  zitem* band = o1;
  // Both end pairs are read before o2 is reversed. The loop runs along o1, across to the end of
  // o2, back along o2 and from its start to that of o1.
  const zcoord_tag e1 = laserpath::chainend(o1), e2 = laserpath::chainend(o2);
  const zcoord_tag s1 = laserpath::chainstart(o1), s2 = laserpath::chainstart(o2);
  zlineitem* across = newlineitem(&e1, &e2);
  across->typecode = 221;
  laserpath::append(&band, across);
  reverseitemlist(&o2);
  laserpath::append(&band, o2);
  zlineitem* back = newlineitem(&s2, &s1);
  back->typecode = 221;
  laserpath::append(&band, back);
  if (calcchainarea(band) < 0) reverseitemlist(&band);
  zitem* kept = combinedloops(clip, band, 0, true);
  laserpath::freechain(&band);
  if (kept == nullptr) return nullptr;
  return copyedgegroup(group, kept);
}

namespace {

// The loop of largest area formed from the items (plain loops).
zitem* largestloopof(const zitem* items) {
  zitem* formed = formedloops(3, items, false);
  zitem* best = nullptr;
  float most = -1;
  for (zitem* l : loopsof(formed)) {
    const float a = std::fabs(calcchainarea(l));
    if (a > most) {
      laserpath::freechain(&best);
      best = l;
      most = a;
    } else {
      laserpath::freechain(&l);
    }
  }
  return best;
}

}  // namespace

// Returns the outline made around each run of 174 rules as a group of typeCode 2 and, with mode
// set, adds to *pieces bands on both sides of the rule within the pieces it crosses. Null if there
// is no such rule or no outline came out.
zitemgroup* rubberAlongRule174(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, int mode,
                               zitemgroup** pieces) {
  zitem* rules = nullptr;
  for (zitem* it = collectdierules(doc); it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (it->type == ITEM_LINE && codeof(it) == 174) {
      rubbertree::dropbridge(asline(it));
      asline(it)->bridgeset = 0;
      laserpath::append(&rules, it);
    } else {
      ideleteitem_impl(&it);
    }
    it = next;
  }
  clearmsg();
  if (rules == nullptr) return nullptr;
  joinitemchains(kTol, &rules);
  clearmsg();
  const float w = params != nullptr ? params->separatorWidth : 0;
  zitemgroup* out = nullptr;
  std::vector<zitem*> chains = loopsof(rules);
  // With the cover in use, a layout whose cover is on but not laid alone
  // gets bands beside every piece the rule crosses; otherwise only beside
  // pieces outside the one-ups.
  const bool everypiece = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  if (mode != 0 && pieces != nullptr) {
    // Collected apart and appended afterwards, so that the loop over *pieces does not meet its own
    // bands.
    zitemgroup* bands = nullptr;
    for (zitem* q : chains) {
      const zsize_tag qe = extentof(q);
      for (zitemgroup* r = *pieces; r != nullptr; r = r->next) {
        if (r->items == nullptr || !overlaps(r->extent, qe, 0) || !itemscross(r->items, q)) continue;
        if (!everypiece && insideOneupOutline(layout, r->items)) continue;
        // The piece's largest loop is the outline the bands are clipped to.
        zitem* clip = largestloopof(r->items);
        for (int side = 0; side < 2; ++side)
          if (zitemgroup* b = bandAlongChain(doc, r->edgeOffset, q, clip != nullptr ? clip : r->items, r, side)) {
            b->next = nullptr;
            appenditemgroup(b, &bands);
          }
        laserpath::freechain(&clip);
      }
    }
    while (bands != nullptr) {
      zitemgroup* n = bands->next;
      bands->next = nullptr;
      appenditemgroup(bands, pieces);
      bands = n;
    }
  }
  for (zitem* chain : chains) {
    // Starts as failed, so a chain is used only if ruleoutlineof reports success by setting it to
    // 0.
    int failed = 1;
    ruleoutlineof(2 * w, 0, 0, 100, 1, &chain, &failed);
    if (failed != 0) {
      laserpath::freechain(&chain);
      continue;
    }
    zitem* band = chain;
    tidyoutputpath(&band);
    if (band == nullptr) continue;
    for (zitem* it = band; it != nullptr; it = it->next) setcode(it, 221);
    zitemgroup* g = newedgegroup();
    g->items = band;
    g->typeCode = 2;
    refreshedgegroup(g);
    appenditemgroup(g, &out);
  }
  return out;
}

// Three steps in a fixed order: pieces are clipped to their one-up, the bands along the 174 rules
// are added, then the pieces of second are cut against extras and passed on to finishRubberGroups
// with pieces. flag turns off the bands beside crossed pieces. The groups of extras stay with the
// caller.
void joinSideLists(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, zitemgroup* extras,
                   zitemgroup** pieces, bool flag, zitemgroup** second) {
  if (pieces == nullptr) return;
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    if (g->items == nullptr) {
      unlinkitemgroup(g, pieces);
      freeitemgroup(&g);
      g = next;
      continue;
    }
    if (g->typeCode == 2 || g->typeCode == 4) {
      g = next;
      continue;
    }
    if (calcchainarea(g->items) < 0) reverseitemlist(&g->items);
    refreshedgegroup(g);
    g->typeCode = 0;
    zcoord_tag in{};
    findinsidepointchain(g->items, &in);
    clearmsg();
    const float area = std::fabs(calcchainarea(g->items));
    const zpathlist* best = nullptr;
    float bestarea = 0;
    for (const zpathlist* o = layout != nullptr ? layout->oneups : nullptr; o != nullptr; o = o->next) {
      if (o->items == nullptr || !overlaps(o->extent, g->extent, 0)) continue;
      const float oa = std::fabs(calcchainarea(o->items));
      // The largest one-up that holds the point wins; the area is compared first to save the
      // costlier loop test.
      if (oa > bestarea && wherein(o->items, in) == 1) {
        best = o;
        bestarea = oa;
      }
    }
    // No one-up holds the piece: now the largest one that is smaller than the piece and has its
    // own inside point in the piece is taken.
    if (best == nullptr)
      for (const zpathlist* o = layout != nullptr ? layout->oneups : nullptr; o != nullptr; o = o->next) {
        if (o->items == nullptr) continue;
        const float oa = std::fabs(calcchainarea(o->items));
        zcoord_tag oin{};
        findinsidepointchain(o->items, &oin);
        clearmsg();
        if (oa < area && oa > bestarea && wherein(g->items, oin) == 1) {
          best = o;
          bestarea = oa;
        }
      }
    if (best != nullptr) {
      zitem* outline = laserpath::copychain(best->items);
      // Edges the piece gets from the one-up outline must carry code 221, so the copy is recoded
      // before the two are combined.
      for (zitem* it = outline; it != nullptr; it = it->next) setcode(it, 221);
      zitem* clipped = combinedloops(outline, g->items, 0, true);
      laserpath::freechain(&outline);
      if (clipped == nullptr) {
        unlinkitemgroup(g, pieces);
        laserpath::dropgroup(&g);
        g = next;
        continue;
      }
      const float now = std::fabs(calcchainarea(clipped));
      // For an outline of length 400 an area change under 2 counts as none: the piece keeps its
      // own items and gets type 1, while a piece really cut stays at type 0.
      if (std::fabs(now - area) < kTol * listlength(clipped)) {
        laserpath::freechain(&clipped);
        g->typeCode = 1;
      } else {
        laserpath::freechain(&g->items);
        g->items = clipped;
        refreshedgegroup(g);
      }
    }
    g = next;
  }
  const int mode = !flag && layout != nullptr && layout->covermode >= 1 ? 1 : 0;
  zitemgroup* bands = rubberAlongRule174(doc, params, layout, mode, pieces);
  while (bands != nullptr) {
    zitemgroup* n = bands->next;
    bands->next = nullptr;
    appenditemgroup(bands, pieces);
    bands = n;
  }
  if (second != nullptr) {
    // Each piece of the second list keeps its common part with the groups
    // it crosses: first the extra groups at least its size, then, in up to
    // two more sweeps, the groups that crossed it in the sweep before.
    // Where the common part is little of it, the part clear of the group
    // (grown by twice its offset) stays as well. A piece wholly inside such
    // a group is left as it is; a piece the cut splits goes on as its loops.
    for (zitemgroup* g = *second; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      refreshedgegroup(g);
      std::vector<zitemgroup*> hit;
      for (zitemgroup* x = extras; x != nullptr; x = x->next) hit.push_back(x);
      // A sweep that crossed nothing leaves hit empty and ends the work on this piece.
      for (int sweep = 0; sweep < 3 && g->items != nullptr && !hit.empty(); ++sweep) {
        std::vector<zitemgroup*> crossed;
        for (zitemgroup* x : hit) {
          if (g->items == nullptr) break;
          if (x == g || x->items == nullptr || !overlaps(x->extent, g->extent, 0) || !itemscross(x->items, g->items))
            continue;
          const float was = std::fabs(calcchainarea(g->items));
          // In the first sweep a group smaller than the piece is skipped and, not being added to
          // crossed, is left out of the later sweeps too.
          if (sweep == 0 && std::fabs(calcchainarea(x->items)) < was) continue;
          crossed.push_back(x);
          zitem* common = combinedloops(x->items, g->items, 0, false);
          cleanLoops(&common);
          zitemgroup* parts = nullptr;
          for (zitem* l : loopsof(common)) {
            zitemgroup* lg = allocitemgroup();
            *lg = *g;
            lg->items = l;
            lg->next = nullptr;
            appenditemgroup(lg, &parts);
          }
          dropsmallpieces(doc, layout, 2.0f, 1.0f, &parts, nullptr);
          {
            // What is left formed into loops again, one group each.
            zitem* left = nullptr;
            for (zitemgroup* q = parts; q != nullptr; q = q->next) {
              laserpath::append(&left, q->items);
              q->items = nullptr;
            }
            freeitemgroups(parts);
            parts = nullptr;
            reformLoops(&left);
            for (zitem* l : loopsof(left)) {
              zitemgroup* lg = allocitemgroup();
              *lg = *g;
              lg->items = l;
              lg->next = nullptr;
              appenditemgroup(lg, &parts);
            }
          }
          float kept = 0;
          for (const zitemgroup* q = parts; q != nullptr; q = q->next) kept += std::fabs(calcchainarea(q->items));
          // The common part has the area of the piece, so the piece lies within x and needs no
          // cut.
          if (std::fabs(kept - was) < 0.015f) {
            while (parts != nullptr) {
              zitemgroup* n = parts->next;
              parts->next = nullptr;
              laserpath::dropgroup(&parts);
              parts = n;
            }
            continue;
          }
          // Of a piece of area 100, a common part of 30 is below the limit of 40, so the 70
          // outside x come back, less the margin of the grown outline.
          if (kept < 0.4f * was) {
            zitem* grown = laserpath::copychain(x->items);
            if (calcchainarea(grown) < 0) reverseitemlist(&grown);
            if (x->edgeOffset > 0.0025f) offsetclosedchain(2 * x->edgeOffset, 0, &grown);
            clearmsg();
            for (zitem* l : loopsof(subtractObstacle(g->items, grown))) {
              zitemgroup* lg = allocitemgroup();
              *lg = *g;
              lg->items = l;
              lg->next = nullptr;
              appenditemgroup(lg, &parts);
            }
            laserpath::freechain(&grown);
          }
          if (parts == nullptr) {
            // Nothing usable came out: a piece under area 4 is emptied and later removed by
            // dropEmptyGroups, a larger one stays as it was.
            if (was < 4.0f) laserpath::freechain(&g->items);
            continue;
          }
          // The first loop stays in the piece, the others follow it.
          laserpath::freechain(&g->items);
          g->items = parts->items;
          parts->items = nullptr;
          refreshedgegroup(g);
          zitemgroup* rest = parts->next;
          parts->next = nullptr;
          freeitemgroups(parts);
          zitemgroup* last = g;
          // The further loops are put between g and its old successor, so the outer loop reaches
          // them next and runs them through extras themselves.
          const zitemgroup* after = g->next;
          while (rest != nullptr) {
            zitemgroup* n = rest->next;
            refreshedgegroup(rest);
            rest->next = const_cast<zitemgroup*>(after);
            last->next = rest;
            last = rest;
            rest = n;
          }
        }
        // Groups that crossed the piece are tried again, because the cut by one may change how the
        // others meet it.
        hit = crossed;
      }
    }
    dropEmptyGroups(second);
    finishRubberGroups(doc, layout, *second, 0, pieces);
    clearmsg();
  }
}
