/*
 * Shows the properties of the selected details and turns each change into a command on the
 * selection. SetProperties() fills the controls from a block; a change then builds a command text
 * from Reference(), the new value and LayerText(), and RunPageCommand() runs it as one undo step.
 * The scale differs from the buttons: typing only sets scaledirty_, and ApplyScale() evaluates and
 * sends the text on Enter, on leaving the edit or in ValidateAndApply(). Two flags hold back the
 * page's reactions to its own actions: filling_ while it writes the scale, refusing_ while it
 * sends the user back to the edit.
 */
#include "tools/detailpage.h"

#include <QWidget>
#include <cstdio>
#include <vector>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/controls.h"
#include "platform/qt/messages.h"
#include "tools/detailtool.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kScaleId = 1381, kUseTextId = 1384, kShowBorderId = 1055, kAdjustId = 2585;
// Four shape buttons from 1386 and two border buttons from 2272, each run consecutive, since the
// code finds a button by adding its index.
constexpr uint32_t kFirstShapeId = 1386, kFirstBorderId = 2272;

}  // namespace

bool CDetailPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // The scale evaluates in the view's document and goes as typed.
  if (scaleedit_.exists() || scaleedit_.subclassdlgitem(kScaleId, this)) {
    scaleedit_.SetReformat(false);
    scaleedit_.SetCadView(OwnerView());
  }
  // A null block keeps block_, so properties set before the dialog existed are shown now.
  SetProperties(nullptr);
  if (qb::desk::Window* w = getdlgitem(1392)) w->showwindow(qb::kShowHide);
  return true;
}

void CDetailPage::OnSetActive() {
  // A page left of the sheet's margin is put back beside it.
  if (sheet_ != nullptr && exists() && widget() != nullptr) {
    const QWidget* w = widget();
    if (w->x() < sheet_->pageMargin) movewindow(sheet_->pageMargin, w->y(), w->width(), w->height());
  }
  CGuiPropPage::OnSetActive();
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
}

void CDetailPage::SetProperties(const zseldetailprops* block) {
  if (block != nullptr) block_ = *block;
  scaledirty_ = false;
  if (!exists()) return;
  // Writing the scale text can raise a change notification, which oncommand() would otherwise take
  // for typing.
  filling_ = true;
  char scale[48] = {};
  // A value whose same flag is off stays blank or unchecked.
  if (block_.same[0]) std::snprintf(scale, sizeof scale, "%.3f", block_.scale);
  setdlgitemtext(kScaleId, scale);
  // The block counts shapes from 1 and the buttons from 0: shape 3 becomes index 2 and checks
  // button 1388. Any other value becomes -1 and checks none.
  shape_ = block_.same[1] && block_.shape >= 1 && block_.shape <= 4 ? block_.shape - 1 : -1;
  border_ = block_.same[2] && block_.bordertype >= 0 && block_.bordertype <= 1 ? block_.bordertype : -1;
  bordercopy_ = border_;
  for (int i = 0; i < 4; ++i) checkdlgbutton(kFirstShapeId + static_cast<uint32_t>(i), i == shape_ ? 1 : 0);
  for (int i = 0; i < 2; ++i) checkdlgbutton(kFirstBorderId + static_cast<uint32_t>(i), i == border_ ? 1 : 0);
  checkdlgbutton(kUseTextId, block_.same[3] && block_.usetext != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kShowBorderId, block_.same[4] && block_.showborder != 0 ? qb::kChecked : qb::kUnchecked);
  filling_ = false;
}

void CDetailPage::SetScaleText(const std::string& text) {
  filling_ = true;
  setdlgitemtext(kScaleId, text);
  filling_ = false;
  // oncommand() ignores changes while filling_ is set, so the text is marked for applying here.
  scaledirty_ = true;
}

// An empty result means that there is nothing to address, and the callers then send no command.
std::string CDetailPage::Reference() {
  CKMView* view = OwnerView();
  if (view == nullptr) return std::string();
  std::string text;
  if (view->GetViewSelection()->GetText(&text) != 0) return std::string();
  return text.empty() ? text : "detail " + text;
}

// The leading space lets the text be joined straight onto a command.
std::string CDetailPage::LayerText() {
  CKMView* view = OwnerView();
  if (view == nullptr) return std::string();
  std::vector<char> layer(4200, '\0');
  igetlayertext(view->GetZDoc(), view->GetZView(), layer.data());
  clearmsg();
  return " layer " + qb::toutf8(layer.data());
}

// The same hint goes through the whole sequence from BeginUndo() to EndUndo(). A failed command
// still runs through the later steps, so the undo step is closed either way; only changeCount
// depends on success.
bool CDetailPage::RunPageCommand(const std::string& text) {
  CKMView* view = OwnerView();
  if (view == nullptr || text.empty()) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  if (g == nullptr) return false;
  CKMPlotHint hint(view);
  g->BeginUndo(&hint);
  const bool ok = g->LogCommandChecked(&hint, text);
  if (ok && sheet_ != nullptr) ++sheet_->changeCount;
  CViewSelection* selection = view->GetViewSelection();
  if (!selection->IsEmpty() && selection->Kind() < 51)
    iadd_extend_sel(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), selection->Record());
  clearmsg();
  view->UpdateAllViews(&hint);
  // Documents of mode 4 take the manager's end-of-command step too.
  if (view->GetZDoc() != nullptr && view->GetZDoc()->docmode == 4) g->AfterCommand(&hint);
  g->EndUndo(&hint);
  return ok;
}

// Puts the user back into the scale edit with its text selected. Message 0 does this without a
// box. refusing_ makes windowproc() ignore value reports that the box or the focus change may
// cause.
void CDetailPage::refuse(uint32_t message) {
  refusing_ = true;
  // The edit's own check stays out while the focus goes back to it.
  const int checks = scaleedit_.exists() ? scaleedit_.GetFocusChecks() : 0;
  if (scaleedit_.exists()) scaleedit_.SetFocusChecks(0);
  if (message != 0) {
    qb::desk::messagebox(this, res(message), res(21872), qb::kBoxOk | qb::kBoxIconWarning);
    // The refused text is evaluated again when the edit is left next.
    if (scaleedit_.exists()) scaleedit_.SetDirty(1);
  }
  if (qb::desk::Window* w = getdlgitem(kScaleId)) {
    w->setfocus();
    if (auto* e = dynamic_cast<qb::desk::Edit*>(w)) e->setsel(0, -1);
  }
  if (scaleedit_.exists()) scaleedit_.SetFocusChecks(checks);
  if (sheet_ != nullptr) sheet_->valuesAccepted = 0;
  refusing_ = false;
}

// False means only that the scale was refused. Unchanged or empty text and an empty selection
// count as accepted, with nothing sent.
bool CDetailPage::ApplyScale(bool focusleft) {
  if (!scaledirty_) return true;
  CKMView* view = OwnerView();
  const std::string text = getdlgitemtext(kScaleId);
  if (text.empty() || view == nullptr || view->GetViewSelection()->IsEmpty()) return true;
  int failed = 0;
  const float value = EvalRealExpr(view->GetZDoc(), view->GetZView(), text, &failed);
  clearmsg();
  if (failed != 0 || value < 0.0f) {
    // The box appears only for a negative value when the edit was left: -2 then brings message
    // 21871, while -2 on Enter, or an expression that fails, just returns the focus.
    refuse(failed == 0 && focusleft ? 21871 : 0);
    return false;
  }
  const std::string reference = Reference();
  if (reference.empty()) return true;
  // The value served for the check only; the command carries the expression as typed.
  RunPageCommand(DetailScaleCommand(reference, text, LayerText()));
  scaledirty_ = false;
  if (sheet_ != nullptr) sheet_->valuesAccepted = 1;
  return true;
}

bool CDetailPage::ValidateAndApply() { return ApplyScale(true); }

// Takes the shape counted from 1, as the command does, while shape_ holds the button index. The
// clip corners come from the block last given to SetProperties().
bool CDetailPage::ChooseShape(int shape) {
  if (shape < 1 || shape > 4) return false;
  shape_ = shape - 1;
  CKMView* view = OwnerView();
  const std::string reference = Reference();
  if (view == nullptr || reference.empty()) return false;
  const float unit = view->GetUnitScale();
  return RunPageCommand(DetailShapeCommand(reference, shape, CCoord(block_.clip1.x, block_.clip1.y),
                                           CCoord(block_.clip2.x, block_.clip2.y), unit, LayerText()));
}

// One command carries both border type and visibility, so both are read whichever button was
// clicked. If no border button is checked, border_ can be -1 and type 0 is sent.
bool CDetailPage::ApplyOption() {
  const std::string reference = Reference();
  if (reference.empty()) return false;
  for (int i = 0; i < 2; ++i)
    if (isdlgbuttonchecked(kFirstBorderId + static_cast<uint32_t>(i)) == qb::kChecked) border_ = i;
  bordercopy_ = border_;
  const bool shown = isdlgbuttonchecked(kShowBorderId) == qb::kChecked;
  return RunPageCommand(DetailOptionCommand(reference, border_ < 0 ? 0 : border_, shown, LayerText()));
}

// Checking adds a label with the default name and fonts of the view; unchecking collects the label
// items of the selection and deletes them by name. A third-state check changes nothing.
bool CDetailPage::ApplyUseText(int check) {
  CKMView* view = OwnerView();
  if (view == nullptr || check == qb::kIndeterminate) return false;
  const std::string reference = Reference();
  if (reference.empty()) return false;
  bool ok = false;
  if (check == qb::kChecked) {
    zdetailprops d{};
    ztextpropdefaults t{};
    if (CCadApp* app = GetCadApp()) {
      app->TransferDetailDefaults(&d, 1, view);
      app->TransferTextDefaults(&t, 1, view);
    }
    ok = RunPageCommand(DetailTextCommand(reference, qb::toutf8(d.name), DetailFontsText(t), LayerText()));
  } else {
    // Room for the 1600 characters asked for and a closing zero.
    std::vector<char> buffer(1601, '\0');
    CViewSelection* selection = view->GetViewSelection();
    igetselitemtext(view->GetZDoc(), view->GetZView(), selection->Record(), ITEM_TEXT, 0, 1600, buffer.data(), 1);
    clearmsg();
    const std::string items = qb::toutf8(buffer.data());
    if (!items.empty()) ok = RunPageCommand(DetailDeleteTextCommand(items));
  }
  // The sheet is refilled after a failed command too, so the check box does not merely keep what
  // was clicked.
  if (sheet_ != nullptr) sheet_->Refill(view);
  return ok;
}

intptr_t CDetailPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The scale edit reports its value on Enter and when it is left.
  if (message == WM_VALUEEDIT_CHANGED && static_cast<uint32_t>(wparam) == kScaleId) {
    if (refusing_) return 0;
    qb::desk::Window* edit = getdlgitem(kScaleId);
    // Both Enter and leaving send this message; whether the edit still has the focus tells them
    // apart.
    const bool left = edit == nullptr || qb::desk::getfocus() != edit->handle();
    // The edit gets 0 for an accepted value and 2 for a refused one.
    return ApplyScale(left) ? 0 : 2;
  }
  return CGuiPropPage::windowproc(message, wparam, lparam);
}

void CDetailPage::OpenAdjustTool() {
  // The view is fetched before the sheet closes, and nothing after that touches the page's own
  // members.
  CKMView* view = OwnerView();
  if (sheet_ != nullptr) sheet_->CloseSheet();
  if (view == nullptr) return;
  view->SelectTool(25618);
  // The dimensions bar's button shows the tool now in use.
  if (CMainFrame* frame = view->GetMainFrame()) frame->ShowDimensionFlyOut();
}

bool CDetailPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id == kScaleId) {
    if (code == qb::kNotifyEditChange && !filling_) scaledirty_ = true;
    return true;
  }
  if (code != qb::kNotifyButtonClicked) return CGuiPropPage::oncommand(wparam, lparam);
  // Button 1388 gives 1388 - 1386 + 1 = shape 3. The comma drops the command's result, so a click
  // counts as handled even when nothing was run.
  if (id >= kFirstShapeId && id < kFirstShapeId + 4) return ChooseShape(static_cast<int>(id - kFirstShapeId) + 1), true;
  if (id == kShowBorderId || id == kFirstBorderId || id == kFirstBorderId + 1) return ApplyOption(), true;
  if (id == kUseTextId) return ApplyUseText(static_cast<int>(isdlgbuttonchecked(kUseTextId))), true;
  if (id == kAdjustId) return OpenAdjustTool(), true;
  return CGuiPropPage::oncommand(wparam, lparam);
}
