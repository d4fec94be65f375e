// The edits of the design views' selection tool once a press has chosen
// one: the mover moves, copies and nudges the selection, the transformer
// stretches, scales and turns it by the handles of its box, the line editor
// moves an end of one straight line or turns it about its middle. Each draws
// its own preview and annotations and ends as one command text.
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
// The command that moves a dimension's line to the anchor, or a label
// group's position or its pointer's end, or extends dimension lines to the
// anchor (keep: several dimensions keep their own offsets).
enum class DimensionMove { kPosition, kLabelPosition, kLabelTo, kExtend };
std::string DimensionMoveCommandText(DimensionMove kind, const std::string& sel, const std::string& anchor,
                                     bool keep);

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
// The text of one of the nine points of the selection's box (1 top-left
// to 9 bottom-right in reading order), as the edits start from it.
std::string HandleText(const std::string& sel, int number);

// Where a dragged end of a line goes (world units): onto the line's own
// direction or its perpendicular from the fixed end when that lies within
// reach of the cursor, else onto a right angle from the x axis when within
// the tolerance; with Shift onto that right angle only. marked: the end was
// snapped.
CCoord SnapLineEnd(CCoord fixed, CCoord handle, CCoord cursor, float step, float tolerance, float reach, bool shift,
                   bool* marked);
// A value for a command: in document units, 4 decimals, with the unit mark.
std::string CommandValue(float worldvalue, float unit);
// The command that moves one end of a line: onto a design point (POS) or
// by an offset (BY).
std::string MovePointCommandText(const std::string& name, const std::string& from, bool pointsnap,
                                 const std::string& point, CCoord delta, float unit);
// The suffix that turns one line about its middle (degrees of the radians).
std::string LineTurnCommandText(const std::string& sel, float angle, bool horizontal);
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
// A typed angle as the angle prompts hold it (radians of the degrees
// typed, by their degree factor) turned into the radians the commands
// write back as exactly those degrees.
float TypedTurn(float promptvalue);
// Where the top-left of a label box of w × h pixels goes beside an arc of
// the radius about c whose middle lies in the direction (radians, window
// axes): on the bisector, 10 pixels beyond the arc and half the box.
CCoord ArcLabelCorner(CCoord c, double bisector, float radius, float w, float h);
// The direction a label of an arc about c goes in: the bisector, unless
// the arc (of the sweep, radians, the short way) is 20 pixels long or
// less, when the label goes beyond its end at the window point end.
double ArcLabelDirection(CCoord c, CCoord end, double bisector, double sweep, float radius);
// The top-left of a dimension's label box of the size for a dimension
// from a to b (window pixels): centred when it fits between the arrows,
// else 10 pixels beyond b.
CCoord DimensionLabelCorner(CCoord a, CCoord b, CCoord box);
// The handles' pen colour (XOR).
constexpr qb::colorref kHandleColour = 0x8080;
// The colour of a scale factor locked onto a step of 50 %.
constexpr qb::colorref kLockedFactorColour = 0xE0BA1F;
// The box (window corners a top-left, b bottom-right) with its eight
// squares and the rotation circle 50 pixels right of the middle-right
// point; drawn again it is gone.
void DrawBoxHandles(qb::DeviceContext* dc, CCoord a, CCoord b);
// The outline of a box, turned by the angle (XOR): dotted for the box a
// handle drag makes, solid for the one it started from.
void DrawTurnedBox(qb::DeviceContext* dc, CCoord a, CCoord b, float angle, bool dotted = true);
// One straight line's end squares and angle circle (window points).
void DrawLineHandles(qb::DeviceContext* dc, CCoord start, CCoord end);

// A corner handle's drag locked onto whole steps of 50 % of the box when
// the cursor comes within the tolerance of one (not while the cursor
// snapped to a mark, nor along an axis the cursor is aligned on with
// other geometry: xaligned for a horizontal alignment, which fixes x);
// with Shift the box keeps its aspect ratio. An aligned axis counts as
// locked.
struct CornerDrag {
  CCoord delta;  // the displacement to use
  float sx = 1.0f, sy = 1.0f;
  bool xlocked = false, ylocked = false;
};
CornerDrag LockCorner(const SelBox& box, int kind, CCoord press, CCoord cursor, float tolerance, bool shift,
                      bool marked, bool xaligned = false, bool yaligned = false);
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

// A value as the unit format of the selector shows it, read back (the
// value itself when the format gives nothing to read).
float ShownValue(float value, int selector);
// A drag's length (world units) as the annotation writes it: in the
// design's own unit (unit: its factor), whatever the program's current one.
std::string LengthText(float world, float unit);
// A number for a command text: 4 decimals.
std::string FixedNumber(float v);

class CCadView;
class CSelectToolNew;

// What every edit of the selection tool shares. The editors live inside
// their tool: one is active from a press on what it edits to the release
// (or Enter) that ends the edit, or a cancel.
class CSelEditor {
 public:
  explicit CSelEditor(CSelectToolNew* tool) : tool_(tool) {}
  virtual ~CSelEditor();
  CSelEditor(const CSelEditor&) = delete;
  CSelEditor& operator=(const CSelEditor&) = delete;
  virtual void Reset() {}
  // The press chose the edit; handle is what it hit (0 for a move). The
  // tool has taken the press point and the modifiers.
  virtual void Begin(CCadView* view, int handle) = 0;
  virtual void End();
  // The release (or Enter) after the cursor left the press point: the
  // command is built and run and the tool goes idle.
  virtual void Finish(CCadView* view) = 0;
  // The preview of the edit at the cursor, drawn again to erase it.
  virtual void DragPreview(qb::DeviceContext* dc) = 0;
  virtual void DrawAnnotations(qb::DeviceContext* dc) { (void)dc; }
  virtual void PlacePrompts() {}
  // Snapping of the cursor while the edit is dragged.
  virtual bool IsSnapOn() const { return true; }
  // Whether the view's alignment guides may take the dragged point, and
  // which guides the coming move wants (none unless an editor says).
  virtual bool IsAlignmentEnabled() const { return true; }
  virtual int GuideDirections() const { return 0; }
  virtual int CursorId(bool ctrl) const {
    (void)ctrl;
    return 12809;
  }
  // The status text's id (0: the bar keeps what it has).
  virtual int StatusId() const { return 0; }
  virtual int Handle() const { return 0; }
  virtual float Angle() const { return 0.0f; }
  // The prompt that takes a typed value of the edit (none for a move).
  virtual CPrompt* EditPrompt() const { return nullptr; }
  const zitem* PreviewItems() const { return preview_; }

 protected:
  void FreePreview();
  // The preview items in the band's pen and colour.
  void DrawPreview(qb::DeviceContext* dc) const;
  // The pick tolerance as a world length in the drag window.
  float WorldTolerance() const;
  // The prompt is made current for the edit.
  void UsePrompt(CPrompt* prompt);
  // A prompt takes the dragged value unless it holds a typed one and the
  // user has gone on to another prompt.
  static bool TakesDraggedValue(CPrompt* prompt);
  // The prompt shown (moved to the drag window's point) or hidden.
  void ShowPromptAt(CPrompt* prompt, bool show, CCoord device);
  // A visible prompt takes the release as its pick; false when it refuses
  // it (the edit goes on). typed: it now holds a typed value.
  bool PickPrompt(CPrompt* prompt, bool* typed);
  CSelectToolNew* tool_;
  zitem* preview_ = nullptr;
};

// Moves or copies the selection; one dimension, parallel dimensions or a
// single label group move their dimension line or label instead.
class CSelMover : public CSelEditor {
 public:
  using CSelEditor::CSelEditor;
  ~CSelMover() override;
  void Reset() override;
  void End() override;
  void Begin(CCadView* view, int handle) override;
  void Finish(CCadView* view) override;
  void DragPreview(qb::DeviceContext* dc) override;
  int CursorId(bool ctrl) const override { return ctrl ? 12819 : 613; }
  int StatusId() const override;
  // The dimension line or the label moves, not the items.
  bool IsDimensionMove() const;
  // The text a dimension or label position is given by: the core's anchor
  // to the items (mode 0 within the selection's size, 1 without), or the
  // coordinates.
  std::string AnchorText(CCoord point, int mode) const;
  // The selection drawn where the move starts, from the press until the
  // first move of the cursor erases it.
  bool IsStartPreviewShown() const { return previewdrawn_; }
  // A repaint wiped it: it is drawn again in the painted part.
  void PaintStartPreview(qb::DeviceContext* dc) const;

 private:
  zitem* DimensionPreview(CCoord point, bool shift);
  // The preview of the selection moved to the point (dimension lines or
  // the label for a dimension move).
  zitem* PreviewAt(CCoord point, bool shift);
  void DrawStartPreview();
  void ClearStartPreview();
  // Where an extended dimension line goes: onto the dimension the release
  // picked when that is not the one pressed on, else the cursor's anchor.
  std::string ExtendTarget();
  // The reference of the dimension picked at the world point, or empty.
  std::string DimensionAt(CCoord world);
  // The dimension the press picked (its reference), or empty.
  std::string pickedname_;
  CCoord start_;
  zitem* startpreview_ = nullptr;
  bool previewdrawn_ = false;
  bool onlabel_ = false;
  int labelresult_ = 0;
  CCoord labelpoint_;
};

// Stretches, scales or mirrors the selection by the eight handles of its
// box, or turns it about its centre by the rotation handle.
class CSelTransformer : public CSelEditor {
 public:
  using CSelEditor::CSelEditor;
  void Reset() override;
  void Begin(CCadView* view, int handle) override;
  // The mouse goes back from the view.
  void End() override;
  void Finish(CCadView* view) override;
  void DragPreview(qb::DeviceContext* dc) override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // The offset prompt of an edge, the angle prompt of the rotation handle.
  void PlacePrompts() override;
  bool IsSnapOn() const override { return handle_ != 0 && handle_ != 1024; }
  bool IsAlignmentEnabled() const override { return handle_ != 0 && handle_ != 1024; }
  // An upright guide for the side edges, a level one for the top and
  // bottom, both for the rotation handle.
  int GuideDirections() const override;
  int CursorId(bool ctrl) const override { return BoxHandleCursor(handle_, ctrl); }
  int StatusId() const override { return BoxHandleStatus(handle_); }
  int Handle() const override { return handle_; }
  float Angle() const override { return angle_; }
  CPrompt* EditPrompt() const override { return Prompt(); }
  // The handle of the selection's box under the world point (0 none).
  int HitTest(CCoord world) const;
  // The selection's box in world units, widened to 20 pixels across where
  // it has no width or height; empty for an empty selection.
  SelBox ExtentsRect() const;
  const CornerDrag& Corner() const { return corner_; }

 private:
  void Track(CCoord cursor);
  void DrawFactorLabels(qb::DeviceContext* dc);
  // The edge's offset prompt or the rotation's angle prompt.
  CPrompt* Prompt() const;
  // Where the angle label goes: the arc's centre, radius and bisector.
  // The arc of the last angle annotation: its centre, radius and the
  // direction of its middle (window pixels); no arc when not set.
  CCoord arccentre_;
  float arcradius_ = 0.0f;
  double arcbisector_ = 0.0;
  bool arcset_ = false;
  int handle_ = 0;
  SelBox box_;
  float angle_ = 0.0f;
  CCoord delta_;
  CornerDrag corner_;
};

// Moves one end of a single straight line, or turns the line about its
// middle by the angle handle beside it.
class CSelLineEdittor : public CSelEditor {
 public:
  using CSelEditor::CSelEditor;
  void Reset() override;
  void Begin(CCadView* view, int handle) override;
  void End() override;
  void Finish(CCadView* view) override;
  void DragPreview(qb::DeviceContext* dc) override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // The length prompt of an end, the angle prompt of the angle handle.
  void PlacePrompts() override;
  bool IsSnapOn() const override { return handle_ == 1 || handle_ == 2; }
  bool IsAlignmentEnabled() const override { return handle_ == 1 || handle_ == 2; }
  int CursorId(bool ctrl) const override { return LineHandleCursor(handle_, ctrl); }
  int StatusId() const override { return LineHandleStatus(handle_); }
  int Handle() const override { return handle_; }
  float Angle() const override { return angle_; }
  CPrompt* EditPrompt() const override { return Prompt(); }
  // The end (1 start, 2 end) or the angle handle (1024) under the world
  // point (0 none, or not one straight line).
  int HitTest(CCoord world) const;
  // The ends of the one straight line selected.
  bool SelectedLine(CCoord* start, CCoord* end) const;
  CCoord DraggedEnd() const { return lineend_; }
  bool EndSnapped() const { return lineendmarked_; }

 private:
  // The angle handle's turn for the cursor, snapped: the point it gives.
  CCoord TrackAngle(CCoord cursor);
  void DrawEndDrag(qb::DeviceContext* dc, CCoord cursor);
  void DrawAngleAnnotation(qb::DeviceContext* dc);
  // The core's pick among the selected items at an end: the point's text
  // when it snapped, the item's name when it found one (empty otherwise).
  void PickSelectedEnd(CCadView* view, CCoord at, std::string* point, std::string* name) const;
  int handle_ = 0;
  float angle_ = 0.0f;
  CCoord fixed_;
  std::string name_;
  CCoord lineend_;
  bool lineendmarked_ = false, lineendshort_ = true;
  CPrompt* Prompt() const;
  // The arc of the last angle annotation: its centre, radius and the
  // direction of its middle (window pixels); no arc when not set.
  CCoord arccentre_;
  float arcradius_ = 0.0f;
  double arcbisector_ = 0.0;
  bool arcset_ = false;
};
