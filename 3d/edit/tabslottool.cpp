// The tab-and-slot tool's picks: a tab or slot on the moving (selected)
// designs first, then one on a standing design they touch; with both chosen
// the moving designs are brought onto the standing one.
#include <cmath>
#include <cstdlib>

#include "3d/scene/selection.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/pick3d.h"
#include "core/fold/tabslotalign.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

// The entries block holds two runs of this length, side 0 starting at record 0 and side 1 at
// record 200. No further design is collected once a side's count reaches it.
constexpr int kSideEntries = 200;

void resettool(ztabslottool* t) {
  t->nentries[0] = t->nentries[1] = 0;
  resettabslotpick(t);
}

// The record is made on first use and kept in the fold state. calloc may fail and leave entries
// null, so the pick has to test it before touching a record.
ztabslottool* tabslottool(z3dstate* s) {
  if (s->tabslotdata == nullptr) {
    s->tabslotdata = new ztabslottool{};
    s->tabslotdata->entries = static_cast<ztabslot*>(std::calloc(2 * kSideEntries, sizeof(ztabslot)));
    resettool(s->tabslotdata);
  }
  return s->tabslotdata;
}

// The picked design joins an empty selection, with the designs of its
// group when it has one.
void selectpicked(zdoc_tag* doc, z3dstate* s, zfolddesign* picked) {
  // An existing selection is left as it is, which is what lets a later pick on an unselected
  // design count as the standing side.
  if (s->designselection != nullptr) return;
  int first = 0, last = 0;
  const int number = getdesignnumber(doc, picked);
  if (number > 0 && designrange3d(s, number, &first, &last)) {
    int k = 1;
    // k counts list positions from 1 to match the range, so a range of 2 to 4 toggles the second,
    // third and fourth designs.
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next, ++k)
      if (k >= first && k <= last) toggle3ddesign(doc, d);
  } else {
    toggle3ddesign(doc, picked);
  }
  refreshselstate3d(s);
}

}  // namespace

// Answers 0 when nothing usable was picked, 1 after the first half of a pair, 3 when the pick
// order was broken and the tool started over, and otherwise the result of tabslotcandidates.
int iSetTabSlot_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, float tol, int x, int y) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr || !std::isfinite(tol) || tol < 0.0f) return 0;
  clearfoldsel(doc);
  const bool fresh = s->tabslotdata == nullptr;
  ztabslottool* t = tabslottool(s);
  if (t->entries == nullptr) return 0;
  // A pair already handled is dropped with its selection, so this pick starts a new one. A record
  // created just now has nothing to drop.
  if (!fresh && t->pairstate > 0) {
    clear3dselection(doc, &s->designselection);
    resettool(t);
  }
  z3dcamera cam = view->camera;
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  const float sx = static_cast<float>(x), sy = static_cast<float>(y);
  ztabslot picked{};
  if (picktabslot(doc, &cam, sx, sy, tol, nullptr, nullptr, &picked) == 0 || picked.design == nullptr) return 0;
  selectpicked(doc, s, picked.design);
  // The side is read only after selectpicked, since joining the selection can change the picked
  // design's flag.
  const int side = picked.design->selected != 0 ? 0 : 1;
  if (t->nentries[0] > 0 || t->nentries[1] > 0) {
    // The moving side is picked first and once.
    if ((side == 1 && t->nentries[0] == 0) || (side == 0 && t->nentries[0] > 0)) {
      clear3dselection(doc, &s->designselection);
      resettool(t);
      return 3;
    }
  }
  // This has to be read before the chosen index is stored below, or the first pick could not be
  // told from the second.
  const bool firstpick = t->tab < 0 && t->slot < 0;
  ztabslot* entries = t->entries + side * kSideEntries;
  int* count = &t->nentries[side];
  for (zfolddesign* d = s->designlist; d != nullptr && *count < kSideEntries; d = d->next) {
    const bool moving = d->selected != 0;
    if (moving != (side == 0) || d->vertexdata != nullptr || d->model != 0) continue;
    // A design contributes its tabs and slots only when it lies within twice the pick tolerance
    // and touches the picked design.
    if (!designnearpoint(doc, view, sx, sy, 2.0f * tol, d) || !designstouch(d, picked.design)) continue;
    collecttabslots(doc, d, entries, count);
  }
  // The index is relative to the side's own run: slot 0 means record 200 of the block. A negative
  // index means no record was near enough.
  const int chosen = nearestslotrecord(&cam, sx, sy, tol, entries, *count);
  (side == 0 ? t->tab : t->slot) = chosen;
  if (chosen < 0) return 0;
  if (t->tab < 0 || t->slot < 0) {
    s->selchanged = 1;
    return firstpick ? 1 : 0;
  }
  const int result = tabslotcandidates(doc);
  t->pairstate = 1;
  s->selchanged = static_cast<int16_t>(result == 2 || result == 5 ? 0 : 1);
  return result;
}
