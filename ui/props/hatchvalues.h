// The value rules of the hatch property control: point sizes typed or
// chosen, the checked real edits (spacing, angles, scale, stroke width),
// what counts as a change, and lengths in display units and points.
#pragma once

#include <cstdint>
#include <string>

// A point size as typed: "1.5" is 255, else an integer 0..250. 0 when
// accepted, else the string id of the message (21961 not an integer,
// 21873 out of range; both under caption 21874).
uint32_t ReadPointageText(const std::string& text, int* value);
// The hatch control's points combo reads its text as the front end's
// integer entries do: blanks around it are dropped, a leading plus sign is
// no integer, and a whole number too large for the range gets the range
// message.
uint32_t ReadHatchPointsText(const std::string& text, int* value);
// A real edit's text: it must evaluate (no message otherwise) and lie in
// minimum..1e12 (string 22329 otherwise). 0 when accepted, 22329 for a
// value out of range, 1 for a text that does not evaluate.
uint32_t CheckRealText(const std::string& text, float minimum, float* value);
// Only a move by more than 0.005 is a change worth reporting.
inline bool IsHatchValueChange(float before, float after) {
  return after - before > 0.005f || before - after > 0.005f;
}
// Millimetres and display units (unitfactor millimetres per unit), and
// stroke widths in points.
inline float HatchLengthToDisplay(float mm, float unitfactor) { return unitfactor != 0 ? mm / unitfactor : mm; }
inline float HatchLengthFromDisplay(float shown, float unitfactor) { return shown * unitfactor; }
inline float StrokeWidthToPoints(float mm) { return mm * 2.8346457f; }
inline float StrokeWidthFromPoints(float points) { return points * 0.35277778f; }
