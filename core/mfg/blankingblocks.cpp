// The blanking blocks of the male stripping board gathered into their own
// sub-sections before a design is written for an older file version.
#include "core/mfg/blankingblocks.h"

#include <vector>

#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int16_t kBlockRule = 184;
constexpr int16_t kBlockClass = 950;

void groupin(zdoc_tag* doc, zitemtree* section, int* made) {
  // A block made before is one already.
  if (section->header != nullptr && section->header->classcode == kBlockClass) return;
  std::vector<zitemtree*> subs;
  std::vector<int> numbers;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i != nullptr && i->type == ITEM_LINE && static_cast<const zitemhdr*>(i)->typecode == kBlockRule)
        numbers.push_back(n->firstnum);
      return;
    }
    if (n->header != nullptr && n->header->placement == nullptr && n->kind != TREE_INCLUDE) subs.push_back(n);
  });
  for (zitemtree* s : subs) groupin(doc, s, made);
  if (numbers.empty()) return;
  zitem* copies = nullptr;
  zitem* tail = nullptr;
  for (int number : numbers) {
    zitemtree* leaf = nullptr;
    finditembynum(section, number, &leaf);
    if (leaf == nullptr || leaf->item == nullptr) continue;
    zitem* c = icopyitem_impl(leaf->item);
    c->next = nullptr;
    appenditemtail(c, &copies, &tail);
    deleteitembynum(section, number);
  }
  zitemtree* tree = nullptr;
  treefromchain(doc, copies, &tree);
  if (tree == nullptr) return;
  char name[16];
  splitsectionname("BLK", numbers.front(), name, sizeof name);
  addsectionnode(tree, name, numbers.front(), section);
  zitemtree* block = nullptr;
  finditembynum(section, numbers.front(), &block);
  if (block != nullptr && block->header != nullptr) block->header->classcode = kBlockClass;
  ++*made;
}

}  // namespace

int groupblankingblocks(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zenviron board{};
  if (igetsecenv_impl(doc, ":MSTRIP", &board) == 0 || board.node == nullptr) {
    clearmsg();
    return 0;
  }
  int made = 0;
  groupin(doc, board.node, &made);
  return made;
}
