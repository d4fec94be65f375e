#include "core/fold/comparedesigns.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/refold.h"
#include "core/geom/congruence.h"
#include "core/geom/geomtypes.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

bool near(float a, float b) { return std::fabs(a - b) < 0.005f; }

zsize_tag faceextent(const zfoldface* f) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  if (f->outlinesection != nullptr) return f->outlinesection->extent;
  if (f->outlineitems != nullptr) itemlistextent(f->outlineitems, &e);
  return e;
}

zsize_tag sectionextent(const zfolddesign* d) {
  if (d->facesection != nullptr) return d->facesection->extent;
  zsize_tag e{};
  flatorigin(d, &e);
  return e;
}

bool samematerial(const zfoldmaterial& a, const zfoldmaterial& b) {
  if (a.diffuse != b.diffuse || a.ambient != b.ambient || a.specular != b.specular || a.emission != b.emission)
    return false;
  if (!near(a.specularpercent, b.specularpercent)) return false;
  for (int k = 0; k < 4; ++k)
    if (!near(a.cmyk[k], b.cmyk[k])) return false;
  return true;
}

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

bool comparedesignboards(zdoc_tag*, zfolddesign* a, zfolddesign* b, const ztransform_tag*) {
  const zitemtree* ba = a->facesection != nullptr ? findsubsection(a->facesection, "BOARD") : nullptr;
  const zitemtree* bb = b->facesection != nullptr ? findsubsection(b->facesection, "BOARD") : nullptr;
  return (ba == nullptr) == (bb == nullptr);
}

bool comparedesigns(zdoc_tag* doc, zfolddesign* a, zfolddesign* b) {
  if (a == nullptr || b == nullptr) return false;
  if (count(a->foldlist) != count(b->foldlist) || count(a->facelist) != count(b->facelist)) return false;
  if (!near(a->caliper(), b->caliper()) || !near(a->allowance(), b->allowance())) return false;
  const zsize_tag ea = sectionextent(a), eb = sectionextent(b);
  if (!near(ea.xmax - ea.xmin, eb.xmax - eb.xmin) || !near(ea.ymax - ea.ymin, eb.ymax - eb.ymin)) return false;
  if (!near(a->transparency, b->transparency)) return false;
  if (!samematerial(a->outside, b->outside) || !samematerial(a->inside, b->inside)) return false;
  if (std::strncmp(a->flutecode, b->flutecode, sizeof a->flutecode) != 0) return false;
  for (const zfoldface *fa = a->facelist, *fb = b->facelist; fa != nullptr; fa = fa->next, fb = fb->next) {
    if (fa->outlinevalue != fb->outlinevalue || fa->outlineflag != fb->outlineflag) return false;
    const zsize_tag x = faceextent(fa), y = faceextent(fb);
    if (!near(x.xmax - x.xmin, y.xmax - y.xmin) || !near(x.ymax - x.ymin, y.ymax - y.ymin)) return false;
  }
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

void sharefacesections(zdoc_tag* doc, zfolddesign* list) {
  std::vector<zfolddesign*> designs;
  for (zfolddesign* d = list; d != nullptr; d = d->next)
    if (d->vertexdata == nullptr) {
      zsize_tag box{};
      flatorigin(d, &box);
      d->flatorigin[0] = box.xmin;
      d->flatorigin[1] = box.ymin;
      designs.push_back(d);
    }
  for (size_t i = 0; i < designs.size(); ++i) {
    zfolddesign* s = designs[i];
    if (!ownmaster(s)) continue;
    for (size_t j = i + 1; j < designs.size(); ++j) {
      zfolddesign* e = designs[j];
      if (!ownmaster(e) || e == s->masterp || !comparedesigns(doc, s, e)) continue;
      // E becomes S's copy, and so do the copies E had.
      for (zfolddesign* c : designs) {
        if (c != e && c->masterp != e) continue;
        c->masterp = s;
        c->designnumber = s->designnumber;
        c->facesection = s->facesection;
      }
    }
  }
}

int relinkdesigns(zdoc_tag* doc, zfolddesign* list) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  for (zfolddesign* d = list; d != nullptr; d = d->next) {
    if (count(d->facelist) > 1) continue;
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
  std::vector<zfolddesign*> masters;
  for (zfolddesign* d = list; d != nullptr; d = d->next)
    if (ownmaster(d)) masters.push_back(d);
  refoldset(doc, masters, list, true);
  for (zfolddesign* m : masters) recheckcopies(doc, list, m);
  if (doc->foldmodel->failface != nullptr) return -1;
  return refoldclosures(doc);
}
