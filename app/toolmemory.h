// Last-used values of the drawing and editing tools, kept per document so
// that a tool reopened in the same design starts where the user left it.
// -1 in a length means "not used yet". The members keep the order in which
// the document resets them; the tools that own a member give it meaning.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;

struct ToolMemory {
  float trimblendlength = -1.0f;
  float stripgridlength = 60.0f;
  float length3 = -1.0f;
  uint32_t word4 = 0x10000;
  int32_t value5 = 0;
  uint32_t word6 = 0x10001;
  float trimchamfer[3] = {-1.0f, -1.0f, -1.0f};
  int16_t short10 = 0;
  // Congruent repeat of manufacturing views: the mode and the switch.
  int16_t autorepeatspare = 0;
  int16_t repeatcount = 1;
  int16_t autorepeat = 1;
  int32_t value14 = 0;
  uint32_t word15 = 0x10001;
  int32_t value16 = 1;
  int32_t value17 = 0;
  int32_t value18 = 1;
  float length19 = -1.0f;
  int16_t intersect3d = 0;  // 0 or 2
  int16_t tool3dflag = 0;
  int32_t value22 = 0;
  int32_t value23 = 0;
  // The rule-type dialog's last choice: a rule type's name or a special
  // rule's name (the other empty).
  std::string linetypename;
  std::string specialrulename;
  float length26 = -1.0f;
  float length27 = -1.0f;
  int32_t value28 = 0;
  int32_t value29 = 0;
  int32_t value30 = 2;
  int32_t value31 = 0;
  int32_t value32 = 0;
  int32_t word33 = 0;  // kept across resets
  std::string text34;
  float length35 = -1.0f;
  float length36 = -1.0f;
  float hatchlength[2] = {1.5875f, 1.5875f};
  int32_t hatchchoice = 0;
  int16_t hatchflag[2] = {1, 1};
  int32_t value41 = 0;
  float matelength[2] = {1.5875f, 1.5875f};
  int32_t matechoice = 0;
  int32_t dim3dflag = 1;
  int16_t viewmode3d = 0;
  int16_t short47 = -1;
  int16_t short48 = 0;
  int32_t zeros49[4] = {};
  int16_t minus53[4] = {-1, -1, -1, -1};
  int32_t zeros57[3] = {};
  int16_t minus60[2] = {-1, -1};
};

// The start values: the start-up defaults (system then user values; their
// stated fallbacks when they cannot be read), the strip grid from the
// design's "STRIP.GRID.SSX" in document units. unitfactor: millimetres per
// document unit.
void ResetToolMemory(ToolMemory* memory, zdoc_tag* doc, float unitfactor);
