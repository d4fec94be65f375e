// Loop records stored as numbered loop sections ("F1", "H1", "N1" ...),
// grouped by class under "OUTSIDE", "INSIDE" and "NONLOOPS" sections; the
// loop building entry that forms and stores in one call; and the gap lines
// of rule outlines.
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The type code is read only for lines and Beziers; items of other kinds never count as untyped.
bool untyped(const zitem* it) { return (it->type == ITEM_LINE || it->type == ITEM_BEZIER) && ashdr(const_cast<zitem*>(it))->typecode == 0; }

void dropuntypeditems(zitem** list) {
  // Walks by the link that leads to each item, so removing the first item needs no special case.
  // The link is moved past an item before that item is deleted.
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if (untyped(it)) {
      *l = it->next;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

}  // namespace

// Takes the loop records over: once past the first test, the caller's list is emptied on both
// success and failure. Each record's tree becomes a section of the parent or of a class section,
// and the record itself is freed.
void putloopclasses(zitemtree* parent, int16_t strokeflag, int mode, int nchoice, int dropuntyped, zholesec** loops,
                    int16_t count) {
  // With these inputs a list stays with the caller, who still has to release it.
  if (count <= 0 || loops == nullptr || parent == nullptr) return;
  const int d = lastitemnum(parent);
  // The room below 29900 is shared out evenly and rounded down to a step of 100, 10, 5 or 2, or
  // kept as it is below 2. After a last number 100, 50 loops leave 29790 / 50 = 595 each and get
  // steps of 100; 1000 loops leave 29 and get steps of 10.
  const int room = (29900 - (d + 10)) / count;
  const int e = room >= 100 ? 100 : room >= 10 ? 10 : room >= 5 ? 5 : room >= 2 ? 2 : room;
  if (e <= 0) {
    // The loops do not fit below the section's last item.
    setmsg("UILSPA");
    CleanUpHoleSecStruct_impl(loops);
    return;
  }
  const bool classsections = mode == 1 || mode == 8 || mode == 9;
  const int outsideclass = mode == 9 ? 2 : 1;
  // In mode 9 with nchoice 0, a record of class 1 becomes class 2. As class 2 is the outside class
  // of that mode, the record goes under "OUTSIDE" but is named with H.
  const bool swap = (mode == 9 && nchoice < 2) || ((mode == 1 || mode == 8) && nchoice >= 2);
  zitemtree* classsection = nullptr;
  int previousclass = -1;
  int classsections_made = 0;
  int n = 0;
  zholesec* r = *loops;
  *loops = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    r->next = nullptr;
    // The items are needed as a list for the type changes, the area and a possible reversal; the
    // tree stays in place for now.
    if (r->tree != nullptr) gettreeitems(r->tree, &r->items);
    for (zitem* it = r->items; it != nullptr; it = it->next) {
      if (it->type == ITEM_LINE) placebridges(1, it, asline(it)->geom.length);
      // Brings types raised by 30000 back down, so 30005 becomes 5, while 32767 stays as it is.
      // Section ends are left out before the type is read.
      if (it->type != ITEM_SECEND && ashdr(it)->typecode >= 30000 && ashdr(it)->typecode != 32767)
        ashdr(it)->typecode = static_cast<int16_t>(ashdr(it)->typecode - 30000);
    }
    if (classsections && r->cls < 3) {
      if (swap && (r->cls == 1 || r->cls == 2)) r->cls = static_cast<int16_t>(3 - r->cls);
      // Only outside loops and holes have a sense to follow; a record of
      // class 0 (an outer loop, hole or chain the containment pass left
      // unclassed) keeps the way it runs.
      const float area = r->cls == 0 ? 0.0f : calcchainarea(r->items);
      // Class 1 has to run with positive area and class 2 without it; a loop that runs the other
      // way is reversed. The tree is released because it holds the old order, and it is built
      // again below.
      if (r->cls != 0 && (r->cls == 1) != (area > 0.0f)) {
        releasetree(&r->tree);
        reverseitemlist(&r->items);
      }
    }
    if (r->tree == nullptr) {
      if (dropuntyped) dropuntypeditems(&r->items);
      buildlooptree(&r->items, &r->tree);
    }
    // A record left without items, for instance after the untyped ones were dropped, is freed
    // before it can use up a number.
    if (r->tree == nullptr) {
      freeloop(&r);
      r = next;
      continue;
    }
    // A section is opened whenever the class differs from the record before. Records of one class
    // therefore have to stand together in the list, or the class gets a second section.
    if (classsections && r->cls != previousclass) {
      const char* name = r->cls == outsideclass ? (nchoice != 0 ? "OUTSIDEN" : "OUTSIDE")
                                                : (r->cls == 3 ? "NONLOOPS" : "INSIDE");
      classsection = newnamedtreenode(name);
      addsectionnode(classsection, name, d + 100 * ++classsections_made, parent);
      previousclass = r->cls;
      n = 0;
    }
    char name[16];
    std::snprintf(name, sizeof name, "%c%d", r->cls == 2 ? 'H' : r->cls == 3 ? 'N' : 'F', ++n);
    zitemtree* t = r->tree;
    // The section tree now owns the loop, so the pointer is cleared before the record is freed.
    // The item list is cleared further down for the same reason.
    r->tree = nullptr;
    // Counts from the start of a class section, or from the parent's last number without one. With
    // step 10 the third loop gets 30 or d + 30. Numbers stop at 30000.
    const int number = classsection != nullptr ? e * n : d + e * n;
    addsectionnode(t, name, number > 30000 ? 30000 : number, classsection != nullptr ? classsection : parent);
    if (t->header != nullptr) {
      t->header->stroke = strokeflag != 0 ? r->stroke : 0;
      // Brings any nesting other than 0 into 1000 to 1999: 2 becomes 1002 and 1003 stays 1003.
      t->header->classcode = static_cast<int16_t>(r->nesting != 0 ? r->nesting % 1000 + 1000 : 0);
    }
    r->items = nullptr;
    freeloop(&r);
    r = next;
  }
  // The parent is marked in the same manner: class 5 becomes 1005 and stroke 23 becomes 13. A
  // stroke flag of 10, 0 or below leaves it alone.
  if (strokeflag > 0 && strokeflag != 10 && parent->header != nullptr) {
    parent->header->classcode = static_cast<int16_t>(parent->header->classcode % 1000 + 1000);
    parent->header->stroke = static_cast<int16_t>(parent->header->stroke % 10 + 10);
  }
}

void putloopstroke(zitemtree* parent, int16_t stroke, int16_t nesting, zholesec** loops, int16_t count) {
  zholesec* outer = nullptr;
  // Points to the link that leads to the current record, so a merged record can be taken out
  // without keeping its predecessor.
  zholesec** link = loops;
  while (*link != nullptr) {
    zholesec* r = *link;
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &r->items);
      releasetree(&r->tree);
    }
    // A nesting of 1000 or more starts a new outer loop, and the records after it are merged into
    // it. The first record counts as outer whatever its nesting.
    if (r->nesting >= 1000 || outer == nullptr) {
      outer = r;
      r->stroke = stroke;
      r->nesting = nesting;
      link = &r->next;
      continue;
    }
    zitem* tail = nullptr;
    lastitem(outer->items, &tail);
    if (tail == nullptr) outer->items = r->items;
    else tail->next = r->items;
    // The items now hang on the outer loop, so freeing this record must not reach them.
    r->items = nullptr;
    *link = r->next;
    freeloop(&r);
    // The count has to match the records left, because putloopclasses works out the number step
    // from it.
    --count;
  }
  putloopclasses(parent, stroke, 0, 0, 0, loops, count);
}

void buildloops(zloopbuild a) {
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* tree = a.tree;
  formloops(a.mode, a.gap, &tree, a.gapitems, a.gross, a.net, a.openparts, &loops, &count, &stroke);
  zview_tag* view = getcurview();
  // In the modes that make class sections, open parts switch the name of the outside section to
  // "OUTSIDEN".
  const bool nset = (a.mode == 1 || a.mode == 8 || a.mode == 9) && *a.openparts != 0;
  // Mode 10 stores into the view's working section and not into the tree that was formed. Without
  // a view it falls through to the tree.
  if (a.mode == 10 && view != nullptr) {
    putloopclasses(view->workenv.node, stroke, 10, 0, 0, &loops, count);
  } else if (tree != nullptr) {
    putloopclasses(tree, stroke, a.mode, nset ? 1 : 0, 0, &loops, count);
  }
  // Releases the records when neither branch stored them; after a store the list is empty already.
  CleanUpHoleSecStruct_impl(&loops);
  // The current number is moved on in the same section that received the loops.
  if (view != nullptr) advancecuritemnum(a.mode == 10 ? view->workenv.node : tree);
}

void buildloops(int kind, float gap, zitemtree* tree, zitem** gapitems, float* area, float* arealessholes,
                int32_t* openparts) {
  buildloops(zloopbuild{kind, gap, tree, gapitems, area, arealessholes, openparts});
}

void formloopclasses(float tolerance, zitemtree* tree) {
  zitem* gapitems = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* t = tree;
  formloops(0, tolerance, &t, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  // Gap items, areas and the open count are wanted by formloops but not used here, so the gap
  // items are released at once.
  idelitemlist_impl(&gapitems);
  mergeloopgroups(loops);
  // Merging can lower the number of records, so the count from formloops no longer holds and is
  // taken again.
  count = static_cast<int16_t>(countloops(loops));
  // Mode 0 makes no class sections; the loops go straight after the last item of the section.
  if (count > 0) putloopclasses(tree, 0, 0, 0, 0, &loops, count);
  CleanUpHoleSecStruct_impl(&loops);
}

namespace {

bool gaptype(int code) {
  return (code >= 1 && code <= 9) || code == 13 || code == 15 || code == 16 || code == 223 || code == 224 ||
         (code >= 251 && code <= 256) || code == 261;
}

// Copies of the line, arc and Bezier items of the rule types, from sections
// whose class passes; sectionok is asked of each section with its depth (1
// for the top sections).
void collectrules(zitemtree* node, bool (*wanted)(int), bool (*sectionok)(const zitemtree*, int), int depth,
                  zitem** list, zitem** tail, const zseldata* filter = nullptr) {
  // Walks left before right, so the copies keep the item order. Because only copies are collected,
  // the later steps can change and delete them without touching the drawing.
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* it = node->item;
    if (it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER) && wanted(ashdr(it)->typecode) &&
        (filter == nullptr || itempassesselfilter(getcurdoc(), *filter, it)))
      appenditemtail(icopyitem_impl(it), list, tail);
    return;
  }
  // Placed documents are not entered; their rules do not take part.
  if (node->kind == TREE_INCLUDE) return;
  // The root has depth 0 and is not tested. A section that fails is left out with everything
  // inside it.
  if (node->header != nullptr && depth > 0 && !sectionok(node, depth)) return;
  if (node->header != nullptr && depth > 0 && filter != nullptr && !sectionclasspasses(filter, node)) return;
  // Nodes without a header only hold the tree together, so they do not count as a level.
  const int next = node->header != nullptr ? depth + 1 : depth;
  collectrules(node->left, wanted, sectionok, next, list, tail, filter);
  collectrules(node->right, wanted, sectionok, next, list, tail, filter);
}

// Takes the items over and gives back only the gap lines found by the loop search. The loops, the
// areas and the temporary tree are all dropped.
zitem* gaplinesof(zitem* items, float gap) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), items, 0, &tree);
  checkoverlapdefault(tree, tree, 0.005f);
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(4, gap, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  CleanUpHoleSecStruct_impl(&loops);
  ideletetree_impl(&tree);
  return gaps;
}

}  // namespace

zitem* igetgaplines_impl(zdoc_tag* doc, const zseldata* filter, float gap) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitem* first = nullptr;
  zitem* tail = nullptr;
  // The caller's filter narrows the rules of the first pass; the cuts of the
  // top sections are looked at whatever it says.
  collectrules(doc->rootsection, gaptype,
               [](const zitemtree* n, int) {
                 const int c = n->header->classcode;
                 return (c >= 0 && c <= 2) || c >= 1000;
               },
               0, &first, &tail, filter);
  zitem* a = gaplinesof(first, gap);
  zitem* second = nullptr;
  // The first list has been used up, so the second has to start with an empty tail.
  tail = nullptr;
  collectrules(doc->rootsection, [](int c) { return c == 1 || c == 19; },
               // The number limit picks the drawing's own layers among the
               // top sections; what lies inside them is numbered freely.
               [](const zitemtree* n, int depth) {
                 return n->header->classcode <= 2 && (depth > 1 || n->firstnum <= 10199);
               },
               0, &second,
               &tail);
  zitem* b = gaplinesof(second, gap);
  // The gaps of the second pass are hung behind those of the first; either list may be empty.
  zitem* all = a;
  if (all == nullptr) all = b;
  else {
    zitem* t = nullptr;
    lastitem(all, &t);
    t->next = b;
  }
  deleteshortitems(&all, nullptr, 0.005f);
  // Everything may have been shorter than 0.005, and then there is nothing to build a tree from.
  if (all == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), all, 0, &tree);
  // Both passes can find the same gap, so the joined lines go through the overlap check together.
  checkoverlapdefault(tree, tree, 0.005f);
  zitem* out = nullptr;
  gettreeitems(tree, &out);
  // Only the nodes are released here; the items live on in the returned list, which the caller has
  // to free.
  releasetree(&tree);
  return out;
}
