// A child window that shows a whole document scaled to fit, without tools
// and without pointer input (the base of print previews).
#pragma once

#include "app/gwnd.h"
#include "core/model/view.h"
#include "platform/qt/window.h"

class CKMDoc;
class CKMView;

class CKMPlotWnd : public qb::desk::Window, public CGWnd {
 public:
  CKMPlotWnd();
  ~CKMPlotWnd() override;

  // ---- CGWnd
  CKMView* GetView() override { return nullptr; }
  CCadView* GetCadView() override { return nullptr; }
  qb::desk::Window* GetWindow() override { return exists() ? this : nullptr; }
  zdoc_tag* GetZDoc() override;
  zview_tag* GetZView() override { return &coreview_; }
  bool IsCloseUp() override { return false; }

  // The document shown (null: nothing), its core view copied from source
  // when given, else bound to the document; then fitted.
  virtual void SetDocument(CKMDoc* document, bool withselection, CKMView* source);
  // While blank only the background shows; the next paint after it fits.
  virtual void SetBlank(bool blank);
  virtual bool FitToWindow();
  virtual void DrawPlot();

  bool Fitted() const { return fitted_; }
  bool Blank() const { return blank_; }
  void SetFaceBackground(bool on) { face_ = on; }
  void SetPreview(bool on) { preview_ = on; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CKMDoc* document_ = nullptr;
  zview_tag coreview_{};
  bool fitted_ = false;
  bool blank_ = false;
  bool face_ = false;
  bool preview_ = false;
};
