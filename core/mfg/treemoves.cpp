// Moving section tree contents by relinking.
#include "core/mfg/treemoves.h"

#include "core/model/extent.h"
#include "core/model/sectiontree.h"

void reparentsubtree(zitemtree* node, zitemtree* subtree) { setsubsectionparents(subtree, node); }

void moveitemtree(zitemtree* source, zitemtree* target) {
  // The same node on both sides must stop here, because the clearing that follows would free the
  // very content to be moved.
  if (source == nullptr || target == nullptr || source == target) return;
  cleartreenode(target);
  if (source->kind == TREE_LEAF) {
    // A lone item moves as a leaf of its own.
    zitemtree* leaf = newtreenode();
    *leaf = *source;
    // The struct copy also brought along the source's own header and parent, which do not belong
    // to the moved leaf.
    leaf->header = nullptr;
    leaf->parent = target;
    target->left = leaf;
    target->right = nullptr;
    // The item now belongs to the new leaf; a pointer left here would give it two owners.
    source->item = nullptr;
    source->kind = TREE_INNER;
  } else {
    target->left = source->left;
    target->right = source->right;
    if (target->left != nullptr) target->left->parent = target;
    if (target->right != nullptr) target->right->parent = target;
  }
  source->left = nullptr;
  source->right = nullptr;
  // A target without a header takes the source's number range, and becomes TREE_SECTION as soon as
  // one child is of that kind or above.
  if (target->header == nullptr) {
    target->kind = TREE_INNER;
    target->firstnum = source->firstnum;
    target->lastnum = source->lastnum;
    if (target->left != nullptr && target->left->kind >= TREE_SECTION) target->kind = TREE_SECTION;
    if (target->right != nullptr && target->right->kind >= TREE_SECTION) target->kind = TREE_SECTION;
  } else {
    target->kind = TREE_SECTION;
    reparentsubtree(target, target->left);
    reparentsubtree(target, target->right);
  }
  target->extent = source->extent;
  target->hasconstr = source->hasconstr;
  updateancestors(target);
  clearextent(&source->extent);
  source->hasconstr = 0;
  // The source lost its content: what was recorded of it must see an edit.
  touchtreenode(source);
}
