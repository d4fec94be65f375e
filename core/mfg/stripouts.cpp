/*
 * Merges strip-out pieces into the outlines they cross by joining or cutting closed loops.
 * mergestripouts is the core: it sorts the groups into pieces and outlines, has closestripoutpiece
 * turn an open piece into a loop along the outline, and combines the two. mergestripoutsinlist and
 * mergestripoutsintochain wrap their input as groups and go through it, offsetoutline merges
 * before it offsets, and collectstripouts supplies the pieces of a section. During a merge
 * uservals[0] of a piece tells whether it is used up, and the outline's extent is renewed after a
 * merge because the next piece is tested against the changed shape.
 */
#include "core/mfg/stripouts.h"

#include <cmath>
#include <utility>

#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/bridgetransfer.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/crossings.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rulechains.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "iface/items.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

bool isstripout(int code) { return code == 180 || code == 181; }

// Compares the two chain ends per axis with kTol. No chain at all also gives false, so false alone
// does not prove that there is a closed chain.
bool isopen(const zitem* chain) {
  if (chain == nullptr) return false;
  zcoord_tag s, e;
  chainends(chain, &s, &e);
  return !(std::fabs(s.x - e.x) < kTol && std::fabs(s.y - e.y) < kTol);
}

// Whether the items follow one another end to start as one open chain:
// what is left of a piece cut by the outline must be that to be closed
// along it.
bool oneopenchain(const zitem* list) {
  if (list == nullptr || !isopen(list)) return false;
  // The items are compared in list order and in their own direction: two neighbours that touch
  // with one of them reversed count as broken.
  for (const zitem* it = list; it->next != nullptr; it = it->next) {
    zcoord_tag s, e, ns, ne;
    itemends(it, &s, &e);
    itemends(it->next, &ns, &ne);
    if (!(std::fabs(e.x - ns.x) < kTol && std::fabs(e.y - ns.y) < kTol)) return false;
  }
  return true;
}

// A negative area marks a clockwise chain. An empty chain passes through unchanged.
void makeccw(zitem** chain) {
  if (*chain != nullptr && calcchainarea(*chain) < 0) reverseitemlist(chain);
}

// Boxes that merely touch count as overlapping; the real decision is left to chainscross.
bool overlapping(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Whether the two chains cross, counted by the loop engine up to 1000. The
// chains come back cut at their crossings (in chain order), with the
// crossing marks taken off again.
bool chainscross(zitem** a, zitem** b) {
  // The lists go into the trees and are read back from them, so item pointers a caller took from
  // either chain before this call must not be used afterwards.
  zitemtree* at = nullptr;
  zitemtree* bt = nullptr;
  buildlooptree(a, &at);
  buildlooptree(b, &bt);
  int crossings = 0;
  if (at != nullptr && bt != nullptr) crossings = intersecttreeslimit(1000, at, bt);
  clearmsg();
  for (auto [tree, list] : {std::pair{&at, a}, std::pair{&bt, b}}) {
    // A chain that gave no tree is left as it is. For the others the items must be taken out
    // before the tree is released.
    if (*tree == nullptr) continue;
    gettreeitems(*tree, list);
    releasetree(tree);
    unmarkitemtypes(*list);
  }
  return crossings > 0;
}

// Which side of the outline a point lies on: 1 inside, 2 outside, 0 on it.
int sideof(const zitem* outline, zcoord_tag p) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  const int side = tree != nullptr ? pointinlooptest(p, tree, kTol) : 3;
  // The tree holds the copied items once it is built, so either the tree or the bare copy is
  // freed, not both.
  if (tree != nullptr) ideletetree_impl(&tree);
  else idelitemlist_impl(&copy);
  return side;
}

// The extent of the fixed strip-out area, when the current document has one.
bool fixedstripoutarea(zsize_tag* area) {
  // The area comes from the current document because the merge gets no document of its own. An
  // empty extent counts as no area.
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  zitemtree* n = findsection(doc, doc->rootsection, ":FSTRIP:STRIPOUT:DIE:FIXED");
  clearmsg();
  if (n == nullptr) return false;
  *area = n->extent;
  return !isextentempty(area);
}

// Gives the lines of a merged outline the code and bridge flag of the outline's former first item.
// Gap pieces keep their own code and just lose the bridge flag; items other than lines are left
// alone.
void recode(zitem* chain, const zitem* lead) {
  const int16_t code = static_cast<const zitemhdr*>(lead)->typecode;
  const uint8_t flag = lead->type == ITEM_LINE ? asline(lead)->bridgeset : 0;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* l = asline(it);
    if (l->typecode == kGapPieceCode) {
      l->bridgeset = 0;
      continue;
    }
    l->typecode = code;
    l->pointage = 0;
    l->bridgeset = flag;
  }
}

// Walks to the end of the list first, so an empty list and an empty addition both work, and the
// addition may be several groups long.
void appendgroups(zitemgroup* add, zitemgroup** list) {
  zitemgroup** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = add;
}

}  // namespace

void mergestripouts(zitemgroup** list, int mode, float distance, zlaserprocesserrors* errors) {
  zitemgroup* pieces = nullptr;
  zitemgroup* outlines = nullptr;
  zitemgroup** ptail = &pieces;
  zitemgroup** otail = &outlines;
  zitemgroup** link = list;
  // Unlinks groups through the pointer that leads to them. In mode 0 a group that is neither piece
  // nor outline stays in the list at its place; in the other modes whatever is not a piece becomes
  // an outline.
  while (*link != nullptr) {
    zitemgroup* g = *link;
    const int code = chainrulecode(g->items);
    const bool piece = g->items != nullptr && isstripout(code);
    const bool outline = !piece && (mode > 0 || code == 175 || code == 176);
    if (!piece && !outline) {
      link = &g->next;
      continue;
    }
    *link = g->next;
    g->next = nullptr;
    zitemgroup*** tail = piece ? &ptail : &otail;
    **tail = g;
    *tail = &g->next;
  }
  if (pieces != nullptr && outlines != nullptr) {
    for (zitemgroup* p = pieces; p != nullptr; p = p->next) {
      // Growing the box by the tolerance keeps a piece that ends just short of an outline in the
      // running for the crossing test.
      expandextent(&p->extent, kTol, &p->extent);
      p->uservals[0] = 0;
    }
    zsize_tag fixed;
    const bool hasfixed = fixedstripoutarea(&fixed);
    for (zitemgroup* o = outlines; o != nullptr; o = o->next) {
      if (o->items == nullptr) continue;
      makeccw(&o->items);
      // The bridges are copied before the first merge, since combining the loops replaces the
      // outline's items.
      zitem* bridges = icopyitemlist_impl(o->items, nullptr);
      for (zitemgroup* p = pieces; p != nullptr && o->items != nullptr; p = p->next) {
        if (p->items == nullptr || p->uservals[0] != 0 || !overlapping(p->extent, o->extent)) continue;
        makeccw(&p->items);
        if (!chainscross(&o->items, &p->items)) continue;
        if (isopen(p->items)) {
          zcoord_tag s, e;
          chainends(p->items, &s, &e);
          // Inside is 1 and outside is 2, so a sum of 3 means the ends lie on opposite sides. Such
          // a piece cannot be closed along this outline and stays available for the next one.
          if (sideof(o->items, s) + sideof(o->items, e) == 3) continue;
          closestripoutpiece(o->items, mode, &p->items);
          if (p->items == nullptr) continue;
        }
        if (mode > 0) {
          offsetanychain(distance, 1, &p->items);
          clearmsg();
          // A piece that the offset shrinks to nothing is marked as used, which also keeps it out
          // of the error report.
          if (p->items == nullptr) {
            p->uservals[0] = 1;
            continue;
          }
        }
        const int ocode = chainrulecode(o->items);
        const int pcode = chainrulecode(p->items);
        bool f;
        // An outline that nearly fills the fixed area gets the plain sense whatever its code or
        // mode. With a fixed area from 0 to 1000 in x, its left edge must lie below 90 and its
        // right edge above 910.
        if (hasfixed && o->extent.xmin < fixed.xmin + 90 && o->extent.xmax > fixed.xmax - 90 &&
            o->extent.ymin < fixed.ymin + 30 && o->extent.ymax > fixed.ymax - 0.1f)
          f = false;
        else
          f = mode == 0 ? ocode == 176 : mode == 1;
        // 3 joins the piece to the outline and 1 cuts it out. In mode 0 code 180 gives 3 on a 175
        // outline and 1 on a 176 outline; code 181 gives the reverse.
        const int16_t how = f != (pcode == 180) ? 3 : 1;
        makeccw(&o->items);
        // The first item is saved because the outline is freed before recode needs its code and
        // flag.
        zitem* lead = icopyitem_impl(o->items);
        lead->next = nullptr;
        zholesec* loops = nullptr;
        combineloops(o->items, nullptr, p->items, nullptr, how, &loops);
        // combineloops has used up the piece but not the outline, which is why the outline alone
        // is freed below.
        p->items = nullptr;
        p->uservals[0] = 1;
        idelitemlist_impl(&o->items);
        // Nothing is left of the outline, so there is nothing for further pieces to merge into.
        if (loops == nullptr) {
          ideleteitem_impl(&lead);
          break;
        }
        if (loops->next != nullptr) keeplargestloop(&loops);
        o->items = loopstoitems(loops);
        makeccw(&o->items);
        itemlistextent(o->items, &o->extent);
        if (mode == 0) {
          recode(o->items, lead);
          // This has to come after recode, which sets one bridge flag on the lines of the whole
          // chain.
          transferbridges(bridges, o->items, 0, kTol);
        }
        ideleteitem_impl(&lead);
      }
      idelitemlist_impl(&bridges);
    }
    if (errors != nullptr) {
      // Reports copies, as the pieces themselves are freed below. Remnants of 0.1 or shorter are
      // passed over.
      for (zitemgroup* p = pieces; p != nullptr; p = p->next)
        if (p->uservals[0] == 0 && p->items != nullptr && listlength(p->items) > 0.1f)
          addlaserprocesserror(kStripOutUnmerged, icopyitemlist_impl(p->items, nullptr), errors);
    }
  }
  zitem* rest = mergeitemgroups(&pieces);
  idelitemlist_impl(&rest);
  appendgroups(outlines, list);
}

void closestripoutpiece(const zitem* outline, int mode, zitem** piece) {
  if (outline == nullptr || *piece == nullptr) return;
  const int ocode = chainrulecode(outline);
  const int pcode = chainrulecode(*piece);
  const bool g = mode == 0 ? ocode == 175 : mode == 2;
  // Side 1 goes with a piece that will be cut out, side 0 with one that will be joined. In mode 0
  // a 180 piece on a 175 outline gives side 0, on a 176 outline side 1.
  const int side = (g != (pcode == 180)) ? 1 : 0;
  // Clipping changes the piece in place, so the uncut copy is kept in case the other side has to
  // be tried.
  zitem* copy = icopyitemlist_impl(*piece, nullptr);
  clipitemsbyloops(outline, side, piece);
  // Ends on the side the piece's code keeps leave it in two or more
  // parts there that enclose nothing with the outline: the parts on the
  // other side are the ones that meet the outline at both their ends.
  if (!oneopenchain(*piece)) {
    idelitemlist_impl(piece);
    *piece = copy;
    clipitemsbyloops(outline, side == 1 ? 0 : 1, piece);
  } else {
    idelitemlist_impl(&copy);
  }
  if (*piece == nullptr) return;
  zcoord_tag s, e;
  chainends(*piece, &s, &e);
  float sp = 0, ep = 0;
  zcoord_tag ns, ne;
  nearestlinepos(outline, s, &ns, &sp);
  nearestlinepos(outline, e, &ne, &ep);
  const float length = listlength(outline);
  // l is the way forwards from E to S, m the way from S to E. With a length of 100, S at 10 and E
  // at 30, l becomes 80 and m is 20; the ends are swapped so that the forward walk covers the 20.
  float l = sp - ep, m = ep - sp;
  if (l < 0) l += length;
  if (m < 0) m += length;
  bool swapped = false;
  if (l > m) {
    std::swap(s, e);
    std::swap(sp, ep);
    swapped = true;
  }
  // Along the outline from E forwards to S.
  zitem* path = nullptr;
  {
    zitem* around = icopyitemlist_impl(outline, nullptr);
    float fraction = 0;
    zcoord_tag at{};
    const zitem* item = nearestchainitem(around, e, &fraction, &at);
    zitem* before = nullptr;
    zitem* after = nullptr;
    splitchainatitem(around, at, fraction, item, &before, &after);
    idelitemlist_impl(&around);
    // With S beyond E the path is one stretch. Otherwise it passes the start of the outline: from
    // E at 90 to S at 5 it takes 90 to 100, then 0 to 5 from a second copy.
    if (sp > ep) {
      idelitemlist_impl(&before);
      zitem* rest = cutchainatpoint(s, &after);
      idelitemlist_impl(&rest);
      path = after;
    } else {
      idelitemlist_impl(&before);
      zitem* more = icopyitemlist_impl(outline, nullptr);
      zitem* tailpart = cutchainatpoint(s, &more);
      idelitemlist_impl(&tailpart);
      path = after;
      iappitemlist_impl(more, &path);
    }
  }
  // After a swap the path runs the wrong way for the piece, whose end it must continue from.
  if (swapped) reverseitemlist(&path);
  const zitem* lead = *piece;
  const int16_t code = static_cast<const zitemhdr*>(lead)->typecode;
  const int16_t pointage = lead->type == ITEM_LINE ? asline(lead)->pointage : 0;
  // The borrowed stretch takes the piece's code and pointage and drops its bridges, so that it
  // does not pass for part of the outline.
  for (zitem* it = path; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* li = asline(it);
    li->bridgeset = 0;
    li->bridgekind = 0;
    li->bridge = nullptr;
    li->typecode = code;
    li->pointage = pointage;
  }
  iappitemlist_impl(path, piece);
  if (calcchainarea(*piece) < 0) reverseitemlist(piece);
}

// The strip-outs are copied first because the merge uses up its pieces; the caller's groups can
// serve again for the next list.
void mergestripoutsinlist(const zitemgroup* stripouts, zitem** list) {
  zitemgroup* groups = grouprulechains(nullptr, nullptr, true, false, false, 0, *list, nullptr);
  *list = nullptr;
  appendgroups(copygroups(stripouts), &groups);
  mergestripouts(&groups, 0, 0.0f, nullptr);
  *list = groupstolist(groups);
}

// The chain goes in as the first group, and mode 1 treats it as an outline whatever its code. In
// this mode 180 cuts and 181 joins, unless the fixed area applies.
void mergestripoutsintochain(zitem* list, float distance, zitem** chain) {
  zitemgroup* head = allocitemgroup();
  head->items = *chain;
  itemlistextent(*chain, &head->extent);
  *chain = nullptr;
  // The merge turns the chain counterclockwise, so the old sense is noted here and restored at the
  // end.
  const bool negative = calcchainarea(head->items) < 0;
  appendgroups(grouprulechains(nullptr, nullptr, true, false, false, 0, list, nullptr), &head);
  mergestripouts(&head, 1, distance, nullptr);
  zitem* out = groupstolist(head);
  if (out != nullptr && (calcchainarea(out) < 0) != negative) reverseitemlist(&out);
  *chain = out;
}

void offsetoutline(const zitem* chain, int source, int target, int pointage, float distance,
                   const zitemgroup* stripouts, zitem** list) {
  zitem* r = icopyitemlist_impl(chain, nullptr);
  if (r == nullptr) return;
  if (r->type == ITEM_LINE && !isopen(r)) {
    if (stripouts != nullptr && (source == 175 || source == 176)) mergestripoutsinlist(stripouts, &r);
    if (r == nullptr) return;
    // The sign follows the orientation, so clockwise and counterclockwise chains are offset to the
    // same side of their region.
    offsetclosedchain(calcchainarea(r) < 0 ? -distance : distance, 1, &r);
    if (r == nullptr) return;
    const int e = chainrulecode(r);
    // The target code is set if the chain still reads as the source after the offset, or in the
    // two special pairs below; otherwise it keeps its codes.
    if (e == source) setitemsrule(r, pointage, target);
    else if (source == 92 && e == 95) setitemsrule(r, pointage, 177);
    else if (source == 12 && target == 171 && e == 4) setitemsrule(r, pointage, 171);
  } else {
    setitemsrule(r, pointage, target);
  }
  iappitemlist_impl(r, list);
}

// Nested sections are searched too, but not those with a placement. The groups hold copies, so the
// section stays unchanged.
zitemgroup* collectstripouts(const zenviron* env) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitem* found = nullptr;
  zitem* tail = nullptr;
  struct walker {
    static void walk(zitemtree* section, zitem** found, zitem** tail) {
      forsectionentries(section, [&](zitemtree* n) {
        if (n->kind == TREE_LEAF) {
          const zitem* it = n->item;
          if (it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER) &&
              isstripout(static_cast<const zitemhdr*>(it)->typecode)) {
            zitem* copy = icopyitem_impl(it);
            copy->next = nullptr;
            appenditemtail(copy, found, tail);
          }
          return true;
        }
        if (n->header != nullptr && n->header->placement == nullptr) walk(n, found, tail);
        return true;
      });
    }
  };
  walker::walk(env->node, &found, &tail);
  if (found == nullptr) return nullptr;
  return grouprulechains(nullptr, nullptr, true, false, false, 0, found, nullptr);
}
