/*
 * Switches the thickness display and temporarily raises thin calipers, with the caller's list
 * holding the old values until restorecalipers writes them back. Both functions release the
 * designs' faces only after the changes are made.
 */
#include "3d/render/thickmode.h"

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

namespace {

constexpr float kThinCaliper = 0.1f;
constexpr float kRaisedCaliper = 0.105f;

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

}  // namespace

void setthickmode(zdoc_tag* doc, int mode, std::vector<zcalipernote>* noted) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  // Only zero against nonzero counts: going from mode 1 to 2 releases nothing by itself.
  const bool changed = (s->thickflag != 0) != (mode != 0);
  s->thickflag = static_cast<int16_t>(mode);
  bool raised = false;
  if (noted != nullptr)
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      // A raised caliper of 0.105 no longer passes this test, so a repeated call doesn't note it
      // again and the first note keeps the true value.
      if (d->model != 0 || !(d->reals3[1] <= kThinCaliper)) continue;
      noted->push_back({d, d->reals3[1]});
      d->reals3[1] = kRaisedCaliper;
      raised = true;
    }
  if (changed || raised)
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
}

void restorecalipers(zdoc_tag* doc, std::vector<zcalipernote>* noted) {
  if (noted == nullptr) return;
  // Without a state the loops find no design and restored stays false, so s is not dereferenced
  // below.
  z3dstate* s = stateof(doc);
  bool restored = false;
  // A design deleted since it was noted is not written to.
  for (const zcalipernote& n : *noted)
    for (zfolddesign* d = s != nullptr ? s->designlist : nullptr; d != nullptr; d = d->next)
      if (d == n.design) {
        d->reals3[1] = n.caliper;
        restored = true;
      }
  noted->clear();
  if (restored)
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) releasedesignfaces(doc, d);
}
