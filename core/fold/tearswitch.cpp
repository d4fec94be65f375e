// The pick step of the tear-away tool: a design that tears apart is
// switched between its whole form and its pieces, or a piece under the
// mouse gives the tear path of an animation.
#include <cstdlib>

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldtransform.h"
#include "core/fold/modelediting.h"
#include "core/fold/pick3d.h"
#include "core/fold/tearaway.h"
#include "core/fold/teargroups.h"
#include "core/fold/tearbase.h"
#include "core/fold/tearpath.h"
#include "core/fold/tearpieces.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

// The design and face of the tool's last pick. They are checked against
// the document before use: the design may have gone since.
zfolddesign* lastdesign = nullptr;
zfoldface* lastface = nullptr;

bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

bool ingroup(const zfolddesign* d, const zfolddesign* of) { return of->teargroup != 0 && d->teargroup == of->teargroup; }

bool pick(zdoc_tag* doc, zview_tag* view, int x, int y, zfolddesign** d, zfoldface** f, float flat[2]) {
  *d = nullptr;
  *f = nullptr;
  if (view == nullptr) return false;
  return pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), d, f, flat) &&
         *d != nullptr && *f != nullptr;
}

// The tear-away set-up from the picked point of a piece, as the
// animation tool makes it: 1 with the path found (*found when the search
// marked one), 3 when the piece's group is torn in the animation already
// and the piece is too large to tear, else the set-up's own code. The
// search data is released whatever it found.
int tearpathfrom(zdoc_tag* doc, zfolddesign* piece, zfoldface* face, const float flat[2], bool* found) {
  *found = false;
  zTearAwayAnimData data{};
  data.design = piece;
  data.startface = face;
  data.startpoint[0] = flat[0];
  data.startpoint[1] = flat[1];
  data.selstep = -1;
  int r = inittearaway(doc, 1, &data);
  if (r == 2 && grouphastearframes(doc, piece)) r = 3;
  *found = r == 1 && data.chainfound > 0;
  cleartearawaydata(&data);
  return r;
}

// Every design of the group that is its own master: whole designs shown
// and pieces hidden, or the other way round.
void stagegroup(z3dstate* s, const zfolddesign* of, bool pieces) {
  for (zfolddesign* g = s->designlist; g != nullptr; g = g->next)
    if (ingroup(g, of) && ownmaster(g)) g->invisible = static_cast<int16_t>((g->tearpart == 0) == pieces ? 1 : 0);
}

}  // namespace

ztearawaystatus iEnableTearAway_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float,
                                     ztearawayoption option, void* outdesign, void* outface, void*) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  auto** wantdesign = static_cast<zfolddesign**>(outdesign);
  auto** wantface = static_cast<zfoldface**>(outface);
  const bool forcaller = wantdesign != nullptr;
  clear3dselection(doc, &s->designselection);
  clear3dselection(doc, &s->foldselection);
  zfolddesign* d = nullptr;
  zfoldface* f = nullptr;
  float flat[2] = {0.0f, 0.0f};
  if (option <= 0) {
    pick(doc, view, x, y, &d, &f, flat);
    lastdesign = d;
    lastface = f;
  } else if (lastdesign != nullptr && designexists(doc, lastdesign)) {
    d = lastdesign;
    f = lastface;
  }
  if (d == nullptr || f == nullptr) return 0;
  if (d->tearparts <= 0) return 3;
  bool frompiece = false;
  if (d->tearpart == 0 && option == 0) {
    // A piece may lie under the mouse where the whole design shows: the
    // pieces are put in its place for a moment and picked.
    stagegroup(s, d, true);
    placeteargroup(doc, d, true);
    zfolddesign* pd = nullptr;
    zfoldface* pf = nullptr;
    float pflat[2];
    bool marked = false;
    if (pick(doc, view, x, y, &pd, &pf, pflat) && pd->tearpart != 0 && ingroup(pd, d) &&
        tearpathfrom(doc, pd, pf, pflat, &marked) == 1 && marked) {
      lastdesign = pd;
      lastface = pf;
      frompiece = true;
    }
    stagegroup(s, d, false);
    // The piece shows only as far as the current animation has come to it.
    if (frompiece) bringpieceonstage(doc, lastdesign);
  }
  if (option == 2) {
    removeteardesignframes(doc, d);
    return 2;
  }
  if (d->tearpart <= 0 || (option != 0 && option != 3) || forcaller) {
    if (option == 0 && !forcaller && tearstate(doc, d) != 0) return 5;
    const bool ownundo = !forcaller;
    if (ownundo) {
      push3dundo(s, 1);
      // The switch shows and hides the group's designs: their poses keep
      // both.
      takeallposes(doc);
    }
    const int result = frompiece ? 1 : swaptearpieces(doc, d);
    if (ownundo) {
      if (result == 1 || result == 2) trim3dundo(doc);
      else dropopenundo(doc);
    }
    if (result != 1) return result;
    if (!frompiece) placeteargroup(doc, d, true);
    // The designs the switch showed or hid are posed afresh from their own
    // folds: a piece taken out of the scene kept the pose it had then.
    for (zfolddesign* g = s->designlist; g != nullptr; g = g->next)
      if (g != d && ingroup(g, d)) refreshdesign3d(doc, g);
    zfolddesign* pd = nullptr;
    zfoldface* pf = nullptr;
    float pflat[2];
    if (pick(doc, view, x, y, &pd, &pf, pflat) && ingroup(pd, d)) {
      linkpiecemates(doc, pd);
      if (forcaller) {
        *wantdesign = pd;
        if (wantface != nullptr) *wantface = pf;
      } else {
        selectdesign(pd, &s->designselection, nullptr);
        pd->selected = 1;
        s->redraw = 1;
      }
    }
    return frompiece ? 6 : result;
  }
  if (option == 3) {
    selectdesign(d, &s->designselection, nullptr);
    d->selected = 1;
    s->redraw = 1;
    return 7;
  }
  bool marked = false;
  const int r = tearpathfrom(doc, d, f, flat, &marked);
  if (r == 0) return 4;
  if (r != 1) return r == 3 ? 5 : 4;
  return marked ? 6 : 4;
}
