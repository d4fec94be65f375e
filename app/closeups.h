// Close-up windows: small floating magnifiers over a view that draw its
// document at a larger scale around a chosen point, through the view's
// core document and core view. The view keeps them in a list and closes
// them with itself; each window deletes itself once it is gone.
#pragma once

#include "app/gwnd.h"
#include "platform/qt/window.h"

class CCadView;
class CKMView;

constexpr int kCloseUpOptionsCommand = 26118;
constexpr int kCloseUpDynamicCommand = 26119;

class CZoomWnd : public qb::desk::Window, public CGWnd {
 public:
  // A close-up of the kind (1 a plain middle click, 2 with Ctrl) centred
  // on the owner's client point (x, y); the factor is multiplied by the
  // kind's zoom setting with scale. Null when the window cannot be made.
  // The owner adds it to its list.
  static CZoomWnd* Create(CCadView* owner, int x, int y, int kind, float factor, bool scale);

  CKMView* GetView() override { return owner_; }
  CCadView* GetCadView() override;
  qb::desk::Window* GetWindow() override { return exists() ? this : nullptr; }
  zdoc_tag* GetZDoc() override;
  zview_tag* GetZView() override;
  bool IsCloseUp() override { return true; }

  int IsDynamic() const { return dynamic_; }
  float GetZoom() const { return zoom_; }
  int GetReplaceSetting() const { return replace_; }
  // A factor of -1 keeps the scale; the point under the client centre
  // stays there. Only while the owner is the active view.
  void SetSizeAndZoom(int width, int height, float factor);
  // The zoom divided by the close-up zoom-out setting.
  void ZoomOut();
  void Repaint();
  // The window's menu: "选项" and "动态的" (checked while dynamic), each
  // sent as the window's system command.
  void ShowWindowMenu();
  // A click at the client point (x, y) as a middle click: a close-up of the
  // click's kind and this one's zoom, which replaces this one when dynamic.
  void MiddleClick(uint32_t flags, int x, int y);

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  void postncdestroy() override { delete this; }

 private:
  explicit CZoomWnd(CKMView* owner) : owner_(owner) {}
  ~CZoomWnd() override = default;
  // The world point drawn at the client centre.
  void centreon(const CCoord& world);
  bool owneractive() const;
  // The owner's close-up options dialog goes.
  void closeoptions();
  // The owner takes input: active, its view active and its layer open.
  bool owneraccepts() const;
  // A client point of the close-up as the owner's client point.
  qb::winpoint toowner(int x, int y);
  intptr_t OnInput(uint32_t message, uintptr_t wparam, intptr_t lparam);

  CKMView* owner_;
  int lastx_ = 0, lasty_ = 0, lastwidth_ = 0, lastheight_ = 0;
  float zoom_ = 1.0f;
  int replace_ = 0;
  int dynamic_ = 1;
  int middlex_ = 0, middley_ = 0;
  bool middle_ = false;
  bool placing_ = false;  // being put in place at creation
};
