/*
 * Recycles box nodes, polygon records and edge nodes through three file-wide free lists, builds
 * and frees binary box trees, and holds small helpers for outlines, segments, lists and
 * projection. Taking a record pops the list head and clears it; giving it back pushes it on again.
 * The lists have no locking, so calls must not overlap across threads.
 */
#include "core/fold/boxtree.h"

#include <cmath>

#include "core/fold/foldscene.h"

namespace {

// Records are never given back to the allocator: the tools take and return
// them at every mouse move.
zboxtree* freeboxes = nullptr;
zpolygonrec* freepolygons = nullptr;
zedgenode* freeedges = nullptr;

// Minimum above maximum, so the first union with a real box takes over that box's values.
void emptybox(float* box) {
  for (int i = 0; i < 3; ++i) {
    box[i] = 1e11f;
    box[i + 3] = -1e11f;
  }
}

// Edges are released with delete, so an outline must be made of edges from new.
void freeoutline(zpolyedge* e) {
  while (e != nullptr) {
    zpolyedge* next = e->next;
    delete e;
    e = next;
  }
}

}  // namespace

zboxtree* newboxnode() {
  zboxtree* n = freeboxes;
  // Idle box nodes are chained through parent, so that link is overwritten once a node is given
  // back.
  if (n != nullptr) freeboxes = n->parent;
  else n = new zboxtree;
  *n = zboxtree{};
  emptybox(n->box);
  return n;
}

zpolygonrec* newpolygonrecord() {
  zpolygonrec* r = freepolygons;
  if (r != nullptr) freepolygons = r->poolnext;
  else r = new zpolygonrec;
  *r = zpolygonrec{};
  return r;
}

zedgenode* newedgenode() {
  zedgenode* n = freeedges;
  if (n != nullptr) freeedges = n->next;
  else n = new zedgenode;
  *n = zedgenode{};
  return n;
}

void giveboxnode(zboxtree* node) {
  if (node == nullptr) return;
  node->parent = freeboxes;
  freeboxes = node;
}

void givepolygonrecord(zpolygonrec* rec) {
  if (rec == nullptr) return;
  freeoutline(rec->outline);
  rec->outline = nullptr;
  rec->poolnext = freepolygons;
  freepolygons = rec;
}

void giveedgenode(zedgenode* node) {
  if (node == nullptr) return;
  node->next = freeedges;
  freeedges = node;
}

void freeboxnode(zboxtree* root) {
  if (root == nullptr) return;
  freeboxnode(root->left);
  freeboxnode(root->right);
  // The payload of a node with children is left alone.
  if (root->left == nullptr && root->right == nullptr) givepolygonrecord(root->payload);
  giveboxnode(root);
}

// Five leaves split into 2 and 3, and the 3 into 1 and 2. A single leaf is returned as it is, with
// no new node and its parent untouched.
zboxtree* buildboxtree(zboxtree** leaves, int n) {
  if (leaves == nullptr || n < 1) return nullptr;
  if (n == 1) return leaves[0];
  zboxtree* node = newboxnode();
  const int half = n / 2;
  node->left = buildboxtree(leaves, half);
  node->right = buildboxtree(leaves + half, n - half);
  for (int i = 0; i < 3; ++i) {
    node->box[i] = std::fmin(node->left->box[i], node->right->box[i]);
    node->box[i + 3] = std::fmax(node->left->box[i + 3], node->right->box[i + 3]);
  }
  node->left->parent = node;
  node->right->parent = node;
  return node;
}

// Pushes each edge onto the front of a new list while swapping its ends, so A-B, B-C, C-A becomes
// A-C, C-B, B-A and still joins end to start.
void reverseoutline3d(zpolyedge** outline) {
  zpolyedge* done = nullptr;
  for (zpolyedge* e = *outline; e != nullptr;) {
    zpolyedge* next = e->next;
    for (int i = 0; i < 2; ++i) {
      const float t = e->start[i];
      e->start[i] = e->end[i];
      e->end[i] = t;
    }
    const float h = e->startheight;
    e->startheight = e->endheight;
    e->endheight = h;
    e->next = done;
    done = e;
    e = next;
  }
  *outline = done;
}

bool intinlist(int value, const int* array, int count) {
  for (int i = 0; i < count; ++i)
    if (array[i] == value) return true;
  return false;
}

bool pointinbox3d(zpt3 p, const float box[6], float margin) {
  return p.x > box[0] - margin && p.x < box[3] + margin && p.y > box[1] - margin && p.y < box[4] + margin &&
         p.z > box[2] - margin && p.z < box[5] + margin;
}

// The sign is lost: (0, -3, 1) becomes (0, 1, 0) and 1 is returned.
int snaptoaxis(zpt3* v) {
  const float d[3] = {std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)};
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (d[i] > d[axis]) axis = i;
  *v = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
  return axis;
}

// With perspective on and a camera distance of 10, a mapped point (2, 20, 4) is scaled by 0.5 to
// (1, 2), and 20 is returned. A null camera gives the parallel projection.
float projectdepth(const z3dcamera* camera, zpt3 p, const zmatrix3d& view, float out[2]) {
  const zpt3 q = xformpt3d(p, view);
  // A point on the eye's plane has no perspective scale; keep it unscaled
  // rather than send infinities on to the picture.
  const float f = camera != nullptr && camera->perspective != 0 && q.y != 0.0f ? camera->distance / q.y : 1.0f;
  out[0] = q.x * f;
  out[1] = q.z * f;
  return q.y;
}

zmatrix3d designlocalrotation(const zmatrix3d& t, const zfolddesign* design) {
  const zmatrix3d& p = design->transform;
  zmatrix3d r = followedby(followedby(p, t), inverse3d(p));
  r.m[9] = r.m[10] = r.m[11] = 0.0f;
  return r;
}

void perpvector2d(const float v[2], float out[2]) {
  // Saved first so that out may be the same array as v.
  const float x = v[0];
  out[0] = -v[1];
  out[1] = x;
}

void reversesegment(zsegment3d* s) {
  for (int i = 0; i < 2; ++i) {
    const float t = s->flat[0][i];
    s->flat[0][i] = s->flat[1][i];
    s->flat[1][i] = t;
  }
  const zpt3 e = s->ends[0];
  s->ends[0] = s->ends[1];
  s->ends[1] = e;
  s->direction = vec3::unit(vec3::sub(s->ends[1], s->ends[0]), 1e-7f);
}

// Only takes the node out of the chain; unlike removelistentry it does not give the node back to
// the pool.
void unlinklistnode(zedgenode* node, zedgenode** head) {
  zedgenode** at = head;
  while (*at != nullptr && *at != node) at = &(*at)->next;
  if (*at != nullptr) *at = node->next;
  node->next = nullptr;
}

bool removelistentry(const void* object, zedgenode** head) {
  for (zedgenode** at = head; *at != nullptr; at = &(*at)->next) {
    if ((*at)->object != object) continue;
    zedgenode* n = *at;
    *at = n->next;
    giveedgenode(n);
    return true;
  }
  return false;
}
