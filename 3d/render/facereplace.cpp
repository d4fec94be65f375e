/*
 * Divides a cut face into parts and keeps its folds, sections and print in step. The loops are
 * sorted by the sign of their area into outlines and holes; the first outline stays with the old
 * face, the others get appended faces with sections, and a hole goes to an outline that contains
 * it. Folds that touched the old face are then moved or copied according to which part has a fold
 * item on their line, so the outlines must be in place before that step. Print sections are looked
 * up last, when the parts have their outlines.
 */
#include "3d/render/facereplace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "3d/render/intersectdesign.h"
#include "core/fold/boardtexture.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/tearpoints.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOnLine = 0.005f;
// Section numbers are ten times the face number, so face 3000 gets 30000 and is the last that can
// have a section.
constexpr long kMaxNumber = 30000;

// The foot of the perpendicular is clamped to the segment, so a point past an end is measured to
// that end: for a = (0,0), b = (10,0), p = (13,4), u falls from 1.3 to 1 and the distance is
// hypot(3, 4) = 5. A segment without length gives the distance to a.
float distancetosegment(zcoord_tag p, const float a[2], const float b[2]) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float l2 = dx * dx + dy * dy;
  float u = l2 > 0.0f ? ((p.x - a[0]) * dx + (p.y - a[1]) * dy) / l2 : 0.0f;
  u = std::clamp(u, 0.0f, 1.0f);
  return std::hypot(p.x - (a[0] + u * dx), p.y - (a[1] + u * dy));
}

// The outline has a fold item of some length lying along the fold's line.
bool holdsfold(zdoc_tag* doc, const zitem* outline, const zfold* f) {
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isfolditem(doc, i)) continue;
    const zcoord_tag s = itemstartpoint(i);
    zcoord_tag e{};
    itemendpt(i, &e);
    // An item shrunk to a point would pass the test below for a fold it merely touches.
    if (std::hypot(e.x - s.x, e.y - s.y) <= kOnLine) continue;
    // The ends are held against the segment, not its endless line, so an item may be shorter than
    // the fold but may not reach past it by more than the tolerance.
    if (distancetosegment(s, f->start, f->end) <= kOnLine && distancetosegment(e, f->start, f->end) <= kOnLine)
      return true;
  }
  return false;
}

// True when the point lies inside the closed chain.
bool insidechain(zcoord_tag p, zitem* chain) {
  zitemtree* t = nullptr;
  buildlooptree(&chain, &t);
  if (t == nullptr) return false;
  const bool in = pointinloop(&p, t, kOnLine) == 1;
  releasetree(&t);
  return in;
}

// The print of a side of the face the part was cut from, as far as it
// reaches the part, becomes the part's own under its face section.
void copyprintpart(const zitemtree* from, const zsize_tag& box, const char* name, int number, zitemtree* fsec) {
  if (from == nullptr) return;
  zitemtree* print = copysectionwithin(from, &box);
  if (print != nullptr) addsectionnode(print, name, number, fsec);
}

// The face's own section in the document: "FACE%d" numbered 10 n under the
// design's section with an empty "OUTSIDE" that the outline fills and an
// empty "INSIDE", and the print of both sides of the face it was cut from
// where that print reaches its outline (clipped to it when found again).
void addfacesection(zdoc_tag* doc, zfolddesign* d, zfoldface* f, const zfoldface* from, const zitem* outline) {
  if (doc == nullptr || d->facesection == nullptr) return;
  const int n = getfacenumber(d, f);
  if (n <= 0 || 10L * n > kMaxNumber) return;
  char name[16];
  std::snprintf(name, sizeof name, "FACE%d", n);
  zitemtree* fsec = addsubsection(doc, d->facesection, name, 10 * n, 0);
  if (fsec == nullptr) return;
  f->facesection = fsec;
  f->outlinesection = addsubsection(doc, fsec, "OUTSIDE", 100, 0);
  addsubsection(doc, fsec, "INSIDE", 200, 0);
  if (from != nullptr && outline != nullptr) {
    zsize_tag box{};
    itemlistextent(outline, &box);
    // Widened by the line tolerance on each side, so that rounding does not decide about print
    // lying right on the border.
    box = {box.xmin - kOnLine, box.xmax + kOnLine, box.ymin - kOnLine, box.ymax + kOnLine};
    copyprintpart(from->printitems, box, "PRINT", 300, fsec);
    copyprintpart(from->backprintitems, box, "BACKPRINT", 400, fsec);
  }
  updateancestors(fsec);
}

}  // namespace

void findprintsections(zdoc_tag* doc, zfoldface* face) {
  if (face == nullptr || face->facesection == nullptr) return;
  face->printitems = findsubsection(face->facesection, "PRINT");
  face->backprintitems = findsubsection(face->facesection, "BACKPRINT");
  clearmsg();
  fillclipsections(doc, face);
  // The back print's clips follow the same outline.
  if (face->backprintitems != nullptr) {
    // fillclipsections gets no section of its own, so the back print stands in as printitems
    // during the call; the front must be put back or the face would keep its back print as front.
    zitemtree* front = face->printitems;
    face->printitems = face->backprintitems;
    fillclipsections(doc, face);
    face->printitems = front;
  }
}

zfold* appendfoldcopy(zfolddesign* design, zfold* fold, zfoldface* oldface, zfoldface* newface) {
  if (design == nullptr || fold == nullptr) return nullptr;
  zfold* c = newfold();
  c->firstface = fold->firstface;
  c->secondface = fold->secondface;
  if (fold->firstface == oldface) c->firstface = newface;
  else if (fold->secondface == oldface) c->secondface = newface;
  c->angle = fold->angle;
  c->angle2 = fold->angle2;
  c->value3 = fold->value3;
  for (int k = 0; k < 2; ++k) {
    c->start[k] = fold->start[k];
    c->end[k] = fold->end[k];
    c->direction[k] = fold->direction[k];
    c->middle[k] = fold->middle[k];
    c->mid[k] = fold->mid[k];
    c->refpoint[k] = fold->refpoint[k];
  }
  for (int k = 0; k < 4; ++k) {
    c->line[k] = fold->line[k];
    c->ext[k] = fold->ext[k];
  }
  c->excluded = fold->excluded;
  c->kind = fold->kind;
  c->shape = fold->shape;
  c->value = fold->value;
  c->bendradius = fold->bendradius;
  c->cutangle = fold->cutangle;
  c->linekind = fold->linekind;
  c->foldkind = fold->foldkind;
  c->reversedangle = fold->reversedangle;
  c->frame = fold->frame;
  // The lists are duplicated, so the copy and the original can be freed independently.
  if (fold->items != nullptr) c->items = icopyitemlist_impl(fold->items, nullptr);
  if (fold->drawnline != nullptr) c->drawnline = icopyitemlist_impl(fold->drawnline, nullptr);
  // Taken after the redirect above, and the new face must already be in the design for its number
  // to be found.
  c->face1 = static_cast<int16_t>(getfacenumber(design, c->firstface));
  c->face2 = static_cast<int16_t>(getfacenumber(design, c->secondface));
  zfold** slot = &design->foldlist;
  while (*slot != nullptr) slot = &(*slot)->masterlink;
  *slot = c;
  slot = &design->workingfolds;
  while (*slot != nullptr) slot = &(*slot)->working;
  *slot = c;
  countfoldsfaces(design);
  return c;
}

// The loops are used up on failure too. With areas 40, 100 and -10 the outline of 100 stays with
// the face, the one of 40 gets a new face and the result is 1.
int replacefaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zholesec* loops) {
  std::vector<zitem*> outer, inner;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    // Detached from the record, because the chain now belongs to this function while the loop list
    // is deleted below.
    l->items = nullptr;
    if (items == nullptr && l->tree != nullptr) {
      zitem* held = nullptr;
      gettreeitems(l->tree, &held);
      if (held != nullptr) items = icopyitemlist_impl(held, nullptr);
    }
    // A record without items adds nothing. An area of exactly zero counts as an outline.
    if (items == nullptr) continue;
    (calcchainarea(items) >= 0.0f ? outer : inner).push_back(items);
  }
  deletelooplist(&loops);
  if (design == nullptr || face == nullptr || outer.empty()) {
    for (zitem*& l : outer) idelitemlist_impl(&l);
    for (zitem*& l : inner) idelitemlist_impl(&l);
    return -1;
  }
  // Largest first, so index 0 is the part that keeps the face; equal areas stay in the order of
  // the loops.
  std::stable_sort(outer.begin(), outer.end(), [](zitem* x, zitem* y) { return calcchainarea(x) > calcchainarea(y); });
  std::vector<zfoldface*> parts;
  for (size_t i = 0; i < outer.size(); ++i) {
    zfoldface* target = face;
    if (i > 0) {
      target = appendfacecopy(design, face);
      // Has to come before the outline is replaced: it makes the OUTSIDE section to be filled and
      // measures the chain while outer still holds it.
      addfacesection(doc, design, target, face, outer[i]);
    }
    // Each hole goes with the outline around it.
    zholesec* own = nullptr;
    for (zitem*& l : inner) {
      if (l == nullptr) continue;
      zcoord_tag p{};
      findinsidepointchain(l, &p);
      clearmsg();
      if (!insidechain(p, outer[i])) continue;
      zholesec* rec = nullptr;
      newloop(&rec);
      rec->items = l;
      rec->next = own;
      own = rec;
      // Marks the hole as placed, so no later outline takes it and the clean-up after the loop
      // does not free it.
      l = nullptr;
    }
    ::replacefaceoutline(doc, target, &outer[i], own);
    deletelooplist(&own);
    target->changed = 1;
    parts.push_back(target);
  }
  for (zitem*& l : inner) idelitemlist_impl(&l);
  // The folds along the face follow the parts that now hold them.
  std::vector<zfold*> touching;
  // Collected beforehand because appendfoldcopy lengthens the fold list during the next loop.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) touching.push_back(f);
  for (zfold* f : touching) {
    // The holder is the part that keeps the fold record itself. A fold held by parts 1 and 2 but
    // not by the face moves to part 1, and part 2 gets a copy of it; a fold that no part holds
    // stays with the face.
    zfoldface* holder = holdsfold(doc, face->outlineitems, f) ? face : nullptr;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (!holdsfold(doc, parts[i]->outlineitems, f)) continue;
      if (holder != nullptr) {
        appendfoldcopy(design, f, holder, parts[i]);
        continue;
      }
      if (f->firstface == face) f->firstface = parts[i];
      else f->secondface = parts[i];
      f->face1 = static_cast<int16_t>(getfacenumber(design, f->firstface));
      f->face2 = static_cast<int16_t>(getfacenumber(design, f->secondface));
      holder = parts[i];
    }
  }
  for (zfoldface* p : parts) findprintsections(doc, p);
  countfoldsfaces(design);
  return static_cast<int>(parts.size()) - 1;
}
