// Rubber laid by hand: along a closed outline of selected lines, into the
// die loop around a point, and cut out of existing rubber; each an undo step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/rubberedits.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/rulequeries.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberseparators.h"
#include "mfg/rubber/rubbertree.h"

namespace {

constexpr int kElementClass = 1000;
constexpr int kItemLimit = 29900;
// The drawn outline and the pieces left after merging or cutting are both closed into loops with
// this one gap, so a joint that passes in formedloops is judged the same way in
// placeRubberOutline.
constexpr float kLoopGap = 0.25f;

// Codes that count as outline when placeRubberOutline retypes a piece: they become 220 and the
// others 221. So 14 and 93 turn into 220, while 99 or 221 ends as 221.
bool outlinecode(int code) { return code == 1 || code == 14 || code == 19 || code == 220 || (code >= 92 && code <= 96); }

// Callers copy this list before they delete the node it was read from.
zitem* itemsof(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return items;
}

// Works on the address of each link, so the head of the list can go like any other item. After a
// removal the slot stays where it is, which lets two matching neighbours both be dropped.
void dropcode(zitem** list, int code) {
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type >= ITEM_LINE && static_cast<zitemhdr*>(it)->typecode == code) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

// Loops of the items (consumed) formed in mode 7; none when they do not form.
zitem* formedloops(zitem* items) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 1, &tree);
  if (tree == nullptr) return nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  // The message state is noted first, so that a message raised by the forming is cleared here
  // while one already pending on entry stays for the caller. The failure has to be read before the
  // clearing.
  const bool wasok = msgok();
  formloops(7, kLoopGap, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  const bool failed = !msgok();
  if (wasok) clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  zitem* out = loopstoitems(loops);
  if (failed) idelitemlist_impl(&out);
  return out;
}

// Finds the rubber section or makes it. The flag is set only once a new node has been joined, and
// addRubberOutline picks its kind of undo record by it.
zitemtree* ensurerubber(zdoc_tag* doc, bool* made) {
  *made = false;
  if (zitemtree* r = rubbertree::rubber(doc)) return r;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  // The next full hundred above the last number in use: 1250 gives 1300, and 1300 gives 1400.
  // Beyond 30000 no section is made, which also keeps the number within the 16 bits it is stored
  // in.
  const int number = (rubbertree::lastnumber(doc->rootsection) / 100 + 1) * 100;
  if (number > 30000) return nullptr;
  zitemtree* node = newnamedtreenode("RUBBER");
  node->firstnum = node->lastnum = static_cast<int16_t>(number);
  ijointree_impl(node, doc->rootsection);
  *made = true;
  return rubbertree::rubber(doc);
}

// Every piece of the tree gets the separators of the section's rubber type
// cut into its outline: the stored separator settings, switched on.
void separatepieces(zdoc_tag* doc, zitemtree* section, zitemtree* pieces) {
  zRubberParams params{};
  zRubberTypeSelect* sels = nullptr;
  zRubberType* types = nullptr;
  int ns = 0, nt = 0;
  readrubberparams(doc, &params, &sels, &ns, &types, &nt);
  params.useSep = 1;
  // Zero-based index of the type, so section RT3 gives 2. A section of another name gives -1: its
  // pieces are rebuilt without new separators.
  const int index = getRubberTypeNumber(section) - 1;
  // The child numbers are collected before any work, because the loop below unlinks and replaces
  // the very nodes the walk would be standing on.
  std::vector<int> children;
  foreachsectionentry(pieces, [&](zitemtree* c) {
    if (c->header != nullptr) children.push_back(c->firstnum);
  });
  for (int c : children) {
    zitemtree* piece = rubbertree::childat(pieces, c);
    if (piece == nullptr) continue;
    zitem* items = icopyitemlist_impl(itemsof(piece), nullptr);
    if (index >= 0) replacechainseparators(doc, &params, sels, ns, types, nt, index, &items);
    clearmsg();
    unlinktreenode(piece);
    ideletetree_impl(&piece);
    zitemtree* tree = nullptr;
    treeadditems(nullptr, items, 0, &tree);
    if (tree == nullptr) continue;
    // The rebuilt piece goes back under its old number, so the other collected numbers still find
    // their own pieces.
    addsectionnode(tree, "E", c, nullptr);
    ijointree_impl(tree, pieces);
  }
  std::free(sels);
  std::free(types);
}

}  // namespace

// RT12 gives 12. A name without the prefix, or without digits after it, gives 0, which callers
// turn into index -1 by subtracting one.
int getRubberTypeNumber(zitemtree* section) {
  int n = 0;
  const std::string name = rubbertree::nameof(section);
  return name.rfind("RT", 0) == 0 && std::sscanf(name.c_str(), "RT%d", &n) == 1 ? n : 0;
}

// Returns the zero-based index of the lowest numbered type with an element that the outline
// crosses: a hit in RT3 returns 2. No hit, no rubber section or no outline returns -1.
int findCrossedRubberType(zdoc_tag* doc, zitemtree* outline) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || outline == nullptr) return -1;
  for (int n = 1; n <= maxrubbertype(rubber); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubber, name);
    if (type == nullptr) continue;
    bool crossed = false;
    foreachsectionentry(type, [&](zitemtree* e) {
      // The walk cannot be stopped from inside, so after the first hit the remaining entries
      // return at once. The box test spares the costly intersection for elements that lie apart.
      if (crossed || e->header == nullptr || !boxesoverlap(&e->extent, &outline->extent, 0.0f)) return;
      crossed = treesintersect(e, outline);
    });
    if (crossed) return n - 1;
  }
  return -1;
}

// Moves the pieces into the section as elements numbered in tens and named after the number. With
// 47 as the last number the first piece becomes 50 and R5, the next 60 and R6. Pieces not moved
// stay in the tree, which the caller still owns.
void storeRubberPieces(zitemtree* pieces, zitem** splits, zitemtree* section) {
  if (pieces == nullptr || section == nullptr) return;
  int number = (rubbertree::lastnumber(section) / 10 + 1) * 10;
  std::vector<int> children;
  foreachsectionentry(pieces, [&](zitemtree* c) {
    if (c->header != nullptr) children.push_back(c->firstnum);
  });
  for (int c : children) {
    zitemtree* piece = rubbertree::childat(pieces, c);
    if (piece == nullptr || number > 30000) break;
    zitem* items = icopyitemlist_impl(itemsof(piece), nullptr);
    unlinktreenode(piece);
    ideletetree_impl(&piece);
    for (zitem* it = items; it != nullptr; it = it->next)
      if (it->type >= ITEM_LINE && static_cast<zitemhdr*>(it)->typecode == 14) static_cast<zitemhdr*>(it)->typecode = 221;
    // Puts back the split lines that placeRubberOutline set aside in its list before the elements
    // were merged or cut.
    restoresplitlines(splits, &items);
    zitemtree* tree = nullptr;
    treeadditems(nullptr, items, 0, &tree);
    // The number is not advanced here, so a piece that yields no tree leaves no hole in the
    // numbering.
    if (tree == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "R%d", number / 10);
    addsectionnode(tree, name, number, nullptr);
    tree->header->classcode = kElementClass;
    ijointree_impl(tree, section);
    forgetrubbernumbers();
    number += 10;
  }
}

// Joins one outline with the rubber of a section, or cuts it out. The elements it meets are taken
// out of the section, combined with the outline in a separate tree, formed into loops again and
// stored as new elements with new numbers. The outline passed in is copied and stays the caller's;
// a null transform uses it where it lies.
void placeRubberOutline(zdoc_tag* doc, const zRubberParams* params, int round, int separators, int subtract,
                        zitemtree* section,
                        const zitem* outline, const ztransform_tag* transform) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  if (transform != nullptr) itransitemlist_impl(transform, copy);
  zitemtree* n = nullptr;
  treeadditems(nullptr, copy, 1, &n);
  if (n == nullptr) return;
  addsectionnode(n, "N", 0, nullptr);
  // A point inside the outline catches the case where no edges meet: a small outline lying wholly
  // within a large element crosses nothing, yet that element has to be taken.
  zcoord_tag p{};
  findinsidepoint(n, &p);
  clearmsg();
  // The elements the outline touches or lies in go into one tree.
  zitemtree* taken = nullptr;
  zitem* splits = nullptr;
  // Numbers are kept rather than nodes, since the next loop unlinks and deletes the elements while
  // it goes through them.
  std::vector<int> hits;
  rubbertree::foreachentrynear(section, n->extent, [&](zitemtree* e) {
    if (e->header == nullptr || !boxesoverlap(&e->extent, &n->extent, 0.0f)) return;
    if (treesintersect(e, n) || pointinloop(&p, e, 0.005f) == 1) hits.push_back(e->firstnum);
  });
  clearmsg();
  for (int h : hits) {
    zitemtree* e = rubbertree::childat(section, h);
    zitem* items = icopyitemlist_impl(itemsof(e), nullptr);
    unlinktreenode(e);
    ideletetree_impl(&e);
    dropcode(&items, 99);
    // Double split lines are taken out before the merge or cut and kept for storeRubberPieces;
    // those left over are freed at the end.
    iappitemlist_impl(extractdoublesplits(&items), &splits);
    if (taken == nullptr) {
      taken = newnamedtreenode("T");
    }
    zitemtree* piece = nullptr;
    treeadditems(nullptr, items, 0, &piece);
    if (piece == nullptr) continue;
    addsectionnode(piece, "E", h, nullptr);
    ijointree_impl(piece, taken);
  }
  if (subtract) {
    if (taken == nullptr) {
      ideletetree_impl(&n);
      return;
    }
    // What is left of the taken elements once the outline is cut out.
    subtractitemtree(0.005f, n, taken);
    // A cut leaves its result in the taken tree, a merge leaves it in n. After this swap n is the
    // result in both cases and the rest of the method need not tell them apart.
    n = taken;
    taken = nullptr;
  } else if (taken != nullptr) {
    mergeitemtrees(0.005f, taken, n);
    taken = nullptr;
  }
  clearmsg();
  zitem* all = icopyitemlist_impl(itemsof(n), nullptr);
  ideletetree_impl(&n);
  // Nothing is left when the cut covers the taken elements completely. They have already left the
  // section, so returning here is the finished result.
  if (all == nullptr) {
    idelitemlist_impl(&splits);
    return;
  }
  // Fresh pieces: the loops of what is left, one piece each, their new
  // corners rounded, their items retyped as outline or split edges.
  zitemtree* pieces = nullptr;
  treeadditems(nullptr, all, 0, &pieces);
  if (pieces != nullptr) {
    addsectionnode(pieces, "N", 0, nullptr);
    formloopclasses(kLoopGap, pieces);
    clearmsg();
    if (round && params != nullptr) roundRubberCorners(doc, params->splitCornerRadius, 1, pieces);
    zitem* flat = nullptr;
    gettreeitems(pieces, &flat);
    for (zitem* it = flat; it != nullptr; it = it->next)
      if (it->type >= ITEM_LINE && it->type != ITEM_SECTION)
        static_cast<zitemhdr*>(it)->typecode =
            static_cast<int16_t>(outlinecode(static_cast<zitemhdr*>(it)->typecode) ? 220 : 221);
    if (separators) separatepieces(doc, section, pieces);
    storeRubberPieces(pieces, &splits, section);
    ideletetree_impl(&pieces);
  }
  idelitemlist_impl(&splits);
}

// Shared by the selection and the point entry. It takes over the outline and frees it on the
// normal way out, returning 1 when rubber was placed and 0 otherwise. With a selection the drawn
// lines are removed from the document; with a die loop the rubber in that loop is cleared first.
int addRubberOutline(zdoc_tag* doc, zview_tag* view, const zRubberParams* params, int congruent, int round,
                     int separators, zRubberType* type, zselitemref* sel, const zcoord_tag*, const zitem* dieloop,
                     zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return 0;
  if (sel != nullptr) setlisttype(*outline, 0, 14, true);
  *outline = formedloops(*outline);
  if (*outline == nullptr) return 0;
  zitemtree* looptree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(*outline, nullptr), 1, &looptree);
  // Hand-drawn rubber that crosses an existing element joins that element's type; the type passed
  // in serves only when nothing is crossed. Crossing RT2 gives index 1 whatever type was passed.
  int index = sel != nullptr ? findCrossedRubberType(doc, looptree) : -1;
  int count = 0;
  zRubberType* stored = readrubbertypes(doc, 1, &count);
  int given = -1;
  if (type != nullptr && stored != nullptr) given = findoraddrubbertype(type, 0, stored, &count);
  if (index < 0) index = given;
  int result = 0;
  // The undo step is opened only when a type index is known, so a call without one leaves no empty
  // edit behind.
  if (index >= 0 && looptree != nullptr) {
    beginrubberedit(doc, view);
    // With a selection the types from the chosen index on are saved, renamed and recorded. Without
    // one the range starts at 0, because clearing a die loop is not tied to one type.
    const int from = sel != nullptr ? index : 0;
    saverubbertypes(doc, from);
    if (sel != nullptr) {
      zselection selection{0, sel};
      deleteselectedranges(doc, &selection, true);
      clearmsg();
    }
    bool madetop = false;
    ensurerubber(doc, &madetop);
    char rt[16];
    std::snprintf(rt, sizeof rt, "RT%d", index + 1);
    const bool fresh = !madetop && rubbertree::child(rubbertree::rubber(doc), rt) == nullptr;
    zitemtree* section = getrubbertypesection(doc, index);
    if (section != nullptr) {
      // The same rubber on every congruent place, each clearing its die
      // loop first.
      zitemgroup* places = findCongruentPlacements(doc, congruent, 1, 3.0f, *outline);
      // With no place qualified the rubber still goes where it was drawn.
      if (places == nullptr) places = identityplacement(*outline);
      for (zitemgroup* place = places; place != nullptr; place = place->next) {
        if (dieloop != nullptr) {
          zitem* moved = icopyitemlist_impl(dieloop, nullptr);
          itransitemlist_impl(&place->transform, moved);
          deleteRubberInLoop(doc, moved, false);
          idelitemlist_impl(&moved);
        }
        // Looked up again for each place, since the clearing just above may have changed the tree
        // under the rubber section.
        section = getrubbertypesection(doc, index);
        placeRubberOutline(doc, params, round, separators, 0, section, *outline, &place->transform);
      }
      freeitemgroups(places);
      result = 1;
    }
    // The type list is written only after rubber was placed, and the old record is saved for undo
    // before it is overwritten.
    if (result == 1 && stored != nullptr) {
      saverubbertyperecord(doc);
      saveWspRubberTypes(doc, stored, count);
    }
    renamerubberelmts(doc, from, false);
    // A rubber section made in this edit is recorded as one new node; in one that existed before,
    // the changed types are recorded.
    if (madetop) undorecordnode(doc, rubbertree::rubber(doc));
    else {
      undorubbertypes(doc, from, true);
      (void)fresh;
    }
    endrubberedit();
  }
  deleteRubberTypes(stored);
  ideletetree_impl(&looptree);
  idelitemlist_impl(outline);
  return result;
}

int addRubber(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int round, int separators,
              zRubberType* type, zselitemref* sel) {
  zitem* items = selectedrubberitems(doc, sel);
  if (items == nullptr) return 0;
  return addRubberOutline(doc, view, params, congruent, round, separators, type, sel, nullptr, nullptr, &items);
}

// Fills the die loop round a point: each rule is offset by half its thickness plus a clearance,
// and the resulting outline is placed as rubber. Returns 0 when no loop is found there or the
// offset leaves no area.
int addRubberCoord(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int separators,
                   zRubberType* type, zcoord_tag* point, float cutclearance, float creaseclearance) {
  if (doc == nullptr || point == nullptr) return 0;
  zitem* loop = dieloopat(doc, nullptr, *point);
  if (loop == nullptr) return 0;
  // The rules' bridges stay with the die: offset into rubber they would
  // read as separators.
  refreshlinelist(loop);
  // The loop is turned to positive area, so that the offset goes to a known side and the sign test
  // on the result below means something.
  if (calcchainarea(loop) < 0) reverseitemlist(&loop);
  float table[kMaxRubberThicknesses];
  int entries = 0;
  for (zitem* it = loop; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    zitemhdr* h = static_cast<zitemhdr*>(it);
    const float thickness = getrulethickness(doc, it);
    const int code = h->typecode == 20 ? 1 : igetgenerictype_impl(doc, it);
    h->typecode = static_cast<int16_t>(code);
    const float clearance = isfoldtype(code) ? creaseclearance : cutclearance;
    // A cutting rule 0.7 thick with clearance 0.5 gives 0.35 + 0.5 = 0.85. Equal distances share
    // one table entry, and the item carries the entry's index in its pointage to the offset step.
    const int index = adddistinctvalue(thickness / 2 + clearance, table, &entries);
    if (it->type == ITEM_LINE) static_cast<zlineitem*>(it)->pointage = static_cast<int16_t>(index);
    else static_cast<zbezieritem*>(it)->pointage = static_cast<int16_t>(index);
  }
  clearmsg();
  zitem* outline = offsetrubberedge(nullptr, nullptr, table, nullptr, nullptr, 0, 3, loop, nullptr);
  // A loop too narrow for its clearances offsets to nothing or turns inside out, which shows as an
  // area of zero or less.
  if (outline == nullptr || calcchainarea(outline) <= 0) {
    idelitemlist_impl(&outline);
    idelitemlist_impl(&loop);
    return 0;
  }
  const int result =
      addRubberOutline(doc, view, params, congruent, 0, separators, type, nullptr, point, loop, &outline);
  idelitemlist_impl(&loop);
  return result;
}

// Cuts the selected outline out of the rubber of all types, at each congruent place. The result is
// 0 on every path, so it tells the caller nothing about what was cut.
int subtractRubber(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int round,
                   zselitemref* sel) {
  zitem* items = selectedrubberitems(doc, sel);
  if (items == nullptr) return 0;
  beginrubberedit(doc, view);
  zselection selection{0, sel};
  deleteselectedranges(doc, &selection, true);
  clearmsg();
  saverubbertypes(doc, 0);
  // The items were collected before the selection was deleted from the document, so they can still
  // be retyped and formed into loops here.
  setlisttype(items, 0, 14, true);
  zitem* loops = formedloops(items);
  if (loops != nullptr) {
    // The places are found before anything is cut.
    zitemgroup* places = findCongruentPlacements(doc, congruent, 0, 3.0f, loops);
    if (places == nullptr) places = identityplacement(loops);
    zitemtree* rubber = rubbertree::rubber(doc);
    for (int n = 1; rubber != nullptr && n <= maxrubbertype(rubber); ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "RT%d", n);
      for (zitemgroup* place = places; place != nullptr; place = place->next) {
        // Fetched again for each place, since the previous cut took elements out of this section
        // and stored others in it.
        zitemtree* type = rubbertree::child(rubbertree::rubber(doc), name);
        if (type != nullptr) placeRubberOutline(doc, params, round, 0, 1, type, loops, &place->transform);
      }
      rubber = rubbertree::rubber(doc);
    }
    freeitemgroups(places);
  }
  idelitemlist_impl(&loops);
  renamerubberelmts(doc, -1, false);
  undorubbertypes(doc, 0, true);
  endrubberedit();
  return 0;
}
