// The plotting style table handed to the core's pen maps: each style becomes
// a pen map of its name with the pens of its rule types, a replaced map
// leaves no view pointing at it, and styles gone from the table lose their
// maps while the core's other maps stay.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/kmapp.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/plotstyles.h"
#include "iface/viewsettings.h"

namespace {

zplotstyle* mapnamed(const std::string& name) {
  for (zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next)
    if (name == s->name) return s;
  return nullptr;
}

void addstyle(CPlottingStyleTable* table, const std::string& name, int pen, int width, int style) {
  auto* row = static_cast<CPlottingStyleTableItem*>(table->CreateRow(name));
  row->RemoveLineTypes();
  CLineTypeEntry entry(1, "切割线");
  entry.pen = pen;
  entry.penwidth = width;
  entry.style = style;
  entry.tool = 3;
  row->AddLineType("LineType1", entry);
  table->Add(row);
}

class PlotStyleApply : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gwork->plotstylelist;
    gwork->plotstylelist = nullptr;
    // A map the core made itself (a STYLE command) is not the table's.
    inewplotstyle("Own", &own_);
    imergeuserplotstyle(own_);
  }
  void TearDown() override {
    while (gwork->plotstylelist != nullptr) {
      zplotstyle* s = gwork->plotstylelist;
      ideleteuserplotstyle(&s);
    }
    gwork->plotstylelist = saved_;
  }
  zplotstyle* saved_ = nullptr;
  zplotstyle* own_ = nullptr;
};

TEST_F(PlotStyleApply, EveryStyleBecomesAPenMapOfItsNameWithItsPens) {
  CPlottingStyleTable table;
  addstyle(&table, "Pens", 7, 8, 20);
  addstyle(&table, "Thin", 2, 2, 0);
  CKMApp::ApplyPlottingStyles(&table);
  zplotstyle* pens = mapnamed("Pens");
  ASSERT_NE(pens, nullptr);
  ASSERT_NE(mapnamed("Thin"), nullptr);
  // The special-rule entry every map starts with, then the rule type's.
  zstyleentry* e = pens->entries;
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->next, nullptr);
  e = e->next;
  EXPECT_EQ(e->code, 20 * 100 + 7);
  int a = 0, b = 0, c = 0;
  decodepen(e->code, &a, &b, &c);
  EXPECT_EQ(a / 10, 7);
  EXPECT_EQ(c, 2);
  // Width code 8 is 2 points.
  EXPECT_NEAR(e->width, 2.0f * 25.4f / 72.0f, 1e-5f);
  EXPECT_EQ(e->tool, 3);
}

TEST_F(PlotStyleApply, AReplacedMapLeavesNoViewOnItAndGoneStylesLoseTheirMaps) {
  CPlottingStyleTable first;
  addstyle(&first, "Pens", 7, 8, 0);
  addstyle(&first, "Gone", 3, 4, 0);
  CKMApp::ApplyPlottingStyles(&first);
  zplotstyle* before = mapnamed("Pens");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(mapnamed("Gone"), nullptr);

  CPlottingStyleTable second;
  addstyle(&second, "Pens", 9, 8, 0);
  CKMApp::ApplyPlottingStyles(&second);
  zplotstyle* after = mapnamed("Pens");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->entries->next->code % 100, 9);
  EXPECT_EQ(mapnamed("Gone"), nullptr);
  // The core's own map was never the table's to delete.
  EXPECT_EQ(mapnamed("Own"), own_);
  int count = 0;
  for (zplotstyle* s = igetallpenmaps(); s != nullptr; s = s->next) ++count;
  EXPECT_EQ(count, 2);
}

TEST_F(PlotStyleApply, DamagedValuesAndNamelessRowsAreLeftOut) {
  CPlottingStyleTable table;
  addstyle(&table, "Bad", 500, 8, 0);
  auto* nameless = table.CreateRow("");
  table.Add(nameless);
  CKMApp::ApplyPlottingStyles(&table);
  zplotstyle* bad = mapnamed("Bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->entries->next, nullptr);
  EXPECT_EQ(mapnamed(""), nullptr);
  CKMApp::ApplyPlottingStyles(nullptr);
}

}  // namespace
