// The tools of the design views that pick, band and select: the drag tool
// every picking tool builds on, the zoom, pan and close-up tools that run
// above the others, and the select tools.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/toolmgr.h"
#include "app/worldtypes.h"
#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"
#include "platform/qt/controls.h"
#include "ui/common/controls/controlstrip.h"

namespace qb::desk {
class QtDC;
}

class CGWnd;
class CKMView;
class CPrompt;
struct zitem;
struct zpickresult;
struct zsnapangle;
struct ztanelem;
struct zview_tag;

// The window under a point of the view's client area: the view itself, or
// the close-up window over that point (the point then converted into the
// close-up's client area). Null without a view.
CGWnd* WindowUnderPoint(CKMView* view, int* x, int* y);

// The tool of a command id these classes make; null for other ids.
std::unique_ptr<CTool> CreateViewTool(int id);

// The 13 item-kind flags of a selection from a line filter: 0 the design
// lines (all but construction lines), 1 construction lines only, 2 both,
// 3 texts, 4 dimensions, 5 graphics.
constexpr int kKindFlags = 13;
void BuildKindFilter(uint8_t* kinds, int linefilter);

// Exclusive-or drawing on a retained picture: every figure drawn twice
// leaves the picture as it was. Coordinates are window pixels.
constexpr qb::colorref kRubberBandColour = 0xFF80FF;
constexpr qb::colorref kCentreMarkColour = 0xFFFF;
constexpr qb::colorref kGuideColour = 0x7FFF;
// Style 0 solid; 2 and 7 dotted (the gaps leave the picture alone).
// The application's band pen record gives the width, and the dashes when
// its style is the one asked for; with store the style and dashes used
// are written back into it.
void SelectRubberBandPen(qb::DeviceContext* dc, int style = 0, qb::colorref colour = kRubberBandColour,
                         bool store = false);
void RestoreBlackPen(qb::DeviceContext* dc);
void DrawBandLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style = 0);
// The closed rectangle of two opposite corners (four sides).
void DrawRectangle(qb::DeviceContext* dc, CCoord a, CCoord b, int style = 0);
// Three sides of the four corners: b, c, d and back to a.
void DrawQuadrilateral(qb::DeviceContext* dc, const CCoord* corners, int style = 0);
void DrawAngleArc(qb::DeviceContext* dc, float x, float y, float radius, float startdegrees, float sweepdegrees,
                  int style = 0);
// Always the whole circle.
void DrawCircle(qb::DeviceContext* dc, CCoord centre, float radius, int style = 0);
void DrawArcOffset(qb::DeviceContext* dc, CCoord centre, CCoord start, CCoord end, float radius, int style = 0);
void DrawBezier(qb::DeviceContext* dc, CCoord start, CCoord end, CCoord control1, CCoord control2, int style = 0);
void DrawEllipse(qb::DeviceContext* dc, CCoord corner1, CCoord corner2, int style = 0);
// The arc of the ellipse in the box from the start's ray to the end's.
void DrawArcBox(qb::DeviceContext* dc, CCoord corner1, CCoord corner2, CCoord start, CCoord end, int style = 0);
// From a toward b, stopping 10 pixels short of b (straight along an axis
// when the direction is that close to it), so an arrow or label at b
// stays clear.
void DrawShortenedLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style = 0);
// The item's geometry (world units) in the window's pixels: lines, arcs
// and Beziers; other kinds draw nothing. The list form walks the links.
void DrawItemOutline(qb::DeviceContext* dc, CGWnd* window, const zitem* item, int style = 0);
void DrawItemList(qb::DeviceContext* dc, CGWnd* window, const zitem* first, int style = 0);
// A copy of the picture's rectangle, and putting it back (which frees it).
std::unique_ptr<qb::DeviceContext> SaveBackground(qb::DeviceContext* dc, int x, int y, int cx, int cy);
void RestoreBackground(qb::DeviceContext* dc, std::unique_ptr<qb::DeviceContext> saved, int x, int y, int cx, int cy);
// A square mark: filled (2n + 1 rows) or two outlines of half-widths n
// and n - 1. The caller selects the pen.
void DrawSnapMark(qb::DeviceContext* dc, CCoord point, int size, bool filled);
// Ticks across the direction at the length before or after the point.
void DrawOverMark(qb::DeviceContext* dc, CCoord point, float angle, float length);
void DrawUnderMark(qb::DeviceContext* dc, CCoord point, float angle, float length);
// Dotted guides from edge to edge of a window of the width and height.
void DrawHorizontalGuide(qb::DeviceContext* dc, CCoord point, int width);
void DrawVerticalGuide(qb::DeviceContext* dc, CCoord point, int height);
// The lines from the view's alignment points to the aligned cursor point
// (window pixels), in the guide colour: dotted for an alignment the snap
// refused (align flag 0x200 for the x guide, 0x400 for the y one) or when
// no alignment was used this move, else solid. None without a view.
struct AlignmentGuide {
  CCoord from, to;
  bool dotted = true;
};
std::vector<AlignmentGuide> FindAlignmentGuides(zview_tag* view, CGWnd* window, CCoord cursor, int alignflags,
                                                bool used);
void DrawAlignmentGuides(qb::DeviceContext* dc, const std::vector<AlignmentGuide>& guides);
// A text (UTF-8) inverted onto the picture with its bottom at the point
// (above) or its top two pixels below it.
void DrawLabelAbove(qb::DeviceContext* dc, CCoord point, const std::string& text, qb::colorref colour = kRubberBandColour);
void DrawLabelBelow(qb::DeviceContext* dc, CCoord point, const std::string& text, qb::colorref colour = kRubberBandColour);

// ---- snapping
// The value rounded to a multiple of the step: of the two multiples
// around it the nearer, the one nearer zero on a tie.
double RoundToStep(double value, double step);
// The snap kind of a pick: from its point text when it found a point
// ("START"/"END" 5, another point 6, a coordinate 7), else from the type of
// the item (line 0, arc 1, construction line 2, construction circle 3,
// Bezier 4, text 8, dimension 9, arrow 10, image 11, file window 15; 7
// otherwise or none). arc: a line with a radius, or a construction circle.
int SnapKindOf(bool pointfound, const std::string& pointtext, int itemtype, bool arc);
// The status word of a snap kind ("" for 7, which shows the point text).
std::string SnapKindWord(int kind);
// What the status bar says of a pick on a free point: its coordinates in
// the document's unit (unit: the document's unit factor); a named point
// keeps its text.
std::string FreePointStatus(const std::string& pointtext, CCoord world, float unit);
// The text of an aligned point from the two guides' expressions.
std::string AlignedPointText(const std::string& xexpression, const std::string& yexpression);
// A pick's point stays when it is a point of an item; only coordinates
// are aligned to the guides.
inline bool IsSnappedPointText(const std::string& text) { return text.find("COORD") == std::string::npos; }

// The base of the tools that take points in a view: the window it works
// in, the cursor in pixels and world units, the band drawn with the XOR
// pen on every move and erased before the next, the usage actions, Esc.
class CDragTool : public CTool {
 public:
  CDragTool(int id, int level) : CTool(id, level) {}
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void EraseRubberBand() override;
  void ForgetRubberBand() override { drawn_ = false; }
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  // While the tool waits for its start point the click point; a blocked
  // view nothing; else the application's settings text.
  void ShowStatusPrompt() override;
  // Made current (not resumed from below a finished tool): a tool that
  // asks for a start point waits for it.
  void OnActivate() override;
  // The core's temporary extensions of the points this tool snapped to
  // are taken away; straight lines make the hint repaint everything,
  // other items add their areas.
  void ClearExtendItems(CKMPlotHint* hint) override;
  // A paint of the tool's window took away what was drawn inside it:
  // drawn again there, the next erase finds it as it left it.
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;
  // A close-up of the view was closed: when the tool worked in it, the
  // next event gives it its window again.
  void OnViewClosing(CGWnd* window) override;
  void Clear() override;

  virtual void DrawRubberBand(qb::DeviceContext* dc) { (void)dc; }
  // Before a move is taken, with its arguments.
  virtual void BeforeMouseMove(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  // No snapped point any more (kind 7, the view's snap point too), and
  // nothing drawn.
  void ResetSnap();
  virtual bool Initialize() { return true; }
  virtual bool HasRubberBand() { return false; }
  // Whether a move draws the marks and the band at all.
  virtual bool CanDrawOnMove() { return true; }
  // In a folded view: whether the core drags its 3D snap line under the
  // cursor for this tool: while it drags a band, what the band ends on is
  // shown.
  virtual bool WantsSnapLine() { return HasRubberBand(); }
  // While Shift is held a snap mark moves the cursor only for a tool that
  // answers true (Shift usually means "no snapping").
  virtual bool GetExtraFlag() const { return false; }
  bool IsSnapLineShown() const { return snapline_; }
  // The core stops showing the snap line (a tool that stops or is
  // suspended leaves none behind).
  void ClearSnapLine();
  virtual void OnPointMoved() {}
  virtual void SetWindow(CGWnd* window);
  // The core's current point moved through the view's geometry manager:
  // to the point in the document's units, to a point text, or to the
  // pixel point (the picked point when the last pick found one). Each
  // ends the wait for a start point; without a window the pixel form
  // runs nothing.
  void MoveToPoint(CCoord point);
  void MoveToText(const std::string& text);
  virtual void MoveToMousePoint(int x, int y);

  // Picks at the world point through the core: the point text, the snap
  // kind and the status of what was found ("不能选择 ..." when nothing).
  virtual bool PickAt(CGWnd* window, CCoord world, std::string* status);
  // After a release picked a point (and the tool was not waiting for its
  // start point): EndPick, then the core's automatic alignment items go.
  virtual bool EndPickStep();
  // After the pick: false when the cursor moved since its marks were
  // made; a free coordinate is aligned with a guide when one applies.
  virtual bool EndPick();
  // The release was made with Ctrl alone.
  virtual bool IsCtrlOnly() { return mouseflags_ == qb::kModControl; }
  // Snapping on and a free cursor point (marker bit 0).
  virtual bool IsSnapOn();
  // Alignment with the guides: not with Shift held, not while the
  // over/under length applies, else when both alignment switches are on.
  virtual bool IsAlignmentEnabled() const;
  // The alignment options handed to the core before a pick or a mark.
  void SetAlignOptions();
  void SetAlignMode(int mode) { alignmode_ = mode; }
  int GetAlignMode() const { return alignmode_; }
  // The guides this tool wants on the coming move (every move starts
  // from it): none unless a tool says otherwise.
  virtual void ResetAlignMode() { SetAlignMode(0); }
  // The application's snap-marker word as this tool sees it (bit 0 keeps
  // the hovered item's marks away and lets the snap on).
  virtual uint32_t GetMarkerFlags() const;
  // A free point aligned with one guide (x first): the point moved and
  // its text "CooRD(...)"; false when neither guide applies.
  bool AlignFreePoint(CCoord* point, std::string* text);
  // The alignment snap of a drawn direction from the anchor to the
  // cursor (window pixels): true when the pick now holds the aligned
  // point; the alignment words say which guide to show otherwise.
  bool SnapToGuides(CCoord device, CCoord anchor, bool withitem);
  int GetAlignFlags() const { return alignflags_; }
  // The marks shown for the hovered item: end, mid and centre points.
  struct mark {
    CCoord point;
    qb::colorref colour;
  };
  const std::vector<mark>& HoverMarks() const { return marks_; }
  // Whether the settings' over/under length is added to this tool's picks.
  bool OverUnderApplies() const;
  // The pick-mode word handed to the core, saved around a prompt's own
  // geometry picks.
  // The pick mode a tool starts with (every Start takes it): 0, the
  // design views' mode, unless a tool picks otherwise.
  virtual int GetInitialPickMode() const { return 0; }
  void SavePickMode() { savedpickmode_ = pickmode_; }
  void RestorePickMode() { pickmode_ = savedpickmode_; }
  void SetPickMode(int mode) { pickmode_ = mode; }
  int GetPickMode() const { return pickmode_; }
  // The item found by the last pick is forgotten.
  void ClearPickRecord();
  // What the last hover pick found: its point and the marks it asked for.
  void ClearHoverRecord();
  bool HasPickedItem() const { return haspicked_; }
  // The placed line of the picked item and its direction vector.
  const zgeomline& GetPickedGeometry() const { return pickedline_; }
  CCoord GetPickedDirection() const { return pickeddirection_; }
  bool IsShiftDown() const { return shift_; }
  // Waiting for the start point: a release moves the core's current
  // point there, and no band is drawn meanwhile.
  bool IsWaitingForStart() const { return waitstart_; }
  void SetWaitingForStart(bool on) { waitstart_ = on; }
  // The tool asks for a start point whenever it becomes current, and Esc
  // after the start makes it anew (the factory sets this for the
  // typed-input drawing tools).
  bool AsksStartPoint() const { return askstart_; }
  void SetAskStartPoint(bool on) { askstart_ = on; }
  // The point texts of snapped picks whose extensions the core keeps
  // until the next command.
  const std::vector<std::string>& ExtendItems() const { return extenditems_; }
  // The last cursor move once more with its flags.
  void RepeatLastMove();
  // The move of a gesture the view captured, handed to the close-up
  // window under the point (the point converted); the window moved in.
  CGWnd* MoveThroughCloseUps(CCadView* view, uint32_t flags, int* x, int* y);
  uint32_t GetMouseFlags() const { return mouseflags_; }
  void SetMouseFlags(uint32_t flags) { mouseflags_ = flags; }
  // Rewrites a pick of a free coordinate to the crossing of the view's
  // alignment guides; false when there are not both. Tools that draw a
  // direction may align it from their own anchor instead.
  virtual bool AlignToGuides();
  // The hover pick's alignment (the tool's AlignToGuides on it): the aligned
  // point into *at.
  bool AlignHoverToGuides(const zpickresult& hover, CCoord* at);
  // The hover pick of a move: whether a point of an item lies under the
  // cursor (it is then marked and taken as the cursor point).
  bool HoverSnap();
  // The marks of the hovered item (ends and mid point) and the centre
  // points the core lists near the cursor.
  void AddItemMarks(const zitem* item, const zgeomline& line) { AddItemMarks(item, line, GetMarkerFlags()); }
  // The same by a given marker word.
  void AddItemMarks(const zitem* item, const zgeomline& line, uint32_t marker);
  void AddCentreMarks(const zitem* item);
  // The points the marks would show for the item by the marker word: its
  // ends, mid point and inflection points, and for a circle or arc its
  // centre (a full circle with bit 2 also its four quadrant points).
  void CollectSnapPoints(std::vector<CCoord>* points, const zitem* item, uint32_t marker);
  // With automatic extension on: the points the core gives a hovered
  // Bezier that lie on its extent's border, away from its ends.
  void AddInflectionMarks(const zitem* item);
  // Called after the end marks of a hovered straight line are drawn (or
  // erased), with its ends in window pixels.
  virtual void DrawLineEndsHook(qb::DeviceContext* dc, CCoord start, CCoord end) {
    (void)dc, (void)start, (void)end;
  }
  // Called before the marks and band are drawn or erased; the base
  // answers the view's snap kind (7 without a view).
  virtual int BeginDrawing(qb::DeviceContext* dc);
  // The prompt's shown text above the point (window pixels).
  void DrawRecordLabel(qb::DeviceContext* dc, CCoord point, const CPrompt* prompt);
  // The dotted line through b at the angle (window pixels, y down) out to
  // the window's edges, open between a and b. Level with a guide of the
  // view's alignment (or plumb with one) it is open instead between the
  // guide's point and the cursor, where the guide itself is drawn.
  void DrawExtensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
  // Dotted across the window at the point's y (x), open between the
  // guide's point and the cursor where the view's alignment guide runs on
  // the same line, so that the two do not cancel.
  void DrawHorizontalGuideAt(qb::DeviceContext* dc, CCoord point);
  void DrawVerticalGuideAt(qb::DeviceContext* dc, CCoord point);
  // The same with a drawn 10 pixels back, or b 10 on, along the angle.
  void DrawExtensionFromStart(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
  void DrawExtensionFromEnd(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
  // Mode 1: the extension line between the points at the angle prompt's
  // direction (its value is a world angle); nothing otherwise.
  void DrawDimensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, const CPrompt* prompt, int mode);
  // While the over/under length applies to this tool: its ticks about a
  // along the angle (window pixels, y down), over, under or both by the
  // settings' mode. The At form takes the direction from a to b; Auto the
  // one from b to a and If the given one, each only with the length on.
  void DrawOverUnderMarks(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
  void DrawOverUnderMarksAt(qb::DeviceContext* dc, CCoord a, CCoord b);
  void DrawOverUnderMarksAuto(qb::DeviceContext* dc, CCoord a, CCoord b);
  void DrawOverUnderMarksIf(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
  // A line a picked line must have (-1 any): a pick on another type fails
  // with the required type named in the status.
  void SetRequiredLineType(int type) { requiredlinetype_ = type; }
  // The line type of a picked line, arc or Bezier by the core; -1 when
  // there is none or it cannot be told.
  int GetPickedLineType() const;
  // Guide lines a line tool sets for this move (world units), against
  // which the intersection marks look for the crossing of an alignment
  // guide: through the point at the angle, or upright (level) through the
  // point moved by the offset across.
  void MakeAngleGuide(CCoord point, float angle);
  void MakeVerticalGuide(CCoord point, float offset);
  void MakeHorizontalGuide(CCoord point, float offset);
  bool HasGuideLine() const { return guidelineset_; }
  const zgeomline& GuideLine() const { return guideline_; }
  // Where an alignment guide of the view crosses this move's guide line
  // near the cursor (window pixels): a snap mark is drawn there (again to
  // erase it) and the point becomes the snap point. False when no point
  // was taken.
  bool DrawIntersectionMarks(CCoord device, qb::DeviceContext* dc);
  bool IsSnapMarkShown() const { return markshown_; }
  CCoord HoverPoint() const { return hover_; }
  // Whether the length and angle snaps below change a point: forced, or
  // when this move took no snap or guide point and the snap options'
  // length and angle snapping is on. Each snap answers its input
  // unchanged otherwise; points are world units unless said.
  bool IsAngleLengthSnapOn(bool forced = false) const;
  // The pixel tolerance of the settings as a world length.
  float SnapTolerance() const;
  // The scalar rounded to the snap angle, or to a right angle with Shift.
  float SnapScalar(float value) const;
  // The distance from the anchor rounded to the snap length when the
  // change stays within the tolerance.
  CCoord SnapLength(CCoord anchor, CCoord point, bool* snapped) const;
  // The direction from the anchor rounded to the step (radians), the
  // point projected onto it when within the tolerance or forced.
  CCoord SnapAngleLength(CCoord anchor, CCoord point, float step, bool forced, bool* snapped) const;
  // The length rounded to the snap length when the change stays within
  // the tolerance (snapped tells).
  float RoundLength(float length, bool* snapped) const;
  // The x (y) offset from the anchor rounded with RoundLength, the other
  // ordinate kept.
  CCoord SnapHorizontalOffset(CCoord anchor, CCoord point, bool* snapped) const;
  CCoord SnapVerticalOffset(CCoord anchor, CCoord point, bool* snapped) const;
  // SnapAngleLength with the snap angle, or with a right angle.
  CCoord SnapAngleStep(CCoord anchor, CCoord point, bool forced, bool* snapped) const;
  CCoord SnapAngleStepAt(CCoord anchor, CCoord point, bool forced, bool* snapped) const;
  // The direction from the anchor taken as the nearest of the table's
  // angles (radians; differences folded into 0..pi), the point projected
  // onto it; the index chosen, -1 for an empty table or a point on the
  // anchor.
  CCoord SnapAngleToTable(CCoord anchor, CCoord point, const float* angles, int count, int* chosen) const;
  // The point on the arc tangent to both lines whose radius (through the
  // point) is rounded to the snap length, in the point's direction from
  // the arc's centre; radius the radius taken. The fillet through the
  // point is the one of the core's current radius drag.
  CCoord SnapArcRadius(const zgeomline& line1, CCoord pick1, const zgeomline& line2, CCoord pick2, CCoord point,
                       float* radius, bool* snapped) const;
  // The construction circle through the point tangent to both elements;
  // with round its radius rounded to the snap length and the circle made
  // again with it (its running sense kept). False when there is none.
  bool SnapConstructionThrough(const ztanelem& e1, const ztanelem& e2, CCoord pick1, CCoord pick2, CCoord point,
                               bool round, zgeomline* out, int* type, bool* snapped) const;
  // The point's distance across the line through the anchor at the angle
  // rounded, measured again from the foot of the perpendicular.
  CCoord SnapLengthFixedAngle(CCoord anchor, CCoord point, float angle, bool* snapped) const;
  // The distance from the anchor less the offset rounded, the offset
  // added again, along the same direction.
  CCoord SnapOffsetLength(CCoord anchor, CCoord point, float offset, bool* snapped) const;
  // The entry of the direction table nearest the direction from the
  // anchor to the point (world units). An empty table (count 0) is first
  // filled by the core with the tangents and other directions at the
  // anchor, named from the point text, and the four axes as far as they
  // fit. -1 for a point on the anchor.
  int ChooseTangentDirection(CCoord anchor, CCoord point, zsnapangle* table, int* count, int capacity,
                             const std::string& pointtext);
  // The cursor (window pixels) taken onto the chosen direction of the
  // table from the anchor (world units), answered in window pixels with
  // the angle chosen; with the snap flags' snapping off, right angles
  // only.
  CCoord SnapTangent(CCoord anchor, CCoord cursor, zsnapangle* table, int* count, int capacity,
                     const std::string& pointtext, float* angle, bool* snapped, int* chosen = nullptr);
  // The point level with (above or below) the anchor, the angle 0 or pi
  // (pi/2 or 3 pi/2) toward it; within the tolerance or forced.
  CCoord SnapHorizontal(CCoord anchor, CCoord point, bool forced, float* angle, bool* snapped) const;
  CCoord SnapVertical(CCoord anchor, CCoord point, bool forced, float* angle, bool* snapped) const;
  // The angle rounded to the snap angle and one offset from the anchor
  // kept (x with axis 1, else y; the given length in mode 3 or 2) while
  // the other follows it; mode 1 projects the point onto that direction,
  // mode 2 keeps the point's y, mode 3 its x.
  CCoord SnapAngleOnly(CCoord anchor, CCoord point, float angle, float length, int axis, int mode,
                       bool* snapped) const;
  // The direction's turn from the axis rounded to the step (radians), the
  // point projected onto it; within the tolerance or forced. The angle is
  // the direction taken.
  CCoord SnapAngleFromAxis(CCoord anchor, CCoord point, float axis, float step, bool forced, float* angle,
                           bool* snapped) const;
  CCoord SnapAngleFromAxisStep(CCoord anchor, CCoord point, float axis, bool forced, float* angle,
                               bool* snapped) const;
  CCoord SnapAngleFromAxisAt(CCoord anchor, CCoord point, float axis, bool forced, float* angle, bool* snapped) const;
  // The reference's distance along the anchor-to-point line as a share of
  // the point's, cut toward zero to a multiple of 0.05, applied to the
  // point's distance (factor the share).
  CCoord SnapRadiusPercent(CCoord anchor, CCoord point, CCoord reference, float* factor, bool* snapped) const;
  // The distance from base to point (window pixels, as a world length) in
  // degrees (times 2b / c) rounded to half a degree and back, the point
  // kept on its direction from the base; unchanged when c is below 0.005.
  CCoord SnapArcSweep(CCoord base, CCoord point, float b, float c, float* degrees, bool* snapped) const;
  // The circle at the view's snap text, where the last release snapped;
  // quiet erases it (where it was drawn, whatever the text names now),
  // else it is drawn anew and the status says what was snapped to.
  void DrawViewSnapPoint(bool quiet);
  bool IsSnapCircleShown() const { return circleshown_; }
  void SetViewSnapText(const std::string& text);
  void ClearViewSnapText();
  float GetSnapAngle() const;
  float GetSnapLength() const;
  // The tool mark of the core view record; unless skip, it takes the value
  // and the view redraws.
  void SetViewFlagByte(uint8_t value, bool skip);
  uint8_t GetViewFlagByte() const;
  int GetSnapKind() const { return snapkind_; }
  CCoord GetSnapPoint() const { return snapkind_ == 5 || snapkind_ == 6 ? snappoint_ : world_; }
  CGWnd* Window() const { return window_; }
  CCoord WorldPoint() const { return world_; }
  // The cursor of the last move in world units as it came, before a snap
  // or guide moved it (the world point without a window).
  CCoord GetMouseWorldPoint() const;
  CCoord DevicePoint() const { return device_; }
  bool IsDrawn() const { return drawn_; }
  const std::string& PointText() const { return pointtext_; }

 protected:
  // Draws (or, drawn again, erases) what the tool shows at the cursor.
  void DrawAll();
  void DrawAllOn(qb::DeviceContext* dc);
  // Where the view's two alignment guides cross, and the point text that
  // names it; false unless both guides are there.
  bool GuideCrossing(CCoord* at, std::string* text) const;
  CGWnd* window_ = nullptr;
  bool drawn_ = false;
  // What the band last drawn changed on the picture, as the XOR image of
  // it and the box it lies in: its erase takes away exactly that, however
  // the tool's state has changed since (none: the band is drawn again to
  // be erased, as where the core drew part of it on the picture itself).
  std::shared_ptr<qb::desk::QtDC> bandmask_;
  int32_t bandbox_[4] = {0, 0, 0, 0};
  void ApplyBandMask(qb::DeviceContext* dc) const;
  CCoord device_, world_, user_;
  // The cursor of the last move as it came, before any snap moved it.
  CCoord rawdevice_;
  uint32_t mouseflags_ = 0;
  bool shift_ = false, ctrl_ = false;
  std::string pointtext_;
  int snapkind_ = 7;
  CCoord snappoint_;
  bool pointfound_ = false;
  bool waitstart_ = false;
  bool askstart_ = false;
  // The snap circle on the screen: the window and pixel it was drawn at.
  bool circleshown_ = false;
  CGWnd* circlewindow_ = nullptr;
  CCoord circleat_;
  std::vector<std::string> extenditems_;
  int pickmode_ = 0;
  int savedpickmode_ = 0;
  // The world tolerance PickAt hands the core; 0 leaves the core's own
  // aperture. A tool whose pick has a tolerance of its own sets it for
  // that pick.
  float pickaperture_ = 0.0f;
  bool haspicked_ = false;
  int pickedtype_ = 0;
  bool snapline_ = false;
  // Set by a tool while it draws a move that redraws its window itself.
  bool noredraw_ = false;
  zgeomline pickedline_{};
  CCoord pickeddirection_;
  bool markshown_ = false;
  // This move's cursor point was taken from a snap or guide point.
  bool pointaligned_ = false;
  int requiredlinetype_ = -1;
  // The picked item as a plain reference, for the questions asked of it.
  std::string itemtext_;
  zgeomline guideline_{};
  bool guidelineset_ = false;
  // The hovered item is a straight line whose end marks are shown.
  bool hoverlineends_ = false;
  CCoord hoverstart_, hoverend_;
  CCoord hover_;
  CCoord markpoint_;
  bool markpointset_ = false;
  int alignflags_ = 0;
  int alignmode_ = 0;
  std::vector<mark> marks_;
  // An alignment point was found or used this move (the guides then show
  // solid).
  bool alignused_ = false;
  // The guides as last drawn: an erase draws these again, whatever the
  // core's alignments have become since.
  std::vector<AlignmentGuide> guides_;
};

// Zooms to a rectangle dragged from corner to corner; a click zooms in by
// the zoom step about the point. Runs above the current tool and ends.
class CZoomRect : public CDragTool {
 public:
  explicit CZoomRect(int id = 25521) : CDragTool(id, 3) {}
  // A window tool of its own level (the window tools that stay current).
  CZoomRect(int id, int level) : CDragTool(id, level) {}
  bool IsFinished() override { return state_ == 2; }
  void Stop() override;
  void Restart() override;
  // A 3D view's option word belongs to the 3D tools: only a 2D view's is
  // cleared.
  void ClearToolFlags() override;
  void Suspend(bool on) override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return state_ == 1; }
  void Zoom(int x, int y, CGWnd* window, uint32_t flags);
  void SetState(int state);
  int State() const { return state_; }
  // In a 3D view a press in another window moves with the window.
  void SetWindow(CGWnd* window) override;
  CGWnd* PressWindow() const { return presswindow_; }
  qb::winpoint PressDevice() const { return {pressx_, pressy_}; }
  CCoord PressPoint() const { return press_; }

 protected:
  virtual bool AboutCentre() const { return false; }
  void CheckCapture();
  int state_ = 0;
  CCoord press_;
  int pressx_ = 0, pressy_ = 0;
  CGWnd* presswindow_ = nullptr;
};

// The same with the rectangle given by its centre and one corner.
class CZoomCenterPoint : public CZoomRect {
 public:
  CZoomCenterPoint() : CZoomRect(25865) {}
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;

 protected:
  bool AboutCentre() const override { return true; }
};

// Drags the picture (pan) or zooms it by dragging up and down; Tab toggles
// the mode, Esc ends the tool.
class CPanZoomTool;

// The pan and zoom tool's strip in the status area: the radio buttons
// 7258 (pan) and 7259 (zoom); a choice there changes the tool's mode.
class CPanZoomToolControls : public CControlsWindow {
 public:
  bool Create(qb::desk::Window* parent, CCadView* view, CPanZoomTool* tool);
  bool Exists() const { return exists(); }
  void Enable(bool on);
  void Show(bool show);
  bool IsVisible() const { return exists() && isvisible(); }
  // The radio group's value (0 pan, 1 zoom): written to the buttons, and
  // read back from them.
  void SetRadio(int radio);
  int ReadRadio();
  int Radio() const { return radio_; }
  qb::desk::Button& Button(int index) { return buttons_[index != 0 ? 1 : 0]; }
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  CPanZoomTool* tool_ = nullptr;
  qb::desk::Button buttons_[2];
  int radio_ = 0;
};

class CPanZoomTool : public CDragTool {
 public:
  CPanZoomTool() : CDragTool(25866, 3) {}
  ~CPanZoomTool() override;
  bool IsFinished() override { return state_ == 5; }
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  // As the zoom rectangle's: a 2D view's option word only.
  void ClearToolFlags() override;
  void Suspend(bool on) override;
  void EraseRubberBand() override {}
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  bool HasRubberBand() override { return state_ == 2 || state_ == 4; }
  bool Initialize() override;
  void ShowPrompts(bool show) override;
  void Finish() { SetMode(5); }
  void SetMode(int mode);
  int State() const { return state_; }
  int ZoomMode() const { return zoommode_; }
  // The radio buttons' choice (read from them with read, else as the
  // controls hold it) becomes the mode, and the tool starts again in it.
  void TakeRadioChoice(bool read);
  CPanZoomToolControls& Controls() { return controls_; }

 private:
  bool CheckCapture();
  void SetToolCursor();
  void PanStep();
  void ZoomStep(int y);
  // The view's high-graphics switch as it was before a drag turned it off.
  void RestoreHighGraphics();
  // The window data's full-quality word.
  int16_t FullQuality();
  void SetFullQuality(int16_t on);
  uint8_t savedhigh_ = 0;
  bool highsaved_ = false;
  int16_t savedfullquality_ = 0;
  int state_ = 0;
  int zoommode_ = 0;
  CPanZoomToolControls controls_;
  CCoord press_, centre_;
  float savedtransform_[6] = {};
  CCoord last_;
  int pressy_ = 0;
};

// A click makes a close-up window centred on the point.
class CMakeZoomWindow : public CTool {
 public:
  CMakeZoomWindow() : CTool(25584, 3) {}
  bool IsFinished() override { return done_; }
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;

 private:
  bool done_ = false;
};

// The select tools' window in the frame's status area: a label with the
// summary of a single selected line or arc, and the mode buttons, which
// are made but never shown.
class CSelectToolControls {
 public:
  // The button of the selection mode (0-3) shows pushed; the view gets the
  // hints of the buttons under the pointer.
  bool Create(qb::desk::Window* parent, CCadView* view = nullptr, int selectionmode = 0);
  bool Exists() const { return window_.exists(); }
  void Enable(bool on);
  void Show(bool show);
  bool IsVisible() const { return window_.exists() && window_.isvisible(); }
  // The label shows the text (hidden when empty) across the status area.
  void SetSummaryText(const std::string& text);
  const std::string& SummaryText() const { return summary_; }
  CControlsWindow& Window() { return window_; }
  qb::desk::Static& Label() { return label_; }
  int Width() const { return width_; }
  // The ids of the mode buttons in the order they are laid out, and their
  // up and down pictures.
  static const uint32_t kButtonIds[18];
  static const uint32_t kButtonPictures[18][2];
  // Null before Create.
  qb::desk::Button* Button(int index) { return index >= 0 && index < 18 ? buttons_[index].get() : nullptr; }
  // The selection-mode button of a mode word.
  static uint32_t ModeButton(int mode);
  // The application's nudge flags as the last enabling found them.
  const uint32_t* NudgeFlags() const { return nudge_; }

 private:
  CControlsWindow window_;
  qb::desk::Static label_;
  std::unique_ptr<qb::desk::Button> buttons_[18];
  uint32_t nudge_[4] = {};
  std::string summary_;
  int width_ = 0;
};

// The summary of one selected item: "长度： ..." of a line or arc, empty
// for anything else. Lengths in the view's units, written by the unit
// record of the selector (-1 the program's current one).
std::string SelectionSummaryText(CCadView* view, int selector = -1);

// A tool's restart gives the keys back: the focus goes to the view's frame,
// which passes it to the view; a view without a frame takes it itself.
void focusviewframe(CCadView* view);

// Selects by a click or a dragged window (Shift or Ctrl add), moves the
// selection by one pixel per arrow key, keeps the selection's summary in
// the status area. Shared by the plain select tools (on the drag tool) and
// the design views' selection tool (on the prompt tool, for its value
// prompts); the base's picking stays the base's own. Made for those two
// bases only (viewtools.cpp).
template <class Base>
class CSelectToolBase : public Base {
 public:
  explicit CSelectToolBase(int id)
    requires(requires { Base(id, 0); })
      : Base(id, 0) {}
  explicit CSelectToolBase(int id)
    requires(!requires { Base(id, 0); })
      : Base(id) {}
  ~CSelectToolBase() override;
  using Base::EraseRubberBand;
  using Base::GetCadView;
  using Base::MoveThroughCloseUps;
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void ClearToolFlags() override;
  void Suspend(bool on) override;
  bool TakeNotice() override {
    const bool n = notice_;
    notice_ = false;
    return n;
  }
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView*, uint32_t, uint32_t, uint32_t) override {}
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void OnTimer(uintptr_t id) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return true; }
  bool Initialize() override;
  void OnUndo() override { UpdateSelectionSummary(); }
  void OnRedo() override { UpdateSelectionSummary(); }
  void OnFrameSize() override { UpdateSelectionSummary(); }
  void UpdateSelectionSummary();
  // The text of the summary label for the current selection.
  virtual std::string SummaryText() { return SelectionSummaryText(GetCadView()); }
  // With the option word's bit 2 the view is redrawn once and the word
  // cleared; the view's highlight list (14) is emptied with a redraw.
  void ClearPendingHighlight();
  void EmptyHighlightList();
  void SetSummaryText(const std::string& text) { controls_.SetSummaryText(text); }
  CSelectToolControls& Controls() { return controls_; }

  bool SelectAt(int x, int y, CGWnd* window, uint32_t flags);
  // The press that starts a window selection (without the usage record the
  // plain tools' press adds).
  void BeginWindowSelection(CCadView* view, uint32_t flags, int x, int y);
  void SetState(int state);
  int State() const { return state_; }
  // In a 3D view a press in another window moves with the window.
  void SetWindow(CGWnd* window) override;
  CGWnd* PressWindow() const { return presswindow_; }
  qb::winpoint PressDevice() const { return {pressx_, pressy_}; }
  CCoord PressPoint() const { return press_; }
  virtual void SelectionFilter(uint8_t* kinds);
  void CancelGesture();
  bool ClassifySelection();
  void OptimiseLog();
  // The target of a dimension nudge: the core's automatic anchor of the
  // point within the selection's extent, else its coordinates in the
  // document's units; in a sheet layout always the coordinates with the
  // unit multiplier.
  std::string PositionText(CCoord point);

 protected:
  virtual int SelectionKind() const { return 1; }
  void CheckCapture();
  void ResetGesture();
  int state_ = 0;
  CCoord press_;
  int pressx_ = 0, pressy_ = 0;
  bool pressed_ = false;
  CGWnd* presswindow_ = nullptr;
  bool changed_ = false;
  bool doubleclicked_ = false;
  int restoresnap_ = 0x2CFFE;
  bool onedim_ = false;
  float dimposition_[2] = {};
  bool nudged_ = false;
  int dimsparallel_ = 0;
  bool notice_ = false;
  CSelectToolControls controls_;

  using Base::ctrl_;
  using Base::device_;
  using Base::drawn_;
  using Base::shift_;
  using Base::window_;
  using Base::world_;
};

class CSelectTool : public CSelectToolBase<CDragTool> {
 public:
  explicit CSelectTool(int id = kToolSelect) : CSelectToolBase<CDragTool>(id) {}
  // No guides while idle: a click selects, it places nothing.
  bool IsAlignmentEnabled() const override { return state_ != 0 && CDragTool::IsAlignmentEnabled(); }
  bool EndPickStep() override { return false; }
};

class CConSelectTool : public CSelectTool {
 public:
  CConSelectTool() : CSelectTool(25601) {}
  void SelectionFilter(uint8_t* kinds) override;

 protected:
  int SelectionKind() const override { return 5; }
};

// The command text of a one-pixel nudge of the selection (sel) by (dx, dy)
// pixels of the given world length, in a document of the unit factor.
std::string NudgeCommandText(const std::string& sel, int dx, int dy, float step, float unit);
