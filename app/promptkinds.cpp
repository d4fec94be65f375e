// What each kind of value prompt makes of its value: label and status,
// unit, how it follows the drag, how it is shown with its direction, how a
// typed number is signed for that direction and which expression a snap
// to an item point produces.
#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/prompts.h"
#include "iface/chains.h"
#include "platform/base/resources.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"

namespace {

// Radians in one degree: multiplying by it turns degrees into radians, dividing turns radians into
// degrees.
constexpr float kDegree = 0.01745329f;
constexpr double kPromptTurn = 6.283185307179586;
constexpr double kPromptHalfTurn = 3.141592653589793;
constexpr double kPromptQuarterTurn = 1.5707963267948966;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

std::string trimleft(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

// Brings an angle in radians into one turn by adding or taking away whole turns, so -90 degrees
// becomes 270. A NaN fails both comparisons and comes back unchanged.
double normalise(double v) {
  while (v >= kPromptTurn) v -= kPromptTurn;
  while (v < 0.0) v += kPromptTurn;
  return v;
}

float pixels(CGWnd* window, float value) { return window != nullptr ? window->WorldToDeviceLength(value) : 0.0f; }

std::string degrees(float radians) { return FormatValue(radians / kDegree, 'D', 2); }

// The GetStatusId methods use this to choose a different status text; a null tool counts as no
// match.
bool islinetool(const CDragTool* tool) {
  if (tool == nullptr) return false;
  const int id = tool->GetId();
  return id == 25528 || id == 25529 || id == 25530 || id == 25834;
}

// The angle folded onto the nearest axis: the shown angle and its code.
void fold(double v, double* shown, int* direction) {
  // Each quadrant is split at its middle, so the shown angle stays within about 45 degrees, and
  // the code tells ApplyDirection how to rebuild the whole. 120 degrees shows 30 with code 160,
  // which gives (90+(30)); 170 degrees shows 10 with code 158, which gives (180-(10)).
  if (v < kPromptQuarterTurn) {
    if (v > 0.785398) *direction = 159, *shown = kPromptQuarterTurn - v;
    else *direction = 164, *shown = v;
  } else if (v < kPromptHalfTurn) {
    if (v > 2.356194) *direction = 158, *shown = kPromptHalfTurn - v;
    else *direction = 160, *shown = v - kPromptQuarterTurn;
  } else if (v < 3.0 * kPromptQuarterTurn) {
    if (v > 3.926991) *direction = 162, *shown = 3.0 * kPromptQuarterTurn - v;
    else *direction = 161, *shown = v - kPromptHalfTurn;
  } else {
    if (v > 5.497787) *direction = 165, *shown = kPromptTurn - v;
    else *direction = 163, *shown = v - 3.0 * kPromptQuarterTurn;
  }
}

// The over/under length joined to an expression in the settings' mode;
// far tells whether the snap point lies at least as far out as the mouse.
std::string joinoverunder(CCadView* view, const std::string& expression, const std::string& text, bool far) {
  // Value 22049 switches the addition on and 22050 selects the mode. Mode 3 subtracts when the
  // snap point is at least as far out as the mouse and adds otherwise, so the result moves towards
  // the mouse. The parentheses keep a text such as 1+2 whole when it is subtracted.
  if (view == nullptr || view->GetValue(22049) == 0.0f) return expression;
  switch (static_cast<int>(view->GetValue(22050))) {
    case 1: return expression + "+(" + text + ")";
    case 2: return expression + "-(" + text + ")";
    case 3: return expression + (far ? "-(" : "+(") + text + ")";
    default: return expression;
  }
}

}  // namespace

// The length of a value in the current units.
static std::string lengthtext(float value, float unit) {
  // The factor is the number of internal units in one shown unit: a value of 50.8 with a factor of
  // 25.4 is formatted as 2. A factor of 0 would divide by zero, so the value is then taken as it
  // is.
  const float v = unit != 0.0f ? value / unit : value;
  std::string t = FormatLengthForUnits(v, -1);
  return t.empty() ? FormatDecimal(v) : trimleft(t);
}

// ---------------------------------------------------------------- angles

int CAngPrompt::GetStatusId() { return islinetool(tool_) ? 24882 : 21492; }

void CAngPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) { SetValue(window, VectorAngle(from, to)); }

void CAngPrompt::SetValue(CGWnd* window, float value) {
  (void)window;
  // value_ keeps the whole angle while display_ shows the folded one, so display_ gives the angle
  // only together with direction_. With nofolding_ set the whole angle is shown under code 164,
  // which adds no offset.
  const double v = normalise(value);
  value_ = static_cast<float>(v);
  altexpression_.clear();
  double shown = v;
  int d = 164;
  if (nofolding_ == 0) fold(v, &shown, &d);
  direction_ = d;
  display_ = degrees(static_cast<float>(shown));
  // The window value turns the other way round: 90 degrees becomes 270. Zero is kept apart, since
  // the subtraction would make a full turn of it.
  windowvalue_ = v == 0.0 ? 0.0f : static_cast<float>(kPromptTurn - v);
}

// Takes the result of an evaluated expression, in degrees. Only value_ and display_ change; the
// code that fold returns is dropped, because the expression built by BuildPickExpression already
// stands for the whole angle and needs no direction applied.
void CAngPrompt::SetDegrees(float deg) {
  const double v = normalise(deg * kDegree);
  value_ = static_cast<float>(v);
  double shown = v;
  int d = 164;
  if (nofolding_ == 0) fold(v, &shown, &d);
  display_ = degrees(static_cast<float>(shown));
}

void CAngPrompt::SetFromAngleSnap(float angle, const std::string& text, int type) {
  const double v = angle;
  value_ = angle;
  double shown = v;
  int d = 164;
  if (nofolding_ == 0) {
    // Rounds to the nearest axis: c is that axis in quarter turns and r the signed rest. 100
    // degrees gives c 1 and r 10, hence code 160 for 90+10; 80 degrees gives c 1 and r -10, hence
    // code 159 for 90-10. At 350 degrees c is 4, which q maps back to axis 0, while r is still
    // measured from the full turn and gives -10 with code 165.
    const int c = static_cast<int>(std::trunc((v + 0.785398) / 1.5707964));
    const int q = c < 4 ? c : c - 4;
    const double r = v - c * 1.5707964;
    static constexpr int kPlus[] = {164, 160, 161, 163};
    static constexpr int kMinus[] = {165, 159, 158, 162};
    d = r >= 0.0 ? kPlus[q & 3] : kMinus[q & 3];
    shown = std::fabs(r);
  }
  direction_ = d;
  display_ = degrees(static_cast<float>(shown));
  windowvalue_ = v == 0.0 ? 0.0f : static_cast<float>(kPromptTurn - v);
  // The snap's own text takes precedence over the number in DescribeExpression. For a type of 0 or
  // less altdisplay_ stays empty, and GetShownText then falls back to the plain angle.
  altexpression_ = text;
  altdisplay_.clear();
  if (type > 0) altdisplay_ = res(type == 1 || type == 3 ? 18493 : 18496) + " " + display_;
}

std::string CAngPrompt::GetShownText() {
  return !altexpression_.empty() && !altdisplay_.empty() ? altdisplay_ : display_;
}

// Reverses the folding in text form: 30 with code 162 becomes (270-(30)), which is 240. The inner
// parentheses matter when an expression is typed: 10+5 with code 159 gives 90-(10+5), which is 75,
// where 90-10+5 would give 85.
std::string CAngPrompt::ApplyDirection(int direction, const std::string& t) {
  switch (direction) {
    case 158: return "(180-(" + t + "))";
    case 159: return "(90-(" + t + "))";
    case 160: return "(90+(" + t + "))";
    case 161: return "(180+(" + t + "))";
    case 162: return "(270-(" + t + "))";
    case 163: return "(270+(" + t + "))";
    case 164: return "(" + t + ")";
    case 165: return "(-(" + t + "))";
    default: return t;
  }
}

// With shift down the current angle is taken as it stands; otherwise the expression refers to the
// base and the picked item, so it can be evaluated again. If the evaluation fails, the expression
// is kept and value_ stays as it was.
void CAngPrompt::BuildPickExpression(const std::string& base, const std::string& item, std::string* status) {
  if (tool_ != nullptr && tool_->IsShiftDown()) {
    DescribeExpression(status);
    return;
  }
  // A text left by an angle snap would otherwise still be preferred by GetShownText and
  // DescribeExpression.
  altexpression_.clear();
  expression_ = "angle(" + base + ",(" + item + "))";
  *status = res(21463);
  float v = 0.0f;
  if (evaluate(expression_, &v)) SetDegrees(v);
}

void CAngPrompt::DescribeExpression(std::string* status) {
  expression_ = !altexpression_.empty() ? altexpression_ : degrees(value_);
  *status = res(21462) + expression_;
}

void CAngPrompt::BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                           std::string* expression) {
  *expression = (nearstart ? "at(" : "fin(") + item + ")";
  *status = res(20212);
}

// State 0 removes the rubber band and sets snap flags of its own; the other states use the common
// handling.
void CAngPrompt::UpdateSnapMode() {
  if (state_ == 0) {
    if (tool_ != nullptr) tool_->EraseRubberBand();
    SetAppSnapFlags(0x701);
    return;
  }
  CPrompt::UpdateSnapMode();
}

void CAngPrompt::ShowStatusPrompt() {
  if (state_ == 2 && view_ != nullptr) {
    view_->SetFrameText(res(18324), 0);
    return;
  }
  CPrompt::ShowStatusPrompt();
}

void CAngEllipsePrompt::SetValue(CGWnd* window, float value) {
  (void)window;
  // Takes off whole quadrants without mirroring, so value_ itself is only the rest within the
  // quadrant and direction_ alone records which quadrant it was. 200 degrees gives value_ 20
  // degrees with code 161, while windowvalue_ still comes from the whole angle and is 160 degrees.
  const double v = normalise(value);
  double q = v;
  if (v < kPromptQuarterTurn) direction_ = 164;
  else if (v < kPromptHalfTurn) direction_ = 160, q = v - kPromptQuarterTurn;
  else if (v < 3.0 * kPromptQuarterTurn) direction_ = 161, q = v - kPromptHalfTurn;
  else direction_ = 163, q = v - 3.0 * kPromptQuarterTurn;
  value_ = static_cast<float>(q);
  altexpression_.clear();
  display_ = degrees(value_);
  windowvalue_ = v == 0.0 ? 0.0f : static_cast<float>(kPromptTurn - v);
}

void CAngEllipsePrompt::SetDegrees(float deg) {
  const double v = normalise(deg * kDegree);
  // The same quadrant cut as in SetValue, but direction_ and windowvalue_ are left as the last
  // drag set them.
  double q = v;
  if (v >= 3.0 * kPromptQuarterTurn) q = v - 3.0 * kPromptQuarterTurn;
  else if (v >= kPromptHalfTurn) q = v - kPromptHalfTurn;
  else if (v >= kPromptQuarterTurn) q = v - kPromptQuarterTurn;
  value_ = static_cast<float>(q);
  display_ = degrees(value_);
}

void CAngEllipsePrompt::UpdateSnapMode() {
  if (state_ == 0) {
    if (tool_ != nullptr) tool_->EraseRubberBand();
    SetAppSnapFlags(0x100);
    return;
  }
  CPrompt::UpdateSnapMode();
}

// The direction and text arguments are ignored; the value is left to ApplyExpression.
bool CAngEllipsePrompt::SetValueFromText(CGWnd* window, int, const std::string&) {
  altexpression_.clear();
  return ApplyExpression(window);
}

void CAngEllipsePrompt::SetSnapExpression(const std::string& expression, std::string* status) {
  CPrompt::SetSnapExpression(expression, status);
  float v = 0.0f;
  // Expressions evaluate to degrees while value_ is in radians. One that cannot be evaluated is
  // emptied here, so it does not stay behind as the prompt's result.
  if (evaluate(expression_, &v))
    value_ = v * kDegree;
  else
    expression_.clear();
}

int CAngEllipsePrompt::OnPick(CGWnd* window, CCoord world) {
  if (state_ == 0) {
    std::string st;
    // Without a tool the kind becomes 7, so the branch that uses tool_ unchecked is entered only
    // when there is one.
    const int kind = tool_ != nullptr ? tool_->GetSnapKind() : 7;
    if (kind == 5 || kind == 6) {
      const CCoord s = tool_->GetSnapPoint(), p = tool_->GetPromptPoint();
      const float dx = s.x - p.x, dy = s.y - p.y;
      // Coincident points give no ratio, and the division below would be zero by zero; the pick
      // then ends with an empty expression and status.
      if (dx == 0.0f && dy == 0.0f) {
        expression_.clear();
      } else {
        // Dividing the smaller difference by the larger keeps the ratio between -1 and 1, the
        // range asin accepts. Differences of 10 and 5 give 0.5 and so an angle of 30 degrees.
        const float r = std::fabs(dx) >= std::fabs(dy) ? dy / dx : dx / dy;
        const float angle = std::asin(std::fmax(-1.0f, std::fmin(1.0f, r)));
        expression_ = lengthtext(angle / kDegree, 1.0f);
        st = res(21463);
        value_ = angle;
        // The value is read back from the formatted text, so that value_ agrees with the possibly
        // rounded number in expression_.
        float v = 0.0f;
        if (evaluate(expression_, &v)) SetDegrees(v);
      }
    } else {
      DescribeExpression(&st);
    }
    return endpick(st);
  }
  if (state_ == 1) return typedpick(window, false);
  if (state_ >= 2 && state_ <= 11) return CPrompt::OnPick(window, world);
  return endpick(std::string());
}

void CAngFLPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) { SetValue(window, VectorAngle(from, to)); }

void CAngFLPrompt::SetValue(CGWnd* window, float value) {
  (void)window;
  // Finds the signed sweep from refangle_ to the angle, taking the shorter way round. c is the
  // direction opposite the reference b and splits the circle into a positive and a negative half;
  // the two branches differ in which half crosses zero. With b 350 and v 10 degrees the sweep is
  // 360-350+10, so 20 with code 229; with b 10 and v 350 it is -20 with code 231. Neither angle is
  // normalised here, so both must already lie within one turn.
  const double v = value;
  const double b = refangle_;
  double c = b + kPromptHalfTurn;
  if (c > kPromptTurn) c -= kPromptTurn;
  bool negative = false;
  double magnitude = 0.0;
  if (b > c) {
    if (c < v && v <= b) negative = true, magnitude = b - v;
    else magnitude = b < v ? v - b : kPromptTurn - b + v;
  } else {
    if (b <= v && v < c) magnitude = v - b;
    else negative = true, magnitude = b < v ? kPromptTurn - v + b : b - v;
  }
  direction_ = negative ? 231 : 229;
  sweep_ = static_cast<float>(negative ? -magnitude : magnitude);
  value_ = sweep_;
  display_ = degrees(static_cast<float>(magnitude));
  windowvalue_ = sweep_ == 0.0f ? 0.0f : static_cast<float>(kPromptTurn - sweep_);
}

std::string CAngFLPrompt::ApplyDirection(int direction, const std::string& t) {
  if (direction == 229) return "(" + t + ")";
  if (direction == 231) return "(-(" + t + "))";
  return t;
}

void CAngFLPrompt::BuildPickExpression(const std::string& base, const std::string& item, std::string* status) {
  if (tool_ != nullptr && tool_->IsShiftDown()) {
    DescribeExpression(status);
    return;
  }
  // Subtracting the reference text makes the expression yield the sweep instead of the absolute
  // angle. Only display_ follows the evaluation, without its sign; value_, sweep_ and direction_
  // keep what the last SetValue gave them.
  expression_ = "angle(" + base + ",(" + item + "))-" + refangletext_;
  *status = res(21463);
  float v = 0.0f;
  if (evaluate(expression_, &v)) display_ = FormatValue(std::fabs(v), 'D', 2);
}

void CAngFLPrompt::DescribeExpression(std::string* status) {
  // value_ is the signed sweep, so the number brings its own minus sign; passing it through
  // ApplyDirection as well would negate it twice.
  expression_ = degrees(value_);
  *status = res(21462) + expression_;
}

void CAngFLPrompt::BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                             std::string* expression) {
  *expression = (nearstart ? "at(" : "fin(") + item + ")-" + refangletext_;
  *status = res(20212);
}

// ---------------------------------------------------------------- lengths

int CLenPrompt::GetStatusId() { return islinetool(tool_) ? 24849 : statusid_; }

void CLenPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) {
  SetValue(window, std::hypot(to.x - from.x, to.y - from.y));
}

void CLenPrompt::SetValue(CGWnd* window, float value) {
  value_ = value;
  // Two texts of the same length are kept: DescribeExpression makes expression_ from display_ and
  // lastexpression_ from alttext_.
  display_ = lengthtext(value, GetUnitFactor());
  alttext_ = FormatLengthAsExpr(std::fabs(value), GetUnitFactor());
  windowvalue_ = pixels(window, value);
}

void CLenPrompt::SetFromPointsAlong(CGWnd* window, CCoord from, CCoord to, const std::string& angletext) {
  float degreesvalue = 0.0f;
  const bool ok = evaluate(angletext, &degreesvalue);
  // The angle text evaluates to degrees, while VectorAngle is compared in radians.
  const double a = std::fmod(static_cast<double>(degreesvalue) * kDegree, kPromptTurn);
  const double d = VectorAngle(from, to);
  double diff = std::fabs(normalise(a) - d);
  // A difference across zero is measured the short way: 359.9 and 0.1 degrees are 0.2 apart, not
  // 359.8. Up to 0.005 radians, about 0.29 degrees, the drag counts as running along the angle and
  // gets direction 1. Anything else gets 2, as does an angle text that cannot be evaluated.
  if (diff > kPromptHalfTurn) diff = std::fabs(diff - kPromptTurn);
  direction_ = ok && diff <= 0.005 ? 1 : 2;
  angletext_ = angletext;
  SetValue(window, std::hypot(to.x - from.x, to.y - from.y));
}

std::string CLenPrompt::ApplyDirection(int, const std::string& t) {
  // The prompt's own direction tells the sense of a typed length.
  return direction_ == 0 || direction_ == 1 ? "(" + t + ")" : "(-(" + t + "))";
}

std::string CLenPrompt::AddOverUnderLength(const std::string& expression) {
  if (tool_ != nullptr && !tool_->OverUnderApplies()) return expression;
  LoadOverUnderText();
  bool far = false;
  if (tool_ != nullptr) {
    const CCoord p = tool_->GetPromptPoint(), s = tool_->GetSnapPoint(), m = tool_->GetMouseWorldPoint();
    // Both distances start at the prompt point: a snap at 10 with the mouse at 12 is not far, so
    // mode 3 of joinoverunder adds the length.
    far = std::hypot(s.x - p.x, s.y - p.y) >= std::hypot(m.x - p.x, m.y - p.y);
  }
  return joinoverunder(view_, expression, overundertext_, far);
}

void CLenPrompt::BuildPickExpression(const std::string& base, const std::string& item, std::string* status) {
  // Direction 0 measures straight from point to point; otherwise the length is projected on the
  // angle given to SetFromPointsAlong. The over/under length is joined before the sign is applied,
  // so direction 2 negates the sum of both.
  std::string e = direction_ == 0 ? "dist(" + base + ",(" + item + "))"
                                  : "projlen(" + item + ", " + base + ", " + angletext_ + ")";
  e = ApplyDirection(direction_, AddOverUnderLength(e));
  lastexpression_ = e;
  expression_ = e;
  *status = res(21463);
  float v = 0.0f;
  // The expression evaluates in shown units and lengthtext divides by the unit factor, so the
  // result is multiplied by that factor first.
  if (evaluate(e, &v)) display_ = lengthtext(std::fabs(v) * GetUnitFactor(), GetUnitFactor());
}

void CLenPrompt::DescribeExpression(std::string* status) {
  expression_ = ApplyDirection(direction_, trimleft(display_));
  lastexpression_ = ApplyDirection(direction_, trimleft(alttext_));
  *status = res(21462) + expression_;
}

void COffsetPrompt::SetValue(CGWnd* window, float value) {
  // The base method leaves a signed text in display_. It is replaced by the magnitude, while
  // signedtext_ keeps the sign for DescribeExpression.
  CLenPrompt::SetValue(window, value);
  signedtext_ = lengthtext(value, GetUnitFactor());
  display_ = lengthtext(std::fabs(value), GetUnitFactor());
}

void COffsetPrompt::DescribeExpression(std::string* status) {
  expression_ = ApplyDirection(direction_, trimleft(signedtext_));
  *status = res(21462) + expression_;
}

void COffsetPrompt::SetSnapExpression(const std::string& expression, std::string* status) {
  CPrompt::SetSnapExpression(expression, status);
  if (negative_) expression_ = "-" + expression;
}

bool COffsetPrompt::SetValueFromText(CGWnd* window, int direction, const std::string& text) {
  // The side of the drag is noted before the typed text is processed, and SetSnapExpression puts a
  // minus sign in front accordingly: dragged to -3, a typed 5 becomes -5.
  negative_ = value_ < 0.0f;
  return CPrompt::SetValueFromText(window, direction, text);
}

int COffsetPrompt::OnPick(CGWnd* window, CCoord world) {
  if (state_ == 1) return typedpick(window, false);
  if (state_ > 4 && state_ <= 11) return endpick(std::string());
  return CPrompt::OnPick(window, world);
}

// ---------------------------------------------------------------- offsets along the axes

int CAxisPrompt::GetStatusId() {
  if (IsNewKind() && islinetool(tool_)) return vertical_ ? 24881 : 24880;
  return vertical_ ? 21495 : 21494;
}

void CAxisPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) {
  SetValue(window, vertical_ ? to.y - from.y : to.x - from.x);
}

void CAxisPrompt::SetValue(CGWnd* window, float value) {
  value_ = value;
  // The sign moves into direction_ and the texts show the magnitude: -5 shows as 5 with code 167
  // on a vertical prompt and 169 on a horizontal one. Zero counts as positive.
  if (vertical_)
    direction_ = value < 0.0f ? 167 : 166;
  else
    direction_ = value < 0.0f ? 169 : 171;
  display_ = lengthtext(std::fabs(value), GetUnitFactor());
  alttext_ = FormatLengthAsExpr(std::fabs(value), GetUnitFactor());
  const float px = pixels(window, value);
  // Device y grows downwards while value_ grows upwards, hence the minus for vertical offsets.
  windowvalue_ = vertical_ ? -px : px;
}

std::string CAxisPrompt::ApplyDirection(int direction, const std::string& t) {
  return direction == (vertical_ ? 167 : 169) ? "(-(" + t + "))" : "(" + t + ")";
}

std::string CAxisPrompt::AddOverUnderLength(const std::string& expression) {
  if (tool_ != nullptr && !tool_->OverUnderApplies()) return expression;
  LoadOverUnderText();
  std::string text = overundertext_;
  // On the negative side the length itself is negated, so that adding it still leads away from the
  // base: a difference of -10 with a length of 2 in mode 1 gives -10+(-(2)), which is -12.
  if (direction_ == (vertical_ ? 167 : 169)) text = "-(" + text + ")";
  bool far = false;
  if (tool_ != nullptr) {
    const CCoord p = tool_->GetPromptPoint(), s = tool_->GetSnapPoint(), m = tool_->GetMouseWorldPoint();
    // Only the distance along the prompt's own axis counts here; a sideways offset of the mouse
    // plays no part.
    far = vertical_ ? std::fabs(s.y - p.y) >= std::fabs(m.y - p.y) : std::fabs(s.x - p.x) >= std::fabs(m.x - p.x);
  }
  return joinoverunder(view_, expression, text, far);
}

void CAxisPrompt::BuildPickExpression(const std::string& base, const std::string& item, std::string* status) {
  const std::string f = vertical_ ? "yord(" : "xord(";
  *status = res(21463);
  float v = 0.0f;
  if (IsNewKind()) {
    // With axisflag_ 1 the expression is the item's coordinate itself, else item minus base: 8 and
    // 3 give 5. The result goes through SetValue, so direction_, the texts and the window value
    // follow it.
    std::string e = axisflag_ == 1 ? f + item + ")" : f + item + ")-" + f + base + ")";
    expression_ = AddOverUnderLength(e);
    if (evaluate(expression_, &v)) SetValue(tool_ != nullptr ? tool_->Window() : nullptr, v * GetUnitFactor());
    return;
  }
  // The difference of the coordinates carries its own sign, so ApplyDirection is not used; only
  // the displayed magnitude is refreshed.
  expression_ = "(" + AddOverUnderLength(f + item + ")-" + f + base + ")") + ")";
  lastexpression_ = expression_;
  if (evaluate(expression_, &v)) display_ = lengthtext(std::fabs(v) * GetUnitFactor(), GetUnitFactor());
}

void CAxisPrompt::DescribeExpression(std::string* status) {
  // These texts hold magnitudes, so here the sign has to come back from direction_.
  expression_ = ApplyDirection(direction_, trimleft(display_));
  lastexpression_ = ApplyDirection(direction_, trimleft(alttext_));
  *status = res(21462) + expression_;
}

// ---------------------------------------------------------------- radii and factors

void CRadPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) {
  SetValue(window, std::hypot(to.x - from.x, to.y - from.y));
}

void CRadPrompt::SetValue(CGWnd* window, float value) {
  value_ = value;
  display_ = lengthtext(std::fabs(value), GetUnitFactor());
  windowvalue_ = pixels(window, value);
}

std::string CRadPrompt::AddOverUnderLength(const std::string& expression) {
  if (tool_ != nullptr && !tool_->OverUnderApplies()) return expression;
  LoadOverUnderText();
  bool far = false;
  if (tool_ != nullptr) {
    const CCoord p = tool_->GetPromptPoint(), s = tool_->GetSnapPoint(), m = tool_->GetMouseWorldPoint();
    far = std::hypot(s.x - p.x, s.y - p.y) >= std::hypot(m.x - p.x, m.y - p.y);
  }
  return joinoverunder(view_, expression, overundertext_, far);
}

void CRadPrompt::BuildPickExpression(const std::string& base, const std::string& item, std::string* status) {
  // A distance is not negative and the prompt has no direction, so the parentheses only keep a
  // joined over/under length together.
  expression_ = "(" + AddOverUnderLength("dist(" + item + "," + base + ")") + ")";
  *status = res(21463);
  float v = 0.0f;
  if (evaluate(expression_, &v)) display_ = lengthtext(std::fabs(v) * GetUnitFactor(), GetUnitFactor());
}

void CRadPrompt::DescribeExpression(std::string* status) {
  expression_ += trimleft(display_);
  *status = res(21462) + expression_;
}

void CScalePrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) {
  SetValue(window, iscale3pts(zcoord_tag{basepoint_.x, basepoint_.y}, zcoord_tag{from.x, from.y},
                              zcoord_tag{to.x, to.y}));
}

void CScalePrompt::SetValue(CGWnd* window, float value) {
  (void)window;
  value_ = value;
  display_ = FormatValue(std::fabs(value), 'D', 2);
  // A factor is no length on the screen, so there is nothing to convert to pixels.
  windowvalue_ = 0.0f;
}

void CScalePrompt::BuildPickExpression(const std::string&, const std::string& item, std::string* status) {
  expression_ = "scale3pts(" + basetext_ + ", " + reftext_ + ", " + item + ")";
  *status = res(21463);
  float v = 0.0f;
  if (evaluate(expression_, &v)) display_ = FormatValue(std::fabs(v), 'D', 2);
}

void CArcRadPrompt::SetFromPoints(CGWnd* window, CCoord from, CCoord to) {
  SetValue(window, std::hypot(to.x - from.x, to.y - from.y));
}

void CArcRadPrompt::SetValue(CGWnd* window, float value) {
  value_ = value;
  direction_ = value < 0.0f ? 231 : 229;
  display_ = lengthtext(std::fabs(value), GetUnitFactor());
  windowvalue_ = pixels(window, value);
}

std::string CArcRadPrompt::ApplyDirection(int direction, const std::string& t) {
  return direction == 231 ? "(-(" + t + "))" : "(" + t + ")";
}

void CArcRadPrompt::DescribeExpression(std::string* status) {
  expression_ = ApplyDirection(direction_, trimleft(display_));
  *status = res(21462) + expression_;
}

void CArcRadPrompt::SetSnapExpression(const std::string& expression, std::string* status) {
  expression_ = expression;
  *status = res(21462) + expression;
}

void CArcRadPrompt::BuildArcRadiusExpression(const std::string& base, const std::string& item, std::string* status,
                                             const std::string& text1, const std::string& text2) {
  // Modes 1 and 2 take the measured radius as it is; the others pass it through ApplyDirection,
  // which negates it for code 231. Mode 4 measures to text2 in place of the picked item, and the
  // default takes the item text itself as the radius.
  switch (arcmode_) {
    case 1: expression_ = "dist(" + item + "," + base + ")"; break;
    case 2: expression_ = "projrad(" + item + "," + base + ", " + text1 + ")"; break;
    case 4: expression_ = ApplyDirection(direction_, "dist(" + text2 + "," + base + ")"); break;
    case 5: expression_ = ApplyDirection(direction_, "dist(" + item + "," + base + ")"); break;
    default: expression_ = ApplyDirection(direction_, item); break;
  }
  *status = res(21463);
  float v = 0.0f;
  if (evaluate(expression_, &v)) display_ = lengthtext(std::fabs(v) * GetUnitFactor(), GetUnitFactor());
}

int CArcRadPrompt::OnPick(CGWnd* window, CCoord world) {
  std::string st;
  if (state_ == 0) {
    const int kind = tool_ != nullptr ? tool_->GetSnapKind() : 7;
    if (kind == 5 || kind == 6)
      BuildArcRadiusExpression(tool_->GetBasePointText(), tool_->PointText(), &st, arctext1_, arctext2_);
    else
      DescribeExpression(&st);
    return endpick(st);
  }
  if (state_ == 1) {
    expression_ = EditText();
    float v = 0.0f;
    if (!evaluate(expression_, &v)) {
      // A text the view cannot evaluate gets a second try in the core. Only when both refuse is it
      // reported and emptied.
      if (!evaluatecore(expression_, &v, nullptr)) {
        reportfailure(EditText());
        expression_.clear();
        edit_.RefreshLook();
        return 0;
      }
      // Taken by the core alone: the value is not the view's to show.
      return 0;
    }
    // Negative radii pass only with allownegative_ set; the check comes before the value is
    // applied, and the prompt returns without endpick.
    if (v < 0.0f && !allownegative_) {
      status(res(9613), 1);
      return 0;
    }
    if (SetValueFromText(window, direction_, expression_)) {
      SetSnapExpression(expression_, &st);
      if (CKMView* k = view_ != nullptr ? view_->GetView() : nullptr)
        k->TraceTypedValue(GetLabelId(), GetCaptionId(), value_ / GetUnitFactor());
      return endpick(st);
    }
    std::string error;
    // The typed value was not accepted, so the core evaluates the text again to supply a message,
    // shown both in the status line and in a box.
    if (!evaluatecore(expression_, &v, &error)) {
      status(error, 1);
      ShowMessageBox(error, res(21466), qb::kBoxOk | qb::kBoxIconInformation,
                     view_ != nullptr ? view_->GetHwnd() : qb::kNoWindow);
      expression_.clear();
      edit_.RefreshLook();
      return 0;
    }
    // Taken by the core alone, as above: nothing the view can show.
    return 0;
  }
  if (state_ >= 2 && state_ <= 4) return CPrompt::OnPick(window, world);
  return endpick(std::string());
}

// The points are ignored: moving the mouse does not alter the radius, it only renews the window
// value and the text for the current one.
void CBlendPrompt::SetFromPoints(CGWnd* window, CCoord, CCoord) { SetValue(window, value_); }

void CBlendPrompt::SetValue(CGWnd* window, float value) {
  value_ = value;
  windowvalue_ = pixels(window, value);
  display_ = lengthtext(std::fabs(value), GetUnitFactor());
}

// Renews the shown text only; expression_ and the status argument are left untouched.
void CBlendPrompt::DescribeExpression(std::string*) { display_ = lengthtext(std::fabs(value_), GetUnitFactor()); }

void CBlendPrompt::SetSnapExpression(const std::string& expression, std::string* status) {
  CPrompt::SetSnapExpression(expression, status);
  float v = 0.0f;
  // An expression without a value leaves the radius and its display as they were, though the base
  // has already been given the text.
  if (!evaluate(expression, &v)) return;
  value_ = v * GetUnitFactor();
  windowvalue_ = value_;
  display_ = lengthtext(std::fabs(value_), GetUnitFactor());
}

void CBlendPrompt::UpdateSnapMode() {
  // Free, the radius leaves the tool's snapping as it is; its geometry
  // picks snap as every prompt's do.
  if (state_ != 0) return CPrompt::UpdateSnapMode();
  if (tool_ != nullptr) tool_->EraseRubberBand();
}
