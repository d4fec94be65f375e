// A list whose lines each show a square icon cell that works as a check
// box, followed by a text: the tool bar dialogs list one tool bar a line,
// its first button image, its name and whether it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "platform/qt/ownerlists.h"

// To the parent (wparam the list's handle): every check set (lparam the
// value), and one line's check changed by the user (lparam 0).
enum : uint32_t { kMsgAllChecksSet = 0x4C4, kMsgCheckChanged = 0x4C5 };

class CIconCheckList : public qb::desk::OwnerDrawListBox {
 public:
  int AddItem(const std::string& text, uint32_t toolbarid, qb::colorref background, bool checked);
  // Disabling also unchecks the line.
  void SetEnabled(int line, bool enabled);
  // Lines outside the list raise std::out_of_range.
  int GetCheck(int line) const;
  int IsEnabled(int line) const;
  void SetAllChecks(int value);
  // The picture of a line's icon cell (its tool bar's first button), drawn
  // centred in the cell over the line's colour; none leaves the cell plain.
  void SetLineImage(int line, const QImage& image);
  void SetClickable(bool on) { clickable_ = on; }
  bool IsClickable() const { return clickable_; }
  void SetIconSize(int width, int height) {
    iconwidth_ = width;
    iconheight_ = height;
  }
  int CellWidth() const { return iconwidth_ + (clickable_ ? 4 : 0); }
  int CellHeight() const { return iconheight_ + (clickable_ ? 4 : 0); }
  qb::winrect IconRect(int line) const { return line >= 0 && line < Count() ? icons_[static_cast<size_t>(line)] : qb::winrect{}; }
  uint32_t ToolbarId(int line) const { return ids_.at(static_cast<size_t>(line)); }
  // Draws the picture of a line's tool bar into its icon cell (top-left of
  // the picture, over the line's colour); none set, the cells stay plain.
  using ImageDrawer = std::function<void(qb::DeviceContext* dc, uint32_t toolbarid, int x, int y, qb::colorref back)>;
  void SetImageDrawer(ImageDrawer drawer) { drawer_ = std::move(drawer); }
  int Count() const { return static_cast<int>(texts_.size()); }
  void SetIconRect(int line, qb::winpoint topleft);
  void RecalcIconRects();
  // Page Down: the current line to the top and the selection to the last
  // line that fits on the page (the next line when none more fits); false
  // without a current line or on the last one.
  bool PageDown();

  void drawitem(qb::desk::listdrawitem& item) override;
  // A line as high as its text wrapped beside the cell needs (at least the
  // cell), cut to whole text lines below 256 pixels.
  int measureitem(int index) const override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void toggle(int line);
  int lineat(qb::winpoint p) const;

  std::vector<std::string> texts_;
  std::vector<qb::winrect> textrects_;
  std::vector<uint32_t> ids_;
  std::vector<qb::winrect> icons_;
  std::vector<qb::colorref> backgrounds_;
  std::vector<QImage> images_;
  std::vector<uint16_t> checks_;
  std::vector<uint16_t> enabled_;
  bool clickable_ = false;
  int iconwidth_ = 16, iconheight_ = 15;
  int pressed_ = -1;
  bool pressing_ = false;
  ImageDrawer drawer_;
};

// The 48 colours of the tool bar pictures.
std::vector<qb::colorref> CreateToolbarPalette();
