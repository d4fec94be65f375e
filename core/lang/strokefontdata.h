// The stroke font of the engine: for the characters 33 to 126, records of
// bytes starting at kStrokeFontIndex[c - 33] and ending before the next
// character's start. A record is 243 x y (move), 244 x y (straight stroke
// to the point) or any other byte followed by three points (a cubic curve
// from the current point through two control points). Coordinates decode as
// x = b * 0.054978356 - 1.8 and y = b * 0.054978356 - 3.57: byte 68 is the
// base line, 227 the top of a capital.
#pragma once

#include <cstdint>

constexpr int kStrokeFontChars = 94;
extern const uint16_t kStrokeFontIndex[kStrokeFontChars + 1];
extern const uint8_t kStrokeFontBytes[];
extern const int kStrokeFontByteCount;
