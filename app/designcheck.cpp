/*
 * Searches the design in a view for double lines and for gaps up to a chosen size, marks them in
 * the view and reports them in a modeless window. The state object holds the view, the options and
 * the window; the window calls back into it whenever the user changes a setting or asks for a fix.
 * Gap sizes are kept in millimetres and turned into inches only for display. Showing the window
 * goes through posted messages, and a window coming into sight runs the check again, so results
 * can arrive after the call that asked for them.
 */
#include "app/designcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "defaults/catalogue/designgroups.h"
#include "iface/items.h"
#include "iface/loops.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/fronthelpers.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr uint32_t kGapBox = 7283, kHighlight = 7781, kDoublePicture = 7783, kGapPicture = 7784;
constexpr uint32_t kDoubleText = 7785, kGapText = 7786, kFix = 7788;
constexpr uint32_t kNoFlaw = 12788, kFlaw = 12789;
constexpr float kSame = 0.005f;
// The one key under which the marks are set and cleared, both in the view's item lists and in the
// core's error fills.
constexpr int kErrorFills = 1;

const float kMetricPresets[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f};
const float kInchPresets[] = {0.01f, 0.015625f, 0.03125f, 0.0625f, 0.09375f, 0.125f};

bool same(float a, float b) { return std::fabs(a - b) < kSame; }

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Without a view the sizes are shown in millimetres.
bool viewinches(CKMView* view) { return view != nullptr && std::fabs(view->GetUnitScale() - 1.0f) > kSame; }

}  // namespace

// Writes the tolerance with six decimals, so 0.05 becomes "oknife sn gap #M*0.050000 layer "
// followed by the layer text.
std::string FixDoubleLinesCommand(float tolerance, const std::string& layer) {
  char number[32];
  std::snprintf(number, sizeof number, "%.6f", static_cast<double>(tolerance));
  std::string n = number;
  const size_t a = n.find_first_not_of(' ');
  // The npos test matters because substr would throw if given npos as its start.
  n = a == std::string::npos ? std::string() : n.substr(a, n.find_last_not_of(' ') - a + 1);
  return "oknife sn gap #M*" + n + " layer " + layer;
}

// Typed sizes stay in millimetres and the presets are in the shown unit, so each comparison uses
// the matching form of the current size. In an inch view 5.08 mm is shown as 0.2, matches no
// preset and is added to typed, which must not be null.
std::vector<float> GapSizeEntries(float currentmm, bool inches, std::vector<float>* typed) {
  const float shown = inches ? currentmm / 25.4f : currentmm;
  std::vector<float> presets(inches ? std::begin(kInchPresets) : std::begin(kMetricPresets),
                             inches ? std::end(kInchPresets) : std::end(kMetricPresets));
  const bool preset = std::any_of(presets.begin(), presets.end(), [&](float p) { return same(p, shown); });
  if (!preset && std::none_of(typed->begin(), typed->end(), [&](float t) { return same(t, currentmm); }))
    typed->push_back(currentmm);
  std::vector<float> all = presets;
  for (float t : *typed) all.push_back(inches ? t / 25.4f : t);
  std::sort(all.begin(), all.end());
  std::vector<float> out;
  // Works on sorted values and keeps the lower of two near neighbours: a typed 0.3 mm is about
  // 0.0118 inches and gives way to the preset 0.01.
  for (float v : all)
    if (out.empty() || !same(out.back(), v)) out.push_back(v);
  return out;
}

float ClampGapSize(float typed, bool inches) {
  float mm = inches ? typed * 25.4f : typed;
  if (mm <= 0.0f) mm = 0.005f;
  if (mm > 10.0f) mm = 10.0f;
  return mm;
}

// ---------------------------------------------------------------- the state

CDesignCheckState::CDesignCheckState() = default;

// The window is destroyed while this object still exists, because its message handlers reach back
// through state_.
CDesignCheckState::~CDesignCheckState() {
  if (dialog_ != nullptr && dialog_->exists()) dialog_->destroywindow();
}

// Loads the options at the first request and hands out the same object afterwards, so the result
// is never null and remains owned by the state.
CDesignChecks* CDesignCheckState::GetChecks() {
  if (options_ == nullptr) {
    options_ = std::make_unique<CDesignChecks>(nullptr, "");
    options_->Load(kDefaultsSystemThenUser);
  }
  return options_.get();
}

void CDesignCheckState::Save() {
  if (options_ != nullptr) options_->MarkModifiedAndSave();
}

bool CDesignCheckState::IsHighlightEnabled() { return GetChecks()->GetBool("HilightEnabled"); }
void CDesignCheckState::SetHighlight(bool on) { GetChecks()->SetNumber("HilightEnabled", on ? 1 : 0); }
float CDesignCheckState::GetMaxGap() { return GetChecks()->GetFloat("MaxGapSize"); }
void CDesignCheckState::SetMaxGap(float mm) { GetChecks()->SetNumber("MaxGapSize", mm); }

void CDesignCheckState::SetView(CKMView* view, bool run) {
  // Set before UpdateUnits, which reads the unit back through this view.
  view_ = view;
  if (dialog_ != nullptr) dialog_->UpdateUnits();
  if (run) RunCheck();
}

void CDesignCheckState::ForgetView(CKMView* view) {
  // A view other than the one being checked is ignored. The marks must go while view_ is still
  // set, since ClearMarks does nothing without it.
  if (view_ != view || view == nullptr) return;
  ClearMarks(false);
  view_ = nullptr;
}

void CDesignCheckState::ClearMarks(bool update) {
  if (view_ == nullptr) return;
  // The list is taken off the view before it is deleted, so the view is not left pointing at freed
  // items.
  zitem* marks = view_->GetItemList(kErrorFills, 0);
  view_->SetItemList(kErrorFills, nullptr, 0, 0);
  if (marks != nullptr) idelitemlist(&marks);
  const int cleared = view_->GetZView() != nullptr ? iClearLaserErrorFills(view_->GetZView(), kErrorFills, nullptr) : 0;
  view_->invalidate(true);
  if (update || cleared > 0) view_->UpdateAllViews(nullptr);
}

void CDesignCheckState::RunCheck(bool* doubles, bool* gaps) {
  // The results are cleared ahead of the early returns, so a caller without a usable view reads
  // "no flaws".
  if (doubles != nullptr) *doubles = false;
  if (gaps != nullptr) *gaps = false;
  if (view_ == nullptr || view_->GetZDoc() == nullptr || view_->GetZView() == nullptr) return;
  CDesignChecks* checks = GetChecks();
  const float maxgap = checks->GetFloat("MaxGapSize");
  const float tolerance = checks->GetFloat("DesignCheckDbleLineTol");
  zview_tag* zv = view_->GetZView();
  zitem* gaplist = igetgaplines(view_->GetZDoc(), zv, &zv->viewfilter, maxgap);
  zitem* doublelist = igetdoublelines(view_->GetZDoc(), zv, &zv->viewfilter, tolerance, 1);
  clearmsg();
  ClearMarks(false);
  // Noted now, because below the lists are joined or deleted and their pointers no longer tell
  // what was found.
  const bool founddoubles = doublelist != nullptr, foundgaps = gaplist != nullptr;
  // The flaws lie in the flat designs' plane: over a folded picture their
  // marks would land on nothing they name, so a 3D view only reports them.
  if (checks->GetBool("HilightEnabled") && !view_->Is3DView()) {
    // Gaps and doubles become one list; if only doubles were found, their list is used as it
    // stands. From SetItemList on the view holds it, and the next ClearMarks deletes it.
    zitem* joined = gaplist;
    if (doublelist != nullptr) {
      if (joined == nullptr) joined = doublelist;
      else iappitemlist(doublelist, &joined);
    }
    // joined is passed by address, so it goes to the view only after this call, as the call left
    // it.
    if (joined != nullptr) iSetLaserErrorFills(zv, kErrorFills, &joined);
    clearmsg();
    view_->SetItemList(kErrorFills, joined, 0, 0);
    view_->invalidate(true);
    view_->UpdateAllViews(nullptr);
  } else {
    // The marks are already gone, but true makes the other views update too. The lists were handed
    // to no one here and must be deleted.
    ClearMarks(true);
    if (gaplist != nullptr) idelitemlist(&gaplist);
    if (doublelist != nullptr) idelitemlist(&doublelist);
  }
  // ShowDialog only posts its request, so a window that is new or hidden is still not visible at
  // the next test. It gets its results from the recheck it runs when it appears.
  if (checks->GetBool("DlgVisible")) {
    CMainFrame* main = CMainFrame::Get();
    ShowDialog(true, main);
  }
  if (IsDialogVisible()) dialog_->ShowResults(founddoubles, foundgaps);
  if (doubles != nullptr) *doubles = founddoubles;
  if (gaps != nullptr) *gaps = foundgaps;
}

bool CDesignCheckState::IsDialogVisible() const {
  return dialog_ != nullptr && dialog_->exists() && dialog_->isvisible();
}

void CDesignCheckState::ShowDialog(bool show, qb::desk::Window* parent) {
  if (dialog_ == nullptr) {
    CDesignChecks* checks = GetChecks();
    // Read before the window exists, because its own move handler writes these two options. The
    // key "DlgPoxY" is spelled the same way there, and the two must stay alike.
    const int x = checks->GetInt("DlgPosX"), y = checks->GetInt("DlgPoxY");
    dialog_ = std::make_unique<CDesCheckDlg>(this);
    // Dropping the failed window lets the next call try to create it again.
    if (!dialog_->createmodeless(parent)) {
      dialog_.reset();
      return;
    }
    if (CMainFrame* main = CMainFrame::Get()) main->SetDesignCheckWindow(dialog_.get());
    if (view_ != nullptr && view_->exists()) {
      // A saved position of 0, 0 counts as none, and the window docks to the view instead.
      if (x != 0 || y != 0) {
        const qb::winrect r = dialog_->clientrect();
        dialog_->movewindow(x, y, r.right, r.bottom, true);
      } else {
        dialog_->postmessage(CDesCheckDlg::kMsgDock, 0, 0);
      }
    }
  }
  if (!show) {
    dialog_->showwindow(qb::kShowHide);
    return;
  }
  dialog_->postmessage(CDesCheckDlg::kMsgShowQuietly, 0, 0);
}

void CDesignCheckState::FixDoubleLines() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  char layer[1024] = {};
  igetlayertext(view_->GetZDoc(), view_->GetZView(), layer);
  clearmsg();
  // The same tolerance that RunCheck searches with, so the fix applies to the lines it reported.
  const float tolerance = GetChecks()->GetFloat("DesignCheckDbleLineTol");
  // No failure word: a failing fix is shown as the view's command error.
  view_->Execute(FixDoubleLinesCommand(tolerance, qb::toutf8(layer)), false, false, nullptr, true);
  Usage::Recorder::Instance().AddRecord("FIXDOUBLELINES", "");
}

// ---------------------------------------------------------------- the window

CDesCheckDlg::CDesCheckDlg(CDesignCheckState* state) : qb::desk::Dialog(12787), state_(state) {
  maxgap_ = state_->GetMaxGap();
}

bool CDesCheckDlg::oninitdialog() {
  gapbox_.subclassdlgitem(kGapBox, this);
  if (doublepicture_.subclassdlgitem(kDoublePicture, this)) doublepicture_.setimage(kNoFlaw);
  if (gappicture_.subclassdlgitem(kGapPicture, this)) gappicture_.setimage(kNoFlaw);
  // The unit has to be known before the sizes are listed in it.
  UpdateUnits();
  FillGapSizes();
  return true;
}

void CDesCheckDlg::UpdateUnits() { inches_ = viewinches(state_->View()); }

void CDesCheckDlg::FillGapSizes() {
  const float shown = inches_ ? maxgap_ / 25.4f : maxgap_;
  entries_ = GapSizeEntries(maxgap_, inches_, &typed_);
  if (!gapbox_.exists()) return;
  gapbox_.resetcontent();
  int places = 2;
  if (CCadApp* app = GetCadApp()) places = app->GetUnitFormat(-1).places;
  // The inch presets go down to sixty-fourths.
  if (inches_) places = std::max(places, 6);
  // The first entry stays selected if none matches the current size.
  int chosen = 0;
  for (size_t k = 0; k < entries_.size(); ++k) {
    gapbox_.addstring(FormatValue(entries_[k], 'D', places));
    if (same(entries_[k], shown)) chosen = static_cast<int>(k);
  }
  gapbox_.setcursel(chosen);
  gaptext_ = gapbox_.text();
}

void CDesCheckDlg::ShowResults(bool doubles, bool gaps) {
  if (doublepicture_.exists()) doublepicture_.setimage(doubles ? kFlaw : kNoFlaw);
  if (gappicture_.exists()) gappicture_.setimage(gaps ? kFlaw : kNoFlaw);
  setdlgitemtext(kDoubleText, str(doubles ? 21941 : 21942));
  setdlgitemtext(kGapText, str(gaps ? 21943 : 21944));
  // The fix button is offered only while there are double lines to fix.
  if (qb::desk::Window* fix = getdlgitem(kFix)) fix->showwindow(doubles ? qb::kShow : qb::kShowHide);
  UpdateUnits();
  FillGapSizes();
  checkdlgbutton(kHighlight, state_->IsHighlightEnabled() ? qb::kChecked : qb::kUnchecked);
}

void CDesCheckDlg::Recheck() {
  bool doubles = false, gaps = false;
  state_->RunCheck(&doubles, &gaps);
  if (state_->IsHighlightEnabled() && state_->View() != nullptr) state_->View()->UpdateAllViews(nullptr);
  // RunCheck reports to the window only if it is visible and the view is usable, so the results
  // are shown here in every case.
  ShowResults(doubles, gaps);
}

void CDesCheckDlg::OnGapSizeConfirmed() {
  const int sel = gapbox_.getcursel();
  const std::string text = sel >= 0 && gapbox_.text() == gapbox_.getlbtext(sel) ? gapbox_.getlbtext(sel) : gapbox_.text();
  int failed = 0;
  const float typed = EvalReal(text, &failed);
  clearmsg();
  // Text that does not evaluate leaves the present gap size and the last results as they are.
  if (failed != 0) return;
  maxgap_ = ClampGapSize(typed, inches_);
  // Stored before Recheck, since RunCheck takes the size from the options and not from this
  // window.
  state_->SetMaxGap(maxgap_);
  FillGapSizes();
  Recheck();
}

void CDesCheckDlg::Dock() {
  CKMView* view = state_->View();
  if (view == nullptr || !view->exists()) return;
  const qb::winrect client = view->clientrect();
  const qb::winpoint topright = view->clienttoscreen({client.right, client.top});
  // The frame's width places it; the client's keeps its size.
  const qb::winrect me = windowrect(), inner = clientrect();
  // Puts the window's right edge on the view's: with that edge at 1000 and a frame 300 wide, it
  // starts at 700.
  movewindow(topright.x - (me.right - me.left), topright.y, inner.right, inner.bottom, true);
}

void CDesCheckDlg::onok() {
  // Enter confirms a typed gap size and never closes the window.
  OnGapSizeConfirmed();
}

void CDesCheckDlg::oncancel() {
  // The window is hidden, not destroyed, and with this option at 0 a later RunCheck does not bring
  // it back.
  state_->GetChecks()->SetNumber("DlgVisible", 0);
  showwindow(qb::kShowHide);
}

bool CDesCheckDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF), code = static_cast<uint32_t>(wparam >> 16);
  switch (id) {
    case kFix:
      state_->FixDoubleLines();
      Recheck();
      return true;
    case kHighlight:
      // The switch is stored first because RunCheck reads it to decide between marking the flaws
      // and only reporting them.
      state_->SetHighlight(isdlgbuttonchecked(kHighlight) == qb::kChecked);
      Recheck();
      return true;
    case kGapBox:
      if (code == qb::kNotifyComboSelEndOk) OnGapSizeConfirmed();
      else if (code == 6) gaptext_ = gapbox_.text();
      return true;
    default:
      return qb::desk::Dialog::oncommand(wparam, lparam);
  }
}

intptr_t CDesCheckDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case kMsgShowQuietly: {
      // Must be read before showwindow, or the window would look as if it had been visible all
      // along and skip its fresh check.
      const bool wasshown = isvisible();
      showwindow(qb::kShowNA);
      // A window docked while hidden takes its place again once its frame
      // is known.
      if (dockpending_) {
        dockpending_ = false;
        Dock();
      }
      if (!wasshown) {
        // Coming into sight: units, sizes and switch from the view and the
        // options, and a fresh check, since what it showed last may be long
        // out of date. The check asks for the window again, which is shown
        // by then and only repainted.
        UpdateUnits();
        FillGapSizes();
        checkdlgbutton(kHighlight, state_->IsHighlightEnabled() ? qb::kChecked : qb::kUnchecked);
        Recheck();
        state_->GetChecks()->SetNumber("DlgVisible", 1);
        KeepWindowOnMonitor(this);
      }
      invalidate(true);
      return 0;
    }
    case qb::kMsgDisplayChange:
      KeepWindowOnMonitor(this);
      break;
    case kMsgDock:
      Dock();
      // Docking while hidden is done at once and repeated when the window is shown.
      if (!isvisible()) dockpending_ = true;
      return 0;
    case qb::kMsgMove: {
      const qb::winrect r = windowrect();
      state_->GetChecks()->SetNumber("DlgPosX", r.left);
      state_->GetChecks()->SetNumber("DlgPoxY", r.top);
      break;
    }
    case qb::kMsgSysCommand:
      // Masking the low four bits, which the system uses itself, lets 0xF063 match as well as
      // 0xF060. The message still goes on to the base class.
      if ((wparam & 0xFFF0) == 0xF060) state_->GetChecks()->SetNumber("DlgVisible", 0);
      break;
    default:
      break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
