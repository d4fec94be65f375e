/*
 * Gathers and checks the numbered file windows of a document by walking its section tree with an
 * explicit stack instead of recursion. The list, the highest number and the consistency check
 * share that one walk and differ in the visitor and in which sections they enter. The walk hands
 * out the document's own items, so the list builder copies what it keeps, and its result must go
 * back through the freeing function here.
 */
#include "core/graphics/filewindows.h"

#include <cstddef>
#include <vector>

#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int kLastLayer = 10100;

// Every item of the document below the root's layers (root items numbered
// 1 to 10,100), sections entered unless enter refuses them; included
// designs are not entered.
template <class Visit, class Enter>
void walkdocitems(zdoc_tag* doc, Visit&& visit, Enter&& enter) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  std::vector<std::pair<zitemtree*, bool>> work;  // node, at the root level
  zitemtree* root = doc->rootsection;
  if (root->right != nullptr) work.emplace_back(root->right, true);
  if (root->left != nullptr) work.emplace_back(root->left, true);
  while (!work.empty()) {
    auto [n, top] = work.back();
    work.pop_back();
    // A node that only partly overlaps 1 to 10,100 passes, and its children are tested in turn.
    // Below a section header the test is off, since item numbers there are not root numbers.
    if (top && (n->lastnum < 1 || n->firstnum > kLastLayer)) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type != ITEM_SECTION && n->item->type != ITEM_SECEND) visit(n->item);
      continue;
    }
    if (n->kind == TREE_INCLUDE) continue;
    bool inner = top;
    if (n->header != nullptr) {
      if (!enter(n->header->classcode)) continue;
      inner = false;
    }
    // The right child is pushed first so that the left is popped first, which keeps the visits in
    // tree order from left to right.
    if (n->right != nullptr) work.emplace_back(n->right, inner);
    if (n->left != nullptr) work.emplace_back(n->left, inner);
  }
}

bool always(int) { return true; }

}  // namespace

std::vector<zFilewinType*> getfilewindowlist(zdoc_tag* doc, int selector) {
  std::vector<zFilewinType*> list;
  if (selector != 1 && selector != 2) return list;
  walkdocitems(
      doc,
      [&](zitem* it) {
        if (it->type != ITEM_FILEWIN) return;
        const zfilewinitem* w = asfilewin(it);
        const bool wanted = selector == 1 ? (w->filetype >= 1 && w->filetype <= 4) : w->filetype == 6;
        if (!wanted) return;
        zitem* copy = icopyitem_impl(it);
        copy->next = nullptr;
        for (zFilewinType* g : list) {
          if (g->filenum == w->filenum && g->kind == w->filetype) {
            iappitemlist_impl(copy, &g->items);
            return;
          }
        }
        auto* g = new zFilewinType{w->filenum, w->filetype, copy};
        std::size_t at = 0;
        // Groups stay in ascending file number; within one number kind 4 goes in front and other
        // kinds behind. With (1, kind 2) and (2, kind 2) listed, (1, kind 4) lands at index 0, but
        // (1, kind 3) at index 1.
        while (at < list.size() &&
               !(list[at]->filenum > w->filenum || (list[at]->filenum == w->filenum && w->filetype == 4)))
          ++at;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
      },
      always);
  return list;
}

void iFreeFilewinTypeList_impl(std::vector<zFilewinType*>* list) {
  if (list == nullptr) return;
  for (zFilewinType*& g : *list) {
    idelitemlist_impl(&g->items);
    delete g;
    g = nullptr;
  }
  list->clear();
}

int highestfilenumber(zdoc_tag* doc) {
  int highest = 0;
  walkdocitems(
      doc,
      [&](zitem* it) {
        int n = -1;
        if (it->type == ITEM_TEXT) {
          const int f = astext(it)->filenum;
          // Text numbers above 100 count as file 1, so 101 raises the result to 1, not 101.
          n = f <= 100 ? f : 1;
        } else if (it->type == ITEM_FILEWIN) {
          n = asfilewin(it)->filetype == 1 ? 1 : asfilewin(it)->filenum;
        }
        if (n > highest) highest = n;
      },
      [](int cls) { return cls < 13 || cls > 1999 || cls == 1000; });
  return highest;
}

// Returns the first problem in the order 1 to 4, or 0 if there is none.
int icheckreportfilenumbers_impl(zdoc_tag* doc) {
  if (highestfilenumber(doc) == 0) return 0;
  int kinds[100] = {};
  bool conflict = false, kind4off1 = false, kind1 = false, kind1on1 = false;
  bool fieldsover = false, field101 = false;
  walkdocitems(
      doc,
      [&](zitem* it) {
        if (it->type == ITEM_TEXT) {
          const int f = astext(it)->filenum;
          if (f > 100) {
            fieldsover = true;
            if (f == 101) field101 = true;
          }
          return;
        }
        if (it->type != ITEM_FILEWIN) return;
        const int kind = asfilewin(it)->filetype, num = asfilewin(it)->filenum;
        if (kind == 5) return;
        if (kind == 1) {
          kind1 = true;
          if (num == 1) kind1on1 = true;
          return;
        }
        if (kind == 4 && num != 1) kind4off1 = true;
        // Guards the table index; a kind 4 window numbered 150 has already been noted above and
        // still gives 2.
        if (num < 0 || num >= 100) return;
        int& first = kinds[num];
        if (first == 0) {
          first = kind;
          return;
        }
        if (first == kind) return;
        const bool printed = (first == 2 && kind == 3) || (first == 3 && kind == 2);
        // On number 1 alone, kind 6 may share with kind 2 or 3; on number 5 the same pair is a
        // conflict.
        const bool onfirst =
            num == 1 && (((first == 2 || first == 3) && kind == 6) || (first == 6 && (kind == 2 || kind == 3)));
        if (!printed && !onfirst) conflict = true;
      },
      always);
  if (conflict) return 1;
  if (kind4off1) return 2;
  if (kind1 && !kind1on1) return 3;
  if (fieldsover && !field101) return 4;
  return 0;
}
