// What the typed-input tools share: the layout of their dimension-style
// annotations and the rule that moves a floating value prompt next to the
// part of the band it describes without letting it tremble or leave the view.
#pragma once

#include "app/prompts.h"
#include "app/worldtypes.h"
#include "core/geom/geomtypes.h"
#include "platform/base/winmsg.h"

#include <memory>
#include <string>

class CPrompt;

struct DimensionLayout {
  bool textfits = false;
  bool arrowsinside = false;
  float arrowlength = 20.0f;
};

struct ArrowParameters {
  int gap = 5;
  float inside = 20.0f;
  float outside = 20.0f;
};

// Whether a text box of the size fits between the ends of a dimension from
// p1 to p2 (window pixels), whether its arrows fit inside, and their length;
// the box takes the chord it cuts from the line. A box 0.005 or less in
// either direction is no text at all.
DimensionLayout LayoutDimension(CCoord p1, CCoord p2, float boxwidth, float boxheight,
                                const ArrowParameters& arrows = ArrowParameters());

// The top-left corner of the text box of a dimension: centred on the middle
// when the text fits, else 10 pixels beyond p2.
CCoord TextBoxPosition(CCoord p1, CCoord p2, float boxwidth, float boxheight, bool textfits);

// The character a key typed on a view gives a value ('\0' for none):
// digits, the point, signs, operators and brackets of an expression.
char TypedKeyChar(uint32_t key, bool shift);

// Moves the rectangle to lie at least the margin inside every edge of the
// area (the right and bottom margins win when both cannot be kept); false
// (nothing moved) when it is wider or higher than the area.
bool ClampRectInto(const qb::winrect& area, qb::winrect* rect, int margin);

// Where a floating prompt whose rectangle is current goes for the target
// top-left corner inside the view's area (both in the prompt parent's
// coordinates): false when it stays where it is, because the target (or the
// target once clamped 5 pixels inside the area) is less than 5 pixels away.
bool MovePromptTarget(const qb::winrect& current, qb::winpoint target, const qb::winrect& area,
                      qb::winpoint* moveto);

// The same rule applied to a prompt; true when it moved.
bool MovePromptTo(CPrompt* prompt, qb::winpoint target, const qb::winrect& area);

// How far beyond the leader's start the line tool puts its length prompt's
// centre, for the angle (radians) and the prompt's box: half the box's
// extent across the line plus 10 pixels.
float LengthPromptOffset(float angle, float boxwidth, float boxheight);

// The extent of a box of the size along a direction (radians).
float BoxExtentAlong(float direction, float boxwidth, float boxheight);

// ---- floating prompts

class CCadView;

// The window the floating prompts live in: the main frame, else the view.
qb::desk::Window* FloatingPromptParent(CCadView* view);
// Creates the prompt as a floating edit alone (no label, no indicator) in
// the parent, centred text in a border, with the prompt's font.
bool CreateFloatingPrompt(CPrompt* prompt, CDragPromptTool* tool, qb::desk::Window* parent, qb::winpoint at);
// The view's client area seen from the floating prompts' parent: the area
// and the mapping of view pixels into it.
struct FloatingArea {
  bool valid = false;
  qb::winrect area{0, 0, 0, 0};
  qb::winpoint origin{0, 0};
  qb::winpoint Map(CCoord device) const;
};
FloatingArea FloatingPromptArea(CCadView* view, qb::desk::Window* parent);
// The prompt's box size as floats.
CCoord PromptBoxSize(CPrompt* prompt);

// ---- the typed-input tools' painter and template


// What a typed-input tool draws beside its rubber band, exclusive-or in
// the band's context: plain lines, dimensions with arrowheads at both ends,
// angle arcs and value texts. Window pixels.
class CDimensionPainter {
 public:
  explicit CDimensionPainter(CDragTool* tool) : tool_(tool) {}
  CDragTool* Tool() const { return tool_; }
  void DrawLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style, qb::colorref colour) const;
  // Arrowheads at both ends; with the arrows inside and no text box on the
  // line, the line between them too.
  void DrawDimension(qb::DeviceContext* dc, CCoord p1, CCoord p2, const DimensionLayout& layout,
                     bool hastext) const;
  void DrawAngleDimension(qb::DeviceContext* dc, CCoord centre, CCoord p1, CCoord p2, float radius) const;
  void DrawText(qb::DeviceContext* dc, CCoord at, const std::string& text, qb::colorref colour) const;

 private:
  CDragTool* tool_;
};

// Any prompt tool made typed-input capable: its main prompts float over the
// drawing beside the part of the band they measure, and the band carries
// dimension-style annotations of the values. The band is drawn on every
// move, whatever state the current prompt is in.
template <class T>
class CTxDragPromptTool : public T {
 public:
  template <class... A>
  explicit CTxDragPromptTool(A&&... args) : T(std::forward<A>(args)...), painter_(new CDimensionPainter(this)) {}
  ~CTxDragPromptTool() override = default;
  bool HasRubberBand() override { return true; }
  void DrawRubberBand(qb::DeviceContext* dc) override {
    T::DrawRubberBand(dc);
    PlacePrompts();
    DrawAnnotations(dc);
  }
  virtual void PlacePrompts() = 0;
  virtual void DrawAnnotations(qb::DeviceContext* dc) = 0;
  CDimensionPainter& Painter() { return *painter_; }
  // The window the floating prompts live in (the application's main
  // window), taken when they are made.
  qb::desk::Window* MainWindow() const { return mainwnd_; }

 protected:
  qb::desk::Window* mainwnd_ = nullptr;
  std::unique_ptr<CDimensionPainter> painter_;
};
