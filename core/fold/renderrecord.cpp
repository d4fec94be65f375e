/*
 * Turns a design's face meshes into the index arrays it is drawn from, and fills the vertex data
 * those indices refer to. buildrenderrecord joins the faces' triangles and edge strips into one
 * record, and profilestrips adds the triangles of the edge profile swept along the cut runs.
 * faceedgestrip, designedgeflutes and cartonprofiles supply positions, normals and flute
 * coordinates. No table of offsets links the two sides, so they must go through faces, runs and
 * ring vertices in the same order. A copy may share its master's record, and the map of live
 * records decides which design may free it.
 */
#include "core/fold/renderrecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/render3d.h"
#include "core/fold/triangulate.h"
#include "core/geom/itemends.h"
#include "core/graphics/images.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

using vec3::add;
using vec3::cross;
using vec3::dot;
using vec3::len;
using vec3::mul;
using vec3::rotateonly;
using vec3::sub;

namespace {

// The live records and the design each was built for: a copy may still
// hold its master's record after the master went without a document to
// clear it, so ownership is looked up here rather than read from it.
std::unordered_map<const zrenderrecord*, const zfolddesign*>& liverecords() {
  // Keys are compared as addresses and not followed, so a stale or null record pointer can be
  // looked up here before anything reads from it.
  static std::unordered_map<const zrenderrecord*, const zfolddesign*> records;
  return records;
}

bool islineitem(const zitem* it) { return it != nullptr && it->type == ITEM_LINE; }
// Gives 0 for null and for items that are not lines, so callers can compare with a rule number
// without checking the type first.
int rule(const zitem* it) { return islineitem(it) ? asline(it)->typecode : 0; }
// The item's corner flag: set, its end is a hard edge of the profile.
bool cornerflag(const zitem* it) { return islineitem(it) && asline(it)->bridgekind != 0; }
// Reads the item as a line without a check, so the caller must have ruled out other types. An arc
// with zero sweep counts as straight.
bool isarcitem(const zitem* it) {
  const zgeomline& g = asline(it)->geom;
  return g.radius > 0.0f && g.sweep != 0.0f;
}

float itemlen(const zitem* it) {
  const zgeomline& g = asline(it)->geom;
  // The sweep is in radians and signed: radius 2 with sweep -1.5 gives length 3.
  if (isarcitem(it)) return std::fabs(g.radius * g.sweep);
  return std::hypot(g.endx - g.startx, g.endy - g.starty);
}

// The outward normal of an item at one of its points: a line's direction
// turned clockwise, an arc's radius direction (inwards when it turns
// clockwise).
void itemnormal(const zitem* it, float x, float y, float n[2]) {
  const zgeomline& g = asline(it)->geom;
  if (isarcitem(it)) {
    // The negative radius flips the normal of a clockwise arc. With centre (0, 0) and radius 2,
    // the point (2, 0) gives (1, 0) for a positive sweep and (-1, 0) for a negative one.
    const float r = g.sweep > 0 ? g.radius : -g.radius;
    n[0] = (x - g.centrex) / r;
    n[1] = (y - g.centrey) / r;
    return;
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l = std::hypot(dx, dy);
  // A line from (0, 0) to (10, 0) gives (0, -1), the outer side of a counterclockwise loop. A line
  // of no length gives (0, 0).
  n[0] = l > 0 ? dy / l : 0.0f;
  n[1] = l > 0 ? -dx / l : 0.0f;
}

// A zero vector stays zero, which happens when two opposite normals were added.
void unit2(float n[2]) {
  const float l = std::hypot(n[0], n[1]);
  if (l > 0) n[0] /= l, n[1] /= l;
}

float loopArea(const zitem* list) {
  double a = 0;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (!islineitem(it)) continue;
    const zgeomline& g = asline(it)->geom;
    a += 0.5 * (static_cast<double>(g.startx) * g.endy - static_cast<double>(g.endx) * g.starty);
    if (isarcitem(it)) a += 0.5 * g.radius * g.radius * (g.sweep - std::sin(g.sweep));
  }
  return static_cast<float>(a);
}

// The index is not checked here; callers pass it through indexcheck first.
zpt3 at3(const zfacenode* node, int index) {
  const float* p = node->positions + 3 * index;
  return {p[0], p[1], p[2]};
}
zpt3 normal3(const zfacenode* node, int index) {
  const float* p = node->normals + 3 * index;
  return {p[0], p[1], p[2]};
}

// With all false just the renderer's handles go and the arrays in memory stay. The set itself is
// part of the record and is not freed.
void freebuffers(zrenderbuffers* set, bool all) {
  if (set->indexbuffer != nullptr) releaseindexbuffer(&set->indexbuffer);
  if (set->texture != nullptr) releasetexture(&set->texture);
  set->indexbuffer = set->texture = nullptr;
  if (!all) return;
  std::free(set->first);
  std::free(set->second);
  set->first = set->second = nullptr;
}

// The ring layout of the profile: a vertices a ring, the start vertex of
// every profile item in it.
struct zprofilering {
  std::vector<const zitem*> items;
  std::vector<int> start;
  int a = 0;
};

// A flagged item takes two vertices, so that its end can have a normal different from the next
// item's start at the same place. Three items with the second flagged give starts 0, 1, 3 and a =
// 4.
zprofilering profilering(const zfolddesign* design) {
  zprofilering r;
  for (const zitem* it = design->edgeprofile; it != nullptr; it = it->next) {
    if (!islineitem(it)) continue;
    r.items.push_back(it);
    r.start.push_back(r.a);
    r.a += cornerflag(it) ? 2 : 1;
  }
  return r;
}

// Placing this after a face's transform gives the face's position relative to the base face.
// Without a base face nothing changes.
zmatrix3d tobaseframe(const zfolddesign* design) {
  return design->basefacep != nullptr ? inverse3d(design->basefacep->facetransform) : kIdentity3d;
}

}  // namespace

// Writes two triangles for a segment, joining its two edge vertices to their partners n places
// later on the other surface. With first 0, n 4 and segment (0, 1) they are 0, 1, 4 and 5, 4, 1.
// The array must hold 6 indices a segment; the result counts triangles, not indices.
int edgetriangles(const zfacemesh* mesh, int32_t first, int32_t* triangles) {
  const int n = mesh->nedgevertices;
  int k = 0;
  for (int s = 0; s < mesh->nsegments && mesh->segments != nullptr; ++s) {
    const int d = mesh->segments[2 * s], c = mesh->segments[2 * s + 1];
    int32_t* t = triangles + 6 * s;
    t[0] = first + d, t[1] = first + c, t[2] = first + d + n;
    t[3] = n + first + c, t[4] = first + d + n, t[5] = first + c;
    k += 2;
  }
  return k;
}

int edgetrianglesat0(const zfacemesh* mesh, int32_t* triangles) { return edgetriangles(mesh, 0, triangles); }

int32_t liverenderrecords() { return static_cast<int32_t>(liverecords().size()); }

// A copy without a record takes its master's if that is already built, so the master has to be
// built first for sharing. A design holding a record it does not own gets a new one, and the old
// one is left to its owner.
void buildrenderrecord(zdoc_tag* doc, zfolddesign* design) {
  zfolddesign* master = design->masterp;
  if (design->renderrecord == nullptr && master != nullptr && master != design && master->renderrecord != nullptr) {
    design->renderrecord = master->renderrecord;
    return;
  }
  zrenderrecord* r = design->renderrecord;
  const auto known = liverecords().find(r);
  if (r == nullptr || known == liverecords().end() || known->second != design) {
    r = new zrenderrecord{};
    liverecords()[r] = design;
    r->owner = design;
    design->renderrecord = r;
  } else {
    // The owner's record is emptied and refilled at the same address, so copies and cartons that
    // point at it stay valid. freerenderrecord leaves the three index arrays alone, hence the
    // frees that follow.
    freerenderrecord(r, true);
    std::free(r->surface0);
    std::free(r->surface1);
    std::free(r->edge);
    r->surface0 = r->surface1 = r->edge = nullptr;
    r->nsurface0 = r->nsurface1 = r->nedge = r->npoints = r->nedgevertices = 0;
  }
  edgept(doc, design);
  // Counted in 64 bits so that the limits are tested before anything is narrowed to 32-bit
  // indices.
  int64_t segments = 0, triangles = 0, points = 0, edges = 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const zfacemesh* m = f->mesh;
    if (m == nullptr) continue;
    segments += m->nsegments;
    triangles += m->triangles != nullptr ? m->ntriangles : 0;
    points += m->npoints;
    edges += m->nedgevertices;
  }
  limitcheck(points < INT32_MAX / 4 && triangles < INT32_MAX / 8, "renderrec");
  if (segments > 0) r->edge = static_cast<int32_t*>(std::calloc(static_cast<size_t>(segments) * 6, sizeof(int32_t)));
  // The 3 spare indices keep the request above zero bytes, for which calloc may return null and
  // trip the check below.
  r->surface0 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(triangles) * 3 + 3, sizeof(int32_t)));
  r->surface1 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(triangles) * 3 + 3, sizeof(int32_t)));
  limitcheck(r->surface0 != nullptr && r->surface1 != nullptr && (segments == 0 || r->edge != nullptr), "renderrec");
  // o is the number of surface points in the faces before this one, e is twice their edge
  // vertices. Faces without a mesh move neither.
  int32_t o = 0, e = 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const zfacemesh* m = f->mesh;
    if (m == nullptr) continue;
    // The second half of the vertices must be complete: a mesh of 10 points needs 20 vertices.
    // Without the test on npoints an empty mesh would pass as 0 >= 0.
    const bool twosided = m->nvertices >= 2 * m->npoints && m->npoints > 0;
    for (int t = 0; t < m->ntriangles && m->triangles != nullptr; ++t) {
      const int32_t* s = m->triangles + 3 * t;
      int32_t* d0 = r->surface0 + 3 * r->nsurface0++;
      d0[0] = s[0] + o, d0[1] = s[1] + o, d0[2] = s[2] + o;
      // The second surface's vertices follow the first's in the node; it
      // faces the other way.
      if (twosided) {
        // Both surfaces use the same offset o, so the second surface's vertices are numbered from
        // 0 like the first's. Swapping the last two indices reverses the winding.
        int32_t* d1 = r->surface1 + 3 * r->nsurface1++;
        d1[0] = s[0] + o, d1[1] = s[2] + o, d1[2] = s[1] + o;
      }
    }
    // The edge arrays hold every edge vertex of a face twice, one surface
    // after the other: the strip indexes them from twice the edge vertices
    // of the faces before.
    if (m->nsegments > 0 && r->edge != nullptr) r->nedge += edgetriangles(m, e, r->edge + 3 * r->nedge);
    // After a face with 10 points and 6 edge vertices, the next face's surface indices start at 10
    // and its edge indices at 12.
    o += m->npoints;
    e += 2 * m->nedgevertices;
  }
  r->npoints = o;
  r->nedgevertices = e / 2;
  profilestrips(design, r);
  // Textures need a usable context, but the buffer sets are requested either way.
  if (rendereractive(doc)) {
    buildsurfacetexture(doc, design, 0);
    buildsurfacetexture(doc, design, 1);
    buildrecordimage(doc, design, 0);
    buildrecordimage(doc, design, 1);
    buildedgetexture(doc, design);
  }
  createbuffersets(doc, design);
}

void freerecordimage(zitem** image) {
  if (*image == nullptr) return;
  // Pictures take their pixels with them.
  if ((*image)->type == ITEM_IMAGE) {
    zimageitem* im = asimage(*image);
    destroyimageitem(&im);
    *image = nullptr;
  } else {
    ideleteitem_impl(image);
  }
}

// With all false just the renderer's handles are released and the data in memory stay. With all
// true the contents go too, but the surface and edge index arrays and the record itself remain for
// the caller to free.
void freerenderrecord(zrenderrecord* record, bool all) {
  if (record == nullptr) return;
  for (zrenderbuffers& s : record->sets) freebuffers(&s, all);
  if (all) {
    for (zitem*& image : record->images) freerecordimage(&image);
    freerecordimage(&record->edgeimage);
    for (zitem*& image : record->flatpictures) freerecordimage(&image);
    for (int side = 0; side < 2; ++side) {
      delete[] record->atlascoords[side];
      record->atlascoords[side] = nullptr;
      record->natlascoords[side] = 0;
    }
  }
  for (int i = 0; i < record->nfurther && record->further != nullptr; ++i) {
    zprofilebuffers& b = record->further[i];
    if (b.indexbuffer != nullptr) releaseindexbuffer(&b.indexbuffer);
    if (all) {
      std::free(b.triangles);
      b.triangles = nullptr;
    }
  }
  if (all) {
    // This array and the atlas coordinates are released with delete[], the triangles inside with
    // free; allocations made elsewhere must match.
    delete[] record->further;
    record->further = nullptr;
    record->nfurther = 0;
  }
}

// The design's own pointer is cleared in any case. If the design does not own the record, that is
// all that happens, so a copy can let go without harming its master.
void droprenderrecord(zdoc_tag* doc, zfolddesign* design) {
  zrenderrecord* r = design->renderrecord;
  design->renderrecord = nullptr;
  const auto known = liverecords().find(r);
  if (r == nullptr || known == liverecords().end() || known->second != design) return;
  liverecords().erase(known);
  // Other designs and their cartons may share the record, and their pointers must be cleared
  // before it is deleted or they would dangle.
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
      if (d->renderrecord == r) d->renderrecord = nullptr;
      if (d->carton != nullptr && d->carton->record == r) d->carton->record = nullptr;
    }
  // The design's own cartons are reached directly, so they are cleared even when there is no
  // document.
  for (zcarton* c = design->cartons; c != nullptr; c = c->next)
    if (c->record == r) c->record = nullptr;
  freerenderrecord(r, true);
  std::free(r->surface0);
  std::free(r->surface1);
  std::free(r->edge);
  delete r;
}

// ---- cut runs and the profile swept along them

bool sharpjoin(const zitem* a, const zitem* b, float limit) {
  // True where a run has to break between a and b. limit is the smallest cosine of the turn that
  // still counts as smooth: with unit tangents, 0.865 breaks at turns above about 30 degrees. No
  // item before, or one that is not a line, also breaks.
  if (a == nullptr) return true;
  if (!islineitem(a) || !islineitem(b)) return true;
  const zcoord_tag ta = endtangent(a), tb = starttangent(b);
  if (ta.x * tb.x + ta.y * tb.y < limit) return true;
  // Under a strict limit a large jump in length breaks the run too: 10 beside 3 is sharp since 10
  // > 7.5, 10 beside 5 is not. The runs for the swept profile use 0.865 and skip this.
  if (limit >= 0.97f) {
    const float la = itemlen(a), lb = itemlen(b);
    if (la > 2.5f * lb || lb > 2.5f * la) return true;
  }
  return false;
}

bool flutecorner(const zitem* a, const zitem* b) {
  if (a == nullptr) return true;
  if (!islineitem(a) || !islineitem(b)) return true;
  const zcoord_tag ta = endtangent(a), tb = starttangent(b);
  // s is the sine of the turn, the same for left and right. A slight turn still counts when both
  // items are long enough to stray by more than 0.4: s = 0.1 with lengths 5 and 6 gives 0.5 and
  // 0.6, a corner, but with lengths of 3 it gives 0.3, none.
  const float s = std::fabs(ta.x * tb.y - ta.y * tb.x);
  return s > 0.5f || (s * itemlen(a) > 0.4f && s * itemlen(b) > 0.4f);
}

namespace {

// Appends to runs one group for each unbroken stretch of rule 261 items. The groups hold copies,
// so the caller can delete the loop and must free the groups with freeruleruns.
void loopruns(zitem* loop, float limit, zitemgroup** runs) {
  std::vector<zitem*> items;
  for (zitem* it = loop; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  if (n == 0) return;
  // Starting at a 261 item that follows a rule 1 item keeps a run that crosses the list's end in
  // one piece. Rules 261, 1, 261, 261 start at index 2 and give one run of items 2, 3, 0. With no
  // such place the list's own start is used.
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (rule(items[i]) == 261 && rule(items[(i + n - 1) % n]) == 1) {
      start = i;
      break;
    }
  zitemgroup* group = nullptr;
  zitem* tail = nullptr;
  const zitem* last = nullptr;
  for (size_t k = 0; k < n; ++k) {
    zitem* it = items[(start + k) % n];
    if (rule(it) != 261) {
      group = nullptr;
      last = nullptr;
      continue;
    }
    if (group != nullptr && sharpjoin(last, it, limit)) group = nullptr;
    if (group == nullptr) {
      group = allocitemgroup();
      group->items = nullptr;
      group->next = nullptr;
      appenditemgroup(group, runs);
      // The new group's list is empty; the old tail would add the item to the previous group.
      tail = nullptr;
    }
    zitem* copy = icopyitem_impl(it);
    appenditemtail(copy, &group->items, &tail);
    last = it;
  }
}

}  // namespace

// The outline items decide whether there is anything to do: with no rule 261 among them the result
// is null and the holes are not searched. Otherwise the holes' runs come first and the outline's
// last, an order that profilestrips and cartonprofiles both depend on.
zitemgroup* ruleruns(const zfoldface* face, float limit) {
  bool any = false;
  for (const zitem* it = face->outlineitems; it != nullptr && !any; it = it->next) any = rule(it) == 261;
  if (!any) return nullptr;
  zitemgroup* runs = nullptr;
  for (const zholesec* h = face->loops; h != nullptr; h = h->next) {
    zitem* copy = icopyitemlist_impl(h->items, nullptr);
    if (copy == nullptr) continue;
    // A hole is turned to run clockwise, so that itemnormal, which points to the right of the
    // direction, points into the hole and away from the board.
    if (loopArea(copy) > 0) reverseitemlist(&copy);
    loopruns(copy, limit, &runs);
    idelitemlist_impl(&copy);
  }
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  loopruns(copy, limit, &runs);
  idelitemlist_impl(&copy);
  return runs;
}

void freeruleruns(zitemgroup** runs) {
  while (*runs != nullptr) {
    zitemgroup* g = *runs;
    *runs = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
  }
}

// Numbers the vertices of a run of m items as m + 1 rings of a vertices, then two caps of p
// vertices. With m = 2, a = 4 and p = 3 that is 12 + 6 = 18. cartonprofiles must write its
// vertices in exactly this layout.
void profilestrips(zfolddesign* design, zrenderrecord* record) {
  if (design->edgeprofile == nullptr || design->facelist == nullptr) return;
  const zprofilering ring = profilering(design);
  const int p = static_cast<int>(ring.items.size()), a = ring.a;
  if (p == 0) return;
  // The cross-section, triangulated once for both caps.
  std::vector<float> section;
  for (const zitem* it : ring.items) {
    const zgeomline& g = asline(it)->geom;
    section.push_back(g.startx);
    section.push_back(g.starty);
  }
  int32_t ncap = 0;
  // A cap needs at least three points. It uses the start points of the profile items, so an arc in
  // the profile is closed by its chord.
  int32_t* cap = p >= 3 ? splitpa(section.data(), p, 0, &ncap) : nullptr;
  std::vector<int32_t> tris;
  tris.reserve(600);
  auto put = [&](int32_t x, int32_t y, int32_t z) {
    if (tris.size() == tris.capacity()) tris.reserve(tris.size() + 600);  // 200 triangles at a time
    tris.push_back(x), tris.push_back(y), tris.push_back(z);
  };
  int32_t v0 = 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zitemgroup* runs = ruleruns(f, 0.865f);
    for (const zitemgroup* g = runs; g != nullptr; g = g->next) {
      int m = 0;
      for (const zitem* it = g->items; it != nullptr; it = it->next) ++m;
      if (m == 0) continue;
      for (int r = 0; r < m; ++r) {
        const int32_t base = v0 + r * a;
        for (int j = 0; j < p; ++j) {
          const int32_t v = base + ring.start[static_cast<size_t>(j)];
          // The next vertex of the ring, wrapping at a. For a flagged item this is its own end
          // vertex, so no strip is laid between that vertex and the next item's start at the same
          // place.
          const int32_t c = base + (ring.start[static_cast<size_t>(j)] + 1) % a;
          put(v, v + a, c);
          put(v + a, c + a, c);
        }
      }
      // The caps have vertices of their own because their normals differ from those of the rings.
      const int32_t caps = v0 + (m + 1) * a;
      for (int t = 0; t < ncap; ++t) put(caps + cap[3 * t], caps + cap[3 * t + 1], caps + cap[3 * t + 2]);
      // The second cap is wound the other way, as it faces the opposite end of the run.
      for (int t = 0; t < ncap; ++t) put(caps + p + cap[3 * t], caps + p + cap[3 * t + 2], caps + p + cap[3 * t + 1]);
      v0 = caps + 2 * p;
    }
    freeruleruns(&runs);
  }
  std::free(cap);
  if (v0 == 0) return;
  for (int i = 0; i < record->nfurther && record->further != nullptr; ++i) std::free(record->further[i].triangles);
  delete[] record->further;
  // The braces zero the entry, so its index buffer handle starts as null, which freerenderrecord
  // tests.
  record->further = new zprofilebuffers[1]{};
  zprofilebuffers& b = record->further[0];
  b.ntriangles = static_cast<int32_t>(tris.size() / 3);
  b.triangles = static_cast<int32_t*>(std::malloc((tris.size() + 3) * sizeof(int32_t)));
  limitcheck(b.triangles != nullptr, "profilestr");
  std::copy(tris.begin(), tris.end(), b.triangles);
  b.nvertices = v0;
  b.material = design->profilematerial;
  record->nfurther = 1;
}

// ---- flute texture coordinates of the edge

void designedgeflutes(zfolddesign* design, const zfacenode* node, int32_t first, float* coordinates) {
  // Writes two floats for an edge vertex: the flute position along the edge, then the place across
  // the thickness between 0 and 1. The second surface's values follow ne vertices after the
  // first's, matching edgetriangles.
  const zfacemesh* m = node->mesh;
  if (m == nullptr || m->runs == nullptr || m->outlineindex == nullptr || m->segments == nullptr) return;
  const int ne = m->nedgevertices;
  const float caliper = design->caliper() > 0 ? design->caliper() : 1.0f;
  auto entry = [&](int e) {
    indexcheck(e, m->noutlineindex, "edgeflut");
    return m->outlineindex[e];
  };
  // Both surfaces share one set of flat points, so with 10 points vertex 13 maps to point 3.
  auto flat = [&](int index) {
    const int i = m->npoints > 0 ? index % m->npoints : 0;
    return m->points + 2 * i;
  };
  bool narrowbefore = false;
  int k = 0;
  for (int r = 0; r < m->nruns; ++r) {
    const int e = m->runs[2 * r], count = m->runs[2 * r + 1];
    // A run this short has no segment, so k stays. k pairs the longer runs with the segments in
    // order.
    if (count <= 1) continue;
    if (k >= m->nsegments) break;
    float c0 = 0, c1 = 0;
    faceedgeflutes(design, m, count, e, e + 1, false, &c0, &c1);
    const int idx[4] = {entry(e), entry(e + 1), entry(e + 2), entry(e + 3)};
    for (int i : idx) indexcheck(i, node->nallocated, "edgeflut");
    float c[4] = {c0, c1, c1, c0};
    // Here the third and fourth corners may come in either order, so a corner takes the coordinate
    // of the nearer end in the flat; a tie keeps the default.
    if (design->hasedgefolds == 1 && count >= 2 && count <= 4) {
      const float* a = flat(idx[0]);
      const float* b = flat(idx[1]);
      for (int q = 0; q < 4; ++q) {
        const float* x = flat(idx[q]);
        const float da = std::hypot(x[0] - a[0], x[1] - a[1]), db = std::hypot(x[0] - b[0], x[1] - b[1]);
        if (da < db) c[q] = c0;
        else if (db < da) c[q] = c1;
      }
    }
    const zpt3 P0 = at3(node, idx[0]), P1 = at3(node, idx[1]), P2 = at3(node, idx[2]), P3 = at3(node, idx[3]);
    float v = 1, w = 0;
    if (count == 3 || count == 4) {
      // The strip covers part of the board's thickness. With caliper 3 and corners 1 and 2 lying 2
      // apart, rr is 1: count 3 spans 0.33 to 1, count 4 spans 0.67 to 0. A very small remainder
      // is replaced so that the strip does not vanish from the texture.
      float rr = caliper - len(sub(P2, P1));
      if (rr < 0.3f) rr = std::min(0.1f * caliper, 0.3f);
      v = rr / caliper;
      w = 1;
      if (count == 4) v = 1 - v, w = 0;
    }
    bool narrow = false;
    if (design->hasedgefolds != 0 && count == 2) {
      const float mm = std::min({0.1f * caliper, 0.4f, 0.06f});
      const float aa = 2.8f * mm, h = 0.3f * caliper - mm;
      const float d01 = len(sub(P1, P0)), d12 = len(sub(P2, P1)), d23 = len(sub(P3, P2)), d30 = len(sub(P0, P3));
      // Narrow means that one of two opposite sides is very short while the other three are long.
      // With caliper 3 the limits are 0.168 and 0.84.
      narrow = (d23 < aa && d01 > h && d12 > h && d30 > h) || (d01 < aa && d23 > h && d12 > h && d30 > h);
    }
    // The run after a narrow one keeps the coordinates already in the array, but k still advances
    // below so that later runs meet their own segments.
    if (!narrowbefore) {
      const int sa = m->segments[2 * k], sb = m->segments[2 * k + 1];
      float* ta = coordinates + 2 * (first + sa);
      float* tb = coordinates + 2 * (first + sb);
      float* ua = coordinates + 2 * (first + sa + ne);
      float* ub = coordinates + 2 * (first + sb + ne);
      ta[0] = c[0], ta[1] = v;
      tb[0] = c[1], tb[1] = v;
      ua[0] = c[3], ua[1] = w;
      ub[0] = c[2], ub[1] = w;
    }
    narrowbefore = narrow;
    ++k;
  }
}

void designedgeflutesout(zdoc_tag* doc, zfolddesign* design, const zfacenode* node, float* coordinates) {
  // Coordinates come from the master, after its edge texture has been requested if its record has
  // no edge image yet.
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  if (master->renderrecord == nullptr || master->renderrecord->edgeimage == nullptr) buildedgetexture(doc, master);
  designedgeflutes(master, node, 0, coordinates);
}

// ---- the edge strip and profile vertices of a prepared carton

void faceedgestrip(const zfoldface* face, const zfacenode* node, const zmatrix3d* transform, const zcarton* carton,
                   int32_t at, int32_t first, float* positions, float* normals) {
  // Writes the edge vertices from first on: ne for the first surface, then their ne partners on
  // the second. The transform turns the normals and leaves positions alone; those are taken as
  // they stand in the carton or, without one, in the node.
  const zfacemesh* m = node->mesh;
  if (m == nullptr || m->segments == nullptr || m->edgelist1 == nullptr || m->nsegments == 0) return;
  const int ne = m->nedgevertices, ns = m->nsegments, n2 = m->npoints;
  auto vertex = [&](int pos) {
    indexcheck(pos, ne, "edgestrip");
    const int i = m->edgelist1[pos];
    indexcheck(i, node->nallocated, "edgestrip");
    return i;
  };
  // Across the segment from a to b, by the surface normal at the vertex
  // where it meets its neighbour.
  auto side = [&](int a, int b, int at) {
    const zpt3 d = vec3::unit(sub(at3(node, vertex(b)), at3(node, vertex(a))), 1e-6f);
    return vec3::unit(cross(normal3(node, vertex(at)), d), 1e-7f);
  };
  auto put = [&](float* out, int pos, zpt3 v) {
    float* d = out + 3 * (first + pos);
    d[0] = v.x, d[1] = v.y, d[2] = v.z;
  };
  auto cartonpoint = [&](int meshindex) -> zpt3 {
    // Indices from n2 up belong to the second surface and are allowed just when the carton has an
    // outside array. With 10 points, index 13 reads the outside at at + 3.
    indexcheck(meshindex, carton->outside != nullptr ? 2 * n2 : n2, "edgestrip");
    const float* src = meshindex < n2 ? carton->positions + 3 * (at + meshindex)
                                      : carton->outside + 3 * (at + meshindex - n2);
    return {src[0], src[1], src[2]};
  };
  for (int i = 0; i < ns; ++i) {
    const int a = m->segments[2 * i], b = m->segments[2 * i + 1];
    // A step sets the normals at the end of this segment and at the start of the next, so the last
    // step wraps round to supply the first segment's start.
    const int j = (i + 1) % ns;
    const int a2 = m->segments[2 * j], b2 = m->segments[2 * j + 1];
    zpt3 here = side(a, b, b);
    zpt3 next = side(a2, b2, a2);
    // A corner without a kind counts as open and keeps two separate normals, which shows as a hard
    // edge.
    const int kind = m->cornerkinds != nullptr && i < m->nedgepoints ? m->cornerkinds[i] : static_cast<int>(kCornerOpen);
    if (kind == kCornerSmooth || kind == kCornerFlute) {
      const float l1 = len(sub(at3(node, vertex(b)), at3(node, vertex(a))));
      const float l2 = len(sub(at3(node, vertex(b2)), at3(node, vertex(a2))));
      // The longer segment has more say: lengths 3 and 1 weigh 0.75 and 0.25. Two segments of no
      // length share equally.
      const float t = l1 + l2 > 0 ? l1 / (l1 + l2) : 0.5f;
      const zpt3 blend = vec3::unit(add(mul(here, t), mul(next, 1 - t)), 1e-7f);
      here = next = blend;
    }
    // This comes after the blend and overrides it: the edge takes the surface's normal instead of
    // a sideways one.
    if (face->has107 != 0) here = next = normal3(node, vertex(b));
    if (transform != nullptr) {
      here = rotateonly(here, *transform);
      next = rotateonly(next, *transform);
    }
    put(normals, b, here);
    put(normals, b + ne, here);
    put(normals, a2, next);
    put(normals, a2 + ne, next);
    for (int pos : {a, b}) {
      if (carton != nullptr) {
        put(positions, pos, cartonpoint(m->edgelist1[pos]));
        put(positions, pos + ne, cartonpoint(m->edgelist2[pos]));
      } else {
        put(positions, pos, at3(node, vertex(pos)));
        indexcheck(m->edgelist2[pos], node->nallocated, "edgestrip");
        put(positions, pos + ne, at3(node, m->edgelist2[pos]));
      }
    }
  }
}

void faceedgestripout(zdoc_tag*, zfolddesign*, zfoldface* face, const zfacenode* node, float* positions,
                      float* normals) {
  faceedgestrip(face, node, nullptr, nullptr, 0, 0, positions, normals);
}

// Fills the vertices that profilestrips indexed: for a run its rings, then the start cap, then the
// end cap. The arrays are allocated on the first call and overwritten on later ones.
void cartonprofiles(zfolddesign* design, zcarton* carton) {
  const zrenderrecord* r = carton->record;
  if (r == nullptr || r->nfurther == 0 || r->further == nullptr) return;
  const int32_t total = r->further[0].nvertices;
  if (carton->profilepositions == nullptr) {
    carton->profilepositions = static_cast<float*>(std::calloc(static_cast<size_t>(total) * 3 + 3, sizeof(float)));
    carton->profilenormals = static_cast<float*>(std::calloc(static_cast<size_t>(total) * 3 + 3, sizeof(float)));
    limitcheck(carton->profilepositions != nullptr && carton->profilenormals != nullptr, "cartonprof");
    carton->nprofile = total;
  }
  const zprofilering ring = profilering(design);
  const int p = static_cast<int>(ring.items.size()), a = ring.a;
  if (p == 0) return;
  // The profile points of a ring with their normals in the profile's plane.
  std::vector<float> px, py, mx, my;
  for (int j = 0; j < p; ++j) {
    const zitem* it = ring.items[static_cast<size_t>(j)];
    const zitem* before = ring.items[static_cast<size_t>((j + p - 1) % p)];
    const zgeomline& g = asline(it)->geom;
    float n[2];
    itemnormal(it, g.startx, g.starty, n);
    // The profile is smooth where the item before is not flagged, so the point takes the mean of
    // both normals. The index of that item wraps, so the first point meets the last item.
    if (!cornerflag(before)) {
      float q[2];
      itemnormal(before, g.startx, g.starty, q);
      n[0] += q[0], n[1] += q[1];
      unit2(n);
    }
    px.push_back(g.startx), py.push_back(g.starty), mx.push_back(n[0]), my.push_back(n[1]);
    // A flagged item adds its end point with its own normal, giving the same two vertices that
    // profilering counted.
    if (cornerflag(it)) {
      itemnormal(it, g.endx, g.endy, n);
      px.push_back(g.endx), py.push_back(g.endy), mx.push_back(n[0]), my.push_back(n[1]);
    }
  }
  const zmatrix3d tobase = tobaseframe(design);
  int32_t v = 0;
  auto put = [&](zpt3 pos, zpt3 nrm) {
    // Keeps writes within the arrays if the runs yield more vertices than the record counted.
    if (v >= total) return;
    float* d = carton->profilepositions + 3 * v;
    float* e = carton->profilenormals + 3 * v;
    d[0] = pos.x, d[1] = pos.y, d[2] = pos.z;
    e[0] = nrm.x, e[1] = nrm.y, e[2] = nrm.z;
    ++v;
  };
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zitemgroup* runs = ruleruns(f, 0.865f);
    const zmatrix3d t = followedby(f->facetransform, tobase);
    auto mapped = [&](float x, float y, zpt3* s) {
      zpt3 q{x, y, 0}, nrm{0, 0, -1};
      // A flat face keeps z = 0 and normal (0, 0, -1); on a bent face both are replaced by those
      // of the curved surface.
      if (f->benddata != nullptr || f->facebend != nullptr) bentfacepoint(design, f, x, y, &q, &nrm);
      *s = rotateonly(nrm, t);
      return xformpt3d(q, t);
    };
    for (const zitemgroup* g = runs; g != nullptr; g = g->next) {
      std::vector<const zitem*> items;
      for (const zitem* it = g->items; it != nullptr; it = it->next) items.push_back(it);
      zpt3 firstS{}, firstD{}, lastS{}, lastD{};
      zpt3 firstO{}, lastO{};
      // One ring at the start of each item and one more at the end of the last, hence m + 1 rings.
      for (size_t k = 0; k <= items.size(); ++k) {
        const bool end = k == items.size();
        const zitem* it = end ? items.back() : items[k];
        const zgeomline& gl = asline(it)->geom;
        const float x = end ? gl.endx : gl.startx, y = end ? gl.endy : gl.starty;
        float n[2];
        itemnormal(it, x, y, n);
        if (!end && k > 0 && !cornerflag(items[k - 1])) {
          float q[2];
          itemnormal(items[k - 1], x, y, q);
          n[0] += q[0], n[1] += q[1];
          unit2(n);
        }
        zpt3 S, S2;
        const zpt3 O = mapped(x, y, &S);
        // The outward direction is found by mapping a second point, one unit inside the outline,
        // through the same bend and transform. The flat normal alone would be wrong on a curved
        // face.
        const zpt3 inner = mapped(x - n[0], y - n[1], &S2);
        const zpt3 D = vec3::unit(sub(O, inner), 1e-6f);
        // The profile's x runs along the surface normal S and its y outward along D. With S = (0,
        // 0, -1) and D = (0, -1, 0), profile point (2, 1) lands at O + (0, -1, -2).
        for (size_t q = 0; q < px.size(); ++q)
          put(add(O, add(mul(S, px[q]), mul(D, py[q]))), vec3::unit(add(mul(S, mx[q]), mul(D, my[q])), 1e-7f));
        if (k == 0) firstS = S, firstD = D, firstO = O;
        lastS = S, lastD = D, lastO = O;
      }
      // The swapped operands make the two caps face away from the run. For a run along +x with S =
      // (0, 0, -1) and D = (0, -1, 0) the normals are (-1, 0, 0) at the start and (1, 0, 0) at the
      // end.
      const zpt3 startnormal = cross(firstS, firstD), endnormal = cross(lastD, lastS);
      for (int j = 0; j < p; ++j) {
        // Caps take the start vertex of each profile item and skip the extra end vertices, since
        // the cap triangles index p points.
        const size_t q = static_cast<size_t>(ring.start[static_cast<size_t>(j)]);
        put(add(firstO, add(mul(firstS, px[q]), mul(firstD, py[q]))), startnormal);
      }
      for (int j = 0; j < p; ++j) {
        const size_t q = static_cast<size_t>(ring.start[static_cast<size_t>(j)]);
        put(add(lastO, add(mul(lastS, px[q]), mul(lastD, py[q]))), endnormal);
      }
    }
    freeruleruns(&runs);
  }
  (void)a;
}
