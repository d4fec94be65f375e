#include "app/designwindow.h"

#include "app/mainframe.h"

intptr_t CDesignChild::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgClose) {
    CMainFrame* main = CMainFrame::Get();
    if (main != nullptr && doc_->SaveModified()) main->postmessage(kMsgCloseDocument, 0, reinterpret_cast<intptr_t>(doc_));
    return 0;
  }
  return MdiChild::windowproc(message, wparam, lparam);
}

CDesignWindow::CDesignWindow() : doc_(std::make_unique<CKMDoc>()) {}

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
  child_ = std::make_unique<CDesignChild>(doc_.get());
  view_ = std::make_unique<CKMView>();
  const qb::winrect area = frame->layoutrect();
  return child_->createchild(frame, view_.get(), doc_.get(), doc_->title(),
                             qb::winrect{0, 0, area.right - area.left, area.bottom - area.top});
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
