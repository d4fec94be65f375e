// The file-window block of a selection: the first window's values, a flag
// cleared for each value another window does not share, and a file text
// too long for the block left out rather than cut.
#include "core/model/selfilewinprops.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lang/longstr.h"
#include "core/model/item.h"

namespace {

struct Window {
  zfilewinitem item{};
  explicit Window(const std::string& text) {
    item.type = ITEM_FILEWIN;
    item.filetype = 2;
    item.filenum = 1;
    item.scale = 1.0f;
    item.anchor = 4;
    if (!text.empty()) makelongstr(text.c_str(), static_cast<int>(text.size()), &item.filename);
  }
  ~Window() { freelongstr(&item.filename); }
};

}  // namespace

TEST(SelectedFileWindows, SharedValuesAndTexts) {
  Window a("BOX.QRD"), b("BOX.QRD");
  b.item.scale = 2.0f;
  b.item.ivals[1] = 8;
  zselfilewinprops p;
  mergefilewinsel(&a.item, &p, true);
  EXPECT_STREQ(p.text, "BOX.QRD");
  for (uint8_t same : p.same) EXPECT_EQ(same, 1);
  mergefilewinsel(&b.item, &p, false);
  EXPECT_EQ(p.same[2], 0) << "scale";
  EXPECT_EQ(p.same[7], 0) << "layers";
  EXPECT_EQ(p.same[0], 1);
  EXPECT_EQ(p.same[8], 1);
  EXPECT_EQ(p.scale, 1.0f) << "the first window's value stays";
  Window c("LID.QRD");
  mergefilewinsel(&c.item, &p, false);
  EXPECT_EQ(p.same[8], 0);

  // A text longer than the block: none at all, and no overrun.
  Window big(std::string(kSelFileWinTextSize + 10, 'x'));
  mergefilewinsel(&big.item, &p, true);
  EXPECT_STREQ(p.text, "");
  Window fits(std::string(kSelFileWinTextSize - 1, 'y'));
  mergefilewinsel(&fits.item, &p, true);
  EXPECT_EQ(std::string(p.text).size(), static_cast<size_t>(kSelFileWinTextSize - 1));
}
