// The shared commands of the printed-graphics pages and the channel page.
#include "app/viewselection.h"
#include "core/model/doc.h"
#include "iface/expressions.h"
#include "tests/tools/toolsfixture.h"
#include "ui/common/util/formatting.h"
#include "ui/props/printgraphics.h"

namespace {

// An empty font name or an empty keyword gives no text at all, so no half-built font words can
// reach a command, while an empty style only drops its own quoted part. For colours the first
// argument picks the word, 0 for cmyk and 1 for fcmyk, and a first component of -1 gives four
// zeros followed by "-".
TEST(PrintGraphicsTexts, FontsAndColours) {
  EXPECT_EQ(FontText("Arial", "TTF B", " FONT "), " FONT  `TTF B` `Arial`");
  EXPECT_EQ(FontText("Arial", "", " FONT "), " FONT  `Arial`");
  EXPECT_EQ(FontText("", "TTF B", " FONT "), "");
  EXPECT_EQ(FontText("Arial", "TTF B", ""), "");
  EXPECT_EQ(ColourText(0, -1, 0, 0, 0), " cmyk 0 0 0 0 \"-\"");
  EXPECT_EQ(ColourText(1, -1, 0, 0, 0), " fcmyk 0 0 0 0 \"-\"");
  EXPECT_EQ(ColourText(0, 1, 2, 3, 4), " cmyk 1 2 3 4");
  EXPECT_EQ(ColourText(1, 0, 0, 0, 100), " fcmyk 0 0 0 100");
}

class PrintGraphics : public ToolsTest {
 protected:
  // Selects the one rule it draws before running the command, then returns whatever sheet is
  // found. ASSERT macros need a function returning void, so a failure here is only recorded and
  // each test has to check the pointer itself.
  CGuiPropSheet* opensheet() {
    draw("FROM 0,0 TO 100,0");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1)", false);
    EXPECT_TRUE(RunFrameCommand(26065));
    return FindSelectionSheet();
  }
};

TEST_F(PrintGraphics, HeadsSizesAndValueChecks) {
  CGuiPropSheet* sheet = opensheet();
  ASSERT_NE(sheet, nullptr);
  // A rule is no dynamic art and no print area.
  EXPECT_EQ(PlaceHead(view_), "");
  EXPECT_EQ(PanelHead(view_), "");
  EXPECT_EQ(PlaceHead(nullptr), "");
  CChannelPropPage page(sheet);
  page.createmodeless(sheet);
  ran_.clear();
  // The empty head stops the call before it opens an undo step, unlike a command that is sent and
  // fails.
  EXPECT_FALSE(RunKeywordValue(&page, PlaceHead(view_), " SIZE", "3", false, false));
  EXPECT_TRUE(runs("beginundo").empty());

  // The size handed over is 5.08 / 0.254 = 20. The expected text depends on the factor found:
  // above 0.005 it is a multiple of #MSIZE, otherwise the plain number.
  const float factor = igetmsizefactor(view_->GetZDoc(), 5.08f / 0.254f);
  clearmsg();
  const std::string withfactor = SizeText(view_, 5.08f, true);
  if (factor > 0.005f) EXPECT_EQ(withfactor, FormatValue(factor, 'D', 5) + "*#MSIZE");
  else EXPECT_EQ(withfactor, FormatValue(5.08f, 'D', 5));
  EXPECT_EQ(SizeText(view_, 5.08f, false), FormatValue(5.08f, 'D', 5));
  EXPECT_EQ(SizeText(nullptr, 5.08f, false), "");

  float v = 0.0f;
  std::vector<std::string> captions;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    captions.push_back(c.caption);
    return qb::kAnswerOk;
  });
  boxes_.clear();
  // The lower limit is excluded and the upper included: 0 is refused, 144 passes, 144.01 is
  // refused.
  EXPECT_FALSE(CheckPageValue(view_, "0", 0.0f, 144.0f, "错", "题", true, &v));
  EXPECT_TRUE(CheckPageValue(view_, "144", 0.0f, 144.0f, "错", "题", true, &v));
  EXPECT_FALSE(CheckPageValue(view_, "144.01", 0.0f, 144.0f, "错", "题", false, &v));
  EXPECT_FALSE(CheckPageValue(view_, "2*(", 0.0f, 144.0f, "错", "题", true, &v));
  EXPECT_FALSE(CheckPageValue(view_, "", 0.0f, 144.0f, "错", "题", true, &v));
  // Only "0" and "2*(" show a box. 144.01 is refused silently because its flag is false, and an
  // empty text is refused silently even with the flag true.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "错");
  EXPECT_EQ(boxes_[1], "公式不能求值");
  // The range refusal has its own caption; a formula that does not
  // evaluate is its own caption.
  EXPECT_EQ(captions, (std::vector<std::string>{"题", "公式不能求值"}));
  page.destroywindow();
}

// A failed command or a page without its window still closes the step it
// opened, so that later commands are not taken into it.
TEST_F(PrintGraphics, EveryCommandClosesItsUndoStep) {
  CGuiPropSheet* sheet = opensheet();
  ASSERT_NE(sheet, nullptr);
  CChannelPropPage page(sheet);
  page.createmodeless(sheet);
  ran_.clear();
  EXPECT_FALSE(RunPageCommand(&page, "NOSUCHWORD 1 2 3", false, false));
  EXPECT_EQ(runs("beginundo").size(), 1u);
  EXPECT_EQ(runs("endundo").size(), 1u);
  page.destroywindow();
  // Read after the failed command, so the count checked at the end covers only the two commands
  // that follow.
  const int before = sheet->changeCount;
  // The page lost its window: the command ran and counts, the answer is
  // no, the step is closed.
  EXPECT_FALSE(RunPageCommand(&page, "FROM 0,10 TO 50,10", false, false));
  // The record is not cleared between commands, so these totals grow by one with each.
  EXPECT_EQ(runs("beginundo").size(), 2u);
  EXPECT_EQ(runs("endundo").size(), 2u);
  CChannelPropPage live(sheet);
  live.createmodeless(sheet);
  EXPECT_TRUE(RunPageCommand(&live, "FROM 0,20 TO 50,20", true, true));
  EXPECT_EQ(runs("beginundo").size(), 3u);
  EXPECT_EQ(runs("endundo").size(), 3u);
  // One change comes from the command run without a window, one from the live page.
  EXPECT_EQ(sheet->changeCount, before + 2);
  live.destroywindow();
}

TEST_F(PrintGraphics, ChannelsShowInTheDocumentsUnits) {
  CGuiPropSheet* sheet = opensheet();
  ASSERT_NE(sheet, nullptr);
  // Lengths are divided by this scale when shown: 2.54 / 25.4 = 0.1 and 25.4 / 25.4 = 1. It must
  // be set before SetProperties fills the fields.
  view_->GetZDoc()->unitscale = 25.4f;
  CChannelPropPage page(sheet);
  page.createmodeless(sheet);
  zselchannelprops channel;
  channel.width = 2.54f;
  channel.depth = 25.4f;
  page.SetProperties(&channel);
  EXPECT_EQ(page.getdlgitemtext(7762), FormatLengthForUnits(0.1f, -1));
  EXPECT_EQ(page.getdlgitemtext(7763), FormatLengthForUnits(1.0f, -1));
  EXPECT_FALSE(page.getdlgitem(7762)->isenabled());
  view_->GetZDoc()->unitscale = 1.0f;
  page.destroywindow();
}

}  // namespace
