// Exported run-command services of the core.
#pragma once

#include <cstdint>

// Runs a whole command text at execution level 0. Returns 1 when every step
// succeeded (msgtext empty), else 0 with the message text of the failing
// code copied NUL-terminated into msgtext (at least 421 bytes).
int iexecommands(const char* text, char* msgtext);
