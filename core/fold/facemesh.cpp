/*
 * Builds, shares and frees the drawable meshes of folded faces. A mesh holds what does not depend
 * on fold angles (outline points, triangles, index lists), while a node holds the vertices and
 * keys of one fold state of it. makeref ties them together: it looks through the master face's
 * node list for a node whose thickness, highlight and border fold angles match, and otherwise
 * builds a node, and a mesh if none is usable. Copies of a design point at their master's meshes
 * and nodes, so a change to either has to be spread with the share functions. Pooled records carry
 * an inpool flag that turns a second free into a no-op.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/faceoutline.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/facevertices.h"
#include "core/fold/meshgroups.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/rangefault.h"
#include "core/fold/segmentcounts.h"
#include "core/fold/triangulate.h"
#include "core/mfg/loops.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

// Nonzero gives every face full walls, whatever the design's own fullwall says.
int gfullwalloption = 0;

namespace {

zpool3d<zfacemesh, &zfacemesh::next, 32> gmeshes;
zpool3d<zfacenode, &zfacenode::next, 32> gnodes;

// For malloc'd blocks only. The pointer is cleared, so releasing it again frees null and does
// nothing.
template <class T>
void release(T*& p) {
  std::free(p);
  p = nullptr;
}

// Border folds are kept as places in the fold list, not as pointers, so one shared mesh finds in
// each copy of the design that copy's own fold. A place past the end gives null.
zfold* foldat(const zfolddesign* d, int place) {
  zfold* f = d->foldlist;
  for (int i = 0; f != nullptr && i < place; ++i) f = f->masterlink;
  return f;
}

// The outline as straight segments: start points and the rule code of each.
void outlinesegments(const zitem* outline, std::vector<float>* pts, std::vector<int16_t>* kinds) {
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zlineitem* l = asline(it);
    const zgeomline& g = l->geom;
    limitcheck(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
                   std::fabs(g.startx) < 1e9f && std::fabs(g.starty) < 1e9f,
               "faceout");
    int n = 1;
    if (g.radius > 0.0f) n = calcnsegments(0.5f, it);
    // The vector holds two floats per point, so half its size is the number of points so far.
    limitcheck(pts->size() / 2 + n < 60000, "makerefu");
    for (int k = 0; k < n; ++k) {
      // The first point is the stored start itself, not one recomputed from the centre, so it
      // stays exact. An arc of a quarter turn in 3 segments gives points at 0, 30 and 60 degrees
      // from its start; its end comes as the next item's start.
      zcoord_tag p{g.startx, g.starty};
      if (k > 0) {
        const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep * k / n;
        p = {static_cast<float>(g.centrex + g.radius * std::cos(a0)), static_cast<float>(g.centrey + g.radius * std::sin(a0))};
      }
      pts->push_back(p.x);
      pts->push_back(p.y);
      kinds->push_back(l->typecode);
    }
  }
}

// Tells which outline items get a side quad. makeref asks it once to size the arrays and again to
// fill them, so the answer must be the same both times.
bool walling(int16_t kind, bool fullwall) {
  if (fullwall) return kind != 99;
  return kind == 1 || kind == 105 || kind == 107 || kind == 261;
}

// Gives the face that owns the mesh and node list for this one, matched by outline section. It can
// change the design: one without a master becomes its own, and one whose master has no matching
// face is cut loose with a new design number. Read design->masterp only after this call.
zfoldface* masterfaceof(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (design->masterp == nullptr || design->masterp == design) {
    if (design->masterp == nullptr) design->masterp = design;
    return face;
  }
  // The null test keeps two faces without a section from passing as the same face.
  for (zfoldface* f = design->masterp->facelist; f != nullptr; f = f->next)
    if (f->outlinesection == face->outlinesection && f->outlinesection != nullptr) return f;
  design->masterp = design;
  design->designnumber = getdesignnumber(doc, design);
  return face;
}

// Filled once per mesh; freefacemesharrays clears it, after which the next call fills it again.
void borderfolds(zfolddesign* design, zfoldface* face, zfacemesh* mesh) {
  if (mesh->borderfolds != nullptr) return;
  std::vector<int32_t> places;
  int i = 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink, ++i)
    if (f->firstface == face || f->secondface == face) places.push_back(i);
  mesh->nborderfolds = static_cast<uint16_t>(places.size());
  // The extra element keeps the array non-null for a face without folds, so the test at the top
  // still sees it as filled.
  mesh->borderfolds = static_cast<int32_t*>(std::calloc(places.size() + 1, sizeof(int32_t)));
  for (size_t k = 0; k < places.size(); ++k) mesh->borderfolds[k] = places[k];
}

}  // namespace

namespace {
uint32_t gmeshversion = 0;
// One counter serves all meshes. Zero is skipped when it wraps: after 4294967295 comes 1, so no
// mesh is ever given version 0.
uint32_t nextmeshversion() {
  if (++gmeshversion == 0) ++gmeshversion;
  return gmeshversion;
}
}  // namespace

zfacemesh* newfacemesh() {
  zfacemesh* m = gmeshes.take();
  m->version = nextmeshversion();
  return m;
}

// Empties the mesh but keeps the record, its design and its pool link. Arrays made with new[] and
// those from malloc are released differently, so a new field must follow the way it was allocated.
void freefacemesharrays(zfacemesh* m) {
  m->version = nextmeshversion();
  release(m->borderfolds);
  release(m->edgestrips);
  release(m->triangles);
  release(m->points);
  release(m->indices);
  release(m->primitives);
  release(m->lengths);
  release(m->solverdata);
  idelitemlist_impl(&m->outline);
  // A short fold list lives inside the mesh record itself; handing that address to free would
  // corrupt the heap.
  if (m->adjacent == m->adjacentroom)
    m->adjacent = nullptr;
  else
    release(m->adjacent);
  delete[] m->edgegroups;
  delete[] m->sectiongroups;
  delete[] m->slitgroups;
  m->edgegroups = m->sectiongroups = m->slitgroups = nullptr;
  release(m->pointgroups);
  delete[] m->bendquads;
  m->bendquads = nullptr;
  release(m->creases);
  delete[] m->seams;
  m->seams = nullptr;
  idelitemlist_impl(&m->simplified);
  release(m->outlineindex);
  release(m->runs);
  release(m->cornerkinds);
  release(m->edgelist1);
  release(m->edgelist2);
  release(m->segments);
  // The counts go to zero along with their arrays, so a loop over an emptied mesh runs zero times
  // instead of reading through null.
  m->noutlineindex = m->nruns = 0;
  m->nedgevertices = m->nedgepoints = m->nsegments = 0;
  freeedgesnapshot(&m->snapshot);
  m->noutlinepoints = m->nbendquads = m->ncreases = m->nadjacent = 0;
  m->nedgegroups = m->nsectiongroups = m->nslitgroups = 0;
  m->nborderfolds = m->ntriangles = m->nprimitives = m->nvertices = m->npoints = m->npoints2 = 0;
  m->nsides = m->nedgestrips = 0;
  m->nindices = 0;
}

namespace {

// A malloc'd copy of the first n elements; none for none. An array held
// with a count of 0 stays an (empty) array, as readers test the pointer.
template <class T>
T* duparray(const T* from, size_t n) {
  if (from == nullptr) return nullptr;
  // At least one element is asked for, as malloc(0) may return null and would then look like a
  // failed allocation.
  T* to = static_cast<T*>(std::malloc(std::max<size_t>(n, 1) * sizeof(T)));
  limitcheck(to != nullptr, "copymesh");
  if (n > 0) std::memcpy(to, from, n * sizeof(T));
  return to;
}

// The same for the arrays the mesh frees with delete[].
template <class T>
T* newarray(const T* from, size_t n) {
  if (from == nullptr) return nullptr;
  T* to = new T[std::max<size_t>(n, 1)]();
  std::copy(from, from + n, to);
  return to;
}

// A deep copy, because each mesh frees its own snapshot with its arrays.
zedgesnapshot* copysnapshot(const zedgesnapshot* from) {
  if (from == nullptr) return nullptr;
  auto* to = new zedgesnapshot{};
  to->strips = copyholeseclist(from->strips);
  to->regions = copyholeseclist(from->regions);
  to->outline = icopyitemlist_impl(from->outline, nullptr);
  return to;
}

}  // namespace

// A field added to the mesh must be added to the copy and to the release
// above; the size catches one that was not.
static_assert(sizeof(zfacemesh) == 408, "copymesh and freefacemesharrays know every field of zfacemesh");

void copymesh(const zfacemesh* from, zfacemesh* to) {
  // Copying a mesh onto itself must stop here, since the next step frees the target's arrays,
  // which would be the source's too.
  if (from == nullptr || to == nullptr || from == to) return;
  freefacemesharrays(to);
  // Counts, the extent, the profiles and the shared records as they are;
  // every owned pointer is replaced before the copy reaches the target, so
  // a fault on the way leaves the target empty rather than sharing arrays.
  zfacemesh c = *from;
  // Solver data is not copied. Left shared, it would be freed once with each mesh.
  c.solverdata = nullptr;
  const size_t np = from->npoints;
  // A negative count turned straight into size_t would become a huge size, so it is taken as 0.
  auto count = [](int32_t n) { return static_cast<size_t>(std::max(n, 0)); };
  c.borderfolds = duparray(from->borderfolds, from->nborderfolds + 1u);
  c.edgestrips = duparray(from->edgestrips, 4u * from->nedgestrips);
  c.triangles = duparray(from->triangles, 3u * from->ntriangles);
  c.points = duparray(from->points, 2 * np);
  c.indices = duparray(from->indices, count(from->nindices));
  // One pair more than the count, for the closing pair that makeref writes behind the last
  // primitive.
  c.primitives = duparray(from->primitives, 2 * (from->nprimitives + 1u));
  c.lengths = duparray(from->lengths, np);
  c.outline = icopyitemlist_impl(from->outline, nullptr);
  const size_t na = from->nadjacent + 1u;
  // A list that fits the built-in room stays null for now: it must point into the target's own
  // room, which can only be set once the record has been copied over.
  const bool roomy = na <= std::size(c.adjacentroom);
  c.adjacent = roomy ? nullptr : duparray(from->adjacent, na);
  c.edgegroups = newarray(from->edgegroups, count(from->nedgegroups));
  c.sectiongroups = newarray(from->sectiongroups, count(from->nsectiongroups));
  c.slitgroups = newarray(from->slitgroups, count(from->nslitgroups));
  c.pointgroups = duparray(from->pointgroups, np);
  c.bendquads = newarray(from->bendquads, 4u * from->nbendquads);
  c.creases = duparray(from->creases, 3u * from->ncreases);
  c.snapshot = copysnapshot(from->snapshot);
  c.seams = newarray(from->seams, from->nadjacent + 1u);
  c.simplified = icopyitemlist_impl(from->simplified, nullptr);
  c.outlineindex = duparray(from->outlineindex, count(from->noutlineindex));
  c.runs = duparray(from->runs, 2 * count(from->nruns));
  c.cornerkinds = duparray(from->cornerkinds, from->nedgepoints);
  c.edgelist1 = duparray(from->edgelist1, 2u * from->nedgepoints);
  c.edgelist2 = duparray(from->edgelist2, 2u * from->nedgepoints);
  c.segments = duparray(from->segments, 2u * from->nsegments);
  // The pool link and flag belong to the target record, not to its contents, so they survive the
  // copy.
  c.next = to->next;
  c.inpool = to->inpool;
  c.version = nextmeshversion();
  *to = c;
  if (roomy && from->adjacent != nullptr) {
    to->adjacent = to->adjacentroom;
    std::copy(from->adjacent, from->adjacent + na, to->adjacent);
  }
}

// Room for n folds and a closing null: 3 folds need 4 places. The built-in room is cleared whole,
// so both ways hand back an all-null list. The caller stores it in mesh->adjacent, where
// freefacemesharrays tells the two apart by address.
zfold** newadjacent(zfacemesh* mesh, size_t n) {
  if (n + 1 <= std::size(mesh->adjacentroom)) {
    std::fill(std::begin(mesh->adjacentroom), std::end(mesh->adjacentroom), nullptr);
    return mesh->adjacentroom;
  }
  zfold** a = static_cast<zfold**>(std::calloc(n + 1, sizeof(zfold*)));
  limitcheck(a != nullptr, "allocadj");
  return a;
}

void freefacemesh(zfacemesh* mesh) {
  // Several faces can hold the same mesh, so a later free through another face's pointer ends
  // here.
  if (mesh == nullptr || mesh->inpool) return;
  freefacemesharrays(mesh);
  mesh->inpool = 1;
  gmeshes.give(mesh);
}

zfacenode* newfacenode() { return gnodes.take(); }

void freevertexarrays(zfacenode* node) {
  verticeschanged(node);
  // Called while the arrays still exist, before either is freed.
  if (node->vertexblock == 0) std::free(node->normals);
  std::free(node->positions);
  node->positions = node->normals = nullptr;
  node->vertexblock = 0;
  node->nallocated = 0;
}

// Frees the node whatever its reference count and leaves its mesh alone. It does not unlink it
// from a face's node list; releasefacenode does that first.
void freefacenode(zfacenode* node) {
  if (node == nullptr || node->inpool) return;
  freevertexarrays(node);
  release(node->angles);
  release(node->sections);
  release(node->bendrecord);
  node->inpool = 1;
  gnodes.give(node);
}

int32_t facemeshesonfree() { return gmeshes.onfree(); }
int32_t facenodesonfree() { return gnodes.onfree(); }

void freedisplaypools_meshes() {
  gmeshes.drain();
  gnodes.drain();
}

// Compares five floats, the first two within 0.005 and the other three within 0.00001: 10.000 and
// 10.004 agree in the first place, 0.500 and 0.504 in the third do not. Two nulls agree. The
// negated tests make a NaN count as different.
bool samebendrecord(const float* a, const float* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (int i = 0; i < 2; ++i)
    if (!(std::fabs(a[i] - b[i]) < 0.005f)) return false;
  for (int i = 2; i < 5; ++i)
    if (!(std::fabs(a[i] - b[i]) < 1e-5f)) return false;
  return true;
}

// The slot owns its block: a null source frees it, and an existing block is overwritten in place.
void copybendrecord(const float* source, float** slot) {
  if (source == nullptr) {
    release(*slot);
    return;
  }
  if (*slot == nullptr) *slot = static_cast<float*>(std::malloc(5 * sizeof(float)));
  std::memcpy(*slot, source, 5 * sizeof(float));
}

zselnode3d* isfaceselected(zdoc_tag* doc, const zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  for (zselnode3d* n = doc->foldmodel->faceselection; n != nullptr; n = n->next)
    if (n->face == face) return n;
  return nullptr;
}

// Gives the copies the master face's mesh and the head of its node list. It has to follow any
// change of that head, or the copies keep an old one.
void sharefacenodes(zdoc_tag* doc, zfolddesign* master, zfoldface* masterface) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == master || d->masterp != master) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->outlinesection != masterface->outlinesection) continue;
      f->mesh = masterface->mesh;
      f->nodelist = masterface->nodelist;
    }
  }
}

// Reaches further than sharefacenodes: the master and all its copies take the mesh, and so do
// their current nodes. With face->mesh null it wipes their pointers to a mesh just freed.
void sharefacemesh(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (face->curnode != nullptr) face->curnode->mesh = face->mesh;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || (d->masterp != master && d != master)) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->outlinesection != face->outlinesection) continue;
      f->mesh = face->mesh;
      if (f->curnode != nullptr && f->curnode != face->curnode) f->curnode->mesh = face->mesh;
    }
  }
}

void releasefacemeshes(zdoc_tag* doc, zfolddesign* design) {
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->mesh == nullptr || f->mesh->inpool) continue;
    freefacemesh(f->mesh);
    // Cleared before sharing, so that null is what the other designs receive.
    f->mesh = nullptr;
    sharefacemesh(doc, design, f);
  }
}

void freefacenodes(zfolddesign* design) {
  // The master's faces own the node lists: nodes no face uses any more go
  // with them. The copies only forget the lists they share.
  const bool master = design->masterp == nullptr || design->masterp == design;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->curnode != nullptr && !f->curnode->inpool) freefacenode(f->curnode);
    f->curnode = nullptr;
    if (master) {
      zfacenode* n = f->nodelist;
      while (n != nullptr && !n->inpool) {
        // Read before the free, because the pool chains its records through this same field.
        zfacenode* next = n->next;
        freefacenode(n);
        n = next;
      }
    }
    f->nodelist = nullptr;
  }
}

void releasefacenode(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  zfacenode* node = face->curnode;
  face->curnode = nullptr;
  if (node == nullptr || node->inpool) return;
  // Faces in the same fold state share one node. With two users the first release only lowers the
  // count to 1; the second goes on to unlink and free it.
  if (--node->refs > 0) return;
  zfoldface* master = masterfaceof(doc, design, face);
  if (master->nodelist == node) {
    master->nodelist = node->next;
    // Only a new head needs spreading. Taking a node out further down leaves the head that the
    // copies hold unchanged.
    sharefacenodes(doc, design->masterp != nullptr ? design->masterp : design, master);
  } else {
    for (zfacenode* n = master->nodelist; n != nullptr; n = n->next) {
      if (n->next == node) {
        n->next = node->next;
        break;
      }
    }
  }
  if (face != master) face->nodelist = master->nodelist;
  freefacenode(node);
}

// Closes each joint, the last item with the first included, whose gap is within the tolerance, and
// returns true if a wider one remains. With a tolerance of 0.1 a gap of 0.06 is closed, while one
// of 0.2 is left and reported. Joints next to an item that is not a line are passed over.
bool closeoutlinegaps(zitem* outline, float tolerance) {
  bool open = false;
  for (zitem* it = outline; it != nullptr; it = it->next) {
    zitem* nx = it->next != nullptr ? it->next : outline;
    if (it->type != ITEM_LINE || nx->type != ITEM_LINE) continue;
    zgeomline& a = asline(it)->geom;
    zgeomline& b = asline(nx)->geom;
    if (std::fabs(a.endx - b.startx) < 0.005f && std::fabs(a.endy - b.starty) < 0.005f) continue;
    const float gap = std::hypot(a.endx - b.startx, a.endy - b.starty);
    if (gap > tolerance) {
      open = true;
      continue;
    }
    // An arc whose end moves is refitted through its new ends, so its centre,
    // radius and sweep still describe it; one whose ends now meet is straight.
    if (a.length <= b.length) {
      a.endx = b.startx;
      a.endy = b.starty;
      closegeomline(&a);
    } else {
      b.startx = a.endx;
      b.starty = a.endy;
      closegeomline(&b);
    }
  }
  return open;
}

// Adds up consecutive items with fold codes; any other item ends the run. Runs of 0.8 and 1.1 give
// 0.8, a run of 0.3 is ignored as not over 0.4, and with nothing shorter the result stays at 1.5.
float shortestfoldrun(const zfolddesign* design, const zfoldface* face) {
  float best = 1.5f;
  auto foldcode = [](int c) {
    return (c >= 2 && c <= 6) || c == 8 || c == 9 || c == 15 || c == 206 || c == 223 || c == 224 ||
           (c >= 251 && c <= 256);
  };
  const std::vector<zfold*>* scoped = scopedfacefolds(design, face);
  size_t at = 0;
  // Inside a face fold scope only that face's folds are walked; without one the walk covers the
  // design's whole list.
  for (const zfold* f = scoped != nullptr ? (scoped->empty() ? nullptr : (*scoped)[0]) : design->foldlist; f != nullptr;
       f = scoped != nullptr ? (++at < scoped->size() ? (*scoped)[at] : nullptr) : f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    float run = 0.0f;
    auto finish = [&] {
      if (run > 0.4f && run < best) best = run;
      run = 0.0f;
    };
    for (const zitem* it = f->items2 != nullptr ? f->items2 : f->items; it != nullptr; it = it->next) {
      if (it->type == ITEM_LINE && foldcode(asline(it)->typecode)) {
        run += asline(it)->geom.length;
      } else {
        finish();
      }
    }
    // The last run ends with the list, not with another item, so it has to be closed here.
    finish();
  }
  return best;
}

zfacenode* makerefnew(zdoc_tag* doc, zfolddesign* design, zfoldface* face) { return makeref(doc, design, face, 1); }

zfacenode* makeref(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode) {
  // The current node is returned without comparing angles or keys. After a change of fold state,
  // release it first with releasefacenode, or the old one comes back.
  if (face->curnode != nullptr) return face->curnode;
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const float caliper = design->caliper();
  const bool thick = state != nullptr && state->thickflag != 0 && caliper > 0.1f;
  const bool fullwall = gfullwalloption != 0 || design->fullwall != 0;
  zfoldface* master = masterfaceof(doc, design, face);
  // Read after masterfaceof, which may just have changed the design's master.
  zfolddesign* masterdesign = design->masterp != nullptr ? design->masterp : design;
  // A mesh already back in its pool is no mesh of this face any more.
  if (master->mesh != nullptr && master->mesh->inpool) master->mesh = nullptr;
  // Flat nodes all use key 0, so without thickness a change of caliper still finds them.
  const float tkey = thick ? caliper : 0.0f;
  int16_t hkey = 0;
  if (state != nullptr && doc == getcurdoc() && mode == 1 && state->highlight != 0) {
    if (state->designselection != nullptr) hkey = design->selected;
    // A selected face overrides the highlight taken from the design.
    if (isfaceselected(doc, face) != nullptr) hkey = 1;
  }
  const int16_t ikey = 0;  // the invisible key is the renderer's under OpenGL
  bool mapped = false;
  for (zfacenode* n = master->nodelist; n != nullptr; n = n->next) {
    if (!(std::fabs(n->thickness - tkey) < 0.005f) || n->highlight != hkey || n->invisible != ikey) continue;
    if (!mapped && master->mesh != nullptr) {
      borderfolds(design, face, master->mesh);
      mapped = true;
    }
    if (master->mesh == nullptr) continue;
    // The loop below reads one stored angle per border fold, so the node must hold at least that
    // many.
    limitcheck(master->mesh->nborderfolds <= n->nangles, "rnangles");
    bool match = true;
    for (int k = 0; k < master->mesh->nborderfolds && match; ++k) {
      // The place is looked up in this design's list, so a copy is matched by its own angles even
      // though mesh and node belong to the master.
      const zfold* f = foldat(design, master->mesh->borderfolds[k]);
      match = f != nullptr && std::fabs(f->angle - n->angles[k]) <= 1e-5f;
    }
    if (match && face->bendshaped) match = samebendrecord(n->bendrecord, face->bendrecord);
    if (!match) continue;
    face->curnode = n;
    face->mesh = master->mesh;
    ++n->refs;
    return n;
  }
  // A design whose faces the solver bends needs the mesh's map of its
  // points to the solver's point groups; a mesh without one is made again.
  const bool newmesh = master->mesh == nullptr || master->mesh->ntriangles == 0 ||
                       (design->bentmode != 0 && master->mesh->pointgroups == nullptr);
  // A missing outline matters only when a mesh must be built; a usable mesh is enough for a new
  // node.
  limitcheck(master->outlineitems != nullptr || !newmesh, "faceout");
  zfacenode* node = newfacenode();
  zfacenode** tail = &master->nodelist;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  face->curnode = node;
  if (master->mesh == nullptr) {
    master->mesh = newfacemesh();
    master->mesh->design = masterdesign;
  }
  zfacemesh* mesh = master->mesh;
  face->mesh = mesh;
  // makefacemesh finds its mesh through the node, so this must be set before the build.
  node->mesh = mesh;
  zitem* outline = nullptr;
  if (newmesh) {
    freefacemesharrays(mesh);
    // The face's folds first: the mesh build ties its groups to them.
    getfacefolds(masterdesign, master, mesh);
    zitem* tailitem = nullptr;
    outline = icopyitemlist_impl(master->outlineitems, &tailitem);
    // A limit fault anywhere before the mesh owns the outline frees the copy.
    try {
      // Starts inside out, so the first point sets all four. The order is least x, greatest x,
      // least y, greatest y.
      float e[4] = {1e11f, -1e11f, 1e11f, -1e11f};
      for (const zitem* it = outline; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        const zgeomline& g = asline(it)->geom;
        limitcheck(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
                       std::fabs(g.startx) < 1e9f && std::fabs(g.starty) < 1e9f,
                   "faceout");
        for (const float* p : {&g.startx, &g.endx}) {
          e[0] = std::fmin(e[0], p[0]);
          e[1] = std::fmax(e[1], p[0]);
          e[2] = std::fmin(e[2], p[1]);
          e[3] = std::fmax(e[3], p[1]);
        }
      }
      std::memcpy(mesh->extent, e, sizeof e);
      // An outline with cut-ins or open joints is repaired before it is
      // split: cleaned into one closed outline with its holes (nothing
      // inset), each cut-in given its vertex on the boundary, arcs made
      // straight. A bent face keeps its arcs for the solver's mesh.
      // Asked first whatever rebuilds the outline: the question also turns
      // the outline's kind-100 segments into plain kind 3.
      const bool repair = hascutins(outline);
      const zitemtree* second = master->outline2;
      // An extent with its least x above its greatest is an empty one, and such a second outline
      // is not used.
      if (thick && second != nullptr && second->extent.xmin <= second->extent.xmax) {
        faceout(&outline);
      } else if (repair) {
        if (design->bentmode != 1) cleanfaceoutline(doc, masterdesign, 0.0f, &outline);
        opencutins(&outline);
        splitatcutins(&outline);
        if (design->bentmode != 1) segmentarcs(&outline, 0.0f, 0.5f);
      }
      std::vector<float> pts;
      std::vector<int16_t> kinds;
      // Run for its checks: a coordinate that is not finite or too large faults here, as does an
      // outline of fewer than 3 segments. An arc counts by its segments, so one line and an arc
      // cut in 4 make 5 and pass.
      outlinesegments(outline, &pts, &kinds);
      limitcheck(kinds.size() >= 3, "faceout");
      makefacemesh(doc, masterdesign, master, node, &outline);
      // The contents were filled after the last version was given out, so the finished mesh gets a
      // new one.
      mesh->version = nextmeshversion();
    } catch (...) {
      idelitemlist_impl(&outline);
      throw;
    }
    // The mesh keeps its final outline: its item starts are the first points.
    mesh->outline = outline;
    if (mesh->seams == nullptr) mesh->seams = new zseamentry[mesh->nadjacent + 1u]();
  }
  // The new node may have become the head of the list, and the mesh may be new, so the copies need
  // both.
  sharefacenodes(doc, masterdesign, master);
  // These three are the keys that the search at the top compares on later calls.
  node->thickness = tkey;
  node->highlight = hkey;
  node->invisible = ikey;
  node->refs = 1;
  copybendrecord(face->bendrecord, &node->bendrecord);
  limitcheck(mesh->npoints >= 3 && mesh->points != nullptr, "faceout");
  borderfolds(design, face, mesh);
  getfacefolds(masterdesign, master, mesh);
  {
    // Sized for the longer of the two fold lists, as border folds and adjacent folds are counted
    // separately.
    const int na = std::max<int>(mesh->nborderfolds, mesh->nadjacent);
    node->nangles = static_cast<int16_t>(na);
    std::free(node->angles);
    node->angles = static_cast<float*>(std::calloc(na + 2u, sizeof(float)));
  }
  facevertices(doc, design, face, node);
  // The angle references of the node are those of the design's fold list.
  for (int k = 0; k < mesh->nborderfolds; ++k) {
    const zfold* f = foldat(design, mesh->borderfolds[k]);
    // A place without a fold gets half a turn. The search rejects such a place, so this node is
    // not found again through it.
    node->angles[k] = f != nullptr ? f->angle : 3.14159265f;
  }
  // A mesh that was reused already has its index lists; only the node was new.
  if (!newmesh) return node;
  const int n = mesh->npoints;
  std::vector<int16_t> kinds;
  for (const zitem* it = mesh->outline; it != nullptr && static_cast<int>(kinds.size()) < mesh->noutlinepoints;
       it = it->next)
    kinds.push_back(it->type == ITEM_LINE ? asline(it)->typecode : 0);
  const int no = static_cast<int>(kinds.size());
  // With thickness there are two layers of vertices: point k in the first and n + k in the second.
  const int nv = thick ? 2 * n : n;
  const int32_t* tris = mesh->triangles;
  const int nt = mesh->ntriangles;
  mesh->nvertices = static_cast<uint16_t>(nv);
  int s = 0;
  for (int k = 0; k < no; ++k)
    if (walling(kinds[k], fullwall)) ++s;
  if (!fullwall) s += mesh->nedgestrips;
  // Each triangle is listed twice, once for each side, and a side quad takes 4 indices. With 10
  // triangles and 6 sides that is 26 primitives and 84 indices; without thickness, 20 and 60.
  int p = 2 * nt, total = 6 * nt;
  mesh->nsides = 0;
  if (thick) {
    mesh->nsides = static_cast<uint16_t>(s);
    p += s;
    total += 4 * s;
  }
  mesh->nprimitives = static_cast<uint16_t>(p);
  mesh->indices = static_cast<int32_t*>(std::calloc(static_cast<size_t>(total) + 1, sizeof(int32_t)));
  mesh->primitives = static_cast<int32_t*>(std::calloc(2 * (static_cast<size_t>(p) + 1), sizeof(int32_t)));
  if (design->flutedrawing >= 2 && mesh->lengths == nullptr && no > 0) {
    mesh->lengths = static_cast<float*>(std::calloc(static_cast<size_t>(n), sizeof(float)));
    float run = 0.0f;
    for (int k = 0; k < no; ++k) {
      indexcheck(k, n, "makerefn");
      const int j = (k + 1) % no;
      run += std::hypot(mesh->points[2 * j] - mesh->points[2 * k], mesh->points[2 * j + 1] - mesh->points[2 * k + 1]);
      // Holds the distance run up to the end of segment k: a 100 by 50 rectangle gives 100, 150,
      // 250, 300. Points behind the outline ones stay 0.
      mesh->lengths[k] = run;
    }
  }
  int ic = 0, pc = 0;
  // Must come before the indices of its primitive, as it records where they start, next to the
  // kind.
  auto primitive = [&](int kind) {
    limitcheck(pc < p + 1, "makerefk");
    mesh->primitives[2 * pc] = ic;
    mesh->primitives[2 * pc + 1] = kind;
    ++pc;
  };
  auto index = [&](int v) {
    limitcheck(ic < total + 1, "makerefl");
    indexcheck(v, nv, "makerefu");
    mesh->indices[ic++] = v;
  };
  // The corners go in reverse order, so these triangles face the opposite way to the second set.
  for (int t = 0; t < nt; ++t) {
    primitive(0);
    index(tris[3 * t + 2]);
    index(tris[3 * t + 1]);
    index(tris[3 * t]);
  }
  // Without thickness both sides use the same vertices and differ only in corner order.
  const int hoff = thick ? n : 0;
  for (int t = 0; t < nt; ++t) {
    primitive(1);
    index(tris[3 * t] + hoff);
    index(tris[3 * t + 1] + hoff);
    index(tris[3 * t + 2] + hoff);
  }
  if (thick) {
    for (int k = 0; k < no; ++k) {
      if (!walling(kinds[k], fullwall)) continue;
      primitive(2);
      // The quad runs along the first layer and back along the second. With 4 outline points, n =
      // 6 and k = 3 it is 3, 0, 6, 9, the last segment closing on the first point.
      index(k);
      index((k + 1) % no);
      index(n + (k + 1) % no);
      index(n + k);
    }
    if (!fullwall) {
      for (int e = 0; e < mesh->nedgestrips; ++e) {
        limitcheck(mesh->edgestrips != nullptr, "makerefm");
        const int32_t* q = &mesh->edgestrips[4 * e];
        // The kind depends on whether the strip's first corner lies higher than its second, equal
        // heights giving 4. The heights come from the node, so facevertices must have run.
        primitive(node->positions[3 * q[0] + 2] > node->positions[3 * q[1] + 2] ? 3 : 4);
        for (int j = 0; j < 4; ++j) index(q[j]);
      }
    }
  }
  // The closing pair gives the last primitive its end: each one's indices run up to the start
  // stored in the next pair.
  mesh->primitives[2 * pc] = ic;
  mesh->nindices = ic;
  return node;
}
