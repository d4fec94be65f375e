/*
 * Decides which designs of a 3D document are placements of one flat design and lets them share one
 * master's face sections. comparedesigns runs the cheap tests first (counts, sizes, material,
 * board) and then matches outlines, prints and images under one shift between the two flat places.
 * sharefacesections applies it to pairs of masters and rewrites masterp, designnumber and
 * facesection, which the later steps read. relinkdesigns is the outer path: it tidies designs of
 * at most one face, shares the sections, and only then gathers the masters to refold.
 */
#include "core/fold/comparedesigns.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/refold.h"
#include "core/fold/unfolded.h"
#include "core/geom/congruence.h"
#include "core/geom/geomtypes.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Values less than 0.005 apart count as equal: 100.000 and 100.004 match, 100.000 and 100.010 do
// not. A NaN on either side compares unequal.
bool near(float a, float b) { return std::fabs(a - b) < 0.005f; }

zsize_tag faceextent(const zfoldface* f) {
  // Starts inverted, so a face with neither outline section nor outline items returns xmin above
  // xmax, which flatorigin takes as the mark of a face to skip.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  if (f->outlinesection != nullptr) return f->outlinesection->extent;
  if (f->outlineitems != nullptr) itemlistextent(f->outlineitems, &e);
  return e;
}

zsize_tag sectionextent(const zfolddesign* d) {
  // The section's stored extent wins over the faces, so a design's section has to be in place
  // before the design is compared.
  if (d->facesection != nullptr) return d->facesection->extent;
  zsize_tag e{};
  flatorigin(d, &e);
  return e;
}

bool samematerial(const zfoldmaterial& a, const zfoldmaterial& b) {
  // These four must be equal exactly; the percentage and the cmyk values below are allowed the
  // small tolerance.
  if (a.diffuse != b.diffuse || a.ambient != b.ambient || a.specular != b.specular || a.emission != b.emission)
    return false;
  if (!near(a.specularpercent, b.specularpercent)) return false;
  for (int k = 0; k < 4; ++k)
    if (!near(a.cmyk[k], b.cmyk[k])) return false;
  return true;
}

// A null masterp and one pointing at the design itself both mark a master; a copy points at
// another design.
bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

int count(const zfoldface* f) {
  int n = 0;
  for (; f != nullptr; f = f->next) ++n;
  return n;
}
int count(const zfold* f) {
  int n = 0;
  for (; f != nullptr; f = f->masterlink) ++n;
  return n;
}

}  // namespace

// With no face to measure, the box comes back inverted, xmin 1e11 and xmax -1e11.
void flatorigin(const zfolddesign* d, zsize_tag* box) {
  *box = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const zsize_tag e = faceextent(f);
    if (e.xmin > e.xmax) continue;
    box->xmin = std::fmin(box->xmin, e.xmin);
    box->xmax = std::fmax(box->xmax, e.xmax);
    box->ymin = std::fmin(box->ymin, e.ymin);
    box->ymax = std::fmax(box->ymax, e.ymax);
  }
}

bool sameimagedata(const zimageitem* a, const zimageitem* b) {
  if (a->width != b->width || a->height != b->height || a->bits != b->bits || a->pixelkind != b->pixelkind)
    return false;
  // When both images hold stored data, its bytes settle the matter and no pixels are read. With
  // data on one side only, the rows are compared instead.
  if (a->source != nullptr && b->source != nullptr && a->sourcelen > 0 && b->sourcelen > 0)
    return a->sourcelen == b->sourcelen && std::memcmp(a->source, b->source, static_cast<size_t>(a->sourcelen)) == 0;
  if (a->width <= 0 || a->height <= 0) return true;
  // Each row takes three bytes a pixel, so a width of 200 needs 600, and the two buffers are
  // reused from row to row. A row that cannot be read makes the images differ.
  std::vector<uint8_t> ra(static_cast<size_t>(a->width) * 3), rb(ra.size());
  for (int32_t r = 0; r < a->height; ++r) {
    if (!readimagerow(a, r, ra.data()) || !readimagerow(b, r, rb.data())) return false;
    if (ra != rb) return false;
  }
  return true;
}

namespace {

// Null stands alike for no section, no such number and a node that is not a leaf.
const zitem* leafitem(zitemtree* section, int number) {
  zitemtree* node = nullptr;
  if (section != nullptr) finditembynum(section, number, &node);
  return node != nullptr && node->kind == TREE_LEAF ? node->item : nullptr;
}

// The image items of the numbers: both absent, or both images with the
// same picture.
bool sameimages(zitemtree* a, zitemtree* b, std::initializer_list<int> numbers, bool bothneeded) {
  for (int n : numbers) {
    const zitem* x = leafitem(a, n);
    const zitem* y = leafitem(b, n);
    // A number missing on both sides passes only when bothneeded is false; one missing on a single
    // side fails either way.
    if (x == nullptr && y == nullptr && !bothneeded) continue;
    if (x == nullptr || y == nullptr || x->type != ITEM_IMAGE || y->type != ITEM_IMAGE) return false;
    if (!sameimagedata(static_cast<const zimageitem*>(x), static_cast<const zimageitem*>(y))) return false;
  }
  return true;
}

// A section's entries from number 100 on, in number order.
std::vector<zitemtree*> printentries(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->firstnum >= 100) out.push_back(n);
  });
  return out;
}

bool oneitemmatches(zitem* a, const ztransform_tag* t, zitem* b) {
  // A leaf's item is compared alone.
  zitem* na = a->next;
  zitem* nb = b->next;
  // The items still belong to their lists, so next is cleared for the call and has to be put back
  // before returning. Until then both lists are cut short for anyone else reading them.
  a->next = b->next = nullptr;
  const bool same = listsmatch(a, t, 0.02f, b);
  a->next = na;
  b->next = nb;
  return same;
}

bool sameprints(zitemtree* a, zitemtree* b, const ztransform_tag* t) {
  if ((a == nullptr) != (b == nullptr)) return false;
  if (a == nullptr) return true;
  const std::vector<zitemtree*> ea = printentries(a), eb = printentries(b);
  if (ea.size() != eb.size()) return false;
  // Entries are paired by place, and both of a pair must be of one sort: image section, single
  // leaf or line section. Their numbers are not compared, so entries 100 and 120 can match 100 and
  // 130.
  for (size_t k = 0; k < ea.size(); ++k) {
    zitemtree* x = ea[k];
    zitemtree* y = eb[k];
    if ((x->header != nullptr) != (y->header != nullptr)) return false;
    const bool gx = x->header != nullptr && x->header->classcode == kSectionClassImages;
    const bool gy = y->header != nullptr && y->header->classcode == kSectionClassImages;
    if (gx != gy) return false;
    if (gx) {
      if (!sameimages(x, y, {100, 200}, true)) return false;
    } else if (x->header == nullptr) {
      if (x->kind != TREE_LEAF || y->kind != TREE_LEAF || x->item == nullptr || y->item == nullptr) return false;
      if (!oneitemmatches(x->item, t, y->item)) return false;
    } else {
      zitem* la = sectionlinechain(x);
      zitem* lb = sectionlinechain(y);
      const bool same = (la == nullptr) == (lb == nullptr) && (la == nullptr || listsmatch(la, t, 0.02f, lb));
      // Both chains are released here before the result is acted on; returning straight from the
      // comparison would leak them.
      idelitemlist_impl(&la);
      idelitemlist_impl(&lb);
      if (!same) return false;
    }
  }
  return true;
}

// The board build-up: the layer counts, the two image heights and the
// section width.
bool sameboardbuild(const zboardbuild& a, const zboardbuild& b) {
  if (a.onp != b.onp || a.inp != b.inp || a.enp != b.enp || a.nliners != b.nliners || a.nmediums != b.nmediums)
    return false;
  if (!near(a.outimh, b.outimh) || !near(a.inimh, b.inimh) || !near(a.sectwidth2, b.sectwidth2)) return false;
  return a.haslin3b == b.haslin3b && a.wopt == b.wopt;
}

}  // namespace

bool comparedesignboards(zdoc_tag*, zfolddesign* a, zfolddesign* b, const ztransform_tag* t) {
  zitemtree* ba = a->facesection != nullptr ? findsubsection(a->facesection, "BOARD") : nullptr;
  zitemtree* bb = b->facesection != nullptr ? findsubsection(b->facesection, "BOARD") : nullptr;
  if ((ba == nullptr) != (bb == nullptr)) return false;
  if (ba != nullptr && !sameimages(ba, bb, {100, 200, 300}, false)) return false;
  // Faces are paired by list order and the loop stops at the shorter list, so a difference in face
  // count goes unnoticed here; comparedesigns has ruled that out before it calls.
  for (const zfoldface *fa = a->facelist, *fb = b->facelist; fa != nullptr && fb != nullptr; fa = fa->next, fb = fb->next) {
    if (!sameprints(fa->backprintitems, fb->backprintitems, t)) return false;
    if (!sameprints(fa->printitems, fb->printitems, t)) return false;
  }
  return true;
}

bool comparedesigns(zdoc_tag* doc, zfolddesign* a, zfolddesign* b) {
  if (a == nullptr || b == nullptr) return false;
  // Besides being cheap, this guards the face loops below, which advance fb without testing it for
  // null.
  if (count(a->foldlist) != count(b->foldlist) || count(a->facelist) != count(b->facelist)) return false;
  if (!near(a->caliper(), b->caliper()) || !near(a->allowance(), b->allowance())) return false;
  const zsize_tag ea = sectionextent(a), eb = sectionextent(b);
  if (!near(ea.xmax - ea.xmin, eb.xmax - eb.xmin) || !near(ea.ymax - ea.ymin, eb.ymax - eb.ymin)) return false;
  if (!near(a->transparency, b->transparency)) return false;
  if (!samematerial(a->outside, b->outside) || !samematerial(a->inside, b->inside)) return false;
  if (!sameboardbuild(a->board, b->board)) return false;
  // The field's size bounds the comparison, so a code that fills it without a terminator is not
  // read past its end.
  if (std::strncmp(a->flutecode, b->flutecode, sizeof a->flutecode) != 0) return false;
  for (const zfoldface *fa = a->facelist, *fb = b->facelist; fa != nullptr; fa = fa->next, fb = fb->next) {
    if (fa->outlinevalue != fb->outlinevalue || fa->outlineflag != fb->outlineflag) return false;
    const zsize_tag x = faceextent(fa), y = faceextent(fb);
    if (!near(x.xmax - x.xmin, y.xmax - y.xmin) || !near(x.ymax - x.ymin, y.ymax - y.ymin)) return false;
  }
  // The transform moves a's centre onto b's without turning or mirroring. With a spanning 0 to 100
  // in x and b 250 to 350, tx is 300 - 50 = 250.
  ztransform_tag t{};
  t.m11 = t.m22 = 1;
  t.tx = (eb.xmin + eb.xmax) / 2 - (ea.xmin + ea.xmax) / 2;
  t.ty = (eb.ymin + eb.ymax) / 2 - (ea.ymin + ea.ymax) / 2;
  for (const zfoldface *fa = a->facelist, *fb = b->facelist; fa != nullptr; fa = fa->next, fb = fb->next) {
    if ((fa->outlineitems == nullptr) != (fb->outlineitems == nullptr)) return false;
    if (fa->outlineitems != nullptr && !listsmatch(fa->outlineitems, &t, 0.02f, fb->outlineitems)) return false;
  }
  return comparedesignboards(doc, a, b, &t);
}

namespace {

bool sectionempty(const zitemtree* sec) {
  // Unmeasured extents in this code start at 1e11, so an xmin of 1e10 or more is read as one that
  // was never filled.
  return sec == nullptr || sec->extent.xmin >= 1e10f || treenodeempty(sec);
}

// The design sections as the layout names them by place; a design without
// one of its own (a copy) finds its master's by its number below. A
// document without the layout keeps the sections its designs hold.
bool findlayout(zdoc_tag* doc) {
  if (findunfoldedsec(doc) == nullptr) return false;
  findunfoldedsecs(doc);
  return true;
}

// The faces of a design that now shows another design's section find
// theirs in it.
void findfacesin(zfolddesign* d) {
  if (d->facesection == nullptr) return;
  int k = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    char name[16];
    // k also counts the faces that are skipped, which keeps each name tied to the face's place in
    // the list. A face with no section of that name keeps the pointers it had.
    std::snprintf(name, sizeof name, "FACE%d", ++k);
    zitemtree* sec = findsubsection(d->facesection, name);
    if (sec == nullptr || sec == f->facesection) continue;
    f->facesection = sec;
    f->outlinesection = findsubsection(sec, "OUTSIDE");
    f->printitems = findsubsection(sec, "PRINT");
    f->backprintitems = findsubsection(sec, "BACKPRINT");
  }
}

}  // namespace

void sharefacesections(zdoc_tag* doc, zfolddesign* list) {
  const bool layout = findlayout(doc);
  std::vector<zfolddesign*> designs;
  // Designs that hold vertexdata take no part: they are neither compared nor given another
  // section.
  for (zfolddesign* d = list; d != nullptr; d = d->next)
    if (d->vertexdata == nullptr) {
      if (layout && sectionempty(d->facesection)) d->facesection = getdessec(doc, d);
      zsize_tag box{};
      flatorigin(d, &box);
      d->flatorigin[0] = box.xmin;
      d->flatorigin[1] = box.ymin;
      designs.push_back(d);
    }
  for (size_t i = 0; i < designs.size(); ++i) {
    zfolddesign* s = designs[i];
    if (!ownmaster(s)) continue;
    // Only later designs are tried against s, so the earliest of several equal designs becomes the
    // master. An absorbed e fails ownmaster from then on and is not tried again.
    for (size_t j = i + 1; j < designs.size(); ++j) {
      zfolddesign* e = designs[j];
      if (!ownmaster(e) || e == s->masterp || !comparedesigns(doc, s, e)) continue;
      // E becomes S's copy, and so do the copies E had.
      for (zfolddesign* c : designs) {
        // With masters A and B and a copy B2 of B, finding A equal to B moves both B and B2 to A,
        // so no copy is left pointing at a design that is itself a copy.
        if (c != e && c->masterp != e) continue;
        c->masterp = s;
        c->designnumber = s->designnumber;
        c->facesection = s->facesection;
      }
    }
  }
  // Each design keeps the section it shows now; a copy's own section stays
  // in the layout unread (faces and pictures made from it may still point
  // into it).
  if (layout)
    for (zfolddesign* d : designs) findfacesin(d);
}

int relinkdesigns(zdoc_tag* doc, zfolddesign* list) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  for (zfolddesign* d = list; d != nullptr; d = d->next) {
    if (count(d->facelist) > 1) continue;
    // Unless keepfolds is set, the list, the pointers beside it and the count are reset together,
    // so that none of them describes folds already freed.
    if (d->keepfolds == 0) {
      freefoldlist(&d->foldlist);
      d->workingfolds = nullptr;
      d->foldorder = nullptr;
      d->nfolds = 0;
      d->foldscleared = 1;
    }
    d->basefacep = d->facelist;
  }
  sharefacesections(doc, list);
  // Gathered after the sharing, because a design that was a master before it may now be a copy.
  std::vector<zfolddesign*> masters;
  for (zfolddesign* d = list; d != nullptr; d = d->next)
    if (ownmaster(d)) masters.push_back(d);
  refoldset(doc, masters, list, true);
  for (zfolddesign* m : masters) recheckcopies(doc, list, m);
  // A recorded failface gives -1 and leaves the closures untouched.
  if (doc->foldmodel->failface != nullptr) return -1;
  return refoldclosures(doc);
}
