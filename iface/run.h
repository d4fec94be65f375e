// Exported run-command services of the core.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;

// Runs a whole command text at execution level 0 with the pair current for
// the call. Returns 1 when every step succeeded (msgtext empty), else 0 with
// the message text of the failing code copied NUL-terminated into msgtext
// (at least 421 bytes).
int iexecommands(zdoc_tag* doc, zview_tag* view, const char* text, char* msgtext);
