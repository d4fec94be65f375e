// The commands of the file-window page: one keyword per change, nothing
// for a change that is none.
#include "ui/common/files/filepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the commands instead of running them: the callback appends to sent and reports success.
// It captures this, so a Page must stay where it was built.
struct Page {
  explicit Page(bool metric) : commands([this](const std::string& c) { sent.push_back(c); return true; }, metric) {
    commands.SetPrefix(FileWindowCommandPrefix("13 4"));
  }
  std::vector<std::string> sent;
  CFilePageCommands commands;
};

// Every valid flag is set, so the selected windows agree on all properties; fields not assigned
// here keep the struct's defaults.
FileWindowProperties allvalid() {
  FileWindowProperties p;
  for (auto& v : p.valid) v = 1;
  p.filetype = 2;
  p.filenumber = 1;
  p.scale = 1.5f;
  return p;
}

}  // namespace

TEST(FilePage, ScaleModesAndUnchangedEdits) {
  Page page(true);
  FileWindowProperties p = allvalid();
  p.valid[2] = 0;  // the selected windows differ in scale
  page.commands.Refresh(p);
  EXPECT_EQ(page.commands.ScaleMode(), -1);
  page.commands.ChooseScaleMode(1);
  ASSERT_EQ(page.sent.size(), 1u);
  EXPECT_EQ(page.sent[0], "cha 13 4 lev 0 to  scale -1.000000");

  p.valid[2] = 1;
  // The mode comes from the stored scale: 0 gives 0, a value near -1 gives 1 (-1.001 still
  // counts), -2 gives 2 and a positive factor gives 3. The last row leaves mode 3 in place, which
  // the unchanged choice below relies on.
  const struct {
    float scale;
    int mode;
  } modes[] = {{0.0f, 0}, {-1.001f, 1}, {-2.0f, 2}, {1.5f, 3}};
  for (const auto& m : modes) {
    p.scale = m.scale;
    page.commands.Refresh(p);
    EXPECT_EQ(page.commands.ScaleMode(), m.mode) << m.scale;
  }
  page.sent.clear();
  // Left without a change, the pressed anchor again, the chosen radio
  // again: nothing.
  page.commands.ScaleDone();
  page.commands.MarginDone();
  page.commands.FileNumberDone();
  page.commands.PressAnchor(0);
  page.commands.ChooseScaleMode(3);
  EXPECT_TRUE(page.sent.empty());
  // An anchor is sent at once, while an edit waits for its Done call. The second FileNumberDone
  // adds nothing because 3 is already the current number, hence three commands in all.
  page.commands.PressAnchor(8);
  page.commands.EditFileNumber("3");
  page.commands.FileNumberDone();
  page.commands.FileNumberDone();
  page.commands.EditMargin(2.5f);
  page.commands.MarginDone();
  ASSERT_EQ(page.sent.size(), 3u);
  EXPECT_EQ(page.sent[0], "cha 13 4 lev 0 to  BOTTOM RIGHT");
  EXPECT_EQ(page.sent[1], "cha 13 4 lev 0 to  filenum 3");
  EXPECT_EQ(page.sent[2], "cha 13 4 lev 0 to  offset 2.500000");

  // Without a selection nothing runs.
  page.commands.SetPrefix(FileWindowCommandPrefix(""));
  page.commands.ChooseOrientation(2);
  EXPECT_EQ(page.sent.size(), 3u);
}

TEST(FilePage, BillOfMaterialRows) {
  Page metric(true);
  // A row is sent as hundredths of a millimetre, negative when limited to the first page: 12.5
  // becomes -1250. The unchecked footer gives 0 whatever its size, so changing 3.0 to 7.0 below
  // leaves the pair the same.
  metric.commands.BomRows(true, 12.5f, true, false, 3.0f, false);
  ASSERT_EQ(metric.sent.size(), 1u);
  EXPECT_EQ(metric.sent[0], "cha 13 4 lev 0 to  layer -1250 0");
  metric.commands.BomRows(true, 12.5f, true, false, 7.0f, false);  // same pair: nothing
  EXPECT_EQ(metric.sent.size(), 1u);

  Page inch(false);
  // Inches are converted first: 0.5 * 25.4 * 100 = 1270.
  inch.commands.BomRows(false, 1.0f, false, true, 0.5f, false);
  ASSERT_EQ(inch.sent.size(), 1u);
  EXPECT_EQ(inch.sent[0], "cha 13 4 lev 0 to  layer 0 1270");

  bool checked = false, onepage = false;
  float size = 0;
  // The way back: the sign gives the one-page flag, the magnitude the size in the page's unit, and
  // 0 means an unchecked row.
  BomRowFromValue(-1250, true, &checked, &size, &onepage);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(onepage);
  EXPECT_FLOAT_EQ(size, 12.5f);
  BomRowFromValue(1270, false, &checked, &size, &onepage);
  EXPECT_FLOAT_EQ(size, 0.5f);
  EXPECT_FALSE(onepage);
  BomRowFromValue(0, true, &checked, &size, &onepage);
  EXPECT_FALSE(checked);
}

TEST(FilePage, LeavingAManufacturingFileResetsItsSideAndLayers) {
  Page page(true);
  FileWindowProperties p = allvalid();
  p.filetype = 4;  // manufacturing
  p.side = 4;      // the die's back
  p.mask1 = 0x200000 | 512 | 4;
  p.mask2 = 0x8000 | 16;
  page.commands.Refresh(p);
  EXPECT_EQ(page.commands.LayerChoice(), 2);
  // Side and layers are reset before the type is changed. The masks lose 0x200000 and 0x8000 but
  // keep the rest, 512 + 4 = 516 and 16, so the layer choice goes from 2 to 1.
  page.commands.ChooseFileType(kFileWinDesign);
  ASSERT_EQ(page.sent.size(), 3u);
  EXPECT_EQ(page.sent[0], "cha 13 4 lev 0 to  wside 0");
  EXPECT_EQ(page.sent[1], "cha 13 4 lev 0 to  layer 516 16");
  EXPECT_EQ(page.sent[2], "cha 13 4 lev 0 to  filetype 2");
  EXPECT_EQ(page.commands.LayerChoice(), 1);
  EXPECT_EQ(page.commands.Side(), 0);
  EXPECT_EQ(page.commands.Changes(), 3);
}
