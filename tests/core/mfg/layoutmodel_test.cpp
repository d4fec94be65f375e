// The sheet of a layout built from its variables, the frame stations are
// reported in, and the queries of the sheet, its trims and its one-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutqueries.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};
constexpr ztransform_tag kTurned{100, 50, -1, 0, 0, -1};  // 180 degrees
constexpr ztransform_tag kMirrored{50, 0, -1, 0, 0, 1};

class LayoutModel : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
  }
  void sheet(float w, float h, float l, float r, float t, float b) {
    const char* names[6] = {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT",
                            "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",   "LAY.SHT1.BOTTOM"};
    const float v[6] = {w, h, l, r, t, b};
    for (int i = 0; i < 6; ++i) setrealvarbyname(&doc, names[i], v[i]);
    imakesheet_impl(&doc);
  }
  // A one-up of the design file at the station's item number, its design a
  // 10 x 10 square, with a LAY.FIL record for a new file.
  zitemtree* oneup(const char* file, int number, ztransform_tag t, int printitem = 0) {
    zitemtree* l1 = sec(":L1");
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    makeincludeplacement(n, file, &t, &doc);
    n->header->classcode = static_cast<int16_t>(printitem);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      d->loaded = 1;
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      const float sq[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
      for (int k = 0; k < 4; ++k)
        additemnode(d, line(100 + 100 * k, sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1]), g, nullptr);
      const int files = getroundvarbyname(&doc, "LAY.N1UPS") + 1;
      setrealvarbyname(&doc, "LAY.N1UPS", static_cast<float>(files));
      const std::string base = "LAY.FIL" + std::to_string(files) + ".";
      definevarbyname(&doc, base.c_str());
      settextvarbyname(&doc, (base + "NAME$").c_str(), file);
    }
    ijointree_impl(n, l1);
    return n;
  }
  // The end points of the lines of a section in walk order.
  std::vector<std::vector<float>> lines(const char* path, std::vector<int>* rules, std::vector<int>* nums) {
    std::vector<std::vector<float>> out;
    zitemtree* s = sec(path);
    EXPECT_NE(s, nullptr) << path;
    if (s == nullptr) return out;
    zitem* items = nullptr;
    forsectionentries(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) {
        const zlineitem* l = asline(n->item);
        out.push_back({l->geom.startx, l->geom.starty, l->geom.endx, l->geom.endy});
        rules->push_back(l->typecode);
        nums->push_back(l->itemnum);
      }
      return true;
    });
    (void)items;
    return out;
  }
};

TEST_F(LayoutModel, NewLayoutHasEmptyLayersAndZeroSheet) {
  EXPECT_EQ(doc.docmode, 3);
  EXPECT_NE(sec(":L1"), nullptr);
  EXPECT_NE(sec(":SHEET"), nullptr);
  float v = -1;
  EXPECT_EQ(getrealvarbyname(&doc, "LAY.N1UPS", &v), 1);
  EXPECT_EQ(v, 0.0f);
  for (const char* n : {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT", "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",
                        "LAY.SHT1.BOTTOM"}) {
    v = -1;
    EXPECT_EQ(getrealvarbyname(&doc, n, &v), 1) << n;
    EXPECT_EQ(v, 0.0f) << n;
  }
  EXPECT_EQ(igetnumberup(&doc), 0);
  float w = 1, h = 1;
  EXPECT_EQ(igetsheetdefined(&doc, &w, &h), 0);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutModel, SheetEdgeAndUsableAreaInOrder) {
  sheet(700, 500, 10, 20, 10, 20);
  std::vector<int> rules, nums;
  auto edge = lines(":SHEET:EDGE", &rules, &nums);
  const std::vector<std::vector<float>> wantedge = {
      {0, 0, 700, 0}, {700, 0, 700, 500}, {700, 500, 0, 500}, {0, 500, 0, 0}};
  EXPECT_EQ(edge, wantedge);
  EXPECT_EQ(rules, (std::vector<int>{98, 98, 98, 98}));
  EXPECT_EQ(nums, (std::vector<int>{100, 200, 300, 400}));
  rules.clear();
  nums.clear();
  auto usable = lines(":SHEET:USABLE", &rules, &nums);
  const std::vector<std::vector<float>> wantusable = {
      {10, 20, 680, 20}, {680, 20, 680, 490}, {680, 490, 10, 490}, {10, 490, 10, 20}};
  EXPECT_EQ(usable, wantusable);
  EXPECT_EQ(rules, (std::vector<int>{97, 97, 97, 97}));
  EXPECT_EQ(sec(":SHEET:EDGE")->firstnum, 100);
  EXPECT_EQ(sec(":SHEET:USABLE")->firstnum, 200);
  // A second rebuild replaces, never adds.
  imakesheet_impl(&doc);
  EXPECT_EQ(numbers(sec(":SHEET")), (std::vector<int>{100, 200}));
  float w = 0, h = 0;
  EXPECT_EQ(igetsheetdefined(&doc, &w, &h), 1);
  EXPECT_EQ(w, 700.0f);
  EXPECT_EQ(h, 500.0f);
}

TEST_F(LayoutModel, InchLayoutScalesTheSheetBothWays) {
  doc.unitscale = 25.4f;
  sheet(40, 20, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(sec(":SHEET:EDGE")->extent.xmax - sec(":SHEET:EDGE")->extent.xmin, 1016.0f);
  iSetSheetSize(&doc, 1016, 508, 25.4f, 50.8f, 0, 0);
  float v = 0;
  getrealvarbyname(&doc, "LAY.SHT1.SIZEX", &v);
  EXPECT_FLOAT_EQ(v, 40.0f);
  getrealvarbyname(&doc, "LAY.SHT1.RIGHT", &v);
  EXPECT_FLOAT_EQ(v, 2.0f);
  EXPECT_FLOAT_EQ(sec(":SHEET:USABLE")->extent.xmax, 1016.0f - 50.8f);
}

TEST_F(LayoutModel, TrimsAreSeenFromTheBackOnTheBackSide) {
  sheet(700, 500, 10, 20, 10, 20);
  float l, r, b, t;
  EXPECT_EQ(igetsheettrim(&doc, &l, &r, &b, &t), 1);
  EXPECT_EQ(std::vector<float>({l, r, b, t}), std::vector<float>({10, 20, 20, 10}));
  setrealvarbyname(&doc, "SIDE", 1);
  EXPECT_EQ(igetsheettrim(&doc, &l, &r, &b, &t), 1);
  EXPECT_EQ(std::vector<float>({l, r, b, t}), std::vector<float>({20, 10, 20, 10}));
  // Without a usable area the trims are 0.
  zitemtree* usable = sec(":SHEET:USABLE");
  unlinktreenode(usable);
  ideletetree_impl(&usable);
  updateancestors(sec(":SHEET"));
  EXPECT_EQ(igetsheettrim(&doc, &l, &r, &b, &t), 1);
  EXPECT_EQ(std::vector<float>({l, r, b, t}), std::vector<float>({0, 0, 0, 0}));
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutModel, QueriesOutsideALayoutAnswerMinusOneAndLeaveNoCode) {
  doc.docmode = 1;
  float w, h, l, r, b, t;
  EXPECT_EQ(igetsheetdefined(&doc, &w, &h), -1);
  EXPECT_EQ(igetsheettrim(&doc, &l, &r, &b, &t), -1);
  EXPECT_EQ(igetnumberup(&doc), -1);
  EXPECT_EQ(code()[0], ' ');
  // A layout without its layers answers "nothing".
  doc.docmode = 3;
  zitemtree* s = sec(":SHEET");
  unlinktreenode(s);
  ideletetree_impl(&s);
  imakesheet_impl(&doc);
  EXPECT_EQ(igetsheettrim(&doc, &l, &r, &b, &t), 0);
  int file, item;
  float x, y, a;
  char m;
  EXPECT_EQ(igetstationposition(&doc, 1, &file, &item, &x, &y, &a, &m), -1);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutModel, StationsInTheSheetFrame) {
  sheet(700, 500, 0, 0, 0, 0);
  oneup("TRAY.QRD", 100, ztransform_tag{100, 30, 1, 0, 0, 1}, 2);
  oneup("tray.qrd", 200, ztransform_tag{300, 30, 1, 0, 0, 1});
  oneup("BOX.QRD", 400, kMirrored);
  EXPECT_EQ(igetnumberup(&doc), 3);
  int file = 0, item = 0;
  float x = 0, y = 0, a = 0;
  char m = 9;
  EXPECT_EQ(igetstationposition(&doc, 1, &file, &item, &x, &y, &a, &m), 1);
  EXPECT_EQ(file, 1);
  EXPECT_EQ(item, 2);
  EXPECT_FLOAT_EQ(x, 100.0f);
  EXPECT_FLOAT_EQ(y, 30.0f);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(igetstationposition(&doc, 2, &file, &item, &x, &y, &a, &m), 1);
  EXPECT_EQ(file, 1);  // names alike but for case share the file
  EXPECT_EQ(item, 1);  // class code 0 reports print item 1
  EXPECT_EQ(igetstationposition(&doc, 3, &file, &item, &x, &y, &a, &m), 0);
  EXPECT_EQ(igetstationposition(&doc, 4, &file, &item, &x, &y, &a, &m), 1);
  EXPECT_EQ(file, 2);
  // Back side: the sheet is seen mirrored.
  setrealvarbyname(&doc, "SIDE", 1);
  EXPECT_EQ(igetstationposition(&doc, 1, &file, &item, &x, &y, &a, &m), 1);
  EXPECT_FLOAT_EQ(x, 600.0f);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutModel, SheetFrameOfDesignsTakesTheLayoutSide) {
  sheet(700, 500, 0, 0, 0, 0);
  zitemtree* n = oneup("BOX.QRD", 100, kMirrored);
  zdoc_tag* design = n->header->placement->document;
  ztransform_tag f;
  EXPECT_TRUE(sheetframe(&doc, &f));
  EXPECT_EQ(f.m11, 1.0f);
  EXPECT_FALSE(sheetframe(design, &f));
  EXPECT_EQ(f.m11, 1.0f);  // knife side, mirrored one-up: side 0 stays 0
  setrealvarbyname(&doc, "SIDE", 1);
  EXPECT_TRUE(sheetframe(&doc, &f));
  EXPECT_EQ(f.m11, -1.0f);
  EXPECT_EQ(f.tx, 700.0f);
  EXPECT_FALSE(sheetframe(design, &f));
  EXPECT_EQ(f.m11, 1.0f);  // the mirrored one-up turns the back side round
  EXPECT_EQ(f.tx, 0.0f);
  // A design no one-up shows is seen from its own side.
  zdoc_tag* lone = addembeddoc(&doc, "LONE.QRD");
  ASSERT_NE(lone, nullptr);
  lone->rootsection = newnamedtreenode("");
  lone->loaded = 1;
  ASSERT_EQ(setrealvarbyname(lone, "SIDE", -1), 1);
  EXPECT_FALSE(sheetframe(lone, &f));
  EXPECT_EQ(f.m11, 1.0f);
  setrealvarbyname(&doc, "SIDE", 0);
  ASSERT_EQ(setrealvarbyname(lone, "SIDE", 1), 1);
  EXPECT_FALSE(sheetframe(lone, &f));
  EXPECT_EQ(f.m11, -1.0f);
}

TEST_F(LayoutModel, OneUpTurnsFoldIntoHalfATurn) {
  oneup("TRAY.QRD", 100, kIdentity);
  oneup("TRAY.QRD", 200, kTurned);
  int rot = 1, mirr = 1, mirror = 1;
  float angle = 5;
  EXPECT_EQ(igetoneuprotate(&doc, "tray.qrd", &rot, &angle, &mirr, &mirror), 2);
  EXPECT_EQ(rot, 0);
  EXPECT_EQ(mirr, 0);
  EXPECT_EQ(mirror, 0);
  EXPECT_FLOAT_EQ(angle, 0.0f);
  oneup("TRAY.QRD", 300, kMirrored);
  EXPECT_EQ(igetoneuprotate(&doc, "TRAY.QRD", &rot, &angle, &mirr, &mirror), 3);
  EXPECT_EQ(mirr, 1);
  EXPECT_EQ(igetoneuprotate(&doc, "NONE.QRD", &rot, &angle, &mirr, &mirror), 0);
}

TEST_F(LayoutModel, DesignSidesFollowTheirFirstOneUp) {
  zdoc_tag* plain = oneup("A.QRD", 100, kIdentity)->header->placement->document;
  zdoc_tag* flipped = oneup("B.QRD", 200, kMirrored)->header->placement->document;
  setdesignsides(&doc, 1);
  float side = 0;
  getrealvarbyname(&doc, "SIDE", &side);
  EXPECT_EQ(side, 1.0f);
  getrealvarbyname(plain, "SIDE", &side);
  EXPECT_EQ(side, 1.0f);
  getrealvarbyname(flipped, "SIDE", &side);
  EXPECT_EQ(side, -1.0f);
}

TEST_F(LayoutModel, CongruentCopiesPerOneUp) {
  zdoc_tag* design = oneup("A.QRD", 100, ztransform_tag{100, 0, 1, 0, 0, 1})->header->placement->document;
  oneup("A.QRD", 200, ztransform_tag{200, 0, 1, 0, 0, 1});
  oneup("B.QRD", 300, kIdentity);
  zitem* one = line(100, 0, 0, 5, 0);
  zitem* copies = igetconglist(design, one);
  std::vector<float> starts;
  for (zitem* i = copies; i != nullptr; i = i->next) starts.push_back(asline(i)->geom.startx);
  EXPECT_EQ(starts, (std::vector<float>{100, 200}));
  idelitemlist_impl(&copies);
  EXPECT_EQ(igetconglist(&doc, one), nullptr);  // a layout has no owner
  idelitemlist_impl(&one);
}

TEST_F(LayoutModel, RepeatedOneUpsFoldIntoTheirDesign) {
  zdoc_tag* design = oneup("A.QRD", 100, ztransform_tag{0, 0, 1, 0, 0, 1})->header->placement->document;
  zitemtree* s = addsection(design->rootsection, "S", 200);
  zitemtree* d = addsection(addsection(addsection(s, "U", 100), "U1", 15000), "D", 100);
  for (int k = 1; k <= 2; ++k) {
    zitemtree* part = addsection(d, ("D" + std::to_string(k)).c_str(), 100 * k, static_cast<int16_t>(k + 4));
    additemnode(design, line(100, 0, 0, 5, 0), part, nullptr);
  }
  updateancestors(d);
  // Below 300 one-ups nothing changes.
  for (int k = 2; k <= 299; ++k) oneup("A.QRD", 100 * k, ztransform_tag{20.0f * k, 0, 1, 0, 0, 1});
  iFixNumberUp(&doc);
  EXPECT_EQ(igetnumberup(&doc), 299);
  oneup("A.QRD", 30000, ztransform_tag{6000, 0, 1, 0, 0, 1});
  iFixNumberUp(&doc);
  EXPECT_EQ(igetnumberup(&doc), 1);
  const std::vector<int> parts = numbers(d);
  ASSERT_EQ(parts.size(), 2u + 2u * 299u);
  zitemtree* last = nullptr;
  finditembynum(d, parts.back(), &last);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(name(last), "D600");
  EXPECT_EQ(last->header->classcode, 6);
  EXPECT_FLOAT_EQ(last->extent.xmin, 6000.0f);  // at the offset of the last one-up
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutModel, FoldingNeedsDPartsOnly) {
  zdoc_tag* design = oneup("A.QRD", 100, kIdentity)->header->placement->document;
  zitemtree* d = addsection(addsection(addsection(addsection(design->rootsection, "S", 200), "U", 100), "U1", 15000),
                            "D", 100);
  addsection(d, "D1", 100);
  addsection(d, "X", 200);
  for (int k = 2; k <= 300; ++k) oneup("A.QRD", 100 * k, kIdentity);
  iFixNumberUp(&doc);
  EXPECT_EQ(igetnumberup(&doc), 300);
  EXPECT_EQ(numbers(d).size(), 2u);
}

TEST_F(LayoutModel, DamagedRecordsGiveAnAnswerNotACrash) {
  sheet(700, 500, 0, 0, 0, 0);
  oneup("A.QRD", 100, ztransform_tag{10, 10, 0, 0, 0, 0});  // singular
  int file = 0, item = 0, rot = 0, mirr = 0, mirror = 0;
  float x = 0, y = 0, a = 0, angle = 0;
  char m = 0;
  EXPECT_EQ(igetstationposition(&doc, 1, &file, &item, &x, &y, &a, &m), 1);
  EXPECT_EQ(igetoneuprotate(&doc, "A.QRD", &rot, &angle, &mirr, &mirror), 1);
  EXPECT_FLOAT_EQ(angle, 90.0f);
  for (float n : {-5.0f, 1e9f}) {
    setrealvarbyname(&doc, "LAY.N1UPS", n);
    const int answer = igetstationposition(&doc, 1, &file, &item, &x, &y, &a, &m);
    EXPECT_TRUE(n < 0 ? answer == -5 : answer == 1) << n;
    setdesignsides(&doc, 1);
    iFixNumberUp(&doc);
    EXPECT_EQ(code()[0], ' ') << n;
  }
  EXPECT_EQ(igetstationposition(&doc, 301, &file, &item, &x, &y, &a, &m), 0);
  EXPECT_EQ(igetstationposition(&doc, -1, &file, &item, &x, &y, &a, &m), 0);
}

TEST_F(LayoutModel, ManufacturingSectionRegroupedIntoItsGroups) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 300);
  additemnode(&doc, line(100, 0, 0, 10, 0), die, nullptr);
  additemnode(&doc, line(200, 10, 0, 10, 10), die, nullptr);
  zconitem* con = nullptr;
  allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
  con->itemnum = 300;
  con->vector = {1, 0};
  additemnode(&doc, con, sec(":DIE"), nullptr);
  initenviron(&doc, sec(":DIE"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 1);
  EXPECT_EQ(numbers(sec(":DIE")), (std::vector<int>{100, 15000}));
  ASSERT_NE(sec(":DIE:U1"), nullptr);
  EXPECT_EQ(numbers(sec(":DIE:U1")), (std::vector<int>{100, 110}));
  EXPECT_EQ(numbers(sec(":DIE:C1")), (std::vector<int>{100}));
  // Already grouped: nothing to do.
  initenviron(&doc, sec(":DIE"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 0);
  // Rule paths are left alone; designs are no layouts.
  addsection(doc.rootsection, "RULEPATH", 400);
  additemnode(&doc, line(100, 0, 0, 10, 0), sec(":RULEPATH"), nullptr);
  initenviron(&doc, sec(":RULEPATH"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 0);
  doc.docmode = 1;
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 0);
}

// Only a section named exactly U<b> (C<b>) at its group's number is taken for
// the group: "U1X" at 15000 is an ordinary entry and goes into a new U1.
TEST_F(LayoutModel, LookAlikeGroupNameIsNoGroup) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 300);
  additemnode(&doc, line(100, 0, 0, 10, 0), die, nullptr);
  zitemtree* odd = addsection(die, "U1X", 15000);
  additemnode(&doc, line(100, 0, 5, 10, 5), odd, nullptr);
  initenviron(&doc, sec(":DIE"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 1);
  EXPECT_EQ(numbers(sec(":DIE")), (std::vector<int>{15000}));
  ASSERT_NE(sec(":DIE:U1"), nullptr);
  EXPECT_NE(sec(":DIE:U1:U1X"), nullptr);
  EXPECT_EQ(numbers(sec(":DIE:U1")).size(), 2u);
  // Working in the group, the layer is meant: it is grouped already.
  initenviron(&doc, sec(":DIE:U1"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 0);
}

// Working in a section whose name only looks like a group's, that section is
// the one regrouped, not the layer above it.
TEST_F(LayoutModel, WorkingInALookAlikeGroupRegroupsIt) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 300);
  additemnode(&doc, line(100, 0, 0, 10, 0), die, nullptr);
  zitemtree* odd = addsection(die, "U05", 200);
  additemnode(&doc, line(100, 0, 5, 10, 5), odd, nullptr);
  initenviron(&doc, sec(":DIE:U05"), &view.workenv);
  EXPECT_EQ(ifixmanitemrefsec(&doc, &view), 1);
  EXPECT_NE(sec(":DIE:U05:U1"), nullptr);
  EXPECT_EQ(sec(":DIE:U1"), nullptr);
  EXPECT_EQ(numbers(sec(":DIE")), (std::vector<int>{100, 200}));
}

}  // namespace
