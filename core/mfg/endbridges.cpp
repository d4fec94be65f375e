// End bridges of output rules: a crease or similar rule gets a short uncut
// gap at each free end or corner so that it does not run into the next rule.
#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"

using namespace laserpath;

namespace {

// Special codes are replaced by the gentype of their rule type. An unknown type sets skip, so that
// affected rejects the rule.
int basecode(zdoc_tag* doc, int code, bool* skip) {
  *skip = false;
  if (!isspecialcode(code)) return code;
  const zruletype* r = doc != nullptr ? findruletype(doc, code) : nullptr;
  if (r == nullptr) {
    *skip = true;
    return 0;
  }
  return r->gentype;
}

bool affected(zdoc_tag* doc, const zitem* item, float minlength) {
  if (!isline(item) || !(asline(item)->geom.length > minlength)) return false;
  bool skip = false;
  const int c = basecode(doc, codeof(item), &skip);
  return !skip && (c == 2 || c == 5 || c == 223 || c == 224);
}

// The items of the tree whose extent comes within the margin of the box.
void itemsnear(zitemtree* node, const zsize_tag& box, std::vector<zitem*>* out) {
  if (node == nullptr) return;
  // Extents that just touch the box pass. A leaf is judged by its extent alone, so callers still
  // have to test the real geometry of what they get.
  if (node->extent.xmin > box.xmax || node->extent.xmax < box.xmin || node->extent.ymin > box.ymax ||
      node->extent.ymax < box.ymin)
    return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) out->push_back(node->item);
    return;
  }
  itemsnear(node->left, box, out);
  itemsnear(node->right, box, out);
}

// The point may lie anywhere along the other line, not just at its ends: its projection must be
// within kTol sideways and no more than kTol beyond either end.
bool endsonitem(zcoord_tag p, const zitem* other) {
  zcoord_tag near{};
  float pos = 0, d = 0;
  if (!isline(other)) return false;
  if (!projpointitemdist(other, p, &near, &pos, &d)) return false;
  return std::fabs(d) < kTol && pos >= -kTol && pos <= asline(other)->geom.length + kTol;
}

void bridgeall(zdoc_tag* doc, zitem* list, zitemtree* dietree, float size, float minlength) {
  if (list == nullptr) return;
  zitemtree* tree = nullptr;
  zitem* copy = copychain(list);
  if (copy != nullptr) treeadditems(nullptr, copy, 1, &tree);
  zitem* prev = nullptr;
  // prev advances over skipped items too, so each rule is compared with its true neighbours in the
  // chain. The first and last rules have a null neighbour on one side, which jointneedsbridge
  // answers with 1.
  for (zitem* it = list; it != nullptr; prev = it, it = it->next) {
    if (!affected(doc, it, minlength)) continue;
    int atstart = jointneedsbridge(it, prev, tree);
    int atend = jointneedsbridge(it->next, it, tree);
    if (dietree != nullptr && (atstart || atend)) {
      zsize_tag box{};
      zitem* keep = it->next;
      // The item is cut from the chain for a moment so that the extent covers it alone; the link
      // must be back before the loop steps on.
      it->next = nullptr;
      itemlistextent(it, &box);
      it->next = keep;
      box.xmin -= kTol;
      box.xmax += kTol;
      box.ymin -= kTol;
      box.ymax += kTol;
      std::vector<zitem*> near;
      itemsnear(dietree, box, &near);
      for (const zitem* o : near) {
        if (atstart && endsonitem(startof(it), o)) atstart = 0;
        if (atend && endsonitem(endof(it), o)) atend = 0;
      }
    }
    addendbridges(atstart, atend, size, it);
  }
  ideletetree_impl(&tree);
}

}  // namespace

// Gives 0 just where two line rules of the same code run straight on into each other and, if a
// tree is given, nothing meets them near the joint. Order matters, as previous must end where item
// starts.
int jointneedsbridge(const zitem* item, const zitem* previous, zitemtree* tree) {
  if (item == nullptr || previous == nullptr || codeof(item) != codeof(previous)) return 1;
  if (!isline(item) || !isline(previous)) return 1;
  if (asline(item)->geom.length < kTol || asline(previous)->geom.length < kTol) return 1;
  const zcoord_tag joint = endof(previous);
  if (!same(joint, startof(item))) return 1;
  zcoord_tag near{};
  float pos = 0, d = 0;
  // The start of previous has to lie on the line through item, otherwise the joint is a corner.
  if (!projpointitemdist(item, startof(previous), &near, &pos, &d) || std::fabs(d) > kTol) return 1;
  if (tree == nullptr) return 0;
  const zsize_tag box{joint.x - 2.0f, joint.x + 2.0f, joint.y - 2.0f, joint.y + 2.0f};
  std::vector<zitem*> found;
  itemsnear(tree, box, &found);
  for (const zitem* o : found) {
    if (o->type < ITEM_LINE || codeof(o) <= 0) continue;
    // The copies of the two rules themselves do not count.
    if (isline(o) && ((same(startof(o), startof(item)) && same(endof(o), endof(item))) ||
                      (same(startof(o), startof(previous)) && same(endof(o), endof(previous)))))
      continue;
    int16_t n = 0;
    intentry e[kMaxIntEntries];
    intitems(previous, o, 2.0f, &n, e);
    if (n > 0) return 1;
  }
  return 0;
}

void addendbridges(int atstart, int atend, float size, zitem* item) {
  if (!isline(item) || (!atstart && !atend) || !finite(size)) return;
  zlineitem* l = asline(item);
  zbridgedata r{};
  igetbridgedata_impl(item, &r);
  const float len = l->geom.length;
  if (r.count > 0) setbridgelength(&r, len);
  float d;
  if (r.count > 0) {
    // The existing width is kept. With width 4 and size 6 the centre sits at 2, so the gap spans 0
    // to 4; with size 3 it moves to 1, which puts the gap's inner edge at 3.
    const float w = r.width;
    d = w / 2.0f;
    if (size < w) d = size - w / 2.0f;
  } else {
    r.count = 0;
    r.width = size;
    d = size / 2.0f;
  }
  if (atstart && r.count < kMaxBridges) {
    // Existing bridges move up one slot so that the start bridge comes first and the list stays
    // ordered along the rule.
    for (int k = r.count; k > 0; --k) {
      r.centres[k] = r.centres[k - 1];
      r.widths[k] = r.widths[k - 1];
    }
    r.centres[0] = d;
    r.widths[0] = r.width;
    ++r.count;
    r.kind = 3;
  }
  // Tested after the start bridge was counted: with one slot left and both ends wanted, the end
  // bridge is dropped.
  if (atend && r.count < kMaxBridges) {
    r.centres[r.count] = len - d;
    r.widths[r.count] = r.width;
    ++r.count;
    r.kind = 3;
  }
  l->bridgekind = static_cast<uint8_t>(r.kind);
  setitembridges(&r, item);
}

void bridgeruleends(zdoc_tag* doc, zitem* list, float size, float minlength) {
  bridgeall(doc, list, nullptr, size, minlength);
}

// minlength comes before size here, the reverse of bridgeruleends; both are floats, so a swapped
// call compiles.
void bridgeruleendsnear(zdoc_tag* doc, zitem* list, zitemtree* dietree, float minlength, float size) {
  bridgeall(doc, list, dietree, size, minlength);
}
