/*
 * Draws character screens into a design as sections of lines and texts, then reads the sections
 * back by item number and checks their names, classes, strokes and sizes. The screen fixture keeps
 * the rows with one attribute per character and lends them to the drawing code as tables of
 * pointers, so the rows have to be complete before the screen is taken. One test passes no
 * document and expects a message instead. The last goes through the MTEXT statement, to see that
 * UNDO takes the drawn fields away again.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/menugeometry.h"
#include "core/model/item.h"
#include "tests/core/cmds/cmdfixture.h"
#include "tests/core/model/designfixture.h"

namespace {

// A screen of text rows with one attribute per character.
struct zscreenfixture {
  std::vector<std::string> chars;
  std::vector<std::vector<uint8_t>> attrs;
  // These point into chars and attrs, so a screen is good only while the fixture lives and until
  // row() or screen() is called again.
  std::vector<const char*> cp;
  std::vector<const uint8_t*> ap;
  int width = 0;
  void row(const std::string& text, const std::vector<uint8_t>& a) {
    chars.push_back(text);
    attrs.push_back(a);
    // The last row sets the width for the whole screen, so rows have to be equally long, with as
    // many attributes as characters.
    width = static_cast<int>(text.size());
  }
  zmenuscreen screen() {
    cp.clear();
    ap.clear();
    for (size_t i = 0; i < chars.size(); ++i) {
      cp.push_back(chars[i].data());
      ap.push_back(attrs[i].data());
    }
    return zmenuscreen{static_cast<int>(chars.size()), width, cp.data(), ap.data()};
  }
};

class MenuScreen : public DesignTest {
 protected:
  std::vector<zitemtree*> fields() {
    std::vector<zitemtree*> out;
    // Numbers run in steps of 100 and the walk ends at the first one missing, so a gap would hide
    // everything after it.
    for (int n = 100; n <= 30000; n += 100) {
      zitemtree* f = nullptr;
      finditembynum(doc.rootsection, n, &f);
      if (f == nullptr) break;
      out.push_back(f);
    }
    return out;
  }
  static std::vector<zitem*> items(zitemtree* section) {
    std::vector<zitem*> out;
    for (int n = 100; n <= 30000; n += 100) {
      zitemtree* i = nullptr;
      finditembynum(section, n, &i);
      if (i == nullptr) break;
      out.push_back(i->item);
    }
    return out;
  }
  static std::vector<uint8_t> same(size_t n, uint8_t a) { return std::vector<uint8_t>(n, a); }
};

TEST_F(MenuScreen, ZeroColumnsDrawOnlyTheFrames) {
  zmenuscreen s{0, 0, nullptr, nullptr};
  drawmenuscreen(&doc, &view, s);
  ASSERT_TRUE(msgok());
  const auto f = fields();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(std::string(f[0]->header->name, 10), "F1        ");
  EXPECT_EQ(f[0]->header->classcode, 1005);
  EXPECT_EQ(f[0]->header->stroke, 10);
  EXPECT_EQ(f[1]->header->classcode, 1006);
  const auto outer = items(f[0]);
  ASSERT_EQ(outer.size(), 4u);
  EXPECT_FLOAT_EQ(asline(outer[0])->geom.endx, 6.4f);      // d
  const auto inner = items(f[1]);
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_FLOAT_EQ(asline(inner[0])->geom.endx, 4.4f);      // c
  EXPECT_EQ(asline(inner[0])->typecode, 14);
  // The two frames took 100 and 200, which leaves 300 as the next number.
  EXPECT_EQ(view.curitem, 300);
}

TEST_F(MenuScreen, RunsChecksAndBlankRows) {
  zscreenfixture fx;
  // Two runs on one row; a blank row; check boxes ticked and not.
  std::vector<uint8_t> a = same(12, 0x80);
  // The change from 0x80 to 0x86 at column 6 is what splits the row into two runs and makes
  // "Field" a field of its own.
  for (int i = 6; i < 12; ++i) a[i] = 0x86;
  fx.row("Name  Field ", a);
  fx.row("            ", same(12, 0x80));
  // Attribute 5 marks the check boxes, here columns 0 to 3 and 6 to 8. The first run begins with
  // "*" and so counts as ticked.
  fx.row("*Yes  No    ", {5, 5, 5, 5, 0x80, 0x80, 5, 5, 5, 0x80, 0x80, 0x80});
  fx.row("            ", same(12, 0x80));
  drawmenuscreen(&doc, &view, fx.screen());
  ASSERT_TRUE(msgok());
  const auto f = fields();
  // Frames (2), "Name" (1), "Field" and its underline (2), then per check
  // box an outer and an inner square (4).
  ASSERT_EQ(f.size(), 9u);
  const auto name = items(f[2]);
  ASSERT_EQ(name.size(), 1u);
  ASSERT_EQ(name[0]->type, ITEM_TEXT);
  const ztextitem* t = astext(name[0]);
  EXPECT_EQ(t->justify, 6);
  EXPECT_FLOAT_EQ(t->cell.size, 3.4f);
  EXPECT_FLOAT_EQ(t->widthscale, 0.7058824f);
  EXPECT_FLOAT_EQ(t->cell.anchorx, 2.0f);
  EXPECT_FLOAT_EQ(t->cell.anchory, -4.3f);
  EXPECT_EQ(f[3]->header->classcode, 1002);
  EXPECT_EQ(f[4]->header->classcode, 1002);
  EXPECT_EQ(items(f[4]).size(), 1u);  // the underline
  // "*Yes": filled inner square; " No": a hollow one.
  EXPECT_EQ(f[6]->header->classcode, 1003);
  EXPECT_EQ(f[6]->header->stroke, 10);
  EXPECT_EQ(f[8]->header->classcode, 1004);
  EXPECT_EQ(f[8]->header->stroke, 1);
  EXPECT_FLOAT_EQ(f[8]->header->strokewidth, 0.3f);
  EXPECT_EQ(items(f[6]).size(), 4u);
}

TEST_F(MenuScreen, NoDocumentIsReported) {
  zmenuscreen s{0, 0, nullptr, nullptr};
  drawmenuscreen(nullptr, &view, s);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UWSCUR");
  clearmsg();
}

class MenuVerb : public CmdTest {};

TEST_F(MenuVerb, FieldsComeAndGoWithUndo) {
  // Read before the statement runs, because the first frame takes the number that is current at
  // that moment.
  const int first = view_.curitem;
  ASSERT_EQ(run("MTEXT"), "      ");
  zitemtree* frame = node(first);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(std::string(frame->header->name, 2), "F1");
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(node(first), nullptr);
}

}  // namespace
