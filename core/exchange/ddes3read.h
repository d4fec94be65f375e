// The DDES3 reader's own helpers, shared with its writer side and its tests.
#pragma once

#include <functional>
#include <string>

// The anchor offset of a text of height h at angle a (radians): the DDES3
// position of a text lies this far from the corner its justification names.
void ddes3textoffset(float h, float a, float* m, float* o);

// The text of a text-bearing record's lines as the core keeps it ("{nl}"
// line breaks, " DIA" for "{D}"); lines are the raw text lines in order.
// False when the input runs past 255 characters (the rest is dropped).
bool ddes3decodetext(const std::string& line, std::string* out, bool* continues, int* used);

// What the reader built, for tests that look at the geometry of a reading:
// kind 1 a rule (x, y start; x2, y2 end; value: pointage in points), kind 2 a
// text (x, y its placed anchor; value: height in mm); bridgewidth is a
// rule's width of evenly spread bridges in mm (0 when the record has none).
struct zddes3seen {
  int kind;
  int code;
  float x, y, x2, y2;
  float value;
  std::string name;
  float bridgewidth = 0;
};
extern std::function<void(const zddes3seen&)> ddes3observer;

// Bridges of one rule as BRIDGE records give them (positions as fractions),
// held sorted by position, a later one after equal positions.
struct zddes3bridge {
  int kind;
  float position;
  float width;
};
void ddes3sortbridges(zddes3bridge* bridges, int count);
