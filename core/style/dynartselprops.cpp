/*
 * Folds the dynamic art values of one placeholder into the block for a whole selection: the first
 * call copies, and later calls compare with that copy and clear the flags of what differs.
 */
#include "core/style/dynartselprops.h"

#include <cmath>
#include <cstring>

void mergedynartsel(const zseldynartprops* one, zseldynartprops* all, bool first) {
  if (one == nullptr || all == nullptr) return;
  if (first) {
    *all = *one;
    return;
  }
  const auto text = [](const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) != 0; };
  const auto value = [](float a, float b) { return std::fabs(a - b) > 0.0005f; };
  bool differs[16] = {};
  differs[0] = text(one->labelfont, all->labelfont, sizeof one->labelfont);
  differs[1] = text(one->textfont, all->textfont, sizeof one->textfont);
  differs[2] = text(one->labelstyle, all->labelstyle, sizeof one->labelstyle);
  differs[3] = text(one->textstyle, all->textstyle, sizeof one->textstyle);
  differs[4] = value(one->labelsize, all->labelsize);
  differs[5] = value(one->textsize, all->textsize);
  differs[7] = one->orient != all->orient;
  differs[8] = text(one->labeltext, all->labeltext, sizeof one->labeltext);
  differs[9] = text(one->text, all->text, sizeof one->text);
  differs[10] = std::memcmp(one->labelcmyk, all->labelcmyk, sizeof one->labelcmyk) != 0 ||
                one->labeldefault != all->labeldefault;
  differs[11] = std::memcmp(one->textcmyk, all->textcmyk, sizeof one->textcmyk) != 0 ||
                one->textdefault != all->textdefault;
  differs[14] = one->instances != all->instances;
  // The block keeps the first placeholder's values; only its flags change, and a cleared one stays
  // clear until the next first copy. Indexes 6, 12, 13 and 15 have no comparison and clear only
  // through the placeholder's own flag.
  for (int f = 0; f < 16; ++f)
    if (one->same[f] == 0 || differs[f]) all->same[f] = 0;
}
