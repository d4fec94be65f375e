// The rubber section tree: element lists, type numbers, group letters, the
// congruence mode, the cut list and the storing of new elements.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/itemends.h"
#include "core/model/undorecords.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

namespace {

constexpr int kElementClass = 1000;
constexpr float kJoinTolerance = 0.005f;
// Highest number an element may get. Both store routines pass over a group whose number would
// exceed it, so that group adds no element.
constexpr int kMaxNumber = 30000;

// The section whose children share the element's group letters: its parent,
// or for a piece on a sheet layout S<i>RT<m> the die section RUBBER:RT<m>.
zitemtree* lettersection(zdoc_tag* doc, zitemtree* elmt) {
  zitemtree* parent = elmt->header->parentnode;
  if (parent == nullptr || parent->header == nullptr) return nullptr;
  if (parent->header->name[0] != 'S') return parent;
  const std::string name = rubbertree::nameof(parent);
  int sheet = 0, type = 0;
  // Both numbers must be read: S2RT3 gives type 3 and so the section RT3. Any other parent name
  // that begins with S has no letter section.
  if (std::sscanf(name.c_str(), "S%dRT%d", &sheet, &type) != 2 || type == 0) return nullptr;
  char rt[16];
  std::snprintf(rt, sizeof rt, "RT%d", type);
  return rubbertree::child(rubbertree::rubber(doc), rt);
}

// The name is a field of ten characters padded with blanks, so the scan runs back from index 9 to
// the last filled one. A name ending in C gives 3; one ending in a digit, or an all-blank one,
// gives 0.
int letterof(const zitemtree* elmt) {
  const char* name = elmt->header->name;
  int last = 9;
  while (last >= 0 && name[last] == ' ') --last;
  return last >= 0 && name[last] >= 'A' && name[last] <= 'Z' ? name[last] - 'A' + 1 : 0;
}

bool isseparator(const zlineitem* line) {
  return line->bridge != nullptr && line->bridge->count > 0 && line->bridge->style >= 30;
}

// The slot points at the link leading to the item, so removing the head needs no special case. The
// type range is tested before the cast, as the rule code is read through zitemhdr.
void deleterule(zitem** list, int rule) {
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type >= ITEM_LINE && it->type <= ITEM_FILEWIN && static_cast<zitemhdr*>(it)->typecode == rule) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

// A new element section holding the items (consumed) added to the section.
void addelement(zdoc_tag* doc, zitemtree* section, int number, zitem* items, bool record) {
  // An empty list stores nothing, and its number stays free for the next element.
  if (items == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  if (tree == nullptr) return;
  char name[16];
  // Elements are numbered in tens and named by the tenth part: number 30 becomes R3.
  std::snprintf(name, sizeof name, "R%d", number / 10);
  addsectionnode(tree, name, number, nullptr);
  tree->header->classcode = kElementClass;
  ijointree_impl(tree, section);
  forgetrubbernumbers();
  if (record) undorecordrangein(nullptr, doc, section, number, number);
}

}  // namespace

// The pointer comes in by value, so the caller's own variable is unchanged afterwards and must not
// be used again.
void ideleteRubberElmts(zRubberElmt* records) { freerubberelmts(&records); }

int igetRubberIndex(zitemtree* elmt) { return rubbertypeofelement(elmt); }

void allocateRubElmtToCut(zdoc_tag* doc, int count) { setrubbercutlist(doc, count); }

int getRubberElmtGroup(zdoc_tag* doc, zitemtree* elmt) {
  if (doc == nullptr || elmt == nullptr || elmt->header == nullptr) return 0;
  const int g = rubbertree::piecenumber(elmt);
  if (g == 0) return 0;
  zitemtree* section = lettersection(doc, elmt);
  if (section == nullptr) return 0;
  int group = 0;
  foreachsectionentry(section, [&](zitemtree* n) {
    // The letter belongs to the piece number, not to one entry: every entry with the same number
    // is looked at, and the last one carrying a letter decides. Without any letter the group is 0.
    if (n->header == nullptr || rubbertree::piecenumber(n) != g) return;
    if (const int letter = letterof(n)) group = letter;
  });
  return group;
}

int getRubberElmtGroup2(zdoc_tag* doc, zitemtree* section, int16_t itemnum) {
  zitemtree* elmt = rubbertree::childat(section, itemnum);
  return elmt != nullptr ? getRubberElmtGroup(doc, elmt) : 0;
}

// Writes the letter to all entries of the section that share the piece number, so that
// getRubberElmtGroup finds the same letter from each of them. Group 0 takes the letter off, 1 to
// 26 stand for A to Z, and other values change nothing.
void setRubberElmtGroup(zdoc_tag* doc, zitemtree* elmt, int group) {
  if (doc == nullptr || elmt == nullptr || elmt->header == nullptr || group < 0 || group > 26) return;
  const int g = rubbertree::piecenumber(elmt);
  if (g == 0) return;
  zitemtree* section = lettersection(doc, elmt);
  if (section == nullptr) return;
  foreachsectionentry(section, [&](zitemtree* n) {
    int at = -1;
    if (n->header == nullptr || rubbertree::piecenumber(n, &at) != g) return;
    char tail[32];
    if (group > 0) std::snprintf(tail, sizeof tail, "N%d%c", g, static_cast<char>(group + 64));
    else std::snprintf(tail, sizeof tail, "N%d", g);
    const size_t len = std::strlen(tail);
    // The tail is written from the place of the piece number and the rest of the field blanked,
    // which also wipes an older, longer tail. With piece 12, group 3 and at 2, N12C fills indexes
    // 2 to 5 and blanks 6 to 9.
    for (int k = at; k < 10; ++k) {
      const size_t s = static_cast<size_t>(k - at);
      n->header->name[k] = s < len ? tail[s] : ' ';
    }
  });
}

void setRubberElmtGroup2(zdoc_tag* doc, zitemtree* section, int16_t itemnum, int group) {
  if (zitemtree* elmt = rubbertree::childat(section, itemnum)) setRubberElmtGroup(doc, elmt, group);
}

int hasPlasticCoverElmts(zdoc_tag* doc) {
  zitemtree* cover = rubbertree::cover(doc);
  if (cover == nullptr) return 0;
  zitemtree* first = nullptr;
  // Only the first entry decides: a name such as R1N2 counts as a cover element, while R1 alone
  // yields one number and gives 0.
  foreachsectionentry(cover, [&](zitemtree* n) {
    if (first == nullptr) first = n;
  });
  if (first == nullptr || first->header == nullptr) return 0;
  int k = 0, n = 0;
  return std::sscanf(rubbertree::nameof(first).c_str(), "R%dN%d", &k, &n) == 2 && n > 0 ? 1 : 0;
}

int igetRubberCongruent() { return rubbercongruent(); }

void putrubberelmtsat(zdoc_tag* doc, zitemgroup* groups, const ztransform_tag* transform, bool record) {
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    char rt[16];
    std::snprintf(rt, sizeof rt, "RT%d", g->uservals[0] + 1);
    // Must be asked before getrubbertypesection, which can create the section; afterwards a new
    // one could not be told from an old one.
    const bool fresh = rubbertree::child(rubbertree::rubber(doc), rt) == nullptr;
    zitemtree* section = getrubbertypesection(doc, g->uservals[0]);
    if (section == nullptr) continue;
    // The next multiple of ten above the last number: 47 gives 50, and 50 gives 60.
    const int number = (rubbertree::lastnumber(section) / 10 + 1) * 10;
    if (number > kMaxNumber) continue;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && !isseparator(static_cast<zlineitem*>(it))) rubbertree::dropbridge(static_cast<zlineitem*>(it));
    joinitemchains(kJoinTolerance, &g->items);
    deleterule(&g->items, 99);
    // Double splits are set aside before the loops are formed and put back behind the finished
    // outline.
    zitem* splits = extractdoublesplits(&g->items);
    for (zitem* it = g->items; it != nullptr; it = it->next) {
      if (it->type == ITEM_LINE) {
        zlineitem* l = static_cast<zlineitem*>(it);
        if (l->typecode == 1) l->typecode = 220;
        l->pointage = 0;
        l->bridgeset = 0;
      } else if (it->type == ITEM_BEZIER) {
        zbezieritem* b = static_cast<zbezieritem*>(it);
        if (b->typecode == 1) b->typecode = 220;
        b->pointage = 0;
        b->flag = 0;
      }
    }
    // With a transform a copy is moved and the group keeps its edited list, without the splits.
    // Otherwise the list itself goes into the tree, and the group's pointer is cleared below so
    // that the items have one owner.
    zitem* work = transform != nullptr ? icopyitemlist_impl(g->items, nullptr) : g->items;
    if (transform != nullptr) {
      itransitemlist_impl(transform, work);
      if (splits != nullptr) itransitemlist_impl(transform, splits);
    }
    if (transform == nullptr) g->items = nullptr;
    zitemtree* tree = nullptr;
    treeadditems(nullptr, work, 1, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    formloops(7, kJoinTolerance, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    // What formloops put into gaps is discarded, so the outline is built from the loops alone.
    idelitemlist_impl(&gaps);
    ideletetree_impl(&tree);
    zitem* outline = loopstoitems(loops);
    joinitemchains(kJoinTolerance, &outline);
    // Every split line back twice, the second copy reversed.
    for (zitem* s = splits; s != nullptr;) {
      zitem* next = s->next;
      s->next = nullptr;
      zitem* back = icopyitem_impl(s);
      back->next = nullptr;
      reverseitem(back);
      appenditem(&outline, s);
      appenditem(&outline, back);
      s = next;
    }
    // In a section created by this call the element is not recorded singly, because the record of
    // the whole section already includes it.
    addelement(doc, section, number, outline, record && !fresh);
    // A new type section is recorded whole, so that undoing removes it.
    if (record && fresh) undorecordnode(doc, rubbertree::child(rubbertree::rubber(doc), rt));
  }
}

void putrubberelmts(zdoc_tag* doc, zitemgroup* groups, const ztransform_tag* transform, bool record) {
  putrubberelmtsat(doc, groups, transform, record);
}

// Mode 1 first empties an existing COVER section, mode 2 skips the closing undo records, and other
// modes append and record. Once past the opening checks the groups are used up and the caller's
// pointer is cleared.
void putcoverelmts(zdoc_tag* doc, int mode, zitemgroup** groups) {
  if (doc == nullptr || doc->rootsection == nullptr || groups == nullptr) return;
  zitemtree* root = doc->rootsection;
  zitemtree* rcover = rubbertree::child(root, "RCOVER");
  const bool newrcover = rcover == nullptr;
  if (rcover == nullptr) {
    // The new section is numbered 100 above the highest number up to 13000, so 12400 gives 12500;
    // higher sections are ignored in the search.
    int last = 0;
    foreachsectionentry(root, [&](zitemtree* n) {
      if (n->firstnum <= 13000 && n->firstnum > last) last = n->firstnum;
    });
    zitemtree* node = newnamedtreenode("RCOVER");
    node->firstnum = node->lastnum = static_cast<int16_t>(last + 100);
    ijointree_impl(node, root);
    rcover = rubbertree::child(root, "RCOVER");
  }
  zitemtree* cover = rubbertree::child(rcover, "COVER");
  const bool existed = cover != nullptr;
  if (cover == nullptr) {
    int last = 0;
    // Searched after RCOVER has joined the root, with a higher limit, so that COVER is numbered
    // beyond it.
    foreachsectionentry(root, [&](zitemtree* n) {
      if (n->firstnum <= 14900 && n->firstnum > last) last = n->firstnum;
    });
    zitemtree* node = newnamedtreenode("COVER");
    node->firstnum = node->lastnum = static_cast<int16_t>(last + 100);
    ijointree_impl(node, rcover);
    cover = rubbertree::child(rcover, "COVER");
  }
  if (mode == 1 && existed) {
    // The old elements have to be saved before they are deleted, or undo would have nothing to
    // bring back.
    undosaverangein(nullptr, doc, cover, 0, kMaxNumber + 1);
    // The numbers are collected first, since deleting during the walk would change the section
    // being walked.
    std::vector<int> numbers;
    foreachsectionentry(cover, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
    for (int n : numbers) deleteitembynum(cover, n);
  }
  // Rounded down to a ten, as the loop adds 10 before each store: a last number of 47 gives 40,
  // and the first new element gets 50.
  int number = (rubbertree::lastnumber(cover) / 10) * 10;
  const int first = number + 10;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    if (g->items == nullptr || number + 10 > kMaxNumber) continue;
    deleterule(&g->items, 99);
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (it->type >= ITEM_LINE && it->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(it)->typecode = 221;
    // A group holding nothing but rule 99 items is empty by now and must not use up a number.
    if (g->items == nullptr) continue;
    number += 10;
    zitem* items = g->items;
    // addelement consumes the items, so the group lets go of them before the groups are freed.
    g->items = nullptr;
    addelement(doc, cover, number, items, false);
  }
  freeitemgroups(*groups);
  *groups = nullptr;
  if (mode == 2) return;
  // New sections are recorded whole, so that undoing removes them.
  rcover = rubbertree::child(root, "RCOVER");
  // One record is enough: a new RCOVER contains its COVER, and a new COVER contains its elements.
  // In an existing COVER just the added numbers are recorded, and none if number never reached
  // first.
  if (newrcover) undorecordnode(doc, rcover);
  else if (!existed) undorecordnode(doc, rubbertree::child(rcover, "COVER"));
  else if (number >= first) undorecordrangein(nullptr, doc, rubbertree::child(rcover, "COVER"), first, number);
}
