// Small section-tree helpers the stripping board repairs share.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace boardbits {

inline bool issection(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE; }

inline bool namestarts(const zitemtree* n, const char* prefix) {
  return issection(n) && std::strncmp(n->header->name, prefix, std::strlen(prefix)) == 0;
}

inline bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }

inline int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

// Copies of every item below the node (nested sections flattened, placed
// designs left out), in tree order.
inline void copyleaves(const zitemtree* node, zitem** head, zitem** tail) {
  if (node == nullptr || node->kind == TREE_INCLUDE) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type != ITEM_SECEND) appenditemtail(icopyitem_impl(node->item), head, tail);
    return;
  }
  copyleaves(node->left, head, tail);
  copyleaves(node->right, head, tail);
}

inline zitem* copyofsection(const zitemtree* section) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (section != nullptr) {
    copyleaves(section->left, &head, &tail);
    copyleaves(section->right, &head, &tail);
  }
  return head;
}

inline std::vector<int> entrynumbers(zitemtree* section) {
  std::vector<int> numbers;
  foreachsectionentry(section, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
  return numbers;
}

inline zitemtree* entry(zitemtree* section, int number) {
  zitemtree* n = nullptr;
  finditembynum(section, number, &n);
  return n;
}

// Detached from its parent; a sibling that unlinking folds into the parent
// node keeps its number, so callers find entries again by number.
inline zitemtree* detach(zitemtree* section, int number) {
  zitemtree* n = nullptr;
  unlinkitembynum(section, number, &n);
  return n;
}

}  // namespace boardbits
