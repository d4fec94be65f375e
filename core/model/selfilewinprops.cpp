/*
 * Folds the file windows of a selection, one call each, into a block that keeps the first window's
 * values and a flag per value, which stays 1 while the later windows agree with it.
 */
#include "core/model/selfilewinprops.h"

#include <cstring>

#include "core/lang/longstr.h"
#include "core/model/item.h"

void mergefilewinsel(const zfilewinitem* w, zselfilewinprops* all, bool first) {
  if (w == nullptr || all == nullptr) return;
  char text[kSelFileWinTextSize] = {};
  // A window without a file name takes part as empty text.
  if (w->filename != nullptr) copylongtext(w->filename, text, kSelFileWinTextSize - 1);
  if (first) {
    *all = zselfilewinprops{};
    std::memset(all->same, 1, sizeof all->same);
    all->filetype = w->filetype;
    all->filenum = w->filenum;
    all->scale = w->scale;
    all->position = w->anchor;
    all->orientation = w->rotation;
    all->margin = w->margin;
    all->side = w->sideup;
    all->mask1 = w->ivals[0];
    all->mask2 = w->ivals[1];
    std::memcpy(all->text, text, sizeof text);
    return;
  }
  if (all->filetype != w->filetype) all->same[0] = 0;
  if (all->filenum != w->filenum) all->same[1] = 0;
  if (all->scale != w->scale) all->same[2] = 0;
  if (all->position != w->anchor) all->same[3] = 0;
  if (all->orientation != w->rotation) all->same[4] = 0;
  if (all->margin != w->margin) all->same[5] = 0;
  if (all->side != w->sideup) all->same[6] = 0;
  // Both masks share flag 7, so a difference in either clears it.
  if (all->mask1 != w->ivals[0] || all->mask2 != w->ivals[1]) all->same[7] = 0;
  if (std::strcmp(all->text, text) != 0) all->same[8] = 0;
}
