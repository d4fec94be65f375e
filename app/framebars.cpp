// The main frame's tool bars: made with the frame, docked in rows along
// its edges, shown and hidden by id, and their layouts saved by name.
#include <algorithm>
#include <map>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/cadview.h"
#include "app/controlbars.h"
#include "app/keymaps.h"
#include "app/mainframe.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/splash.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messagemap.h"
#include "platform/qt/messages.h"
#include "ui/controls/linetypecombo.h"
#include "ui/dialogs/registrysettings.h"
#include "ui/windows/doctabs.h"

namespace {

constexpr uint32_t kDialogBarId = 194;
// 17 dialog units of the bar's template.
constexpr int kDialogBarHeight = 28;

}  // namespace

bool CMainFrame::CreateBars() {
  if (!exists()) return false;
  if (bars_[0] != nullptr) return true;
  for (int i = 0; i < kBarCount; ++i) {
    auto bar = std::make_unique<CFlyOutToolBar>();
    if (!bar->CreateBar(this, BarIdOfIndex(i), BarGroups(i))) return false;
    const BarColours& c = barcolours_[static_cast<size_t>(i)];
    bar->SetColours(c.background, c.hover, c.gradient);
    bars_[static_cast<size_t>(i)] = std::move(bar);
  }
  // The document tabs come first; the frame does not lay them out.
  if (projectsbar_ == nullptr) {
    projectsbar_ = new qb::ui::CProjectsBar(this);
    projectsbar_->SetDisplay(0, 0);
    // Shown or hidden, the bar takes its strip or gives it back.
    projectsbar_->onvisibility = [this] { LayoutBars(); };
  }
  stagebar_ = std::make_unique<CStageBar>();
  if (!stagebar_->CreateStageBar(this)) return false;
  stagebar_->SetDock(DockSide::top, -1, 0);
  // Only an active design view shows the stage bar (ShowStageBar).
  stagebar_->showwindow(qb::kShowHide);
  // The prompt bar: an empty strip the tools fill while they run.
  dialogbar_ = std::make_unique<qb::desk::Window>();
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.parent = this;
  p.id = kDialogBarId;
  p.rect = {0, 0, 100, kDialogBarHeight};
  if (!dialogbar_->create(p)) return false;
  ApplyDefaultLayout();
  return true;
}

qb::ui::CProjectsBar* CMainFrame::GetProjectsBar() const { return projectsbar_.data(); }

void CMainFrame::SyncStageBar(CKMView* view) {
  if (stagebar_ != nullptr && stagebar_->exists()) stagebar_->SyncWithView(view);
}

CSpecialRuleTable* CMainFrame::GetSpecialRuleTable() {
  if (specialrules_ == nullptr) {
    specialrules_ = std::make_unique<CSpecialRuleTable>(nullptr, "");
    if (specialrules_->Load(kDefaultsSystemThenUser, 1) != 0)
      CMfcMessageHandler().ShowMessage(DefaultsErrorText(), kMessageError, handle());
  }
  return specialrules_.get();
}

void CMainFrame::ReloadSpecialRuleTable() {
  if (specialrules_ == nullptr) return;
  specialrules_.reset();
  GetSpecialRuleTable();
  AttachTypesToView(GetActiveKMView());
}

void CMainFrame::ApplyTypeToView(CKMView* view, int type) {
  if (view == nullptr || stagebar_ == nullptr) return;
  if (CLineTypeComboBox* types = stagebar_->GetTypeCombo(); types != nullptr && types->exists())
    types->ApplyTypeToDocument(view, type);
}

void CMainFrame::AttachTypesToView(CKMView* view) {
  if (view == nullptr || stagebar_ == nullptr) return;
  if (CLineTypeComboBox* types = stagebar_->GetTypeCombo(); types != nullptr && types->exists())
    types->AttachView(view);
}

void CMainFrame::ClearStageButtonState(uint32_t command) {
  if (stagebar_ != nullptr) stagebar_->SetButtonState(command, 0);
}

void CMainFrame::UpdateSideGrainButtons() {
  if (stagebar_ != nullptr && stagebar_->exists()) stagebar_->UpdateSideGrainButtons();
}

void CMainFrame::OnGrainSwitch() {
  if (stagebar_ != nullptr) stagebar_->OnGrainSwitch();
}

void CMainFrame::OnSideSwitch() {
  if (stagebar_ != nullptr) stagebar_->OnSideSwitch();
}

void CMainFrame::OnLayerButton() {
  if (stagebar_ != nullptr) stagebar_->OnLayerButton();
}

void CMainFrame::OnPrintItems() {
  if (stagebar_ != nullptr) stagebar_->OnPrintItems();
}

void CMainFrame::SetFlyOutGroupImage(uint32_t command) {
  CFlyOutToolBar* bar = trackedflyout_;
  if (bar == nullptr || !bar->exists()) return;
  const int g = bar->GroupOfCommand(command);
  if (g < 0) return;
  bar->SetShownId(static_cast<size_t>(g), command);
  bar->invalidate(false);
  bar->updatewindow();
}

void CMainFrame::ArrangeBars(const int flags[12], const int order[12]) {
  for (int k = 0; k < kBarCount; ++k) {
    CFlyOutToolBar* bar = GetBarByIndex(k);
    if (bar != nullptr && bar->exists() && bar->BarId() == BarIdOfIndex(k))
      bar->showwindow(flags[k] != 0 ? qb::kShowNormal : qb::kShowHide);
  }
  DockBarsInColumns(flags, kBarCount, order);
}

void CMainFrame::DockBarsInColumns(const int* flags, int count, const int* order) {
  if (count <= 0 || flags == nullptr || order == nullptr) return;
  count = std::min(count, kBarCount);
  // Every bar shares the first measured bar's thickness and the length its
  // frame adds to the buttons, whichever way that bar lies now.
  int thickness = 0;
  const int overhead = GetBarOverhead(&thickness);
  if (overhead == -1) return;
  std::vector<std::pair<int, CFlyOutToolBar*>> shown;
  for (int k = 0; k < count; ++k) {
    CFlyOutToolBar* bar = GetBarByIndex(k);
    const bool real = bar != nullptr && bar->exists() && bar->BarId() == BarIdOfIndex(k);
    if (flags[k] != 0 && real) {
      if (order[k] <= 0) return;  // shown without a place
      shown.emplace_back(order[k], bar);
    } else if (order[k] > 0) {
      return;  // a place without its bar
    }
  }
  if (shown.empty()) return;
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const qb::winrect area = barrect();
  int top = area.top;
  if (stagebar_ != nullptr && stagebar_->exists() && stagebar_->isvisible()) top += stagebar_->BarSize(false).y;
  const int available = area.bottom - top;
  std::vector<int> heights;
  for (const auto& s : shown) {
    CFlyOutToolBar* bar = s.second;
    const qb::winrect r = bar->windowrect();
    heights.push_back(bar->Side() != DockSide::floating && bar->Vertical() ? r.bottom - r.top
                                                                           : GetBarLength(bar, overhead));
  }
  // The column is as wide as its first bar when that one already stands upright.
  CFlyOutToolBar* lead = shown.front().second;
  const qb::winrect leadrect = lead->windowrect();
  const int columnwidth =
      lead->Side() != DockSide::floating && lead->Vertical() ? leadrect.right - leadrect.left : thickness;
  std::vector<qb::winrect> rects;
  const int columns = LayoutColumns(area.left, top, available, columnwidth, heights, &rects);
  for (size_t k = 0; k < shown.size(); ++k) {
    CFlyOutToolBar* bar = shown[k].second;
    if (columns <= 13) {
      const int column = columnwidth > 0 ? (rects[k].left - area.left) / columnwidth : 0;
      bar->SetDock(DockSide::left, column, rects[k].top - top);
    } else {
      bar->SetDock(DockSide::left, 0, 0);
    }
  }
  LayoutBars();
  arranged_ = true;
}

void CMainFrame::OnUnitSwitch() {
  if (stagebar_ != nullptr) stagebar_->OnUnitSwitch();
}

int CMainFrame::GetBarOverhead(int* thickness) {
  for (int k = 0; k < kBarCount; ++k) {
    CFlyOutToolBar* bar = bars_[static_cast<size_t>(k)].get();
    if (bar == nullptr || !bar->exists()) continue;
    const qb::winrect r = bar->windowrect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (height <= 0) continue;
    const int buttons = static_cast<int>(bar->GroupCount());
    if (bar->Side() != DockSide::floating && bar->Vertical()) {
      if (thickness != nullptr) *thickness = width;
      return height - buttons * bar->ButtonHeight();
    }
    if (thickness != nullptr) *thickness = height;
    return width - buttons * bar->ButtonWidth();
  }
  return -1;
}

int CMainFrame::GetBarLength(const CFlyOutToolBar* bar, int overhead) {
  if (bar == nullptr) return 0;
  return overhead + static_cast<int>(bar->GroupCount()) * bar->ButtonHeight();
}

void CMainFrame::Set3DViewModeImage(int mode) {
  CFlyOutToolBar* bar = GetBarById(25437);
  if (bar == nullptr || bar->BarId() != 25437) return;
  bar->SetImageShift(27955, mode);
  if (!bar->exists()) return;
  bar->invalidate(false);
  bar->updatewindow();
}

namespace {

// A palette choice: tools become the view's current tool, other commands
// go to the view as menu commands (a bar's own sink takes them instead).
void runflyoutcommand(CFlyOutToolBar* bar, CKMView* view, uint32_t command) {
  if (bar->CommandSink()) {
    bar->RunCommand(command);
  } else if (command >= 25500 && command <= 25929) {
    view->SelectTool(static_cast<int>(command));
  } else {
    view->postmessage(qb::kMsgCommand, command, 0);
  }
}

// Whether the pointer counts as over the palette: its rectangle grown by
// one button towards the bar (up and down for a palette above the bar),
// or the held button itself: the palette sits the bar's padding along
// from it, and a pointer in that strip would close it as it opens.
bool overpalette(const CFlyOutToolBar* bar, const CToolBarButtons* palette, int group, qb::winpoint p) {
  if (group >= 0 && static_cast<size_t>(group) < bar->GroupCount()) {
    const qb::winrect b = bar->ButtonRect(static_cast<size_t>(group));
    const qb::winpoint tl = bar->clienttoscreen({b.left, b.top}), br = bar->clienttoscreen({b.right, b.bottom});
    if (p.x >= tl.x && p.x < br.x && p.y >= tl.y && p.y < br.y) return true;
  }
  qb::winrect r = palette->windowrect();
  switch (palette->Layout()) {
    case 1: r.left -= bar->ButtonWidth(); break;
    case 2: r.right += bar->ButtonWidth(); break;
    case 3: r.top -= bar->ButtonHeight(); break;
    default:
      r.top -= bar->ButtonHeight();
      r.bottom += bar->ButtonHeight();
      break;
  }
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

void CMainFrame::PollFlyOuts() {
  CKMView* view = GetActiveChildView();
  if (view == nullptr || !view->exists()) return;
  const qb::winpoint cursor = qb::desk::getcursorpos();
  const bool down = (qb::desk::getkeystate(qb::kKeyLButton) & qb::kKeyStateDown) != 0;
  if (trackedflyout_ != nullptr && !trackedflyout_->exists()) trackedflyout_ = nullptr;
  if (down) {
    constexpr int kTracking[] = {25401, 25415, 25435, 25402, 25403, 25404, 25407};
    CFlyOutToolBar* found = nullptr;
    for (int id : kTracking) {
      CFlyOutToolBar* bar = GetBarById(id);
      if (bar != nullptr && bar->BarId() == id && bar->PressedGroupButton(cursor) >= 0) {
        found = bar;
        break;
      }
    }
    if (found != nullptr) {
      if (found != trackedflyout_ && trackedflyout_ != nullptr) {
        trackedflyout_->ClosePalette();
        trackedflyout_->Press() = CFlyOutToolBar::FlyOutPress{};
      }
      trackedflyout_ = found;
    } else if (trackedflyout_ != nullptr && trackedflyout_->Palette() == nullptr) {
      trackedflyout_->Press() = CFlyOutToolBar::FlyOutPress{};
      trackedflyout_ = nullptr;
    }
    if (CFlyOutToolBar* bar = trackedflyout_) {
      CFlyOutToolBar::FlyOutPress& press = bar->Press();
      const int group = bar->PressedGroupButton(cursor);
      if (group >= 0) {
        const uint32_t id = bar->ShownId(static_cast<size_t>(group));
        if (!press.pressed || press.pressedid != id) {
          // A new press: its timing starts now.
          press.pressed = true, press.spent = false, press.pressedid = id;
          press.presstime = qb::desk::tickcount();
        } else if (!press.spent && bar->Palette() == nullptr &&
                   qb::desk::tickcount() - press.presstime >= kFlyOutDelay) {
          trackedgroup_ = group;
          press.spent = true;
          // A group of one has no palette: this press ends here.
          press.paletteopen = bar->OpenPalette(static_cast<size_t>(group)) != nullptr;
        }
      } else if (bar->Palette() == nullptr) {
        press.pressed = false;
      }
    }
  } else if (trackedflyout_ != nullptr) {
    trackedflyout_->Press().pressed = false;
    trackedflyout_->Press().spent = false;
  }
  CFlyOutToolBar* bar = trackedflyout_;
  if (bar == nullptr || bar->Palette() == nullptr) return;
  CToolBarButtons* palette = bar->Palette();
  CFlyOutToolBar::FlyOutPress& press = bar->Press();
  auto close = [&] {
    bar->ClosePalette();
    press.paletteopen = false;
    press.pressed = false;
    bar->invalidate(false);
    bar->updatewindow();
  };
  if (!overpalette(bar, palette, trackedgroup_, cursor)) {
    close();
    return;
  }
  const qb::winpoint inside = palette->screentoclient(cursor);
  const int cell = palette->CellAt(inside.x, inside.y);
  if (down) {
    palette->SetHotButton(cell);
    return;
  }
  const int group = trackedgroup_ >= 0 && static_cast<size_t>(trackedgroup_) < bar->GroupCount()
                        ? trackedgroup_
                        : bar->GroupOfCommand(press.pressedid);
  if (group < 0) {
    close();
    return;
  }
  const std::vector<uint32_t>& items = bar->Group(static_cast<size_t>(group));
  const uint32_t chosen = cell >= 0 && static_cast<size_t>(cell) < items.size() ? items[static_cast<size_t>(cell)]
                                                                                 : bar->ShownId(static_cast<size_t>(group));
  bar->SetShownId(static_cast<size_t>(group), chosen);
  bar->ResetOtherButtons(static_cast<size_t>(group));
  lastflyout_ = bar;
  close();
  // Only a release on the cells themselves runs the command.
  if (cell >= 0) runflyoutcommand(bar, view, chosen);
}

void CMainFrame::ShowDimensionFlyOut() {
  CFlyOutToolBar* bar = GetBarById(25403);
  if (bar == nullptr || bar->BarId() != 25403) return;
  trackedflyout_ = bar;
  SetFlyOutGroupImage(25618);
}

CFlyOutToolBar* CMainFrame::GetBarByIndex(int index) {
  if (index < 0 || index >= kBarCount) index = 0;
  return bars_[static_cast<size_t>(index)].get();
}

int CMainFrame::GetBarIndex(int id) const { return BarIndexOfId(id); }

CFlyOutToolBar* CMainFrame::GetBarById(int id) {
  // The fold bar is never made: asking for it finds no window.
  if (id == kBarFoldTo3D) return foldbar_.get();
  for (int i = 0; i < kBarCount; ++i)
    if (BarIdOfIndex(i) == id) return bars_[static_cast<size_t>(i)].get();
  return bars_[0].get();
}

bool CMainFrame::IsBarVisible(int id) {
  CFlyOutToolBar* bar = GetBarById(id);
  return bar != nullptr && bar->exists() && bar->isvisible();
}

void CMainFrame::ShowControlBar(int id, bool show) {
  CFlyOutToolBar* bar = GetBarById(id);
  if (bar == nullptr || !bar->exists()) return;
  bar->showwindow(show ? qb::kShowNormal : qb::kShowHide);
  LayoutBars();
}

void CMainFrame::HideAllBars() {
  for (auto& bar : bars_)
    if (bar != nullptr && bar->exists()) bar->showwindow(qb::kShowHide);
  if (stagebar_ != nullptr && stagebar_->exists()) stagebar_->showwindow(qb::kShowHide);
  LayoutBars();
}

void CMainFrame::ShowViewBars(bool show) {
  for (int id : {25401, 25415, 25411, 25412, 25433, 25437, 25435}) ShowControlBar(id, show);
}

namespace {

bool floats(const CFlyOutToolBar* bar) {
  return bar != nullptr && bar->exists() && bar->Side() == DockSide::floating;
}

// A floating bar's place moved into the work area of the screen nearest
// the frame; a bar larger than the area starts at its left or top edge.
void keeponscreen(qb::desk::Window* frame, CFlyOutToolBar* bar) {
  QWidget* w = frame != nullptr ? frame->widget() : nullptr;
  QScreen* screen = w != nullptr ? w->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const qb::winpoint size = bar->BarSize(false);
  const qb::winpoint at = bar->FloatPoint();
  qb::winrect r{at.x, at.y, at.x + size.x, at.y + size.y};
  if (FitRectToMonitor(r, screen)) bar->SetFloatPoint(qb::winpoint{r.left, r.top});
}

}  // namespace

void CMainFrame::ShowBar(int id, bool show) {
  CFlyOutToolBar* bar = GetBarById(id);
  if (bar == nullptr || !bar->exists()) return;
  if (show && floats(bar)) keeponscreen(this, bar);
  ShowControlBar(id, show);
}

CFlyOutToolBar* CMainFrame::ControlBarOfId(int id) {
  if (stagebar_ != nullptr && stagebar_->BarId() == id) return stagebar_.get();
  for (int i = 0; i < kBarCount; ++i)
    if (BarIdOfIndex(i) == id) return bars_[static_cast<size_t>(i)].get();
  return nullptr;
}

void CMainFrame::OnToggleBar(uint32_t id) {
  CFlyOutToolBar* bar = ControlBarOfId(static_cast<int>(id));
  if (bar == nullptr || !bar->exists()) return;
  const bool show = !bar->isvisible();
  if (show && floats(bar)) keeponscreen(this, bar);
  bar->showwindow(show ? qb::kShowNormal : qb::kShowHide);
  LayoutBars();
}

void CMainFrame::OnUpdateToggleBar(qb::desk::CommandUI& ui) {
  CFlyOutToolBar* bar = ControlBarOfId(static_cast<int>(ui.id()));
  const bool there = bar != nullptr && bar->exists();
  ui.enable(there);
  ui.setcheck(there && bar->isvisible() ? 1 : 0);
}

void CMainFrame::ShowFloatingBars(const int* flags, int count) {
  if (flags == nullptr) return;
  for (int k = 0; k < std::min(count, kBarCount); ++k) {
    CFlyOutToolBar* bar = bars_[static_cast<size_t>(k)].get();
    if (flags[k] == 0 || !floats(bar)) continue;
    keeponscreen(this, bar);
    bar->showwindow(qb::kShowNormal);
  }
  LayoutBars();
}

void CMainFrame::ShowAllFloatingBars(bool show) {
  for (auto& bar : bars_) {
    if (!floats(bar.get())) continue;
    keeponscreen(this, bar.get());
    bar->showwindow(show ? qb::kShowNormal : qb::kShowHide);
  }
  LayoutBars();
}

void CMainFrame::GetFloatingBarFlags(int* flags, int count) {
  if (flags == nullptr) return;
  for (int k = 0; k < std::min(count, kBarCount); ++k) {
    CFlyOutToolBar* bar = bars_[static_cast<size_t>(k)].get();
    flags[k] = floats(bar) && bar->isvisible() ? 1 : 0;
  }
}

void CMainFrame::FloatAllBars() {
  const qb::winrect frame = windowrect();
  for (int id : {25401, 25415, 25411, 25412, 25433, 25437, 25435, 25402, 25403, 25404, 25407}) {
    CFlyOutToolBar* bar = GetBarById(id);
    if (bar == nullptr || !bar->exists() || bar->BarId() != id) continue;
    bar->SetDock(DockSide::floating, 0, 0);
    bar->SetFloatPoint(qb::winpoint{frame.left, frame.top});
  }
  LayoutBars();
}

void CMainFrame::InvalidateBar(int index) {
  if (index < 0 || index >= kBarCount) return;
  if (CFlyOutToolBar* bar = bars_[static_cast<size_t>(index)].get(); bar != nullptr && bar->exists())
    bar->invalidate(true);
}

qb::colorref CMainFrame::GetBarBackground(int id, bool extra) {
  CFlyOutToolBar* bar = extra ? nullptr : GetBarById(id);
  return bar != nullptr && bar->exists() ? bar->GetBackground() : kButtonFaceColour;
}

void CMainFrame::GetDistinctBarTints(int* count, qb::colorref colours[12]) const {
  int n = 0;
  for (int k = 0; k < 12; ++k) colours[k] = 0;
  for (uint32_t c : barbackgrounds_)
    if (c != 0 && std::find(colours, colours + n, c) == colours + n) colours[n++] = c;
  if (count != nullptr) *count = n;
}

void CMainFrame::recalclayout() {
  LayoutBars();
}

namespace {

// A floating bar is a small window of its own over the frame; a docked one
// a child inside it.
void setfloating(CFlyOutToolBar* bar, bool floating) {
  QWidget* w = bar->widget();
  if (w == nullptr || w->isWindow() == floating) return;
  const bool shown = !w->isHidden();
  w->setWindowFlags(floating ? (Qt::Tool | Qt::WindowDoesNotAcceptFocus) : Qt::Widget);
  if (shown) w->show();
}

}  // namespace

void CMainFrame::FloatBar(int id, qb::winpoint screen) {
  CFlyOutToolBar* bar = GetBarById(id);
  if (bar == nullptr || !bar->exists() || bar->BarId() != id) return;
  bar->SetDock(DockSide::floating, 0, 0);
  bar->SetFloatPoint(screen);
  LayoutBars();
}

void CMainFrame::LayoutBars() {
  const qb::winrect area = barrect();
  // Rows of each side, outward from the edge; bars in a row by offset.
  std::map<std::pair<int, int>, std::vector<CFlyOutToolBar*>> rows;
  // The stage bar runs along the top, above the tool bars.
  if (stagebar_ != nullptr && stagebar_->exists() && stagebar_->isvisible()) rows[{0, -1}].push_back(stagebar_.get());
  for (auto& bar : bars_) {
    if (bar == nullptr || !bar->exists() || !bar->isvisible()) continue;
    if (bar->Side() == DockSide::floating) continue;
    setfloating(bar.get(), false);
    rows[{static_cast<int>(bar->Side()), bar->Row()}].push_back(bar.get());
  }
  int used[4] = {0, 0, 0, 0};
  // The prompt bar runs along the bottom edge, below any bar docked there.
  if (dialogbar_ != nullptr && dialogbar_->exists() && dialogbar_->isvisible()) {
    dialogbar_->movewindow(area.left, area.bottom - kDialogBarHeight, area.right - area.left, kDialogBarHeight);
    used[1] += kDialogBarHeight;
  }
  // The document tabs run the frame's width under the bars docked at the
  // top, so the bars down the sides start below them.
  bool tabsplaced = false;
  auto placetabs = [&] {
    if (tabsplaced) return;
    tabsplaced = true;
    QWidget* tabs = projectsbar_.data();
    if (tabs == nullptr || !tabs->isVisibleTo(tabs->parentWidget())) return;
    const int h = projectsbar_->BandHeight() + 2;
    tabs->setGeometry(area.left, area.top + used[0], area.right - area.left, h);
    tabs->raise();
    used[0] += h;
  };
  for (auto& [key, list] : rows) {
    if (key.first != static_cast<int>(DockSide::top)) placetabs();
    const auto side = static_cast<DockSide>(key.first);
    const bool vertical = side == DockSide::left || side == DockSide::right;
    std::sort(list.begin(), list.end(), [](CFlyOutToolBar* a, CFlyOutToolBar* b) { return a->Offset() < b->Offset(); });
    int thickness = 0;
    for (CFlyOutToolBar* b : list) thickness = std::max(thickness, vertical ? b->BarSize(true).x : b->BarSize(false).y);
    int along = 0;
    for (CFlyOutToolBar* b : list) {
      const qb::winpoint size = b->BarSize(vertical);
      along = std::max(along, b->Offset());
      int x = 0, y = 0;
      const int depth = used[key.first];
      switch (side) {
        case DockSide::top: x = area.left + along, y = area.top + depth; break;
        case DockSide::bottom: x = area.left + along, y = area.bottom - depth - size.y; break;
        case DockSide::left: x = area.left + depth, y = area.top + used[0] + along; break;
        default: x = area.right - depth - size.x, y = area.top + used[0] + along; break;
      }
      b->SetPlacedAlong(along);
      b->movewindow(x, y, size.x, size.y);
      along += vertical ? size.y : size.x;
    }
    used[key.first] += thickness;
  }
  placetabs();
  for (auto& bar : bars_)
    if (bar != nullptr && bar->exists() && bar->Side() == DockSide::floating) {
      setfloating(bar.get(), true);
      const qb::winpoint size = bar->BarSize(false);
      bar->movewindow(bar->FloatPoint().x, bar->FloatPoint().y, size.x, size.y);
    }
  setdockinsets(qb::winrect{used[2], used[0], used[3], used[1]});
  // The document windows follow the area the bars leave.
  MdiFrame::recalclayout();
}

std::vector<DockRecord> CMainFrame::CaptureBarState() {
  std::vector<DockRecord> records;
  for (auto& bar : bars_) {
    if (bar == nullptr || !bar->exists()) continue;
    DockRecord r;
    r.id = bar->BarId();
    r.visible = bar->isvisible();
    r.side = bar->Side();
    r.row = bar->Row();
    r.offset = bar->Offset();
    r.x = bar->FloatPoint().x;
    r.y = bar->FloatPoint().y;
    records.push_back(r);
  }
  return records;
}

void CMainFrame::ApplyBarState(const std::vector<DockRecord>& records) {
  std::array<bool, kToolBarCount> named{};
  for (const DockRecord& r : records) {
    const int index = BarIndexOfId(r.id);
    // Ids outside the table name no bar of the frame.
    if (BarIdOfIndex(index) != r.id) continue;
    CFlyOutToolBar* bar = bars_[static_cast<size_t>(index)].get();
    if (bar == nullptr || !bar->exists()) continue;
    bar->SetDock(r.side, r.row, r.offset);
    bar->SetFloatPoint(qb::winpoint{r.x, r.y});
    bar->showwindow(r.visible ? qb::kShowNormal : qb::kShowHide);
    named[static_cast<size_t>(index)] = true;
  }
  for (size_t i = 0; i < bars_.size(); ++i)
    if (!named[i] && bars_[i] != nullptr && bars_[i]->exists()) bars_[i]->showwindow(qb::kShowNormal);
  LayoutBars();
}

void CMainFrame::ApplyDefaultLayout() {
  auto place = [&](int id, DockSide side, int row, int offset) {
    CFlyOutToolBar* bar = GetBarById(id);
    if (bar != nullptr) bar->SetDock(side, row, offset);
  };
  place(25401, DockSide::top, 0, 0);
  place(25402, DockSide::left, 0, 0);
  place(25415, DockSide::top, 1, 10000);
  place(25413, DockSide::top, 0, 20000);
  // Edit and Adjust follow View along the top, Dimensions runs on below
  // Geometry in its column.
  DockBarBeside(GetBarById(25401), GetBarById(25407));
  DockBarBeside(GetBarById(25407), GetBarById(25404));
  DockBarBeside(GetBarById(25402), GetBarById(25403));
  // The 3D bars take the same places while a 3D window is active (the two
  // sets are never shown together): the 3D view and view-mode bars along
  // the top, the 3D tools down the left; in one column they would run past
  // the bottom of a 768-pixel screen. Each follows the one before it by its
  // dock offset, not by where the layout put it: a 3D bar still shown from
  // the last 3D window shares its row with the design's bars now.
  int along = 0;
  for (int id : {25435, 25437}) {
    place(id, DockSide::top, 0, along);
    if (CFlyOutToolBar* bar = GetBarById(id)) along += std::max(0, bar->BarSize(false).x - 5);
  }
  along = 0;
  for (int id : {25411, 25412, 25433}) {
    place(id, DockSide::left, 0, along);
    if (CFlyOutToolBar* bar = GetBarById(id)) along += std::max(0, bar->BarSize(true).y - 5);
  }
}

void CMainFrame::DockBarBeside(CFlyOutToolBar* bar, CFlyOutToolBar* second) {
  LayoutBars();
  if (bar == nullptr || second == nullptr || bar == second) return;
  const DockSide side = bar->Side();
  // A bar the layout placed is measured where it lies, any other where its
  // dock would put it.
  const bool placed = bar->exists() && bar->isvisible();
  const int along = placed ? bar->PlacedAlong() : bar->Offset();
  if (side == DockSide::top) {
    second->SetDock(side, bar->Row(), std::max(0, along + bar->BarSize(false).x - 5));
  } else if (side == DockSide::left) {
    second->SetDock(side, bar->Row(), std::max(0, along + bar->BarSize(true).y - 5));
  }
  // Beside a bar on another side, or one that floats, the second bar
  // stays docked where it is.
  LayoutBars();
}

void CMainFrame::SaveBarState(const std::string& name, bool defer) {
  dockstore_.Save(name, CaptureBarState());
  if (!defer) FlushBarStates();
}

int CMainFrame::FlushBarStates() { return dockstore_.Flush(WriteLayout); }

bool CMainFrame::LoadBarState(const std::string& name) {
  // A layout being applied does not start another.
  if (loadingbars_) return false;
  loadingbars_ = true;
  std::vector<DockRecord> records;
  if (const std::vector<DockRecord>* kept = dockstore_.Find(name)) records = *kept;
  else records = ReadLayout(name);
  if (!records.empty()) ApplyBarState(records);
  loadingbars_ = false;
  return !records.empty();
}

bool CMainFrame::HasBarState(const std::string& name) {
  return dockstore_.Find(name) != nullptr || HasProductSubKey(name);
}

namespace {

std::vector<qb::desk::accelerator> acceleratorsof(const CUiShortcutList& list) {
  std::vector<qb::desk::accelerator> out;
  for (const CUiShortcutItem& item : list)
    if (item.popup == 0 && item.flags != 0 && item.key != 0)
      out.push_back(qb::desk::accelerator{item.flags, item.key, static_cast<uint16_t>(item.command)});
  return out;
}

}  // namespace

void CMainFrame::ReloadShortcutLists() {
  ReloadProfileShortcuts();
  *GetAccelList(0) = acceleratorsof(GetProfileShortcuts());
  *GetAccelList(2) = acceleratorsof(GetLocalMfgShortcuts());
  *GetAccelList(3) = acceleratorsof(GetSystemMfgShortcuts());
  *GetAccelList(4) = acceleratorsof(GetLocal3DShortcuts());
  *GetAccelList(5) = acceleratorsof(GetSystem3DShortcuts());
  ApplyDesignShortcuts();
}

// ---------------------------------------------------------------- quality button

namespace {

constexpr uint32_t kQualityButton = 27955;
constexpr uint32_t kHandZoom = 25866;

}  // namespace

void CMainFrame::ShowQualityLevel(int level) {
  for (auto& bar : bars_) {
    if (bar == nullptr || bar->GroupOfCommand(kQualityButton) < 0) continue;
    bar->SetImageShift(kQualityButton, std::clamp(level, 0, 4));
    if (bar->exists()) bar->invalidate(false);
  }
}

bool CMainFrame::QualityButtonPlace(int* x, int* y, int* side, int* kind, qb::winrect* screen) {
  for (auto& bar : bars_) {
    if (bar == nullptr || !bar->exists() || !bar->isvisible()) continue;
    const int g = bar->GroupOfCommand(kQualityButton);
    if (g < 0 || bar->ShownId(static_cast<size_t>(g)) != kQualityButton) continue;
    const qb::winrect r = bar->ButtonRect(static_cast<size_t>(g));
    const qb::winpoint a = bar->clienttoscreen({r.left, r.top});
    const qb::winpoint b = bar->clienttoscreen({r.right, r.bottom});
    *screen = {a.x, a.y, b.x, b.y};
    // The pop-up opens away from the edge the bar is docked on.
    switch (bar->Side()) {
      case DockSide::bottom: *x = (a.x + b.x) / 2, *y = a.y, *side = 0, *kind = 2; break;
      case DockSide::left: *x = b.x, *y = (a.y + b.y) / 2, *side = 1, *kind = 0; break;
      case DockSide::right: *x = a.x, *y = (a.y + b.y) / 2, *side = 2, *kind = 0; break;
      default: *x = (a.x + b.x) / 2, *y = b.y, *side = 0, *kind = 1; break;
    }
    return true;
  }
  return false;
}

void CMainFrame::onidleupdate() {
  qb::desk::MdiFrame::onidleupdate();
  // The shown bars' buttons follow their commands' update handlers (the
  // active view's first), as the menus do when they open.
  for (auto& bar : bars_)
    if (bar != nullptr && bar->exists() && bar->isvisible()) bar->UpdateButtons(this);
  if (stagebar_ != nullptr && stagebar_->exists() && stagebar_->isvisible()) stagebar_->UpdateButtons(this);
  CKMView* view = GetActiveChildView();
  if (view == nullptr || !view->exists()) return;
  PollFlyOuts();
  qb::desk::CommandUI ui(kHandZoom);
  view->oncmdmsg(kHandZoom, qb::desk::kCodeUpdate, &ui);
}
