/*
 * Keeps a binary tree of boxes over the caller's point array, so that a coordinate already known
 * is found again instead of being stored twice. The tree is set up once, halving the array by
 * index; after that weldpoint looks a point up and, on a miss, inserts it by a walk from the root.
 * Nodes refer to each other by index in one block of fixed size, and the root keeps its index
 * through insertions. Apart from the tree, the last functions split groups out of an item list by
 * a test on their first item.
 */
#include "core/fold/pointtree.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/rangefault.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Applied to x and y separately, so the match area is a square: offsets of 0.004 on both axes
// still match, though the distance is about 0.0057.
constexpr float kTol = 0.005f;

void leafbox(const float* p, float* box) {
  box[0] = p[0] - kTol;
  box[1] = p[0] + kTol;
  box[2] = p[1] - kTol;
  box[3] = p[1] + kTol;
}

void unionbox(const float* a, const float* b, float* out) {
  out[0] = std::fmin(a[0], b[0]);
  out[1] = std::fmax(a[1], b[1]);
  out[2] = std::fmin(a[2], b[2]);
  out[3] = std::fmax(a[3], b[3]);
}

float area(const float* b) { return (b[1] - b[0]) * (b[3] - b[2]); }

void widened(const float* b, const float* p, float* out) {
  out[0] = std::fmin(b[0], p[0]);
  out[1] = std::fmax(b[1], p[0]);
  out[2] = std::fmin(b[2], p[1]);
  out[3] = std::fmax(b[3], p[1]);
}

int32_t appendleaf(zpointtree* t, int32_t index) {
  zpointnode& n = t->nodes[t->nnodes];
  leafbox(&t->points[2 * index], n.box);
  n.point = index;
  n.left = n.right = -1;
  n.count = 1;
  return t->nnodes++;
}

// The new point attached at the node: the node's content moves to a new
// node beside the point's new leaf, both under the node.
void attach(zpointtree* t, int32_t node, const float* p) {
  limitcheck(t->npoints < t->nodecapacity, "addcoord");
  // A tree of n points has 2n - 1 nodes, so this check also keeps the point array within its
  // capacity. With capacity 4, three points use 5 nodes and 6 < 8 passes; four points use 7 and 8
  // < 8 fails.
  limitcheck(t->nnodes + 1 < t->nodecapacity, "addcoordn");
  const int32_t copy = t->nnodes++;
  // The old content moves and the node keeps its index, so the parent's link and the root stay
  // valid.
  t->nodes[copy] = t->nodes[node];
  const int32_t index = t->npoints++;
  // The coordinates must be stored before appendleaf, which reads them back to make the leaf's
  // box.
  t->points[2 * index] = p[0];
  t->points[2 * index + 1] = p[1];
  const int32_t leaf = appendleaf(t, index);
  zpointnode& n = t->nodes[node];
  n.point = -1;
  n.left = copy;
  n.right = leaf;
  unionbox(t->nodes[copy].box, t->nodes[leaf].box, n.box);
  n.count = t->nodes[copy].count + 1;
}

}  // namespace

void initpointtree(float* points, int32_t count, int32_t capacity, zpointtree* tree) {
  limitcheck(points != nullptr && count >= 1 && capacity >= count && capacity < (1 << 28), "initpointtree");
  tree->points = points;
  tree->npoints = count;
  tree->pointcapacity = capacity;
  tree->nodecapacity = 2 * capacity;
  tree->nnodes = 0;
  tree->findall = 0;
  tree->match1 = tree->match2 = -1;
  // A second call on the same tree releases the earlier nodes, so the pointer must be null or
  // valid on entry. The points stay the caller's.
  std::free(tree->nodes);
  tree->nodes = static_cast<zpointnode*>(std::calloc(static_cast<size_t>(tree->nodecapacity), sizeof(zpointnode)));
  tree->root = buildpointtree(tree, 0, count);
}

void freepointtree(zpointtree* tree) {
  std::free(tree->nodes);
  tree->nodes = nullptr;
  tree->nnodes = 0;
  tree->root = -1;
}

// The range must not be empty. Children are written before their parent, so the root comes last:
// three points give leaf 0, leaves 1 and 2 under node 3, and root 4.
int32_t buildpointtree(zpointtree* t, int32_t low, int32_t high) {
  if (high - low == 1) return appendleaf(t, low);
  const int32_t mid = low + (high - low) / 2;
  const int32_t l = buildpointtree(t, low, mid);
  const int32_t r = buildpointtree(t, mid, high);
  zpointnode& n = t->nodes[t->nnodes];
  unionbox(t->nodes[l].box, t->nodes[r].box, n.box);
  n.point = -1;
  n.left = l;
  n.right = r;
  n.count = high - low;
  return t->nnodes++;
}

// Returns the first match in left-first order, not the nearest. With findall set the search goes
// on: match1 keeps the first hit and match2 the latest one after it.
int32_t findpoint(zpointtree* t, int32_t node, const float* p) {
  // Walked with a stack of its own: trees grown by insertion can be deep.
  int32_t first = -1;
  int32_t stack[128];
  int top = 0;
  stack[top++] = node;
  while (top > 0) {
    const zpointnode& n = t->nodes[stack[--top]];
    if (n.point >= 0) {
      const float* q = &t->points[2 * n.point];
      if (std::fabs(p[0] - q[0]) < kTol && std::fabs(p[1] - q[1]) < kTol) {
        if (t->match1 < 0) t->match1 = n.point;
        else t->match2 = n.point;
        if (first < 0) first = n.point;
        if (!t->findall) return first;
      }
      continue;
    }
    // Leaf boxes reach the tolerance beyond their point, so this test can skip a subtree without
    // losing a match inside it.
    if (p[0] < n.box[0] || p[0] > n.box[1] || p[1] < n.box[2] || p[1] > n.box[3]) continue;
    // The left child is searched first.
    if (top + 2 > 128) {
      // Deeper than the stack: the rest of this subtree by recursion.
      const int32_t l = findpoint(t, n.left, p);
      if (l >= 0 && first < 0) first = l;
      if (l >= 0 && !t->findall) return first;
      const int32_t r = findpoint(t, n.right, p);
      if (r >= 0 && first < 0) first = r;
      if (r >= 0 && !t->findall) return first;
      continue;
    }
    stack[top++] = n.right;
    stack[top++] = n.left;
  }
  return first;
}

int32_t lookuppoint(zpointtree* t, const float* p) {
  t->match1 = t->match2 = -1;
  t->findall = 0;
  // A freed tree has root -1 and simply finds nothing.
  if (t->root < 0) return -1;
  return findpoint(t, t->root, p);
}

// Start at the root: boxes and counts above the given node are not brought up to date.
void addcoord(zpointtree* t, int32_t node, const float* p) {
  // A NaN would slip through the box tests and fmin, and be stored without a trace.
  limitcheck(std::isfinite(p[0]) && std::isfinite(p[1]), "addcoord");
  // The walk down, remembered for the boxes on the way back.
  int32_t path[4096];
  int depth = 0;
  int32_t at = node;
  for (;;) {
    const zpointnode& n = t->nodes[at];
    // Stopping at the depth limit is harmless to the tree, as attach works on inner nodes as well
    // as leaves.
    if (n.point >= 0 || depth >= 4095) break;
    const zpointnode& l = t->nodes[n.left];
    const zpointnode& r = t->nodes[n.right];
    float wl[4], wr[4];
    widened(l.box, p, wl);
    widened(r.box, p, wr);
    const float gl = area(wl) - area(l.box), gr = area(wr) - area(r.box);
    int32_t next;
    if (gl < 0.001f && gr < 0.001f) {
      // Neither box grows noticeably, so the smaller one takes the point.
      next = area(l.box) < area(r.box) ? n.left : n.right;
    } else {
      float u[4], uw[4];
      unionbox(l.box, r.box, u);
      widened(u, p, uw);
      const float k = static_cast<float>(n.count);
      const float before = (u[1] - u[0]) + (u[3] - u[2]);
      const float after = (uw[1] - uw[0]) + (uw[3] - uw[2]);
      // The point is attached here when width plus height would grow by more than the factor 1.2 +
      // 1/k. That is 1.7 for 2 points and 1.3 for 10, so large groups accept less stretching.
      if (after > (1.2f * k + 1.0f) / k * before) break;
      next = gl < gr ? n.left : n.right;
    }
    path[depth++] = at;
    at = next;
  }
  attach(t, at, p);
  // Deepest node first, since each one is computed from children that must already be right.
  while (depth > 0) {
    zpointnode& n = t->nodes[path[--depth]];
    unionbox(t->nodes[n.left].box, t->nodes[n.right].box, n.box);
    n.count = t->nodes[n.left].count + t->nodes[n.right].count;
  }
}

int32_t weldpoint(zpointtree* t, const float* p) {
  const int32_t found = lookuppoint(t, p);
  if (found >= 0) return found;
  addcoord(t, t->root, p);
  return t->npoints - 1;
}

namespace {

// Moves the chains whose first item passes the test into a new list.
template <typename Node, typename Test>
Node* takechains(Node** list, Test test) {
  Node* out = nullptr;
  Node** tail = &out;
  for (Node** slot = list; *slot != nullptr;) {
    Node* n = *slot;
    if (n->items != nullptr && test(n->items)) {
      *slot = n->next;
      n->next = nullptr;
      *tail = n;
      tail = &n->next;
    } else {
      slot = &n->next;
    }
  }
  return out;
}

// The type range is checked before the cast, because the type code is read through zitemhdr.
bool firsthastype(const zitem* first, int code) {
  return first->type >= ITEM_LINE && first->type <= ITEM_FILEWIN && static_cast<const zitemhdr*>(first)->typecode == code;
}

}  // namespace

zitemgroup* takechainsbytype(zitemgroup** list, int code) {
  return takechains(list, [code](const zitem* first) { return firsthastype(first, code); });
}

zitemgroup* takemarkedchains(zitemgroup** list) {
  // The working class of a line, arc or curve is the mark: 1 on the cut
  // chains that lines of rule code 13 may hang on.
  return takechains(list, [](const zitem* first) {
    if (first->type == ITEM_LINE) return static_cast<const zlineitem*>(first)->pointage == 1;
    if (first->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(first)->pointage == 1;
    return false;
  });
}
