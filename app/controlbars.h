// The main frame's control bars: the table of the twelve application tool
// bars, the bars themselves (buttons drawn from PNG strips, fly-out groups
// whose palette opens when a button is held), the palette, and the named
// bar layouts kept in memory and written to the user's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/winmsg.h"
#include "platform/qt/window.h"

constexpr int kBarCount = 12;
constexpr int kBarView = 25401;
constexpr int kBarStage = 25410;
constexpr int kBarFoldTo3D = 25441;
// How long a group button is held before its palette opens, and how often
// a held group button wakes the frame's idle poll that opens it.
constexpr uint32_t kFlyOutDelay = 200;
constexpr uint32_t kFlyOutWake = 50;
constexpr uint32_t kButtonFace = 0xF0F0F0;
constexpr uint32_t kHoverColour = 39935;

// The bar of a table index (the View bar outside 0 to 11) and back (6 for
// a bar outside the table).
int BarIdOfIndex(int index);
int BarIndexOfId(int id);
// The PNG strip of a bar (0: none).
uint32_t BarStripImage(int barid);
// The groups of a table bar as the frame makes it: each group's commands,
// the first one shown.
std::vector<std::vector<uint32_t>> BarGroups(int index);

// Bars put in columns from (left, top) down the available height, in the
// order given by their heights: a column takes bars while they fit, each
// after the first starting 2 pixels above the bottom of the one before;
// the next column starts one column width to the right. The number of
// columns (0 without bars).
int LayoutColumns(int left, int top, int available, int columnwidth, const std::vector<int>& heights,
                  std::vector<qb::winrect>* rects);

// Where a bar is: docked on a side (top, bottom, left, right) in a row at
// an offset along it, or floating at a screen point.
enum class DockSide : int { top = 0, bottom = 1, left = 2, right = 3, floating = 4 };

// One bar's record of a layout.
struct DockRecord {
  int id = 0;
  bool visible = true;
  DockSide side = DockSide::top;
  int row = 0;
  int offset = 0;
  int x = 0, y = 0;  // floating position
};
// "id visible side row offset x y"; false for anything else (nothing set).
std::string DockRecordText(const DockRecord& r);
bool ParseDockRecord(const std::string& text, DockRecord* out);

// Named layouts: each name once, the latest at the end; written to the
// settings only on a flush and only while changed since the last one.
class CDockStore {
 public:
  void Save(const std::string& name, std::vector<DockRecord> records);
  const std::vector<DockRecord>* Find(const std::string& name) const;
  // Writes every changed entry; the number written.
  int Flush(const std::function<void(const std::string&, const std::vector<DockRecord>&)>& write);
  std::vector<std::string> Names() const;

 private:
  struct entry {
    std::string name;
    std::vector<DockRecord> records;
    bool dirty = true;
  };
  std::vector<entry> entries_;
};

// The settings key of a layout name and the layout read from it (records
// that do not read are left out; an empty list when there is none).
std::string LayoutKey(const std::string& name);
void WriteLayout(const std::string& name, const std::vector<DockRecord>& records);
std::vector<DockRecord> ReadLayout(const std::string& name);

class CToolBarButtons;

// A tool bar that draws its own buttons; groups of several commands share
// one button that shows the group's current command and a corner mark.
class CFlyOutToolBar : public qb::desk::Window {
 public:
  CFlyOutToolBar();
  ~CFlyOutToolBar() override;
  // A child of the frame with the bar id as control id; a stage bar has no
  // fly-outs.
  bool CreateBar(qb::desk::Window* frame, int barid, std::vector<std::vector<uint32_t>> groups, bool stagebar = false);
  int BarId() const { return barid_; }

  size_t GroupCount() const { return groups_.size(); }
  const std::vector<uint32_t>& Group(size_t g) const { return groups_[g]; }
  uint32_t ShownId(size_t g) const { return shown_[g]; }
  void SetShownId(size_t g, uint32_t id);
  bool HasFlyOut(size_t g) const;
  // The group holding the command, -1 for none.
  int GroupOfCommand(uint32_t command) const;
  // The command's frame in the strip, -1 when absent.
  int ImageOfCommand(uint32_t command) const;
  // A button that shows a state draws the frame that many cells after its
  // own (kept only while the strip has that cell); 0 its own.
  void SetImageShift(uint32_t command, int shift);
  int ImageShift(uint32_t command) const;
  // The group button under a client point, -1 for none.
  int ButtonAt(int x, int y) const;
  // A button held down by the program (a dialog of its own open): it
  // draws as pressed until its state is 0 again.
  static constexpr uint8_t kButtonChecked = 1;
  void SetButtonState(uint32_t command, uint8_t state);
  uint8_t ButtonState(uint32_t command) const;
  // The update pass of the shown commands along the target's route: a
  // command nothing takes, or one its handler disables, draws grey and
  // ignores clicks; a checked one (the current tool) draws sunk in. The bar
  // is redrawn only when some button's state changed.
  void UpdateButtons(qb::desk::CommandTarget* target);
  bool IsButtonEnabled(size_t g) const { return g >= disabled_.size() || !disabled_[g]; }
  bool IsButtonChecked(size_t g) const { return g < checked_.size() && checked_[g]; }
  // The button the pointer lights (-1 none).
  int LitButton() const { return hot_; }
  qb::winrect ButtonRect(size_t g) const;
  // The place a group takes along a horizontal bar (at least a button's).
  void SetGroupSpan(size_t g, int width);
  int ButtonWidth() const { return buttonwidth_; }
  int ButtonHeight() const { return buttonheight_; }
  bool Vertical() const { return side_ == DockSide::left || side_ == DockSide::right; }
  // The size the bar takes docked horizontally or vertically.
  qb::winpoint BarSize(bool vertical) const;

  qb::colorref GetBackground() const { return background_; }
  // True exactly when the background changed.
  bool SetColours(qb::colorref background, qb::colorref hover, bool gradient);
  qb::colorref Hover() const { return hover_; }
  bool Gradient() const { return gradient_; }

  DockSide Side() const { return side_; }
  void SetDock(DockSide side, int row, int offset) { side_ = side, row_ = row, offset_ = offset; }
  int Row() const { return row_; }
  int Offset() const { return offset_; }
  // Where the last layout put the docked bar along its row (its offset,
  // or further on when the bars before it needed the room).
  int PlacedAlong() const { return placed_; }
  void SetPlacedAlong(int along) { placed_ = along; }
  qb::winpoint FloatPoint() const { return floatpoint_; }
  void SetFloatPoint(qb::winpoint p) { floatpoint_ = p; }

  // The palette of the held group (null while none is open).
  CToolBarButtons* Palette() const { return palette_; }
  // The group whose button the mouse holds down with the pointer still on
  // it (a screen point), -1 for none.
  int PressedGroupButton(qb::winpoint screen) const;
  // The frame's idle poll drives the palettes: the press it is timing,
  // the palette it opened for a group (null for a group of one) and the
  // one it closes.
  struct FlyOutPress {
    uint32_t pressedid = 0;   // the command of the held button
    uint32_t presstime = 0;   // when the poll first saw it held
    bool pressed = false;     // a held press is being timed
    bool spent = false;       // this press has had its chance to open a palette
    bool paletteopen = false;
  };
  FlyOutPress& Press() { return press_; }
  CToolBarButtons* OpenPalette(size_t group);
  void ClosePalette() { closepalette(); }
  // Every group button but the given one back to plain.
  void ResetOtherButtons(size_t group);
  // Runs a command as a click on the bar does (through the sink when one
  // is set).
  void RunCommand(uint32_t command) { run(command); }
  // Where the palette goes: 1 right of the button, 2 left, 3 below, 4 above.
  int PaletteLayout() const;
  // The command a click on the group runs (a tool, or a command posted to
  // the frame); tests replace it.
  std::function<void(uint32_t)>& CommandSink() { return sink_; }

  // The tip of a command of the bar: its tip text and, when the chosen
  // design profile gives it a key, that key in parentheses; "" for a
  // command the bar lacks.
  virtual std::string ToolTipText(uint32_t command) const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // State 0 normal, 1 hot, 2 disabled. A hot image over a gradient is
  // blended with the gradient of the rectangle it is drawn in.
  void DrawButtonImage(qb::DeviceContext* dc, uint32_t command, int x, int y, int state,
                       const qb::winrect* gradient = nullptr) const;
  // A lit button in rectangle r, its image at (x, y): the gradient over the
  // whole rectangle, else the hover colour 2 pixels inside it.
  void DrawHotButton(qb::DeviceContext* dc, uint32_t command, const qb::winrect& r, int x, int y) const;
  // A frame of the bar's picture strip by its place (not by command), over
  // a plain colour; nothing for a frame the strip does not have.
  void DrawStripFrame(qb::DeviceContext* dc, int frame, int x, int y, qb::colorref base) const;
  // The hot gradient's colour at a row of a rectangle: the hover colour at
  // the top and bottom edges, the background at half height.
  qb::colorref GradientAt(const qb::winrect& r, int y) const;

 private:
  void paint();
  void closepalette();
  void run(uint32_t command);

  int barid_ = 0;
  bool stagebar_ = false;
  std::vector<std::vector<uint32_t>> groups_;
  std::vector<uint32_t> shown_;
  std::vector<uint32_t> items_;
  int buttonwidth_ = 30, buttonheight_ = 30;
  qb::colorref background_ = kButtonFace, hover_ = kHoverColour;
  std::vector<int> extra_;  // pixels a group takes beyond a button along the bar
  std::vector<std::pair<uint32_t, int>> shifts_;
  std::vector<std::pair<uint32_t, uint8_t>> states_;
  std::vector<bool> disabled_, checked_;
  bool gradient_ = false;
  DockSide side_ = DockSide::top;
  int row_ = 0, offset_ = 0;
  qb::winpoint floatpoint_{};
  int placed_ = 0;
  int pressed_ = -1, hot_ = -1;
  FlyOutPress press_;
  CToolBarButtons* palette_ = nullptr;
  std::function<void(uint32_t)> sink_;
  std::shared_ptr<void> strip_;
};

// The palette of a group: the group's buttons in a row or a column beside
// the held button.
class CToolBarButtons : public qb::desk::Window {
 public:
  // Null for a group of one button (no palette).
  static CToolBarButtons* Open(CFlyOutToolBar* bar, size_t group);
  int Layout() const { return layout_; }
  size_t Cells() const { return bar_->Group(group_).size(); }
  // The cell under a point of the palette's client area, -1 for none.
  int CellAt(int x, int y) const;
  // The hot cell: its command's tip over the palette and its prompt in the
  // main frame's status bar.
  void SetHotButton(int cell);
  int HotButton() const { return hot_; }
  const std::string& TipText() const { return tip_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  void postncdestroy() override { delete this; }

 private:
  CToolBarButtons(CFlyOutToolBar* bar, size_t group) : bar_(bar), group_(group) {}
  ~CToolBarButtons() override;
  CFlyOutToolBar* bar_;
  size_t group_;
  int layout_ = 3;
  int hot_ = -1;
  std::string tip_;
};
