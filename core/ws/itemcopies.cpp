/*
 * Copies the overlays a document has switched on into another tree, and builds edge lines and
 * simple contours around boxes. The overlay copy turns a text variable into number ranges, walks
 * the root section for matching nodes, gathers transformed duplicates under a temporary node and
 * hands them to the target in one move. The contour and edge functions stand apart from that path
 * and make new items for the caller. The variable's text is read into a static buffer, so calls
 * must not overlap.
 */
#include "core/ws/itemcopies.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/ws/holegroups.h"

namespace {

constexpr int16_t kEdgeRuleType = 20;
constexpr int kWordSize = 9;
bool inranges(const zoverlayranges& r, int number) {
  for (int i = 0; i < r.count; ++i)
    if (number >= r.from[i] && number <= r.to[i]) return true;
  return false;
}

}  // namespace

// The text "1 x 3" gives the ranges 100-100 and 300-300, since a word that is not a whole number
// is passed over. True with a count of 0 means that the variable exists but names no overlay.
bool overlayranges(zdoc_tag* doc, zoverlayranges* ranges) {
  ranges->count = 0;
  static char text[kVarTextSize + 1];
  if (doc == nullptr || gettextvarbyname(doc, "STATE.OVSON$", text, kVarTextSize) == 0) {
    clearmsg();
    return false;
  }
  const char* p = text;
  while (*p != '\0' && ranges->count < kSearchRefRanges) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ') ++p;
    const size_t length = static_cast<size_t>(p - start);
    // A word longer than the buffer of a number is no overlay number.
    if (length == 0 || length > static_cast<size_t>(kWordSize)) continue;
    char word[kWordSize + 1];
    std::memcpy(word, start, length);
    word[length] = '\0';
    char* end = nullptr;
    const long n = std::strtol(word, &end, 10);
    // The limit of 300 keeps n * 100 at or below 30,000, within uint16_t.
    if (end == word || *end != '\0' || n < 0 || n > 300) continue;
    const auto number = static_cast<uint16_t>(n * 100);
    ranges->from[ranges->count] = number;
    ranges->to[ranges->count] = number;
    ++ranges->count;
  }
  return true;
}

void copyoverlays(zdoc_tag* doc, const ztransform_tag* transform, zitemtree* target) {
  if (doc == nullptr || target == nullptr) return;
  cleartreenode(target);
  target->left = target->right = nullptr;
  zitemtree* root = doc->rootsection;
  if (root == nullptr) return;
  zoverlayranges ranges;
  overlayranges(doc, &ranges);
  zitemtree* copy = newnamedtreenode("");
  std::vector<zitemtree*> stack;
  // Right goes on the stack before left, so that left is popped first and the copies keep the
  // order of the tree.
  if (root->right != nullptr) stack.push_back(root->right);
  if (root->left != nullptr) stack.push_back(root->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    // An inner node without a header only groups others: its children are looked at, and it is not
    // copied itself.
    if (n->kind != TREE_LEAF && n->header == nullptr) {
      if (n->right != nullptr) stack.push_back(n->right);
      if (n->left != nullptr) stack.push_back(n->left);
      continue;
    }
    if (ranges.count > 0 && !inranges(ranges, n->firstnum)) continue;
    zitemtree* dup = duplicatetree(n, transform);
    if (dup == nullptr) continue;
    if (dup->header != nullptr && n->header != nullptr) {
      char name[11];
      std::memcpy(name, n->header->name, 10);
      name[10] = '\0';
      const int16_t cls = n->header->classcode;
      if (dup->kind == TREE_INCLUDE) {
        ijointree_impl(dup, copy);
      } else {
        addsectionnode(dup, name, n->firstnum, copy);
        // Set after addsectionnode, so that the copy ends with the source's class whatever that
        // call put there.
        dup->header->classcode = cls;
      }
    } else {
      ijointree_impl(dup, copy);
    }
  }
  moveitemtree(copy, target);
  freeleafnode(&copy);
}

void addedgeline(float x1, float y1, float x2, float y2, float length, zitem** list) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = kEdgeRuleType;
  l->geom.radius = -1.0f;
  l->geom.length = length > 0.0f ? length : axisdistance(x2 - x1, y2 - y1);
  appenditem(list, l);
}

zitem* icontouritemlist_impl(float x1, float y1, float x2, float y2, int shape, int rulecode) {
  const float w = x2 - x1, h = y2 - y1;
  const float cx = x1 + w / 2.0f, cy = y1 + h / 2.0f;
  // A box from (0, 0) to (4, 2) gives r = 1.5 about (2, 1), so shape 1 reaches from (0.5, -0.5) to
  // (3.5, 2.5), past the box's short side.
  const float r = (w + h) / 4.0f;
  switch (shape) {
    case 1: return ellipsebeziers(cx - r, cy - r, cx + r, cy + r, rulecode);
    case 2: return ellipsebeziers(x1, y1, x2, y2, rulecode);
    case 4: return makerectitems(x1, y1, x2, y2, rulecode);
    default: return makerectitems(cx - r, cy - r, cx + r, cy + r, rulecode);
  }
}
