// The fixed label tables: the words the core writes into drawings, reports
// and exported files (unit names, dimension marks, side and grain words) and
// the names of the line types. Filled with English wording at start-up; the
// front end may replace any entry with a translation.
#pragma once

constexpr int kGuiLabels = 26;           // 0..25
constexpr int kLineTypeNames = 273;      // 0..272

// Entries of the interface label table the core reads by number.
enum : int {
  kLabelMm = 0,
  kLabelHorizontal = 10,
  kLabelVertical = 11,
  kLabelInside = 12,
  kLabelOutside = 13,
  kLabelUnprinted = 14,
  kLabelPrinted = 15,
  kLabelMillimeters = 16,
  kLabelInches = 17,
  kLabelIn = 18,
  kLabelPointage = 19,
  kLabelDieKnifeSide = 23,
  kLabelDieBackSide = 24,
};

// Fills both tables with their start-up contents (releasing what they held).
void initlabeltables();
// Replaces interface label index (0..25) by a copy of the text; an empty
// text leaves the entry none; other indexes are ignored.
void isetguilabel(int index, const char* text);
// Entry index of the interface label table, or null (none).
const char* getguilabel(int index);
// The same over the line-type name table (0..272).
void isetlinetypename(int index, const char* text);
const char* getlinetypename(int index);
// Releases every text of both tables (core shutdown).
void freelabeltables();
