// Conversion of a flat design into a temporary 3D document.
#include "core/fold/convertto3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"

namespace {

constexpr float kDefaultFixGap = 1.5625f;
constexpr float kDefaultExtraCrease = 8.0f;
constexpr float kDefaultTolerance = 0.5f;
constexpr double kCaliperFloor = 0.3;  // millimetres

float realor(zdoc_tag* doc, const char* name, float fallback) {
  float v = 0.0f;
  return getrealvarbyname(doc, name, &v) != 0 ? v : fallback;
}

// A fold with items is measured along them; otherwise the straight distance between its ends
// counts.
float foldlength(const zfold* f) {
  if (f->items != nullptr) return listlength(f->items);
  return std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
}

}  // namespace

void conversionparams(zdoc_tag* source, float out[4]) {
  const float fixgap = realor(source, "FOLDA.FIXGAP", kDefaultFixGap);
  out[0] = fixgap;
  out[1] = fixgap + 2.0f;
  out[2] = realor(source, "FOLDA.EXTCR", kDefaultExtraCrease);
  out[3] = realor(source, "FOLDA.TRES", kDefaultTolerance);
}

zfoldface* longestfoldface(zfolddesign* design) {
  if (design == nullptr) return nullptr;
  zfoldface* best = nullptr;
  float bestlength = 0.0f;
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    // A fold counts for both faces it joins. With a fold of 50 between A and B and one of 30
    // between B and C, the totals are 50, 80 and 30, so B is chosen.
    float total = 0.0f;
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->firstface == face || f->secondface == face) total += foldlength(f);
    if (total > bestlength) {
      bestlength = total;
      best = face;
    }
  }
  return best != nullptr ? best : design->facelist;
}

// The result is set to kTo3dNoDesign at the start, so the early returns for no source and for no
// design report it without further work. Only the fold step changes it.
zdoc_tag* convertto3d(zdoc_tag* source, zview_tag* view, uint8_t raisecaliper, uint8_t graphics, int* result) {
  int localresult = 0;
  if (result == nullptr) result = &localresult;
  *result = kTo3dNoDesign;

  // The private document: a plain design record with the 3D sections.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  // The record comes from calloc, which is why it is given back with std::free after destroydoc.
  initdoc(doc);
  // A tree left by initdoc is deleted before the root pointer is overwritten with the new one.
  if (doc->rootsection != nullptr) ideletetree_impl(&doc->rootsection);
  zitemtree* root = newnamedtreenode(" ");
  addsectionnode(newtreenode(), "FOLDED", 200, root);
  addsectionnode(newtreenode(), "UNFOLDED", 300, root);
  doc->rootsection = root;
  initenviron(doc, root, &doc->workenv);
  doc->docmode = 1;
  new3dstate(&doc->foldmodel);
  z3dstate* state = doc->foldmodel;

  if (source != nullptr) std::memcpy(doc->docfilename, source->docfilename, sizeof doc->docfilename);
  doc->docfilename[sizeof doc->docfilename - 1] = '\0';

  // Without a source these defaults still reach the state, so an empty document has a usable gap
  // and crease extension.
  float params[4] = {kDefaultFixGap, kDefaultFixGap + 2.0f, kDefaultExtraCrease, kDefaultTolerance};
  if (source != nullptr) conversionparams(source, params);
  state->fixgap = params[0];
  state->extendcrease = params[2];

  if (source != nullptr) {
    char units[kVarTextSize + 1] = {};
    if (gettextvarbyname(source, "UNI$", units, kVarTextSize) != 0 && units[0] == 'I')
      source->unitscale = kInchUnitScale;
    doc->unitscale = source->unitscale;
  }

  // The fold routines work on the current document, state and view.
  setcurdoc(doc);
  setcurview(view);
  setcur3dstate(state);

  if (source == nullptr) return doc;

  float caliper = 0.0f;
  // The comparison is in millimetres, but CAL is stored in the source's units. With a factor of
  // 25.4, a caliper of 0.01 is 0.254 mm and becomes 0.3 / 25.4, about 0.0118. Requiring a positive
  // factor also keeps the division valid.
  if (raisecaliper != 0 && getrealvarbyname(source, "CAL", &caliper) != 0 && source->unitscale > 0.0f &&
      static_cast<double>(source->unitscale) * static_cast<double>(caliper) < kCaliperFloor)
    setrealvarbyname(source, "CAL", static_cast<float>(kCaliperFloor / static_cast<double>(source->unitscale)));

  int code = 0;
  zitem* errors = nullptr;
  zitem* errors24 = nullptr;
  zitem* errors3 = nullptr;
  char partflag = 0;
  int imageresult = 0;
  zfolddesign* design = iaddunfolded_impl(doc, view, nullptr, 1, 0, source, 0, graphics, 0.0f, params, &code,
                                          &errors, &errors24, &errors3, &partflag, &imageresult);
  // The error lists are not reported to the caller; they are freed before the null check so that a
  // failed build releases them too.
  idelitemlist_impl(&errors);
  idelitemlist_impl(&errors24);
  idelitemlist_impl(&errors3);
  if (design == nullptr) return doc;

  // The saved fold state of the source names the base face when it has one.
  state->sourcedocument = source;
  // The request is raised just for this call and lowered straight after, so the fold step below
  // runs without it.
  state->refoldrequested = 1;
  zfoldface* base = nullptr;
  ibfoldanglesaved_impl(doc, &base);
  state->refoldrequested = 0;
  // base stays null when no saved base face was found; the face chosen instead is also entered in
  // the design.
  if (base == nullptr) {
    base = longestfoldface(design);
    design->basefacep = base;
  }

  // Only the fold step is guarded: a fault there is logged and reported.
  try {
    zguardscope scope("convertto3d", __LINE__);
    *result = isetbaseface_impl(doc, design, base, 1, 1, 0, 0, 1) ? kTo3dDone : kTo3dNoDesign;
  } catch (...) {
    reportcaughtexception("convertto3d", __LINE__, std::current_exception());
    *result = kTo3dFault;
  }
  return doc;
}

// The current context is saved in the initializers, before the body runs convertto3d, which
// replaces it.
zprivate3d::zprivate3d(zdoc_tag* source, uint8_t raisecaliper, uint8_t graphics)
    : saveddoc_(getcurdoc()), savedview_(getcurview()), savedstate_(getcur3dstate()) {
  iinitview_impl(&view);
  doc = convertto3d(source, &view, raisecaliper, graphics, &result);
}

// A second call does nothing because doc is null by then, so an explicit release followed by the
// destructor is fine.
void zprivate3d::release() {
  if (doc == nullptr) return;
  // The current state belongs to the document about to be destroyed, so it is let go first. The
  // saved context returns only after the document and view are gone.
  setcur3dstate(nullptr);
  destroydoc(doc);
  std::free(doc);
  doc = nullptr;
  freeview(&view);
  setcurdoc(saveddoc_);
  setcurview(savedview_);
  setcur3dstate(savedstate_);
}
