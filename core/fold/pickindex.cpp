/*
 * Builds a tree of scene boxes over face outlines or construction lines and tells which entries
 * could lie under the cursor. Both builders fill the entries and the leaves in step; finish then
 * ties each leaf to its entry number, orders the leaves by place and builds the tree over them.
 * pickcandidates walks the tree from the root and drops the branches whose screen rectangle misses
 * the cursor. The test errs towards keeping, so the caller must still measure each entry itself.
 * Entries borrow their designs, faces and lines, which have to outlive the index.
 */
#include "core/fold/pickindex.h"

#include <algorithm>
#include <cmath>

#include "core/fold/boxtree.h"
#include "core/fold/camera3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

void grow(float box[6], const float p[3]) {
  for (int k = 0; k < 3; ++k) {
    box[k] = std::fmin(box[k], p[k]);
    box[k + 3] = std::fmax(box[k + 3], p[k]);
  }
}

// The leaves in an order that keeps neighbours in the scene together: split
// at the middle entry along the widest spread of the box centres, each half
// ordered the same way. The tree over them, balanced by count, then keeps
// its boxes small.
void spatialorder(std::vector<zboxtree*>& leaves, size_t lo, size_t hi) {
  // Ranges of one or two leaves stay as they are, which ends the recursion: seven leaves split
  // into three and four, the four into two and two.
  if (hi - lo < 3) return;
  float c[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  // Twice the centre; the values are only compared, so the halving is not needed.
  const auto centre = [](const zboxtree* n, int k) { return n->box[k] + n->box[k + 3]; };
  for (size_t i = lo; i < hi; ++i)
    for (int k = 0; k < 3; ++k) {
      c[k] = std::fmin(c[k], centre(leaves[i], k));
      c[k + 3] = std::fmax(c[k + 3], centre(leaves[i], k));
    }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (c[k + 3] - c[k] > c[axis + 3] - c[axis]) axis = k;
  const size_t mid = lo + (hi - lo) / 2;
  std::nth_element(leaves.begin() + static_cast<long>(lo), leaves.begin() + static_cast<long>(mid),
                   leaves.begin() + static_cast<long>(hi),
                   [&](const zboxtree* a, const zboxtree* b) { return centre(a, axis) < centre(b, axis); });
  spatialorder(leaves, lo, mid);
  spatialorder(leaves, mid, hi);
}

zpickindex* finish(zpickindex* index, std::vector<zboxtree*>& leaves) {
  if (leaves.empty()) return index;
  // The numbers must be taken before spatialorder shuffles the leaves: up to here leaf i belongs
  // to entry i, afterwards only the map knows.
  for (size_t i = 0; i < leaves.size(); ++i) index->leaf[leaves[i]] = static_cast<int32_t>(i);
  spatialorder(leaves, 0, leaves.size());
  index->root = buildboxtree(leaves.data(), static_cast<int>(leaves.size()));
  return index;
}

zboxtree* leafbox() {
  zboxtree* n = newboxnode();
  // An inside-out box: the first point grown into it sets both corners, and while nothing has been
  // added screenrect reports it as empty.
  n->box[0] = n->box[1] = n->box[2] = 1e30f;
  n->box[3] = n->box[4] = n->box[5] = -1e30f;
  return n;
}

// The screen rectangle of the box; false when a corner lies behind the
// eye of a perspective view (or the box is empty).
bool screenrect(z3dcamera* camera, const float box[6], float rect[4]) {
  if (!(box[3] >= box[0])) return false;
  rect[0] = rect[1] = 1e30f;
  rect[2] = rect[3] = -1e30f;
  for (int corner = 0; corner < 8; ++corner) {
    // The bits of corner choose the low or high side of each axis: 5 is binary 101, so high x, low
    // y, high z.
    const float p[3] = {box[(corner & 1) != 0 ? 3 : 0], box[(corner & 2) != 0 ? 4 : 1], box[(corner & 4) != 0 ? 5 : 2]};
    float s[2];
    const float depth = projectpoint3d(camera, p, s);
    if (camera->perspective != 0 && !(depth > 1e-3f)) return false;
    if (!std::isfinite(s[0]) || !std::isfinite(s[1])) return false;
    rect[0] = std::fmin(rect[0], s[0]);
    rect[1] = std::fmin(rect[1], s[1]);
    rect[2] = std::fmax(rect[2], s[0]);
    rect[3] = std::fmax(rect[3], s[1]);
  }
  return true;
}

}  // namespace

zpickindex* buildfacepickindex(zdoc_tag* doc) {
  zpickindex* index = new zpickindex;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return index;
  std::vector<zboxtree*> leaves;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->vertexdata != nullptr || d->invisible != 0) continue;
    const float reach = d->caliper() + 0.01f;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->outlineitems == nullptr) continue;
      zboxtree* n = leafbox();
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        zcoord_tag a{}, b{};
        itemstartpt(i, &a);
        itemendpt(i, &b);
        for (const zcoord_tag& q : {a, b}) {
          const float p2[2] = {q.x, q.y};
          zpt3 p{}, nn{};
          getfacepoint3d(d, f, p2, &p, &nn);
          const float v[3] = {p.x, p.y, p.z};
          grow(n->box, v);
        }
      }
      for (int k = 0; k < 3; ++k) {
        n->box[k] -= reach;
        n->box[k + 3] += reach;
      }
      n->kind = 1;
      index->entries.push_back({d, f, nullptr, 0});
      leaves.push_back(n);
    }
  }
  return finish(index, leaves);
}

zpickindex* buildconlinepickindex(const z3dconlinelist lists[3]) {
  zpickindex* index = new zpickindex;
  if (lists == nullptr) return index;
  std::vector<zboxtree*> leaves;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < lists[k].count && lists[k].lines != nullptr; ++i) {
      const z3dconline* l = &lists[k].lines[i];
      zboxtree* n = leafbox();
      grow(n->box, l->ends[0]);
      grow(n->box, l->ends[1]);
      // The entry keeps the address of the line in the caller's array, so the arrays must stay in
      // place while the index is in use.
      index->entries.push_back({l->design, l->face, l, static_cast<int16_t>(k)});
      leaves.push_back(n);
    }
  return finish(index, leaves);
}

void freepickindex(zpickindex** index) {
  if (index == nullptr || *index == nullptr) return;
  if ((*index)->root != nullptr) freeboxnode((*index)->root);
  delete *index;
  *index = nullptr;
}

void pickcandidates(const zpickindex* index, z3dcamera* camera, float tolerance, float x, float y,
                    std::vector<int32_t>* out) {
  if (out == nullptr) return;
  out->clear();
  if (index == nullptr || index->root == nullptr || camera == nullptr || !(tolerance >= 0.0f)) return;
  std::vector<const zboxtree*> stack{index->root};
  while (!stack.empty()) {
    const zboxtree* n = stack.back();
    stack.pop_back();
    float r[4];
    // Only a rectangle that was really found can rule a node out; when screenrect fails, the node
    // is kept and its children are looked at.
    if (screenrect(camera, n->box, r) &&
        (x < r[0] - tolerance || x > r[2] + tolerance || y < r[1] - tolerance || y > r[3] + tolerance))
      continue;
    if (n->left == nullptr && n->right == nullptr) {
      const auto it = index->leaf.find(n);
      if (it != index->leaf.end()) out->push_back(it->second);
      continue;
    }
    if (n->left != nullptr) stack.push_back(n->left);
    if (n->right != nullptr) stack.push_back(n->right);
  }
  // The walk meets the leaves in tree order. Sorting brings back list order, so a caller that
  // stops early, as picklines does at six, takes faces in the same order as a plain walk.
  std::sort(out->begin(), out->end());
}
