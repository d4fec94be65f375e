// The designs a layout lists, the line scans of designs in the sheet frame,
// the station a design is edited from, and VDIST.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../geom/geomcmdfixture.h"
#include "core/cmds/imagecmds.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

class LayoutDesigns : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
  }
  zdoc_tag* oneup(const char* file, int number, ztransform_tag t, int printitem = 0) {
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
      additemnode(d, line(100, 0, 0, 10, 0), g, nullptr);
      zlineitem* arc = static_cast<zlineitem*>(line(200, 10, 0, 0, -10));
      arc->geom.radius = 10;
      arc->geom.centrex = 0;
      arc->geom.centrey = 0;
      arc->geom.sweep = -1.5707964f;
      additemnode(d, arc, g, nullptr);
      const int files = getroundvarbyname(&doc, "LAY.N1UPS") + 1;
      setrealvarbyname(&doc, "LAY.N1UPS", static_cast<float>(files));
      const std::string base = "LAY.FIL" + std::to_string(files) + ".";
      definevarbyname(&doc, base.c_str());
      settextvarbyname(&doc, (base + "NAME$").c_str(), (std::string("C:\\JOBS\\") + file).c_str());
    }
    ijointree_impl(n, sec(":L1"));
    return d;
  }
};

constexpr ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

TEST_F(LayoutDesigns, ListsTheIncludedFiles) {
  EXPECT_EQ(igetnembeddesigns(&doc), 0);
  oneup("tray.qrd", 100, kIdentity, 2);
  oneup("TRAY.QRD", 200, kIdentity);
  oneup("lid.qrd", 300, kIdentity);
  EXPECT_EQ(igetnembeddesigns(&doc), 2);
  char name[300];
  EXPECT_EQ(igetembeddesname(&doc, 1, name), 1);
  EXPECT_STREQ(name, "tray");
  EXPECT_EQ(igetembeddesname(&doc, 3, name), 0);
  EXPECT_EQ(igetembednprtitems(&doc, 1), 1);
  EXPECT_EQ(igetembedprtnumberup(&doc, 1, 1), 2);  // no print items: all its one-ups
  EXPECT_EQ(igetembedprtnumberup(&doc, 1, 2), 1);
  EXPECT_EQ(igetembedprtname(&doc, 2, 1, name), 1);
  EXPECT_STREQ(name, "lid");
  EXPECT_EQ(igetembedprtname(&doc, 2, 2, name), 0);
  doc.docmode = 1;
  EXPECT_EQ(igetnembeddesigns(&doc), -1);
  EXPECT_EQ(igetembeddesname(&doc, 1, name), -1);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutDesigns, CutScansComeLoopByLoop) {
  zdoc_tag* d = oneup("tray.qrd", 100, kIdentity);
  zenviron env;
  ASSERT_TRUE(igetsecenv_impl(d, ":GEOM", &env));
  // A stray cut first, then the side that closes the quarter disc.
  additemnode(d, line(50, 50, 50, 60, 50), env.node, nullptr);
  additemnode(d, line(300, 0, -10, 0, 0), env.node, nullptr);
  zitem* scan = nullptr;
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 0, &scan), 4);  // as they lie
  idelitemlist_impl(&scan);
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 4, &scan), 3);  // the loop only
  ASSERT_EQ(countlist(scan), 3);
  for (const zitem* i = scan; i->next != nullptr; i = i->next) {
    EXPECT_NEAR(asline(i)->geom.endx, asline(i->next)->geom.startx, 1e-4f);
    EXPECT_NEAR(asline(i)->geom.endy, asline(i->next)->geom.starty, 1e-4f);
  }
  idelitemlist_impl(&scan);
  clearmsg();
}

TEST_F(LayoutDesigns, LineScansHandOutShapes) {
  zdoc_tag* d = oneup("tray.qrd", 100, kIdentity);
  zitem* scan = nullptr;
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 0, &scan), 2);
  int shape = -1, rule = -1;
  float v[8];
  std::vector<int> shapes;
  std::vector<float> sweeps, lasts;
  while (igetdesignline(&scan, &shape, &rule, v) == 1) {
    shapes.push_back(shape);
    sweeps.push_back(v[7]);
    EXPECT_EQ(rule, 1);
  }
  EXPECT_EQ(shapes, (std::vector<int>{1, 2}));
  EXPECT_EQ(sweeps[0], 0.0f);  // a straight line leaves the last four 0
  EXPECT_NEAR(sweeps[1], -90.0f, 1e-4f);
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 5, 1, 0, &scan), 0);
  EXPECT_EQ(scan, nullptr);
  // Another design's file record without its document.
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  definevarbyname(&doc, "LAY.FIL2.");
  settextvarbyname(&doc, "LAY.FIL2.NAME$", "GONE.QRD");
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 2, 1, 0, &scan), -1);
  // Seen from the back, a design without its own sheet is mirrored.
  setrealvarbyname(&doc, "SIDE", 1);
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 2, &scan), 2);
  ASSERT_NE(scan, nullptr);
  EXPECT_FLOAT_EQ(asline(scan)->geom.endx, -10.0f);
  idelitemlist_impl(&scan);
  EXPECT_EQ(iSetTempLayoutLayer(sec(":L1"), 100), 1);
  EXPECT_EQ(d->editstation, 100);
  EXPECT_EQ(iSetTempLayoutLayer(sec(":L1"), 900), 0);
}

TEST_F(LayoutDesigns, OneUpPlacementOfAnEditedDesign) {
  const ztransform_tag moved{500, 20, 1, 0, 0, 1};
  const ztransform_tag mirrored{900, 0, -1, 0, 0, 1};
  zdoc_tag* d = oneup("tray.qrd", 100, moved);
  oneup("tray.qrd", 200, mirrored);
  ztransform_tag t{};
  EXPECT_TRUE(oneuptransform(d, &t));  // not edited from a station: its first one-up
  EXPECT_EQ(t.tx, 500.0f);
  ASSERT_EQ(iSetTempLayoutLayer(sec(":L1"), 200), 1);
  EXPECT_TRUE(oneuptransform(d, &t));
  EXPECT_EQ(t.tx, 900.0f);
  EXPECT_EQ(t.m11, -1.0f);
  EXPECT_FALSE(oneuptransform(&doc, &t));  // the layout itself lies in no sheet
  EXPECT_EQ(t.tx, 0.0f);
  EXPECT_EQ(t.m11, 1.0f);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutDesigns, BleedToolScanInTheSheet) {
  // Two panels 100 x 100 with the crease at x 100; the left one is picked,
  // so the path runs round the right one.
  const ztransform_tag moved{500, 0, 1, 0, 0, 1};
  const ztransform_tag mirrored{900, 0, -1, 0, 0, 1};
  zdoc_tag* d = oneup("carton.qrd", 100, moved);
  oneup("carton.qrd", 200, mirrored);
  // The carton in place of the one-up's usual quarter disc.
  ideletetree_impl(&d->rootsection);
  d->rootsection = newnamedtreenode("");
  zitemtree* g = addsection(d->rootsection, "GEOM", 100);
  const float lines[7][4] = {{0, 0, 100, 0},     {100, 0, 200, 0}, {200, 0, 200, 100}, {200, 100, 100, 100},
                             {100, 100, 0, 100}, {0, 100, 0, 0},   {100, 0, 100, 100}};
  for (int k = 0; k < 7; ++k)
    additemnode(d, line(100 * (k + 1), lines[k][0], lines[k][1], lines[k][2], lines[k][3], k == 6 ? 2 : 1), g,
                nullptr);
  auto scan = [&](zcoord_tag at, zsize_tag* e, float* area) {
    zitem* path = nullptr;
    const int n = iinitbleedtoolscan_impl(d, 0, 0, &at, 1, &path);
    EXPECT_EQ(n, countlist(path));
    *e = {1e9f, -1e9f, 1e9f, -1e9f};
    if (path != nullptr) itemlistextent(path, e);
    *area = path != nullptr ? calcchainarea(path) : 0.0f;
    idelitemlist_impl(&path);
    return n;
  };
  zsize_tag e{};
  float plain = 0, flipped = 0;
  ASSERT_GT(scan({550, 30}, &e, &plain), 0);
  EXPECT_NEAR(e.xmin, 600.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 700.0f, 0.01f);
  EXPECT_NEAR(std::fabs(plain), 10000.0f, 1.0f);
  EXPECT_GT(scan({650, 30}, &e, &plain), 0);  // the right panel picked: the left one stays
  EXPECT_NEAR(e.xmin, 500.0f, 0.01f);
  EXPECT_EQ(scan({750, 30}, &e, &plain), 0);  // outside every panel
  // From the mirrored station the path lies mirrored but keeps its turn.
  ASSERT_EQ(iSetTempLayoutLayer(sec(":L1"), 200), 1);
  ASSERT_GT(scan({850, 30}, &e, &flipped), 0);
  EXPECT_NEAR(e.xmin, 700.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 800.0f, 0.01f);
  ASSERT_EQ(iSetTempLayoutLayer(sec(":L1"), 100), 1);
  scan({550, 30}, &e, &plain);
  EXPECT_EQ(plain > 0, flipped > 0);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutDesigns, VerticalDistanceBetweenSections) {
  // Nodes move as the root takes new ones: each section is filled at once.
  addline(addsection(doc.rootsection, "A", 300), 100, 0, 0, 50, 0);
  addline(addsection(doc.rootsection, "B", 400), 100, 10, 20, 40, 20);
  addline(addsection(doc.rootsection, "C", 500), 100, 100, 20, 140, 20);
  initenviron(&doc, sec(":A"), &view.workenv);
  ASSERT_EQ(exec("VDIST SECTION :B VARIABLE D"), "      ");
  EXPECT_FLOAT_EQ(var("D"), 20.0f);
  doc.unitscale = 25.4f;
  ASSERT_EQ(exec("VDIST SECTION :B VARIABLE D"), "      ");
  EXPECT_FLOAT_EQ(var("D"), 20.0f / 25.4f);
  lines();
  ASSERT_EQ(exec("VDIST SECTION :C"), "      ");
  const std::vector<std::string> out = lines();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "Vertical distance = BIG");
}

TEST_F(LayoutDesigns, LargeScansOfLoopKindsGiveNothing) {
  zdoc_tag* d = oneup("tray.qrd", 100, kIdentity);
  zitemtree* g = addsection(d->rootsection, "MANY", 200);
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 10001; ++k) appenditemtail(line(0, float(k), 50, float(k) + 0.5f, 50), &chain, &tail);
  zitemtree* tree = nullptr;
  treeadditems(d, chain, 0, &tree);
  ijointree_impl(tree, g);
  updateancestors(g);
  zitem* scan = nullptr;
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 4, &scan), 0);
  EXPECT_EQ(scan, nullptr);
  EXPECT_GT(iinitembeddesignlinescan(&doc, 1, 1, 0, &scan), 10000);
  idelitemlist_impl(&scan);
  setrealvarbyname(&doc, "LAY.N1UPS", 1e9f);
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 5000, 1, 0, &scan), 0);
  setrealvarbyname(&doc, "LAY.N1UPS", -3);
  EXPECT_EQ(igetnembeddesigns(&doc), -3);
  EXPECT_EQ(iinitembeddesignlinescan(&doc, 1, 1, 0, &scan), -3);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(LayoutDesigns, TextScansNameTheirFonts) {
  zdoc_tag* d = oneup("tray.qrd", 100, kIdentity);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  astext(text)->itemnum = 300;
  astext(text)->typecode = 77;  // no such font
  astext(text)->cell.size = 2.54f;
  astext(text)->cell.angle = 1.5707964f;
  astext(text)->widthscale = 1;
  makelongstr("LID", 3, &astext(text)->text);
  additemnode(d, text, d->rootsection, nullptr);
  zitem* lines = nullptr;
  zdesigntextscan texts;
  // Rules of the text kinds only: the design's cut rules stay out.
  EXPECT_EQ(iinitembeddesigntextscan(&doc, 1, 1, 0, &lines, &texts), 1);
  EXPECT_EQ(countlist(lines), 0);
  float x, y, size, width, angle, style, offset;
  int state = 9;
  char font[260], body[4096];
  ASSERT_EQ(igetdesigntext(&texts, &x, &y, &size, &width, &angle, font, &state, &style, body, &offset), 1);
  EXPECT_STREQ(font, "Korvid");
  EXPECT_EQ(state, 0);
  EXPECT_STREQ(body, "LID");
  EXPECT_FLOAT_EQ(size, 10.0f);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  EXPECT_EQ(igetdesigntext(&texts, &x, &y, &size, &width, &angle, font, &state, &style, body, &offset), 0);
  EXPECT_STREQ(body, "");
  idelitemlist_impl(&lines);
  doc.docmode = 1;
  EXPECT_EQ(iinitembeddesigntextscan(&doc, 1, 1, 0, &lines, &texts), -1);
}

TEST_F(LayoutDesigns, NeighboursShownWhileADesignIsEdited) {
  zdoc_tag* d = oneup("tray.qrd", 100, kIdentity);
  oneup("tray.qrd", 200, ztransform_tag{15, 0, 1, 0, 0, 1});
  oneup("tray.qrd", 300, ztransform_tag{100, 0, 1, 0, 0, 1});
  addsection(d->rootsection, "S", 300);
  initenviron(d, d->rootsection, &d->workenv);
  EXPECT_EQ(iAddTempLayoutLayer(d, &view), 0);  // not edited from a one-up
  ASSERT_EQ(iSetTempLayoutLayer(sec(":L1"), 200), 1);
  d->adjacentmargin = 100;
  // A break during the search builds nothing and leaves no code.
  gwork->stopflag = 1;
  EXPECT_EQ(iAddTempLayoutLayer(d, &view), 0);
  gwork->stopflag = 0;
  EXPECT_EQ(code()[0], ' ');
  EXPECT_FALSE(varexists(d, "ZNOL") && getroundvarbyname(d, "ZNOL") > 0);
  EXPECT_EQ(iAddTempLayoutLayer(d, &view), 1);
  float count = 0;
  ASSERT_EQ(getrealvarbyname(d, "ZNOL", &count), 1);
  EXPECT_EQ(count, 1.0f);
  zenviron from;
  initenviron(d, d->rootsection, &from);
  zenviron u1;
  char c[6];
  lookupsection(6, ":O1:U1", &from, &u1, c);
  ASSERT_EQ(c[0], ' ');
  std::vector<int> rules;
  std::vector<float> xs;
  forsectionentries(u1.node, [&](zitemtree* n) {
    if (n->item != nullptr) {
      rules.push_back(asline(n->item)->typecode);
      xs.push_back(std::fmin(asline(n->item)->geom.startx, asline(n->item)->geom.endx));
    }
    return true;
  });
  // Station 100's rules, seen from station 200 (15 to the left); not 300's.
  EXPECT_EQ(rules, (std::vector<int>{14, 14}));
  for (float x : xs) EXPECT_NEAR(x, -15.0f, 1e-3f);
  // Built again, the overlay is refilled, not doubled.
  EXPECT_EQ(iAddTempLayoutLayer(d, &view), 1);
  getrealvarbyname(d, "ZNOL", &count);
  EXPECT_EQ(count, 1.0f);
  closeadjacentlayer(d, &view);
  getrealvarbyname(d, "ZNOL", &count);
  EXPECT_EQ(count, 0.0f);
  EXPECT_EQ(d->editstation, 0);
}

}  // namespace
