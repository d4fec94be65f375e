// The measure tool: reads lines, arcs, construction lines and points off the
// design without changing it. Hovering shows the values beside the cursor;
// a click pins them in a small window. In its attributes mode it shows the
// rule type, pointage, subtype and bridges of a rule line instead.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/viewtools.h"
#include "core/geom/geomtypes.h"
#include "defaults/catalogue/catalogtables.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "tools/freepoint.h"

class CKMView;

// Six rows of values (empty rows are not shown) and the kind: 0 line,
// 1 arc, 2 construction line, 3 construction circle, 4 point, 5 vector.
struct MeasureRows {
  int kind = 0;
  std::array<std::string, 6> values;
};
// Degrees of an angle in radians (negative angles a full turn up), in the
// current unit format's places.
std::string MeasureAngleText(float radians);
// A world length in the document's units.
std::string MeasureLengthText(float world, float unit);
MeasureRows MeasureLine(CCoord start, CCoord end, float unit);
MeasureRows MeasureArc(const zgeomline& arc, float unit);
MeasureRows MeasureConLine(CCoord vector);
MeasureRows MeasureConCircle(float radius, float unit);
// From the first point to the second; a point measured from the origin
// when the two coincide within 0.005.
MeasureRows MeasureVector(CCoord from, CCoord to, float unit);
// The caption of a row of a kind.
std::string MeasureCaption(int row, int kind);
// The title of a pinned window of a kind.
std::string MeasureTitle(int kind);

// Where the hover box of a width and height goes beside the cursor (window
// pixels): right of and below it, or on the other side of the cursor
// where it would leave the client area.
qb::winrect MeasureBoxPlace(int x, int y, int width, int height, const qb::winrect& client);
// The band from the first point to the cursor around the box: the pieces
// outside it (the whole band when it does not cross two of its sides).
std::vector<std::pair<CCoord, CCoord>> BandAroundBox(CCoord from, CCoord to, const qb::winrect& box);

// Widths grouped as the attributes show them: widths within 0.005 count as
// one, in the order of their first member; each entry the width text and
// its count ("x3", empty below 2).
std::vector<std::pair<std::string, std::string>> GroupWidths(const std::vector<float>& widths, float unit);
// A bridge width in the attributes: divided by 25.4 in inch designs.
std::string BridgeWidthText(float width, float unit);
// The bridge lists of a line's attributes as rows of caption and value:
// the bridge widths, the nick widths and, for a crease rule whose first or
// last nick reaches over its end, those nicks as crease returns.
struct zbridgedata;
std::vector<std::pair<std::string, std::string>> BridgeRows(const zbridgedata& bridges, bool crease, float length,
                                                            float unit);
// The subtype of the attributes: its number and, when one of the two
// tables (the second asked first) names it, the name.
std::string SubtypeText(int code, const CSubtypeCatalog* two, const CSubtypeCatalog* one);

// Where a pinned window of a width and height goes for its anchor (screen
// pixels): 5 pixels right of and below it, moved back inside the main
// window's client area when one is given; otherwise kept on the desktop
// by going 5 pixels left of and above the anchor instead.
qb::winpoint PinnedPlace(qb::winpoint anchor, int width, int height, const qb::winrect* mainclient,
                         const qb::winrect& desktop);

// A pinned measurement or attribute list: rows of caption and value, and
// separated lists below.
class CMeasureDlg : public qb::desk::Dialog {
 public:
  CMeasureDlg(uint32_t templateid, std::string title, std::vector<std::pair<std::string, std::string>> rows,
              qb::winpoint anchor, qb::desk::Window* owner);
  bool oninitdialog() override;
  void oncancel() override;
  const std::vector<std::pair<std::string, std::string>>& Rows() const { return rows_; }
  const std::string& Title() const { return title_; }
  // Closed by the user, or gone with its owner.
  bool Closed() const { return closed_ || !exists(); }

 private:
  uint32_t templateid_;
  std::string title_;
  std::vector<std::pair<std::string, std::string>> rows_;
  std::vector<std::unique_ptr<qb::desk::Static>> statics_;
  qb::winpoint anchor_;
  qb::desk::Window* owner_;
  bool closed_ = false;
};

// The pinned windows of a view: at most 100 of each kind.
std::vector<CMeasureDlg*> PinnedWindows(CKMView* view, bool attributes);
void CloseAllPinned(CKMView* view);

class CMeasureTool;

class CMeasureControls : public qb::desk::Window {
 public:
  bool Create(qb::desk::Window* parent, CMeasureTool* tool);
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int Mode() const { return mode_; }
  void SetMode(int mode);
  // The radio buttons "测量" and "属性", then the two push buttons.
  qb::desk::Button& ButtonAt(int index) { return buttons_[index]; }

 private:
  CMeasureTool* tool_ = nullptr;
  qb::desk::Button buttons_[4];
  int mode_ = 0;
};

class CMeasureTool : public CFreePointPick<CDragTool> {
 public:
  CMeasureTool() : CFreePointPick<CDragTool>(25603, 0) {}
  ~CMeasureTool() override;
  int GetId() const override { return 25603; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return finished_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return true; }
  bool IsSnapOn() override { return false; }
  void Stop() override;
  // The arrow over its own view: the tool reads, it draws nothing.
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void SetWindow(CGWnd* window) override;
  void ResetAlignMode() override { SetAlignMode(1536); }
  // Ctrl keeps the hovered item's marks away.
  uint32_t GetMarkerFlags() const override { return CFreePointPick<CDragTool>::GetMarkerFlags() | (ctrl_ ? 1u : 0u); }
  bool EndPickStep() override;
  void OnPointMoved() override {}
  // The box shown in a closing window goes with it; the pinned windows
  // stay (they go with their view).
  void OnViewClosing(CGWnd* window) override;

  void SetState(int state);
  void SetMode(int mode);
  void Finish() { finished_ = true; }
  int State() const { return state_; }
  int Mode() const { return mode_; }
  // What the hover found: -1 nothing, else the class of the item.
  int HoverClass() const { return hoverclass_; }
  const std::vector<std::pair<std::string, std::string>>& HoverRows() const { return hover_; }
  CMeasureControls& Controls() { return controls_; }
  // The hover box on the window (window pixels); empty when none shows.
  bool BoxShown() const { return boxsaved_ != nullptr; }
  const qb::winrect& BoxRect() const { return boxrect_; }

 private:
  void Pin(const MeasureRows& rows);
  void PinAttributes(CCoord at);
  std::vector<std::pair<std::string, std::string>> AttributeRows(const std::string& itemtext, const zitem* item,
                                                               int* kind);
  std::vector<std::pair<std::string, std::string>> RowsOf(const MeasureRows& rows) const;
  float Unit() const;
  // The hover rows in a box beside the cursor, painted over the picture
  // with what was under it kept; erasing puts that back.
  void ShowBox(CCoord device);
  void EraseBox();
  int state_ = 0;
  CCoord first_, second_;
  int mode_ = 0;
  bool finished_ = false;
  int hoverclass_ = -1;
  std::vector<std::pair<std::string, std::string>> hover_;
  std::unique_ptr<qb::DeviceContext> boxsaved_;
  qb::winrect boxrect_{};
  CMeasureControls controls_;
  // The subtype names of the two option sources; the first is dropped
  // when it cannot be read.
  std::unique_ptr<CSubtypeCatalog> sourceone_;
  std::unique_ptr<CSubtypeCatalog> sourcetwo_;
};
