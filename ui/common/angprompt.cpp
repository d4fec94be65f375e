/*
 * Keeps the full direction of an angle prompt in radians and derives from it the shorter angle,
 * glyph and text that the prompt shows. The setters write value_ and then call show, which picks
 * the AngAlign of the prompt's kind, reduces the value and formats it in degrees. Plain values
 * pass through store, which folds them into one turn as the reductions expect; a snapped angle
 * bypasses it.
 */
#include "ui/common/angprompt.h"

#include <cstring>

#include "platform/base/resources.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.01745329f;

class AngAlignNone : public AngAlign {
 public:
  std::pair<float, uint32_t> Align(float a) const override { return {a, 164}; }
};

// The lower half is measured back from the full turn: 300 degrees becomes 60 with glyph 165.
class AngAlignX : public AngAlign {
 public:
  std::pair<float, uint32_t> Align(float a) const override {
    if (a >= 0.0f && a < kPi) return {a, 164};
    return {kTwoPi - a, 165};
  }
};

// Subtracts the start of the quadrant, so 150 degrees becomes 60 with glyph 160.
class AngAlignXY : public AngAlign {
 public:
  std::pair<float, uint32_t> Align(float a) const override {
    if (a >= 0.0f && a < kHalfPi) return {a, 164};
    if (a >= kHalfPi && a < kPi) return {a - kHalfPi, 160};
    if (a >= kPi && a < kThreeHalfPi) return {a - kPi, 161};
    return {a - kThreeHalfPi, 163};
  }
};

// Each quadrant is split at its middle, and past it the angle is measured back from the next axis.
// 120 degrees becomes 30 with glyph 160, while 150 degrees becomes 30 with glyph 158.
class AngAlignX2Y2 : public AngAlign {
 public:
  std::pair<float, uint32_t> Align(float a) const override {
    if (a >= 0.0f && a < kHalfPi) return a > 0.785398f ? std::pair<float, uint32_t>{kHalfPi - a, 159} : std::pair<float, uint32_t>{a, 164};
    if (a >= kHalfPi && a < kPi) return a > 2.356194f ? std::pair<float, uint32_t>{kPi - a, 158} : std::pair<float, uint32_t>{a - kHalfPi, 160};
    if (a >= kPi && a < kThreeHalfPi)
      return a > 3.926991f ? std::pair<float, uint32_t>{kThreeHalfPi - a, 162} : std::pair<float, uint32_t>{a - kPi, 161};
    return a > 5.497787f ? std::pair<float, uint32_t>{kTwoPi - a, 165} : std::pair<float, uint32_t>{a - kThreeHalfPi, 163};
  }
};

}  // namespace

std::unique_ptr<AngAlign> MakeAngAlign(int kind) {
  switch (kind) {
    case 0: return std::make_unique<AngAlignNone>();
    case 1: return std::make_unique<AngAlignX>();
    case 2: return std::make_unique<AngAlignXY>();
    case 3: return std::make_unique<AngAlignX2Y2>();
    default: return nullptr;
  }
}

std::string CAngPromptEx::FormatAngle(float degrees) const {
  std::string s = FormatLengthForUnits(degrees, -1);
  if (degreesign_) s += " " + std::string(qb::res::string(107));
  return s;
}

// The negated range test also catches NaN, which becomes 0. The order of the loops matters: a tiny
// negative angle plus a full turn can round to kTwoPi itself, and the second loop then brings it
// to 0. As an example, -90 degrees is stored as 270.
void CAngPromptEx::store(float radians) {
  // Far outside the circle a float cannot come back into it by steps.
  if (!(radians > -1e6f && radians < 1e6f)) radians = 0.0f;
  while (radians < 0.0f) radians += kTwoPi;
  while (radians >= kTwoPi) radians -= kTwoPi;
  value_ = radians;
}

void CAngPromptEx::show(bool withglyph) {
  std::unique_ptr<AngAlign> align = MakeAngAlign(kind_);
  // A kind outside 0..3 shows the unreduced angle instead of failing.
  if (align == nullptr) align = MakeAngAlign(0);
  const auto [reduced, glyph] = align->Align(value_);
  display_ = FormatAngle(reduced / kDegree);
  // Without the glyph, direction_ and windowvalue_ keep what an earlier call left there.
  if (!withglyph) return;
  direction_ = static_cast<int>(glyph);
  // A snapped angle is kept as given, so the complement is taken as it
  // stands rather than folded back into the circle.
  windowvalue_ = AnglesEqual(value_, 0.0f) ? 0.0f : kTwoPi - value_;
}

void CAngPromptEx::SetValue(CGWnd* window, float value) {
  (void)window;
  // The note belongs to a snapped angle, so a plain value drops it.
  altexpression_.clear();
  store(value);
  show(true);
}

void CAngPromptEx::SetFromAngleSnap(float angle, const std::string& text, int type) {
  value_ = angle;
  // Must run before altdisplay_ is built, because that text ends with the display_ made here.
  show(true);
  altexpression_ = text;
  altdisplay_.clear();
  // A type of 0 or below leaves the snap text empty.
  if (type > 0) altdisplay_ = std::string(qb::res::string(type == 1 || type == 3 ? 18493 : 18496)) + " " + display_;
}

void CAngPromptEx::SetSnapAngle(const angsnaprecord& snap) {
  // strnlen stops at the array's size, so a text that fills all of it without a terminator is
  // still read within bounds.
  SetFromAngleSnap(snap.angle, std::string(snap.text, strnlen(snap.text, sizeof snap.text)), snap.kind);
}

void CAngPromptEx::SetDegrees(float degrees) {
  altexpression_.clear();
  store(degrees * kDegree);
  show(false);
}
