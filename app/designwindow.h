// The design template: a design document shown in a child frame of the
// main frame with one common view.
#pragma once

#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "platform/qt/docview.h"

class CMainFrame;

// The child frame of a design: closing it asks about the design's changes
// and then closes the document with it.
class CDesignChild : public qb::desk::MdiChild {
 public:
  explicit CDesignChild(CKMDoc* doc) : doc_(doc) {}
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CKMDoc* doc_;
};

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
  // Shows a document made elsewhere (an imported drawing).
  bool Adopt(CMainFrame* frame, std::unique_ptr<CKMDoc> doc);

  CKMDoc* Document() { return doc_.get(); }
  CKMView* View() { return view_.get(); }
  qb::desk::MdiChild* Child() { return child_.get(); }

 private:
  bool Show(CMainFrame* frame);
  std::unique_ptr<CKMDoc> doc_;
  std::unique_ptr<CDesignChild> child_;
  std::unique_ptr<CKMView> view_;
};
