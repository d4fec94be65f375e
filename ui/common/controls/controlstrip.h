// The tools' control strips in the main frame, the controls on them that
// report the pointer for the strip's hint, the child dialogs that pages
// place at one of their items, and a vertical splitter bar dragged sideways
// within limits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window.h"

class CCadView;

// The strip's window id inside its host.
constexpr uint32_t kControlStripId = 1770;
// To the splitter's parent after a drag: wparam the bar's centre x in the
// parent's client area, lparam 0.
constexpr uint32_t kMsgSplitterMoved = 0x478;

// The base of every tool's strip: it makes itself inside the host the
// frame names, lets the subclass build its controls, ends at the width the
// subclass set and shows the hint text of the control under the pointer in
// the frame's message area.
class CControlsWindow : public qb::desk::Window {
 public:
  static constexpr int kMaxHints = 20;

  // The string-table text of the control id when that control of the strip
  // is visible and x lies within its left and right edges (y is not
  // looked at).
  virtual bool GetHintText(uint32_t id, int x, int y, std::string* text);
  // The build and update steps of the subclasses; 0 here.
  virtual int BuildControlsWithArg(qb::desk::Window* host, intptr_t arg);
  virtual int BuildControls(qb::desk::Window* host);
  virtual int UpdateControls(qb::desk::Window* host, intptr_t arg);
  // Makes the strip over the host's rectangle and builds it: 1 without a
  // host, 0 when the window cannot be made, else the build's result. A set
  // strip width trims the strip when the build answered non-zero; unset,
  // it becomes the host's right edge.
  virtual int CreateInHostWithArg(qb::desk::Window* host, intptr_t arg);
  virtual int CreateInHost(qb::desk::Window* host);
  // False when the update answered 0; the strip then keeps its size.
  virtual bool UpdateInHost(qb::desk::Window* host, intptr_t arg);
  // Makes and builds the strip, then fits it to the strip width at the
  // host's top-left and height. True without a host.
  virtual bool CreateAndFit(qb::desk::Window* host);
  virtual void SetView(CCadView* view) { view_ = view; }
  // With the focus in a value edit whose modal keypad was taken, its whole
  // text selected and the focus given back; the window that had the focus,
  // or null when nothing was done.
  virtual qb::desk::Window* FocusValueEdit();

  // The first registered control that answers gives the text (empty when
  // none does); a bound view shows it.
  void ShowHintAt(int x, int y);
  // The text the last pointer move gave.
  const std::string& LastHint() const { return lasthint_; }
  // False when the strip already holds the most hint ids.
  bool AddHintId(uint32_t id);
  int HintCount() const { return hintcount_; }
  void SetStripWidth(int width) { stripwidth_ = width; }
  int StripWidth() const { return stripwidth_; }
  CCadView* GetView() const { return view_; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  int createin(qb::desk::Window* host, bool witharg, intptr_t arg);
  void fit(qb::desk::Window* host);

  CCadView* view_ = nullptr;
  uint32_t hintids_[kMaxHints] = {};
  int hintcount_ = 0;
  int stripwidth_ = 0;
  std::string lasthint_;
};

// A pointer move over a strip control goes to the strip's hint in the
// strip's coordinates; the control then behaves as usual.
void RouteMoveToStrip(qb::desk::Window* control, intptr_t lparam);

class CCtlButton : public qb::desk::Button {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};
class CCtlStatic : public qb::desk::Static {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};
class CCtlBitmapButton : public qb::desk::Button {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};
// Its pushed state survives focus changes.
class CCtlBitmapNoKillFocus : public CCtlBitmapButton {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};
// The key flags of its last button release are kept for its owner.
class CSelectAllButton : public CCtlBitmapButton {
 public:
  uint32_t ReleaseFlags() const { return releaseflags_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  uint32_t releaseflags_ = 0;
};
// While the pointer moves over it, the main frame's message line shows its
// text for the application's unit system.
class CCtlBitmapNoKillFocusWithMsg : public CCtlBitmapNoKillFocus {
 public:
  void SetTexts(const std::string& metric, const std::string& inch) {
    metric_ = metric;
    inch_ = inch;
  }
  const std::string& CurrentText() const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  std::string metric_, inch_;
};

// A group of controls that a page or dialog embeds as a modeless child.
class CCtrlGroupDlg : public qb::desk::Dialog {
 public:
  CCtrlGroupDlg(uint32_t templateid, qb::desk::Window* parent) : qb::desk::Dialog(templateid), parent_(parent) {}
  // Made as a modeless child of the parent given at construction.
  bool CreateGroup() { return createmodeless(parent_); }
  // Moves the group, keeping its size, so that its top-left lies at the
  // parent's item's top-left plus (dx, dy). False without that item.
  bool PlaceAtItem(uint32_t item, int dx, int dy);
  qb::desk::Window* GroupParent() const { return parent_; }

 private:
  qb::desk::Window* parent_;
};

// A vertical bar dragged sideways; its centre stays between the left limit
// and the right margin of the parent's client area, drawn meanwhile as a
// dithered XOR frame on the parent.
class CVerSplitter : public qb::desk::Button {
 public:
  void SetLimits(int left, int rightmargin) {
    leftlimit_ = left;
    rightmargin_ = rightmargin;
  }
  bool IsDragging() const { return dragging_; }
  // The tracked rectangle in the parent's client area.
  const qb::winrect& TrackRect() const { return track_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  // The bar's rectangle shifted to the point (own client coordinates),
  // its centre kept within the limits of this drag.
  qb::winrect trackfor(qb::winpoint own) const;
  qb::winrect inparent() const;
  void drawtrack(const qb::winrect& r);

  bool dragging_ = false;
  qb::winrect track_{};
  qb::winrect start_{};
  qb::winpoint startpoint_{};
  int lowest_ = 0, highest_ = 0;
  int leftlimit_ = 0, rightmargin_ = 0;
};

// The one-pixel dithered XOR frame of a dragged rectangle; drawing it twice
// leaves the surface as it was.
void DrawDragFrame(qb::DeviceContext& dc, const qb::winrect& r);
