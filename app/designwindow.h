// The design template: a design document shown in a child frame of the
// main frame with one common view.
#pragma once

#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "platform/qt/docview.h"

class CMainFrame;

class CDesignWindow {
 public:
  CDesignWindow();
  ~CDesignWindow();
  CDesignWindow(const CDesignWindow&) = delete;
  CDesignWindow& operator=(const CDesignWindow&) = delete;

  // The document read from path (the reason shown when it cannot be);
  // false leaves no window.
  bool Open(CMainFrame* frame, const std::string& path);
  bool New(CMainFrame* frame, const std::string& title);

  CKMDoc* Document() { return doc_.get(); }
  CKMView* View() { return view_.get(); }
  qb::desk::MdiChild* Child() { return child_.get(); }

 private:
  bool Show(CMainFrame* frame);
  std::unique_ptr<CKMDoc> doc_;
  std::unique_ptr<qb::desk::MdiChild> child_;
  std::unique_ptr<CKMView> view_;
};
