// Exported screen-driver and palette services of the core.
#pragma once

#include <cstdint>

#include "platform/base/dc.h"

struct zdoc_tag;
struct zseldata;
struct zpalettebuild;
struct zpalette;

// A horizontal sample bar of a rule style for the line-type lists of dialogs.
int iDrawStyledLine(qb::DeviceContext* dc, int colour, int style, int width, int32_t x, int32_t y,
                    int32_t length);
// Building a palette from a document's colour types: start, one view's
// document registered (limited to what its filter shows), end (the logical
// palette; *changed set when it differs).
int inewpalettestart(int count, const qb::colorref* colours, zpalettebuild* record);
int inewpaletteview(zdoc_tag* doc, zseldata* selection, zpalettebuild* record);
zpalette* inewpaletteend(zpalettebuild* record, int* changed);
// The process id, made positive.
int igetpid();
