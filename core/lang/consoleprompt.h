// The console prompt record: how the console takes answers to prompts.
#pragma once

#include <cstdint>

struct zconsoleprompt {
  int16_t columns;       // 80 at start-up
  char keywords[6][10];  // the answer words, blank-padded
  int16_t inputmode;     // 1 or less: the console takes no answers
  int16_t readstate;     // cleared before each read
};

extern zconsoleprompt* consoleprompt;
