// Bleed and varnish sections of a flat carton, the varnish builder handed
// back through the export body, and the file-window lists and report file
// number check over a document's items.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/func/docvars.h"
#include "core/geom/points.h"
#include "core/graphics/bleedcmds.h"
#include "core/graphics/filewindows.h"
#include "core/graphics/placehold.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"

namespace {

// The base for the artwork tests. Items are numbered in steps of 100, so the seven carton lines
// take 100 to 700 and the first section a command adds is 800.
class Artwork : public CmdTest {
 protected:
  // Draws two panels of 100 x 100 side by side, with a type 2 line between them at x = 100. Six
  // blanks are the code of a command that succeeded. A failed ASSERT here leaves this helper but
  // not the test that called it.
  void carton() {
    for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 200,0", "FROM 200,0 TO 200,100",
                          "FROM 200,100 TO 100,100", "FROM 100,100 TO 0,100", "FROM 0,100 TO 0,0",
                          "FROM 100,0 TO 100,100 TYPE 2"})
      ASSERT_EQ(run(l), "      ") << l;
  }
  // Gives the full 10 characters with their trailing blanks, so expected names must be padded as
  // well. A missing node or header gives an empty string, which lets a comparison fail without a
  // crash.
  std::string name(zitemtree* n) { return n != nullptr && n->header != nullptr ? std::string(n->header->name, 10) : ""; }
};

TEST_F(Artwork, BleedAndVarnishSectionsTakeTheirNamesAndClass) {
  carton();
  ASSERT_EQ(run("VARNISH 50,30"), "      ");
  ASSERT_EQ(run("BLEED OFFSET 3"), "      ");
  // The digit in each name is the section number divided by 100: 800 becomes VA8 and 900 becomes
  // BL9.
  zitemtree* va = node(800);
  zitemtree* bl = node(900);
  EXPECT_EQ(name(va), "VA8       ");
  EXPECT_EQ(name(bl), "BL9       ");
  ASSERT_TRUE(bl != nullptr && va != nullptr);
  EXPECT_EQ(bl->header->classcode, 1000);
  EXPECT_EQ(va->header->classcode, 1000);
  zitem* v = item(100, va);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ashdr(v)->typecode, 85);
}

// Placed by an item reference the new section has the reference's number,
// not the view's: each command still finds it to finish it, and it is part
// of the command's undo step.
TEST_F(Artwork, SectionsPlacedByAnItemReferenceAreFinishedAndUndone) {
  const struct {
    const char* command;
    const char* name;
  } cases[] = {
      {"VARNISH 50,30 ITEMREF (150)", "VA150     "},
      {"BLEED OFFSET 3 ITEMREF (150)", "BL150     "},
      {"FILLPANEL 50,30 ITEMREF (150)", "FP150     "},
      {"PLACEHOLD PICKUP 50,30 LENGTH 10 WIDTH 10 ITEMREF (150)", "DA150     "},
      {"PANEL SELECTION 1 2 3 4 5 6 ITEMREF (150)", "PA150     "},
  };
  for (const auto& c : cases) {
    // Each case starts from a new document, so number 15000 is free again and UNDO has just this
    // one command to take back.
    TearDown();
    SetUp();
    carton();
    ASSERT_EQ(run(c.command), "      ") << c.command;
    zitemtree* placed = node(15000);
    ASSERT_EQ(name(placed), c.name) << c.command;
    // The first letter of the name selects the check, because each command finishes its section
    // differently: a stroke for FP, class 909 with an outline at 200 for DA, a class 908 section
    // at 100 inside PA, and class 1000 for VA and BL.
    const char kind = c.name[0];
    if (kind == 'F') {
      EXPECT_EQ(placed->header->stroke, 10) << c.command;
    } else if (kind == 'D') {
      EXPECT_EQ(placed->header->classcode, 909) << c.command;
      EXPECT_NE(node(200, placed), nullptr) << c.command;
    } else if (kind == 'P') {
      zitemtree* panel = node(100, placed);
      ASSERT_NE(panel, nullptr) << c.command;
      EXPECT_EQ(panel->header->classcode, 908) << c.command;
    } else {
      EXPECT_EQ(placed->header->classcode, 1000) << c.command;
    }
    // Number 800 is what the view would have given, so finding it would mean a second section was
    // made beside the referenced one.
    EXPECT_EQ(node(800), nullptr) << c.command;
    ASSERT_EQ(run("UNDO"), "      ") << c.command;
    EXPECT_EQ(node(15000), nullptr) << c.command << " undone";
  }
}

// A bleed already in the design lies outside the cuts: the varnish comes
// out as it does on the bare carton, not cut back by the bleed.
TEST_F(Artwork, VarnishAfterBleedIgnoresTheBleedLines) {
  // Builds the design anew and returns the extent of the varnish section. With a bleed, that
  // section takes 800 and the varnish moves to 900, which is why number and name both depend on
  // the flag. If an ASSERT fails, the lambda returns early and the extent keeps its zeros.
  auto varnished = [&](bool bleed, const char* varnish, zsize_tag* e) {
    TearDown();
    SetUp();
    carton();
    if (bleed) {
      ASSERT_EQ(run("BLEED OFFSET 3"), "      ");
    }
    ASSERT_EQ(run(varnish), "      ") << varnish;
    zitemtree* va = node(bleed ? 900 : 800);
    ASSERT_EQ(name(va), bleed ? "VA9       " : "VA8       ") << varnish;
    *e = va->extent;
  };
  for (const char* varnish : {"VARNISH 50,30", "VARNISH 150,50 OFFSET 1 2"}) {
    zsize_tag bare{}, after{};
    varnished(false, varnish, &bare);
    varnished(true, varnish, &after);
    EXPECT_NEAR(after.xmin, bare.xmin, 0.01f) << varnish;
    EXPECT_NEAR(after.ymin, bare.ymin, 0.01f) << varnish;
    EXPECT_NEAR(after.xmax, bare.xmax, 0.01f) << varnish;
    EXPECT_NEAR(after.ymax, bare.ymax, 0.01f) << varnish;
  }
  // The panel's own edges: its cuts and crease.
  zsize_tag e{};
  varnished(true, "VARNISH 50,30", &e);
  EXPECT_NEAR(e.xmin, 0.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 100.0f, 0.01f);
  EXPECT_NEAR(e.ymax, 100.0f, 0.01f);
}

// A varnish already in the design runs along the cuts: a second VARNISH
// of the same panel finds the panel, not the earlier varnish's loop.
TEST_F(Artwork, VarnishAgainGivesTheSameVarnish) {
  // Each line and Bezier of a section as its rule and rounded ends, sorted.
  auto shape = [&](zitemtree* section) {
    std::vector<std::string> out;
    const int last = lastitemnum(section);
    // Walks the numbers in use rather than each integer. The search resumes at n + 1, and it stops
    // when no number is returned or the last one is passed.
    for (int n = nextitemnum(section, 1, nullptr); n > 0 && n <= last; n = nextitemnum(section, n + 1, nullptr)) {
      zitem* it = item(n, section);
      if (it == nullptr || (it->type != ITEM_LINE && it->type != ITEM_BEZIER)) continue;
      zcoord_tag s{}, e{};
      itemendpts(it, &s, &e);
      char text[96];
      std::snprintf(text, sizeof text, "%d %.2f,%.2f %.2f,%.2f", ashdr(it)->typecode, s.x, s.y, e.x, e.y);
      out.emplace_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const struct {
    bool bleed;
    const char* varnish;
  } cases[] = {{false, "VARNISH 50,30"}, {false, "VARNISH 150,50 OFFSET 1 2"}, {true, "VARNISH 50,30"},
               {true, "VARNISH 50,30 OFFSET -1 -2"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    carton();
    const int first = c.bleed ? 900 : 800;
    if (c.bleed) {
      ASSERT_EQ(run("BLEED OFFSET 3"), "      ");
    }
    ASSERT_EQ(run(c.varnish), "      ") << c.varnish;
    ASSERT_EQ(run(c.varnish), "      ") << c.varnish << " again";
    const std::vector<std::string> once = shape(node(first));
    // Two empty lists would compare equal, so the first varnish must have produced something
    // before the second is held against it.
    ASSERT_FALSE(once.empty()) << c.varnish;
    // The second varnish is the next section, 100 above the first: 900 on the bare carton, 1000
    // after a bleed.
    EXPECT_EQ(shape(node(first + 100)), once) << c.varnish << (c.bleed ? " after a bleed" : "");
  }
}

TEST_F(Artwork, PointTablesAndTextsAreBounded) {
  carton();
  std::string many = "VARNISH";
  // With 101 points both commands are refused with UIDSUR, and the refusal must come before any
  // section is added, which the last check confirms.
  for (int i = 0; i < 101; ++i) many += " 50,30";
  EXPECT_EQ(run(many), "UIDSUR");
  std::string bleed = "BLEED";
  for (int i = 0; i < 101; ++i) bleed += " 50,30";
  EXPECT_EQ(run(bleed + " OFFSET 3"), "UIDSUR");
  EXPECT_EQ(node(800), nullptr);
}

TEST_F(Artwork, ExportedVarnishIsHandedBackNotAdded) {
  carton();
  zitem* items = nullptr;
  // The items come back in a list that the caller owns and frees, with 1 as the result. The
  // document itself must stay unchanged, so no section 800 may appear.
  EXPECT_EQ(imakevarnish_impl(&doc_, &view_, 0, 0, "150,50", &items), 1);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(ashdr(items)->typecode, 85);
  idelitemlist_impl(&items);
  EXPECT_EQ(node(800), nullptr);
  // A point outside every panel: nothing, and no message left behind.
  EXPECT_EQ(imakevarnish_impl(&doc_, &view_, 0, 0, "500,50", &items), 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_TRUE(msgok());
}

// The expected values fit 0.0254 plus 0.4 times the offset of larger magnitude. For -3 and 1 that
// is 0.0254 + 0.4 * 3 = 1.2254, so the sign does not matter; with both offsets 0 the constant
// remains.
TEST(VarnishShrink, FollowsTheLargerOffset) {
  const struct {
    float d1, d2, b;
  } cases[] = {{1, 2, 0.8254f}, {-3, 1, 1.2254f}, {0, 0, 0.0254f}};
  for (const auto& c : cases) EXPECT_NEAR(varnishshrink(c.d1, c.d2), c.b, 1e-5f) << c.d1 << " " << c.d2;
}

class FileWindows : public CmdTest {
 protected:
  // Adds an item straight to the root section without running a command, so it must number the
  // item itself. next_ moves on by 100 each time to keep the numbers distinct, and the number has
  // to fit 16 bits.
  void window(int kind, int file) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_FILEWIN);
    asfilewin(it)->filetype = kind;
    asfilewin(it)->filenum = file;
    ashdr(it)->itemnum = static_cast<uint16_t>(next_);
    next_ += 100;
    additemnode(&doc_, it, doc_.rootsection, nullptr);
  }
  void text(int field) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_TEXT);
    astext(it)->filenum = static_cast<int16_t>(field);
    ashdr(it)->itemnum = static_cast<uint16_t>(next_);
    next_ += 100;
    additemnode(&doc_, it, doc_.rootsection, nullptr);
  }
  // Belongs to the current document: a test that rebuilds the fixture sets it back to 100 as well.
  int next_ = 100;
};

TEST_F(FileWindows, ReportNumbersCheck) {
  EXPECT_EQ(icheckreportfilenumbers_impl(&doc_), 0);
  window(2, 5);
  // Kinds 2 and 3 may share file number 5. Adding kind 6 to the same file turns the result from 0
  // to 1.
  window(3, 5);
  EXPECT_EQ(icheckreportfilenumbers_impl(&doc_), 0);
  window(6, 5);
  EXPECT_EQ(icheckreportfilenumbers_impl(&doc_), 1);
}

TEST_F(FileWindows, ReportCodesByCase) {
  // In these cases kind 4 is accepted in file 1 but gives 2 in file 2, and kind 1 alone in file 3
  // gives 3. Fields 102 and 103 without 101 give 4, while 101 and 102 pass.
  const struct {
    std::vector<std::pair<int, int>> windows;  // kind, file
    std::vector<int> fields;
    int code;
  } cases[] = {
      {{{2, 1}, {6, 1}}, {}, 0},
      {{{4, 2}}, {}, 2},
      {{{4, 1}}, {}, 0},
      {{{1, 3}}, {}, 3},
      {{}, {102, 103}, 4},
      {{}, {101, 102}, 0},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    next_ = 100;
    for (const auto& [k, f] : c.windows) window(k, f);
    for (int f : c.fields) text(f);
    EXPECT_EQ(icheckreportfilenumbers_impl(&doc_), c.code) << c.windows.size() << " " << c.fields.size();
  }
}

TEST_F(FileWindows, ListGroupsByFileKindFourFirst) {
  // The windows are added out of order on purpose. In the first list file 1 comes before file 2,
  // and within file 1 kind 4 comes before kind 3. The two windows of kind 3 in file 1 share one
  // entry, and kind 6 is left to the second list.
  window(1, 2);
  window(3, 1);
  window(4, 1);
  window(3, 1);
  window(6, 1);
  std::vector<zFilewinType*> list = getfilewindowlist(&doc_, 1);
  ASSERT_EQ(list.size(), 3u);
  const int want[3][2] = {{1, 4}, {1, 3}, {2, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[static_cast<size_t>(i)]->filenum, want[i][0]);
    EXPECT_EQ(list[static_cast<size_t>(i)]->kind, want[i][1]);
  }
  int copies = 0;
  for (zitem* it = list[1]->items; it != nullptr; it = it->next) ++copies;
  EXPECT_EQ(copies, 2);
  // The entries are raw pointers, so each list is released through this call, which also empties
  // the vector and lets it be filled again.
  iFreeFilewinTypeList_impl(&list);
  EXPECT_TRUE(list.empty());
  list = getfilewindowlist(&doc_, 2);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->kind, 6);
  iFreeFilewinTypeList_impl(&list);
  EXPECT_TRUE(getfilewindowlist(&doc_, 3).empty());
}

}  // namespace

namespace {

class PlaceholdCmd : public Artwork {
 protected:
  // Numbers inside a placeholder section are its own: 200 is the outline, 500 the section named
  // with B and a number, 600 the one named with X.
  std::string subname(zitemtree* section, int n) { return name(node(n, section)); }
};

TEST_F(PlaceholdCmd, PlacedInThePanelAroundThePickedPoint) {
  carton();
  ASSERT_EQ(run("PLACEHOLD PICKUP 50,30 LENGTH 40 WIDTH 20 DESC 'LOGO'"), "      ");
  zitemtree* da = node(800);
  ASSERT_NE(da, nullptr);
  EXPECT_EQ(name(da), "DA8       ");
  EXPECT_EQ(da->header->classcode, 909);
  EXPECT_EQ(subname(da, 500), "B1        ");
  zitemtree* outline = node(200, da);
  ASSERT_NE(outline, nullptr);
  // The picked point chooses the panel and not the position. The 40 x 20 outline is centred on the
  // panel's middle (50, 50), giving x 30 to 70 and y 40 to 60, although the pick was at y = 30.
  zsize_tag e = outline->extent;
  EXPECT_NEAR(e.xmin, 30, 0.01);
  EXPECT_NEAR(e.xmax, 70, 0.01);
  EXPECT_NEAR(e.ymin, 40, 0.01);
  EXPECT_NEAR(e.ymax, 60, 0.01);
  zitem* side = item(100, outline);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(ashdr(side)->typecode, 264);
  // The next one takes the next number; sizes of 0 fill the panel.
  ASSERT_EQ(run("PLACEHOLD PICKUP 150,30 LENGTH 0 WIDTH 0 ENDPT 0"), "      ");
  EXPECT_EQ(subname(node(900), 500), "B2        ");
  EXPECT_GT(node(200, node(900))->extent.xmax - node(200, node(900))->extent.xmin, 99.0f);
}

// DN numbers the outline (1 when not given) and LN the expression carrier.
TEST_F(PlaceholdCmd, OutlineAndExpressionNumbers) {
  carton();
  struct {
    const char* command;
    int section;
    const char* outline;
    const char* expression;
  } cases[] = {
      {"PLACEHOLD PICKUP 50,30 LENGTH 10 WIDTH 10", 800, "L1        ", "X0        "},
      {"PLACEHOLD PICKUP 150,30 LENGTH 10 WIDTH 10 LN 5 DN 3", 900, "L3        ", "X5        "},
  };
  // Both cases run in one document, so the second placeholder is section 900 and the order of the
  // table matters.
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.command), "      ") << c.command;
    zitemtree* da = node(c.section);
    ASSERT_NE(da, nullptr) << c.command;
    EXPECT_EQ(subname(da, 200), c.outline) << c.command;
    EXPECT_EQ(subname(da, 600), c.expression) << c.command;
  }
}

TEST_F(PlaceholdCmd, AnchoredOnASideSnapsToItsMiddle) {
  // The division point below the left side's middle: the placeholder sits
  // at the middle of the side, as dragged artwork snaps, not beside the point.
  carton();
  ASSERT_EQ(run("PLACEHOLD PICKUP 50,30 DIVPT 2,40 LENGTH 10 WIDTH 10 ENDPT 3"), "      ");
  zitemtree* outline = node(200, node(800));
  ASSERT_NE(outline, nullptr);
  // The left side runs from y 0 to 100, so its middle is 50 and an outline 10 high spans 45 to 55.
  // Staying beside the division point would have given 35 to 45.
  const zsize_tag e = outline->extent;
  EXPECT_NEAR(e.xmin, 0, 0.01);
  EXPECT_NEAR(e.ymin, 45, 0.01);
  EXPECT_NEAR(e.ymax, 55, 0.01);
}

TEST_F(PlaceholdCmd, CentredPlaceholderShrinksUntilItFits) {
  // A 6 x 6 panel: 10 x 10 and 7 x 7 do not fit, 4.9 x 4.9 does.
  for (const char* l : {"FROM 0,0 TO 6,0", "FROM 6,0 TO 6,6", "FROM 6,6 TO 0,6", "FROM 0,6 TO 0,0"})
    ASSERT_EQ(run(l), "      ") << l;
  // Each try multiplies both sides by 0.7: 10, then 7, then 4.9, the first below 6. The four lines
  // take 100 to 400, so the placeholder is section 500.
  ASSERT_EQ(run("PLACEHOLD PICKUP 3,3 LENGTH 10 WIDTH 10 ENDPT 4"), "      ");
  zitemtree* outline = node(200, node(500));
  ASSERT_NE(outline, nullptr);
  const zsize_tag e = outline->extent;
  EXPECT_NEAR(e.xmax - e.xmin, 4.9, 0.01);
  EXPECT_NEAR(e.ymax - e.ymin, 4.9, 0.01);
}

TEST_F(PlaceholdCmd, ASideOfZeroTakesTheLargestSizeFromTheAnchoredEdge) {
  carton();
  // Each row tests the edge it is anchored on, and NAN marks the others. It must be tested with
  // isnan, since NAN compares unequal even to itself.
  const struct {
    const char* command;
    float xmin, xmax, ymin, ymax;  // NAN: not checked
  } cases[] = {
      // Anchored left: from the panel's left edge across nearly all of it.
      {"PLACEHOLD PICKUP 150,30 LENGTH 0 WIDTH 20 ENDPT 3", 100, NAN, NAN, NAN},
      // Anchored at the top (picked in the upper half): down from the top.
      {"PLACEHOLD PICKUP 50,70 LENGTH 20 WIDTH 0 ENDPT 1", NAN, NAN, NAN, 100},
  };
  int section = 800;
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.command), "      ") << c.command;
    zitemtree* outline = node(200, node(section));
    ASSERT_NE(outline, nullptr) << c.command;
    const zsize_tag e = outline->extent;
    if (!std::isnan(c.xmin)) {
      EXPECT_NEAR(e.xmin, c.xmin, 0.02) << c.command;
      EXPECT_GT(e.xmax - e.xmin, 95.0f) << c.command;
      EXPECT_LE(e.xmax, 200.01f) << c.command;
      EXPECT_NEAR(e.ymax - e.ymin, 20, 0.01) << c.command;
    }
    if (!std::isnan(c.ymax)) {
      EXPECT_NEAR(e.ymax, c.ymax, 0.02) << c.command;
      EXPECT_GT(e.ymax - e.ymin, 95.0f) << c.command;
      EXPECT_GE(e.ymin, -0.01f) << c.command;
      EXPECT_NEAR(e.xmax - e.xmin, 20, 0.01) << c.command;
    }
    // The document is kept between the cases, so each placeholder is found 100 above the last.
    section += 100;
  }
}

TEST_F(PlaceholdCmd, SelectedRectangleIsThePlaceholder) {
  carton();
  for (const char* l : {"FROM 10,10 TO 40,10", "FROM 40,10 TO 40,30", "FROM 40,30 TO 10,30", "FROM 10,30 TO 10,10"})
    ASSERT_EQ(run(l), "      ") << l;
  // Items 8 to 11 are the rectangle just drawn after the seven carton lines, which makes the
  // placeholder section 1200.
  ASSERT_EQ(run("PLACEHOLD 8 9 10 11 TEXT 'A'"), "      ");
  zitemtree* outline = node(200, node(1200));
  ASSERT_NE(outline, nullptr);
  EXPECT_NEAR(outline->extent.xmin, 10, 0.01);
  EXPECT_NEAR(outline->extent.xmax, 40, 0.01);
  EXPECT_NEAR(outline->extent.ymax, 30, 0.01);
}

TEST_F(PlaceholdCmd, NumbersFollowTheHighestFound) {
  carton();
  EXPECT_EQ(nextplaceholdnumber(&doc_), 1);
  ASSERT_EQ(run("PLACEHOLD PICKUP 50,30 LENGTH 10 WIDTH 10"), "      ");
  ASSERT_EQ(run("PLACEHOLD PICKUP 150,30 LENGTH 10 WIDTH 10"), "      ");
  // The name is a fixed field without a terminator in these 10 bytes, so exactly 10 are copied,
  // blanks included. With B3 and B7 the next number is 7 + 1 = 8: the highest counts, not how many
  // there are or the gaps.
  std::memcpy(node(500, node(800))->header->name, "B3        ", 10);
  std::memcpy(node(500, node(900))->header->name, "B7        ", 10);
  EXPECT_EQ(nextplaceholdnumber(&doc_), 8);
  // One inside a group that the placeholder filter does not enter is not
  // counted.
  ASSERT_EQ(run("PLACEHOLD PICKUP 50,60 LENGTH 10 WIDTH 10"), "      ");
  std::memcpy(node(500, node(1000))->header->name, "B9        ", 10);
  EXPECT_EQ(nextplaceholdnumber(&doc_), 10);
  // Changing the group's class hides its B9, so the highest visible number falls back to 7.
  node(1000)->header->classcode = 5;
  zitemtree* inner = node(1000);
  // Move the placeholder's class onto a sub-section of a class-5 group.
  zitemtree* holder = newnamedtreenode("DA");
  holder->firstnum = holder->lastnum = 5000;
  // The holder has the placeholder class itself, so the class 5 group above it is the one reason
  // its B12 is skipped. Were it counted, the next number would be 13 and not 8.
  holder->header->classcode = 909;
  ijointree_impl(holder, inner);
  zitemtree* b = newnamedtreenode("B12");
  b->firstnum = b->lastnum = 500;
  ijointree_impl(b, holder);
  EXPECT_EQ(nextplaceholdnumber(&doc_), 8);
}

TEST_F(PlaceholdCmd, RefusedInputs) {
  carton();
  const struct {
    std::string command, code;
  } cases[] = {
      {"PLACEHOLD LENGTH 10 WIDTH 10", "UIDMIS"},          // no place given
      {"PLACEHOLD 1 2 3", "UIDINV"},                       // not a rectangle
      {"PLACEHOLD PICKUP 50,30 DESC '" + std::string(133, 'A') + "'", "UITBUF"},
      {"PLACEHOLD PICKUP 50,30 LENGTH 150 WIDTH 150 ENDPT 0", "UIKNON"},
  };
  // The cases share one document, so a section left by any refused command would show up in the
  // check for 800. The 150 x 150 case with ENDPT 0 is refused rather than shrunk; 0.7 applied
  // twice would have made it 73.5, which fits.
  for (const auto& c : cases) EXPECT_EQ(run(c.command), c.code) << c.command;
  EXPECT_EQ(node(800), nullptr);
}

}  // namespace

namespace {

TEST_F(PlaceholdCmd, PanelMeasuredIntoTheContentDesignsUnits) {
  carton();
  ASSERT_EQ(run("PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), "      ");
  ztransform_tag t{};
  // The same document serves as both arguments, so the measured values are read back from it. L is
  // the full panel, 100, and L2 is what the offsets leave: 100 - 3 - 1 = 96. OFFX is the first
  // offset.
  ASSERT_TRUE(measureplaceholderpanel(&doc_, &doc_, &t));
  float l = 0, l2 = 0, offx = 0;
  igetirealvar_impl(&doc_, "L", &l);
  igetirealvar_impl(&doc_, "L2", &l2);
  igetirealvar_impl(&doc_, "OFFX", &offx);
  EXPECT_NEAR(l, 100, 0.01);
  EXPECT_NEAR(l2, 96, 0.01);
  EXPECT_NEAR(offx, 3, 0.01);
  EXPECT_NEAR(t.tx, 0, 0.01);
  // The unit variable is changed between two measurements of the same panel, so the second L is
  // the same length in inches: 100 / 25.4 = 3.937.
  isetitextvar_impl(&doc_, "UNI$", "INCH");
  ASSERT_TRUE(measureplaceholderpanel(&doc_, &doc_, &t));
  igetirealvar_impl(&doc_, "L", &l);
  EXPECT_NEAR(l, 100 / 25.4, 0.001);
  // The design's lower left corner lands on the transform's origin.
  const ztransform_tag shift{10, 20, 1, 0, 0, 1};
  placeatlowerleft(&doc_, &shift, &t);
  EXPECT_NEAR(t.tx, 10, 0.01);
  EXPECT_NEAR(t.ty, 20, 0.01);
  // A print area marked for a second text ("L1") is not measured.
  ASSERT_EQ(run("PANELUPD (:PA8,1) CP 1"), "      ");
  EXPECT_FALSE(measureplaceholderpanel(&doc_, &doc_, &t));
}

}  // namespace
