/*
 * Turns the faces and solids of fold designs into trees of bounding boxes with polygons at the
 * leaves, carried into a frame the caller gives. designboxtree picks designs by their selection
 * mark and sends each through solidboxtree or faceboxtree, which build a subtree per part or face
 * from mesh polygons or outlines. boxtreeinsert joins the subtrees and widens the boxes above
 * them; it takes nodes over, so an inserted pointer must not be used afterwards. intervalinsert
 * stands apart: it keeps a sorted list of separate intervals whose ends refer to tree nodes.
 */
#include "core/fold/faceboxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// Limit on how much a child box may grow to take in a new node, as a multiple of the node's own
// volume.
constexpr float kSplitGrowth = 1.4f;
constexpr float kVertical = 0.02f;

// Points are row vectors: m[0..2], m[3..5] and m[6..8] are the images of the x, y and z axes, and
// m[9..11] is the translation. In nested calls the inner transform applies first.
zpt3 carry(const zmatrix3d& t, zpt3 p) {
  const float* m = t.m;
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

// Leaves out the translation, as directions need. The result is not normalised here; polygonnode
// does that.
zpt3 carryvector(const zmatrix3d& t, zpt3 v) {
  const float* m = t.m;
  return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

void grow(float box[6], zpt3 p) {
  box[0] = std::min(box[0], p.x);
  box[1] = std::min(box[1], p.y);
  box[2] = std::min(box[2], p.z);
  box[3] = std::max(box[3], p.x);
  box[4] = std::max(box[4], p.y);
  box[5] = std::max(box[5], p.z);
}

// The limits start inverted so that the first point given to grow sets both ends of every axis.
void emptybox(float box[6]) {
  box[0] = box[1] = box[2] = 1e30f;
  box[3] = box[4] = box[5] = -1e30f;
}

// grow changes all three axes together, so looking at x is enough.
bool boxisempty(const float box[6]) { return box[0] > box[3]; }

float grownvolume(const float a[6], const float b[6]) {
  float u[6];
  std::memcpy(u, a, sizeof u);
  for (int k = 0; k < 3; ++k) {
    u[k] = std::min(u[k], b[k]);
    u[k + 3] = std::max(u[k + 3], b[k + 3]);
  }
  return boxvolume(u);
}

// Leaves the kind and parent of the target alone, since the callers decide those. The children
// must be pointed at their new parent, or their links would still lead to the old record.
void adopt(zboxtree* to, zboxtree* from) {
  to->payload = from->payload;
  to->left = from->left;
  to->right = from->right;
  std::memcpy(to->box, from->box, sizeof to->box);
  if (to->left != nullptr) to->left->parent = to;
  if (to->right != nullptr) to->right->parent = to;
}

// Positive when the edges run counter-clockwise in the frame's xy plane. The sum is kept in double
// because large products nearly cancel.
float signedarea(const zpolyedge* e) {
  double a = 0.0;
  for (; e != nullptr; e = e->next) a += static_cast<double>(e->start[0]) * e->end[1] - static_cast<double>(e->end[0]) * e->start[1];
  return static_cast<float>(a / 2.0);
}

zpolyedge* copyoutline(const zpolyedge* e, zpt3 shift, float box[6]) {
  zpolyedge* head = nullptr;
  zpolyedge** slot = &head;
  for (; e != nullptr; e = e->next) {
    zpolyedge* c = new zpolyedge(*e);
    c->start[0] += shift.x;
    c->start[1] += shift.y;
    c->end[0] += shift.x;
    c->end[1] += shift.y;
    c->startheight += shift.z;
    c->endheight += shift.z;
    grow(box, {c->start[0], c->start[1], c->startheight});
    grow(box, {c->end[0], c->end[1], c->endheight});
    // The copied record still links into the source chain, so the link is cut before the copy is
    // hung in.
    c->next = nullptr;
    *slot = c;
    slot = &c->next;
  }
  return head;
}

// Takes the outline over without copying it. Just corners[0] is set, which with the normal is
// enough for polygonzat; meshpolygon fills in the other two.
zboxtree* polygonnode(zpolyedge* outline, zpt3 normal, zpt3 first, float caliper, const float box[6]) {
  zpolygonrec* r = newpolygonrecord();
  const float l = std::sqrt(vec3::dot(normal, normal));
  r->normal = l > 0.0f ? vec3::mul(normal, 1.0f / l) : zpt3{0, 0, 1};
  r->corners[0] = first;
  r->outline = outline;
  r->caliper = caliper;
  zboxtree* n = newboxnode();
  n->payload = r;
  std::memcpy(n->box, box, sizeof n->box);
  return n;
}

// One polygon of a mesh, its vertices already in the frame.
zboxtree* meshpolygon(const std::vector<zpt3>& v, float caliper) {
  if (v.size() < 3) return nullptr;
  double area = 0.0;
  for (size_t k = 0; k < v.size(); ++k) {
    const zpt3& a = v[k];
    const zpt3& b = v[(k + 1) % v.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  zpt3 c[3] = {v[0], v[1], v[2]};
  // A clockwise triangle is turned by swapping two corners, which also makes the z of its normal
  // positive.
  if (v.size() == 3 && area < 0.0) std::swap(c[1], c[2]);
  zpt3 normal = vec3::cross(vec3::sub(c[1], c[0]), vec3::sub(c[2], c[0]));
  // The normal rests on the first three vertices; when they lie on one line there is no plane.
  // Returning here comes before anything is allocated.
  if (vec3::dot(normal, normal) <= 0.0f) return nullptr;
  float box[6];
  emptybox(box);
  for (const zpt3& p : v) grow(box, p);
  zpolyedge* outline = nullptr;
  // A triangle is described by its three corners and gets no outline; larger polygons get a closed
  // ring of edges, the modulo joining the last vertex to the first.
  if (v.size() > 3) {
    zpolyedge** slot = &outline;
    for (size_t k = 0; k < v.size(); ++k) {
      const zpt3& a = v[k];
      const zpt3& b = v[(k + 1) % v.size()];
      *slot = new zpolyedge{{a.x, a.y}, {b.x, b.y}, a.z, b.z, nullptr};
      slot = &(*slot)->next;
    }
    if (area < 0.0) reverseoutline3d(&outline);
  }
  zboxtree* n = polygonnode(outline, normal, c[0], caliper, box);
  n->payload->corners[1] = c[1];
  n->payload->corners[2] = c[2];
  return n;
}

zboxtree* gathered(std::vector<zboxtree*>& leaves) {
  return leaves.empty() ? nullptr : buildboxtree(leaves.data(), static_cast<int>(leaves.size()));
}

// The face's display node when it can be had: one already made, or one
// made now through the document.
zfacenode* facenode(zdoc_tag* doc, zfolddesign* d, zfoldface* face) {
  // An existing node is returned even without a document. A failure while making one counts as
  // having no mesh, so the callers simply get no polygons for this face.
  if (face->curnode != nullptr || doc == nullptr) return face->curnode;
  try {
    return makeref(doc, d, face, 0);
  } catch (...) {
    return nullptr;
  }
}

// Whether the face's mesh is drawn with both surfaces and so has walls.
bool drawnthick(const zdoc_tag* doc, const zfolddesign* d) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->thickflag != 0 && d->caliper() > 0.1f;
}

// Value of the middle entry of a mesh primitive that marks a wall between the two surfaces.
constexpr int kWallPolygon = 2;

}  // namespace

float boxvolume(const float b[6]) { return (b[3] - b[0] + 0.01f) * (b[4] - b[1] + 0.01f) * (b[5] - b[2] + 0.01f); }

void extentunion(float box[6], const zboxtree* node) {
  if (node == nullptr || boxisempty(node->box)) return;
  for (int k = 0; k < 3; ++k) {
    box[k] = std::min(box[k], node->box[k]);
    box[k + 3] = std::max(box[k + 3], node->box[k + 3]);
  }
}

void boxtreeinsert(zboxtree* root, zboxtree* node) {
  if (root == nullptr || node == nullptr) return;
  // An empty root becomes the node itself, so the root keeps its address. A kind set beforehand
  // stays, which is how solidboxtree's root remains kBoxSolid after its first part.
  if (root->payload == nullptr && root->left == nullptr) {
    adopt(root, node);
    if (root->kind == 0) root->kind = node->kind;
    // The root now owns the children and payload, so the record is emptied before it goes back to
    // the pool.
    node->left = node->right = nullptr;
    node->payload = nullptr;
    giveboxnode(node);
    return;
  }
  // A leaf has to be split to hold two things, and a node with a kind is placed directly below
  // this root so that it stays whole as a unit.
  bool split = root->payload != nullptr || node->kind > 0;
  if (!split) {
    if (root->right == nullptr) {
      root->right = node;
      node->parent = root;
      extentunion(root->box, node);
      return;
    }
    const float v = boxvolume(node->box);
    // Growth is the volume of the union less the child's volume. For a node of volume 1, growths
    // of 2 and 3 both pass 1.4 and open a new level, while 1.2 and 3 send it into the left child.
    const float g1 = grownvolume(root->left->box, node->box) - boxvolume(root->left->box);
    const float g2 = grownvolume(root->right->box, node->box) - boxvolume(root->right->box);
    if (g1 > kSplitGrowth * v && g2 > kSplitGrowth * v) {
      split = true;
    } else {
      boxtreeinsert(g1 < g2 ? root->left : root->right, node);
      extentunion(root->box, node);
      return;
    }
  }
  // The node keeps its place in the tree: what it held moves one level down
  // beside the new node.
  zboxtree* moved = newboxnode();
  adopt(moved, root);
  // A kBoxSolid root did not take over the kind of its first part, so the moved content gets the
  // kind of the new part. Other roots pass on their own kind.
  moved->kind = root->kind == kBoxSolid ? node->kind : root->kind;
  moved->parent = root;
  root->payload = nullptr;
  root->left = moved;
  root->right = node;
  node->parent = root;
  extentunion(root->box, node);
}

float polygonzat(const zpolygonrec* p, float x, float y) {
  // A null or vertical polygon gives 0, which a caller cannot tell from a real height of 0.
  // Otherwise, with normal (0.6, 0, 0.8) and corner (0, 0, 5), the height at x = 4 is (-2.4 + 4) /
  // 0.8 = 2.
  if (p == nullptr || p->normal.z == 0.0f) return 0.0f;
  const zpt3 d = {p->corners[0].x - x, p->corners[0].y - y, p->corners[0].z};
  return vec3::dot(d, p->normal) / p->normal.z;
}

zpolyedge* polygonitems(const zmatrix3d& frame, const zmatrix3d& facetransform, const zitem* outline, float z,
                        bool keepdirection, zpt3* first, float box[6]) {
  zpolyedge* head = nullptr;
  zpolyedge** slot = &head;
  bool started = false;
  zpt3 last{};
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    zitem* m = const_cast<zitem*>(i);
    zitem* keep = m->next;
    // The item is cut from its chain for the moment so that chainends measures this item alone.
    // The link is restored straight after, but the outline is briefly changed despite being const.
    m->next = nullptr;
    zcoord_tag s{}, e{};
    chainends(m, &s, &e);
    m->next = keep;
    // Each edge starts exactly where the previous one ended, so small gaps between items do not
    // open the ring. Only the ends of an item count, so a curved one becomes its chord.
    const zpt3 a = started ? last : carry(frame, carry(facetransform, {s.x, s.y, z}));
    if (!started) {
      if (first != nullptr) *first = a;
      grow(box, a);
      started = true;
    }
    const zpt3 b = carry(frame, carry(facetransform, {e.x, e.y, z}));
    grow(box, b);
    zpolyedge* edge = new zpolyedge{{a.x, a.y}, {b.x, b.y}, a.z, b.z, nullptr};
    *slot = edge;
    slot = &edge->next;
    last = b;
  }
  // The direction is judged after the transforms, since a face seen from behind in the frame has
  // its order reversed. The point in first stays valid because reversing does not move the plane.
  if (!keepdirection && signedarea(head) < 0.0f) reverseoutline3d(&head);
  return head;
}

zboxtree* faceslab(const zmatrix3d& frame, zfolddesign* d, const zmatrix3d& ft, const zitem* outer, const zitem* inner) {
  const zpt3 normal = carryvector(frame, carryvector(ft, {0, 0, 1}));
  // Half the caliper, so the surfaces lie at -c and +c around the face's plane.
  const float c = d != nullptr ? d->reals3[1] / 2.0f : 0.0f;
  float b1[6], b2[6];
  emptybox(b1);
  emptybox(b2);
  zpt3 p1{}, p2{};
  zpolyedge* o1 = polygonitems(frame, ft, outer, -c, false, &p1, b1);
  zpolyedge* o2 = nullptr;
  if (outer == inner) {
    // The other surface is the same outline moved across the board.
    zpt3 q{};
    // This pass is needed for its first point alone; its edges are deleted and its box is dropped.
    // The shift between the two first points then carries the finished outline, so both surfaces
    // have matching edges.
    float scratch[6];
    emptybox(scratch);
    zpolyedge* probe = polygonitems(frame, ft, outer, c, true, &q, scratch);
    while (probe != nullptr) {
      zpolyedge* n = probe->next;
      delete probe;
      probe = n;
    }
    const zpt3 shift = vec3::sub(q, p1);
    o2 = copyoutline(o1, shift, b2);
    p2 = vec3::add(p1, shift);
  } else {
    o2 = polygonitems(frame, ft, inner, c, false, &p2, b2);
  }
  if (o1 == nullptr && o2 == nullptr) return nullptr;
  zboxtree* n1 = o1 != nullptr ? polygonnode(o1, normal, p1, c, b1) : nullptr;
  zboxtree* n2 = o2 != nullptr ? polygonnode(o2, normal, p2, c, b2) : nullptr;
  // With a single surface there is nothing to pair, and its leaf is returned as it is.
  if (n1 == nullptr || n2 == nullptr) return n1 != nullptr ? n1 : n2;
  zboxtree* slab = newboxnode();
  slab->left = n1;
  slab->right = n2;
  n1->parent = n2->parent = slab;
  extentunion(slab->box, n1);
  extentunion(slab->box, n2);
  return slab;
}

zboxtree* facepolygons(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* d, const z3dmesh* part, zfoldface* face,
                       bool holesonly) {
  if (d == nullptr) return nullptr;
  std::vector<zboxtree*> leaves;
  std::vector<zpt3> v;
  if (part != nullptr) {
    // A solid has no board: its polygons are its surfaces.
    const int nv = part->vertexcount();
    // The cast comes before the subtraction, so empty offsets give -1 and the loop does not run.
    const int np = static_cast<int>(part->offsets.size()) - 1;
    const int ni = static_cast<int>(part->indices.size());
    for (int p = 0; p < np && !holesonly; ++p) {
      const int first = part->offsets[static_cast<size_t>(p)], last = part->offsets[static_cast<size_t>(p) + 1];
      if (first < 0 || last > ni || last - first < 3) continue;
      v.clear();
      for (int k = first; k < last; ++k) {
        const int ix = part->indices[static_cast<size_t>(k)];
        if (ix < 0 || ix >= nv) break;
        const float* q = &part->vertices[3 * static_cast<size_t>(ix)];
        v.push_back(carry(frame, carry(d->transform, {q[0], q[1], q[2]})));
      }
      // A bad index ended the loop early and left the polygon short, so it is skipped whole.
      if (static_cast<int>(v.size()) != last - first) continue;
      if (zboxtree* n = meshpolygon(v, 0.0f)) leaves.push_back(n);
    }
    return gathered(leaves);
  }
  if (face == nullptr) return nullptr;
  const zfacenode* node = facenode(doc, d, face);
  const zfacemesh* m = node != nullptr ? node->mesh : nullptr;
  if (m == nullptr || node->positions == nullptr || m->primitives == nullptr || m->indices == nullptr) return nullptr;
  // A mesh of one surface stands for the board around it; one of two
  // surfaces is the board itself.
  const float c = m->nvertices > m->npoints ? 0.0f : d->caliper() / 2.0f;
  for (int p = 0; p < m->nprimitives; ++p) {
    // Entries alternate between start and kind, and the next start serves as this polygon's end:
    // 0, 1, 4, 2, 8 means indices 0 to 3 of kind 1 and 4 to 7 of kind 2.
    const int first = m->primitives[2 * p], kind = m->primitives[2 * p + 1], last = m->primitives[2 * p + 2];
    if (holesonly && kind != kWallPolygon) continue;
    if (first < 0 || last > m->nindices || last - first < 3) continue;
    v.clear();
    for (int k = first; k < last; ++k) {
      const int ix = m->indices[k];
      if (ix < 0 || ix >= m->nvertices) break;
      const float* q = node->positions + 3 * ix;
      v.push_back(carry(frame, carry(face->facetransform, {q[0], q[1], q[2]})));
    }
    if (static_cast<int>(v.size()) != last - first) continue;
    if (zboxtree* n = meshpolygon(v, c)) leaves.push_back(n);
  }
  return gathered(leaves);
}

zboxtree* faceboxes(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* d, zfoldface* face) {
  if (face == nullptr) return nullptr;
  if (face->facebend != nullptr) {
    zboxtree* bent = facepolygons(doc, frame, d, nullptr, face, false);
    if (bent != nullptr) bent->kind = kBoxFace;
    return bent;
  }
  if (face->outlineitems == nullptr) return nullptr;
  zboxtree* slab = faceslab(frame, d, face->facetransform, face->outlineitems, face->outlineitems);
  if (slab == nullptr) return nullptr;
  // Only a mesh drawn with both surfaces has walls; a thin one is not made
  // for nothing.
  if (drawnthick(doc, d) || face->curnode != nullptr)
    if (zboxtree* walls = facepolygons(doc, frame, d, nullptr, face, true)) {
      // The kind must be set before the insertion, as it makes boxtreeinsert keep the walls as one
      // child beside the two surfaces.
      walls->kind = kBoxHoles;
      boxtreeinsert(slab, walls);
    }
  // Marked last: had the slab carried its kind during the insertion, the node moved below it would
  // have been marked as a face too.
  slab->kind = kBoxFace;
  return slab;
}

zboxtree* faceboxtree(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* d) {
  if (d == nullptr) return nullptr;
  std::vector<zboxtree*> faces;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (zboxtree* n = faceboxes(doc, frame, d, f)) faces.push_back(n);
  // The root is made once a face has yielded boxes, so a design with none gives null and not an
  // empty tree.
  if (faces.empty()) return nullptr;
  zboxtree* root = newboxnode();
  for (zboxtree* n : faces) boxtreeinsert(root, n);
  return root;
}

zboxtree* solidboxtree(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* d) {
  const z3dmodel* solid = designsolid(doc, d);
  if (solid == nullptr) return nullptr;
  zboxtree* root = nullptr;
  for (const z3dmesh& part : solid->meshes) {
    zboxtree* t = facepolygons(doc, frame, d, &part, nullptr, false);
    if (t == nullptr) continue;
    t->kind = kBoxSolidPart;
    if (root == nullptr) {
      root = newboxnode();
      root->kind = kBoxSolid;
    }
    boxtreeinsert(root, t);
  }
  return root;
}

zboxtree* designboxtree(zdoc_tag* doc, const zmatrix3d& frame, int flag) {
  zboxtree* root = newboxnode();
  if (doc == nullptr || doc->foldmodel == nullptr) return root;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    // The mark is reduced to 0 or 1 before comparing, so a flag other than these matches no
    // design.
    if ((d->selected != 0 ? 1 : 0) != flag) continue;
    zboxtree* t = designsolid(doc, d) != nullptr ? solidboxtree(doc, frame, d) : faceboxtree(doc, frame, d);
    if (t != nullptr) boxtreeinsert(root, t);
  }
  return root;
}

bool intervalinsert(zintervallist* list, float lo, float hi, zboxtree* lownode, zboxtree* highnode) {
  if (list == nullptr) return false;
  const float g = list->gap;
  int first = -1, last = -1;
  for (int k = 0; k < list->count; ++k) {
    const zgapinterval& e = list->entries[k];
    // With a gap of 2, the entries [0, 10] and [20, 30] and a new [11, 19], both entries are met
    // and the list ends as the single entry [0, 30].
    if (lo < e.hi + g && hi > e.lo - g) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first >= 0) {
    const float firstlo = list->entries[first].lo;
    zboxtree* firstlow = list->entries[first].lownode;
    // The entries are sorted and apart, so those met are neighbours and the last holds the highest
    // end. Each end keeps the node it came from unless the new interval reaches further.
    zgapinterval merged = list->entries[last];
    merged.lo = firstlo;
    merged.lownode = firstlow;
    if (lo < firstlo) {
      merged.lo = lo;
      merged.lownode = lownode;
    }
    if (hi > merged.hi) {
      merged.hi = hi;
      merged.highnode = highnode;
    }
    list->entries[first] = merged;
    const int removed = last - first;
    for (int k = first + 1; k + removed < list->count; ++k) list->entries[k] = list->entries[k + removed];
    list->count -= removed;
    return true;
  }
  // Full: an interval that merges with nothing has no room and is dropped.
  if (list->count >= kMaxIntervals) return false;
  // Nothing was met, so the first entry ending above lo lies wholly above the new interval, which
  // goes in front of it.
  int at = list->count;
  for (int k = 0; k < list->count; ++k)
    if (list->entries[k].hi > lo) {
      at = k;
      break;
    }
  for (int k = list->count; k > at; --k) list->entries[k] = list->entries[k - 1];
  list->entries[at] = {lo, hi, lownode, highnode};
  ++list->count;
  return true;
}
