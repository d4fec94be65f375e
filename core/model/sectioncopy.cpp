/*
 * Walks a section item by item or number by number and builds, replaces, maps or measures what it
 * finds. Copying walks start through copysearch, which hands out item copies with a start and an
 * end marker around each sub-section, and a running current node follows those markers down and
 * up. In-place changes go through eachnumber, which finds children by item number. An item handed
 * out by a search belongs to the loop, which either deletes it or passes it on to a node or a
 * list, and a search still open after its loop must be closed with endsearch.
 */
#include "core/model/sectioncopy.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

// One tolerance serves the window searches, the box test in apart and the arc test in
// rightmostpointofitem, so a change here moves all three.
constexpr float kTol = 0.005f;
// Items shorter than this compete for the rightmost point only when they
// lie clearly further right.
constexpr float kShortItem = 0.022f;
constexpr float kNoPoint = -1e10f;

// Decided by the placement in the header and not by the node's kind; a null node or a leaf without
// header gives false.
bool isinclude(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->header->placement != nullptr; }

// A window search of the section in the current document handing out copies.
zsearch* copysearch(zdoc_tag* doc, zitemtree* section, const zseldata* filter, const ztransform_tag* t) {
  zenviron env;
  initenviron(doc, section, &env);
  // Stays null unless the start sets it, which is why the callers loop on s rather than assume a
  // search. A null transform is replaced by the identity.
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, filter, 0, t != nullptr ? t : &identitytrans, 1, &s);
  return s;
}

// The node of an item number in a section, and the numbers in order.
template <typename F>
void eachnumber(zitemtree* section, F body) {
  // The next child is looked up by number after body has run, not through a link in the node, so
  // body may delete the node it was given. simplifysectionnesting and removenestedcode99 rely on
  // this.
  int n = 0;
  nextitemnum(section, 1, &n);
  while (n <= kMaxItemNumber) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    const int current = n;
    if (node != nullptr) body(current, node);
    nextitemnumafter(section, current, &n);
  }
}

// Only the name, class and stroke are taken over. Placement and parent node are left alone, so the
// new header does not point into the source's tree.
void copyheader(const zsechead* from, zsechead* to) {
  std::memcpy(to->name, from->name, sizeof to->name);
  to->classcode = from->classcode;
  to->stroke = from->stroke;
  to->strokewidth = from->strokewidth;
}

zitem* transformedcopy(const zitem* item, const ztransform_tag* t) {
  zitem* copy = icopyitem_impl(item);
  // The copy must stand alone, since the callers hand it on as a single item and not as the head
  // of a list.
  copy->next = nullptr;
  if (t != nullptr) itranspitem_impl(t, copy);
  return copy;
}

// A copy of an include node: the same document placed by the placement
// mapped by the transform (one more use of the document).
zitemtree* duplicateinclude(const zitemtree* node, const ztransform_tag* t) {
  // The copy goes by way of a section item: the placement is mapped on that item before the node
  // is built from it, so the source node's own placement is not changed. The item is still owned
  // here afterwards and is deleted.
  zitem* ref = sectionitemfromnode(node);
  zsectionitem* si = assection(ref);
  if (t != nullptr) iaddtrans_impl(si->placement, *t, &si->placement);
  zitemtree* copy = addincludenode(ref, node->header->placement->document, nullptr);
  ideleteitem_impl(&ref);
  copy->header->stroke = node->header->stroke;
  copy->header->strokewidth = node->header->strokewidth;
  return copy;
}

// The upper limit differs by use: with 2000 a section of class 2000 is not simplified inside,
// while with 1999 the same class may still be absorbed by its parent.
bool protectedclass(int cls, int top) {
  return cls == 903 || (cls >= 907 && cls <= 909) || cls == 991 || cls == 992 || (cls >= 1001 && cls <= top);
}

// A section counts as filled by its left child alone, so a lone child has to hang on the left, as
// movecontentinto places it.
bool hascontent(const zitemtree* n) { return n->kind == TREE_LEAF || n->left != nullptr || isinclude(n); }

bool apart(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin > b.xmax + kTol || b.xmin > a.xmax + kTol || a.ymin > b.ymax + kTol || b.ymin > a.ymax + kTol;
}

// Leaves other than lines and arcs never cross anything here. Only the number of intersections
// counts; the points are dropped.
bool leavescross(const zitemtree* a, const zitemtree* b) {
  if (a->item == nullptr || b->item == nullptr || a->item->type != ITEM_LINE || b->item->type != ITEM_LINE)
    return false;
  int16_t n = 0;
  zcoord_tag p1, p2;
  iintersect_impl(&asline(a->item)->geom, &asline(b->item)->geom, &n, &p1, &p2);
  return n >= 1;
}

bool crossing(const zitemtree* a, const zitemtree* b) {
  // Includes are not entered, and a node with an unset extent ends its branch. The box test prunes
  // whole subtrees, so the result depends on each node's extent covering what lies below it.
  if (a == nullptr || b == nullptr || isinclude(a) || isinclude(b)) return false;
  if (a->extent.xmin >= UNSETEXTENT || b->extent.xmin >= UNSETEXTENT || apart(a->extent, b->extent)) return false;
  const bool aleaf = a->kind == TREE_LEAF, bleaf = b->kind == TREE_LEAF;
  if (aleaf && bleaf) return leavescross(a, b);
  // Descend the larger side first so that both shrink together.
  const float sa = (a->extent.xmax - a->extent.xmin) + (a->extent.ymax - a->extent.ymin);
  // Size is width plus height: a box of 4 by 1 (5) is split before one of 2 by 2 (4). When a is a
  // leaf, b cannot be one here, so the last line always has children to descend to.
  const float sb = (b->extent.xmax - b->extent.xmin) + (b->extent.ymax - b->extent.ymin);
  if (!aleaf && (bleaf || sa >= sb)) return crossing(a->left, b) || crossing(a->right, b);
  return crossing(a, b->left) || crossing(a, b->right);
}

// A competitor for the rightmost point of a section.
struct zrightmost {
  zcoord_tag point{kNoPoint, 0.0f};
  zgeomline geom{};
  bool found = false;
  // Only a strictly greater x replaces the leader, so among equal points the first one offered
  // stays.
  void offer(const zitem* line) {
    zcoord_tag p;
    zgeomline g;
    rightmostpointofitem(line, &p, &g);
    if (!found || p.x > point.x) {
      point = p;
      geom = g;
      found = true;
    }
  }
};

// Long and short items are ranked separately and compared only at the end; a length equal to the
// limit counts as short.
void offerline(const zitem* line, zrightmost* longs, zrightmost* shorts) {
  (asline(line)->geom.length > kShortItem ? longs : shorts)->offer(line);
}

}  // namespace

// --- Copying and grafting -------------------------------------------------------

void graftsection(zitemtree* source, zitemtree* target) {
  if (source == nullptr || target == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  // The target is emptied before the source is read, so the source must be neither the target nor
  // a part of it.
  cleartreenode(target);
  clearextent(&target->extent);
  zsearch* s = copysearch(doc, source, nullptr, &identitytrans);
  zitemtree* current = target;
  int depth = 0;  // sections open below the source
  bool first = true;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      // The first marker is the source itself, whose content goes straight into the target, so it
      // is dropped without raising depth. For a source holding one sub-section the depth runs 0,
      // 1, 0, and the source's own end marker then arrives at depth 0 and is ignored.
      if (first) {
        first = false;
        ideleteitem_impl(&item);
        continue;
      }
      // An include keeps its placement; the walk does not copy its content.
      if (assection(item)->include) skipsearchnode(s);
      zitemtree* node = nullptr;
      additemnode(doc, item, current, &node);
      if (node != nullptr) current = node;
      ++depth;
      continue;
    }
    if (item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      if (depth > 0) {
        --depth;
        if (current->header != nullptr && current->header->parentnode != nullptr) current = current->header->parentnode;
      }
      continue;
    }
    additemnode(doc, item, current, nullptr);
  }
  if (s != nullptr) endsearch(&s);
}

zitemtree* duplicatetree(zitemtree* node, const ztransform_tag* t) {
  if (node == nullptr) return nullptr;
  zdoc_tag* doc = getcurdoc();
  if (node->kind == TREE_LEAF) {
    if (node->item == nullptr) return nullptr;
    zitem* copy = transformedcopy(node->item, t);
    zitemtree* leaf = makeitemnode(doc, &copy);
    return leaf;
  }
  if (isinclude(node)) return duplicateinclude(node, t);
  zitemtree* copy = newtreenode();
  copy->kind = TREE_SECTION;
  copy->header = newsechead();
  if (node->header != nullptr) copyheader(node->header, copy->header);
  copy->firstnum = node->firstnum;
  copy->lastnum = node->lastnum;
  // Includes are joined with their number set on the node, other sub-sections are added by name
  // and number, and leaves go in as mapped copies. A sub-section that yields no copy is left out.
  eachnumber(node, [&](int number, zitemtree* child) {
    if (child->header != nullptr) {
      zitemtree* sub = duplicatetree(child, t);
      if (sub == nullptr) return;
      if (isinclude(sub)) {
        sub->firstnum = sub->lastnum = static_cast<int16_t>(number);
        ijointree_impl(sub, copy);
      } else {
        // Ten characters are copied into eleven bytes so that the text passed on is terminated
        // whatever the header holds.
        char name[11];
        std::memcpy(name, child->header->name, 10);
        name[10] = '\0';
        addsectionnode(sub, name, number, copy);
        // The header's name is written again from the source, so the copy bears the same name even
        // if adding the node stored a different one.
        std::memcpy(sub->header->name, child->header->name, sizeof sub->header->name);
      }
      return;
    }
    if (child->kind == TREE_LEAF && child->item != nullptr)
      additemnode(doc, transformedcopy(child->item, t), copy, nullptr);
  });
  return copy;
}

zitemtree* copydocumenttree(zdoc_tag* doc, const ztransform_tag* t) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zsearch* s = copysearch(doc, doc->rootsection, nullptr, t);
  zitemtree* root = nullptr;
  zitemtree* current = nullptr;
  struct open {
    int number;
    int added;
  };
  // Each open section remembers its number and the item count at its start. If the count is the
  // same at its end marker, nothing was added in it or below it: opened at 2 and closed at 2, it
  // is deleted from its parent. Empty children go first, as they close first.
  std::vector<open> stack;
  int added = 0;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    switch (item->type) {
      case ITEM_CONLINE:
      case ITEM_MASK:
        ideleteitem_impl(&item);
        break;
      case ITEM_SECTION: {
        zsectionitem* si = assection(item);
        // Read while the item is still owned here; the item is handed over to the tree just below.
        const int number = si->itemnum;
        if (si->include) {
          // The copy holds no includes: the walk does not enter one, and the
          // plain section standing for it stays empty and goes.
          skipsearchnode(s);
          si->include = 0;
          si->u.sub.strokecode = 0;
          si->u.sub.strokewidth = 0.0f;
        }
        zitemtree* node = nullptr;
        if (root == nullptr) {
          node = makeitemnode(doc, &item);
          root = node;
        } else {
          additemnode(doc, item, current, &node);
        }
        stack.push_back({number, added});
        current = node;
        break;
      }
      case ITEM_SECEND: {
        ideleteitem_impl(&item);
        if (stack.empty()) break;
        const open closed = stack.back();
        stack.pop_back();
        zitemtree* parent =
            current != nullptr && current->header != nullptr ? current->header->parentnode : nullptr;
        if (added == closed.added && parent != nullptr) deleteitembynum(parent, closed.number);
        if (parent != nullptr) current = parent;
        break;
      }
      default:
        // Without an open section there is no node to take the item, so it is dropped.
        if (current == nullptr) {
          ideleteitem_impl(&item);
          break;
        }
        additemnode(doc, item, current, nullptr);
        ++added;
        break;
    }
  }
  if (s != nullptr) endsearch(&s);
  // The root has no parent from which its end marker could delete it, so a tree without items is
  // released here.
  if (added == 0 && root != nullptr) ideletetree_impl(&root);
  return root;
}

// Arcs come along as line items with a radius. Markers and other kinds are deleted, and the chain
// returned is the caller's to release.
zitem* sectionlinechain(zitemtree* section) {
  zsearch* s = copysearch(getcurdoc(), section, nullptr, &identitytrans);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER)
      appenditemtail(item, &head, &tail);
    else
      ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  return head;
}

// --- Replacing and transforming ---------------------------------------------------

void replaceitem(zitem* item, const zenviron* env) {
  if (item == nullptr || env == nullptr || env->node == nullptr) return;
  zitemtree* section = env->node;
  const int number = getitemnumber(item);
  zitemtree* old = nullptr;
  finditembynum(section, number, &old);
  if (isinclude(old)) {
    // The document stays loaded while its include node goes.
    zdoc_tag* placed = old->header->placement->document;
    // The extra use is held only across the release of the node, so that dropping the node's own
    // use cannot bring the count to zero.
    if (placed != nullptr) ++placed->usecount;
    unlinktreenode(old);
    freeleafnode(&old);
    if (placed != nullptr) --placed->usecount;
    old = nullptr;
  }
  // The item comes in top-level coordinates while the section stores its own, so the environment's
  // transform has to be undone before the item is stored.
  if (env->hastransform) {
    if (item->type == ITEM_LINE) {
      untransline(&env->transform, asline(item));
    } else {
      const ztransform_tag& t = env->transform;
      ztransform_tag inverse;
      inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
      itranspitem_impl(&inverse, item);
    }
  }
  // Noted before the item is handed to makeitemnode, after which it belongs to the node.
  const bool section_item = item->type == ITEM_SECTION;
  item->next = nullptr;
  zitem* slot = item;
  zitemtree* node = makeitemnode(env->document, &slot);
  // Swapping the items leaves the leaf's links untouched, so the tree needs no unlinking or
  // joining. The extent must move with the item, and the ancestors are then updated from it.
  if (old != nullptr && old->kind == TREE_LEAF && !section_item) {
    // The leaf keeps its place and takes the new item; the old item leaves
    // with the temporary node.
    zitem* previous = old->item;
    old->item = node->item;
    old->extent = node->extent;
    old->hasconstr = node->hasconstr;
    node->item = previous;
    freeleafnode(&node);
    updateancestors(old);
    return;
  }
  // A section on either side cannot be swapped into a leaf, so the old node leaves with all below
  // it and the new one is joined afresh.
  if (old != nullptr) {
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  ijointree_impl(node, section);
}

void transformsectionitems(zdoc_tag* doc, const ztransform_tag* t, zitemtree* section) {
  zsearch* s = copysearch(doc, section, nullptr, t);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    // Only the items are replaced; the section nodes stay, so the markers are of no use here.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      continue;
    }
    zenviron env;
    // The search's environment tells in which section the item just handed out lies, and
    // replaceitem looks up the number there.
    icopyenviron_impl(&s->environment, &env);
    replaceitem(item, &env);
  }
  if (s != nullptr) endsearch(&s);
}

int transformsectiontree(const ztransform_tag* t, zitemtree* section) {
  if (t == nullptr || section == nullptr) return kNoItemAbove;
  eachnumber(section, [&](int, zitemtree* node) {
    if (isinclude(node)) {
      // Only the placement is mapped, not the document's items, since other includes may place the
      // same document.
      zplacement* p = node->header->placement;
      iaddtrans_impl(p->transform, *t, &p->transform);
      includeextent(p->document, node, p);
    } else if (node->header != nullptr) {
      transformsectiontree(t, node);
    } else if (node->kind == TREE_LEAF && node->item != nullptr) {
      itranspitem_impl(t, node->item);
      if (node->item->type == ITEM_LINE)
        segmentextent(&asline(node->item)->geom, &node->extent);
      else if (!node->hasconstr)
        itemextent(nullptr, node->item, 1, &node->extent);
    }
    // Runs after the child's own subtree has been mapped, so the ancestors take up extents that
    // are already new.
    updateancestors(node);
  });
  return kNoItemAbove;
}

void movecontentinto(zitemtree* node, zitemtree* target) {
  if (node == nullptr || target == nullptr) return;
  // The target's child links are simply overwritten below, so the caller must have detached or
  // released its old content first.
  touchtreenode(target);
  if (node->kind == TREE_LEAF) {
    target->left = node;
    target->right = nullptr;
    node->parent = target;
    return;
  }
  // The children move and the emptied node is given up with its header; the caller must not use
  // node afterwards. A leaf, in contrast, is hung in whole and lives on.
  target->left = node->left;
  target->right = node->right;
  node->left = node->right = nullptr;
  for (zitemtree* c : {target->left, target->right}) {
    if (c == nullptr) continue;
    c->parent = target;
    // Sub-sections keep a parent node in their header as well as the tree link, and both must
    // point to the target before the old node goes.
    setsubsectionparents(c, target);
  }
  if (node->header != nullptr) freesechead(node->header);
  node->header = nullptr;
  pooltreenode(&node);
}

// --- Restructuring ----------------------------------------------------------------

void nodesfrommarkedlist(zitemtree* section, zitem* list) { nodesfrommarkedlist(section, list, nullptr); }

void nodesfrommarkedlist(zitemtree* section, zitem* list, const std::function<void(zitem*, int)>& prepare) {
  zdoc_tag* doc = getcurdoc();
  int depth = 0;
  zitemtree* current = section;
  // A section that holds nothing yet (one this list makes, or an empty
  // target) takes its run of leaves in one balanced build instead of an
  // insertion each; a sub-section's name is made unique only against what is
  // already in the tree, so the run is built before one comes.
  auto empty = [](const zitemtree* n) {
    return n != nullptr && n->kind != TREE_LEAF && n->kind != TREE_INCLUDE && n->left == nullptr &&
           n->right == nullptr;
  };
  bool fresh = empty(current);
  std::vector<zitemtree*> run;
  auto flush = [&]() {
    if (!run.empty()) {
      // The balanced build is tried only for a section with no children; if it declines, the
      // leaves are joined one at a time.
      if (!fresh || !buildsectioncontent(current, run.data(), static_cast<int>(run.size())))
        for (zitemtree* n : run) ijointree_impl(n, current);
      if (doc != nullptr) doc->tempitems = 0;
      run.clear();
    }
    // Cleared even when the run was empty, because a flush comes before a sub-section or image is
    // added or the section is left. Going back up to a parent is therefore never treated as fresh.
    fresh = false;
  };
  while (list != nullptr) {
    zitem* item = list;
    // The next link is taken first, since the item is cut loose here and then deleted or given to
    // the tree.
    list = list->next;
    item->next = nullptr;
    // Runs before depth is raised, so a section item gets the depth of its parent: for line,
    // section, line, end the depths handed out are 0, 0 and 1.
    if (prepare && item->type != ITEM_SECEND) prepare(item, depth);
    if (item->type == ITEM_SECTION) {
      ++depth;
      flush();
      zsectionitem* si = assection(item);
      if (!si->include) {
        clearextent(&si->extent);
        zenviron env;
        initenviron(doc, current, &env);
        uniquesectionname(2, &env, si->name);
      }
      zitemtree* node = nullptr;
      additemnode(doc, item, current, &node);
      if (node != nullptr) {
        current = node;
        fresh = empty(current);
      }
    } else if (item->type == ITEM_SECEND) {
      --depth;
      flush();
      ideleteitem_impl(&item);
      if (current != section && current->header != nullptr && current->header->parentnode != nullptr)
        current = current->header->parentnode;
    } else if (item->type == ITEM_IMAGE) {
      // An image of an image section takes that section's extent as it is.
      flush();
      additemnode(doc, item, current, nullptr);
    } else {
      zitem* slot = item;
      run.push_back(makeitemnode(doc, &slot));
    }
  }
  // The last run has no marker after it and would otherwise never reach the tree.
  flush();
}

void simplifysectionnesting(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF || isinclude(section)) return;
  int plain = 0;
  int kept = 0;
  zitemtree* lone = nullptr;
  eachnumber(section, [&](int number, zitemtree* node) {
    if (node->header == nullptr) {
      ++plain;
      return;
    }
    if (isinclude(node)) {
      ++kept;
      lone = node;
      return;
    }
    // Inner sections are simplified first, so a chain of single sections folds up from the bottom.
    // Protected classes are not entered but still count as content.
    if (!isextentempty(&node->extent) && !protectedclass(node->header->classcode, 2000))
      simplifysectionnesting(node);
    // Extent and content are looked at again because the call above may have removed everything in
    // the node.
    if (!isextentempty(&node->extent) && hascontent(node)) {
      ++kept;
      lone = node;
    } else {
      deleteitembynum(section, number);
    }
  });
  // Absorbing needs exactly one remaining sub-section and no item directly in the section;
  // otherwise the two contents would mix.
  if (plain != 0 || kept != 1 || lone == nullptr || section->header == nullptr) return;
  zsechead* s = section->header;
  zsechead* t = lone->header;
  const bool both991 = s->classcode == kSectionClassOwnExtent && t->classcode == kSectionClassOwnExtent;
  // The inner section stays separate when its name starts with LYR, its class is protected or the
  // outer class is 100 to 1999, unless both have the own-extent class.
  if (!both991 && (std::memcmp(t->name, "LYR", 3) == 0 || protectedclass(t->classcode, 1999) ||
                   (s->classcode >= 100 && s->classcode <= 1999)))
    return;
  // An include stays: absorbing it would drop its placement and release its
  // document.
  if (isinclude(lone)) return;
  // The absorbed section's class and stroke win: a class 0 section around a class 5 one ends up as
  // class 5 with the inner stroke.
  if (t->classcode != kSectionClassOwnExtent) {
    s->classcode = t->classcode;
    s->stroke = t->stroke;
    s->strokewidth = t->strokewidth;
  }
  // The links between the two are cut first, as movecontentinto overwrites the section's children
  // and gives up the inner node.
  section->left = section->right = nullptr;
  lone->parent = nullptr;
  movecontentinto(lone, section);
  fixtreeparents(section);
}

void removenestedcode99(zitemtree* section, int depth) {
  if (section == nullptr) return;
  eachnumber(section, [&](int number, zitemtree* node) {
    if (node->header == nullptr || isinclude(node)) return;
    if (node->header->classcode == 99) {
      // The depth counts every level passed, whatever its class. Starting from 0, a class 99
      // section directly below is kept as class 0, and one met further down is deleted with its
      // content.
      if (depth <= 0) {
        node->header->classcode = 0;
        removenestedcode99(node, depth + 1);
      } else {
        deleteitembynum(section, number);
      }
      return;
    }
    removenestedcode99(node, depth + 1);
  });
}

// --- Geometric queries ------------------------------------------------------------

bool treesintersect(const zitemtree* a, const zitemtree* b) { return crossing(a, b); }

void rightmostpointofitem(const zitem* line, zcoord_tag* point, zgeomline* geom) {
  const zgeomline& g = asline(line)->geom;
  *geom = g;
  *point = g.endx > g.startx ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  // An arc may bulge past both ends. From (2,0) to (2,2) around (2,1) with radius 1 on the right
  // side, the ends give x = 2 but the extent reaches 3, so the point becomes (3,1).
  if (g.radius > 0.0f) {
    zsize_tag e;
    segmentextent(&g, &e);
    if (e.xmax > point->x + kTol) *point = zcoord_tag{g.centrex + g.radius, g.centrey};
  }
}

int rightmostpointoftree(const zitemtree* tree, zcoord_tag* point, zgeomline* geom) {
  const zitemtree* n = tree;
  // Follows the single path of the greater right edge, taking the right child on a tie, and reads
  // only the extents on its way down.
  while (n != nullptr && n->kind != TREE_LEAF && !isinclude(n)) {
    const zitemtree* l = n->left;
    const zitemtree* r = n->right;
    if (l == nullptr || r == nullptr) {
      n = l != nullptr ? l : r;
      continue;
    }
    n = l->extent.xmax > r->extent.xmax ? l : r;
  }
  // The path must end in a line or arc leaf; otherwise only x is set, and y and geom keep what the
  // caller had in them.
  if (n == nullptr || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) {
    point->x = kNoPoint;
    return 0;
  }
  rightmostpointofitem(n->item, point, geom);
  return 1;
}

void rightmostpointofsection(zitemtree* section, zcoord_tag* point, zgeomline* geom) {
  point->x = kNoPoint;
  zdoc_tag* doc = getcurdoc();
  zseldata filter;
  iinitseldata_impl(&filter);
  // All flags are cleared first so that only straight lines, arcs and Beziers pass the search.
  clearselflags(&filter);
  filter.kindflags[SELF_STRAIGHT] = filter.kindflags[SELF_ARC] = filter.kindflags[SELF_BEZIER] = 1;
  filter.graphicsmode = 2;
  zsearch* s = copysearch(doc, section, &filter, &identitytrans);
  zrightmost longs, shorts;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) {
      offerline(item, &longs, &shorts);
    } else if (item->type == ITEM_BEZIER) {
      zsize_tag e;
      iitemextent_impl(item, &e);
      // Expanding a Bezier is costly, so it is done only if its extent reaches past the best long
      // item. The short items are left out of this bound because they may still lose at the end.
      const float best = longs.found ? longs.point.x : kNoPoint;
      if (e.xmax > best) {
        zitem* pieces = icopyitem_impl(item);
        pieces->next = nullptr;
        expandbeziers(doc, &pieces);
        for (zitem* p = pieces; p != nullptr && msgok(); p = p->next)
          if (p->type == ITEM_LINE) offerline(p, &longs, &shorts);
        idelitemlist_impl(&pieces);
        // A pending message ends the walk, but the best point found so far is still returned.
        if (!msgok()) {
          ideleteitem_impl(&item);
          endsearch(&s);
          break;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  idelseldata_impl(&filter);
  const zrightmost* best = &longs;
  // With the best long item at x = 10.000, a short one at 10.020 loses and one at 10.030 wins.
  // Without any long item the best short one is taken.
  if (shorts.found && (!longs.found || shorts.point.x > longs.point.x + kShortItem)) best = &shorts;
  // Nothing was found: x keeps the value set at the start and geom is not written.
  if (!best->found) return;
  *point = best->point;
  *geom = best->geom;
}
