#include "app/mainframe.h"

#include "ui/common/materialdlg.h"

#include <algorithm>
#include "app/keymaps.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "ui/common/listboxdlg.h"
#include "app/recentfiles.h"
#include "iface/workspace.h"
#include "iface/selectionrecords.h"
#include "iface/overlays.h"
#include "core/model/view.h"
#include "core/model/selfilter.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "app/desview.h"
#include "app/kmdoc.h"
#include "app/splash.h"
#include "app/stage.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/viewgroups.h"
#include "iface/appsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/messages.h"
#include "ui/common/files/filedrop.h"
#include "ui/windows/coolmenu.h"
#include "ui/windows/doctabs.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }
// The caption and prompt of File > New's choice of document kind.
constexpr uint32_t kNewChoiceCaption = 30721;
constexpr uint32_t kNewChoicePrompt = 30722;

// Cleared only while a saved placement is being applied, so that the moves
// it makes are not saved back half done.
bool placementguard = true;
bool firstshown = false;

void showerror(const std::string& text) {
  if (CKMApp* app = GetKMApp())
    if (CMessageHandler* h = app->GetMessageHandler(true)) h->ShowMessage(text, kMessageError, qb::kNoWindow);
}

// A placement number: a whole decimal number not below -32767.
bool placementnumber(const std::string& text, int& out) {
  int v = 0;
  if (!ParseWholeNumber(text, v) || v < -32767) return false;
  out = v;
  return true;
}

}  // namespace

bool ReadHandoverRecord(const qb::copydata& data, InstanceHandoverRecord* out) {
  if (data.data != kHandoverTag || data.size != sizeof(InstanceHandoverRecord) || data.bytes == nullptr) return false;
  InstanceHandoverRecord r;
  std::memcpy(&r, data.bytes, sizeof r);
  if (std::memchr(r.path, '\0', sizeof r.path) == nullptr) return false;
  if (out != nullptr) *out = r;
  return true;
}

// ---------------------------------------------------------------- shortcut texts

std::string KeyNameText(uint16_t key) {
  if ((key >= qb::kKeyA && key <= qb::kKeyZ) || (key >= qb::kKey0 && key <= qb::kKey0 + 9))
    return std::string(1, static_cast<char>(key));
  if (key >= qb::kKeyF1 && key <= qb::kKeyF24) return "F" + std::to_string(key - qb::kKeyF1 + 1);
  if (key >= qb::kKeyNumpad0 && key <= qb::kKeyNumpad0 + 9) return "Num " + std::to_string(key - qb::kKeyNumpad0);
  switch (key) {
    case qb::kKeyBack: return "Backspace";
    case qb::kKeyTab: return "Tab";
    case qb::kKeyReturn: return "Enter";
    case qb::kKeyPause: return "Pause";
    case qb::kKeyEscape: return "Esc";
    case qb::kKeySpace: return "Space";
    case qb::kKeyPrior: return "Page Up";
    case qb::kKeyNext: return "Page Down";
    case qb::kKeyEnd: return "End";
    case qb::kKeyHome: return "Home";
    case qb::kKeyLeft: return "Left";
    case qb::kKeyUp: return "Up";
    case qb::kKeyRight: return "Right";
    case qb::kKeyDown: return "Down";
    case qb::kKeyInsert: return "Insert";
    case qb::kKeyDelete: return "Delete";
    case qb::kKeyMultiply: return "Num *";
    case qb::kKeyAdd: return "Num +";
    case qb::kKeySubtract: return "Num -";
    case qb::kKeyDecimal: return "Num Del";
    case qb::kKeyDivide: return "Num /";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: return std::string();
  }
}

std::string AcceleratorText(const qb::desk::accelerator& a) {
  std::string t;
  if ((a.flags & qb::kAccelControl) != 0) t += str(22197);
  if ((a.flags & qb::kAccelAlt) != 0) t += str(22198);
  if ((a.flags & qb::kAccelShift) != 0) t += str(22199);
  if ((a.flags & qb::kAccelVirtKey) == 0) return std::string();
  return t + KeyNameText(a.key);
}

std::vector<qb::desk::accelerator> CollectAccelerators(
    const std::vector<const std::vector<qb::desk::accelerator>*>& lists) {
  std::vector<qb::desk::accelerator> out;
  for (const auto* list : lists) {
    if (list == nullptr) continue;
    for (const qb::desk::accelerator& a : *list) {
      bool taken = false;
      for (const qb::desk::accelerator& b : out)
        if ((b.flags == a.flags && b.key == a.key) || b.command == a.command) {
          taken = true;
          break;
        }
      if (!taken) out.push_back(a);
    }
  }
  return out;
}

std::string MenuTextBeforeTab(const std::string& text) {
  const size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(0, tab);
}

// ---------------------------------------------------------------- the frame

CMainFrame* CMainFrame::Get() {
  qb::desk::Application* app = qb::desk::currentapp();
  return app != nullptr ? dynamic_cast<CMainFrame*>(app->mainwindow()) : nullptr;
}

void GetToolbarButtonSize(int* width, int* height) {
  const bool own = CMainFrame::Get() != nullptr;
  if (width != nullptr) *width = own ? 24 : 16;
  if (height != nullptr) *height = own ? 24 : 15;
}

const qb::desk::MessageMap* CMainFrame::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CMainFrame::OnNewDesign>(kCmdNewDesign),
      qb::desk::oncmd<&CMainFrame::OnOpenNcFile>(kCmdOpenNcFile),
      qb::desk::oncmd<&CMainFrame::OnTrace>(kCmdTrace),
      qb::desk::onupdateui<&CMainFrame::OnUpdateTrace>(kCmdTrace),
      qb::desk::oncmd<&CMainFrame::OnActiveDesignView>(27713),
      qb::desk::oncmd<&CMainFrame::OnHelpIndex>(57666),
      qb::desk::onupdateui<&CMainFrame::OnUpdateStatusPane>(26112),
      qb::desk::oncmd<&CMainFrame::OnGrainSwitch>(224),
      qb::desk::oncmd<&CMainFrame::OnGrainSwitch>(227),
      qb::desk::oncmd<&CMainFrame::OnSideSwitch>(279),
      qb::desk::oncmd<&CMainFrame::OnSideSwitch>(280),
      qb::desk::oncmd<&CMainFrame::OnUnitSwitch>(2411),
      qb::desk::oncmd<&CMainFrame::OnUnitSwitch>(2412),
      qb::desk::oncmd<&CMainFrame::OnLayerButton>(1007),
      qb::desk::oncmd<&CMainFrame::OnPrintItems>(2410),
      qb::desk::oncmd<&CMainFrame::OnRenderingOptions>(27803),
      qb::desk::onupdateui<&CMainFrame::OnUpdateRenderingOptions>(27803),
      qb::desk::oncmdrange<&CMainFrame::OnToggleBar>(25400, 25445),
      qb::desk::oncmdrange<&CMainFrame::OnToggleBar>(21000, 21061),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateToggleBar>(25400, 25445),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateToggleBar>(21000, 21061),
      // Commands of menus this program keeps but does not carry out here.
      qb::desk::oncmd<&CMainFrame::OnInert>(26541),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26541),
      qb::desk::oncmd<&CMainFrame::OnInert>(27863),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27863),
      qb::desk::oncmd<&CMainFrame::OnInert>(26104),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26104),
      qb::desk::oncmd<&CMainFrame::OnInert>(26103),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26103),
      qb::desk::oncmd<&CMainFrame::OnInert>(26910),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26910),
      qb::desk::oncmd<&CMainFrame::OnInert>(19450),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(19450),
      qb::desk::oncmd<&CMainFrame::OnInert>(26211),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26211),
      qb::desk::oncmd<&CMainFrame::OnInert>(26213),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26213),
      qb::desk::oncmd<&CMainFrame::OnInert>(26803),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26803),
      qb::desk::oncmd<&CMainFrame::OnInert>(27714),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27714),
      qb::desk::oncmd<&CMainFrame::OnInert>(19383),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(19383),
      qb::desk::oncmd<&CMainFrame::OnInert>(19452),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(19452),
      qb::desk::oncmd<&CMainFrame::OnInert>(19384),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(19384),
      qb::desk::oncmd<&CMainFrame::OnInert>(27915),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27915),
      qb::desk::oncmd<&CMainFrame::OnInert>(27896),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27896),
      qb::desk::oncmd<&CMainFrame::OnInert>(26216),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26216),
      qb::desk::oncmd<&CMainFrame::OnInert>(12451),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(12451),
      qb::desk::oncmd<&CMainFrame::OnInert>(27892),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27892),
      qb::desk::oncmd<&CMainFrame::OnInert>(27893),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27893),
      qb::desk::oncmd<&CMainFrame::OnInert>(27899),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27899),
      qb::desk::oncmd<&CMainFrame::OnInert>(27861),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27861),
      qb::desk::oncmd<&CMainFrame::OnInert>(27862),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27862),
      qb::desk::oncmd<&CMainFrame::OnInert>(28315),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(28315),
      qb::desk::oncmd<&CMainFrame::OnInert>(28071),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(28071),
      qb::desk::oncmd<&CMainFrame::OnInert>(28172),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(28172),
      qb::desk::oncmd<&CMainFrame::OnInert>(27401),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27401),
      qb::desk::oncmd<&CMainFrame::OnInert>(27903),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27903),
      qb::desk::oncmd<&CMainFrame::OnInert>(27913),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27913),
      qb::desk::oncmd<&CMainFrame::OnInert>(27914),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27914),
      qb::desk::oncmd<&CMainFrame::OnInert>(27910),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27910),
      qb::desk::oncmd<&CMainFrame::OnInert>(26186),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26186),
      qb::desk::oncmd<&CMainFrame::OnInert>(27782),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27782),
      qb::desk::oncmd<&CMainFrame::OnInert>(27783),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(27783),
      qb::desk::oncmd<&CMainFrame::OnInert>(7001),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(7001),
      qb::desk::oncmd<&CMainFrame::OnInert>(26539),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26539),
      qb::desk::oncmd<&CMainFrame::OnInert>(26540),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(26540),
      qb::desk::oncmd<&CMainFrame::OnInert>(28312),
      qb::desk::onupdateui<&CMainFrame::OnUpdateUnchanged>(28312),
      qb::desk::oncmdrange<&CMainFrame::OnInertRange>(27100, 27400),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateUnchanged>(27100, 27400),
      qb::desk::oncmdrange<&CMainFrame::OnInertRange>(27839, 27845),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateUnchanged>(27839, 27845),
      qb::desk::oncmdrange<&CMainFrame::OnInertRange>(16600, 16998),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateUnchanged>(16600, 16998),
      qb::desk::oncmdrange<&CMainFrame::OnInertRange>(17000, 17499),
      qb::desk::onupdateuirange<&CMainFrame::OnUpdateUnchanged>(17000, 17499),
  };
  static const qb::desk::MessageMap map{MdiFrame::classmap(), entries};
  return &map;
}

void CMainFrame::OnRenderingOptions() {
  if (const auto& run = GetFoldedWindowMakers().renderingoptions) run(this);
}

void CMainFrame::OnUpdateRenderingOptions(qb::desk::CommandUI& ui) {
  ui.enable(GetFoldedWindowMakers().renderingoptions != nullptr);
}

void CMainFrame::RegisterWindowClass() {
  if (qb::desk::findclass(kMainFrameClass) != nullptr) return;
  qb::desk::windowclass cls;
  cls.name = kMainFrameClass;
  cls.style = qb::kClassDoubleClicks | qb::kClassHRedraw | qb::kClassVRedraw;
  qb::desk::registerclass(cls);
}

bool CMainFrame::precreatewindow(qb::desk::createparams& p) {
  RegisterWindowClass();
  p.classname = kMainFrameClass;
  return MdiFrame::precreatewindow(p);
}

intptr_t CMainFrame::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  static const uint32_t pdfdone = qb::desk::registerwindowmessage("PDFWriter Done");
  if (message == pdfdone) {
    pdfwriterbusy_ = 0;
    return 0;
  }
  switch (message) {
    case qb::kMsgCopyData: {
      const auto* data = reinterpret_cast<const qb::copydata*>(lparam);
      return data != nullptr ? OnCopyData(*data) : 0;
    }
    case kMsgHideSplash:
      HideSplashScreen(500);
      return 0;
    case qb::kMsgDestroy:
      if (designcheckstate_ != nullptr) {
        designcheckstate_->Save();
        designcheckstate_.reset();
        designcheck_ = nullptr;
      }
      if (!Save3DPreviewDlgSetting()) showerror(LastOptionsErrorText());
      FlushBarStates();
      FreeShortcutLists();
      break;
    case kMsgViewGone:
      ResetIfNoView();
      return 0;
    case kMsgCloseDocument:
      if (CKMApp* app = GetKMApp()) app->CloseDocument(reinterpret_cast<CKMDoc*>(lparam), false);
      return 0;
    case qb::kMsgMouseWheel:
      if (CKMView* view = GetActiveChildView(); view != nullptr && view->exists()) {
        view->sendmessage(message, wparam, lparam);
        return 0;
      }
      break;
    case qb::kMsgCommand:
      if (((wparam >> 16) & 0xFFFF) == qb::kNotifyAccelerator && (wparam & 0xFFFF) == kCmdPromptEscape &&
          OnPromptEscape() != 0)
        return 0;
      break;
    case qb::kMsgClose:
      // Every design is asked about its changes; one kept open keeps the
      // program running.
      if (CKMApp* app = GetKMApp(); app != nullptr && app->MainFrame() == this) {
        for (const auto& w : app->OpenWindows())
          if (!w->Document()->SaveModified()) return 0;
        if (CKMView* view = GetActiveChildView()) view->CloseAllCloseUps();
        SaveWindowPlacement();
        // The documents close (their locks go) while the frame and the
        // core they need are still there; the frame goes after them.
        while (!app->OpenWindows().empty())
          if (!app->CloseDocument(app->OpenWindows().back()->Document(), false)) break;
        break;
      }
      if (CKMView* view = GetActiveChildView()) view->CloseAllCloseUps();
      SaveWindowPlacement();
      break;
    case qb::kMsgMove: {
      const intptr_t r = MdiFrame::windowproc(message, wparam, lparam);
      SaveWindowPlacement();
      return r;
    }
    case qb::kMsgSize: {
      const intptr_t r = MdiFrame::windowproc(message, wparam, lparam);
      SaveWindowPlacement();
      if (wparam == qb::kSizeMinimized) arranged_ = false;
      if (CKMView* view = GetActiveChildView()) {
        // The switches stay at the right end of the wider or narrower row.
        if (stagebar_ != nullptr && stagebar_->exists() && stagebar_->isvisible()) stagebar_->LayoutButtons();
        if (CTool* tool = view->GetToolMgr() != nullptr ? view->GetToolMgr()->GetCurrentTool() : nullptr)
          tool->OnFrameSize();
      }
      return r;
    }
    case qb::kMsgSysCommand: {
      const uint32_t cmd = qb::syscommandof(wparam);
      if (cmd == qb::kSysMinimize)
        if (CKMView* view = GetActiveChildView(); view != nullptr && view->GetStage() != nullptr)
          view->GetStage()->SetRestorePending(true);
      const intptr_t r = MdiFrame::windowproc(message, wparam, lparam);
      if (cmd == qb::kSysMaximize) SaveWindowPlacement();
      return r;
    }
    case qb::kMsgActivate: {
      const intptr_t r = MdiFrame::windowproc(message, wparam, lparam);
      ApplyDesignShortcuts();
      return r;
    }
    case qb::kMsgWindowPosChanged: {
      const intptr_t r = MdiFrame::windowproc(message, wparam, lparam);
      if (!firstshown && isvisible()) {
        firstshown = true;
        postmessage(kMsgHideSplash);
      }
      return r;
    }
    default:
      break;
  }
  return MdiFrame::windowproc(message, wparam, lparam);
}

intptr_t CMainFrame::OnCopyData(const qb::copydata& data) {
  // A modal dialog keeps the frame disabled: nothing may open under it.
  if (!isenabled()) return 0;
  InstanceHandoverRecord record;
  if (!ReadHandoverRecord(data, &record)) return 0;
  CKMApp* app = GetKMApp();
  if (app == nullptr || app->MainFrame() != this) return 0;
  if (record.path[0] != '\0') {
    // A name with no file behind it only raises this instance.
    const std::string path = qb::toutf8(record.path);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) app->OpenDocumentFile(path);
  }
  if (QWidget* w = widget()) {
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
  }
  return static_cast<intptr_t>(record.tickcount);
}

void CMainFrame::preparemenu(qb::menubar& model) {
  CKMApp* app = GetKMApp();
  ApplyRecentFileItems(model.items, app != nullptr ? app->RecentFiles() : std::vector<std::string>());
}

// ---------------------------------------------------------------- COuterFrame

CKMView* CMainFrame::GetActiveChildView() {
  qb::desk::MdiChild* child = activechild();
  return child != nullptr ? dynamic_cast<CKMView*>(child->activeview()) : nullptr;
}

void CMainFrame::ResetIfNoView() {
  if (GetActiveChildView() != nullptr) return;
  if (CKMApp* app = GetKMApp()) {
    app->SetCurrentStageCommand(0);
    app->SetRememberedViewKind(-1);
  }
  HideAllBars();
  arranged_ = false;
  stagebarshown_ = false;
  // What the last view's tool said of a point belongs to no document now.
  setpanetext(1, std::string());
}

void CMainFrame::SetStatusText(const std::string& text, int pane) {
  if (pane == 0) setmessagetext(text);
  else setpanetext(pane, text);
}

void CMainFrame::ShowStageBar(CKMView* view, int kind) {
  if (view == nullptr) return;
  if (projectsbar_ != nullptr) projectsbar_->UpdateVisibility();
  if (kind == 130) {
    stagebarkind_ = 130;
    stagebarshown_ = true;
    if (stagebar_ != nullptr && stagebar_->exists()) {
      stagebar_->AttachView(view);
      stagebar_->showwindow(qb::kShowNA);
    }
  } else {
    stagebarshown_ = false;
    if (stagebar_ != nullptr && stagebar_->exists()) stagebar_->showwindow(qb::kShowHide);
  }
  LayoutBars();
}

CDesignCheckState& CMainFrame::DesignCheck() {
  if (designcheckstate_ == nullptr) designcheckstate_ = std::make_unique<CDesignCheckState>();
  return *designcheckstate_;
}

CMainFrame::CMainFrame(int showrevision) : showrevision_(showrevision) {}

CMainFrame::~CMainFrame() {
  if (materialdlg_ != nullptr && materialdlg_->exists()) materialdlg_->destroywindow();
  delete projectsbar_.data();
}

CMaterialDlg* CMainFrame::GetMaterialDialog() {
  if (materialdlg_ == nullptr) {
    auto made = std::make_unique<CMaterialDlg>(nullptr, nullptr);
    if (!made->createmodeless(nullptr)) return nullptr;
    materialdlg_ = std::move(made);
    material_ = materialdlg_.get();
  }
  return materialdlg_.get();
}

void CMainFrame::ForgetMaterialView(CKMView* view) {
  if (materialdlg_ != nullptr && view != nullptr && materialdlg_->View() == view) materialdlg_->SetView(nullptr);
}

void CMainFrame::HideDocumentDialogs() {
  for (qb::desk::Window* w : {designcheck_, material_, static_cast<qb::desk::Window*>(materialdlg_.get())})
    if (w != nullptr && w->exists()) w->showwindow(qb::kShowHide);
}

// ---------------------------------------------------------------- placement

bool CMainFrame::RestoreWindowPlacement() {
  CDefWindowPosInfo info;
  if (info.Load(kOptionApplication, true) != 0) showerror(LastOptionsErrorText());
  const std::vector<std::string> pos = info.GetList("WindowPosInfo");
  int v[4] = {};
  for (int k = 0; k < 4; ++k)
    if (static_cast<size_t>(k) >= pos.size() || !placementnumber(pos[static_cast<size_t>(k)], v[k])) return false;
  if (v[2] <= 0 || v[3] <= 0) return false;
  placementguard = false;
  showwindow(qb::kShowNormal);
  // Into the work area of the nearest screen, shrunk when larger.
  qb::winrect r{v[0], v[1], v[0] + v[2], v[1] + v[3]};
  FitRectToMonitor(r);
  movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  const std::vector<std::string> max = info.GetList("WindowMaxState");
  int maximised = 0;
  if (max.size() == 1 && ParseWholeNumber(max[0], maximised) && maximised != 0) showwindow(qb::kShowMaximized);
  placementguard = true;
  return true;
}

void CMainFrame::SaveWindowPlacement() {
  if (!placementguard || !exists() || !isvisible()) return;
  QWidget* w = widget();
  if (w == nullptr || w->isMinimized()) return;
  const bool maximised = w->isMaximized();
  // The place of the frame and the size of its inside, as the placement is
  // applied again (movewindow).
  int left = w->x(), top = w->y(), width = w->width(), height = w->height();
  if (maximised) {
    const QRect normal = w->normalGeometry();
    const int dx = w->geometry().x() - w->x(), dy = w->geometry().y() - w->y();
    if (normal.isValid()) left = normal.x() - dx, top = normal.y() - dy, width = normal.width(), height = normal.height();
  }
  CDefWindowPosInfo info;
  info.SetList("WindowPosInfo",
               {std::to_string(left), std::to_string(top), std::to_string(width), std::to_string(height)});
  info.SetList("WindowMaxState", {maximised ? "1" : "0"});
  if (!info.MarkModifiedAndSave()) showerror(LastOptionsErrorText());
}

// ---------------------------------------------------------------- 3D preview

namespace {

std::unique_ptr<C3DPreviewDlgSetting> gpreview;
struct previewstate {
  bool known = false;
  bool visible = false;
  qb::winrect place{};
} gpreviewstate;

}  // namespace

C3DPreviewDlgSetting& Get3DPreviewDlgSetting() {
  if (gpreview == nullptr) {
    gpreview = std::make_unique<C3DPreviewDlgSetting>(nullptr, "");
    gpreview->Load(kDefaultsSystemThenUser, true);
  }
  return *gpreview;
}

void Set3DPreviewState(bool visible, const qb::winrect& place) { gpreviewstate = {true, visible, place}; }

bool Save3DPreviewDlgSetting() {
  if (gpreview == nullptr) return true;
  if (gpreviewstate.known) {
    const qb::winrect& r = gpreviewstate.place;
    gpreview->SetNumber("DlgVisible", gpreviewstate.visible ? 1 : 0);
    gpreview->SetNumber("DlgPosX", r.left);
    gpreview->SetNumber("DlgPoxY", r.top);
    gpreview->SetNumber("DlgSizeX", r.right - r.left);
    gpreview->SetNumber("DlgSizeY", r.bottom - r.top);
  }
  const bool stored = gpreview->MarkModifiedAndSave();
  gpreview.reset();
  gpreviewstate = previewstate();
  return stored;
}

// ---------------------------------------------------------------- bar colours

bool ParseColour(const std::string& text, uint32_t* colour) {
  int32_t value = 0;
  if (!ParseWholeNumber(text, value) || value < 0 || value > 0xFFFFFF) return false;
  if (colour != nullptr) *colour = static_cast<uint32_t>(value);
  return true;
}

void CMainFrame::LoadBarPalette() {
  barbackgrounds_.fill(0);
  CQVELToolbarsColors colours(nullptr, "");
  colours.Load(kDefaultsUser, true);
  if (colours.GetList("ToolbarsColors").empty()) colours.Load(kDefaultsSystem, true);
  const std::vector<std::string> list = colours.GetList("ToolbarsColors");
  for (size_t k = 0; k < list.size() && k < barbackgrounds_.size(); ++k) {
    uint32_t colour = 0;
    // The button face itself stays 0: the bar follows the system's face.
    if (ParseColour(list[k], &colour) && colour != kButtonFaceColour) barbackgrounds_[k] = colour;
  }
}

void CMainFrame::ApplyBarPalette() {
  CQVELToolbarsHoverColor hover(nullptr, "");
  uint32_t colour = kDefaultHoverColour;
  bool gradient = false;
  if (hover.Load(kDefaultsSystemThenUser, true) == 0) {
    colour = static_cast<uint32_t>(hover.GetInt("HoverColor"));
    gradient = hover.GetBool("DoGradientHover");
  }
  for (size_t k = 0; k < barcolours_.size(); ++k) {
    BarColours& bar = barcolours_[k];
    bar.background = barbackgrounds_[k] != 0 ? barbackgrounds_[k] : kButtonFaceColour;
    bar.hover = colour;
    bar.gradient = gradient;
    if (CFlyOutToolBar* made = bars_[k].get())
      if (made->SetColours(bar.background, bar.hover, bar.gradient)) made->invalidate(true);
  }
}

uint32_t CMainFrame::BarBackground(int index) const {
  if (index < 0 || index >= kToolBarCount) return 0;
  return barbackgrounds_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- accelerators

std::vector<qb::desk::accelerator>* CMainFrame::GetAccelList(int index) {
  if (index < 0 || index >= kAccelListCount) return nullptr;
  auto& list = accellists_[static_cast<size_t>(index)];
  if (list == nullptr) list = std::make_unique<std::vector<qb::desk::accelerator>>();
  return list.get();
}

void CMainFrame::ApplyDesignShortcuts() {
  qb::menubar* model = menumodel();
  if (accellists_[0] == nullptr || model == nullptr) return;
  // Rebuilding the menu bar activates the frame again: only a change of
  // the table is applied.
  {
    const std::vector<qb::desk::accelerator> next = CollectAccelerators({accellists_[0].get()});
    const std::vector<qb::desk::accelerator>& now = accelerators();
    if (next.size() == now.size() &&
        std::equal(next.begin(), next.end(), now.begin(), [](const qb::desk::accelerator& a, const qb::desk::accelerator& b) {
          return a.flags == b.flags && a.key == b.key && a.command == b.command;
        }))
      return;
  }
  for (const qb::desk::accelerator& a : accelerators())
    if (qb::menuitem* item = qb::desk::findmenuitem(model->items, a.command))
      item->text = MenuTextBeforeTab(item->text);
  std::vector<qb::desk::accelerator> table = CollectAccelerators({accellists_[0].get()});
  for (const qb::desk::accelerator& a : table)
    if (qb::menuitem* item = qb::desk::findmenuitem(model->items, a.command))
      item->text = MenuTextBeforeTab(item->text) + "\t" + AcceleratorText(a);
  setaccelerators(std::move(table));
  refreshmenu();
}

void CMainFrame::InstallMenuImages() {
  menuimages_ = std::make_shared<qb::ui::CCoolMenuManager>();
  menuimages_->Install(handle());
  menuimages_->SetAcceleratorSource([this] { return accelerators(); });
  menuimages_->LoadToolbars({25401, 25415, 25411, 25412, 25433, 25437, 25435, 25402, 25403, 25404, 25407, 25413});
  menuimages_->LoadToolbars({25432});
}

intptr_t CMainFrame::OnPromptEscape() {
  CKMView* view = GetActiveChildView();
  if (view == nullptr || view->GetToolMgr() == nullptr) return 0;
  CTool* tool = view->GetToolMgr()->GetCurrentTool();
  if (tool == nullptr) return 0;
  int kind = 0;
  qb::desk::Window* edit = tool->GetPromptEdit(&kind);
  if (edit == nullptr || kind == 0) return 0;
  edit->sendmessage(qb::kMsgKeyUp, qb::kKeyEscape, 0);
  return 1;
}

CDesView* CMainFrame::GetActiveDesignView() { return dynamic_cast<CDesView*>(GetActiveChildView()); }

void CMainFrame::OnHelpIndex() {
  if (qb::desk::Application* app = qb::desk::currentapp()) app->oncmdmsg(57670, 0, nullptr);
}

void CMainFrame::OnUpdateTrace(qb::desk::CommandUI& ui) { ui.settext(str(itraceison() != 0 ? 22963 : 22962)); }

// ---------------------------------------------------------------- commands

void CMainFrame::OnNewDesign() {
  // The kinds a new document may be, by the names their document strings
  // offer a new one under: a design, a sheet layout.
  const std::vector<std::string> kinds = {DocStringField(130, 2), DocStringField(426, 2)};
  int kind = 0;
  if (!ChooseOne(str(kNewChoiceCaption), str(kNewChoicePrompt), kinds, static_cast<int>(kinds.size()), &kind) ||
      kind < 0)
    return;
  NewDocumentOfKind(kind == 1);
}

void CMainFrame::NewDocumentOfKind(bool layout) {
  Usage::Recorder::Instance().AddRecord("NEWDESIGN", "");
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  CStartupDatabaseOptions database;
  if (database.Load(kOptionSystemThenUser, true) != 0) showerror(LastOptionsErrorText());
  std::string name;
  if (database.GetBool("ShowCreateAsDialogOnNew") && !app->CreateNewDesignAs(layout ? 2 : 1, &name)) return;
  if (layout) {
    // A layout takes its board from its first one-up, not the designer's
    // defaults.
    CKMDoc* doc = app->NewLayoutFile();
    if (doc != nullptr && !name.empty()) doc->SetPathName(name, true);
    return;
  }
  CKMDoc* doc = app->NewDocumentFile();
  CKMView* view = GetActiveChildView();
  if (doc == nullptr || view == nullptr) return;
  if (dynamic_cast<CDesView*>(view) != nullptr && view->GetZDoc() != nullptr) {
    // The view's display filter starts from the layers and attributes the
    // new design uses.
    auto layers = std::make_unique<zoverlayuse>();
    igetoverlaysused(view->GetZDoc(), view->GetZView(), layers.get());
    auto attrs = std::make_unique<zattrsrecord>();
    zselkeywords keywords{};
    igetattrsused(view->GetZDoc(), view->GetZView(), layers.get(), 0xFFE0, attrs.get(), keywords.kindflags);
    char text[kFilterTextSize] = {};
    itextseldata(view->GetZDoc(), view->GetZView(), nullptr, text);
    isetseldata(view->GetZDoc(), view->GetZView(), &keywords, nullptr, text, &view->GetZView()->viewfilter, 1);
    clearmsg();
  }
  if (!name.empty()) doc->SetPathName(name, true);
  if (auto* design = dynamic_cast<CDesDoc*>(doc)) {
    app->BeginWaitCursor();
    design->ApplyDatabaseDefaults();
    design->ApplyDefaultBoard();
    app->EndWaitCursor();
  }
}

void CMainFrame::OnOpenNcFile() {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  std::string path;
  int type = 0;
  std::vector<std::string> paths;
  PromptFileCall call;
  call.title = str(61440);
  call.flags = qb::kFileHideReadOnly | qb::kFileAllowMultiSelect | qb::kFileMustExist;
  call.open = true;
  call.multiple = true;
  if (!app->PromptFileName(&path, &type, call, &paths)) return;
  // A numerical-control file is drawn into a design: no kind is asked.
  NewDocumentOfKind(false);
  CKMView* view = GetActiveChildView();
  CKMDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
  if (dynamic_cast<CDesDoc*>(doc) == nullptr) return;
  view->ZoomToFit(false);
  const std::filesystem::path chosen(path);
  doc->SetPathName((chosen.parent_path() / (doc->title() + ".QRD")).string(), true);
  if (doc->GetZDoc() != nullptr) isetfilename(doc->GetZDoc(), qb::fromutf8(doc->pathname()).c_str());
  clearmsg();
  doc->setmodified(true);
  UpdateSideGrainButtons();
}

void CMainFrame::RegisterFileDrops() {
  if (droptarget_ == nullptr) {
    droptarget_ = std::make_shared<CFilesDropTarget>();
    drophandler_ = std::make_shared<COpenFileDropHandler>();
  }
  if (droptarget_->Register(this)) droptarget_->SetHandler(drophandler_.get());
}
