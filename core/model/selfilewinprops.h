// The file-window block of a selection's properties: what the selected
// file windows share, for the page that edits them.
#pragma once

#include <cstdint>

constexpr int kSelFileWinTextSize = 4096;

// A same-value flag per value (set when every selected file window
// agrees): 0 file type, 1 file number, 2 scale, 3 position, 4 orientation,
// 5 margin, 6 side, 7 layers (both masks), 8 file text. The values are the
// first window's; the margin in core units, the text as stored (GBK).
struct zselfilewinprops {
  uint8_t same[9] = {};
  int32_t filetype = 0;     // 1 to 6
  int32_t filenum = 0;
  float scale = 0;
  int32_t position = 0;     // anchor, 3 x row + column, 0 (top left) to 8
  int32_t orientation = 0;  // 0 to 6
  float margin = 0;
  int32_t side = 0;         // 0 to 4
  int32_t mask1 = 0;
  int32_t mask2 = 0;
  char text[kSelFileWinTextSize] = {};  // empty when it does not fit
};

struct zfilewinitem;

// Merges one file window into the block; first starts it afresh.
void mergefilewinsel(const zfilewinitem* w, zselfilewinprops* all, bool first);
