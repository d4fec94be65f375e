/*
 * Picks the item at a world point and has the core add its extension items to the view. Restart
 * tries the point under the cursor at once and finishes the tool if that succeeds; otherwise a
 * click supplies the point. OnLButtonUp stores the modifiers, the snap flags and the clicked point
 * first, because EndPickStep and AddExtension read them. IsFinished reports done_, which both
 * paths can set.
 */
#include "tools/extendtool.h"

#include <vector>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "iface/items.h"
#include "iface/printgraphics.h"
#include "iface/selectionqueries.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"

namespace {

constexpr int kSnapFlags = 0x2C8FE;
// Differs from the set above only in the bit 0x2, which is off when Ctrl is held at the click.
constexpr int kSnapFlagsCtrl = 0x2C8FC;

}  // namespace

int ExtensionCount(CCadView* view) {
  const zview_tag* v = view != nullptr ? view->GetZView() : nullptr;
  int n = 0;
  if (v == nullptr) return 0;
  // Records with a negative age are left out: ages 0, -1 and 2 give a count of 2.
  for (const zextendrec* r = v->extlist1; r != nullptr; r = r->next)
    if (r->age >= 0) ++n;
  return n;
}

float CExtendTool::PickTolerance(const CGWnd* window) const {
  // The start-up snap options' tolerance, in pixels.
  CKMApp* app = GetKMApp();
  const float pixels = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 5.0f;
  // Converted at the window's present scale, so the reach on screen stays the same at any zoom.
  return window != nullptr ? window->DeviceToWorldLength(pixels) : 0.0f;
}

bool CExtendTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  Restart();
  return true;
}

void CExtendTool::Restart() {
  SetAppSnapFlags(kSnapFlags);
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k != nullptr) {
    // The item under the cursor, when the cursor is over the view.
    const qb::winpoint p = k->screentoclient(qb::desk::getcursorpos());
    const qb::winrect r = k->clientrect();
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom &&
        AddExtension(view->DeviceToWorld(CCoord(static_cast<float>(p.x), static_cast<float>(p.y)))))
      done_ = true;
  }
  ShowStatusPrompt();
}

void CExtendTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->SetFrameText(view->IsInputBlocked() ? std::string() : std::string(qb::res::string(21999)), 0);
}

void CExtendTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  SetAppSnapFlags(ctrl_ ? kSnapFlagsCtrl : kSnapFlags);
  CGWnd* w = window_ != nullptr ? window_ : GetCadView();
  if (w != nullptr) clicked_ = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  // The click's pick reaches as far as the extension's own.
  pickaperture_ = PickTolerance(w);
  CDragTool::OnLButtonUp(view, flags, x, y);
  pickaperture_ = 0.0f;
}

bool CExtendTool::EndPickStep() {
  if (done_) return true;
  AddExtension(clicked_);
  // Without Shift the click ends the tool whether or not it found an item.
  if (!shift_) done_ = true;
  return true;
}

bool CExtendTool::AddExtension(CCoord world) {
  CCadView* view = GetCadView();
  CGWnd* w = window_ != nullptr ? window_ : view;
  if (view == nullptr || w == nullptr || view->GetZDoc() == nullptr) return false;
  zpickresult pick{};
  iprompt_select(&pick, view->GetZDoc(), view->GetZView(), w->GetWndData(), zcoord_tag{world.x, world.y},
                 PickTolerance(w), GetAppSnapFlags(), static_cast<int>(GetMarkerFlags()), pickmode_ & 0xFF, 1);
  clearmsg();
  if (pick.item == nullptr) {
    clearpickresult(&pick);
    return false;
  }
  // The hint's record goes into the core call and the hint then to all views, so ClearHints has to
  // wait until they are updated.
  CKMPlotHint hint(view);
  zenviron env{};
  env.document = view->GetZDoc();
  env.node = pick.node;
  iadd_extend_item(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), pick.item, &env);
  clearmsg();
  // Not before this point: the core call above still uses pick.item and pick.node.
  clearpickresult(&pick);
  // The view's snap point of the pick goes with the band.
  ResetSnap();
  view->UpdateAllViews(&hint);
  hint.ClearHints();
  ++added_;
  return true;
}
