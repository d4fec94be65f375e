/*
 * Derives glue groups from the glue links of a 3D document and builds their merged meshes on
 * demand. formgluegroups joins linked designs into sets, makes a group of each set of two or more,
 * and carries face looks and settings over from the old groups before freeing them. Face records
 * are matched by design and face number, so they outlast faces that are made again. gluebodyof
 * caches the mesh in the group until the group is changed, refreshed or freed. unglueatlink clears
 * the glued state of links first and then forms the groups again from what is left.
 */
#include "core/fold/gluegroups.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "core/fold/displaydata.h"
#include "core/fold/helpers3d.h"
#include "core/fold/picklines.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"

namespace {

// Limits how many designs have their display released for one link; it does not limit which links
// are cleared.
constexpr int kMaxUnglued = 100;

// Both bodies go together, because gluebodyof tests only `body` before it makes the two anew.
// Pointers it handed out earlier are invalid after this.
void dropbody(zgluegroup* g) {
  delete g->body;
  delete g->share;
  g->body = nullptr;
  g->share = nullptr;
}

// Clears only the back pointers that still name this group, so a design already given to another
// group keeps its new one. The designs listed must still be alive, and the caller has to take the
// group off the state's list first.
void freegroup(zgluegroup* g) {
  for (zfolddesign* d : g->designs)
    if (d->gluegroup == g) d->gluegroup = nullptr;
  dropbody(g);
  delete g;
}

// Counts from 1: number 1 is the head of the list. A number of 0 or less, or one past the end,
// gives null.
zfoldface* nthface(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  for (int k = 1; f != nullptr && k < n; ++k) f = f->next;
  return n > 0 ? f : nullptr;
}

// The face a record stands for, found by its number in its design's live
// face list: a design whose faces were made again keeps its records.
zfoldface* liveface(const zgluefacerec& r) { return r.design != nullptr ? nthface(r.design, r.ref) : nullptr; }

zgluefacerec facerecord(zfolddesign* d, zfoldface* f, int ref) {
  zgluefacerec r;
  r.design = d;
  r.face = f;
  r.ref = ref;
  r.material = d->outside;
  r.transparency = d->transparency;
  return r;
}

// The designs of the state in list order, and the design each glue link
// belongs to. Links are looked up by address only: a partner whose design
// has gone is never read.
struct zgluegraph {
  // A snapshot: `index` and `owner` hold places in this vector, so the graph must be made again
  // once designs or links come or go.
  std::vector<zfolddesign*> designs;
  std::unordered_map<const zfolddesign*, int> index;
  std::unordered_map<const zlinkentry*, int> owner;

  explicit zgluegraph(const z3dstate* s) {
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      index.emplace(d, static_cast<int>(designs.size()));
      for (const zlinkentry* l = d->links; l != nullptr; l = l->next) owner.emplace(l, static_cast<int>(designs.size()));
      designs.push_back(d);
    }
  }
  // The other design a glued link joins its design to, -1 none.
  int across(int from, const zlinkentry* l) const {
    // Only a link of kind 1 in the active state joins anything; clearing `active` is what takes a
    // link out of the graph.
    if (l->kind != 1 || l->active != 1) return -1;
    int other = -1;
    // The partner link decides when it belongs to a listed design; the design named in the link is
    // used only when that lookup fails.
    if (auto p = owner.find(l->partner); l->partner != nullptr && p != owner.end()) {
      other = p->second;
    } else if (auto o = index.find(l->otherdesign); l->otherdesign != nullptr && o != index.end()) {
      other = o->second;
    }
    // A link glued to its own design joins no other design and counts as none.
    return other == from ? -1 : other;
  }
  // The same design may be reported several times, once per link and from both sides, so the
  // caller has to keep track of what it has seen. Each call scans the links of all designs.
  template <class Fn>
  void eachjoin(int from, Fn fn) const {
    for (const zlinkentry* l = designs[static_cast<size_t>(from)]->links; l != nullptr; l = l->next) {
      const int other = across(from, l);
      if (other >= 0) fn(other);
    }
    // A link of another design naming this one joins it too.
    for (size_t k = 0; k < designs.size(); ++k)
      for (const zlinkentry* l = designs[k]->links; l != nullptr; l = l->next)
        if (static_cast<int>(k) != from && across(static_cast<int>(k), l) == from) fn(static_cast<int>(k));
  }
};

// Finds the set's representative and shortens the path on the way. With the chain 3, 2, 1, 0, a
// search from 3 points 3 at 1, steps to 1 and ends at 0.
int findroot(std::vector<int>& parent, int i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

// The sphere surrounds the box around the transformed corners of the faces' flat boxes. A box of 3
// by 4 by 0 gives a radius of 2.5 around its middle. It has to be made again when faces or
// placements change.
void spheregroup(zgluegroup* g) {
  float box[6];
  initbox3d(box);
  for (const zgluefacerec& r : g->faces) {
    float flat[4];
    zfoldface* f = liveface(r);
    if (f == nullptr || !faceflatbox(f, flat)) continue;
    const zmatrix3d t = followedby(f->facetransform, r.design->transform);
    for (int c = 0; c < 4; ++c) {
      // The two bits of c pick the corner: 0 takes flat[0] and flat[1], 1 takes flat[2] and
      // flat[1], 2 takes flat[0] and flat[3], 3 takes flat[2] and flat[3].
      const zpt3 p = xformflatpt(flat[(c & 1) != 0 ? 2 : 0], flat[(c & 2) != 0 ? 3 : 1], t);
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) extendbox3d(p, box);
    }
  }
  // Catches a box that no corner has extended. The negated test also holds for NaN, which a plain
  // "less than" would let through.
  if (!(box[3] >= box[0])) {
    g->centre[0] = g->centre[1] = g->centre[2] = 0.0f;
    g->radius = 0.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) g->centre[i] = (box[i] + box[i + 3]) * 0.5f;
  g->radius = 0.5f * std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                               (box[5] - box[2]) * (box[5] - box[2]));
}

// The face list of a group: every face of its designs, in order; a face
// that had a record keeps its look.
void fillfaces(zgluegroup* g, const std::vector<zgluefacerec>& kept) {
  // The list is emptied before `kept` is read, so `kept` must not be the group's own face list;
  // refreshgluegroups passes a copy for this reason.
  g->faces.clear();
  for (zfolddesign* d : g->designs) {
    int n = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      zgluefacerec r = facerecord(d, f, ++n);
      // The match is by design and number alone, so a face keeps its look even when its design has
      // moved to another group. A face without a match keeps the look facerecord took from its
      // design.
      for (const zgluefacerec& k : kept)
        if (k.design == d && k.ref == n) {
          r.material = k.material;
          r.transparency = k.transparency;
          r.gloss = k.gloss;
          r.showthrough = k.showthrough;
          break;
        }
      g->faces.push_back(r);
    }
  }
}

// Only takes the group off the list; freeing it is left to the caller.
void unlinkgroup(z3dstate* s, zgluegroup* g) {
  for (zgluegroup** at = &s->gluegroups; *at != nullptr; at = &(*at)->next)
    if (*at == g) {
      *at = g->next;
      g->next = nullptr;
      return;
    }
}

}  // namespace

void formgluegroups(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  const zgluegraph graph(s);
  const int n = static_cast<int>(graph.designs.size());
  std::vector<int> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  // Walking each design's own links is enough here, since joining two sets works the same from
  // either end.
  for (int i = 0; i < n; ++i)
    for (const zlinkentry* l = graph.designs[static_cast<size_t>(i)]->links; l != nullptr; l = l->next) {
      const int other = graph.across(i, l);
      if (other < 0) continue;
      const int a = findroot(parent, i), b = findroot(parent, other);
      // The lower place becomes the root, so a set is led by its earliest design. With links 2 to
      // 1 and 4 to 2, the designs 1, 2 and 4 end up in the set of 1, in list order.
      if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
  std::vector<std::vector<zfolddesign*>> sets(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) sets[static_cast<size_t>(findroot(parent, i))].push_back(graph.designs[static_cast<size_t>(i)]);

  // What the old groups knew: the look of their faces and, by the design
  // leading them, their settings.
  std::vector<zgluefacerec> kept;
  std::vector<zgluegroup*> old;
  for (zgluegroup* g = s->gluegroups; g != nullptr; g = g->next) {
    // The records are copied because the old groups are freed further down.
    kept.insert(kept.end(), g->faces.begin(), g->faces.end());
    old.push_back(g);
  }
  s->gluegroups = nullptr;
  zgluegroup** tail = &s->gluegroups;
  for (auto& members : sets) {
    if (members.size() < 2) continue;
    auto* g = new zgluegroup;
    g->designs = members;
    // Settings pass on only when the same design leads. The merged mesh is not taken over, so the
    // new group builds its own when asked.
    for (zgluegroup* o : old)
      if (!o->designs.empty() && o->designs.front() == members.front()) {
        g->samebothsides = o->samebothsides;
        g->source = o->source;
        break;
      }
    fillfaces(g, kept);
    spheregroup(g);
    *tail = g;
    tail = &g->next;
  }
  // Designs of the old groups that left the list (kept by an undo step)
  // are outside every group now, as are those that no link joins.
  for (zgluegroup* o : old) freegroup(o);
  // Clearing comes before setting, so a design that is in no new group cannot keep a stale
  // pointer.
  for (zfolddesign* d : graph.designs) d->gluegroup = nullptr;
  for (zgluegroup* g = s->gluegroups; g != nullptr; g = g->next)
    for (zfolddesign* d : g->designs) d->gluegroup = g;
}

void leavegluegroup(zdoc_tag* doc, zfolddesign* design, int flag) {
  if (design == nullptr || design->gluegroup == nullptr) return;
  zgluegroup* g = design->gluegroup;
  dropbody(g);
  // With flag 0 the design stays a member and only the cached mesh is gone.
  if (flag == 0) return;
  g->designs.erase(std::remove(g->designs.begin(), g->designs.end(), design), g->designs.end());
  g->faces.erase(std::remove_if(g->faces.begin(), g->faces.end(),
                                [&](const zgluefacerec& r) { return r.design == design; }),
                 g->faces.end());
  design->gluegroup = nullptr;
  if (g->designs.size() >= 2) {
    spheregroup(g);
    return;
  }
  // One design is no glued body.
  for (zfolddesign* d : g->designs)
    if (d->gluegroup == g) d->gluegroup = nullptr;
  // Emptied before the state is looked up, because without one the group stays on the list:
  // gluebodyof, formgluegroups and freegroup all cope with a group of no designs.
  g->designs.clear();
  g->faces.clear();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;  // left empty on the list until the next forming
  unlinkgroup(s, g);
  freegroup(g);
}

void freegluegroups(z3dstate* state) {
  if (state == nullptr) return;
  while (zgluegroup* g = state->gluegroups) {
    // The head moves on before the group is freed, as its next pointer is gone afterwards.
    state->gluegroups = g->next;
    freegroup(g);
  }
}

void refreshgluegroups(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  for (zgluegroup* g = s->gluegroups; g != nullptr; g = g->next) {
    // Groups are refreshed in place, so group pointers stay valid. Membership is not worked out
    // again here; that takes formgluegroups.
    dropbody(g);
    // A rebuilt design has new faces: each record finds its face again by
    // its number, and faces without a record get one.
    fillfaces(g, std::vector<zgluefacerec>(g->faces));
    spheregroup(g);
  }
}

int gluegroupnumber(const z3dstate* state, const zgluegroup* group) {
  if (state == nullptr || group == nullptr) return 0;
  int n = 0;
  for (const zgluegroup* g = state->gluegroups; g != nullptr; g = g->next) {
    ++n;
    if (g == group) return n;
  }
  return 0;
}

// Compares with the live face and not the stored pointer, which may be out of date. The result
// points into the group's face list and holds only until that list changes.
zgluefacerec* gluefacerecord(zgluegroup* group, const zfoldface* face) {
  if (group == nullptr || face == nullptr) return nullptr;
  for (zgluefacerec& r : group->faces)
    if (liveface(r) == face) return &r;
  return nullptr;
}

// Searches breadth first, with the queue doubling as the result. A design that is not in the
// state's list comes back alone.
std::vector<zfolddesign*> gluedesigns(z3dstate* state, zfolddesign* design, int limit) {
  std::vector<zfolddesign*> out;
  if (state == nullptr || design == nullptr || limit <= 0) return out;
  const zgluegraph graph(state);
  auto start = graph.index.find(design);
  if (start == graph.index.end()) return {design};
  std::vector<int> queue{start->second};
  std::vector<char> seen(graph.designs.size(), 0);
  seen[static_cast<size_t>(start->second)] = 1;
  for (size_t at = 0; at < queue.size() && static_cast<int>(queue.size()) < limit; ++at)
    graph.eachjoin(queue[at], [&](int other) {
      // The limit is tested again for each neighbour, since one design can report many. With a
      // limit of 2, the first neighbour is taken and the next refused.
      if (seen[static_cast<size_t>(other)] != 0 || static_cast<int>(queue.size()) >= limit) return;
      seen[static_cast<size_t>(other)] = 1;
      queue.push_back(other);
    });
  for (int i : queue) out.push_back(graph.designs[static_cast<size_t>(i)]);
  return out;
}

namespace {

// A design without a master stands for itself, so a master and its copies compare equal.
const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// Counts from 0 and gives -1 when the link is not the design's, which is how unglueatlink finds
// the owner.
int linkplace(const zfolddesign* d, const zlinkentry* link) {
  int i = 0;
  for (const zlinkentry* l = d->links; l != nullptr; l = l->next, ++i)
    if (l == link) return i;
  return -1;
}

// Releases the display of the designs glued to the link's design, then the
// link and its partner leave the glued state.
int ungluelink(zdoc_tag* doc, zfolddesign* owner, zlinkentry* link, z3dundostep* undo) {
  // Has to run before the links are cleared: the search follows glued links and would no longer
  // reach the designs on the other side.
  for (zfolddesign* d : gluedesigns(doc->foldmodel, owner, kMaxUnglued)) releasedesignfaces(doc, d);
  // A partner whose design has gone is not read.
  const zgluegraph graph(doc->foldmodel);
  zlinkentry* partner = graph.owner.count(link->partner) != 0 ? link->partner : nullptr;
  int changed = 0;
  // A link that is already inactive is neither counted nor noted, so the undo step holds only
  // links whose state really changed.
  for (zlinkentry* e : {link, partner}) {
    if (e == nullptr || e->active == 0) continue;
    e->active = 0;
    ++changed;
    if (undo != nullptr) undo->gluelinks.push_back(e);
  }
  return changed;
}

}  // namespace

int unglueatlink(zdoc_tag* doc, zlinkentry* link, z3dundostep* undo) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || link == nullptr) return 0;
  zfolddesign* owner = nullptr;
  int place = -1;
  for (zfolddesign* d = s->designlist; d != nullptr && owner == nullptr; d = d->next)
    if ((place = linkplace(d, link)) >= 0) owner = d;
  if (owner == nullptr) return 0;
  // The copies of the same master are glued where the master is: they come
  // apart at the same link. They are found before any display is let go.
  std::vector<std::pair<zfolddesign*, zlinkentry*>> at{{owner, link}};
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d == owner || masterof(d) != masterof(owner)) continue;
    // The copy's link is found by its place: for the master's third link, place 2, two steps are
    // taken from the head. A shorter list or a link of another kind leaves the copy out.
    zlinkentry* l = d->links;
    for (int i = 0; l != nullptr && i < place; ++i) l = l->next;
    if (l != nullptr && l->kind == 1) at.emplace_back(d, l);
  }
  int changed = 0;
  // A glued link with its partner counts 2. A copy's link that was already cleared as the partner
  // of an earlier one adds nothing.
  for (auto& [d, l] : at) changed += ungluelink(doc, d, l, undo);
  formgluegroups(doc);
  return changed;
}

// An entry of single faces that does not hold this face leaves the result as it was: a whole
// design entry followed by an entry for another face still gives 1.
int gluefaceselection(const z3dstate* state, const zgluegroup* group, const zfoldface* face) {
  if (state == nullptr || group == nullptr) return 0;
  int result = 0;
  for (const zselnode3d* n = state->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr || n->design->gluegroup != group) continue;
    if (n->second == nullptr) {
      result = 1;
      continue;
    }
    bool held = n->second == face;
    for (const zselnode3d* c = n->chain; c != nullptr && !held; c = c->next) held = c->second == face;
    if (held) result = 2;
  }
  return result;
}

bool selectionhassubitems(const z3dstate* state) {
  if (state == nullptr) return false;
  for (const zselnode3d* n = state->designselection; n != nullptr; n = n->next)
    if (n->second != nullptr) return true;
  return false;
}

// A document without a fold model counts as having no glued designs and gives 1.
int nogluedesigns(const zdoc_tag* doc) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 1;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (d->gluegroup != nullptr) return 0;
  return 1;
}

// ---------------------------------------------------------------- the body

namespace {

// The face as drawn, in the leading design's coordinates: one node with
// the face's polygons; false when the fold model cannot build the face.
bool facenode(zdoc_tag* doc, const zgluefacerec& r, const zmatrix3d& tolead, zgluefacenode* node) {
  zfoldface* face = liveface(r);
  if (face == nullptr) return false;
  zfacenode* n = nullptr;
  // An exception while the face is built costs the body just this face; the others are still
  // added.
  try {
    n = makeref(doc, r.design, face, 0);
  } catch (...) {
    return false;
  }
  if (n == nullptr || n->positions == nullptr || n->mesh == nullptr) return false;
  const zfacemesh* m = n->mesh;
  if (m->primitives == nullptr || m->indices == nullptr || m->nvertices <= 0) return false;
  // Applied from left to right: face to design, design to scene, scene to the leading design.
  const zmatrix3d t = followedby(followedby(face->facetransform, r.design->transform), tolead);
  node->points.reserve(3 * static_cast<size_t>(m->nvertices));
  for (int v = 0; v < m->nvertices; ++v) {
    const float* q = n->positions + 3 * v;
    const zpt3 p = xformpt3d({q[0], q[1], q[2]}, t);
    // Polygons refer to points by number, so one bad point cannot simply be left out; the whole
    // face is refused.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    node->points.insert(node->points.end(), {p.x, p.y, p.z});
  }
  for (int p = 0; p < m->nprimitives; ++p) {
    // Entries come as start and kind, and the next start ends the polygon. With 0, 0, 4, 2, 8 the
    // first polygon takes indices 0 to 3 as outside, the second 4 to 7 as board edge.
    const int first = m->primitives[2 * p], kind = m->primitives[2 * p + 1], last = m->primitives[2 * p + 2];
    if (last - first < 3 || first < 0 || last > m->nindices) continue;
    std::vector<int32_t> poly;
    for (int k = first; k < last; ++k) {
      const int ix = m->indices[k];
      if (ix < 0 || ix >= m->nvertices) {
        // One index out of range discards the whole polygon, through the size test below.
        poly.clear();
        break;
      }
      poly.push_back(ix);
    }
    if (poly.size() < 3) continue;
    node->polygons.push_back(std::move(poly));
    // Pushed together with the polygon, so `sides` and `polygons` stay equal in length.
    node->sides.push_back(static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 1 : 2));
  }
  node->material = r.material;
  node->transparency = r.transparency;
  node->showthrough = r.showthrough;
  return !node->polygons.empty();
}

}  // namespace

const zgluebody* gluebodyof(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->gluegroup == nullptr) return nullptr;
  zgluegroup* g = design->gluegroup;
  if (g->designs.empty()) return nullptr;
  zfolddesign* lead = g->designs.front();
  // The mesh keeps the placements and looks of the moment it was built. After a change to either,
  // the cached body has to be dropped before a call here shows it.
  if (g->body == nullptr) {
    auto* body = new zgluebody;
    body->group = gluegroupnumber(doc->foldmodel, g);
    body->samebothsides = g->samebothsides;
    body->first = lead;
    const zmatrix3d tolead = inverse3d(lead->transform);
    for (size_t i = 0; i < g->faces.size(); ++i) {
      zgluefacenode node;
      // The record number is the place in the face list, not among the nodes: if the second of
      // three faces cannot be built, the nodes carry 0 and 2.
      node.record = static_cast<int32_t>(i);
      if (facenode(doc, g->faces[i], tolead, &node)) body->nodes.push_back(std::move(node));
    }
    // Has the same group data but no nodes, so a design that does not lead can tell it belongs to
    // a body without writing the mesh twice.
    auto* share = new zgluebody;
    share->group = body->group;
    share->samebothsides = body->samebothsides;
    share->first = lead;
    g->body = body;
    g->share = share;
  }
  // The leading design writes the whole body; the others are part of it.
  return design == lead ? g->body : g->share;
}
