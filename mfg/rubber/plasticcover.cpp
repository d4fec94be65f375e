/*
 * Makes the plastic cover of a die, either for the whole layout or for the area at a point and its
 * matching places. Both entry points read the layout into a context and call makeCoverPieces,
 * which turns the die edges into classified chains, traces and fills outlines, then merges,
 * finishes and cuts the pieces. The results are stored between beginrubberedit and endrubberedit.
 * Items and groups are linked lists with a single owner, so the helpers either copy a chain or
 * take it over. The core's message is cleared after many steps so that an earlier failure does not
 * carry into the next one.
 */
#include "mfg/rubber/plasticcover.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberauto.h"
#include "mfg/rubber/rubberclassify.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberfill.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberpiecefinish.h"
#include "mfg/rubber/rubberregion.h"
#include "mfg/rubber/rubberrepair.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::freechain;

namespace {

// Shared tolerance for closing loops, testing points, subtracting trees and comparing extents.
constexpr float kTol = 0.005f;

// The tree is built from a copy, so the caller can delete it and still keep its own items. No
// items give no tree.
zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

zitem* itemsoftree(zitemtree* tree) {
  zitem* out = nullptr;
  if (tree != nullptr) gettreeitems(tree, &out);
  // Copied because the caller may delete the tree while it goes on using the items; the copy is
  // the caller's to free.
  return copychain(out);
}

float chainlength(const zitem* items) {
  float l = 0;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

void appendgroups(zitemgroup* more, zitemgroup** list) {
  while (more != nullptr) {
    zitemgroup* n = more->next;
    // Each group is cut loose before it is appended, otherwise it would bring the rest of its list
    // along. The groups now belong to the target list.
    more->next = nullptr;
    appenditemgroup(more, list);
    more = n;
  }
}

// The run's own parameters: board mode, a minimum piece length of 10, the
// cover's crease as flat width and the trim gap as separator width.
zRubberParams coverparams(zdoc_tag* doc, const zRubberCoverParams* cover) {
  zRubberParams p{};
  p.mode = 2;
  p.minPieceLength = 10.0f;
  p.creaseBaseA = cover->coverCrease;
  p.flatWidth = cover->coverCrease;
  const float gap = rubbervars::length(doc, "RUBP.TRMGAP", 0.0f);
  clearmsg();
  // A gap that is missing, 0 or negative becomes 0.5.
  p.separatorWidth = gap > 0 ? gap : 0.5f;
  return p;
}

// Loops of the items (loop mode 3).
std::vector<zitem*> loopsofitems(zitem* items) {
  // Takes over the items: they go into the tree and are deleted with it. The chains returned are
  // copies that the caller frees.
  std::vector<zitem*> out;
  if (items == nullptr) return out;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(3, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  // The loops are copied because the clean-up below frees the originals.
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) out.push_back(copychain(l->items));
  CleanUpHoleSecStruct_impl(&loops);
  return out;
}

// The loop grown outwards by the distance.
zitem* grownloop(const zitem* loop, float d) {
  zitem* c = copychain(loop);
  // The loop is first turned to positive area, so that a positive distance leads outwards
  // whichever way it was drawn.
  if (calcchainarea(c) < 0) reverseitemlist(&c);
  zitem* out = nullptr;
  // A distance up to the tolerance is not applied. In that case, or when the offset gives nothing,
  // the ungrown copy is returned, so the caller has a chain of its own to free either way.
  if (d > kTol) offsetchaininto(d, c, &out);
  clearmsg();
  if (out == nullptr) return c;
  freechain(&c);
  return out;
}

}  // namespace

// Tests one inside point of the chain against the one-up outlines, so the answer holds for that
// point and not for the chain's whole course.
bool insideOneupOutline(const zrubbercontext* layout, const zitem* items) {
  if (layout == nullptr || items == nullptr) return false;
  zcoord_tag p{};
  findinsidepointchain(items, &p);
  clearmsg();
  zsize_tag e{};
  itemlistextent(items, &e);
  for (const zpathlist* o = layout->oneups; o != nullptr; o = o->next) {
    // The cheap extent test saves building a tree for one-ups that lie elsewhere.
    if (o->items == nullptr || !extentsoverlap(&o->extent, &e)) continue;
    zitemtree* t = treeof(o->items);
    const int r = t != nullptr ? pointinloop(&p, t, kTol) : 0;
    ideletetree_impl(&t);
    clearmsg();
    if (r == 1) return true;
  }
  return false;
}

void dropInnerCover(const zrubbercontext* layout, zitemgroup** pieces) {
  if (pieces == nullptr) return;
  // The slot points at the link that leads to the current group, so the first group is removed
  // like any other. After a removal it stays where it is and already leads to the next group.
  for (zitemgroup** slot = pieces; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (!insideOneupOutline(layout, g->items)) {
      slot = &g->next;
      continue;
    }
    *slot = g->next;
    laserpath::freechain(&g->items);
    freeitemgroup(&g);
  }
}

// Sorts the die edges into lines and curves of code 0, which are returned for the caller to free,
// and the rest, which is freed here. The thickness table and its count are filled on the way.
zitem* getDieLayerRules(zdoc_tag* doc, float* table, int* count) {
  zitem* edges = getdieedges(doc, nullptr, table, count, nullptr);
  clearmsg();
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (edges != nullptr) {
    zitem* it = edges;
    edges = it->next;
    // Unlinked first, because freechain would otherwise free the edges still to be looked at.
    it->next = nullptr;
    if (codeof(it) == 0 && (it->type == ITEM_LINE || it->type == ITEM_BEZIER)) {
      // Appended at the kept tail: a walk to the end per rule grows with
      // the square of the die.
      if (tail == nullptr) out = it;
      else tail->next = it;
      tail = it;
    } else {
      freechain(&it);
    }
  }
  return out;
}

// When the pieces do not reach the edge of the cover area on every side, adds one more group: the
// area's rectangle together with the die's loops, grown to clear the rules.
void completeCoverFrame(zdoc_tag* doc, const zRubberCoverParams* cover, const zrubbercontext* layout,
                        zitemgroup** pieces) {
  if (cover == nullptr || layout == nullptr || pieces == nullptr || *pieces == nullptr) return;
  const zsize_tag& ce = layout->coverextent;
  if (isextentempty(&ce)) return;
  // Starts inside out, so that the first union takes on the extent of the first piece.
  zsize_tag u{1e11f, -1e11f, 1e11f, -1e11f};
  zitemgroup* largest = nullptr;
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    itemlistextent(g->items, &g->extent);
    unionextent(&g->extent, &u);
    // Size is width plus height: 300 by 200 counts 500 and beats 400 by 50 with 450.
    const float s = g->extent.xmax - g->extent.xmin + g->extent.ymax - g->extent.ymin;
    if (largest == nullptr ||
        s > largest->extent.xmax - largest->extent.xmin + largest->extent.ymax - largest->extent.ymin)
      largest = g;
  }
  if (largest == nullptr) return;
  // Nothing is added if all four sides are reached within 0.005: for an edge at 100, a piece
  // ending at 99.996 is enough and one ending at 99.99 is not.
  if (u.xmin <= ce.xmin + kTol && u.ymin <= ce.ymin + kTol && u.xmax >= ce.xmax - kTol && u.ymax >= ce.ymax - kTol)
    return;
  zitem* frame = makesizerect(&ce, 221);
  float table[kMaxRubberThicknesses]{};
  int count = 0;
  zitem* rules = getDieLayerRules(doc, table, &count);
  // loopsofitems takes over the rules, so they are not freed here; each loop it returns is freed
  // below.
  for (zitem* loop : loopsofitems(rules)) {
    float thick = 0;
    for (const zitem* it = loop; it != nullptr; it = it->next) {
      // bridgeset serves as an index into the thickness table. Items other than lines, and indexes
      // outside the table, are passed over, and the thickest rule decides for the whole loop.
      const int k = it->type == ITEM_LINE ? asline(it)->bridgeset : -1;
      if (k >= 0 && k < count) thick = std::max(thick, table[k]);
    }
    // Half the thickness reaches the side of the rule and the offset adds the clearance: a
    // thickness of 2 and an offset of 1.5 grow the loop by 2.5.
    zitem* grown = grownloop(loop, thick / 2 + cover->coverRuleOffset);
    freechain(&loop);
    for (zitem* it = grown; it != nullptr; it = it->next)
      if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = 220;
    laserpath::append(&frame, grown);
  }
  // The new group is modelled on the largest piece but carries the frame's items.
  zitemgroup* f = copyedgegroup(largest, frame);
  appenditemgroup(f, pieces);
}

// Collects the rubber already placed for types that are in use and marked for slots, grown by the
// offset. The caller frees the groups.
zitemgroup* getSlottedRubber(zdoc_tag* doc, float offset) {
  const int n = static_cast<int>(rubbervars::real(doc, "RUBP.NSELS", 0.0f));
  clearmsg();
  std::vector<int> typenums;
  // At most 1000 selections are read, whatever count the variable holds.
  for (int j = 1; j <= n && j <= 1000; ++j) {
    if (rubbervars::real(doc, rubbervars::name("RUBP.RS%d.USESLT", j), 0.0f) <= 0) continue;
    if (rubbervars::real(doc, rubbervars::name("RUBP.RS%d.USE", j), 0.0f) <= 0) continue;
    char type[128] = {};
    rubbervars::text(doc, rubbervars::name("RUBP.RS%d.TYPE$", j), type, static_cast<int>(sizeof type) - 1);
    const int t = findrubbertypebyname(doc, type);
    // Two selections can name the same type; it is kept once so that its pieces are not collected
    // twice.
    if (t > 0 && std::find(typenums.begin(), typenums.end(), t) == typenums.end()) typenums.push_back(t);
  }
  clearmsg();
  zitemgroup* out = nullptr;
  zitemtree* rubber = rubbertree::rubber(doc);
  for (int t : typenums) {
    char name[16];
    // The type number names the section: type 3 is looked up as RT3.
    std::snprintf(name, sizeof name, "RT%d", t);
    zitemtree* sec = rubber != nullptr ? rubbertree::child(rubber, name) : nullptr;
    if (sec == nullptr) continue;
    foreachsectionentry(sec, [&](zitemtree* e) {
      // The walk also visits the section itself, which is no piece, and entries without a header.
      if (e == sec || e->header == nullptr) return;
      zitem* items = itemsoftree(e);
      if (items == nullptr) return;
      zitem* grown = grownloop(items, offset);
      freechain(&items);
      zitemgroup* g = newedgegroup();
      g->items = grown;
      refreshedgegroup(g);
      appenditemgroup(g, &out);
    });
  }
  return out;
}

// Takes the slotted rubber out of the cover pieces. Pieces that no slot comes near keep their
// items unchanged, and remainders that are too thin are dropped.
void cutCoverAtSlots(const zitemgroup* slotted, zitemgroup** pieces) {
  if (slotted == nullptr || pieces == nullptr) return;
  for (zitemgroup** slot = pieces; *slot != nullptr;) {
    zitemgroup* p = *slot;
    itemlistextent(p->items, &p->extent);
    bool changed = false;
    zitemtree* t = treeof(p->items);
    for (const zitemgroup* s = slotted; s != nullptr && t != nullptr; s = s->next) {
      if (s->items == nullptr || !extentsoverlap(&s->extent, &p->extent)) continue;
      subtractitemtree(kTol, treeof(s->items), t);
      clearmsg();
      changed = true;
    }
    if (!changed || t == nullptr) {
      ideletetree_impl(&t);
      slot = &p->next;
      continue;
    }
    // Subtracting changes which loops belong together, so they are formed anew before the
    // remainder is measured.
    formloopclasses(kTol, t);
    clearmsg();
    zitem* rest = itemsoftree(t);
    ideletetree_impl(&t);
    const float area = std::fabs(outlinearea(rest));
    // Drops slivers by comparing area with outline length. A strip of 100 by 5 has area 500
    // against 3 * 210 = 630 and goes; one of 100 by 20 has 2000 against 720 and stays.
    if (rest == nullptr || area < 3 * chainlength(rest)) {
      freechain(&rest);
      *slot = p->next;
      laserpath::freechain(&p->items);
      freeitemgroup(&p);
      continue;
    }
    freechain(&p->items);
    p->items = rest;
    itemlistextent(p->items, &p->extent);
    slot = &p->next;
  }
}

// Builds the cover pieces without storing them. An area limits them to its outline, and null means
// the whole layout. The caller frees the result, which is null when nothing is left.
zitemgroup* makeCoverPieces(zdoc_tag* doc, const zRubberCoverParams* cover, zrubbercontext* layout,
                            const zitem* area) {
  if (doc == nullptr || cover == nullptr || layout == nullptr) return nullptr;
  zRubberParams params = coverparams(doc, cover);
  zRubberTypeSelect sel{};
  sel.stripWidth = 8.0f;
  sel.ruleOffset = cover->coverRuleOffset;
  float table[kMaxRubberThicknesses]{};
  int tablecount = 0;
  zitemgroup* extras = nullptr;
  zitem* die = getdieedges(doc, nullptr, table, &tablecount, &extras);
  clearmsg();
  // The table has room for kMaxRubberThicknesses entries, so the count passed on must not go
  // beyond it.
  if (tablecount > kMaxRubberThicknesses) tablecount = kMaxRubberThicknesses;
  addToolRuleExtent(die, layout);
  if (die != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, die, 1, &tree);
    // The items now belong to the tree; the list is fetched back after the intersection.
    die = nullptr;
    if (tree != nullptr) {
      // The tree is intersected with itself, so that rules crossing each other meet at shared
      // points before they are chained.
      intersecttrees(tree, tree, 0.1f);
      gettreeitems(tree, &die);
      // Released rather than deleted, because die still uses the items.
      releasetree(&tree);
    }
    clearmsg();
    unmarkitemtypes(die);
  }
  // The creases are taken out before chaining and kept until the finishing needs them.
  zitem* creases = extractCreaseItems(&die);
  dropoverlappingitems(&die);
  zitemgroup* edges = chainedgroups(doc, die);
  // The groups are split and prepared before they are classified, and tracing works on the
  // classified edges, so the order of these calls matters.
  splitGroupsAtClassChange(edges);
  splitLongOpenGroups(edges);
  prepareEdgeGroups(&edges, 1);
  classifyRubberEdges(doc, &params, layout, nullptr, 0, table, nullptr, &edges);
  clearmsg();
  zitemgroup* pieces = traceRubberOutlines(doc, nullptr, 0, &params, &edges);
  clearmsg();
  zrubberfillinput in{};
  in.doc = doc;
  in.params = &params;
  in.sels = &sel;
  in.selcount = 1;
  in.table = table;
  in.tablecount = tablecount;
  in.layout = layout;
  in.cover = cover;
  zitemgroup* outlines = nullptr;
  zitemgroup* hollows = nullptr;
  fillRubberOutlines(&in, &pieces, &outlines, &hollows);
  clearmsg();
  // Done before the cuts below, so that an added frame is limited to the area as well.
  if (pieces != nullptr) completeCoverFrame(doc, cover, layout, &pieces);
  zitem* own = copychain(area);
  if (own != nullptr) {
    // A first cut with 1.4; the pieces are cut again with 0 after the finishing. The hollows are
    // cut with 0 straight away.
    keepPiecesInArea(1.4f, own, &pieces);
    keepPiecesInArea(0, own, &hollows);
  }
  if (cover->coverFlag != 0) {
    dropInnerCover(layout, &pieces);
    dropInnerCover(layout, &hollows);
  }
  // The extras join after the cuts, so neither the area nor the one-ups remove them. They are
  // freed with the hollows.
  appendgroups(extras, &hollows);
  joinSideLists(doc, &params, layout, outlines, &hollows, true, &pieces);
  clearmsg();
  freeitemgroups(outlines);
  freeitemgroups(hollows);
  mergeRubberPieces(doc, &params, &pieces);
  finishRubberPieces(nullptr, &params, &sel, 0, nullptr, layout, cover, table, creases, nullptr, nullptr, nullptr,
                     &pieces);
  clearmsg();
  freechain(&creases);
  freeitemgroups(edges);
  dropEmptyGroups(&pieces);
  if (pieces == nullptr) {
    freechain(&own);
    return nullptr;
  }
  if (own != nullptr) keepPiecesInArea(0, own, &pieces);
  freechain(&own);
  // The cover pieces kept off the one-ups stay off them whatever the
  // finishing did to them.
  if (cover->coverFlag != 0) dropInnerCover(layout, &pieces);
  // The slots come last, so that merging and finishing cannot close them again.
  zitemgroup* slotted = getSlottedRubber(doc, cover->coverRuleOffset);
  cutCoverAtSlots(slotted, &pieces);
  freeitemgroups(slotted);
  return pieces;
}

// Returns 1 when a cover was stored and 0 when there was nothing to store.
int makePlasticCover(zdoc_tag* doc, zview_tag* view, zRubberCoverParams* cover) {
  if (doc == nullptr || cover == nullptr) return 0;
  zrubbercontext layout;
  readlayout(doc, nullptr, &layout);
  // The layout was read without the cover's parameters, so the flag is set by hand before the
  // pieces are made.
  layout.coverflag = cover->coverFlag;
  layout.covermode = 0;
  // Without a cover stored before the reader knows no cover area; the
  // frame needs one, so it comes from the cover's own parameters.
  if (isextentempty(&layout.coverextent)) {
    const zrubbercoverrequest r = coverrequest(cover);
    rubbercoverextent(&layout, &r, &layout.coverextent);
  }
  zitemgroup* pieces = makeCoverPieces(doc, cover, &layout, nullptr);
  if (pieces != nullptr && cover->subtractBoltHoles != 0)
    cutBoltHoles(doc, 0, cover->boltHoleSize, cover->boltHoleSize2, cover->boltHoleOffset, &pieces);
  int result = 0;
  if (pieces != nullptr) {
    // The edit is opened only when there are pieces, so a run without a result leaves the document
    // as it was.
    beginrubberedit(doc, view);
    putcoverelmts(doc, 1, &pieces);
    clearmsg();
    endrubberedit();
    result = 1;
  }
  freeitemgroups(pieces);
  freelayout(&layout);
  return result;
}

// Builds the pieces once, for the area at the point, and puts a moved copy at each matching place.
// It returns 1 even when no area is found.
int makePlasticCoverArea(zdoc_tag* doc, zview_tag* view, zRubberCoverParams* cover, int congruent,
                         zcoord_tag* point) {
  if (doc == nullptr || cover == nullptr || point == nullptr) return 1;
  zrubbercontext layout;
  readlayout(doc, cover, &layout);
  zitemgroup* hit = nullptr;
  zitemgroup* places = getAreaPlacements(doc, congruent, &layout, *point, &hit);
  clearmsg();
  zitemgroup* area = nullptr;
  // The place with the identity transform is where the pieces are made; the transforms of the
  // others lead from it to their own positions.
  for (zitemgroup* g = places; g != nullptr; g = g->next)
    if (transisidentity(&g->transform)) area = g;
  if (area == nullptr || area->items == nullptr) {
    freeitemgroups(places);
    freelayout(&layout);
    return 1;
  }
  zitem* outline = copychain(area->items);
  zitemgroup* pieces = makeCoverPieces(doc, cover, &layout, outline);
  beginrubberedit(doc, view);
  // Asked before anything is stored, because storing may create the section and the undo record
  // depends on whether it was there.
  const bool hadtop = rubbertree::child(doc->rootsection, "RCOVER") != nullptr;
  // The old cover is saved before the loop starts deleting from it.
  if (zitemtree* c = rubbertree::cover(doc)) undosavesection(doc, c);
  for (zitemgroup* g = places; g != nullptr; g = g->next) {
    // The old cover inside the outline goes even when no new pieces were made, which leaves the
    // place empty.
    deleteCoverInLoop(doc, g->items, true);
    clearmsg();
    zitemgroup* moved = copyPiecesMoved(g->transform, pieces);
    // The holes are cut after the move, so each copy is cut where it finally lies instead of
    // repeating the holes of the first place.
    if (moved != nullptr && cover->subtractBoltHoles != 0)
      cutBoltHoles(doc, 0, cover->boltHoleSize, cover->boltHoleSize2, cover->boltHoleOffset, &moved);
    if (moved != nullptr) putcoverelmts(doc, 2, &moved);
    clearmsg();
    freeitemgroups(moved);
  }
  // A cover section made here is recorded whole, so that undoing removes it.
  if (!hadtop) {
    if (zitemtree* top = rubbertree::child(doc->rootsection, "RCOVER")) undorecordnode(doc, top);
  } else if (zitemtree* c = rubbertree::cover(doc)) {
    // Records the cover as it is after the changes, to match the state saved before the loop.
    undorecordnode(doc, c);
  }
  endrubberedit();
  freeitemgroups(pieces);
  freeitemgroups(places);
  freechain(&outline);
  freelayout(&layout);
  return 1;
}
