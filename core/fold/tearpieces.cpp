/*
 * Splits a torn design into separate designs, one per piece, and switches the display between the
 * whole and its pieces. buildtearpieces gives each torn design a group number and calls a builder
 * for it; buildpiecedesigns can then make the pieces, first the faces from fitted outlines, then
 * the folds, and last the numbering, sections and graphics. A shared group number ties a whole to
 * its pieces: part number 0 is the whole, and 1 upward are the pieces. Pieces are created
 * invisible, and swaptearpieces uses group and part numbers to show one side and hide the other.
 * Later passes over a piece depend on its finished fold list.
 */
#include "core/fold/tearpieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/gluegroups.h"
#include "core/fold/piecefit.h"
#include "core/fold/piecefolds.h"
#include "core/fold/piecegaps.h"
#include "core/fold/render3d.h"
#include "core/fold/boardtexture.h"
#include "core/fold/tearfbridges.h"
#include "core/fold/tearreplay.h"
#include "core/fold/teargroups.h"
#include "core/fold/unfolded.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/extent.h"
#include "core/model/sectionpath.h"
#include "korvid/context.h"

namespace {

constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zfolddesign* designsof(zdoc_tag* doc3d) {
  return doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->designlist : nullptr;
}

// A design without fold lines gives INFINITY, so every point counts as far from a crease.
float creasedistance(const zfolddesign* design, zcoord_tag p) {
  float best = INFINITY;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next)
      if (isline(c)) best = std::fmin(best, nearestonitem(c, p, nullptr, nullptr));
  return best;
}

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

}  // namespace

// Group numbers go on from the highest in the document, so new groups don't mix with existing
// ones. The highest design number is handed to the builder by pointer and so carries on from one
// whole to the next.
void buildtearpieces(zdoc_tag* doc3d, zfolddesign* first,
                     const std::function<void(zfolddesign* whole, int* maxdesignno)>& buildpieces) {
  int maxdesign = 0, maxgroup = 0;
  for (const zfolddesign* d = designsof(doc3d); d != nullptr; d = d->next) {
    maxdesign = std::max(maxdesign, static_cast<int>(d->designnumber));
    maxgroup = std::max(maxgroup, static_cast<int>(d->teargroup));
  }
  // Pieces are appended at the end of the list: the designs to look at are
  // fixed before any is added.
  std::vector<zfolddesign*> wholes;
  for (zfolddesign* d = first; d != nullptr; d = d->next)
    if (d->tearparts > 0) wholes.push_back(d);
  for (zfolddesign* d : wholes) {
    d->teargroup = static_cast<int16_t>(++maxgroup);
    if (buildpieces) buildpieces(d, &maxdesign);
  }
}

// The piece is appended to the model's design list before it is returned, so the caller fills it
// in place. The design number is raised first: with a highest number of 7 the piece gets 8, and
// the caller's counter is left at 8.
zfolddesign* newpiecedesign(zdoc_tag* doc3d, zfolddesign* whole, int h, int* maxdesignno) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || whole == nullptr || maxdesignno == nullptr) return nullptr;
  zfolddesign* p = newfolddesign();
  p->baseface = -1;
  p->grain = 2;
  p->transform = kIdentity3d;
  p->designnumber = ++*maxdesignno;
  p->tearpart = static_cast<int16_t>(h);
  p->teargroup = whole->teargroup;
  // A piece thus has a part count above 0 just like its whole; only its own part number, taken
  // from h, tells the two apart.
  p->tearparts = whole->tearparts;
  p->thickness = whole->thickness;
  p->thickness2 = whole->thickness2;
  p->colour1 = whole->colour1;
  p->colour2 = whole->colour2;
  p->outside = whole->outside;
  p->inside = whole->inside;
  p->specular1 = whole->specular1;
  p->specular2 = whole->specular2;
  std::memcpy(p->reals3, whole->reals3, sizeof p->reals3);
  p->fluteflag = whole->fluteflag;
  std::memcpy(p->flutecode, whole->flutecode, sizeof p->flutecode);
  std::memcpy(p->boarddesc, whole->boarddesc, sizeof p->boarddesc);
  p->board = whole->board;
  // The piece gets its own copy of the items, so changing or freeing one design's list leaves the
  // other's alone.
  p->itemlist = copyof(whole->itemlist);
  p->tearpointsize = 0.5f;
  std::memcpy(p->designname, whole->designname, sizeof p->designname);
  p->masterp = nullptr;  // every piece is its own master
  p->invisible = 1;
  appenddesign(doc3d->foldmodel, p);
  return p;
}

// The first n designs keep their groups and the later ones are moved past them. If the first
// designs use groups 1 and 2, a later group 1 becomes 3. Group 0 stays 0, as it means no group.
void renumbergroups(zdoc_tag* doc3d, int n) {
  int highest = 0, k = 0;
  zfolddesign* d = designsof(doc3d);
  for (; d != nullptr && k < n; d = d->next, ++k) highest = std::max(highest, static_cast<int>(d->teargroup));
  for (; d != nullptr; d = d->next)
    if (d->teargroup != 0) d->teargroup = static_cast<int16_t>(d->teargroup + highest);
}

// Given a whole design, it shows the pieces and returns 1; given a piece, it shows the whole and
// returns 2. It returns 3 when there was nothing to swap: no design, no whole for the piece, or no
// pieces for the whole.
int swaptearpieces(zdoc_tag* doc3d, zfolddesign* design) {
  if (design == nullptr) return 3;
  zfolddesign* whole = design;
  bool showpieces = true;
  if (design->tearpart != 0) {
    whole = nullptr;
    // Group 0 is no group: a piece without one has no whole design.
    for (zfolddesign* d = designsof(doc3d); d != nullptr && design->teargroup != 0; d = d->next)
      if (d->tearpart == 0 && d->teargroup == design->teargroup) whole = d;
    if (whole == nullptr) return 3;
    // The pieces lie on the whole design again before it is shown.
    placeteargroup(doc3d, whole, true);
    showpieces = false;
  }
  whole->invisible = static_cast<int16_t>(showpieces ? 1 : 0);
  int result = 3;
  for (zfolddesign* d = designsof(doc3d); d != nullptr; d = d->next) {
    // Designs outside any tear share group 0, so for a whole in group 0 the number must not be
    // compared, or unrelated designs would be hidden or shown.
    if (d != whole && (whole->teargroup == 0 || d->teargroup != whole->teargroup)) continue;
    // A design taken off the stage is no part of a glued body.
    leavegluegroup(doc3d, d, 1);
    // Faces and nodes are released for every design of the group, for those about to be shown as
    // well as for those being hidden.
    releasedesignfaces(doc3d, d);
    releasefacenodes(d, doc3d);
    if (d->tearpart > 0) {
      d->invisible = static_cast<int16_t>(whole->invisible == 0 ? 1 : 0);
      result = showpieces ? 1 : 2;
    }
  }
  // No piece turned up, so the whole, hidden above in favour of its pieces, is made visible again;
  // otherwise nothing would be left on show.
  if (result == 3) whole->invisible = 0;
  return result;
}

bool hastearpoints(const zfolddesign* design) {
  for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next)
      if (isline(c) && asline(c)->typecode == 105) return true;
  return false;
}

// A type 3 line counts as a crease only if its midpoint lies within 0.1 of a fold line of the
// design. The rest become type 1 and lose their pointage. With no folds at all, every type 3 line
// in the list changes.
void creasestocutslist(const zfolddesign* design, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i) || asline(i)->typecode != 3) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (design->foldlist == nullptr || creasedistance(design, mid) > 0.1f) {
      asline(i)->typecode = 1;
      asline(i)->pointage = 0;
    }
  }
}

// Run this only after the fold list is complete; with the list still empty, it would turn all
// creases of the faces into type 1.
void creasestocuts(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    creasestocutslist(design, f->outlineitems);
    creasestocutslist(design, f->insidelines);
    for (zholesec* h = f->loops; h != nullptr; h = h->next) creasestocutslist(design, h->items);
  }
}

void segmentfaceinner(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    bool arcs = false;
    for (const zitem* i = f->insidelines; i != nullptr && !arcs; i = i->next)
      arcs = isline(i) && asline(i)->geom.radius > 0.0f;
    // Faces without arcs keep their list and section untouched, so running this again on
    // straightened lines costs little.
    if (!arcs) continue;
    zitem* copy = copyof(f->insidelines);
    segmentarcs(&copy, 0.5f, 1.0f);
    idelitemlist_impl(&f->insidelines);
    f->insidelines = copy;
    // The face's inside section shows the same straight pieces: a design
    // whose sections were made before keeps its node, with new contents.
    zitemtree* in = f->facesection != nullptr ? findsubsection(f->facesection, "INSIDE") : nullptr;
    // Without a section there is nothing shown to renew; the face's own list has already been
    // replaced at this point.
    if (in == nullptr || doc == nullptr) continue;
    cleartreenode(in);
    // Reset to an inside-out box, so the old contents no longer count towards the extent.
    in->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    // A second copy is made because the face and the section tree each hold their own items.
    zitem* shown = copyof(f->insidelines);
    if (shown != nullptr) insertitems(doc, shown, in, 29900);
    // Inserting may move the face's other section nodes.
    f->outlinesection = findsubsection(f->facesection, "OUTSIDE");
    f->printitems = findsubsection(f->facesection, "PRINT");
    f->backprintitems = findsubsection(f->facesection, "BACKPRINT");
  }
}

// Joins two faces of a piece that stay in one plane: the angle is pi, and the crease is a copy of
// the source fold's items. The new fold is appended to the piece's list, which owns it from then
// on.
zfold* flatjoinfold(zfolddesign* piece, zfoldface* a, zfoldface* b, const zfold* source) {
  if (piece == nullptr || a == nullptr || b == nullptr || source == nullptr || source->items == nullptr) return nullptr;
  zfold* f = newfold();
  f->firstface = a;
  f->secondface = b;
  f->items = copyof(source->items);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // Ends closer than kSame give a zero direction instead of a division by almost nothing; code
  // that turns faces about a fold has to skip such a fold.
  f->direction[0] = l < kSame ? 0.0f : (e.x - s.x) / l;
  f->direction[1] = l < kSame ? 0.0f : (e.y - s.y) / l;
  zcoord_tag r{};
  // The reference point lies halfway along the crease itself, so on a bent crease it is on the
  // line and not midway between the two ends.
  pointalongoffset(f->items, &r, listlength(f->items) / 2, 0.0f);
  f->refpoint[0] = r.x;
  f->refpoint[1] = r.y;
  f->angle = 3.1415927f;
  f->foldkind = static_cast<int16_t>(isline(f->items) && asline(f->items)->typecode == 206 ? 5 : 0);
  f->shape = f->foldkind;  // a rule-206 join bends as the design's own folds do
  zfold** tail = &piece->foldlist;
  while (*tail != nullptr) tail = &(*tail)->masterlink;
  *tail = f;
  return f;
}


namespace {

// The faces of the piece whose outline is the entry's fitted outline.
struct zbuiltface {
  // Points into the caller's vector of entries, so that vector must not grow or shrink while these
  // records are in use.
  const ztearpiecefaceentry* entry;
  zfoldface* face;
};

// The ends may match in either order, so the same crease stored the other way round is still
// recognised.
bool sameends(const zfold* f, zcoord_tag s, zcoord_tag e) {
  const auto same = [](const float p[2], zcoord_tag q) {
    return std::fabs(p[0] - q.x) < kSame && std::fabs(p[1] - q.y) < kSame;
  };
  return (same(f->start, s) && same(f->end, e)) || (same(f->start, e) && same(f->end, s));
}

// The result is null for an entry that gave no face, for instance because fitting left no outline.
zfoldface* builtfor(const std::vector<zbuiltface>& faces, const ztearpiecefaceentry* entry) {
  for (const zbuiltface& b : faces)
    if (b.entry == entry) return b.face;
  return nullptr;
}

// Inner items lying on the outline (midpoint within 0.02) go.
void dropinneronoutline(const zitem* outline, zitem** inner) {
  // link points at the pointer that holds the current item, so the first item is removed like any
  // other. After a removal link stays put, as it already holds the next item to test.
  for (zitem** link = inner; *link != nullptr;) {
    zcoord_tag m{};
    igetmidpt_impl(*link, &m);
    float best = INFINITY;
    for (const zitem* o = outline; o != nullptr; o = o->next)
      if (isline(o)) best = std::fmin(best, nearestonitem(o, m, nullptr, nullptr));
    if (best <= 0.02f) {
      zitem* gone = *link;
      *link = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
      continue;
    }
    link = &(*link)->next;
  }
}

// Tests one inside point of the outline against each face in list order and returns the first that
// holds it. A piece's face lies within the face it was cut from, so one point is enough to find
// the source.
zfoldface* facecontaining(zfolddesign* design, const zitem* outline) {
  if (outline == nullptr) return nullptr;
  zcoord_tag p{};
  findinsidepointchain(outline, &p);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zitem* copy = copyof(f->outlineitems);
    zitemtree* tree = nullptr;
    if (copy != nullptr) buildlooptree(&copy, &tree);
    const int where = tree != nullptr ? pointinloop(&p, tree, kSame) : 3;
    // The copied items and their tree are put into a loop record so that deleteloop releases both
    // together. This happens before the return, so a match leaks nothing.
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = copy;
    rec->tree = tree;
    deleteloop(&rec);
    if (where == 0 || where == 1) return f;
  }
  return nullptr;
}

// A section of the face under its face section, made when missing.
zitemtree* facesubsection(zdoc_tag* doc3d, zfoldface* face, zitemtree* have, const char* name, int number) {
  if (have != nullptr || face->facesection == nullptr) return have;
  return addsubsection(doc3d, face->facesection, name, number, 0);
}

}  // namespace

namespace {

// The outline (taken over) followed by the holes inside it, clockwise, as
// the faces of a conversion hold them; the hole records stay as they are.
zitem* withholes(zitem* outline, const zholesec* holes) {
  // Without holes the outline itself is handed back. Either way the caller gives up its pointer
  // and must use the result.
  if (holes == nullptr) return outline;
  zholesec* loops = nullptr;
  newloop(&loops);
  loops->items = outline;
  zholesec** tail = &loops->next;
  for (const zholesec* h = holes; h != nullptr; h = h->next) {
    if (h->items == nullptr) continue;
    zholesec* c = nullptr;
    newloop(&c);
    c->items = copyof(h->items);
    *tail = c;
    tail = &c->next;
  }
  int16_t counter = 0;
  // The loops must be nested before they are merged, since nesting settles which loops lie inside
  // which.
  nestloops(2, &loops, &counter);
  mergeloopgroups(loops);
  zitem* all = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    iappitemlist_impl(l->items, &all);
    // The items now belong to the joined list; clearing the pointer keeps deletelooplist from
    // freeing them.
    l->items = nullptr;
  }
  deletelooplist(&loops);
  return all;
}

}  // namespace

// Every item of the run has to qualify: a line of type 4 or 9 whose midpoint is within 0.02 of a
// tear line of type 4 or 9 with pointage 4. One item that fails makes the whole run an ordinary
// crease, and an empty run is no perforation.
bool isperforationrun(const zitem* tearlines, const zitem* run) {
  if (run == nullptr) return false;
  for (const zitem* i = run; i != nullptr; i = i->next) {
    if (!isline(i) || (asline(i)->typecode != 4 && asline(i)->typecode != 9)) return false;
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    bool on = false;
    for (const zitem* t = tearlines; t != nullptr && !on; t = t->next)
      on = isline(t) && (asline(t)->typecode == 4 || asline(t)->typecode == 9) && asline(t)->pointage == 4 &&
           nearestonitem(t, m, nullptr, nullptr) <= 0.02f;
    if (!on) return false;
  }
  return true;
}

namespace {

// Laid graphics of a print section: every entry but the face's own outline
// fill, which has the whole source face's shape and not the piece face's.
bool haslaidgraphics(zitemtree* print) {
  bool any = false;
  foreachsectionentry(print, [&](zitemtree* e) { any = any || !isoutlinefill(e); });
  return any;
}

// The piece section takes copies of the source's laid entries in place of
// its own; a print section then gets its own outline fill again, last.
void copylaidgraphics(zdoc_tag* doc3d, zitemtree* source, zfoldface* face, bool print) {
  zitemtree* target = print ? face->printitems : face->backprintitems;
  cleartreenode(target);
  clearextent(&target->extent);
  // The entries are gathered first and duplicated afterwards, so the walk over the source section
  // is finished before any section is changed.
  std::vector<zitemtree*> entries;
  foreachsectionentry(source, [&](zitemtree* e) {
    if (!isoutlinefill(e)) entries.push_back(e);
  });
  for (zitemtree* e : entries) {
    zitemtree* copy = duplicatetree(e, nullptr);
    // Inserting may move the section's record: the face's reference follows
    // it (the document is current), so it is read again each time.
    if (copy != nullptr) ijointree_impl(copy, print ? face->printitems : face->backprintitems);
  }
  if (print) addoutlinefill(doc3d, face);
}

}  // namespace

// Makes the 3D document current for the section calls and restores the previous one at the end;
// the early return comes before the switch, so it has nothing to restore.
void copypiecegraphics(zdoc_tag* doc3d, zfolddesign* whole, zfolddesign* piece) {
  if (doc3d == nullptr || whole == nullptr || piece == nullptr) return;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc3d);
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next) {
    zfoldface* source = facecontaining(whole, f->outlineitems);
    // A source face with nothing but its outline fill on the print side is skipped altogether, its
    // back print included.
    if (source == nullptr || !haslaidgraphics(source->printitems)) continue;
    f->printitems = facesubsection(doc3d, f, f->printitems, "PRINT", 300);
    if (f->printitems != nullptr) copylaidgraphics(doc3d, source->printitems, f, true);
    if (haslaidgraphics(source->backprintitems)) {
      f->backprintitems = facesubsection(doc3d, f, f->backprintitems, "BACKPRINT", 400);
      if (f->backprintitems != nullptr) copylaidgraphics(doc3d, source->backprintitems, f, false);
    }
  }
  // The face sections are looked up again as they now stand.
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next) {
    if (f->facesection == nullptr) continue;
    f->outlinesection = findsubsection(f->facesection, "OUTSIDE");
    f->printitems = findsubsection(f->facesection, "PRINT");
    f->backprintitems = findsubsection(f->facesection, "BACKPRINT");
  }
  setcurdoc(saved);
}


void buildpiecedesigns(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* whole,
                       std::vector<std::vector<ztearpiecefaceentry>>& pieces, const zitem* tearlines,
                       int* maxdesignno, int mode) {
  if (doc3d == nullptr || whole == nullptr || maxdesignno == nullptr) return;
  // Done before any piece is made, because the pieces' folds copy their angles from the whole
  // design's folds.
  sharecollinearangles(whole);
  for (size_t h = 0; h < pieces.size(); ++h) {
    // Part numbers start at 1, since 0 marks the whole design.
    zfolddesign* piece = newpiecedesign(doc3d, whole, static_cast<int>(h) + 1, maxdesignno);
    if (piece == nullptr) return;
    std::vector<zbuiltface> faces;
    zfoldface** facetail = &piece->facelist;
    for (ztearpiecefaceentry& e : pieces[h]) {
      if (e.source == nullptr || e.outline == nullptr) continue;
      zitem* outline = copyof(e.outline);
      zitem* sourcecopy = copyof(e.source->outlineitems);
      zitem* inner = copyof(e.source->insidelines);
      // An entry that brings added lines replaces the face's own type 4 lines, so those are taken
      // out of the copy first. The source face keeps its lines.
      if (e.added != nullptr)
        for (zitem** link = &inner; *link != nullptr;) {
          if (isline(*link) && asline(*link)->typecode == 4) {
            zitem* gone = *link;
            *link = gone->next;
            gone->next = nullptr;
            ideleteitem_impl(&gone);
            continue;
          }
          link = &(*link)->next;
        }
      zholesec* holes = nullptr;
      zholesec** holetail = &holes;
      for (const zholesec* l = e.source->loops; l != nullptr; l = l->next) {
        zholesec* c = nullptr;
        newloop(&c);
        c->items = copyof(l->items);
        *holetail = c;
        holetail = &c->next;
      }
      // The tear-point pass reads the face's inner lines and holes as the
      // source face holds them, before the fitting clips and drops them.
      zitem* markinner = copyof(inner);
      zholesec* markholes = nullptr;
      zholesec** marktail = &markholes;
      for (const zholesec* l = holes; l != nullptr; l = l->next) {
        zholesec* c = nullptr;
        newloop(&c);
        c->items = copyof(l->items);
        *marktail = c;
        marktail = &c->next;
      }
      fitfacetopiece(&outline, &sourcecopy, &holes, &inner);
      // The whole design's folds are used here because the piece has none yet; against its empty
      // list every crease on the outline would change type.
      creasestocutslist(whole, outline);
      marktearpointgaps(tearlines, markinner, markholes, &outline);
      idelitemlist_impl(&markinner);
      deletelooplist(&markholes);
      const int changed = retracetearlines(tearlines, whole, &outline);
      segmentarcs(&outline, 0.5f, 1.0f);
      // Retracing moved the outline, so the inner lines fitted to the old shape are clipped again,
      // and those that now coincide with the outline are dropped.
      if (changed != 0 && inner != nullptr && outline != nullptr) {
        clipitemsbyloops(outline, 1, &inner);
        dropinneronoutline(outline, &inner);
        fitrunstopiece(doc3d, whole, outline, &inner);
      }
      for (zitem* a = e.added; a != nullptr; a = a->next)
        if (isline(a)) asline(a)->pointage = 0;
      // The added lines pass to the inner list. The entry's pointer is cleared so that the same
      // items are not owned, and later freed, twice.
      iappitemlist_impl(e.added, &inner);
      e.added = nullptr;
      // The outline meets the whole design's folds and tear lines exactly;
      // long perforations lying on tear lines show their bridge.
      fitchaintofolds(whole, tearlines, outline);
      inserttearfbridges(whole, outline);
      // Nothing of the face was left after fitting. The inner lines and holes have no owner yet
      // and are released here, and the entry stays without a face.
      if (outline == nullptr) {
        idelitemlist_impl(&inner);
        deletelooplist(&holes);
        continue;
      }
      // A negative area means the outline runs clockwise; it is turned so that it runs opposite to
      // the holes that withholes appends.
      if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
      zfoldface* f = newfoldface();
      // The face's outline takes copies of the holes, while the hole records themselves go to its
      // loops, so the two can be freed independently.
      f->outlineitems = withholes(outline, holes);
      f->insidelines = inner;
      f->loops = holes;
      f->facetransform = e.source->facetransform;
      *facetail = f;
      facetail = &f->next;
      faces.push_back({&e, f});
      setupfacederived(f);
      // The source face's mates lying on this face ride on the piece.
      copymatestoface(whole, e.source, piece, f);
    }
    // Folds of the whole design running between two faces of the piece.
    zfold** foldtail = &piece->foldlist;
    for (const zfold* k = whole->foldlist; k != nullptr; k = k->masterlink)
      for (const ztearpiecefaceentry& ea : pieces[h])
        for (const ztearpiecefaceentry& eb : pieces[h]) {
          // The entries must match the fold's first and second face in that order. As both loops
          // run over all entries, each pair is still met, but not once per order.
          if (ea.source != k->firstface || eb.source != k->secondface) continue;
          zfoldface* fa = builtfor(faces, &ea);
          zfoldface* fb = builtfor(faces, &eb);
          // Uses the entries' own outlines, not the face outlines changed by fitting and retracing
          // above. The run returned must either go to the new fold or be freed on each way out.
          zitem* c = commoncreases(k, ea.outline, eb.outline);
          if (c == nullptr || fa == nullptr || fb == nullptr) {
            idelitemlist_impl(&c);
            continue;
          }
          zcoord_tag s{}, en{};
          chainends(c, &s, &en);
          // Skips a run if the piece already has a fold between the same two faces with the same
          // ends, whichever way round either is stored.
          bool known = false;
          for (const zfold* g = piece->foldlist; g != nullptr && !known; g = g->masterlink)
            known = ((g->firstface == fa && g->secondface == fb) || (g->firstface == fb && g->secondface == fa)) &&
                    sameends(g, s, en);
          // A run along a perforated tear line is no fold.
          if (known || isperforationrun(tearlines, c)) {
            idelitemlist_impl(&c);
            continue;
          }
          zfold* f = newfold();
          f->items = c;
          f->firstface = fa;
          f->secondface = fb;
          setpiecefoldgeometry(f);
          f->foldkind = k->foldkind;
          if (k->foldkind == 5) f->shape = 5;
          f->angle = k->angle;
          f->angle2 = k->angle2;
          f->value3 = k->value3;
          f->flagbyte = k->flagbyte;
          if (k->name != nullptr) f->name = strdup(k->name);
          zcoord_tag r{};
          // Sets the reference point halfway along the run kept in this piece, which may be
          // shorter than the whole design's fold.
          pointalongoffset(f->items, &r, listlength(f->items) / 2, 0.0f);
          f->refpoint[0] = r.x;
          f->refpoint[1] = r.y;
          foldgappaths(f);
          *foldtail = f;
          foldtail = &f->masterlink;
        }
    // Flat joins where one source face gave two entries of the piece.
    for (size_t i = 0; i < faces.size(); ++i)
      for (size_t j = i + 1; j < faces.size(); ++j)
        for (const zfold* ka : faces[i].entry->cutfolds)
          for (const zfold* kb : faces[j].entry->cutfolds)
            if (ka != nullptr && kb != nullptr && ka->order == kb->order)
              flatjoinfold(piece, faces[i].face, faces[j].face, ka);
    // Flat joins may repeat a fold, so duplicates go first. Linking, counting, clipping and
    // numbering then work on the final list.
    removeduplicatefolds(piece);
    linkfolds(piece);
    countfoldsfaces(piece);
    for (zfold* f = piece->foldlist; f != nullptr; f = f->masterlink) clipfoldtoface(f);
    markmixedfolds(piece);
    // Numbered after the duplicates are gone, so the numbers run from 1 without gaps: of three
    // folds with one removed, the others are 1 and 2.
    int number = 0;
    for (zfold* f = piece->foldlist; f != nullptr; f = f->masterlink) f->number = static_cast<int16_t>(++number);
    piece->invisible = 1;
    segmentfaceinner(doc3d, piece);
    // The fold list is complete by now, so a remaining type 3 line away from the folds really has
    // no fold to belong to.
    creasestocuts(piece);
    if (adddessec(doc3d, piece)) copypiecegraphics(doc3d, whole, piece);
    // A tear-away saved with the piece is torn again; its folds are
    // numbered in with the rest.
    if (restoretearsteps(doc3d, source, mode, piece) > 0) {
      // The restored steps may have added folds, so numbering starts over from 1 and the face
      // counts are taken again.
      number = 0;
      for (zfold* f = piece->foldlist; f != nullptr; f = f->masterlink) f->number = static_cast<int16_t>(++number);
      countfoldsfaces(piece);
    }
  }
  namepiecefolds(source, doc3d, whole);
  // The whole design is straightened last, because each piece copied its inner lines from it and
  // should start from the original arcs.
  segmentfaceinner(doc3d, whole);
}
