#include "core/fold/facemeshbuild.h"

#include "core/fold/boardedges.h"
#include "core/geom/chaingroups.h"
#include "korvid/context.h"
#include "core/fold/conversion3d.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/bendlines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/innerloops.h"
#include "core/fold/outlinehelpers.h"
#include "core/fold/meshgroups.h"
#include "core/fold/meshoutline.h"
#include "core/fold/meshtriangles.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/fold/tearfbridges.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/crossings.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* copyof(const zitem* list) { return icopyitemlist_impl(list, nullptr); }
int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}
bool samepoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

void freeloops(zholesec** list) { CleanUpHoleSecStruct_impl(list); }

zholesec* copyholes(const zholesec* holes) {
  zholesec* head = nullptr;
  zholesec** slot = &head;
  for (const zholesec* h = holes; h != nullptr; h = h->next) {
    zholesec* c = allocholesec();
    c->items = copyof(h->items);
    *slot = c;
    slot = &c->next;
  }
  return head;
}

// The list grouped into chains of connected items within 0.005, whatever
// their order in the list.
zitemlistnode* innerchains(zitem** list) {
  zitem* items = *list;
  *list = nullptr;
  if (items == nullptr) return nullptr;
  zitemgroup* groups = additemstosection(getcurdoc(), items, 0, 0.005f);
  zitemlistnode* head = nullptr;
  zitemlistnode** slot = &head;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitemlistnode* n = alloclistnode();
    n->items = g->items;
    g->items = nullptr;
    *slot = n;
    slot = &n->next;
  }
  freeitemgroups(groups);
  return head;
}

int countgroupitems(const zitemlistnode* chain, bool wallsonly = false) {
  int n = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    if (!wallsonly || g->value == 5) n += countitems(g->items);
  return n;
}

// Removes every item whose start, middle or end point the index misses.
void keepindexeditems(zitem** list, zpointtree* index) {
  auto held = [&](zcoord_tag p) {
    const float q[2] = {p.x, p.y};
    return lookuppoint(index, q) >= 0;
  };
  for (zitem** at = list; *at != nullptr;) {
    zitem* it = *at;
    zcoord_tag m{0, 0};
    if (itemrule(it) == 105) {
      m = pointalongitem(it, 0.5f * itemlength(it));
    } else {
      igetmidpt_impl(it, &m);
    }
    if (held(itemstart(it)) && held(m) && held(itemend(it))) {
      at = &it->next;
      continue;
    }
    *at = it->next;
    it->next = nullptr;
    idelitemlist_impl(&it);
  }
}

// The start point of every group item that the index does not hold yet
// joins it.
void addgrouppoints(const zitemlistnode* chain, zpointtree* index, int capacity) {
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      const float q[2] = {p.x, p.y};
      if (lookuppoint(index, q) >= 0) continue;
      limitcheck(index->npoints < capacity, "maxpt");
      addcoord(index, index->root, q);
    }
}

// Everything one mesh build holds, freed when a limit fault ends it early.
struct zmeshguard {
  std::vector<zitem**> lists;
  std::vector<zitemlistnode**> chains;
  std::vector<zholesec**> loops;
  std::vector<void**> blocks;       // std::malloc'ed
  std::vector<int32_t**> quads;     // new[]
  std::vector<zmeshgroup**> meshgroups;  // new[]
  zpointtree* tree = nullptr;
  zpointtree* fresh = nullptr;      // the rebuilt index while it is made
  zedgesnapshot** snapshot = nullptr;
  zfolddata** folddata = nullptr;
  int32_t* nfolddata = nullptr;
  bool done = false;
  ~zmeshguard() {
    if (done) return;
    for (zitem** l : lists) idelitemlist_impl(l);
    for (zitemlistnode** c : chains) freelistchain(c);
    for (zholesec** h : loops) CleanUpHoleSecStruct_impl(h);
    for (void** b : blocks) {
      std::free(*b);
      *b = nullptr;
    }
    for (int32_t** q : quads) {
      delete[] *q;
      *q = nullptr;
    }
    for (zmeshgroup** g : meshgroups) {
      delete[] *g;
      *g = nullptr;
    }
    if (tree != nullptr) freepointtree(tree);
    if (fresh != nullptr) freepointtree(fresh);
    if (snapshot != nullptr) freeedgesnapshot(snapshot);
    if (folddata != nullptr) freefolddata(folddata, *nfolddata);
  }
};

}  // namespace

void freeedgesnapshot(zedgesnapshot** s) {
  if (*s == nullptr) return;
  freeloops(&(*s)->strips);
  freeloops(&(*s)->regions);
  idelitemlist_impl(&(*s)->outline);
  delete *s;
  *s = nullptr;
}

void storeedgesnapshot(zfacemesh*) {
  // The record stays on the mesh, where the 3D editing code reads it; it is
  // freed with the mesh's arrays.
}

namespace {

int splitatgroupvertices(const zitemlistnode* chain, zitem* outline, bool markers) {
  // Only items whose box holds the point can have it within 0.005; the items
  // are filed in columns of x so that each point looks at few of them.
  struct zbox {
    float x0, x1, y0, y1;
  };
  auto boxof = [](const zitem* o) {
    const zgeomline& g = asline(o)->geom;
    zbox b{std::fmin(g.startx, g.endx), std::fmax(g.startx, g.endx), std::fmin(g.starty, g.endy),
           std::fmax(g.starty, g.endy)};
    if (g.radius > 0.0f) {
      b.x0 = std::fmin(b.x0, g.centrex - g.radius), b.x1 = std::fmax(b.x1, g.centrex + g.radius);
      b.y0 = std::fmin(b.y0, g.centrey - g.radius), b.y1 = std::fmax(b.y1, g.centrey + g.radius);
    }
    return b;
  };
  std::vector<zitem*> items;
  float lo = 1e30f, hi = -1e30f;
  for (zitem* o = outline; o != nullptr; o = o->next) {
    if (o->type != ITEM_LINE) continue;
    const zbox b = boxof(o);
    if (!std::isfinite(b.x0) || !std::isfinite(b.x1) || !std::isfinite(b.y0) || !std::isfinite(b.y1)) continue;
    items.push_back(o);
    lo = std::fmin(lo, b.x0);
    hi = std::fmax(hi, b.x1);
  }
  if (items.empty()) return 0;
  const int ncells = std::max(1, std::min(4096, static_cast<int>(std::sqrt(static_cast<double>(items.size())) * 2)));
  const float width = std::fmax((hi - lo) / ncells, 1e-3f);
  auto cellof = [&](float x) { return std::clamp(static_cast<int>((x - lo) / width), 0, ncells - 1); };
  std::vector<std::vector<zitem*>> cells(static_cast<size_t>(ncells));
  auto file = [&](zitem* o, const zbox& b) {
    for (int c = cellof(b.x0 - 0.006f); c <= cellof(b.x1 + 0.006f); ++c) cells[static_cast<size_t>(c)].push_back(o);
  };
  for (zitem* o : items) file(o, boxof(o));
  int splits = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      zitem* near = nullptr;
      zcoord_tag x{0, 0};
      float best = 1e30f;
      for (zitem* o : cells[static_cast<size_t>(cellof(p.x))]) {
        const zbox b = boxof(o);
        if (!(p.x > b.x0 - 0.006f && p.x < b.x1 + 0.006f && p.y > b.y0 - 0.006f && p.y < b.y1 + 0.006f)) continue;
        zcoord_tag q{0, 0};
        float pos = 0.0f, d = 0.0f;
        if (!projpointitem(p, o, &q, &pos, &d)) continue;
        if (std::fabs(d) < best) best = std::fabs(d), near = o, x = q;
      }
      if (near == nullptr || (!markers && itemrule(near) == 99) || !samepoint(x, p)) continue;
      if (samepoint(p, itemstart(near)) || samepoint(p, itemend(near))) continue;
      const zbox before = boxof(near);
      splitlistatpoint(p, near);
      if (near->next != nullptr) file(near->next, before);
      ++splits;
    }
  return splits;
}

}  // namespace

int splitoutlineatgroupvertices(const zitemlistnode* chain, zitem* outline) {
  return splitatgroupvertices(chain, outline, false);
}

int splitlistatgroupvertices(const zitemlistnode* chain, zitem* list) {
  return splitatgroupvertices(chain, list, true);
}

void subdivideloopitems(zholesec* loops, float length) {
  if (!(length > 0.0f)) return;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    for (zitem* it = l->items; it != nullptr;) {
      const float len = itemlength(it);
      zitem* after = it->next;
      if (it->type == ITEM_LINE && len >= length && std::isfinite(len)) {
        const int n = static_cast<int>(len / length) + 1;
        zitem* piece = it;
        const zcoord_tag end = itemend(it);
        std::vector<zcoord_tag> cuts;
        for (int k = 1; k < n; ++k) cuts.push_back(pointalongitem(it, len * k / n));
        for (const zcoord_tag& at : cuts) {
          zitem* next = icopyitem_impl(piece);
          next->next = piece->next;
          piece->next = next;
          setitemend(1, &at, piece);
          setitemend(2, &at, next);
          piece = next;
        }
        setitemend(1, &end, piece);
      }
      it = after;
    }
  }
}

void setdesignfoldflags(zdoc_tag*, zfolddesign* design) {
  if (design == nullptr) return;
  if (design->faceside == 0) {
    design->faceside = 2;
    for (const zfoldface* f = design->facelist; f != nullptr; f = f->next)
      if (f->thickside > 0) design->faceside = 1;
  }
  if (design->bentfolds == 0) {
    design->bentfolds = 2;
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (std::fabs(f->bendradius) > 1e-5f) design->bentfolds = 1;
  }
  if (design->rule108 == 0 || design->rule109 == 0) {
    bool with108 = false, with109 = false;
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      for (const zitem* it = f->items; it != nullptr; it = it->next) {
        with108 = with108 || itemrule(it) == 108;
        with109 = with109 || itemrule(it) == 109;
      }
    if (design->rule108 == 0) design->rule108 = with108 ? 1 : 2;
    if (design->rule109 == 0) design->rule109 = with109 ? 1 : 2;
  }
}

zitemlistnode* copyitemgroups(const zitemlistnode* chain) { return copylistchain(chain); }
void freegroupchain(zitemlistnode** chain) { freelistchain(chain); }

int32_t countbenditems(const zfolddesign* design, const zitem* items) {
  int32_t n = 0;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const int r = itemrule(it);
    if (r == 4 || r == 9 || (design->bentfolds == 1 && std::fabs(foldradiusatitem(design, it)) > 1e-5f)) ++n;
  }
  return n;
}

bool manycutsoutline(const zitem* outline) {
  int n = 0;
  for (const zitem* it = outline; it != nullptr; it = it->next)
    if (itemrule(it) == 103 || itemrule(it) == 105) ++n;
  return n >= 30;
}

int32_t getfacefolds(zfolddesign* design, zfoldface* face, zfacemesh* mesh) {
  if (mesh->adjacent != nullptr) return 1;
  std::vector<zfold*> found;
  const std::vector<zfold*>* folds = scopedfacefolds(design, face);
  if (folds == nullptr) {
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->firstface == face || f->secondface == face) found.push_back(f);
    folds = &found;
  }
  const size_t n = folds->size();
  mesh->adjacent = newadjacent(mesh, n);
  for (size_t k = 0; k < n; ++k) mesh->adjacent[k] = (*folds)[k];
  mesh->nadjacent = static_cast<uint16_t>(n);
  return static_cast<int32_t>(n);
}

void shareoutlinewithcopies(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  const int at = getfacenumber(design, face);
  if (at <= 0) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design) continue;
    const zfolddesign* m = d->masterp != nullptr ? d->masterp : d;
    if (m != master) continue;
    zfoldface* g = d->facelist;
    for (int i = 1; g != nullptr && i < at; ++i) g = g->next;
    if (g == nullptr || g == face) continue;
    g->outlinesection = face->outlinesection;
    // Each face frees its own outline list, so the copy gets its own items.
    idelitemlist_impl(&g->outlineitems);
    g->outlineitems = copyof(face->outlineitems);
  }
}

zfolddesign* makefacemesh(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* refnode, zitem** outline) {
  zfacemesh* mesh = refnode->mesh;
  limitcheck(mesh != nullptr, "makefacemesh");
  const zfacefoldscope scope(design, face);
  zmeshguard guard;
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const bool thick = state != nullptr && state->thickflag != 0 && design->caliper() > 0.1f;
  if (design->faceside == 0) setdesignfoldflags(doc, design);
  const float shortest = shortestfoldrun(design, face);
  if (face->savedoutline != nullptr && face->loops != nullptr) {
    idelitemlist_impl(outline);
    *outline = copyof(face->savedoutline);
  } else if (countitems(face->outlineitems) > countitems(*outline)) {
    idelitemlist_impl(outline);
    *outline = copyof(face->outlineitems);
  }
  for (zitem* it = *outline; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      limitcheck(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy),
                 "maxptsg");
    }
  const bool manycuts = manycutsoutline(*outline);
  zholesec* holes = copyholes(face->loops);
  zitem* inner = copyof(face->insidelines);
  // Inner items along a hole's outline are the hole's; the face keeps the
  // rest.
  if (holes != nullptr && dropholeitems(holes, &inner)) setfaceinneritems(face, copyof(inner));
  zitem* with107 = extractitemsbyrule(107, &inner);
  for (zitem* it = inner; it != nullptr; it = it->next)
    if (itemrule(it) == 3) setitemrule(it, 1);
  zitemlistnode* chains = innerchains(&inner);
  zitemlistnode* chains107 = innerchains(&with107);
  guard.loops.push_back(&holes);
  guard.chains.push_back(&chains);
  guard.chains.push_back(&chains107);
  face->has107 = chains107 != nullptr ? 1 : 0;
  zholesec* innerloops = nullptr;
  zitemlistnode* loopgroups = nullptr;
  guard.loops.push_back(&innerloops);
  guard.chains.push_back(&loopgroups);
  if (*outline != nullptr) {
    mergefoldbreaks(design, face, *outline);
    splitholerays(holes, *outline);
    if (chains != nullptr) {
      zholesec* chainloops = holesfromgroups(chains);
      splitholerays(chainloops, *outline);
      freeloops(&chainloops);
    }
    joinnearholes(design, &holes);
    innerloops = makeinnerloops(design, face, *outline, &loopgroups);
    if (chains107 != nullptr) splitatchainends(chains107, *outline);
    trimfoldcorners(outline);
  }
  // The regions of the inner loops keep clear of the holes.
  if (loopgroups != nullptr && holes != nullptr) cutregionsbyholes(loopgroups, nullptr, face, &holes, design->caliper());
  const int32_t benditems = countbenditems(design, *outline);
  zitem* reference = copyof(*outline);
  zedgesnapshot* snapshot = nullptr;
  if (state != nullptr && state->edgesnapshots != 0) snapshot = new zedgesnapshot{};
  zitem* pending = nullptr;
  guard.lists.push_back(&reference);
  guard.lists.push_back(&pending);
  if (*outline != nullptr) markloopcuts(innerloops, *outline);
  guard.snapshot = &snapshot;
  zitemlistnode* chain = makeedgefolds(design, doc, face, outline, loopgroups, holes, &innerloops, &chains107, shortest,
                                       manycuts, &pending, snapshot);
  guard.chains.push_back(&chain);
  freelistchain(&chains107);
  // Hole walls: the holes are reworked in place (merged, turned clockwise)
  // for everything after.
  zholesec* wallloops = nullptr;
  guard.loops.push_back(&wallloops);
  zitemlistnode* walls = nullptr;
  guard.chains.push_back(&walls);
  if (holes != nullptr) walls = makeholewalls(design, holes, &wallloops, &pending);
  // The inner chains as slits: the groups split where they touch them, the
  // slit loops, a second chain of groups and the points where the slits
  // meet the holes.
  zholesec* slitloops = nullptr;
  zitemlistnode* second = nullptr;
  zitem* slitpoints = nullptr;
  guard.loops.push_back(&slitloops);
  guard.chains.push_back(&second);
  guard.lists.push_back(&slitpoints);
  if (chains != nullptr) {
    splitgroupsatchains(design, chain, holes, &chains);
    slitloops = makeslitchains(design, &chains, &second);
    slitpoints = slitholepoints(slitloops, holes);
  }
  if (holes != nullptr) matchholevertices(design, face, holes);
  joinedgefolds(outline, chain);
  // The holes, inner loops and slit loops go into the outline and into the
  // regions around them.
  int h = 0, hitems = 0;
  zholesec* cutloops = copyholes(holes);
  {
    zholesec** slot = &cutloops;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = copyholes(innerloops);
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = copyholes(slitloops);
  }
  guard.loops.push_back(&cutloops);
  for (const zholesec* l = cutloops; l != nullptr; l = l->next) ++h, hitems += countitems(l->items);
  // Wall groups of a profiled run are of kind 2, so they are counted here,
  // before they join the strips.
  int wallitems = 0;
  for (const zitemlistnode* g = walls; g != nullptr; g = g->next)
    if (g->value != 5) wallitems += countitems(g->items);
  if (cutloops != nullptr) {
    // The loops come out of the regions (the hole walls keep them clear of
    // the walls too), then go into the outline.
    cutregionsbyholes(chain, wallloops, face, &cutloops, design->caliper());
    splitatmarkers(chain, second);
    zitemlistnode** tail = &chain;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = walls;
    walls = nullptr;
    freeloops(&wallloops);
  }
  freelistchain(&walls);
  splitexcursionrays(chain);
  splitwallgroups(chain, &pending);
  // The bend quads come from the strips as they stand before the loops cut
  // them.
  zitemlistnode* bendcopy = benditems > 0 ? copyitemgroups(chain) : nullptr;
  guard.chains.push_back(&bendcopy);
  auto appendrest = [&]() {
    zitemlistnode** tail = &chain;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = loopgroups;
    loopgroups = nullptr;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = second;
    second = nullptr;
  };
  const int n = countitems(*outline);
  // The wall groups as split above; the kind-5 strips of the edge folds
  // count with them, which only leaves room to spare.
  const int E = countgroupitems(chain), W = countgroupitems(chain, true) + wallitems;
  const int R = countgroupitems(loopgroups), S = countgroupitems(second);
  int capacity = std::max({(hitems + 3 * h + R + S) + (2 * W + E + R + S) + 8, n + 12, n + 2 * W + E + R + S});
  int polycapacity = 12;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    polycapacity = std::max(polycapacity, 12 + 2 * countitems(g->items));
  for (const zitemlistnode* other : {loopgroups, second})
    for (const zitemlistnode* g = other; g != nullptr; g = g->next)
      polycapacity = std::max(polycapacity, 12 + countitems(g->items));
  // Without loops to cut the regions of the inner loops and the slit
  // groups are meshed as they are.
  if (cutloops == nullptr) appendrest();
  // The inner loops, their regions and the holes go into the outline.
  if (cutloops != nullptr) cutholes(innerloops, loopgroups, outline, design, holes);
  const int noutline = countitems(*outline);
  limitcheck(noutline >= 1, "maxptsg");
  float* points = static_cast<float*>(std::calloc(static_cast<size_t>(capacity) * 2, sizeof(float)));
  guard.blocks.push_back(reinterpret_cast<void**>(&points));
  int k = 0;
  for (const zitem* it = *outline; it != nullptr; it = it->next, ++k) {
    indexcheck(k, capacity, "maxptsg");
    const zcoord_tag p = itemstart(it);
    points[2 * k] = p.x;
    points[2 * k + 1] = p.y;
  }
  zpointtree index;
  guard.tree = &index;
  initpointtree(points, noutline, capacity, &index);
  addgrouppoints(chain, &index, capacity);
  zfolddata* folddata = nullptr;
  int32_t nfolddata = 0;
  guard.folddata = &folddata;
  guard.nfolddata = &nfolddata;
  if (cutloops != nullptr) {
    // The face takes the outline with its holes.
    // The face's own outline takes them as cuts; the mesh's outline keeps
    // them, so that no board edge is walled where regions and shared hole
    // edges meet inside the board.
    zitem* stored = copyof(*outline);
    for (zitem* it = stored; it != nullptr; it = it->next)
      if (itemrule(it) == 14 || itemrule(it) == 102) setitemrule(it, 1);
    idelitemlist_impl(&face->outlineitems);
    face->outlineitems = copyof(stored);
    // Outline slivers where a neighbouring fold line turns to or from a cut
    // stretch go from the face's own list.
    fitfacefolds(design, face);
    if (face->outlinesection != nullptr) {
      cleartreenode(face->outlinesection);
      int number = 29900;
      for (zitem* it = stored; it != nullptr;) {
        zitem* next = it->next;
        it->next = nullptr;
        static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(number++);
        additemnode(doc, it, face->outlinesection, nullptr);
        it = next;
      }
    } else {
      idelitemlist_impl(&stored);
    }
    shareoutlinewithcopies(doc, design, face);
    folddata = getfolddata(design, face, *outline, reference, &nfolddata);
  }
  idelitemlist_impl(&reference);
  // Edge-fold groups: two per bent edge strip.
  int groupcapacity = 20;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    if (g->value >= 2) groupcapacity += 2;
  zmeshgroup* edgegroups = new zmeshgroup[static_cast<size_t>(groupcapacity)];
  guard.meshgroups.push_back(&edgegroups);
  int32_t* pointgroups = static_cast<int32_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(int32_t)));
  guard.blocks.push_back(reinterpret_cast<void**>(&pointgroups));
  const int32_t nedge = getgroup(chain, &index, folddata, nfolddata, groupcapacity, edgegroups, pointgroups);
  limitcheck(nedge <= groupcapacity, "maxgptb");
  if (cutloops != nullptr) {
    cutbendregions(design, cutloops, bendregionmeshsize(face), &chain);
    if (slitpoints != nullptr) splitgroupsatpoints(slitpoints, chain);
    if (benditems > 0 && design->bentfolds == 0) {
      freelistchain(&bendcopy);
      bendcopy = copyitemgroups(chain);
    }
    // The regions of the inner loops, trimmed against the groups they
    // overlap, follow the edge-fold groups, then the slit groups.
    trimloopgroups(&loopgroups, design, chain);
    appendrest();
    // Regions the holes took wholly go.
    for (zitemlistnode** at = &chain; *at != nullptr;) {
      zitemlistnode* g = *at;
      if (g->items != nullptr) {
        at = &g->next;
        continue;
      }
      *at = g->next;
      g->next = nullptr;
      freelistchain(&g);
    }
    joinfoldpieces(folddata, nfolddata, &chain);
    // The outline takes a vertex under every group vertex on it; when any
    // was made, it starts at its longest item and straight joints where no
    // group ends are joined again.
    const int splits = splitoutlineatgroupvertices(chain, *outline);
    if (design->faceside == 1) retypefreefoldparts(design, *outline);
    if (splits > 0) {
      startatlongest(outline);
      mergeoutlinejoints(chain, *outline);
    }
    if (design->outlinestartmode >= 2) startatcorner(outline);
    // The index again from scratch: the outline's start points first, so
    // that the outline points lead the point array, then the group points,
    // then whatever else the first index held.
    const int rebuilt = std::max(capacity, hitems + 3 * h + R + S + countgroupitems(chain));
    const int n2 = countitems(*outline);
    limitcheck(n2 >= 1, "maxnpoints5a");
    float* fresh = static_cast<float*>(std::calloc(static_cast<size_t>(rebuilt) * 2, sizeof(float)));
    guard.blocks.push_back(reinterpret_cast<void**>(&fresh));
    k = 0;
    for (const zitem* it = *outline; it != nullptr; it = it->next, ++k) {
      indexcheck(k, rebuilt, "maxnpoints5a");
      const zcoord_tag p = itemstart(it);
      fresh[2 * k] = p.x;
      fresh[2 * k + 1] = p.y;
    }
    zpointtree next;
    guard.fresh = &next;
    initpointtree(fresh, n2, rebuilt, &next);
    addgrouppoints(chain, &next, rebuilt);
    std::vector<int32_t> moved(static_cast<size_t>(index.npoints), -1);
    for (int32_t i = 0; i < index.npoints; ++i) {
      const float* q = &points[2 * i];
      int32_t j = lookuppoint(&next, q);
      if (j < 0) {
        limitcheck(next.npoints < rebuilt, "maxpt");
        addcoord(&next, next.root, q);
        j = next.npoints - 1;
      }
      moved[static_cast<size_t>(i)] = j;
    }
    for (int32_t g = 0; g < nedge; ++g)
      for (int32_t& p : edgegroups[g].points)
        if (p >= 0 && p < index.npoints) p = moved[static_cast<size_t>(p)];
    int32_t* groups = static_cast<int32_t*>(std::malloc(static_cast<size_t>(rebuilt) * sizeof(int32_t)));
    for (int32_t i = 0; i < rebuilt; ++i) groups[i] = -1;
    for (int32_t i = 0; i < index.npoints; ++i)
      if (pointgroups[i] >= 0) groups[moved[static_cast<size_t>(i)]] = pointgroups[i];
    std::free(pointgroups);
    pointgroups = groups;
    freepointtree(&index);
    std::free(points);
    index = next;
    next = zpointtree{};
    guard.fresh = nullptr;
    points = fresh;
    fresh = nullptr;
    capacity = rebuilt;
  }
  freefolddata(&folddata, nfolddata);
  const int npoints = index.npoints;
  // From here on the mesh owns what it is given; a limit fault leaves it to
  // be freed with the mesh.
  // The adjacent folds that makeref took for the face stay with it.
  zfold** adjacent = mesh->adjacent;
  const uint16_t nadjacent = mesh->nadjacent;
  mesh->adjacent = nullptr;
  freefacemesharrays(mesh);
  mesh->adjacent = adjacent;
  mesh->nadjacent = adjacent != nullptr ? nadjacent : 0;
  mesh->edgegroups = edgegroups;
  mesh->nedgegroups = nedge;
  mesh->pointgroups = pointgroups;
  mesh->points = points;
  mesh->npoints = mesh->npoints2 = static_cast<uint16_t>(npoints);
  mesh->nvertices = static_cast<uint16_t>(thick ? 2 * npoints : npoints);
  edgegroups = nullptr;
  pointgroups = nullptr;
  points = nullptr;
  getfold(doc, design, face, mesh, *outline);
  // Section groups: single points inside the bend zone of a fold.
  zmeshgroup* sections = nullptr;
  guard.meshgroups.push_back(&sections);
  if (cutloops != nullptr) {
    sections = new zmeshgroup[static_cast<size_t>(npoints)];
    const int32_t ns = secgroups(design, mesh, chain, &index, npoints, h, *outline, sections);
    limitcheck(ns <= npoints, "maxgpts2d");
    if (ns > 0) {
      mesh->sectiongroups = new zmeshgroup[static_cast<size_t>(ns)];
      std::memcpy(mesh->sectiongroups, sections, sizeof(zmeshgroup) * static_cast<size_t>(ns));
      mesh->nsectiongroups = ns;
    }
    delete[] sections;
    sections = nullptr;
  }
  // Slit groups: every slit chain, then the pending point items whose three
  // points the index holds. A slit point the index lacks is the limit fault:
  // its group would tie nothing to the mesh.
  keepindexeditems(&pending, &index);
  int nslits = 0;
  for (const zitemlistnode* g = chains; g != nullptr; g = g->next) ++nslits;
  const int npending = countitems(pending);
  const int32_t firstslit = mesh->nedgegroups + mesh->nsectiongroups;
  if (nslits + npending > 0) {
    mesh->slitgroups = new zmeshgroup[static_cast<size_t>(nslits + npending)]();
    mesh->nslitgroups = nslits + npending;
    if (nslits > 0) makeslitgroups(chains, &index, firstslit, mesh->slitgroups, mesh->pointgroups);
    if (npending > 0) makepointgroups(pending, *outline, &index, firstslit, nslits, mesh->slitgroups, mesh->pointgroups);
  }
  freelistchain(&chains);
  idelitemlist_impl(&pending);
  // Triangles.
  int tricapacity = 8;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) tricapacity += std::max(0, countitems(g->items) - 1);
  int32_t* triangles = static_cast<int32_t*>(std::calloc(static_cast<size_t>(tricapacity) * 3, sizeof(int32_t)));
  guard.blocks.push_back(reinterpret_cast<void**>(&triangles));
  int32_t quads = 0;
  int32_t* bendquads = bendcopy != nullptr ? getbendquads(design, bendcopy, &index, &quads) : nullptr;
  freelistchain(&bendcopy);
  guard.quads.push_back(&bendquads);
  if (face->outlinestate == 0 && face->savedoutline != nullptr) {
    if (countitems(face->savedoutline) == countitems(face->outlineitems) &&
        countitems(face->outlineitems) == countitems(*outline)) {
      idelitemlist_impl(&face->savedoutline);
      face->outlinestate = 2;
    } else {
      face->outlinestate = 1;
    }
  }
  int32_t ncreases = 0;
  int32_t* creases = getcrindex(thick, chain, &index, &ncreases);
  guard.blocks.push_back(reinterpret_cast<void**>(&creases));
  const int32_t nt = splitpc(design, chain, &index, polycapacity, triangles, tricapacity);
  freelistchain(&chain);
  freepointtree(&index);
  freeloops(&holes);
  freeloops(&innerloops);
  freeloops(&cutloops);
  freeloops(&slitloops);
  idelitemlist_impl(&slitpoints);
  guard.done = true;
  mesh->points = static_cast<float*>(std::realloc(mesh->points, static_cast<size_t>(npoints) * 2 * sizeof(float)));
  mesh->noutlinepoints = static_cast<uint16_t>(countitems(*outline));
  outlineruns(mesh, *outline);
  mesh->triangles = triangles;
  mesh->ntriangles = static_cast<uint16_t>(nt);
  mesh->bendquads = bendquads;
  mesh->nbendquads = static_cast<uint16_t>(quads);
  mesh->creases = creases;
  mesh->ncreases = static_cast<uint16_t>(ncreases);
  for (zitem* l : {*outline, face->outlineitems})
    for (zitem* it = l; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  clearlistbridges(*outline);
  clearlistbridges(face->outlineitems);
  if (snapshot != nullptr) {
    snapshot->outline = copyof(*outline);
    for (zitem* it = snapshot->outline; it != nullptr; it = it->next)
      if (itemrule(it) == 261) setitemrule(it, 1);
    delitemsoftype(99, &snapshot->outline);
    mesh->snapshot = snapshot;
    storeedgesnapshot(mesh);
  }
  design->pointgroupstate = 1;
  return design;
}
