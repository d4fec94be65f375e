// The parsed command held in the work record.
#pragma once

#include <cstdint>

constexpr int kNoCommand = 376;
constexpr int kDrawCommand = 375;

struct zparsedcmd {
  int32_t cmdcode;       // verb index, 375 implied drawing command, 376 none
};
