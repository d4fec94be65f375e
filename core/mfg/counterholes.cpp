/*
 * Gathers closed loops from the filtered lines of one section, and counts the sections of a class
 * code that a view shows. For the loops, passing lines are copied out of the section tree, a
 * temporary tree is built from the copies, and the loop gathering runs on that tree, so the source
 * items stay in place. The count reads node numbers and headers and copies nothing.
 */
#include "core/mfg/counterholes.h"

#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"

namespace {

void passinglines(zdoc_tag* doc, zitemtree* n, const zseldata* filter, zitem** out, zitem** tail) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    zitem* it = n->item;
    if (it == nullptr || it->type != ITEM_LINE || !itempassesselfilter(doc, *filter, it)) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, out, tail);
    return;
  }
  // A section whose class fails is skipped with its whole subtree. A header without a parent node
  // is walked into without the class check.
  if (n->header != nullptr && n->header->parentnode != nullptr && !sectionclasspasses(filter, n)) return;
  passinglines(doc, n->left, filter, out, tail);
  passinglines(doc, n->right, filter, out, tail);
}

}  // namespace

zholesec* holeloops(zdoc_tag* doc, zitemtree* section, const zseldata* filter) {
  if (doc == nullptr || section == nullptr || filter == nullptr) return nullptr;
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  passinglines(doc, section, filter, &lines, &tail);
  if (lines == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, lines, 0, &tree);
  zholesec* loops = tree != nullptr ? gatherloops(doc, tree, filter) : nullptr;
  // Deleted only after gatherloops has read it; the line copies went into this tree above.
  ideletetree_impl(&tree);
  return loops;
}

int hascounterlayers(zdoc_tag* doc, zview_tag* view, int code) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  // A layer counts only when the view shows it: its number among the view
  // filter's item numbers.
  auto shown = [view](const zitemtree* n) { return view == nullptr || selitemsallow(&view->viewfilter, n->firstnum); };
  if (doc->docmode == 3 || doc->docmode == 6) {
    // A layout's counter layers are those of its one-ups.
    const zitemtree* l1 = findsection(doc, doc->rootsection, "L1");
    // A missing layer is an ordinary answer of 0 here, so no message from the lookup is left
    // standing.
    clearmsg();
    return l1 != nullptr && shown(l1) ? 1 : 0;
  }
  int count = 0;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr || n->kind == TREE_INCLUDE) return;
    if (n->firstnum >= 101 && n->firstnum <= 10100 && n->header->classcode == code && shown(n)) ++count;
  });
  return count;
}
