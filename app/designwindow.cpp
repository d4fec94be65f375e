#include "app/designwindow.h"

#include "ui/common/materialdlg.h"

#include "app/desview.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/windows/doctabs.h"

CChildFrame::CChildFrame(CKMDoc* doc) : doc_(doc) {
  setmaximised(true);
  if (CMainFrame* main = CMainFrame::Get())
    if (qb::ui::CProjectsBar* tabs = main->GetProjectsBar()) tabs->AddFrame(this);
}

CChildFrame::~CChildFrame() {
  if (material_ != nullptr && material_->exists()) material_->destroywindow();
  CMainFrame* main = CMainFrame::Get();
  if (main == nullptr) return;
  if (qb::ui::CProjectsBar* tabs = main->GetProjectsBar()) tabs->RemoveFrame(this);
  // The last window of a document takes the design check and the board
  // material dialogs out of sight.
  for (qb::desk::MdiChild* c : main->childframes())
    if (c != this && c->exists()) return;
  main->HideDocumentDialogs();
}

bool CChildFrame::OpensMaximised(qb::desk::MdiFrame* frame) {
  if (frame == nullptr) return true;
  auto* active = dynamic_cast<CChildFrame*>(frame->activechild());
  return active == nullptr || !active->exists() || active->IsMaximised();
}

CMaterialDlg* CChildFrame::GetMaterialWindow(CKMView* view) {
  // Inside the program's main frame there is one dialog, bound to the view
  // asking; a frame on its own keeps one of its own.
  if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main == mdiframe()) {
    CMaterialDlg* shared = main->GetMaterialDialog();
    if (shared != nullptr) shared->SetView(view);
    materialview_ = view;
    return shared;
  }
  if (material_ == nullptr) {
    material_ = std::make_unique<CMaterialDlg>(view, view);
    if (!material_->createmodeless(view)) {
      material_.reset();
      return nullptr;
    }
  }
  materialview_ = view;
  return material_.get();
}

void CChildFrame::RefreshMaterialWindow() {
  CMaterialDlg* window = material_.get();
  CKMView* view = materialview_;
  if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main == mdiframe()) {
    // The shared dialog, when shown, follows the frame made active.
    window = main->MaterialDialog();
    if (auto* active = dynamic_cast<CKMView*>(activeview())) view = active;
    if (window != nullptr && window->isvisible()) materialview_ = view;
  }
  if (window != nullptr && view != nullptr && window->isvisible()) window->FillMaterialInfo(view);
}

void CChildFrame::SelectTab() {
  if (CMainFrame* main = CMainFrame::Get())
    if (qb::ui::CProjectsBar* tabs = main->GetProjectsBar()) tabs->SelectFrame(this);
}

void CChildFrame::ActivateFrame(int show) {
  if (show == qb::kShowHide) {
    showwindow(qb::kShowHide);
    return;
  }
  if (qb::desk::MdiFrame* frame = mdiframe()) frame->activate(this);
  CMainFrame* main = CMainFrame::Get();
  if (auto* design = dynamic_cast<CDesView*>(activeview()); design != nullptr && main != nullptr) {
    main->DesignCheck().SetView(design, true);
    if (main == mdiframe())
      if (CMaterialDlg* material = main->MaterialDialog(); material != nullptr && material->isvisible()) {
        material->SetView(design);
        materialview_ = design;
        material->FillMaterialInfo(design);
        material->showwindow(qb::kShow);
      }
    // The preview's options are read on the first design shown; a shown
    // preview moves to this design.
    if (const auto& follow = GetFoldedWindowMakers().previewfollow) follow(design);
  }
  SelectTab();
}

intptr_t CChildFrame::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMdiActivate && lparam == static_cast<intptr_t>(handle())) {
    RefreshMaterialWindow();
    // The stage bar and the design check follow the active design or 3D
    // view; the 3D preview and the file menu's close text follow a design.
    auto* view = dynamic_cast<CKMView*>(activeview());
    auto* design = dynamic_cast<CDesView*>(view);
    if (design != nullptr)
      if (const auto& follow = GetFoldedWindowMakers().previewfollow) follow(design);
    if (design != nullptr) design->UpdateFileMenu();
    if (view != nullptr && (design != nullptr || view->Is3DView())) {
      if (CMainFrame* main = CMainFrame::Get()) {
        main->ShowStageBar(view, view->GetViewKind());
        main->DesignCheck().SetView(view, true);
      }
    }
    SelectTab();
  }
  if (message == qb::kMsgClose) {
    CMainFrame* main = CMainFrame::Get();
    if (main != nullptr && doc_->SaveModified()) main->postmessage(kMsgCloseDocument, 0, reinterpret_cast<intptr_t>(doc_));
    return 0;
  }
  return MdiChild::windowproc(message, wparam, lparam);
}

namespace {
FoldedWindowMakers& foldedmakers() {
  static FoldedWindowMakers makers;
  return makers;
}
}  // namespace

void SetFoldedWindowMakers(FoldedWindowMakers makers) { foldedmakers() = std::move(makers); }
const FoldedWindowMakers& GetFoldedWindowMakers() { return foldedmakers(); }
bool FoldedWindowsInstalled() { return foldedmakers().document != nullptr; }

uint32_t MenuOfDocument(const CKMDoc* doc, bool folded) {
  if (folded) return 129;
  // A counter sheet is a layout too: its test comes first.
  if (dynamic_cast<const CCtlDoc*>(doc) != nullptr) return 730;
  if (dynamic_cast<const CMfgDoc*>(doc) != nullptr) return 426;
  return 130;
}

CDesignWindow::CDesignWindow() : doc_(std::make_unique<CDesDoc>()) {}

CDesignWindow::CDesignWindow(bool folded) {
  const FoldedWindowMakers& makers = foldedmakers();
  folded_ = folded && makers.document != nullptr && makers.view != nullptr;
  doc_ = folded_ ? makers.document() : std::make_unique<CDesDoc>();
}

CDesignWindow::CDesignWindow(std::unique_ptr<CKMDoc> doc) : doc_(std::move(doc)) {}

CDesignWindow::~CDesignWindow() {
  if (doc_ != nullptr) doc_->OnCloseDocument();
  if (view_ != nullptr) view_->setdocument(nullptr);
  if (child_ != nullptr && child_->exists()) child_->destroywindow();
  view_.reset();
  child_.reset();
  doc_.reset();
}

bool CDesignWindow::Show(CMainFrame* frame) {
  if (frame == nullptr || !frame->exists()) return true;
  const bool maximised = CChildFrame::OpensMaximised(frame);
  child_ = std::make_unique<CChildFrame>(doc_.get());
  child_->SetMaximised(maximised);
  // The menus of the window's kind while it is active.
  if (const qb::menubar* menu = qb::res::menu(MenuOfDocument(doc_.get(), folded_))) child_->setsharedmenu(*menu);
  // A layout (a drawing imported as one) is shown in the view of its kind:
  // only that view draws its sheet and one-ups.
  if (folded_) view_ = foldedmakers().view();
  else if (dynamic_cast<CCtlDoc*>(doc_.get()) != nullptr) view_ = std::make_unique<CCtlView>();
  else if (dynamic_cast<CMfgDoc*>(doc_.get()) != nullptr) view_ = std::make_unique<CMfgView>();
  else view_ = std::make_unique<CDesView>();
  const qb::winrect area = frame->layoutrect();
  const int width = area.right - area.left, height = area.bottom - area.top;
  const qb::winrect rect = maximised ? qb::winrect{0, 0, width, height} : qb::winrect{0, 0, width * 2 / 3, height * 2 / 3};
  if (!child_->createchild(frame, view_.get(), doc_.get(), doc_->title(), rect)) return false;
  child_->ActivateFrame(maximised ? qb::kShowMaximized : qb::kShowNormal);
  return true;
}

bool CDesignWindow::Open(CMainFrame* frame, const std::string& path) {
  // Only a design that opened goes on the recent-file list.
  doc_->SetPathName(path, false);
  if (!doc_->OnOpenDocument(doc_->pathname())) return false;
  doc_->SetPathName(doc_->pathname(), true);
  doc_->setmodified(false);
  if (!Show(frame)) return false;
  doc_->UpdateTitle(0, std::string());
  return true;
}

bool CDesignWindow::Adopt(CMainFrame* frame, std::unique_ptr<CKMDoc> doc) {
  if (doc == nullptr) return false;
  doc_ = std::move(doc);
  return Show(frame);
}

bool CDesignWindow::New(CMainFrame* frame, const std::string& title) {
  doc_->settitle(title);
  if (!doc_->OnNewDocument()) return false;
  return Show(frame);
}
