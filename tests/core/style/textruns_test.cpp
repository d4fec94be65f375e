// Text runs: symbols and stacked fractions drawn at their own sizes and
// heights, lines placed by the justification.
#include "core/style/textruns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotshapes.h"

namespace {

struct run {
  std::string text;
  float x, y, size;
};

// Runs the text through a cell of size 2 and copies out what the tests compare, so the plot list
// can be deleted before returning.
std::vector<run> runsof(const std::string& text, int just = 6) {
  zplotlist list;
  const ztextcell cell{2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f};
  textitemtoruns(nullptr, text.data(), static_cast<int>(text.size()), cell, just, 20, 0.0f, 1.0f, &list);
  std::vector<run> out;
  for (const zitem* i = list.head; i != nullptr; i = i->next) {
    const auto* t = static_cast<const ztextitem*>(i);
    // The string is sized from the stored length first, because copylongtext writes straight into
    // its buffer; an empty text skips the copy.
    std::string s(static_cast<size_t>(longstrlen(t->text)), '\0');
    if (!s.empty()) copylongtext(t->text, s.data(), static_cast<int>(s.size()));
    out.push_back({s, t->cell.anchorx, t->cell.anchory, t->cell.size});
  }
  idelitemlist_impl(&list.head);
  return out;
}

// The symbol is drawn as a letter O at half the cell's size, 1 against 2, after the digits and
// above them.
TEST(TextRuns, DegreeSignIsASmallRaisedO) {
  const auto r = runsof("90{O}");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].text, "90");
  EXPECT_EQ(r[1].text, "O");
  EXPECT_FLOAT_EQ(r[1].size, 1.0f);
  EXPECT_GT(r[1].y, r[0].y);
  EXPECT_GT(r[1].x, r[0].x);
}

// The whole number keeps the full size 2, while numerator and denominator share one smaller size.
// The three parts of the fraction step down and to the right.
TEST(TextRuns, StackedFraction) {
  const auto r = runsof("{3+1/2}");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].text, "3");
  EXPECT_FLOAT_EQ(r[0].size, 2.0f);
  EXPECT_EQ(r[1].text, "1");
  EXPECT_EQ(r[2].text, "/");
  EXPECT_EQ(r[3].text, "2");
  EXPECT_LT(r[1].size, r[0].size);
  EXPECT_FLOAT_EQ(r[3].size, r[1].size);
  // The numerator sits higher than the denominator, the slash between.
  EXPECT_GT(r[1].y, r[2].y);
  EXPECT_GT(r[2].y, r[3].y);
  EXPECT_LT(r[1].x, r[2].x);
  EXPECT_LT(r[2].x, r[3].x);
}

// The line break makes a second run, 3 lower: one and a half times the size of 2.
TEST(TextRuns, LinesGoDownThePage) {
  const auto r = runsof("A{NL}B", 0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].text, "A");
  EXPECT_EQ(r[1].text, "B");
  EXPECT_NEAR(r[0].y - r[1].y, 3.0f, 1e-4f);
  EXPECT_TRUE(msgok());
}

}  // namespace
