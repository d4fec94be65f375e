// The angle of a dragged or typed segment as a prompt shows it: reduced to
// a short angle from a nearby axis, with a glyph telling which axis and in
// which sense. The stored angle stays the full direction. The reduction is
// chosen per tool: 0 none, 1 above or below +X, 2 from the axis starting
// the quadrant, 3 from the nearest half-axis.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/prompts.h"

class AngAlign {
 public:
  virtual ~AngAlign() = default;
  // (reduced angle, glyph id) of an angle in [0, 2 pi).
  virtual std::pair<float, uint32_t> Align(float angle) const = 0;
};
// Null for a kind outside 0..3.
std::unique_ptr<AngAlign> MakeAngAlign(int kind);

// A snapped direction: its angle, its note and what it snapped to (1 and
// 3 a tangent, another kind above 0 a perpendicular).
struct angsnaprecord {
  float angle = 0.0f;
  char text[133] = {};
  int16_t kind = 0;
};

// An angle prompt of a tool: the value is the full direction, the edit and
// the indicator show the reduction of the prompt's kind, optionally with
// a degree sign after the number.
class CAngPromptEx : public CAngPrompt {
 public:
  CAngPromptEx() : CAngPromptEx(3, false) {}
  CAngPromptEx(int alignkind, bool degreesign) : kind_(alignkind), degreesign_(degreesign) {}

  void SetValue(CGWnd* window, float value) override;
  void SetFromAngleSnap(float angle, const std::string& text, int type) override;
  void SetDegrees(float degrees) override;
  virtual std::string FormatAngle(float degrees) const;

  void SetAlignKind(int kind) { kind_ = kind; }
  int AlignKind() const { return kind_; }
  void SetDegreeSign(bool on) { degreesign_ = on; }
  bool DegreeSign() const { return degreesign_; }

  // The same for callers that only want the shown form of an angle.
  void SetAngle(float radians) { SetValue(nullptr, radians); }
  void SetSnapAngle(const angsnaprecord& snap);
  void SetAngleDegrees(float degrees) { SetDegrees(degrees); }
  float Angle() const { return value_; }
  uint32_t Glyph() const { return static_cast<uint32_t>(direction_); }
  const std::string& ValueText() const { return display_; }
  const std::string& NoteText() const { return altexpression_; }
  const std::string& SnapText() const { return altdisplay_; }
  float Complement() const { return windowvalue_; }

 private:
  void store(float radians);
  void show(bool withglyph);

  int kind_;
  bool degreesign_;
};
