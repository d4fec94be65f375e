// Lookups in the rubber section tree shared by the rubber edits.
#pragma once

#include <cmath>
#include <string>

#include "core/model/sectiontree.h"

struct zdoc_tag;
struct zlineitem;

namespace rubbertree {

// The ten-character name without its blank padding.
std::string nameof(const zitemtree* node);
bool named(const zitemtree* node, const char* name);
// The section child of that name (ten characters compared), or none.
zitemtree* child(zitemtree* section, const char* name);
// The child section of that item number, looked up afresh: joining and
// unlinking move sibling nodes.
zitemtree* childat(zitemtree* section, int number);
// The highest item number of the section's children; 0 when empty.
int lastnumber(zitemtree* section);
zitemtree* rubber(zdoc_tag* doc);
zitemtree* cover(zdoc_tag* doc);
// The piece number of an element name ("R<k>N<n>", a group letter last),
// and where its "N" stands; 0 and -1 without one.
int piecenumber(const zitemtree* elmt, int* at = nullptr);
// The entries of the section (as foreachsectionentry hands them out, in
// number order) whose subtrees may reach the box, passing by the subtrees
// that lie clear of it: a node's extent can lag its children's by the tree's
// tolerance, so the box is taken a margin wider. The caller still tests
// each entry it is given.
template <typename F>
void foreachentrynear(zitemtree* section, const zsize_tag& box, F&& fn) {
  constexpr float kMargin = 0.5f;
  struct walk {
    static bool clear(const zitemtree* n, const zsize_tag& b) {
      const zsize_tag& e = n->extent;
      // A side that is not a number settles nothing: look below.
      if (std::isnan(e.xmin) || std::isnan(e.xmax) || std::isnan(e.ymin) || std::isnan(e.ymax)) return false;
      return e.xmax < b.xmin - kMargin || e.xmin > b.xmax + kMargin || e.ymax < b.ymin - kMargin ||
             e.ymin > b.ymax + kMargin;
    }
    static void node(zitemtree* n, const zsize_tag& b, F& f) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF || n->header != nullptr) {
        f(n);
        return;
      }
      if (clear(n, b)) return;
      node(n->left, b, f);
      node(n->right, b, f);
    }
  };
  if (section == nullptr || section->kind == TREE_LEAF) return;
  walk::node(section->left, box, fn);
  walk::node(section->right, box, fn);
}
// Drops the line's use of its bridge record.
void dropbridge(zlineitem* line);

}  // namespace rubbertree
