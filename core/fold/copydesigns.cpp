// Copies of the selected 3D designs: each copy stands beside its original
// as another copy of the same master, sharing the master's face sections
// and owning its faces, folds, mates and bends.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fold/designmoves.h"
#include "core/fold/designpieces.h"
#include "core/fold/designsecs.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/matelabels.h"
#include "core/fold/tearregions.h"
#include "core/fold/boardtexture.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/sectioncopy.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/doc.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"

namespace {

bool isselected(const z3dstate* s, const zfolddesign* d) {
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design == d) return true;
  return false;
}

// What a copy takes over of its original's settings; every owned record is
// copied, never shared, so that either design can go alone.
void copysettings(const zfolddesign* d, zfolddesign* c, bool keepgroup) {
  c->thickness = d->thickness;
  c->thickness2 = d->thickness2;
  c->byte1 = d->byte1;
  c->byte2 = d->byte2;
  c->byte3 = d->byte3;
  c->value = d->value;
  c->baseface = d->baseface;
  c->model = d->model;
  c->master = d->master;
  c->transform = d->transform;
  c->colour1 = d->colour1;
  c->colour2 = d->colour2;
  c->specular1 = d->specular1;
  c->specular2 = d->specular2;
  c->text1 = d->text1;
  c->text2 = d->text2;
  c->text3 = d->text3;
  c->filenumber = d->filenumber;
  c->facesection = d->facesection;
  c->outside = d->outside;
  c->inside = d->inside;
  c->printcolours[0] = d->printcolours[0];
  c->printcolours[1] = d->printcolours[1];
  c->transparency = d->transparency;
  c->flagword = d->flagword;
  c->printcount = d->printcount;
  c->printreals[0] = d->printreals[0];
  c->printreals[1] = d->printreals[1];
  c->flutepitch = d->flutepitch;
  c->lastpitch = d->lastpitch;
  c->firstpitch = d->firstpitch;
  c->layerpitches = d->layerpitches;
  c->itemlist = icopyitemlist_impl(d->itemlist, nullptr);
  c->keepfolds = d->keepfolds;
  c->bentmode = d->bentmode;
  c->bentfolds = d->bentfolds;
  c->outlinestartmode = d->outlinestartmode;
  c->invisible = d->invisible;
  c->edgedrawing = d->edgedrawing;
  c->value2 = d->value2;
  c->fluteflag = d->fluteflag;
  if (keepgroup) {
    c->tearparts = d->tearparts;
    c->tearpart = d->tearpart;
    c->teargroup = d->teargroup;
  }
  c->tearpointsize = d->tearpointsize;
  c->edgecrush = d->edgecrush;
  c->edgeband = d->edgeband;
  c->fullwall = d->fullwall;
  c->flutedrawing = d->flutedrawing;
  std::memcpy(c->reals3, d->reals3, sizeof c->reals3);
  c->creation = d->creation;
  std::memcpy(c->flutecode, d->flutecode, sizeof c->flutecode);
  std::memcpy(c->boarddesc, d->boarddesc, sizeof c->boarddesc);
  std::memcpy(c->designname, d->designname, sizeof c->designname);
  c->sourcedoc = d->sourcedoc;
  c->extentflag = d->extentflag;
  c->designnumber = d->designnumber;
  // A copy of a copy is one more copy of the same master.
  c->masterp = d->masterp != nullptr ? d->masterp : const_cast<zfolddesign*>(d);
  c->vertexdata = d->vertexdata;
  c->flatorigin[0] = d->flatorigin[0];
  c->flatorigin[1] = d->flatorigin[1];
  c->reducedrulings = d->reducedrulings;
  c->reboardenabled = d->reboardenabled;
  c->texflags = d->texflags;
  c->nofolds = d->nofolds;
  c->grain = d->grain;
  c->partnum = d->partnum;
  c->partnumraw = d->partnumraw;
  c->board = d->board;
  c->dimple = d->dimple;
  c->edgeprofile = d->edgeprofile;
  c->profilematerial = d->profilematerial;
}

}  // namespace

zfolddesign* copydesignrecord(zdoc_tag* doc, zfolddesign* d, bool keepgroup) {
  zfolddesign* c = newfolddesign();
  copysettings(d, c, keepgroup);
  copydesignfaces(d, c);
  copydesignfolds(doc, d, c, true, true, nullptr, nullptr);
  copymatefolds(d, c);
  copybenddata(d, c);
  copydesignmates(d, c);
  // The copy's faces stand in the original's order.
  c->basefacep = parallelface(d, c, d->basefacep);
  countfoldsfaces(c);
  return c;
}

zfolddesign* copyseldesigns(zdoc_tag* doc, const float offset[3], const zmatrix3d* transform, bool keepgroup) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  // The originals are taken before any copy joins the list, in list order,
  // so that copies number as the design groups expect.
  std::vector<zfolddesign*> originals;
  int oldcount = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++oldcount;
    if (isselected(s, d)) originals.push_back(d);
  }
  if (originals.empty()) return nullptr;
  zfolddesign* first = nullptr;
  for (zfolddesign* d : originals) {
    zfolddesign* c = copydesignrecord(doc, d, keepgroup);
    if (transform != nullptr) {
      transformdesign(*transform, c);
    } else if (offset != nullptr) {
      shiftdesign(doc, c, offset[0], offset[1], offset[2]);
    }
    appenddesign(s, c);
    if (first == nullptr) first = c;
  }
  // Every design owns a "D%d" section in list order; a copy's is empty.
  ensuredesignsecs(doc, oldcount, oldcount + static_cast<int>(originals.size()));
  findunfoldedsecs(doc);
  copygroupsforcopies(doc, oldcount);
  s->redraw = 1;
  // The floor shadow was cast without the copies.
  delete s->shadowgrid;
  s->shadowgrid = nullptr;
  return first;
}

void copyfoldangles(zfolddesign* from, zfolddesign* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  for (zfold* g = to->foldlist; g != nullptr; g = g->masterlink) {
    const zfold* s = nearestfoldto(from, g);
    if (s == nullptr) continue;
    g->angle = s->angle;
    g->angle2 = s->angle2;
    g->value3 = s->value3;
  }
  for (zfoldface* f = to->facelist; f != nullptr; f = f->next) {
    if (f->bendrecord == nullptr) continue;
    const zfoldface* s = matchitembyplace(f, from->facelist);
    if (s != nullptr && s->bendrecord != nullptr) std::memcpy(f->bendrecord, s->bendrecord, 5 * sizeof(float));
  }
}

zmatrix3d mirroredfaceplacement(const zmatrix3d& mirror, const zmatrix3d& placement) {
  zmatrix3d t = placement;
  for (int k = 0; k < 3; ++k) t.m[k] = -t.m[k];
  return followedby(t, mirror);
}

namespace {

void mirrorfoldchain(zfold* first) {
  for (zfold* f = first; f != nullptr; f = f->masterlink) {
    const float s[2] = {-f->end[0], f->end[1]}, e[2] = {-f->start[0], f->start[1]};
    f->start[0] = s[0], f->start[1] = s[1];
    f->end[0] = e[0], f->end[1] = e[1];
    // The mirror of the direction, reversed.
    f->direction[1] = -f->direction[1];
    const float l[4] = {-f->line[2], f->line[3], -f->line[0], f->line[1]};
    std::memcpy(f->line, l, sizeof l);
    for (float* p : {f->middle, f->mid, f->refpoint}) p[0] = -p[0];
  }
}

// A map between two planes both mirrored in their x, seen through that
// mirror: x -> -x on both sides of it.
zmatrix3d mirroredinx(zmatrix3d t) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if ((r == 0) != (c == 0)) t.m[c * 3 + r] = -t.m[c * 3 + r];
  t.m[9] = -t.m[9];
  return t;
}

bool plainfolds(const zfold* first) {
  for (const zfold* f = first; f != nullptr; f = f->masterlink)
    if (f->kind != 0 || f->shape != 0 || f->bend != nullptr || f->bendradius > 0.0f || f->curveface != nullptr)
      return false;
  return true;
}

}  // namespace

void mirrorfoldlines(zfolddesign* design) {
  if (design == nullptr) return;
  mirrorfoldchain(design->foldlist);
  mirrorfoldchain(design->matefolds);
}

void refindfacesecs(zfolddesign* d) {
  if (d == nullptr) return;
  auto below = [](zitemtree* parent, const char* name) -> zitemtree* {
    if (parent == nullptr) return nullptr;
    zitemtree* n = findsubsection(parent, name);
    clearmsg();
    return n;
  };
  int k = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    char name[16];
    std::snprintf(name, sizeof name, "FACE%d", ++k);
    f->facesection = below(d->facesection, name);
    f->outlinesection = below(f->facesection, "OUTSIDE");
    f->printitems = below(f->facesection, "PRINT");
    f->backprintitems = below(f->facesection, "BACKPRINT");
  }
}

void sharemasterfacesecs(zfolddesign* copy) {
  const zfolddesign* master = copy != nullptr ? copy->masterp : nullptr;
  if (master == nullptr || master == copy) return;
  const zfoldface* g = master->facelist;
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) {
    f->facesection = g != nullptr ? g->facesection : nullptr;
    f->outlinesection = g != nullptr ? g->outlinesection : nullptr;
    f->printitems = g != nullptr ? g->printitems : nullptr;
    f->backprintitems = g != nullptr ? g->backprintitems : nullptr;
    if (g != nullptr) g = g->next;
  }
}

bool mirrorablefolded(const zfolddesign* d) {
  if (d == nullptr || d->model > 0 || d->vertexdata != nullptr || d->facelist == nullptr) return false;
  if (!plainfolds(d->matefolds)) return false;
  if (d->bentmode == 1) return false;
  // A panel's own bend record (where its zones end across the bend and
  // their angles) is kept as it is: the mirror keeps each face's sides,
  // and the zones are measured from the bend's mirrored start along its
  // mirrored axis. The bend tables built over folds are not mirrored.
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->kind != 0 || f->facebend != nullptr || f->benddata != nullptr) return false;
  return plainfolds(d->foldlist);
}

namespace {

// The items mirrored in x, the list reversed so that a loop keeps its turn
// (outlines run counter-clockwise, lines in their fold's direction).
void mirroritems(const ztransform_tag& mx, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  for (zitem* i = *list; i != nullptr; i = i->next) itranspitem_impl(&mx, i);
  reverseitemlist(list);
}

zitemtree* namedbelow(zitemtree* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  zitemtree* n = findsubsection(parent, name);
  clearmsg();
  return n;
}

// A mirrored copy of the section joined below the parent.
void joinmirrored(const ztransform_tag& mx, zitemtree* section, zitemtree* parent) {
  if (section == nullptr || parent == nullptr) return;
  zitemtree* copy = duplicatetree(section, &mx);
  if (copy != nullptr) ijointree_impl(copy, parent);
}

// The copy's own face sections under its section: each face's outline
// from its mirrored outline, its inside lines and both prints mirrored
// copies of the original face's.
void mirrorfacesecs(zdoc_tag* doc, zfolddesign* original, zfolddesign* copy, const ztransform_tag& mx) {
  zitemtree* dsec = copy->facesection;
  if (dsec == nullptr) return;
  int k = 0;
  const zfoldface* g = original->facelist;
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next, g = g != nullptr ? g->next : nullptr) {
    char name[16];
    std::snprintf(name, sizeof name, "FACE%d", ++k);
    zitemtree* fsec = addsubsection(doc, dsec, name, 10 * k, 0);
    if (fsec == nullptr) continue;
    zitemtree* out = addsubsection(doc, fsec, "OUTSIDE", 100, 0);
    zitem* items = outsideitems(f->outlineitems);
    zitemtree* tree = nullptr;
    if (items != nullptr) treeadditems(doc, items, 1, &tree);
    if (tree != nullptr && out != nullptr) ijointree_impl(tree, out);
    if (g == nullptr) continue;
    joinmirrored(mx, namedbelow(g->facesection, "INSIDE"), fsec);
    joinmirrored(mx, g->printitems, fsec);
    joinmirrored(mx, g->backprintitems, fsec);
  }
}

}  // namespace

namespace {

template <class T>
int placein(const T* list, const T* item, T* const T::*next) {
  int k = 0;
  for (const T* i = list; i != nullptr; i = i->*next, ++k)
    if (i == item) return k;
  return -1;
}

template <class T>
T* nthin(T* list, int k, T* T::*next) {
  if (k < 0) return nullptr;
  for (T* i = list; i != nullptr; i = i->*next, --k)
    if (k == 0) return i;
  return nullptr;
}

// The same face or fold of the copy as of the original, by place.
zfoldface* copyface(const zfolddesign* d, zfolddesign* c, const zfoldface* f) {
  if (f == nullptr) return nullptr;
  return nthin(c->facelist, placein<zfoldface>(d->facelist, f, &zfoldface::next), &zfoldface::next);
}

zfold* copyfold(const zfolddesign* d, zfolddesign* c, const zfold* f) {
  if (f == nullptr) return nullptr;
  return nthin(c->foldlist, placein<zfold>(d->foldlist, f, &zfold::masterlink), &zfold::masterlink);
}

// A cut fold of a region copied with what it owns, on the copy's faces.
zfold* copyregionfold(const zfolddesign* d, zfolddesign* c, const zfold* p) {
  zfold* q = newfold();
  *q = *p;
  copyownedfoldparts(p, q);
  q->name = p->name != nullptr ? strdup(p->name) : nullptr;
  q->curverecord = nullptr;
  q->masterlink = q->working = nullptr;
  q->jointlast = nullptr;
  q->sourceitem = q->sideitem[0] = q->sideitem[1] = nullptr;
  q->sideface[0] = q->sideface[1] = nullptr;
  q->firstface = copyface(d, c, p->firstface);
  q->secondface = copyface(d, c, p->secondface);
  q->curveface = copyface(d, c, p->curveface);
  q->recordedface = copyface(d, c, p->recordedface);
  return q;
}

// The pieces the original's tear lines part it into, mirrored as its faces
// are: each region's outline and flap edges mirrored in x with their lists
// reversed, so that a loop keeps its turn, and its cut folds as the
// design's folds, on the copy's face at the original's place.
void mirrorregions(const zfolddesign* d, zfolddesign* c, const ztransform_tag& mx) {
  freedesignpieces(c);
  if (d->pieces == nullptr || d->npieces <= 0) return;
  const int n = d->npieces;
  c->pieces = static_cast<zregion**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(zregion*)));
  for (int k = 0; k < n; ++k) {
    zregion** tail = &c->pieces[k];
    for (const zregion* r = d->pieces[k]; r != nullptr; r = r->next) {
      zregion* q = newregion();
      q->face = copyface(d, c, r->face);
      q->piecenum = r->piecenum;
      q->items = icopyitemlist_impl(r->items, nullptr);
      q->flapedges = icopyitemlist_impl(r->flapedges, nullptr);
      mirroritems(mx, &q->items);
      mirroritems(mx, &q->flapedges);
      zfold** ftail = &q->folds;
      for (const zfold* f = r->folds; f != nullptr; f = f->masterlink) {
        zfold* g = copyregionfold(d, c, f);
        for (zitem** l : {&g->items, &g->items2, &g->items3, &g->drawnline}) mirroritems(mx, l);
        *ftail = g;
        ftail = &g->masterlink;
      }
      mirrorfoldchain(q->folds);
      setregionextent(q);
      *tail = q;
      tail = &q->next;
    }
  }
  c->npieces = static_cast<int16_t>(n);
}

}  // namespace

void copydesignflaps(zfolddesign* original, zfolddesign* copy) {
  if (original == nullptr || copy == nullptr) return;
  copymatefolds(original, copy);
  copydesignmates(original, copy);
  // A face the copy could not find by its place is the one at the same
  // place in the list.
  const zfoldmate* m = original->mates;
  for (zfoldmate* c = copy->mates; c != nullptr && m != nullptr; c = c->next, m = m->next)
    if (c->face == nullptr) {
      c->face = copyface(original, copy, m->face);
      addfacematelabel(c, c->face);
    }
}

bool mirrorfoldedcopy(zdoc_tag* doc, zfolddesign* original, zfolddesign* copy, const zmatrix3d& mirror) {
  if (doc == nullptr || doc->foldmodel == nullptr || copy == nullptr || !mirrorablefolded(original)) return false;
  // A copy made without its glue flaps and labels takes them now, so that
  // they are mirrored with its faces.
  if (copy->mates == nullptr && copy->matefolds == nullptr) copydesignflaps(original, copy);
  ztransform_tag mx;
  mirrorxtrans(&mx);
  // Faces stand in the design's frame: the mirror is taken there.
  const zmatrix3d local = followedby(followedby(copy->transform, mirror), inverse3d(copy->transform));
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) {
    mirroritems(mx, &f->outlineitems);
    f->facetransform = mirroredfaceplacement(local, f->facetransform);
    // The display is made again from the mirrored outline.
    f->outline2 = nullptr;
  }
  mirrorfoldlines(copy);
  for (zfold* chain : {copy->foldlist, copy->matefolds})
    for (zfold* f = chain; f != nullptr; f = f->masterlink) {
      mirroritems(mx, &f->items);
      mirroritems(mx, &f->items2);
      mirroritems(mx, &f->items3);
      mirroritems(mx, &f->drawnline);
      f->frame = mirroredfaceplacement(local, f->frame);
      // The loops along the fold's sides are found again from the faces.
      for (zholesec*& l : f->sideloops) CleanUpHoleSecStruct_impl(&l);
      f->sourceitem = nullptr;
    }
  mirrorregions(original, copy, mx);
  // Glue flaps and labels are drawn on their faces: mirrored with them.
  for (zfoldmate* m = copy->mates; m != nullptr; m = m->next) {
    mirroritems(mx, &m->shape);
    mirroritems(mx, &m->markers);
    mirroritems(mx, &m->items3);
    m->point[0] = -m->point[0];
    // A label placed with a plain design comes out on its own, as every
    // copy's label does: the place it held that design at is let go.
    m->placement = kIdentity3d;
    // The plane map of a pair: a, b, c, d, then the move.
    float* t = m->transform;
    t[1] = -t[1], t[2] = -t[2], t[4] = -t[4];
    for (size_t k = 0; k + 1 < m->ribbonvertices.size(); k += 2) m->ribbonvertices[k] = -m->ribbonvertices[k];
    for (size_t k = 0; k + 2 < m->ribbontriangles.size(); k += 3)
      std::swap(m->ribbontriangles[k + 1], m->ribbontriangles[k + 2]);
  }
  copy->flatorigin[0] = -copy->flatorigin[0];
  // A closure waiting to be set up names its panels by fold numbers, which
  // the mirrored folds keep.
  std::free(copy->closure);
  copy->closure = original->closure != nullptr ? strdup(original->closure) : nullptr;
  // The mirrored flat design is a design of its own: its own master, so
  // that its textures come from its own mirrored print.
  makeownmaster(doc, copy);
  {
    zcurrentdoc current(doc);
    findunfoldedsec(doc);
    finddessec(doc, copy);
    mirrorfacesecs(doc, original, copy, mx);
    finddessec(doc, copy);
    refindfacesecs(copy);
    // The outline fill of a print, mirrored, would run clockwise: it is
    // made again from the face's own outline.
    for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) {
      std::vector<zitemtree*> fills;
      foreachsectionentry(f->printitems, [&](zitemtree* e) {
        if (isoutlinefill(e)) fills.push_back(e);
      });
      if (fills.empty()) continue;
      for (zitemtree* e : fills) {
        unlinktreenode(e);
        ideletetree_impl(&e);
      }
      addoutlinefill(doc, f);
    }
    finddessec(doc, copy);
    refindfacesecs(copy);
  }
  clearmsg();
  return true;
}


int mirrorlinks(const std::vector<std::pair<zfolddesign*, zfolddesign*>>& pairs) {
  auto copyof = [&](const zfolddesign* d) -> zfolddesign* {
    for (const auto& [o, c] : pairs)
      if (o == d) return c;
    return nullptr;
  };
  // Both planes of a link are mirrored in their flat x (see mirroredinx).
  auto mirror2d = [](ztransform_tag t) {
    t.m12 = -t.m12, t.m21 = -t.m21, t.tx = -t.tx;
    return t;
  };
  std::vector<std::pair<const zlinkentry*, zlinkentry*>> made;
  for (const auto& [d, c] : pairs) {
    zlinkentry** tail = &c->links;
    while (*tail != nullptr) tail = &(*tail)->next;
    for (const zlinkentry* l = d->links; l != nullptr; l = l->next) {
      // A link to a design that is not mirrored with it would tie the copy
      // to a design on the other side of the mirror: the copy goes without.
      zfolddesign* other = l->otherdesign != nullptr ? copyof(l->otherdesign) : nullptr;
      if (l->otherdesign != nullptr && other == nullptr) continue;
      const zfolddesign* partnerowner = nullptr;
      if (l->partner != nullptr)
        for (const auto& [o, oc] : pairs)
          for (const zlinkentry* e = o->links; e != nullptr && partnerowner == nullptr; e = e->next)
            if (e == l->partner) partnerowner = o;
      if (l->partner != nullptr && partnerowner == nullptr) continue;
      auto* e = new zlinkentry;
      e->kind = l->kind;
      e->side = l->side;
      e->face = copyface(d, c, l->face);
      e->design = c;
      e->otherdesign = other;
      e->fold = copyfold(d, c, l->fold);
      e->otherfold = other != nullptr ? copyfold(l->otherdesign, other, l->otherfold) : nullptr;
      e->active = l->active;
      e->anchor[0] = -l->anchor[0];
      e->anchor[1] = l->anchor[1];
      e->placement = mirror2d(l->placement);
      e->transform = mirroredinx(l->transform);
      // The solver's records of a closed pair are made when it closes.
      *tail = e;
      tail = &e->next;
      made.emplace_back(l, e);
    }
  }
  for (const auto& [l, e] : made) {
    if (l->partner == nullptr) continue;
    for (const auto& [m, f] : made)
      if (m == l->partner) e->partner = f;
  }
  return static_cast<int>(made.size());
}

int mirrorteargroups(zdoc_tag* doc, const std::vector<std::pair<zfolddesign*, zfolddesign*>>& pairs) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int highest = 0;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    highest = std::max(highest, static_cast<int>(d->teargroup));
  auto mirrored = [&](const zfolddesign* d) {
    for (const auto& [o, c] : pairs)
      if (o == d) return true;
    return false;
  };
  std::vector<int> done;
  int groups = 0;
  for (const auto& [o, c] : pairs) {
    const int g = o->teargroup;
    if (g == 0 || std::find(done.begin(), done.end(), g) != done.end()) continue;
    done.push_back(g);
    // A group is mirrored whole or not at all: a piece whose intact design
    // stays behind stands alone, as every copy does.
    bool whole = true;
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && whole; d = d->next)
      if (d->teargroup == g && !mirrored(d)) whole = false;
    if (!whole || highest >= 32767) continue;
    const int16_t number = static_cast<int16_t>(++highest);
    for (const auto& [p, q] : pairs) {
      if (p->teargroup != g) continue;
      q->teargroup = number;
      q->tearpart = p->tearpart;
      q->tearparts = p->tearparts;
      q->tearpointsize = p->tearpointsize;
    }
    ++groups;
  }
  return groups;
}

void makeownmaster(zdoc_tag* doc, zfolddesign* copy) {
  copy->masterp = copy;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    ++n;
    if (d == copy) copy->designnumber = copy->master = n;
  }
}
