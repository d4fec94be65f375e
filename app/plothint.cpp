/*
 * Brings one window up to date after a command. Apply either repaints the whole window and stops,
 * or repaints the dirty extents and then draws the items, the core's extra items, the overlay
 * lists and the store's kept lists straight onto the window. The order matters, since each later
 * drawing lies over what the earlier steps painted. While items or overlay lists are drawn,
 * windowdc lends the window's data a DC.
 */
#include "app/plothint.h"

#include <algorithm>
#include <vector>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/appsettings.h"
#include "iface/items.h"
#include "iface/plothints.h"
#include "iface/viewpaint.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "ui/common/util/viewitemstore.h"

namespace {

// A client DC on the window with the window data drawing into it from the
// window's current origin; the data lets go of the DC before it closes.
class windowdc {
 public:
  // Two of these must not overlap on one window: they share its data, and the first to go clears
  // the DC pointer for both.
  windowdc(CGWnd* window, qb::desk::Window& w) : cdc_(w), data_(window->GetWndData()) {
    const CCoord origin = window->WorldToDevice(CCoord(0, 0));
    data_->originx = origin.x;
    data_->originy = origin.y;
    data_->dc = &cdc_.dc();
  }
  ~windowdc() { data_->dc = nullptr; }
  windowdc(const windowdc&) = delete;
  windowdc& operator=(const windowdc&) = delete;
  qb::desk::QtDC& dc() { return cdc_.dc(); }
  zwnddata_tag* data() { return data_; }

 private:
  qb::desk::ClientDC cdc_;
  zwnddata_tag* data_;
};

}  // namespace

// One set for all hints: the counts add up over calls, while lastmargin and lastbottom hold the
// latest extents pass.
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

// A margin out of range is not clamped to the nearer end: 150 gives 2, not 100.
int CKMPlotHint::EffectiveMargin() const { return margin >= 2 && margin <= 100 ? margin : 2; }

bool CKMPlotHint::RepaintsItemsIn(CGWnd* window) const {
  // Without an owner there is no window to restrict to, so owneronly does not hold the items back.
  return !owneronly || owner_ == nullptr || window->GetCadView() == owner_;
}

void CKMPlotHint::Apply(CGWnd* window) {
  if (window == nullptr) return;
  qb::desk::Window* w = window->GetWindow();
  if (w == nullptr || !w->exists()) return;
  plothintcounts& counts = PlotHintCounts();
  // A whole repaint stands in for every later step, so the items and the overlay action are not
  // looked at.
  if (record_.redrawall != 0) {
    if (window->GetCadView() == nullptr) return;
    w->invalidate(true);
    w->updatewindow();
    ++counts.wholerepaints;
    return;
  }
  if (record_.extents != nullptr) {
    int m = EffectiveMargin();
    int below = m;
    // Rule labels stand beside their rules, beyond the rules' extents: a
    // label placed above needs its height and a half on three sides.
    const zview_tag* z = window->GetZView();
    if (z != nullptr && z->plot.options.rulelabelmode != 0) {
      float height = 0.0f, spacing = 0.0f;
      uint8_t parallel = 0, above = 0, generic = 0;
      igetrulelabels(&height, &parallel, &spacing, &above, &generic);
      // With height 4 and margin 2, labels above give 20 (6 / 0.29 cut down), so m is 20 and below
      // is 5. Otherwise 4 / 0.29 + 5 gives 18 on all four sides.
      const int labels = above != 0 ? static_cast<int>(height * 1.5 / 0.29f)
                                    : static_cast<int>(height / 0.29f + 5.0f);
      m = std::max(m, labels);
      below = above != 0 ? std::max(below, 5) : m;
    }
    counts.lastmargin = m;
    counts.lastbottom = below;
    for (const zboxnode* n = record_.extents; n != nullptr; n = n->next) {
      qb::winrect r = window->WorldToDeviceRect(CFRect(n->box));
      r.left -= m;
      r.top -= m;
      r.right += m;
      r.bottom += below;
      w->invalidaterect(&r, true);
      ++counts.invalidated;
    }
    // Paints the rectangles now. Left pending, they would be erased and repainted later, over what
    // the next steps draw directly.
    w->updatewindow();
  }
  if (items != nullptr && RepaintsItemsIn(window)) {
    windowdc cdc(window, *w);
    ipaintarea(window->GetZDoc(), window->GetZView(), cdc.data(), owneronly ? 1 : 0, nullptr, items, nullptr, 1, 0);
    if (CCadView* view = window->GetCadView()) view->PaintExtras(window, &cdc.dc());
    ++counts.itemrepaints;
  }
  // The core's extra items (extend highlights and their grips), in every
  // window that shows them, close-ups too.
  if ((record_.hintword3 & 0xff) != 0) {
    qb::desk::ClientDC cdc(*w);
    window->DrawExtraItems(&cdc.dc(), nullptr);
  }
  CCadView* view = window->GetCadView();
  CViewItemStore* store = view != nullptr ? view->GetItemStore() : nullptr;
  if (store == nullptr) return;
  applyoverlayaction(window, store);
  // The lists a tool or dialog keeps up while commands run are drawn again
  // over whatever the command repainted.
  const std::vector<CCoord>* markers = store->GetMarkers(0);
  const auto* groups = store->GetMarkerGroups(1);
  if (store->GetPlainList(12) == nullptr && store->GetPlainList(13) == nullptr && store->GetKeyed14(14) == nullptr &&
      store->GetKeyed15(15) == nullptr && (markers == nullptr || markers->empty()) &&
      (groups == nullptr || groups->empty()))
    return;
  qb::desk::ClientDC cdc(*w);
  window->DrawViewLists(&cdc.dc(), false);
  window->DrawFillList(&cdc.dc());
}

void CKMPlotHint::applyoverlayaction(CGWnd* window, CViewItemStore* store) {
  qb::desk::Window* w = window->GetWindow();
  CCadView* view = window->GetCadView();
  auto list = [&](int kind) { return store->GetPlainList(kind); };
  // Codes 5 and 6 and unknown ones have no action.
  const int code = overlayaction;
  // Each of these codes draws lists, and the code one higher invalidates the same lists to take
  // them off: 9 draws 0, 6 and 7, and 10 invalidates them.
  if (code == 1 || code == 3 || code == 7 || code == 9 || code == 11) {
    windowdc cdc(window, *w);
    switch (code) {
      case 1: window->DrawItemsWithEndMarks(&cdc.dc(), list(1)); break;
      case 3: window->DrawItemsMagenta(&cdc.dc(), list(2)); break;
      case 7: window->DrawItemsMagenta(&cdc.dc(), list(0)); break;
      case 9: window->DrawEndMarkLists(&cdc.dc(), list(0), list(6), list(7)); break;
      // Only 11 gets here, as the test above admits no other code. The view is not null, since
      // Apply took the store from it.
      default: window->DrawItemsInColor(&cdc.dc(), list(8), view->GetListColor()); break;
    }
    return;
  }
  std::vector<int> kinds;
  switch (code) {
    case 2: kinds = {1}; break;
    case 4: kinds = {2}; break;
    case 8: kinds = {0}; break;
    case 10: kinds = {0, 6, 7}; break;
    case 12: kinds = {8}; break;
    default: return;
  }
  // What the lists covered, with room for their end marks.
  for (int kind : kinds)
    for (const zitem* it = list(kind); it != nullptr; it = it->next) {
      zsize_tag box{};
      iitemextent(it, &box);
      qb::winrect r = window->WorldToDeviceRect(CFRect(box));
      r.left -= 8;
      r.top -= 8;
      r.right += 8;
      r.bottom += 8;
      w->invalidaterect(&r, true);
      ++PlotHintCounts().invalidated;
    }
}
