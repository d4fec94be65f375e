// The live 3D picture of the design being edited in a design view: a
// window of the view's own with a 3D document of its own, rebuilt by its
// Update button once the design has changed.
#pragma once

#include <memory>
#include <string>

#include "platform/base/windowhost.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class C3DDoc;
class C3DView;
class CDesView;
class CKMDoc;
struct zview_tag;

constexpr uint32_t kDlgPreview3D = 12815;
constexpr uint32_t kMsgDesignChanged = 1232;
constexpr uint32_t kCmd3DPreview = 26113;

// A label that opens its address with the desktop's handler when clicked.
class CLinkLabel : public qb::desk::Static {
 public:
  void SetAddress(const std::string& address) { address_ = address; }
  void SetText(const std::string& text) { settext(text); }
  const std::string& Address() const { return address_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  std::string address_;
};

class C3DPreviewDlg : public qb::desk::Dialog {
 public:
  C3DPreviewDlg(CKMDoc* design, zview_tag* designview, qb::desk::Window* parent);
  ~C3DPreviewDlg() override;
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  void OnSize(int cx, int cy);
  void OnUpdateButton();
  // The Update button follows the design's undo count.
  void OnDesignChanged();
  // With refresh the design is added again into the picture.
  void Rebuild(bool refresh);
  // The picture replaced by a centred message.
  void ShowMessage(const std::string& text);
  void OnClose();

  C3DView* View() const { return view_.get(); }
  C3DDoc* Document3D() const { return doc3d_.get(); }
  bool ViewReady() const { return viewready_; }
  bool UpdateEnabled() const;
  std::string MessageText() const { return getdlgitemtext(7830); }
  bool MessageShown() const;
  bool PictureShown() const;
  int BottomBand() const { return bottomband_; }

 private:
  CKMDoc* design_;
  zview_tag* designview_;
  qb::desk::Window* parent_;
  std::unique_ptr<qb::desk::Window> frame_;
  std::unique_ptr<C3DDoc> doc3d_;
  std::unique_ptr<C3DView> view_;
  CLinkLabel link_;
  bool viewready_ = false;
  int bottomband_ = 25;
  int undocount_ = 0;
  int buttonright_ = 0, buttonbottom_ = 0;
};

// ---- where the preview windows go, one place for all of them
void RememberPreviewPlacement(qb::desk::Window* window);
void HidePreview(qb::desk::Window* window);
void ShowPreview(qb::desk::Window* window);
// The placement read once from the options, and written back with the
// shown state.
void LoadPreviewPlacement();
bool SavePreviewPlacement(bool shown);
bool PreviewShownFlag();
qb::winrect PreviewPlacement();
void SetPreviewPlacementForTests(const qb::winrect& place, bool shown);

// A design without items of the design's line kinds over 0.005 across.
bool IsDesignEmpty(CKMDoc* design);

// The design view's 3D preview command: made and filled on first use,
// then hidden and shown in turn.
void Run3DPreview(CDesView* view);
// A design view became active: while the preview is shown it moves to
// this design (the other design's preview hidden).
void PreviewFollowsActiveDesign(CDesView* view);
// The preview the program shows now (null when none was shown).
C3DPreviewDlg* CurrentPreview();
