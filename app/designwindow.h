// The design template: a design document shown in a child frame of the
// main frame with one common view.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/kmdoc.h"
#include "platform/qt/docview.h"

class CMainFrame;

// The child frame of every document window: closing it asks about the
// document's changes and then closes the document with it; it opens
// maximised when it is the first or the active one is maximised, and the
// last one to close hides the design-check and material dialogs. Each
// frame has its tab among the main frame's document tabs while it lives.
class CChildFrame : public qb::desk::MdiChild {
 public:
  explicit CChildFrame(CKMDoc* doc);
  ~CChildFrame() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The frame shown (a show command of 0 only hides it): made the active
  // child, a design view takes the design check, the shown material
  // dialog and the 3D preview, and the frame's tab is selected.
  void ActivateFrame(int show);
  // Whether a new child of the frame opens maximised.
  static bool OpensMaximised(qb::desk::MdiFrame* frame);
  // A maximised child fills the frame's layout area; a normal one takes
  // two thirds of it.
  bool IsMaximised() const { return maximised(); }
  void SetMaximised(bool on) { setmaximised(on); }
  // The material window of the frame's view, made on first use and kept;
  // it is filled again whenever the frame becomes active.
  class CMaterialDlg* GetMaterialWindow(CKMView* view);
  void RefreshMaterialWindow();

 private:
  void SelectTab();
  CKMDoc* doc_;
  std::unique_ptr<class CMaterialDlg> material_;
  CKMView* materialview_ = nullptr;
};

// The folded-design window kind: its document and view live over the
// renderer in a library of their own, which hands the program their makers
// at start-up. Without them a folded file opens as a design.
struct FoldedWindowMakers {
  std::function<std::unique_ptr<CKMDoc>()> document;
  std::function<std::unique_ptr<CKMView>()> view;
  // The 3D preview command of a design view (shows or hides its preview).
  std::function<void(class CDesView*)> preview;
  // A design view's window became the active one: the preview follows it.
  std::function<void(class CDesView*)> previewfollow;
  // Whether the design's 3D preview shows (the check of its command).
  std::function<bool()> previewshown;
  // The rendering engine options (the main frame's command for every view).
  std::function<void(qb::desk::Window*)> renderingoptions;
};
void SetFoldedWindowMakers(FoldedWindowMakers makers);
const FoldedWindowMakers& GetFoldedWindowMakers();
bool FoldedWindowsInstalled();
// The menu resource a document's window shows: 129 for a folded design,
// 426 for a layout, 730 for a counter sheet, 130 for any other design.
uint32_t MenuOfDocument(const CKMDoc* doc, bool folded);

class CDesignWindow {
 public:
  CDesignWindow();
  // With folded (and the makers installed) the window holds a folded
  // document in its 3D view, under the 3D menus.
  explicit CDesignWindow(bool folded);
  // A window of the given document's kind (a layout, a counter sheet).
  explicit CDesignWindow(std::unique_ptr<CKMDoc> doc);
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
  bool folded_ = false;
  std::unique_ptr<CKMDoc> doc_;
  std::unique_ptr<CChildFrame> child_;
  std::unique_ptr<CKMView> view_;
};
