// The overlay table of a design, the one-up of a layout section, and whole
// section contents moved by relinking.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/treemoves.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"

namespace {

struct OverlaysTest : DesignTest {
  void SetUp() override {
    DesignTest::SetUp();
    doc.docmode = 1;
    addsection(doc.rootsection, "S", 100);
  }
};

TEST_F(OverlaysTest, TableListsNamesKindsAndLowersACountPastMissingSections) {
  addsection(doc.rootsection, "O1", 200, 3);
  addsection(doc.rootsection, "O2", 300, 11);
  setrealvarbyname(&doc, "ZNOL", 3.0f);
  settextvarbyname(&doc, "O1N$", "DIMS");
  static zoverlayuse table;
  table = zoverlayuse{};
  zseldata filter{};
  iinitseldata_impl(&filter);
  igetoverlaysused_impl(&doc, &filter, &table);
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  EXPECT_STREQ(table.names[0], "S");
  EXPECT_STREQ(table.names[1], "DIMS");
  EXPECT_STREQ(table.names[2], "");
  EXPECT_EQ(table.kinds[1], 3);
  EXPECT_EQ(table.kinds[2], 11);
  EXPECT_EQ(table.shown[2], 1);  // no top-level block: everything is shown
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc, nullptr, &table);
  EXPECT_EQ(table.shown[1], 0);

  settextvarbyname(&doc, "ZNOL", "x");
  clearmsg();
  deletevarbyname(&doc, "ZNOL");
  definevarbyname(&doc, "ZNOL$");
  clearmsg();
  EXPECT_EQ(findoverlaysec(&doc, 2)->firstnum, 300);
  EXPECT_EQ(findoverlaysec(&doc, 7), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(OverlaysTest, OneUpOfALayoutSection) {
  addsection(addsection(doc.rootsection, "L1O4", 500), "P1", 100);
  addsection(doc.rootsection, "L1OX", 600);
  // Sections are found anew: adding a sibling may move a node.
  zitemtree* l1o4 = sec(":L1O4");
  zitemtree* inner = sec(":L1O4:P1");
  zitemtree* other = sec(":L1OX");
  EXPECT_EQ(getoneupindex(&doc, inner), -1);  // a design has no one-ups
  doc.docmode = 3;
  EXPECT_EQ(getoneupindex(&doc, inner), 4);
  EXPECT_EQ(getoneupindex(&doc, l1o4), 4);
  EXPECT_EQ(getoneupindex(&doc, other), -1);
  EXPECT_EQ(getoneupindex(&doc, sec(":S")), -1);
}

TEST_F(OverlaysTest, MovedContentsKeepTheirSectionsAndLeaveTheSourceEmpty) {
  addsection(doc.rootsection, "A", 200);
  addsection(doc.rootsection, "C", 300);
  addline(sec(":A"), 100, 0, 0, 5, 5);
  addsection(sec(":A"), "B", 200);
  addline(sec(":C"), 100, 9, 9, 10, 10);
  zitemtree* from = sec(":A");
  zitemtree* to = sec(":C");
  moveitemtree(from, to);
  EXPECT_EQ(numbers(from), std::vector<int>{});
  EXPECT_GE(from->extent.xmin, 1e10f);
  EXPECT_EQ(numbers(to), (std::vector<int>{100, 200}));
  EXPECT_EQ(to->extent.xmax, 5.0f);
  ASSERT_NE(sec(":C:B"), nullptr);
  EXPECT_EQ(sec(":C:B")->header->parentnode, to);
  EXPECT_EQ(sec(":A:B"), nullptr);
  clearmsg();
}

// The item numbers the view's top-level section block holds, in order.
std::vector<std::pair<int, int>> itemranges(const zseldata& filter) {
  std::vector<std::pair<int, int>> out;
  for (const zselblock* r = findselblock(&filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
    out.emplace_back(r->u.i.rangefrom, r->u.i.rangeto);
  return out;
}

// Print items whose overlay slot lists are the texts.
void setoverlaylists(zdoc_tag* doc, const std::vector<std::string>& lists) {
  definevarbyname(doc, "TYPES.");
  setrealvarbyname(doc, "TYPES.NITEMS", static_cast<float>(lists.size()));
  for (size_t i = 0; i < lists.size(); ++i) {
    const std::string rec = "TYPES.I" + std::to_string(i + 1) + ".";
    definevarbyname(doc, rec.c_str());
    settextvarbyname(doc, (rec + "OV$").c_str(), lists[i].c_str());
  }
}

std::string textvar(zdoc_tag* doc, const char* name) {
  char text[kVarTextSize + 1] = {};
  gettextvarbyname(doc, name, text, kVarTextSize);
  return text;
}

TEST_F(OverlaysTest, CreatedOverlaysTakeTheNextNameNumberAndHundred) {
  // A top-level section above 10,200 does not push the overlays up.
  addsection(doc.rootsection, "X", 10500);
  view.viewfilter.blocks = parserangetext("100", SELK_ITEMS);
  doc.overlaylocks[2] = 1;
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "DIMS", 3, 1), 1);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "NOTES", 5, 0), 2);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_NE(sec(":O1"), nullptr);
  ASSERT_NE(sec(":O2"), nullptr);
  EXPECT_EQ(sec(":O1")->firstnum, 200);
  EXPECT_EQ(sec(":O2")->firstnum, 300);
  EXPECT_EQ(sec(":O1")->header->classcode, 3);
  EXPECT_EQ(sec(":O2")->header->classcode, 5);
  EXPECT_EQ(name(sec(":O2")), "O2");
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  // Only the first was made current.
  EXPECT_EQ(getroundvarbyname(&doc, "CUROL"), 1);
  EXPECT_EQ(doc.curoneup, 1);
  EXPECT_EQ(textvar(&doc, "O1N$"), "DIMS");
  EXPECT_EQ(textvar(&doc, "O2N$"), "NOTES");
  EXPECT_EQ(doc.overlaylocks[2], 0);
  // The view goes on showing what it showed, and the new overlays.
  EXPECT_EQ(itemranges(view.viewfilter), (std::vector<std::pair<int, int>>{{100, 100}, {200, 200}, {300, 300}}));

  // Up to 99 overlays; the 100th is refused and changes nothing.
  for (int n = 3; n <= 99; ++n) ASSERT_EQ(icreateoverlay_impl(&doc, &view, "L", 1, 1), n);
  EXPECT_EQ(sec(":O99")->firstnum, 10000);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "L", 1, 1), -1);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 99);
  EXPECT_EQ(getroundvarbyname(&doc, "CUROL"), 99);
  EXPECT_EQ(sec(":O100"), nullptr);
  EXPECT_TRUE(msgok());
}

// The new section takes the next top-level number, the one a view working
// in the design's own section would give its next item: that view moves on.
TEST_F(OverlaysTest, AViewNumberingTheDesignMovesPastTheNewSection) {
  view.curitem = 200;
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "NOTES", 5, 1), 1);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_EQ(sec(":O1")->firstnum, 200);
  EXPECT_EQ(view.curitem, 300);
  EXPECT_EQ(view.itemstep, 100);
  // A free number is left alone.
  view.curitem = 150;
  view.itemstep = 10;
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "MORE", 5, 0), 2);
  EXPECT_EQ(sec(":O2")->firstnum, 300);
  EXPECT_EQ(view.curitem, 150);
  EXPECT_EQ(view.itemstep, 10);
}

TEST_F(OverlaysTest, ALayoutsOverlaysAreNumberedOnFromItsCount) {
  doc.docmode = 3;
  view.viewfilter.blocks = parserangetext("100", SELK_ITEMS);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "A", 1, 1), 1);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "B", 5, 0), 2);
  setrealvarbyname(&doc, "ZNOL", 6.0f);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "C", 8, 0), 7);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_NE(sec(":O2"), nullptr);
  ASSERT_NE(sec(":O7"), nullptr);
  EXPECT_EQ(sec(":O2")->header->classcode, 5);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 7);
  EXPECT_EQ(getroundvarbyname(&doc, "CUROL"), 1);
  EXPECT_EQ(textvar(&doc, "O2N$"), "B");
  EXPECT_EQ(textvar(&doc, "O7N$"), "C");
  // The view's selection of the layout's layers is left alone.
  EXPECT_EQ(itemranges(view.viewfilter), (std::vector<std::pair<int, int>>{{100, 100}}));
  setrealvarbyname(&doc, "ZNOL", 99.0f);
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "D", 1, 1), -1);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 99);
}

TEST_F(OverlaysTest, TheTableOfAFreshDesignAndLongNames) {
  static zoverlayuse table;
  table = zoverlayuse{};
  // Without "ZNOL" the first overlay comes after the base.
  igetoverlaysused_impl(&doc, &view.viewfilter, &table);
  EXPECT_EQ(table.count, 0);
  EXPECT_STREQ(table.names[0], "S");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(icreateoverlay_impl(&doc, nullptr, "A", 8, 0), 1);
  EXPECT_EQ(sec(":O1")->firstnum, 200);

  // A name longer than the table's entries is kept whole in the design and
  // cut in the table.
  const std::string longname(200, 'N');
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, longname.c_str(), 8, 0), 2) << code();
  igetoverlaysused_impl(&doc, &view.viewfilter, &table);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(std::string(table.names[2]), longname.substr(0, kOverlayNameSize - 1));
  EXPECT_EQ(textvar(&doc, "O2N$"), longname);
  EXPECT_EQ(table.kinds[2], 8);
}

TEST_F(OverlaysTest, WithNewOverlaysAllowedAnExistingSectionIsTakenOver) {
  addsection(doc.rootsection, "O1", 700, 0);
  addline(sec(":O1"), 100, 0, 0, 5, 0);
  doc.newoverlayok = 1;
  EXPECT_EQ(icreateoverlay_impl(&doc, &view, "KEPT", 4, 0), 1);
  EXPECT_EQ(sec(":O1")->firstnum, 700);
  EXPECT_EQ(sec(":O1")->header->classcode, 4);
  EXPECT_EQ(numbers(sec(":O1")), std::vector<int>{100});
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 700}));
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 1);
  EXPECT_FALSE(varexists(&doc, "CUROL"));
}

TEST_F(OverlaysTest, StoredTableSetsTheCountAndTheShownSections) {
  addsection(doc.rootsection, "O1", 200, 3);
  addsection(doc.rootsection, "O2", 300, 5);
  static zoverlayuse table;
  table = zoverlayuse{};
  table.count = 2;
  table.shown[0] = 1;
  table.shown[2] = 1;
  isetoverlaysused_impl(&doc, &table, &view.viewfilter, 1);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  EXPECT_EQ(itemranges(view.viewfilter), (std::vector<std::pair<int, int>>{{10, 20}, {100, 100}, {300, 300}}));
  // A count no design can have is refused before anything is written.
  table.count = 500;
  isetoverlaysused_impl(&doc, &table, &view.viewfilter, 0);
  EXPECT_EQ(code(), "UIOVNO");
  clearmsg();
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  EXPECT_EQ(itemranges(view.viewfilter).size(), 3u);
}

// A design drawn without a base section keeps its own sections at the
// top: they are layer 0, and a new overlay shown beside them must not hide
// them, nor what is drawn there later.
struct OverlaysWithoutBaseTest : DesignTest {
  void SetUp() override {
    DesignTest::SetUp();
    doc.docmode = 1;
  }
};

TEST_F(OverlaysWithoutBaseTest, ANewOverlayLeavesTheDesignsOwnSectionsShown) {
  addsection(doc.rootsection, "U1", 15000);
  const int made = icreateoverlay_impl(&doc, &view, "DIMS", 3, 1);
  ASSERT_EQ(made, 1) << code();
  const int o1 = sec(":O1")->firstnum;
  auto shows = [&](int number) {
    for (const auto& r : itemranges(view.viewfilter))
      if (number >= r.first && number <= r.second) return true;
    return false;
  };
  EXPECT_TRUE(shows(15000));
  EXPECT_TRUE(shows(o1));
  EXPECT_TRUE(shows(20000)) << "a section drawn later";
  static zoverlayuse table;
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc, &view.viewfilter, &table);
  EXPECT_EQ(table.shown[0], 1);
  EXPECT_EQ(table.shown[1], 1);
  // Hiding the overlay keeps layer 0 and leaves the overlay out.
  table.shown[1] = 0;
  isetoverlaysused_impl(&doc, &table, &view.viewfilter, 0);
  EXPECT_TRUE(shows(15000));
  EXPECT_FALSE(shows(o1));
}

// Moving a layer to the front (the layer-order spin, an embedded design's
// adjacent layer) rebuilds the filter from the layers' item numbers: the
// design's own sections have none in that table and must stay shown.
TEST_F(OverlaysWithoutBaseTest, PuttingALayerFirstKeepsTheDesignsOwnSectionsShown) {
  addsection(doc.rootsection, "U1", 15000);
  ASSERT_EQ(icreateoverlay_impl(&doc, &view, "A", 3, 0), 1) << code();
  ASSERT_EQ(icreateoverlay_impl(&doc, &view, "B", 3, 0), 2) << code();
  auto shows = [&](int number) {
    for (const auto& r : itemranges(view.viewfilter))
      if (number >= r.first && number <= r.second) return true;
    return false;
  };
  for (bool baseshown : {true, false}) {
    SCOPED_TRACE(baseshown ? "layer 0 shown" : "layer 0 hidden");
    static zoverlayuse table;
    table = zoverlayuse{};
    igetoverlaysused_impl(&doc, &view.viewfilter, &table);
    table.shown[0] = baseshown ? 1 : 0;
    isetoverlaysused_impl(&doc, &table, &view.viewfilter, 1);
    int16_t numbers[kOverlaySlots] = {};
    igetovitemnums_impl(&doc, numbers);
    isetfirstoverlay_impl(&doc, 2);
    ifixplotitemnums_impl(&doc, numbers, &view.viewfilter);
    EXPECT_EQ(shows(15000), baseshown);
    EXPECT_EQ(shows(20000), baseshown) << "a section drawn later";
    EXPECT_TRUE(shows(sec(":O1")->firstnum));
    EXPECT_TRUE(shows(sec(":O2")->firstnum));
    EXPECT_TRUE(shows(10));
  }
}

TEST_F(OverlaysTest, ItemNumbersByOverlayNumber) {
  addsection(doc.rootsection, "O2", 200);
  addsection(doc.rootsection, "O1", 300);
  addsection(doc.rootsection, "O999", 400);  // past the caller's slots
  addsection(doc.rootsection, "X", 500);
  addsection(doc.rootsection, "O3", 10200);  // past the top-level range
  int16_t numbers[kOverlaySlots];
  for (int16_t& n : numbers) n = -1;
  igetovitemnums_impl(&doc, numbers);
  EXPECT_EQ(numbers[0], 100);
  EXPECT_EQ(numbers[1], 300);
  EXPECT_EQ(numbers[2], 200);
  EXPECT_EQ(numbers[3], -1);
  EXPECT_EQ(numbers[100], -1);
}

TEST_F(OverlaysTest, AnOverlayMovedToTheFrontRenumbersSectionsAndPrintLists) {
  addsection(doc.rootsection, "O1", 200);
  addsection(doc.rootsection, "O2", 300);
  addsection(doc.rootsection, "O3", 400, 6);
  addline(sec(":O3"), 100, 0, 0, 5, 0);
  addline(sec(":S"), 100, 0, 0, 1, 1);
  setrealvarbyname(&doc, "ZNOL", 3.0f);
  setoverlaylists(&doc, {"1 2 3 4", "4  250\t2 x 07", ""});
  ASSERT_TRUE(msgok());
  isetfirstoverlay_impl(&doc, 3);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(sec(":O3")->firstnum, 100);
  EXPECT_EQ(sec(":S")->firstnum, 200);
  EXPECT_EQ(sec(":O1")->firstnum, 300);
  EXPECT_EQ(sec(":O2")->firstnum, 400);
  EXPECT_EQ(numbers(sec(":O3")), std::vector<int>{100});
  EXPECT_EQ(numbers(sec(":S")), std::vector<int>{100});
  EXPECT_EQ(sec(":O3")->header->parentnode, doc.rootsection);
  EXPECT_EQ(textvar(&doc, "TYPES.I1.OV$"), "2 3 4 1");
  // Slots outside the layers and words that are not numbers go.
  EXPECT_EQ(textvar(&doc, "TYPES.I2.OV$"), "1 3 7");
  EXPECT_EQ(textvar(&doc, "TYPES.I3.OV$"), "");
  static zoverlayuse table;
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc, nullptr, &table);
  EXPECT_EQ(table.count, 3);
  EXPECT_EQ(table.kinds[3], 6);

  // The front overlay moved to the front again: nothing changes.
  isetfirstoverlay_impl(&doc, 3);
  EXPECT_EQ(sec(":O3")->firstnum, 100);
  EXPECT_EQ(textvar(&doc, "TYPES.I1.OV$"), "2 3 4 1");
}

TEST_F(OverlaysTest, OverlayListsDropDeletedSlotsAndStayWithinTheirLength) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += "10 ";
  setoverlaylists(&doc, {"1 3 250", many});
  ASSERT_TRUE(msgok());
  int16_t map[kOverlaySlots + 1];
  for (int k = 0; k <= kOverlaySlots; ++k) map[k] = static_cast<int16_t>(k);
  map[3] = 32767;
  map[10] = 100;
  remapoverlayrefs(&doc, map);
  EXPECT_EQ(textvar(&doc, "TYPES.I1.OV$"), "1");
  const std::string rebuilt = textvar(&doc, "TYPES.I2.OV$");
  EXPECT_LE(rebuilt.size(), 299u);
  EXPECT_EQ(rebuilt.substr(rebuilt.size() - 4), " 100");  // whole numbers only
}

}  // namespace
