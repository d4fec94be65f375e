// The design views' selection tool: selects by click or window like the
// plain select tool, and a press near the selection moves it (with Ctrl
// copies it, with Shift along the nearer axis). Esc or a right click during
// a move cancels it without a command.
#pragma once

#include <string>
#include <vector>

#include "app/viewtools.h"
#include "tools/txprompts.h"
#include "tools/transforms.h"

struct zitem;

struct SelMoveInput {
  std::string sel;        // the selection's text
  bool copy = false;
  bool shift = false, vertical = false;
  bool pointsnap = false;  // the release snapped to a point of the design
  std::string point;       // its text
  bool fromnamed = false;  // the press point is a named point
  std::string from;        // its text
  CCoord press, cursor;    // world units
  float unit = 1.0f;       // the document's unit factor
};

// The command of a finished move of the selection.
std::string SelMoveCommandText(const SelMoveInput& in);

// The selection's box in world units (top is the larger y).
struct SelBox {
  float left = 0, right = 0, top = 0, bottom = 0;
  float width() const { return right - left; }
  float height() const { return top - bottom; }
};

// Handle kinds are bit sets: 1 left, 2 right, 4 top, 8 bottom edge, the
// corners 5, 6, 9, 10; 1024 the rotation handle.
int HandleNumber(int kind);
int OppositeHandle(int kind);
// The handle's point; the rotation handle lies rotoffset right of the
// middle of the right edge.
CCoord BoxHandlePoint(const SelBox& box, int kind, float rotoffset);
// The box with the sides the handle holds moved by the displacement.
SelBox MovedBox(const SelBox& box, int kind, CCoord delta);
// With Shift an edge dragged past the opposite one mirrors the box exactly.
CCoord MirrorFit(const SelBox& box, int kind, CCoord delta);
// How the preview of a box handle's drag is set up: one scale when the two
// factors agree, else a stretch whose one axis follows the point given and
// whose other axis is scaled by the fixed factor. The bottom-left corner's
// stretch follows the point mirrored about the anchor, as its x runs the
// other way from the anchor.
struct StretchPreview {
  enum Mode { kScale, kFollowX, kFollowY } mode = kScale;
  float fixed = 1.0f;  // the factor of the axis that does not follow
  CCoord anchor, handle, point;
};
StretchPreview StretchPreviewFor(const SelBox& box, int kind, CCoord delta, bool shift);
// A handle drag rounded to what the user sees: an edge's offset as the
// length format shows it, a corner's unlocked factors as the percentages
// show them. shown(value, selector) reads back the text of a value in the
// unit format of the selector (0 the first one).
CCoord RoundedTransformDelta(const SelBox& box, int kind, CCoord delta, bool xlocked, bool ylocked, float unit,
                             float (*shown)(float value, int selector));
// The command of a finished handle drag ("" when it changes nothing).
// trueextents: the selection's own box is wide and high enough to name its
// handles; else the opposite handle's point is written.
std::string TransformCommandText(const std::string& sel, const SelBox& box, int kind, CCoord delta, float angle,
                                 bool copy, bool trueextents, bool horizontal);

// Where a dragged end of a line goes (world units): onto the line's own
// direction or its perpendicular from the fixed end when that lies within
// reach of the cursor, else onto the angle step counted from the x axis
// when within the tolerance; with Shift onto a right angle from the x axis
// within the tolerance. marked: the end was snapped.
CCoord SnapLineEnd(CCoord fixed, CCoord handle, CCoord cursor, float step, float tolerance, float reach, bool shift,
                   bool* marked);
// A value for a command: in document units, 4 decimals, with the unit mark.
std::string CommandValue(float worldvalue, float unit);
// The command that moves one end of a line: onto a design point (POS) or
// by an offset (BY).
std::string MovePointCommandText(const std::string& name, const std::string& from, bool pointsnap,
                                 const std::string& point, CCoord delta, float unit);
// The line's angle handle: d pixels from the middle of a to b, turned a
// quarter from a (window points).
CCoord AngleHandleOffset(CCoord a, CCoord b, float d);

// The corners of a box given by its window corners (a top-left, b
// bottom-right) turned about its centre by the angle: counter-clockwise on
// screen for a positive angle, as the design turns. In drawing order.
void TurnedBoxCorners(CCoord a, CCoord b, float angle, CCoord out[4]);
// A dotted line through a and b reaching out to the edges of the client
// area (XOR): the guide a drag lies on.
void DrawExtensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, const qb::winrect& client);
// The direction, from the start of an arc turned by the angle (radians,
// window axes), in which the short arc's middle lies.
double ShortArcBisector(double turn);
// The text of a turn: 0 to 360 degrees, folded onto 0 to 180 when asked,
// with the degree sign when asked.
std::string TurnText(float radians, bool withsign, bool folded);
// The handles' pen colour (XOR).
constexpr qb::colorref kHandleColour = 0x8080;
// The colour of a scale factor locked onto a step of 50 %.
constexpr qb::colorref kLockedFactorColour = 0xE0BA1F;
// The box (window corners a top-left, b bottom-right) with its eight
// squares and the rotation circle 50 pixels right of the middle-right
// point; drawn again it is gone.
void DrawBoxHandles(qb::DeviceContext* dc, CCoord a, CCoord b);
// The box a handle drag makes, dotted, turned by the angle (XOR).
void DrawTurnedBox(qb::DeviceContext* dc, CCoord a, CCoord b, float angle);
// One straight line's end squares and angle circle (window points).
void DrawLineHandles(qb::DeviceContext* dc, CCoord start, CCoord end);

// A corner handle's drag locked onto whole steps of 50 % of the box when
// the cursor comes within the tolerance of one (not while the cursor
// snapped to a mark); with Shift the box keeps its aspect ratio.
struct CornerDrag {
  CCoord delta;  // the displacement to use
  float sx = 1.0f, sy = 1.0f;
  bool xlocked = false, ylocked = false;
};
CornerDrag LockCorner(const SelBox& box, int kind, CCoord press, CCoord cursor, float tolerance, bool shift,
                      bool marked);
// A factor's label: "150.00 %" in the first unit format.
std::string FactorText(float factor);

// Cursor ids: a box handle's, a line handle's (with Ctrl the copy
// variants; 0 for no handle) and the tool's own when off the handles.
int BoxHandleCursor(int kind, bool ctrl);
int LineHandleCursor(int kind, bool ctrl);
int SelectCursor(bool near, bool shift, bool ctrl);
// The status text id of an edit with the handle (0 none).
int BoxHandleStatus(int kind);
int LineHandleStatus(int kind);

class CSelectToolNew : public CSelectTool {
 public:
  CSelectToolNew() : CSelectTool(kToolSelect) {}
  ~CSelectToolNew() override;
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  // A double click ends any edit; its release near the selection opens the
  // selection's property sheet.
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // Before the view's right-button menu: true when the click cancelled a
  // move (no menu then).
  virtual bool CancelOrHitHandle(CCadView* view, uint32_t flags, int x, int y);
  bool IsMoving() const { return moving_; }
  // The preview items the last drawing of an edit showed.
  const zitem* PreviewItems() const { return dragitems_; }
  // The handle being dragged (0 none).
  int Handle() const { return handle_; }
  // The handle of the selection's box under the world point (0 none).
  int HitHandle(CCoord world);
  // The end (1 start, 2 end) or the angle handle (1024) of a single
  // selected line under the world point (0 none).
  int HitLineHandle(CCoord world);
  int LineHandle() const { return linehandle_; }
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;
  // Several items: the place and size of their box; one line or arc as
  // the plain select tool shows it.
  std::string SummaryText() override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  // The cursor id for the pointer at the window point now.
  int CursorIdAt(CCadView* view, int x, int y);
  void Stop() override;
  void Suspend(bool on) override;
  void AfterUndo() override;
  void AfterRedo() override;
  // The handles drawn idle over the selection (XOR): shown, hidden, or
  // brought up to date with the selection and the zoom.
  void ShowHandles();
  void HideHandles();
  void RefreshHandles() {
    HideHandles();
    ShowHandles();
  }
  bool HandlesShown() const { return handles_.shown; }
  // The last corner drag's factors and locks.
  const CornerDrag& Corner() const { return corner_; }
  float Angle() const { return angle_; }
  SelBox Box();
  // One straight line is selected (it has line handles, no box).
  bool IsSingleLine();
  bool IsNearSelection(CCadView* view, int x, int y);
  // While the selection is moved, the points its items' snap marks show
  // (ends and middles) snap as well as the cursor: collected once at the
  // press, nearest to the press point first, those within the snap
  // tolerance of the press left out. Point 0 is the cursor itself; point i
  // the collected one moved with the selection.
  void BeforeHoverSnap();
  int GetHoverPointCount() const;
  CCoord GetCursorWorldPoint(int index) const;
  // The last move snapped one of the moved points rather than the cursor.
  bool MovedPointSnapped() const { return movedsnap_; }
  // Where the last drawing put a dragged line end, and whether it snapped.
  CCoord LineEnd() const { return lineend_; }
  bool LineEndSnapped() const { return lineendmarked_; }

 private:
  void BeginMove(CCadView* view, uint32_t flags, int x, int y);
  void FinishMove(CCadView* view);
  void CancelMove();
  void FreeDragItems();
  void FinishTransform(CCadView* view);
  void TrackHandle(CCoord cursor);
  // The angle handle's turn for the cursor, snapped: the point it gives.
  CCoord TrackLineAngle(CCoord cursor);
  void DrawLineAngleAnnotation(qb::DeviceContext* dc);
  bool LineEnds(CCoord* start, CCoord* end);
  void FinishLineEdit(CCadView* view, float typedlength);
  struct HandleFigure {
    bool shown = false;
    bool line = false;
    CCoord a, b;  // the box's corners or the line's ends, window points
    bool operator==(const HandleFigure& o) const {
      return shown == o.shown && line == o.line && a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y;
    }
  };
  HandleFigure CurrentHandles();
  void PaintHandles(qb::DeviceContext* dc, const HandleFigure& f);
  void DrawFactorLabels(qb::DeviceContext* dc);
  // What a handle drag writes beside its preview: an edge's offset as a
  // dimension, a rotation's reference lines, arc and angle, the guides a
  // snapped edge or a locked corner lies on.
  void DrawHandleAnnotations(qb::DeviceContext* dc);
  // A line end's drag: the snapped end, its preview, guide and length.
  void DrawLineEndDrag(qb::DeviceContext* dc, CCoord cursor);
  CCoord lineend_;
  bool lineendmarked_ = false, lineendshort_ = true;
  float PickTolerance();
  // The moved points tried after the cursor (at most this many).
  static constexpr int kMoveSnapPoints = 64;
  void SnapMovedPoints();
  bool IsPlainMove() const;
  CDimensionPainter painter_{this};
  std::vector<CCoord> movesnaps_;
  bool movedsnap_ = false;
  CCoord rawcursor_, snappedcursor_;
  HandleFigure handles_;
  bool dblclickpending_ = false;
  // One dimension, parallel dimensions or one label group is moved by the
  // core's own edits: the dimension line or the label, not the items.
  bool IsDimensionMove() const { return onedim_ || dimsparallel_ == 1; }
  // The text a dimension or label position is given by: the core's anchor
  // to the items (mode 0 within the selection's size, 1 without), or the
  // coordinates.
  std::string AnchorText(CCoord point, int mode);
  zitem* DimensionPreview(CCoord point);
  bool onlabel_ = false;
  int labelresult_ = 0;
  CCoord labelpoint_;
  CornerDrag corner_;
  int linehandle_ = 0;
  CCoord linefixed_;
  std::string linename_, typing_;
  int handle_ = 0;
  SelBox box_;
  float angle_ = 0.0f;
  CCoord delta_;
  bool moving_ = false;
  bool moved_ = false;
  bool copy_ = false;
  int pressdx_ = 0, pressdy_ = 0;
  CCoord movepress_;
  std::string fromtext_;
  bool fromnamed_ = false;
  CDragInfo draginfo_;
  zitem* dragitems_ = nullptr;
  CCoord lastdrawn_{10000000.0f, 10000000.0f};
  CCoord drawnat_, bandat_;
};
