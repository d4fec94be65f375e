// The command layer's own version text.
#pragma once

constexpr int kVersionDateSize = 12;

// The first run of digits in the built-in version text, and its build date
// text (kVersionDateSize bytes, NUL-terminated) when datetext is given.
int versionnumber(char* datetext);
