#include "3d/scene/mirrorrebuild.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/fold/convertto3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/picklines.h"
#include "core/fold/refoldservices.h"
#include "core/fold/replacedesign.h"
#include "core/fold/unfolded.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/mfg/includeddocs.h"
#include "core/model/sectioncopy.h"
#include "korvid/context.h"

namespace {

zdoc_tag* flatdesignof(const zfolddesign* d) {
  if (d->sourcedoc != nullptr) return d->sourcedoc;
  return d->masterp != nullptr ? d->masterp->sourcedoc : nullptr;
}

struct zflatbox {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool empty() const { return x1 < x0; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
};

zflatbox boxof(const zfoldface* f) {
  zflatbox b;
  float e[4];
  if (faceflatbox(f, e)) b = {e[0], e[1], e[2], e[3]};
  return b;
}

zflatbox designbox(const zfolddesign* d) {
  zflatbox all;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const zflatbox b = boxof(f);
    if (b.empty()) continue;
    all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
    all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
  }
  return all;
}

// The face of the original whose flat box is the mirror in x of the given
// one moved by the shift (the nearest by centre and size).
zfoldface* mirroredface(zfolddesign* original, const zfoldface* f, const float shift[2]) {
  zflatbox b = boxof(f);
  b.x0 += shift[0], b.x1 += shift[0], b.y0 += shift[1], b.y1 += shift[1];
  if (b.empty()) return nullptr;
  zfoldface* best = nullptr;
  float bd = 0.0f;
  for (zfoldface* g = original->facelist; g != nullptr; g = g->next) {
    const zflatbox o = boxof(g);
    if (o.empty()) continue;
    const float d = std::fabs(o.cx() + b.cx()) + std::fabs(o.cy() - b.cy()) +
                    std::fabs((o.x1 - o.x0) - (b.x1 - b.x0)) + std::fabs((o.y1 - o.y0) - (b.y1 - b.y0));
    if (best == nullptr || d < bd) {
      best = g;
      bd = d;
    }
  }
  return best;
}

// The fold of the original at the mirrored place of the given one: of the
// folds between the two faces at the mirrored places of its faces (any
// fold when none joins them), the one whose middle lies nearest the mirror
// of its middle.
const zfold* mirroredfold(zfolddesign* original, const zfold* g, const float shift[2]) {
  const zfoldface* a = g->firstface != nullptr ? mirroredface(original, g->firstface, shift) : nullptr;
  const zfoldface* b = g->secondface != nullptr ? mirroredface(original, g->secondface, shift) : nullptr;
  const float mx = -(0.5f * (g->start[0] + g->end[0]) + shift[0]);
  const float my = 0.5f * (g->start[1] + g->end[1]) + shift[1];
  const zfold* best = nullptr;
  bool bestjoins = false;
  float bd = 0.0f;
  for (const zfold* o = original->foldlist; o != nullptr; o = o->masterlink) {
    const bool joins = (o->firstface == a && o->secondface == b) || (o->firstface == b && o->secondface == a);
    const float d = std::hypot(0.5f * (o->start[0] + o->end[0]) - mx, 0.5f * (o->start[1] + o->end[1]) - my);
    if (best == nullptr || (joins && !bestjoins) || (joins == bestjoins && d < bd)) {
      best = o;
      bestjoins = joins;
      bd = d;
    }
  }
  return best;
}

// Of the designs the conversion made, the one standing for the original:
// the piece of the same number, else the first that is no tear piece.
zfolddesign* convertedmain(zdoc_tag* converted, const zfolddesign* original) {
  if (converted == nullptr || converted->foldmodel == nullptr) return nullptr;
  zfolddesign* first = nullptr;
  for (zfolddesign* d = converted->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->tearpart != 0 || d->facelist == nullptr) continue;
    if (original->partnumraw > 0 && d->partnumraw == original->partnumraw) return d;
    if (first == nullptr) first = d;
  }
  return first;
}

// The copy's faces, folds, flaps and bends replaced by copies of the
// converted design's, with the settings the conversion gave it.
void takeconverted(zdoc_tag* doc, zfolddesign* fresh, zfolddesign* copy) {
  freefoldlist(&copy->foldlist);
  freefoldlist(&copy->matefolds);
  freematelist(&copy->mates);
  freefacelist(&copy->facelist);
  copy->basefacep = nullptr;
  copydesignfaces(fresh, copy);
  copydesignfolds(doc, fresh, copy, true, true, nullptr, nullptr);
  copydesignflaps(fresh, copy);
  copybenddata(fresh, copy);
  // What pointed into the converted design's document, which goes, is let
  // go; a fold's curve record is handed over rather than shared.
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) f->outline2 = f->graphicssection = nullptr;
  zfold* from = fresh->foldlist;
  for (zfold* g = copy->foldlist; g != nullptr; g = g->masterlink, from = from != nullptr ? from->masterlink : nullptr) {
    g->sourceitem = nullptr;
    g->curverecord = nullptr;
    if (from != nullptr) std::swap(g->curverecord, from->curverecord);
  }
  copy->bentmode = fresh->bentmode;
  copy->bentfolds = fresh->bentfolds;
  copy->keepfolds = fresh->keepfolds;
  copy->nofolds = fresh->nofolds;
  copy->flatorigin[0] = fresh->flatorigin[0];
  copy->flatorigin[1] = fresh->flatorigin[1];
  countfoldsfaces(copy);
}

}  // namespace

bool mirrorrebuildable(const zfolddesign* d) {
  if (d == nullptr || d->model > 0 || d->vertexdata != nullptr || d->facelist == nullptr) return false;
  if (d->npieces > 0 || d->links != nullptr || d->gluegroup != nullptr) return false;
  if (d->tearparts > 0 || d->tearpart != 0) return false;
  return flatdesignof(d) != nullptr;
}

zmirrorconversion::zmirrorconversion(zfolddesign* original) : original_(original) {
  if (!mirrorrebuildable(original)) return;
  zdoc_tag* flat = flatdesignof(original);
  if (flat->rootsection == nullptr) return;
  // The flat design itself is never touched: a copy of it, variables and
  // all, is mirrored and converted.
  zdoc_tag* curdoc = getcurdoc();
  zview_tag* curview = getcurview();
  z3dstate* curstate = getcur3dstate();
  mirrored_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(mirrored_);
  copydesigninto(flat, mirrored_, flat->docfilename);
  clearmsg();
  ztransform_tag mx;
  mirrorxtrans(&mx);
  if (mirrored_->rootsection != nullptr) transformsectiontree(&mx, mirrored_->rootsection);
  converted_ = std::make_unique<zprivate3d>(mirrored_, 0, 0);
  // The copy is made in the context the caller was working in.
  setcurdoc(curdoc);
  setcurview(curview);
  setcur3dstate(curstate);
  fresh_ = converted_->result == kTo3dDone ? convertedmain(converted_->doc, original) : nullptr;
  if (fresh_ != nullptr && (designbox(original).empty() || designbox(fresh_).empty())) fresh_ = nullptr;
  clearmsg();
}

zmirrorconversion::~zmirrorconversion() { release(); }

void zmirrorconversion::release() {
  fresh_ = nullptr;
  if (converted_ != nullptr) {
    // The private document hands the context back as it found it.
    zdoc_tag* curdoc = getcurdoc();
    zview_tag* curview = getcurview();
    z3dstate* curstate = getcur3dstate();
    converted_.reset();
    setcurdoc(curdoc);
    setcurview(curview);
    setcur3dstate(curstate);
  }
  if (mirrored_ != nullptr) {
    freedoc(mirrored_);
    std::free(mirrored_);
    mirrored_ = nullptr;
  }
}

bool zmirrorconversion::apply(zdoc_tag* doc, zfolddesign* copy, const zmatrix3d& mirror) {
  if (doc == nullptr || doc->foldmodel == nullptr || copy == nullptr || fresh_ == nullptr) return false;
  zfolddesign* original = original_;
  zfolddesign* fresh = fresh_;
  const zflatbox want = designbox(original);
  const zflatbox have = designbox(fresh);
  // The conversion centres what it is given: a flat point q of the copy is
  // the point q + shift of the original's flat design mirrored.
  const float shift[2] = {-want.x1 - have.x0, want.y0 - have.y0};
  takeconverted(doc, fresh, copy);
  // Its own flat design, its own master, its own face sections.
  copy->sourcedoc = nullptr;
  makeownmaster(doc, copy);
  {
    zcurrentdoc current(doc);
    findunfoldedsec(doc);
    zitemtree* sec = finddessec(doc, copy);
    if (sec != nullptr && fresh->facesection != nullptr) graftsection(fresh->facesection, sec);
    finddessec(doc, copy);
    refindfacesecs(copy);
  }
  release();
  // Every fold folds as the original's fold at its mirrored place does, and
  // every panel bends as the original's panel there.
  for (zfold* g = copy->foldlist; g != nullptr; g = g->masterlink) {
    const zfold* o = mirroredfold(original, g, shift);
    if (o == nullptr) continue;
    g->angle = o->angle;
    g->angle2 = o->angle2;
    g->value3 = o->value3;
    g->bendradius = o->bendradius;
  }
  for (zfoldface* f = copy->facelist; f != nullptr; f = f->next) {
    const zfoldface* o = mirroredface(original, f, shift);
    if (o == nullptr || o->bendrecord == nullptr) continue;
    if (f->bendrecord == nullptr) f->bendrecord = static_cast<float*>(std::malloc(5 * sizeof(float)));
    std::memcpy(f->bendrecord, o->bendrecord, 5 * sizeof(float));
  }
  // The base face stands as the mirror of the original's; the rest follow
  // it through their folds.
  const zfoldface* base = original->basefacep;
  copy->basefacep = nullptr;
  for (zfoldface* f = copy->facelist; f != nullptr && base != nullptr; f = f->next)
    if (mirroredface(original, f, shift) == base) {
      copy->basefacep = f;
      break;
    }
  // An original without a base face stands on its faces' placements: the
  // copy's first face takes the mirror of its counterpart's.
  if (copy->basefacep == nullptr) {
    copy->basefacep = copy->facelist;
    base = copy->facelist != nullptr ? mirroredface(original, copy->facelist, shift) : nullptr;
  }
  const zmatrix3d local = followedby(followedby(copy->transform, mirror), inverse3d(copy->transform));
  zmatrix3d wanted = copy->basefacep != nullptr ? copy->basefacep->facetransform : kIdentity3d;
  if (base != nullptr && copy->basefacep != nullptr) {
    wanted = mirroredfaceplacement(local, base->facetransform);
    for (int k = 0; k < 3; ++k) wanted.m[9 + k] += wanted.m[k] * shift[0] + wanted.m[3 + k] * shift[1];
    copy->basefacep->facetransform = wanted;
  }
  copy->baseface = static_cast<int16_t>(getfacenumber(copy, copy->basefacep));
  solverdesignsetup(doc, copy);
  refolddesignfaces(doc, copy);
  // The fold step may pose the base face afresh: the design is carried
  // whole onto the placement it was given.
  if (copy->basefacep != nullptr)
    transformdesign(followedby(inverse3d(copy->basefacep->facetransform), wanted), copy);
  clearmsg();
  return true;
}
