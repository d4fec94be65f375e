// Questions about the layout of one-ups: its extent, the design or section
// under a point, the nearest die point; the crossing of two section trees
// and the closing of a part's dimension.
#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstring>

#include "core/geom/congruence.h"
#include "core/geom/intersect.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

// The closing tolerance handed to the loop former, far wider than kOnLine, which decides whether
// points and boxes touch.
constexpr float kLoopTolerance = 3.175f;
constexpr float kOnLine = 0.005f;

// A point on a loop's outline counts as enclosed.
bool holds(zitemtree* tree, zcoord_tag p) { return tree != nullptr && pointinloop(&p, tree, kOnLine) < 2; }

}  // namespace

// The box is emptied first, so on a return of 0 the caller holds an empty extent and not old
// values.
int GetLayoutSize(zdoc_tag* doc, zsize_tag* box) {
  if (box == nullptr) return 0;
  clearextent(box);
  zitem* items = CollectLayoutItems(doc);
  if (items == nullptr) return 0;
  itemlistextent(items, box);
  idelitemlist_impl(&items);
  return 1;
}

int NearPtToLayout(zdoc_tag* doc, zcoord_tag point, zcoord_tag& nearest) {
  zitem* items = CollectLayoutItems(doc);
  // With no layout items nearest keeps whatever the caller had in it, so the return value must be
  // checked first.
  if (items == nullptr) return 0;
  float position = 0;
  const zitem* hit = nearestlinepos(items, point, &nearest, &position);
  idelitemlist_impl(&items);
  return hit != nullptr ? 1 : 0;
}

// Returns a new list of records, each with its own item copies, which the caller frees with
// CleanUpHoleSecStruct_impl. count may be null and is 0 when nothing is formed.
zholesec* FormDesignLoops(zdoc_tag* doc, float tolerance, int include, const zitem* extra, int16_t* count) {
  if (count != nullptr) *count = 0;
  if (doc == nullptr) return nullptr;
  // The design loops: the closed outlines the layout's die rules form.
  zitem* items = CollectSectionItems(doc, "L1", "1,19,99", "0..2,1000..", nullptr);
  // Extra lines join as copies set to rule 1, one of the rules collected above, so they can close
  // outlines while the caller's list stays as it was.
  if (include != 0 && extra != nullptr) {
    zitem* more = CopyLineItems(extra);
    for (zitem* i = more; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) static_cast<zlineitem*>(i)->typecode = 1;
    iappitemlist_impl(more, &items);
  }
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &tree);
  zholesec* loops = nullptr;
  if (tree != nullptr) {
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    int16_t formed = 0, stroke = 0;
    formloops(7, tolerance, &tree, &gaps, &gross, &net, &open, &loops, &formed, &stroke);
    idelitemlist_impl(&gaps);
    // The loop former gets the address of the tree and may change it, so the pointer is tested
    // again before the delete.
    if (tree != nullptr) ideletetree_impl(&tree);
  }
  // The loop former's order is its own: the designs are numbered in
  // reading order of the sheet, bottom row first, left to right.
  struct design {
    zsize_tag extent;
    zitem* items;
  };
  std::vector<design> designs;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* own = r->items;
    if (r->tree != nullptr) gettreeitems(r->tree, &own);
    // The items still belong to the loop records, which are freed after this pass, so each design
    // needs a copy of its own. Records without items are left out and take no number.
    zitem* copy = icopyitemlist_impl(own, nullptr);
    if (copy == nullptr) continue;
    zsize_tag box;
    itemlistextent(copy, &box);
    designs.push_back({box, copy});
  }
  CleanUpHoleSecStruct_impl(&loops);
  std::stable_sort(designs.begin(), designs.end(), [](const design& a, const design& b) {
    // Bottoms within 0.005 count as one row. Designs at ymin 0 and 0.003 are ordered by their left
    // edges, and the stable sort keeps the former's order where those agree too.
    if (std::fabs(a.extent.ymin - b.extent.ymin) > kOnLine) return a.extent.ymin < b.extent.ymin;
    return a.extent.xmin < b.extent.xmin - kOnLine;
  });
  zholesec* first = nullptr;
  zholesec** tail = &first;
  for (const design& d : designs) {
    zholesec* rec = nullptr;
    newloop(&rec);
    // The copies pass from the vector to the record here, so the vector has nothing to free.
    rec->items = d.items;
    rec->cls = 1;
    *tail = rec;
    tail = &rec->next;
  }
  if (count != nullptr) *count = static_cast<int16_t>(designs.size());
  clearmsg();
  return first;
}

// index is 1 for the first design in the reading order of FormDesignLoops, and 0 with a return of
// 0 when none encloses the point. Where designs overlap, the first one in that order wins.
int GetIndexOfEnclosingDesign(zdoc_tag* doc, zcoord_tag point, int& index) {
  index = 0;
  if (doc == nullptr) return 0;
  isetcurrdocview(doc, nullptr);
  zholesec* loops = FormDesignLoops(doc, kLoopTolerance, 0, nullptr, nullptr);
  int k = 0;
  for (zholesec* r = loops; r != nullptr && index == 0; r = r->next) {
    ++k;
    // The copy is needed because the tree built from it is deleted on each pass, while the record
    // keeps its items for the clean-up at the end.
    zitem* copy = icopyitemlist_impl(r->items, nullptr);
    zitemtree* loop = nullptr;
    buildlooptree(&copy, &loop);  // the tree owns the copies
    if (holds(loop, point)) index = k;
    if (loop != nullptr) ideletetree_impl(&loop);
  }
  CleanUpHoleSecStruct_impl(&loops);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return index > 0 ? 1 : 0;
}

// Goes through the entries by number and returns the first that holds the point. number is read
// from a name such as "N12", giving 12. With another kind of name it stays 0 although the section
// is still returned.
zitemtree* SubsectionAt(zitemtree* section, zcoord_tag point, int& number) {
  number = 0;
  if (section == nullptr) return nullptr;
  int n = 0;
  int next = 0;
  // The comma makes the lookup run before each test. The walk ends when no higher number is found
  // or the number passes kMaxItemNumber.
  while (nextitemnumafter(section, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr || !holds(node, point)) continue;
    if (node->header != nullptr) {
      char name[11];
      // The header name is taken as 10 bytes that may lack a terminator, so one is added before
      // scanning.
      std::memcpy(name, node->header->name, 10);
      name[10] = '\0';
      int k = 0;
      if (std::sscanf(name, "N%d", &k) == 1 && k >= 0) number = k;
    }
    clearmsg();
    return node;
  }
  clearmsg();
  return nullptr;
}

// A result of 0 covers a missing section, a point in no subsection, and a subsection whose name
// gives no number.
short FindIndexOfEnclosingLoop(zdoc_tag* doc, char* path, zcoord_tag point) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  int number = 0;
  SubsectionAt(s, point, number);
  return static_cast<short>(number);
}

// Only a missing section gives 0; a section without a dimension counts as done. The first
// dimension found is shortened to a length of 5, and its end b stays in place.
int CloseFirstDimension(zdoc_tag* doc, const char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  zdimitem* dim = nullptr;
  foreachsectionentry(s, [&](zitemtree* e) {
    if (dim == nullptr && e->kind == TREE_LEAF && e->item != nullptr && e->item->type >= ITEM_DIM1 &&
        e->item->type <= ITEM_DIM4)
      dim = static_cast<zdimitem*>(e->item);
  });
  if (dim == nullptr) return 1;
  zdimpoints& p = dim->pts;
  const float angle = std::atan2(p.b.y - p.a.y, p.b.x - p.a.x);
  // The steeper axis decides. With a at (0, 0) and b at (3, 40) the dimension counts as vertical
  // and a moves to (3, 45). The points g and h get the same step, and value is set to match.
  if (std::fabs(std::sin(angle)) >= std::fabs(std::cos(angle))) {
    p.a = {p.b.x, p.b.y + 5};
    p.g = {p.h.x, p.h.y + 5};
  } else {
    p.a = {p.b.x + 5, p.b.y};
    p.g = {p.h.x + 5, p.h.y};
  }
  dim->value = 5;
  return 1;
}

namespace {

// True when the boxes overlap or lie within 0.005 of each other. An xmax of 10 meets an xmin of
// 10.004 but not one of 10.006.
bool grown(const zsize_tag& a, const zsize_tag& b) {
  return !(a.xmax + kOnLine < b.xmin || b.xmax + kOnLine < a.xmin || a.ymax + kOnLine < b.ymin ||
           b.ymax + kOnLine < a.ymin);
}

// Two lines meet if they coincide within 0.1, overlap along their length, or intersect. Other item
// types do not count. With a rule of 0 or more both lines must have that rule; a negative one
// admits every line.
bool itemscross(const zitem* a, const zitem* b, int rule) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
  const auto* la = static_cast<const zlineitem*>(a);
  const auto* lb = static_cast<const zlineitem*>(b);
  if (rule >= 0 && (la->typecode != rule || lb->typecode != rule)) return false;
  if (sameitemtol(a, b, 0.1f)) return true;
  float separation = 0;
  zitem* along = overlapitems(a, b, kOnLine, &separation);
  if (along != nullptr) {
    idelitemlist_impl(&along);
    return true;
  }
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  iintersect_impl(&la->geom, &lb->geom, &count, &p1, &p2);
  return count > 0;
}

// Descends a to its leaves first and then b, so each pair of leaves is compared unless a box test
// cuts the branch short. A null branch ends in false.
bool crosswalk(const zitemtree* a, const zitemtree* b, int rule) {
  if (a == nullptr || b == nullptr) return false;
  const bool aleaf = a->kind == TREE_LEAF;
  const bool bleaf = b->kind == TREE_LEAF;
  // The boxes can rule a pair out only when both are filled, so an empty extent leads to further
  // descent and not to a miss.
  if (!isextentempty(&a->extent) && !isextentempty(&b->extent) && !grown(a->extent, b->extent)) return false;
  if (aleaf && bleaf) return itemscross(a->item, b->item, rule);
  // Included sections are not entered, so lines inside them do not count as crossings.
  if (a->kind == TREE_INCLUDE || b->kind == TREE_INCLUDE) return false;
  if (!aleaf) return crosswalk(a->left, b, rule) || crosswalk(a->right, b, rule);
  return crosswalk(a, b->left, rule) || crosswalk(a, b->right, rule);
}

}  // namespace

bool SectionsCross(zitemtree* a, zitemtree* b, int ruleType) { return crosswalk(a, b, ruleType); }
