// All nine geometry checks in one go, for a dialog that shows every kind of
// fault together: the chains are built once, and each check's hits are
// grouped as its single run groups them.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/model/item.h"

namespace {

constexpr int kChecks = 9;
constexpr int32_t kOrder[kChecks] = {kCheckSplit,  kCheckMerge, kCheckOverrun,   kCheckNearAxis, kCheckDouble,
                                     kCheckShort,  kCheckGaps,  kCheckVectArcs, kCheckSmooth};

}  // namespace

zanomalyitem* shortchainhits(const zcheckchain* chains, const zcommanddata* data) {
  const float tol = data->tolerance;
  zanomalyitem* head = nullptr;
  zanomalyitem* tail = nullptr;
  for (const zcheckchain* c = chains; c != nullptr; c = c->next) {
    if (c->startconn != 0 || c->endconn != 0) continue;
    if (std::fabs(c->startx - c->endx) > tol || std::fabs(c->starty - c->endy) > tol) continue;
    float sum = 0;
    for (const zanomalyitem* n = c->links; n != nullptr && !(sum > tol); n = n->next) sum += itemlength(n->item);
    if (!(sum < tol + 0.005f)) continue;
    const float x = (c->startx + c->endx) / 2.0f, y = (c->starty + c->endy) / 2.0f;
    for (const zanomalyitem* n = c->links; n != nullptr; n = n->next) {
      zitem* copy = icopyitem_impl(n->item);
      copy->next = nullptr;
      zanomalyitem* h = newanomalyitem(n->section, copy, x, y);
      h->atstart = n->atstart;
      h->chainstart = n->chainstart;
      if (tail == nullptr) {
        head = h;
      } else {
        tail->next = h;
      }
      tail = h;
    }
  }
  return head;
}

void iGetAllAnomalies_impl(zdoc_tag*, zview_tag*, zcommanddata* data, zanomaly** lists, bool withfits) {
  if (data == nullptr || lists == nullptr) return;
  for (int i = 0; i < kChecks; ++i)
    if (data[i].code != kOrder[i]) return;
  checkpilemet(true);
  resetrenumbering();
  zcheckchain* chains = nullptr;
  // Every detector walks record 0's items, with its own record's values;
  // the walks of one mode, the chains' among them, share their entries and
  // grid.
  std::optional<zcheckwalkshare> share;
  share.emplace();
  if (buildcheckchains(&data[0], &chains)) {
    // Items were deleted: every record takes its copies again, and the walks
    // start afresh over them.
    releasechains(&chains);
    share.reset();
    for (int i = 0; i < kChecks; ++i) iResetFilterCommandData_impl(&data[i]);
    share.emplace();
    buildcheckchains(&data[0], &chains);
  }
  float widest = 0;
  for (int i = 0; i < kChecks; ++i) widest = std::max(widest, data[i].tolerance);
  zanomalyitem* nearaxis = nullptr;
  zanomalyitem* overruns = nullptr;
  zanomalyitem* merges = nullptr;
  zanomalyitem* gaps = nullptr;
  zanomalyitem* splits = nullptr;
  zanomalyitem* doubles = nullptr;
  {
    auto on0 = [&](int i) {
      zcommanddata r = data[i];
      r.tree = data[0].tree;
      return r;
    };
    zcommanddata r3 = on0(3), r2 = on0(2), r1 = on0(1), r6 = on0(6), r4 = on0(4);
    nearaxis = detectnearaxis(&r3, 2);
    overruns = detectoverruns(&r2);
    merges = detectmerges(&r1, widest);
    gaps = detectgaps(&r6);
    splits = detectsplits(&data[0]);
    doubles = detectdoublelines(&r4);
    share.reset();
  }
  if (withfits) {
    lists[7] = vectorstoarcs(chains, &data[7]);
    lists[8] = smoothchains(chains, &data[8]);
  }
  zanomalyitem* shorts = shortchainhits(chains, &data[5]);
  releasechains(&chains);
  gaps = buildgaprows(gaps, data[6].tolerance);
  lists[0] = gatheranomalies(splits, &data[0], kCheckSplit);
  lists[1] = gatheranomalies(merges, &data[1], kCheckMerge);
  lists[2] = gatheranomalies(overruns, &data[2], kCheckOverrun);
  lists[3] = gatheranomalies(nearaxis, &data[3], kCheckNearAxis);
  lists[4] = gatheranomalies(doubles, &data[4], kCheckDouble);
  lists[5] = gatheranomalies(shorts, &data[5], kCheckShort);
  lists[6] = gatheranomalies(gaps, &data[6], kCheckGaps);
  if (data[0].layout != 0) {
    markfixableoutside(lists[4], false);
    markfixableoutside(lists[6], true);
  }
  if (checkpilemet(true)) setmsg("UCKPIL");
}
