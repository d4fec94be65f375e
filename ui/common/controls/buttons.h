// Buttons of the pages and bars: a flat split button whose right part is a
// drop target of its own, bitmap buttons that keep their pushed look when
// the focus goes, and an icon button with its picture from a PNG resource,
// a tool tip and a frame while the pointer is over it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

class CSplitButton : public qb::desk::Button {
 public:
  // The main icon from an image resource (0 none); its size is the image's.
  void SetIcon(uint32_t imageid);
  // The drop part's mark (image 12479) shown or not.
  void ShowDropIcon(bool show);
  bool HasDropIcon() const { return dropwidth_ > 0; }
  int IconWidth() const { return iconwidth_; }
  // The drop part in client pixels (empty without a drop mark).
  qb::winrect DropRect() const;
  // Called with the drop part's bottom-left corner on the screen when the
  // left button goes down on it; nothing here.
  virtual void OnDropDown(qb::winpoint screen) { (void)screen; }
  bool IsHovered() const { return hover_; }
  // The hot, focused and normal backgrounds, all one colour.
  void SetBackgroundColor(qb::colorref colour);
  qb::colorref BackgroundColor() const { return background_; }
  bool HasBackgroundColor() const { return hasbackground_; }
  // Flat: the border shows only while pushed or under the pointer.
  bool IsFlat() const { return flat_; }
  uint32_t DropIcon() const { return dropwidth_ > 0 ? 12479u : 0u; }
  int DropIconWidth() const { return dropwidth_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void drawnbyitself();

  qb::colorref background_ = 0;
  bool hasbackground_ = false;
  bool flat_ = true;
  uint32_t icon_ = 0;
  int iconwidth_ = 0, iconheight_ = 0;
  int dropwidth_ = 0, dropheight_ = 0;
  bool hover_ = false;
};

// A bitmap button that ignores the loss of the keyboard focus.
class CNoKillFocusButton : public qb::desk::Button {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};
// Its owner keeps the pushed state (SetPushed).
class CToggleButton : public CNoKillFocusButton {
 public:
  void SetPushed(bool on);
  bool IsPushed() const { return getstate(); }
};

// The bold and italic buttons of a text style as pictures (up, pushed,
// greyed), each as large as its picture; a control not yet taken over is
// taken over first. False when the control or a picture is missing.
bool AttachStyleButton(CNoKillFocusButton& button, uint32_t id, qb::desk::Window* parent, bool italic);
// A style button's check and its pushed look together: the pushed picture
// is what tells the user the style is on.
void ShowStylePushed(qb::desk::Button* button, bool on);

// The "f(x)" button of the expression fields, as its picture.
class CEditExpTreeBut : public qb::desk::Button {
 public:
  // Up (and focused), pushed and disabled pictures, 29 x 21; false when
  // the up picture is missing.
  bool LoadExpressionBitmaps();
};

class CPngButton : public qb::desk::Button {
 public:
  // False (and no picture) when the resource is missing.
  bool LoadPng(uint32_t imageid);
  // The icon's size plus 6 each way; nothing without a picture.
  void SizeToIcon();
  void SetToolTipText(const std::string& text);
  const std::string& ToolTipText() const { return tip_; }
  int IconWidth() const { return width_; }
  int IconHeight() const { return height_; }
  bool IsHovered() const { return hover_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool hover_ = false;
  int width_ = -1, height_ = -1;
  std::string tip_;
};
