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

class CAngPromptEx {
 public:
  CAngPromptEx(int alignkind, bool degreesign) : kind_(alignkind), degreesign_(degreesign) {}
  virtual ~CAngPromptEx() = default;
  virtual void SetAngle(float radians);
  virtual void SetSnapAngle(const angsnaprecord& snap);
  virtual void SetAngleDegrees(float degrees);
  virtual std::string FormatAngle(float degrees) const;

  float Angle() const { return angle_; }
  uint32_t Glyph() const { return glyph_; }
  const std::string& ValueText() const { return value_; }
  const std::string& NoteText() const { return note_; }
  const std::string& SnapText() const { return snap_; }
  float Complement() const { return complement_; }

 private:
  void store(float radians);
  void show(bool withglyph);

  int kind_;
  bool degreesign_;
  float angle_ = 0.0f;
  uint32_t glyph_ = 164;
  std::string value_, note_, snap_;
  float complement_ = 0.0f;
};
