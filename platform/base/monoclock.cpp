/*
 * Reads the steady clock unless a hand-set value, shared through two plain globals, overrides it.
 */
#include "platform/base/monoclock.h"

#include <chrono>

namespace qb {

namespace {
bool gfixed = false;
uint32_t gfixedms = 0;
}  // namespace

uint32_t monotonicms() {
  if (gfixed) return gfixedms;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits: 4294967297 ms reads as 1.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void setmonotonicms(uint32_t ms) {
  gfixed = true;
  gfixedms = ms;
}

void clearmonotonicms() { gfixed = false; }

}  // namespace qb
