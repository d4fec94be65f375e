#include "app/plothint.h"

#include "app/cadview.h"
#include "app/gwnd.h"
#include "core/model/selitems.h"
#include "iface/plothints.h"
#include "iface/viewpaint.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"

plothintcounts& PlotHintCounts() {
  static plothintcounts counts;
  return counts;
}

CKMPlotHint::CKMPlotHint(CCadView* owner) : owner_(owner) { iinitplothints(&record_); }

CKMPlotHint::~CKMPlotHint() { ClearHints(); }

void CKMPlotHint::ClearHints() {
  iclearplothints(&record_);
  owneronly = false;
  items = nullptr;
  overlayaction = 0;
  palettechanged = false;
}

int CKMPlotHint::EffectiveMargin() const { return margin >= 2 && margin <= 100 ? margin : 2; }

bool CKMPlotHint::RepaintsItemsIn(CGWnd* window) const {
  return !owneronly || owner_ == nullptr || window->GetCadView() == owner_;
}

void CKMPlotHint::Apply(CGWnd* window) {
  if (window == nullptr) return;
  qb::desk::Window* w = window->GetWindow();
  if (w == nullptr || !w->exists()) return;
  plothintcounts& counts = PlotHintCounts();
  if (record_.redrawall != 0) {
    if (window->GetCadView() == nullptr) return;
    w->invalidate(true);
    w->updatewindow();
    ++counts.wholerepaints;
    return;
  }
  if (record_.extents != nullptr) {
    const int m = EffectiveMargin();
    counts.lastmargin = m;
    for (const zboxnode* n = record_.extents; n != nullptr; n = n->next) {
      qb::winrect r = window->WorldToDeviceRect(CFRect(n->box));
      r.left -= m;
      r.top -= m;
      r.right += m;
      r.bottom += m;
      w->invalidaterect(&r, true);
      ++counts.invalidated;
    }
    w->updatewindow();
  }
  if (items != nullptr && RepaintsItemsIn(window)) {
    qb::desk::ClientDC cdc(*w);
    zwnddata_tag* data = window->GetWndData();
    const CCoord origin = window->WorldToDevice(CCoord(0, 0));
    data->originx = origin.x;
    data->originy = origin.y;
    data->dc = &cdc.dc();
    ipaintarea(window->GetZDoc(), window->GetZView(), data, owneronly ? 1 : 0, nullptr, items, nullptr, 1, 0);
    if (CCadView* view = window->GetCadView()) view->PaintExtras(window, &cdc.dc());
    data->dc = nullptr;
    ++counts.itemrepaints;
  }
  // The overlay lists belong to the tools that draw them; codes 5 and 6
  // and unknown ones have no action.
}
