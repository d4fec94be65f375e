// Panels of a flat carton: the panel-line test and tree, the outline of the
// panel about a point, fill-panel references and FILLPANEL, print items.
#include <cmath>
#include <cstdio>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/func/docvars.h"
#include "core/graphics/bleedoutline.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/flappanels.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panellines.h"
#include "core/graphics/panelset.h"
#include "core/graphics/panelupdate.h"
#include "core/graphics/printareas.h"
#include "core/graphics/ruleoffsets.h"
#include "core/graphics/printitems.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/style/genericrules.h"
#include "core/style/ruletypes.h"

namespace {

class Panels : public CmdTest {
 protected:
  // Two panels 100 x 100 side by side, the crease between them at x 100.
  void carton() {
    for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 200,0", "FROM 200,0 TO 200,100",
                          "FROM 200,100 TO 100,100", "FROM 100,100 TO 0,100", "FROM 0,100 TO 0,0",
                          "FROM 100,0 TO 100,100 TYPE 2"})
      ASSERT_EQ(run(l), "      ") << l;
  }
  // Each record on the name's path first ("A." of "A.B.C").
  void definepath(const char* name) {
    const std::string n = name;
    for (size_t p = n.find('.'); p != std::string::npos && p + 1 < n.size(); p = n.find('.', p + 1))
    {
      definevarbyname(&doc_, n.substr(0, p + 1).c_str());
      clearmsg();
    }
  }
  void setvar(const char* name, float v) {
    definepath(name);
    definevarbyname(&doc_, name);
    clearmsg();
    setrealvarbyname(&doc_, name, v);
    clearmsg();
  }
  void settext(const char* name, const char* v) {
    definepath(name);
    definevarbyname(&doc_, name);
    clearmsg();
    settextvarbyname(&doc_, name, v);
    clearmsg();
  }
  std::string labeltext(zitemtree* panel, int n = 100) {
    zitemtree* label = node(200, panel);
    zitem* t = label != nullptr ? item(n, label) : nullptr;
    if (t == nullptr) {
      // Relabelled texts are numbered after 29,900.
      t = label != nullptr ? item(29900 + n / 100, label) : nullptr;
    }
    if (t == nullptr || t->type != ITEM_TEXT) return "<none>";
    char buffer[300];
    const int len = copylongtext(astext(t)->text, buffer, sizeof buffer);
    return std::string(buffer, len > 0 ? static_cast<size_t>(len) : 0);
  }
  int fillpoint(float x, float y, std::string* text, zitem** loop = nullptr, zitemtree* tree = nullptr) {
    zfillpanelrequest r;
    r.doc = &doc_;
    r.view = &view_;
    r.tree = tree;
    r.point = {x, y};
    char buffer[kFillRefSize];
    r.text = buffer;
    zcoord_tag out{};
    r.outpoint = &out;
    r.outlist = loop;
    const int result = igetfillpanelpoint_impl(r);
    *text = buffer;
    return result;
  }
};

TEST_F(Panels, ReferenceTexts) {
  char t[64];
  const struct {
    int number;
    const char* text;
  } numbers[] = {{500, "5"}, {50, "0.5"}, {5, "0.05"}, {550, "5.5"}, {12345, "123.45"}};
  for (const auto& c : numbers) {
    itemnumbertext(c.number, t, sizeof t);
    EXPECT_STREQ(t, c.text);
  }
  const struct {
    float f;
    const char* text;
  } fractions[] = {{0.5f, "0.5"}, {1.0f, "1"}, {0.25f, "0.25"}, {0.0f, "0"}};
  for (const auto& c : fractions) {
    fractiontext(c.f, t, sizeof t);
    EXPECT_STREQ(t, c.text);
  }
  // A foot 0.1 from the start is the start within a reach of 0.2, a point
  // of the line within 0.1.
  zlineitem* line = newlinexy(0, 0, 10, 0);
  zcoord_tag p{0.1f, 1.0f};
  pointreftext("(:S,5)", line, &p, 0.2f, t, sizeof t);
  EXPECT_STREQ(t, "START(:S,5)");
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  p = {0.3f, 1.0f};
  pointreftext("(:S,5)", line, &p, 0.2f, t, sizeof t);
  EXPECT_STREQ(t, "DIV((:S,5),0.03000)");
  p = {9.95f, 0.0f};
  pointreftext("(:S,5)", line, &p, 0.2f, t, sizeof t);
  EXPECT_STREQ(t, "END(:S,5)");
  zitem* l = line;
  ideleteitem_impl(&l);
}

TEST_F(Panels, PanelLineTestByRuleAndFoldClass) {
  carton();
  ASSERT_EQ(run("FROM 40,40 TO 60,40"), "      ");  // a slot inside the left panel: item 800
  zholesec* outline = nullptr;
  ASSERT_TRUE(designoutline(&doc_, doc_.rootsection, nullptr, &outline));
  EXPECT_TRUE(isonoutline(outline, item(100)));
  EXPECT_FALSE(isonoutline(outline, item(700)));
  // Unlisted: outline cuts are class 2 and count, folds class 0 and count.
  EXPECT_TRUE(ispanelline(&doc_, doc_.rootsection, outline, item(100)));
  EXPECT_TRUE(ispanelline(&doc_, doc_.rootsection, outline, item(700)));
  EXPECT_TRUE(ispanelline(&doc_, doc_.rootsection, outline, item(800)));
  // Listed in KNOCK: the crease no longer bounds panels, nor the outline
  // cut; the inner slot does whatever its class.
  setvar("FOLDA.NKNOCK", 3);
  settext("FOLDA.KNOCK.I1$", "(:,7)");
  settext("FOLDA.KNOCK.I2$", "(:,1)");
  settext("FOLDA.KNOCK.I3$", "(:,8)");
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(700)), 1);
  EXPECT_FALSE(ispanelline(&doc_, doc_.rootsection, outline, item(700)));
  EXPECT_FALSE(ispanelline(&doc_, doc_.rootsection, outline, item(100)));
  EXPECT_TRUE(ispanelline(&doc_, doc_.rootsection, outline, item(800)));
  // TEARF (4) on the outline counts, TEAR (3) on a crease does not.
  setvar("FOLDA.NTEARF", 1);
  settext("FOLDA.TEARF.I1$", "(:,2)");
  setvar("FOLDA.NTEAR", 1);
  settext("FOLDA.TEAR.I1$", "(:,7)");
  setvar("FOLDA.NKNOCK", 0);
  EXPECT_TRUE(ispanelline(&doc_, doc_.rootsection, outline, item(200)));
  EXPECT_FALSE(ispanelline(&doc_, doc_.rootsection, outline, item(700)));
  deletelooplist(&outline);
  // Fold angles of numbered designs: the second design lists the slot (key
  // with a suffix) and the crease of the first is listed without an angle.
  setvar("FOLDA.NTEAR", 0);
  setvar("FOLDA.NFOLDS", 1);
  settext("FOLDA.I1$", "(:,7.00)");
  setvar("FOLDA.D2.NFOLDS", 2);
  settext("FOLDA.D2.I1$", "(:,1)");
  settext("FOLDA.D2.I2$", "(:,8)#2");
  setvar("FOLDA.D2.A2", 45);
  // The listed crease without an angle, a listed cut and an unlisted cut.
  const struct {
    int number, cls;
  } folds[] = {{700, 0}, {800, 2}, {300, 2}};
  for (const auto& f : folds) {
    bool has = true;
    float angle = -1;
    EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(f.number), &has, &angle), f.cls) << f.number;
    EXPECT_FALSE(has) << f.number;
  }
  // Made a crease, the line listed by the second design has its angle.
  ashdr(item(800))->typecode = 2;
  bool has = false;
  float angle = 0;
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(800), &has, &angle), 0);
  EXPECT_TRUE(has);
  EXPECT_FLOAT_EQ(angle, 45.0f);
  // A type whose lines are kept as a selection text: the crease and the
  // slot named by ranges are of that type, other lines are not.
  settext("FOLDA.BREAK.S1$", "(:,6..7,9)");
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(700)), 2);
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(800)), 0);
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(600)), 2);
  settext("FOLDA.TEARV.S1$", "(:,8)");
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(800)), 5);
  // A path naming no section selects nothing.
  settext("FOLDA.TEARV.S1$", "(:NOSUCH,8)");
  EXPECT_EQ(foldlineclass(&doc_, doc_.rootsection, item(800)), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(Panels, VarnishAreasTakenOutOfTheBleed) {
  const auto area = [](const zitem* list) {
    zitem* copy = icopyitemlist_impl(list, nullptr);
    zholesec* loops = listtoloops(copy);
    float sum = 0.0f;
    int n = 0;
    for (zholesec* l = loops; l != nullptr; l = l->next, ++n) sum += std::fabs(calcchainarea(l->items));
    CleanUpHoleSecStruct_impl(&loops);
    return std::pair<float, int>{sum, n};
  };
  const struct {
    float x1, y1, x2, y2, area;
    int loops;
  } cases[] = {
      {80, 40, 120, 60, 10000 - 20 * 20, 1},  // crossing the bleed: cut out whole
      {10, 10, 97, 90, 10000 - 3 * 80, 1},    // one edge 3 inside: the bleed pulled in to it
      {40, 40, 60, 60, 10000 + 20 * 20, 2},   // away from the bleed: its outline added
      {3, 3, 97, 97, 94 * 94, 1},             // every edge near: the bleed becomes the area
  };
  for (const auto& c : cases) {
    zitem* result = makerectitems(0, 0, 100, 100, 11);
    zitem* varnish = makerectitems(c.x1, c.y1, c.x2, c.y2, 85);
    clipvarnishfromoutline(&varnish, 1, 5.0f, &result);
    EXPECT_TRUE(msgok()) << c.x1;
    const auto got = area(result);
    EXPECT_NEAR(got.first, c.area, 1.0f) << c.x1 << "," << c.y1;
    EXPECT_EQ(got.second, c.loops) << c.x1 << "," << c.y1;
    idelitemlist_impl(&varnish);
    idelitemlist_impl(&result);
  }
  // Damaged varnish outlines (open, collapsed, far out, not numbers) leave a
  // result or none, never a crash or a code.
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> coord(-20.0f, 120.0f);
  const float odd[] = {std::nanf(""), 1e30f, -1e30f, 0.0f};
  for (int round = 0; round < 60; ++round) {
    zitem* result = makerectitems(0, 0, 100, 100, 11);
    float x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    if (round % 4 == 1) x2 = odd[(round / 4) % 4];
    if (round % 4 == 2) x2 = x1, y2 = y1;  // collapsed to a point
    zitem* varnish = makerectitems(x1, y1, x2, y2, 85);
    if (round % 4 == 3) dellastitem(&varnish);  // open
    zitem* outlines[2] = {varnish, nullptr};
    clipvarnishfromoutline(outlines, 2, 5.0f, &result);
    EXPECT_TRUE(msgok()) << round;
    clearmsg();
    idelitemlist_impl(&varnish);
    idelitemlist_impl(&result);
  }
}

TEST_F(Panels, CreaseReachAndThinLoops) {
  EXPECT_FLOAT_EQ(panelcreasereach(&doc_), 1.5875f);
  setvar("FOLDA.EXTCR", 3);
  EXPECT_FLOAT_EQ(panelcreasereach(&doc_), 3.0f);
  // Length 100: area 2.5 goes, 3.5 stays; an open chain always goes.
  for (const auto& c : {std::pair<float, bool>{2.5f / 49.95f, false}, {3.5f / 49.9f, true}}) {
    const float h = c.first;
    const float w = 50.0f - h;
    zitem* loop = makerectitems(0, 0, w, h, 1);
    ASSERT_NEAR(listlength(loop), 100.0f, 0.01f);
    dropthinloop(&loop);
    EXPECT_EQ(loop != nullptr, c.second) << calcchainarea(loop);
    idelitemlist_impl(&loop);
  }
  zitem* open = makerectitems(0, 0, 20, 20, 1);
  dellastitem(&open);
  dropthinloop(&open);
  EXPECT_EQ(open, nullptr);
}

TEST_F(Panels, CreaseShortOfTheOutlineIsLengthened) {
  for (const char* l : {"FROM 0,0 TO 200,0", "FROM 200,0 TO 200,100", "FROM 200,100 TO 0,100",
                        "FROM 0,100 TO 0,0", "FROM 100,1 TO 100,99 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zseldata filter;
  panellinefilter(&doc_, &view_, &filter);
  zitemtree* tree = buildpanellinetree(&doc_, &filter, true);
  ASSERT_NE(tree, nullptr);
  zitem* loop = panelloopatpoint(tree, {50, 50});
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(calcchainarea(loop), 10000.0f, 1.0f);
  idelitemlist_impl(&loop);
  EXPECT_EQ(panelloopatpoint(tree, {300, 50}), nullptr);
  ideletetree_impl(&tree);
  idelseldata_impl(&filter);
}

TEST_F(Panels, FillPanelPointOfACarton) {
  carton();
  std::string text;
  zitem* loop = nullptr;
  EXPECT_EQ(fillpoint(50, 30, &text, &loop), 1);
  EXPECT_EQ(text, "DIV((:,7),0.3)");  // the crease, item 700, at 0.3 of its length
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(calcchainarea(loop), 10000.0f, 1.0f);
  idelitemlist_impl(&loop);
  EXPECT_EQ(fillpoint(150, 30, &text), 1);
  EXPECT_EQ(text, "DIV((:,3),0.3)");
  // Outside: the crossings to the right belong to a loop holding no point.
  EXPECT_EQ(fillpoint(300, 30, &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(fillpoint(-50, 30, &text), 0);
}

TEST_F(Panels, FillPanelPointOverAPanelSet) {
  carton();
  char text[kFillRefSize];
  zcoord_tag out{};
  zpanelset set;
  EXPECT_EQ(igetfillpanelpoint2_impl(&doc_, &view_, &set, 0, {50, 30}, text, &out, nullptr), 1)
      << "a set without lines looks at the design";
  EXPECT_STREQ(text, "DIV((:,7),0.3)");
  EXPECT_EQ(igetfillpanelpoint2_impl(&doc_, &view_, &set, 0, {300, 30}, text, &out, nullptr), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(Panels, FillPanelCommand) {
  carton();
  const uint16_t before = view_.curitem;
  EXPECT_EQ(run("FILLPANEL 50,30"), "      ");
  zitemtree* fp = node(before);
  ASSERT_NE(fp, nullptr);
  ASSERT_NE(fp->header, nullptr);
  EXPECT_EQ(std::string(fp->header->name, 10), "FP8       ");
  EXPECT_GE(fp->header->classcode, 1000);
  EXPECT_LT(fp->header->classcode, 2000);
  EXPECT_EQ(fp->header->stroke, 10);
  EXPECT_EQ(view_.curitem, before + 100);
  EXPECT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(node(before), nullptr);

  const uint16_t at = view_.curitem;
  EXPECT_EQ(run("FILLPANEL 500,30"), "UINPTH");
  EXPECT_EQ(node(at), nullptr);
  EXPECT_EQ(run("FILLPANEL 2000000,30"), "UILSIZ");
  EXPECT_EQ(run("FILLPANEL"), "UIDMIS");
}

TEST_F(Panels, DamagedDesignsGiveNoPanel) {
  // Zero-length, doubled, open and far-away lines around one square.
  for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0",
                        "FROM 10,0 TO 10,10", "FROM 5,5 TO 5,5", "FROM 20,0 TO 30,5", "FROM 1e20,0 TO 1e20,1"})
    run(l);
  clearmsg();
  std::string text;
  EXPECT_EQ(fillpoint(5, 3, &text), 1);
  EXPECT_EQ(fillpoint(25, 1, &text), 0);
  EXPECT_EQ(fillpoint(NAN, 1, &text), 0);
  EXPECT_EQ(fillpoint(1e30f, 1, &text), 0);
  zseldata filter;
  panellinefilter(&doc_, &view_, &filter);
  zitemtree* tree = buildpanellinetree(&doc_, &filter, true);
  zitem* loop = panelloopatpoint(tree, {NAN, 0});
  EXPECT_EQ(loop, nullptr);
  loop = panelloopatpoint(tree, {25, 1});
  idelitemlist_impl(&loop);
  if (tree != nullptr) ideletetree_impl(&tree);
  idelseldata_impl(&filter);
}

TEST_F(Panels, PrintItemOverlays) {
  // The base section "S" (item 150) and layers 200, 300 and 500 with
  // contents, layer 600 empty.
  auto layer = [&](const char* name, int number, bool filled) {
    zitemtree* t = nullptr;
    if (filled) treeadditems(&doc_, newlinexy(0, 0, 1, 0), 0, &t);
    if (t == nullptr) return;
    addsectionnode(t, name, number, nullptr);
    ijointree_impl(t, doc_.rootsection);
  };
  layer("S", 150, true);
  layer("O2", 200, true);
  layer("O3", 300, true);
  layer("O5", 500, true);
  setvar("TYPES.NITEMS", 3);
  const struct {
    const char* overlays;
    std::vector<uint16_t> layers;
  } cases[] = {
      {"2 5", {150, 200, 500}},
      {"2,5", {150, 200, 150, 200, 300, 500}},  // the comma ends the list: every layer follows
      {"", {150, 200, 300, 500}},
      {"  3  ", {150, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overlays);
    settext("TYPES.I1.OV$", "9");
    setvar("TYPES.I1.ID", 4);
    settext("TYPES.I2.OV$", c.overlays);
    setvar("TYPES.I2.ID", 7);
    std::vector<uint16_t> layers;
    int count = -1;
    getprintitemoverlay(&doc_, 7, &layers, &count);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(count, static_cast<int>(c.layers.size()));
    EXPECT_EQ(layers, c.layers);
  }
  // While an overlay plot runs "S" is left out.
  goverlayprint = 1;
  std::vector<uint16_t> layers;
  int count = 0;
  settext("TYPES.I2.OV$", "2 5");
  getprintitemoverlay(&doc_, 7, &layers, &count);
  goverlayprint = 0;
  EXPECT_EQ(layers, (std::vector<uint16_t>{200, 500}));
  // A code without a print item: every layer.
  getprintitemoverlay(&doc_, 800, &layers, &count);
  EXPECT_EQ(count, 4);
  // Sections of layers of class 0, in the root, or printed by the code
  // belong to it; layer 300 of class 5 is not printed by "2 5".
  node(300)->header->classcode = 5;
  zenviron env;
  initenviron(&doc_, node(300), &env);
  EXPECT_FALSE(isinprintitemoverlay(&doc_, &env, 7));
  EXPECT_TRUE(isinprintitemoverlay(&doc_, &env, 0));
  initenviron(&doc_, node(200), &env);
  EXPECT_TRUE(isinprintitemoverlay(&doc_, &env, 7));
  printitemlayers(&doc_, nullptr, 7, &layers);
  EXPECT_EQ(layers, (std::vector<uint16_t>{200, 500}));
  zseldata classes;
  iinitseldata_impl(&classes);
  parsetypeset(&classes, "5", nullptr);
  printitemlayers(&doc_, &classes, 0, &layers);
  EXPECT_EQ(layers, (std::vector<uint16_t>{300}));
  idelseldata_impl(&classes);
  EXPECT_EQ(findprintitemid(&doc_, 7), 2);
  EXPECT_EQ(findprintitemid(&doc_, 8), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(Panels, PrintItemRecordsAndNames) {
  settext("TYPES.I1.NAME$", "Black");
  settext("TYPES.I1.OV$", "1 2");
  setvar("TYPES.I1.ID", 7);
  setvar("TYPES.I2.ID", 9);
  int16_t count = 0;
  setvar("TYPES.NITEMS", 1.6f);
  EXPECT_TRUE(getprintitemcount(&doc_, &count));
  EXPECT_EQ(count, 2);  // rounded, not cut
  EXPECT_FALSE(getprintitemcount(nullptr, &count));
  EXPECT_EQ(count, 0);
  setvar("TYPES.NITEMS", 2);
  zprintitem* list = nullptr;
  EXPECT_EQ(igetprintitems_impl(&doc_, &list), 2);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->name, "Black");
  EXPECT_STREQ(list->overlay, "1 2");
  EXPECT_EQ(igetprintitemid_impl(list, 1), 7);
  EXPECT_EQ(igetprintitemid_impl(list, 2), 9);
  EXPECT_EQ(igetprintitemid_impl(list, 0), -1);
  EXPECT_EQ(igetprintitemid_impl(list, 3), -1);
  idelpritem_impl(&list);
  EXPECT_EQ(list, nullptr);

  addoverlaytoprintitems(&doc_, 300);
  char text[64];
  gettextvarbyname(&doc_, "TYPES.I1.OV$", text, sizeof text - 1);
  EXPECT_STREQ(text, "1 2 3");
  addoverlaytoprintitems(&doc_, 300);
  gettextvarbyname(&doc_, "TYPES.I1.OV$", text, sizeof text - 1);
  EXPECT_STREQ(text, "1 2 3");

  std::strcpy(doc_.docfilename, "BOX.QRD");
  char name[80];
  int length = 0;
  printitemdefaultname(7, &doc_, name, &length);
  EXPECT_STREQ(name, "BOX:7");
  length = 0;
  printitemdefaultname(0, &doc_, name, &length);
  EXPECT_STREQ(name, "BOX");
  std::string longname(70, 'A');
  longname += ".QRD";
  std::strcpy(doc_.docfilename, longname.c_str());
  length = 0;
  printitemdefaultname(7, &doc_, name, &length);
  EXPECT_EQ(length, 61);
  EXPECT_EQ(std::string(name).substr(59), ":7");

  // Names by code: the item whose ID it is, else the default name.
  std::strcpy(doc_.docfilename, "BOX.QRD");
  settext("TYPES.I2.NAME$", "Gold");
  const struct {
    int code;
    int flag;
    const char* name;
  } names[] = {{7, 1, "Black"}, {9, 1, "Gold"}, {2, 0, "BOX:2"}, {0, 0, "BOX"}};
  for (const auto& c : names) {
    int flag = -1;
    length = sizeof name - 1;
    getprintitemname(&doc_, c.code, &flag, name, &length);
    EXPECT_EQ(flag, c.flag) << c.code;
    EXPECT_STREQ(name, c.name) << c.code;
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.name)));
  }
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

class PanelCommands : public Panels {};

std::string nameof(const zitemtree* n) {
  if (n == nullptr || n->header == nullptr) return "<none>";
  std::string s(n->header->name, 10);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(PanelCommands, PanelsOfASelection) {
  for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0",
                        "FROM 20,0 TO 30,0", "FROM 30,0 TO 30,10", "FROM 30,10 TO 20,10", "FROM 20,10 TO 20,0"})
    ASSERT_EQ(run(l), "      ");
  settext("PDEF.PAREA.OTH$", "OTHER");
  setvar("PDEF.PAREA.T1.SIZE", 5);
  ASSERT_EQ(run("PANEL SELECTION 1 2 3 4 5 6 7 8"), "      ");
  zitemtree* pa = node(900);
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(nameof(pa), "PA9");
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    zitemtree* p = node(k * 100, pa);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nameof(p), "P" + std::to_string(k));
    EXPECT_EQ(p->header->classcode, 908);
    zitemtree* area = node(100, p);
    zitemtree* label = node(200, p);
    EXPECT_EQ(nameof(area), "L");
    EXPECT_EQ(nameof(label), "T6");
    ASSERT_NE(area, nullptr);
    zitem* first = item(100, area);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ashdr(first)->typecode, 262);
    ASSERT_NE(label, nullptr);
    zitem* text = item(100, label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, ITEM_TEXT);
    EXPECT_EQ(label->header->classcode, 1000);
  }
  for (int n = 100; n <= 800; n += 100) EXPECT_EQ(item(n), nullptr) << n;
  EXPECT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(node(900), nullptr);
  EXPECT_NE(item(100), nullptr);
}

// A label is fitted into its print area; an inside panel's label too long
// for its chord turns to read along a much longer one, a short one keeps its
// direction, and a printed side's label stays upright.
TEST_F(PanelCommands, LabelsFitTheirPrintAreas) {
  for (const char* l : {"FROM 0,0 TO 20,0", "FROM 20,0 TO 20,200", "FROM 20,200 TO 0,200", "FROM 0,200 TO 0,0"})
    ASSERT_EQ(run(l), "      ");
  settext("PDEF.PAREA.OTH$", "OTHER");
  const struct {
    const char* loop;
    const char* copytext;
    const char* label;
    float angle;
  } cases[] = {{"-1 0 3 0 0", "COPY", "T7", 0.0f},
               {"-1 0 3 0 0", "COPY AND PRINT FLAP", "T7", 1.5707964f},
               {"-1 0 1 0 0", "COPY", "T6", 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.loop) + " " + c.copytext);
    settext("PDEF.PAREA.COPYF$", c.copytext);
    const uint16_t at = view_.curitem;
    ASSERT_EQ(run(std::string("PANEL 20,100 OFFSET 1 1 LOOP ") + c.loop + " ORIENT 0 -1 SIZE 3"), "      ");
    zitemtree* p = node(100, node(at));
    ASSERT_NE(p, nullptr);
    zitemtree* label = node(200, p);
    EXPECT_EQ(nameof(label), c.label);
    zitem* text = item(100, label);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->type, ITEM_TEXT);
    const ztextitem* t = astext(text);
    EXPECT_NEAR(t->cell.angle, c.angle, 1e-4f);
    EXPECT_GT(t->cell.anchorx, 1.0f);
    EXPECT_LT(t->cell.anchorx, 19.0f);
  }
}

TEST_F(PanelCommands, PanelFailures) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  zitem* text = nullptr;
  newplottextitem("", "", 2, 0, 0, 1, {5, 5}, 4, "A", 1, &text);
  ashdr(text)->itemnum = 200;
  additemnode(&doc_, text, doc_.rootsection, nullptr);
  view_.curitem = 300;
  // A text among the selected items: no panels, nothing added.
  const uint16_t at = view_.curitem;
  EXPECT_EQ(run("PANEL SELECTION 1 2"), "      ");
  EXPECT_EQ(node(at), nullptr);
  // Without a selection the loop values are required.
  EXPECT_EQ(run("PANEL OFFSET 3 1"), "UIDMIS");
  EXPECT_EQ(run("PANEL SELECTION 1 OFFSET 2000000 1"), "UILSIZ");
}

}  // namespace

namespace {

class PanelUpdates : public Panels {
 protected:
  // Two square panels made by PANEL over a selection; PA at 900.
  zitemtree* twopanels() {
    for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0",
                          "FROM 20,0 TO 30,0", "FROM 30,0 TO 30,10", "FROM 30,10 TO 20,10", "FROM 20,10 TO 20,0"})
      EXPECT_EQ(run(l), "      ");
    settext("PDEF.PAREA.OTH$", "OTHER");
    settext("PDEF.PAREA.INKF$", "INK");
    setvar("PDEF.PAREA.T1.SIZE", 5);
    EXPECT_EQ(run("PANEL SELECTION 1 2 3 4 5 6 7 8"), "      ");
    return node(900);
  }
};

TEST_F(PanelUpdates, SideAndSecondTextMark) {
  zitemtree* pa = twopanels();
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(labeltext(node(100, pa)), "OTHER");
  // Side 7: the copy/ink field, rule 263 on the print area.
  EXPECT_EQ(run("PANELUPD (:PA9,1) WSIDE 7"), "      ");
  zitemtree* p1 = node(100, pa);
  EXPECT_EQ(nameof(node(200, p1)), "T7");
  zitem* edge = item(100, node(100, p1));
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(ashdr(edge)->typecode, 263);
  EXPECT_EQ(run("PANELUPD (:PA9,1) WSIDE 6"), "      ");
  EXPECT_EQ(ashdr(item(100, node(100, p1)))->typecode, 262);
  // CP switches the print area's name.
  EXPECT_EQ(run("PANELUPD (:PA9,1) CP 1"), "      ");
  EXPECT_EQ(nameof(node(100, p1)), "L1");
  EXPECT_EQ(run("PANELUPD (:PA9,1) CP 0"), "      ");
  EXPECT_EQ(nameof(node(100, p1)), "L");
  // The other panel is untouched.
  EXPECT_EQ(nameof(node(200, node(200, pa))), "T6");
  // Texts too long for the panel's fields change nothing.
  const std::string longtext(256, 'X');
  EXPECT_EQ(run("PANELUPD (:PA9,1) TEXT '" + longtext + "'"), "UITBUF");
  EXPECT_EQ(run("PANELUPD (:PA9,1) FONT '" + std::string(20, 'S') + "' 'ARIAL'"), "UITBUF");
  // The edits above share one open step; the text change gets its own.
  EXPECT_EQ(run("ENDUNDO"), "      ");
  EXPECT_EQ(run("PANELUPD (:PA9,1) TEXT 'HELLO'"), "      ");
  EXPECT_EQ(labeltext(node(100, pa)), "HELLO");
  EXPECT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(labeltext(node(100, node(900))), "OTHER");
}

TEST_F(Panels, PrintAreaDistanceHistograms) {
  struct Case {
    std::vector<std::pair<float, float>> cuts, others;
    bool found;
    float cut, crease;
  } cases[] = {
      {{{3, 10}, {3.002f, 10}}, {{2, 20}}, true, 3, 2},  // equal lengths on both
      {{{3, 20}}, {{2, 10}, {2.5f, 10}}, true, 3, 3},    // creases undecided: both the cuts'
      {{{3, 10}, {4, 10}}, {{2, 10}, {2.5f, 10}}, false, 0, 0},
      {{}, {{1, 5}}, true, 1, 1},
      {{{3, 21}, {4, 10}}, {}, true, 3, 3},
  };
  for (const Case& c : cases) {
    zdisthist cuts, others;
    for (const auto& e : c.cuts) cuts.add(e.first, e.second);
    for (const auto& e : c.others) others.add(e.first, e.second);
    float cut = 0, crease = 0;
    EXPECT_EQ(printareadistances(&cuts, &others, &cut, &crease), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(cut, c.cut, 0.01f);
    EXPECT_NEAR(crease, c.crease, 0.01f);
  }
  // A 30th distance pushes the lightest out.
  zdisthist h;
  for (int i = 0; i < 30; ++i) h.add(static_cast<float>(i), i == 7 ? 0.5f : 1.0f + i);
  EXPECT_EQ(h.entries.size(), 29u);
  for (const auto& e : h.entries) EXPECT_NE(e.first, 7.0f);
}

TEST_F(Panels, PerRuleOffsetsAndLabels) {
  // Equal distances leave the chain as it is (no offset is needed).
  zitem* square = makerectitems(0, 0, 10, 10, 1);
  asline(square->next)->typecode = 2;
  for (zitem* i = square; i != nullptr; i = i->next) asline(i)->pointage = 1;
  zitem* before = icopyitemlist_impl(square, nullptr);
  perrulebleedoutline(&square, 2, 2, 2, 2);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(chainmatches(square, before, 0.001f));
  idelitemlist_impl(&square);
  // Bottom a cut at 3, the other sides creases at 1: the runs meet square.
  square = makerectitems(0, 0, 10, 10, 1);
  for (zitem* i = square->next; i != nullptr; i = i->next) asline(i)->typecode = 2;
  for (zitem* i = square; i != nullptr; i = i->next) asline(i)->pointage = 1;
  perrulebleedoutline(&square, 0, 3, 1, 0);
  EXPECT_TRUE(msgok());
  ASSERT_NE(square, nullptr);
  zcoord_tag s{}, e{};
  chainends(square, &s, &e);
  EXPECT_NEAR(s.x, -1, 1e-3);
  EXPECT_NEAR(s.y, -3, 1e-3);
  EXPECT_NEAR(e.x, s.x, 1e-3);
  EXPECT_NEAR(e.y, s.y, 1e-3);
  EXPECT_NEAR(calcchainarea(square), 12.0f * 14.0f, 0.01f);
  const zcoord_tag corners[] = {{-1, -3}, {11, -3}, {11, 11}, {-1, 11}};
  for (const zcoord_tag& c : corners) {
    bool found = false;
    for (zitem* i = square; i != nullptr; i = i->next) {
      zcoord_tag p{};
      itemendpt(i, &p);
      found = found || (std::fabs(p.x - c.x) < 1e-3f && std::fabs(p.y - c.y) < 1e-3f);
      EXPECT_LT(asline(i)->geom.radius, 0.0f);  // no rounded corner
    }
    EXPECT_TRUE(found) << c.x << "," << c.y;
  }
  // A chain without flagged items stays as it is, from its longest item.
  idelitemlist_impl(&square);
  square = makerectitems(0, 0, 20, 10, 1);
  perrulebleedoutline(&square, 0, 3, 1, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(square)), 200.0f, 0.01f);
  EXPECT_NEAR(itemlength(square), 20.0f, 1e-3);
  idelitemlist_impl(&square);
  idelitemlist_impl(&before);

  // The bottom of a copy or ink field names its side first only when its
  // second label alone has a text of its own; the panel's side and the
  // own-text settings are never changed.
  const struct {
    bool use;
    int kind, mode, side;
    bool firstown, secondown;
    bool second;
    int outmode, outkind;
  } kinds[] = {
      {false, 1, 0, 0, true, false, false, 0, 1}, {true, 1, 0, 0, true, false, true, 0, 1},
      {true, 4, 0, 0, true, false, false, 0, 4},  {true, 5, 0, 5, false, true, true, 3, 0},
      {true, 5, 0, 5, true, true, false, 0, 5},   {true, 5, 0, 0, false, true, false, 0, 5},
      {true, 3, 0, 5, false, false, false, 0, 3}, {false, 3, 1, 5, false, true, true, 2, 0},
      {false, 2, 1, 0, true, false, true, 1, 2},
  };
  for (const auto& c : kinds) {
    int mode = c.mode, kind = -1;
    EXPECT_EQ(labelkind(c.use, c.kind, c.side, c.firstown, c.secondown, &mode, &kind), c.second)
        << c.kind << " side " << c.side;
    EXPECT_EQ(mode, c.outmode) << c.kind << " side " << c.side;
    EXPECT_EQ(kind, c.outkind) << c.kind << " side " << c.side;
  }
  EXPECT_EQ(printareacode(1, 0), 0);
  EXPECT_EQ(printareacode(1, -1), 6);
  EXPECT_EQ(printareacode(2, 3), 6);
  EXPECT_EQ(printareacode(4, 0), 7);
  EXPECT_EQ(printareacode(5, 0), 8);
  EXPECT_EQ(printarearule(6), 262);
  EXPECT_EQ(printarearule(7), 263);
  settext("PDEF.PAREA.FRONT$", "FRONT");
  settext("PDEF.PAREA.INKF$", "INK");
  settext("PDEF.PAREA.COPYF$", "COPY");
  EXPECT_EQ(sidenametext(&doc_, 1, 0), "FRONT");
  EXPECT_EQ(sidenametext(&doc_, 5, 0), "INK");
  EXPECT_EQ(sidenametext(&doc_, 3, 0), "COPY");
  EXPECT_EQ(sidenametext(&doc_, 1, 2), "");  // a missing variable reads empty
}

// A panel of creases only stands at the second margin all round, with sharp
// corners, even when the second margin is the smaller one.
TEST_F(Panels, PrintAreaWithoutCutsAtTheSecondMargin) {
  zitem* outline = makerectitems(0, 0, 40, 30, 2);
  zitem* area = makerectitems(0, 0, 40, 30, 2);
  const int kinds[] = {1};
  const float angles[] = {0.0f};
  const int sides[] = {0};
  std::vector<zprintarea> result;
  ASSERT_EQ(makeprintareas(&doc_, true, 1, kinds, &area, &outline, angles, sides, -1, 3.0f, 1.0f, &result), 1);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NEAR(std::fabs(calcchainarea(result[0].outline)), 38.0f * 28.0f, 0.05f);
  for (zitem* i = result[0].outline; i != nullptr; i = i->next) EXPECT_LT(asline(i)->geom.radius, 0.0f);
  freeprintareas(&result);
  idelitemlist_impl(&area);
  idelitemlist_impl(&outline);
}

}  // namespace

namespace {

class PanelSets : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    for (const char* l : {"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 10,10 TO 0,10", "FROM 0,10 TO 0,0",
                          "FROM 20,0 TO 30,0", "FROM 30,0 TO 30,10", "FROM 30,10 TO 20,10", "FROM 20,10 TO 20,0"})
      EXPECT_EQ(run(l), "      ");
    set_.entries = new zpanelentry[2]();
    set_.entries[0].outline = makerectitems(0, 0, 10, 10, 1);
    set_.entries[1].outline = makerectitems(20, 0, 30, 10, 1);
    set_.count = 2;
  }
  void TearDown() override {
    freepanelentries(&set_);
    Panels::TearDown();
  }
  zpanelset set_;
};

TEST_F(PanelSets, PointsMatchTheOutlineRunningUpThroughThem) {
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 2, false, {10, 2}), 0);
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 2, false, {30, 5}), 1);
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 2, false, {0, 5}), -1);  // the left side runs down
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 1, false, {30, 5}), -1);
  // A mirrored design keeps mirrored outlines: only one running downward
  // through the mirrored point matches.
  mirrorchain(&set_.entries[0].outline);
  EXPECT_NEAR(calcchainarea(set_.entries[0].outline), 100.0f, 0.01f);
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 2, true, {10, 2}), 0);
  EXPECT_EQ(matchpanelatpoint(&doc_, &set_, 2, false, {10, 2}), -1);
}

TEST_F(PanelSets, RepeatedPointsKeepTheLast) {
  const struct {
    const char* text;
    const char* kept;
    int count;
  } cases[] = {
      {"10,2 10,5 30,5", " 10,5 30,5", 2},
      {"10,2  30,5 10,5", "  30,5 10,5", 2},
      {"10,2 30,5", "10,2 30,5", 2},
      {"10,2 50,50 10,5", " 50,50 10,5", 2},  // a point on no panel stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    std::vector<float> values;
    for (int i = 0; i < 6; ++i) values.push_back(static_cast<float>(i));
    EXPECT_EQ(iFixRepeatPanels_impl(&doc_, &set_, &text, &values), c.count);
    EXPECT_EQ(text, c.kept);
    EXPECT_TRUE(msgok());
  }
  std::string tooLong(4096, '1');
  std::vector<zcoord_tag> points;
  EXPECT_FALSE(parsepointlist(tooLong.c_str(), &points));
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITBUF");
  clearmsg();
}

TEST_F(PanelSets, SidesTurnWithTheFront) {
  freepanelentries(&set_);
  set_.entries = new zpanelentry[6]();
  set_.count = 6;
  const int sides[6] = {0, 1, 2, 3, 4, 5};
  const float angles[6] = {0, 0, 0, 0, 0.5f, 0.5f};
  for (int i = 0; i < 6; ++i) set_.entries[i].side = 0;
  setpanelsides(&set_, sides, angles, 1);
  const int want[6] = {3, 0, 1, 2, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set_.entries[i].side, want[i]) << i;
  EXPECT_NEAR(set_.entries[4].labelangle, 1.5707964f + 0.5f, 1e-5f);   // top: 4 - a quarter turns
  EXPECT_NEAR(set_.entries[5].labelangle, 3 * 1.5707964f + 0.5f - 6.2831855f, 1e-5f);
  for (int i = 0; i < 6; ++i) set_.entries[i].side = 0;
  setpanelsides(&set_, sides, angles, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set_.entries[i].side, i);
  setpanelsides(&set_, sides, angles, 4);  // no such front: unchanged
  EXPECT_EQ(set_.entries[1].side, 1);
  for (int i = 0; i < 6; ++i) set_.entries[i].outline = nullptr;
}

}  // namespace

namespace {

TEST_F(Panels, LabelSettingsAsKeywordTexts) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), "      ");
  ASSERT_EQ(run("FROM 100,0 TO 100,50"), "      ");
  settext("PDEF.PAREA.T1.FONTW$", "TTF R");
  settext("PDEF.PAREA.T1.FONTN$", "ARIAL");
  settext("PDEF.PAREA.T2.FONTW$", "TTF R");
  settext("PDEF.PAREA.T2.FONTN$", "ARIAL");
  setvar("PDEF.PAREA.T2.USE", 1);
  setvar("PDEF.PAREA.T1.SIZE", 10);
  setvar("PDEF.PAREA.UARROW", 1);
  setvar("PDEF.PAREA.ARTHCK", 0.004f);
  setvar("PDEF.PAREA.ARTYPE", 2);
  for (int i = 0; i < 4; ++i) setvar(("PDEF.PAREA.CLR" + std::to_string(i)).c_str(), i + 1.0f);
  const struct {
    float size2;
    bool two;
  } cases[] = {{10.004f, false}, {10.01f, true}};
  for (const auto& c : cases) {
    setvar("PDEF.PAREA.T2.SIZE", c.size2);
    zflaplogtexts t{};
    printarealabeltexts(&doc_, &t);
    EXPECT_STREQ(t.fonts, " FONT 'TTF R' 'ARIAL'");
    EXPECT_EQ(std::strstr(t.sizes, "SIZETWO") != nullptr, c.two) << t.sizes;
    EXPECT_EQ(std::strncmp(t.sizes, " SIZE ", 6), 0);
    EXPECT_STREQ(t.colour, " CMYK 1 2 3 4");
    EXPECT_NE(std::strstr(t.arrows, "HEADTYPE 2 SWIDTH 0"), nullptr) << t.arrows;
  }
  settext("PDEF.PAREA.T2.FONTN$", "TIMES");
  setvar("PDEF.PAREA.DFCLR", 1);
  zflaplogtexts t{};
  printarealabeltexts(&doc_, &t);
  EXPECT_STREQ(t.fonts, " FONT 'TTF R' 'ARIAL' FONTTWO 'TTF R' 'TIMES'");
  EXPECT_STREQ(t.colour, "");
  // A font name too long for its field leaves the field empty, never
  // written past.
  settext("PDEF.PAREA.T1.FONTN$", std::string(200, 'N').c_str());
  printarealabeltexts(&doc_, &t);
  EXPECT_STREQ(t.fonts, "");
}

}  // namespace

namespace {

// Random damaged designs: zero-length, doubled, open, huge and NaN lines
// among proper squares; every panel routine gives a result or a code.
TEST_F(Panels, RandomDamagedDesignsNeverHang) {
  std::mt19937 rng(5201);
  std::uniform_real_distribution<float> at(-50.0f, 250.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  const float bad[] = {0.0f, 1e30f, -1e30f, NAN, INFINITY};
  for (int round = 0; round < 6; ++round) {
    TearDown();
    SetUp();
    carton();
    std::vector<zitem*> lines;
    for (int i = 0; i < 40; ++i) {
      float v[4] = {at(rng), at(rng), at(rng), at(rng)};
      const int k = pick(rng);
      if (k == 0) v[2] = v[0], v[3] = v[1];       // zero length
      if (k == 1) v[pick(rng) % 4] = bad[pick(rng) % 5];
      zlineitem* l = newlinexy(v[0], v[1], v[2], v[3]);
      l->typecode = static_cast<int16_t>(k == 2 ? 2 : 1);
      l->itemnum = static_cast<uint16_t>(2000 + i * 10);
      additemnode(&doc_, l, doc_.rootsection, nullptr);
      if (k == 3) {  // doubled
        zlineitem* d = newlinexy(v[0], v[1], v[2], v[3]);
        d->typecode = 1;
        d->itemnum = static_cast<uint16_t>(2005 + i * 10);
        additemnode(&doc_, d, doc_.rootsection, nullptr);
      }
    }
    view_.curitem = 3000;
    zseldata filter;
    panellinefilter(&doc_, &view_, &filter);
    zitemtree* tree = buildpanellinetree(&doc_, &filter, true);
    clearmsg();
    for (int q = 0; q < 10; ++q) {
      const zcoord_tag p{at(rng), at(rng)};
      std::string text;
      zitem* loop = nullptr;
      fillpoint(p.x, p.y, &text, &loop);
      idelitemlist_impl(&loop);
      clearmsg();
      zitem* outline = panelloopatpoint(tree, p);
      idelitemlist_impl(&outline);
      clearmsg();
      char cmd[80];
      std::snprintf(cmd, sizeof cmd, "FILLPANEL %.3f,%.3f", p.x, p.y);
      const std::string code = run(cmd);
      EXPECT_TRUE(code == "      " || code == "UINPTH" || code == "UILSIZ") << code;
    }
    // The bleed over the damaged design, per rule and uniform.
    for (bool perrule : {false, true}) {
      zbleedrequest r;
      r.perrule = perrule;
      r.d1 = 3;
      r.d2 = 4;
      r.d3 = perrule ? 1.0f : 3.0f;
      std::vector<zitem*> panels;
      zitem* result = nullptr;
      makebleedoutline(&doc_, r, &panels, &result);
      clearmsg();
      for (zitem*& p : panels) idelitemlist_impl(&p);
      idelitemlist_impl(&result);
    }
    if (tree != nullptr) ideletetree_impl(&tree);
    idelseldata_impl(&filter);
  }
}

TEST_F(Panels, RandomPerRuleOffsetsEndCleanly) {
  // Star-shaped loops of mixed rules at mixed distances, some with damaged
  // corners: a closed chain or nothing, never a hang.
  std::mt19937 rng(9109);
  std::uniform_real_distribution<float> radius(2.0f, 40.0f), dist(-6.0f, 6.0f);
  std::uniform_int_distribution<int> pick(0, 9), corners(3, 14);
  for (int round = 0; round < 60; ++round) {
    const int n = corners(rng);
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < n; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n), rr = radius(rng);
      pts.push_back({rr * std::cos(a), rr * std::sin(a)});
    }
    if (round % 10 == 9) pts[0].x = NAN;
    zitem* chain = nullptr;
    for (int k = 0; k < n; ++k) {
      zlineitem* l = newlineitem(&pts[static_cast<size_t>(k)], &pts[static_cast<size_t>((k + 1) % n)]);
      const int r = pick(rng);
      l->typecode = static_cast<int16_t>(r < 4 ? 1 : r < 8 ? 2 : 85);
      l->pointage = static_cast<int16_t>(r % 3 != 0 ? 1 : 0);
      appenditem(&chain, l);
    }
    perrulebleedoutline(&chain, 0.0f, dist(rng), dist(rng), dist(rng));
    clearmsg();
    if (chain != nullptr && round % 10 != 9) {
      zcoord_tag s{}, e{};
      chainends(chain, &s, &e);
      EXPECT_NEAR(s.x, e.x, 0.01f) << round;
      EXPECT_NEAR(s.y, e.y, 0.01f) << round;
    }
    idelitemlist_impl(&chain);
  }
}

// A crossing line deep in sections whose path passes 255 characters gives
// no reference, and says so.
TEST_F(Panels, SectionPathsOverTheReferenceLimit) {
  zitem* chain = makerectitems(0, 0, 10, 10, 1);
  zitemtree* inner = nullptr;
  treeadditems(&doc_, chain, 0, &inner);
  addsectionnode(inner, "ABCDEFGHIJ", 100, nullptr);
  for (int level = 0; level < 30; ++level) {
    zitemtree* outer = newtreenode();
    outer->kind = TREE_INNER;
    addsectionnode(outer, "KLMNOPQRST", 100, nullptr);
    ijointree_impl(inner, outer);
    inner = outer;
  }
  ijointree_impl(inner, doc_.rootsection);
  std::string text;
  EXPECT_EQ(fillpoint(5, 5, &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITBUF");
  clearmsg();
}

}  // namespace

namespace {

TEST_F(Panels, RegisteredPointsStepOutOfInnerLoops) {
  carton();
  for (const char* l : {"FROM 40,40 TO 60,40", "FROM 60,40 TO 60,60", "FROM 60,60 TO 40,60", "FROM 40,60 TO 40,40"})
    ASSERT_EQ(run(l), "      ");
  zpanelset set;
  std::vector<zfillpoint> records;
  int counter = 0;
  const zsize_tag panel{0, 100, 0, 100};
  // Inside the window: the window's loop lies inside the panel, so the
  // point steps over it and the panel is found.
  EXPECT_EQ(registerfillpoint(&set, {50, 50}, &panel, &records, &counter, &doc_, &view_), 0);
  ASSERT_EQ(counter, 1);
  EXPECT_NEAR(calcchainarea(records[0].loop), 10000.0f, 1.0f) << records[0].text;
  EXPECT_STREQ(records[0].text, "DIV((:,7),0.5)");
  // A second point of the same panel and kind finds the record.
  EXPECT_EQ(registerfillpoint(&set, {20, 80}, &panel, &records, &counter, &doc_, &view_), 0);
  // A given point there matches its loop: no new record.
  EXPECT_EQ(registerfillpoint(&set, {99.5f, 30}, nullptr, &records, &counter, &doc_, &view_), 0);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(registerfillpoint(&set, {150, 30}, nullptr, &records, &counter, &doc_, &view_), 1);
  EXPECT_EQ(registerfillpoint(&set, {500, 30}, nullptr, &records, &counter, &doc_, &view_), -1);
  counter = kMaxFillPoints;
  records.resize(kMaxFillPoints);
  EXPECT_EQ(registerfillpoint(&set, {300, 300}, nullptr, &records, &counter, &doc_, &view_), -1);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIDSUR");
  clearmsg();
  freefillpoints(&records);
}

}  // namespace

namespace {

TEST_F(Panels, FlapLogOfACarton) {
  carton();
  setvar("PDEF.PAREA.PAVIS", 1);
  for (int selection = 0; selection < 2; ++selection) {
    SCOPED_TRACE(selection);
    zpanelset set;
    set.entries = new zpanelentry[2]();
    set.entries[0].outline = makerectitems(0, 0, 100, 100, 1);
    set.entries[1].outline = makerectitems(100, 0, 200, 100, 1);
    for (int i = 0; i < 2; ++i) {
      set.entries[i].visible = icopyitemlist_impl(set.entries[i].outline, nullptr);
      set.entries[i].side = -1;
    }
    set.count = 2;
    set.fromselection = static_cast<uint8_t>(selection);
    const zcoord_tag points[2] = {{100, 30}, {200, 30}};
    const int codes[2] = {2, 3};  // front, back
    zflaplogtexts texts{};
    zflaplognum log{};
    iGetBleedFlapLog_impl(&doc_, &view_, &set, nullptr, nullptr, points, 2, codes, &texts, &log);
    // The sizes are fractions of the design's model size, whose outline
    // service may not answer yet.
    const std::string code(gwork->messagecode, 6);
    EXPECT_TRUE(code[0] == ' ' || code == "NOTIMP") << code;
    clearmsg();
    EXPECT_EQ(set.entries[0].side, 0);
    EXPECT_EQ(set.entries[1].side, 2);
    EXPECT_EQ(set.entries[0].printkind, 1);
    if (selection == 0) {
      EXPECT_STREQ(texts.flags, "0 0");
      EXPECT_EQ(log.npoints, 2);
      EXPECT_NE(std::strstr(texts.points, "DIV((:,7),0."), nullptr) << texts.points;
      EXPECT_STREQ(texts.labelangles, "0.00 0 0.00 2");
      EXPECT_STREQ(texts.panels, "-1 0 1 0 0 1 1 0 0");
      EXPECT_EQ(log.npanels, 2);
    } else {
      // Panels of a selection register no points: nothing is logged.
      EXPECT_STREQ(texts.points, "");
      EXPECT_STREQ(texts.flags, "");
      EXPECT_EQ(log.npanels, 0);
    }
    freepanelentries(&set);
  }
}

}  // namespace

namespace {

// The export passes its codes without points: the kinds the set holds
// stand, and the log keeps its coded form (kind groups, marked position,
// label settings) rather than the toggling form.
TEST_F(Panels, FlapLogFromCodesAlone) {
  carton();
  zpanelset set;
  set.entries = new zpanelentry[2]();
  set.entries[0].outline = makerectitems(0, 0, 100, 100, 1);
  set.entries[1].outline = makerectitems(100, 0, 200, 100, 1);
  for (int i = 0; i < 2; ++i) set.entries[i].visible = icopyitemlist_impl(set.entries[i].outline, nullptr);
  set.entries[0].side = 0;
  set.entries[0].printkind = 1;
  set.entries[1].side = 2;
  set.entries[1].printkind = 0;
  set.count = set.assigned = 2;
  const int sides[2] = {0, 2};
  const float angles[2] = {0, 0};
  const int codes[2] = {2, 3};
  zflaplogtexts texts{};
  zflaplognum log{};
  iGetBleedFlapLog_impl(&doc_, &view_, &set, sides, angles, nullptr, 0, codes, &texts, &log);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_EQ(set.entries[0].printkind, 1);
  EXPECT_EQ(set.entries[1].printkind, 0);
  // Only the printed panel, as point, kind, passed word and flap count.
  EXPECT_STREQ(texts.panels, "-1 0 1 0 0");
  EXPECT_EQ(log.npanels, 1);
  EXPECT_STREQ(texts.labelangles, "0.00 0");
  EXPECT_EQ(std::strncmp(texts.fonts, " FONT '", 7), 0) << texts.fonts;
  freepanelentries(&set);
}

TEST_F(Panels, PanelsWithFlaps) {
  carton();
  auto lognum = [](std::vector<zcoord_tag> pts, std::vector<int> flags, std::vector<int> list) {
    zflaplognum log{};
    log.markedpos = -1;
    for (size_t i = 0; i < pts.size(); ++i) {
      log.points[i] = pts[i];
      log.flags[i] = flags[i];
    }
    log.npoints = static_cast<int>(pts.size());
    for (size_t i = 0; i < list.size(); ++i) log.panellist[i] = list[i];
    log.nlist = static_cast<int>(list.size());
    return log;
  };
  // No flaps: the panel's own outline once. A point 0.8 off the edge is
  // snapped onto it.
  {
    zflaplognum log = lognum({{200.8f, 30}}, {0}, {0, 0});
    zflapoutputs out;
    int marked = -1;
    EXPECT_EQ(panelswithflaps(nullptr, &doc_, nullptr, &log, false, false, &out, &marked), 1);
    ASSERT_EQ(out.outlines.size(), 1u);
    EXPECT_NEAR(calcchainarea(out.outlines[0]), 10000.0f, 1.0f);
    freeflapoutputs(&out);
  }
  {
    zflaplognum log = lognum({{201.2f, 30}}, {0}, {0, 0});
    zflapoutputs out;
    int marked = -1;
    EXPECT_EQ(panelswithflaps(nullptr, &doc_, nullptr, &log, false, false, &out, &marked), 0);
    EXPECT_EQ(std::string(gwork->messagecode, 6), "UINPTH");
    clearmsg();
  }
  // No groups: only the outlines of flagged points.
  {
    zflaplognum log = lognum({{100, 30}, {200, 30}}, {1, 0}, {});
    zflapoutputs out;
    int marked = -1;
    EXPECT_EQ(panelswithflaps(nullptr, &doc_, nullptr, &log, false, false, &out, &marked), 1);
    freeflapoutputs(&out);
  }
  // The left panel folded over the right one (a half turn about the
  // crease's middle) covers it whole: kind 4 becomes 3 and prints nothing.
  {
    zflaplognum log = lognum({{200, 30}, {100, 30}}, {0, 0}, {0, 4, 0, 1, 1});
    log.hinges[0] = {100, 50};
    log.hinges[1] = {100, 50};
    log.nhinges = 2;
    log.foldangles[0] = 3.1415927f;
    log.nangles = 1;
    zflapoutputs out;
    int marked = -1;
    panelswithflaps(nullptr, &doc_, nullptr, &log, true, false, &out, &marked);
    clearmsg();
    ASSERT_EQ(out.groupkinds.size(), 1u);
    EXPECT_EQ(out.groupkinds[0], 3);
    EXPECT_EQ(out.groupoutput[0], -1);
    freeflapoutputs(&out);
  }
  // A flap whose first placement keeps its hinge region (the passed-through
  // word set) goes through the hinge subtraction.
  {
    zflaplognum log = lognum({{200, 30}, {100, 30}}, {0, 0}, {0, 1, 1, 1, 1});
    log.hinges[0] = {100, 50};
    log.hinges[1] = {150, 50};
    log.nhinges = 2;
    log.foldangles[0] = 3.1415927f;
    log.nangles = 1;
    zflapoutputs out;
    int marked = -1;
    panelswithflaps(nullptr, &doc_, nullptr, &log, true, false, &out, &marked);
    clearmsg();
    EXPECT_EQ(out.groupkinds.size(), 1u);
    freeflapoutputs(&out);
  }
  // Returning runs are dropped from outlines.
  zitem* run = makerectitems(0, 0, 10, 10, 1);
  zitem* spur = newlinexy(10, 0, 15, 0);
  zitem* back = newlinexy(15, 0, 10, 0);
  spur->next = back;
  back->next = run->next;
  run->next = spur;
  dropreturningruns(&run);
  EXPECT_EQ(countlist(run), 4);
  idelitemlist_impl(&run);
}

TEST_F(PanelCommands, PanelsOfAFlapLog) {
  carton();
  settext("PDEF.PAREA.FRONT$", "FRONT");
  settext("PDEF.PAREA.BACK$", "BACK");
  const uint16_t at = view_.curitem;
  EXPECT_EQ(run("PANEL 100,30 200,30 LOOP -1 0 1 0 0 1 1 0 0 ORIENT 0 0 0 2 SIZE 5 OFFSET 0 0"), "      ");
  zitemtree* pa = node(at);
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(nameof(node(200, node(100, pa))), "T0");
  EXPECT_EQ(nameof(node(200, node(200, pa))), "T2");
  EXPECT_EQ(labeltext(node(100, pa)), "FRONT");
  // Margins need the chain offsets.
  const std::string code = run("PANEL 100,30 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5 OFFSET 3 1");
  EXPECT_TRUE(code == "NOTIMP" || code == "      ") << code;
}

}  // namespace

namespace {

TEST_F(Panels, BleedOutlineOverASmallGapInTheCuts) {
  // Gaps in both long cuts leave the outline search with a fragment; the
  // cuts, their gaps bridged, give the whole carton.
  for (const char* l : {"FROM 0,0 TO 49.9,0", "FROM 50.1,0 TO 200,0", "FROM 200,0 TO 200,100",
                        "FROM 200,100 TO 150.1,100", "FROM 149.9,100 TO 0,100", "FROM 0,100 TO 0,0",
                        "FROM 100,0 TO 100,100 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zbleedrequest r;
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(std::fabs(calcchainarea(result)), 20000.0f, 1.0f);
  idelitemlist_impl(&result);
}

TEST_F(Panels, BleedOutlineKeepsTheWindowsOfTheCuts) {
  // The outline search falls short; the cuts make two loops, the carton
  // and a window in its left panel, and both stay.
  for (const char* l : {"FROM 0,0 TO 49.9,0", "FROM 50.1,0 TO 200,0", "FROM 200,0 TO 200,100",
                        "FROM 200,100 TO 150.1,100", "FROM 149.9,100 TO 0,100", "FROM 0,100 TO 0,0",
                        "FROM 100,0 TO 100,100 TYPE 2", "FROM 40,40 TO 60,40", "TO 60,60", "TO 40,60", "TO 40,40"})
    ASSERT_EQ(run(l), "      ") << l;
  zitem* outline = bleeddesignoutline(&doc_, nullptr);
  ASSERT_NE(outline, nullptr);
  zholesec* loops = listtoloops(outline);
  ASSERT_EQ(countloops(loops), 2);
  EXPECT_NEAR(std::fabs(calcchainarea(loops->items)), 20000.0f, 1.0f);
  EXPECT_NEAR(std::fabs(calcchainarea(loops->next->items)), 400.0f, 1.0f);
  CleanUpHoleSecStruct_impl(&loops);
  // Bled by 3: the carton grows, the window shrinks (each loop for its own
  // turn).
  zbleedrequest r;
  r.d1 = r.d2 = r.d3 = 3;
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  EXPECT_TRUE(msgok());
  loops = listtoloops(result);
  ASSERT_EQ(countloops(loops), 2);
  EXPECT_NEAR(std::fabs(calcchainarea(loops->items)), 206.0f * 106.0f, 20.0f);
  EXPECT_NEAR(std::fabs(calcchainarea(loops->next->items)), 14.0f * 14.0f, 2.0f);
  CleanUpHoleSecStruct_impl(&loops);
}

// An unprinted middle panel splits the outline in two: both sides bleed.
TEST_F(Panels, BleedOutlineSplitByAnUnprintedPanel) {
  for (const char* l : {"FROM 0,0 TO 300,0", "FROM 300,0 TO 300,100", "FROM 300,100 TO 0,100", "FROM 0,100 TO 0,0",
                        "FROM 100,0 TO 100,100 TYPE 2", "FROM 200,0 TO 200,100 TYPE 2"})
    ASSERT_EQ(run(l), "      ") << l;
  zbleedrequest r;
  const zcoord_tag point{200, 30};
  r.points = &point;
  r.count = 1;
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  for (float d : {0.0f, 3.0f}) {
    r.d1 = r.d2 = r.d3 = d;
    ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1) << d;
    EXPECT_TRUE(msgok());
    zsize_tag box{1e9f, -1e9f, 1e9f, -1e9f};
    int inside = 0;
    for (zitem* i = result; i != nullptr; i = i->next) {
      zcoord_tag p{};
      itemendpt(i, &p);
      inside += p.x > 100.5f + d && p.x < 199.5f - d ? 1 : 0;
      box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
    }
    EXPECT_NEAR(box.xmin, -d, 0.01f) << d;
    EXPECT_NEAR(box.xmax, 300.0f + d, 0.01f) << d;
    EXPECT_EQ(inside, 0) << d;
    for (zitem*& p : panels) idelitemlist_impl(&p);
    idelitemlist_impl(&result);
  }
}

// An outline too thin to enclose anything bleeds nowhere, even at no distance.
TEST_F(Panels, ThinBleedOutlineGivesNoBleed) {
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,0.02", "FROM 100,0.02 TO 0,0.02", "FROM 0,0.02 TO 0,0"})
    ASSERT_EQ(run(l), "      ") << l;
  zbleedrequest r;
  for (float d : {0.0f, 3.0f}) {
    r.d1 = r.d2 = r.d3 = d;
    std::vector<zitem*> panels;
    zitem* result = nullptr;
    EXPECT_EQ(makebleedoutline(&doc_, r, &panels, &result), 0) << d;
    EXPECT_EQ(result, nullptr) << d;
    for (zitem*& p : panels) idelitemlist_impl(&p);
    idelitemlist_impl(&result);
    clearmsg();
  }
}

TEST_F(Panels, BleedOutlineLessUnprintedPanels) {
  zbleedrequest r;
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  EXPECT_EQ(makebleedoutline(&doc_, r, &panels, &result), 2);  // nothing drawn: no outline
  clearmsg();
  carton();
  const zcoord_tag point{100, 30};
  r.points = &point;
  r.count = 1;
  EXPECT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  ASSERT_NE(result, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(result)), 10000.0f, 1.0f);  // the left panel is cut out
  EXPECT_EQ(asline(result)->typecode, 11);
  EXPECT_EQ(panels.size(), 1u);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  idelitemlist_impl(&result);
  // One bleed distance: every side 3 out; the corners rounded about points
  // 0.9 inside, as the outline is pulled in before it is pushed out.
  r.d1 = r.d2 = r.d3 = 3;
  ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  EXPECT_TRUE(msgok());
  ASSERT_NE(result, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(result)), 106.0f * 106.0f - (4.0f - 3.14159265f) * 3.9f * 3.9f, 0.5f);
  zsize_tag box{1e9f, -1e9f, 1e9f, -1e9f};
  for (zitem* i = result; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemendpt(i, &p);
    box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
  }
  EXPECT_NEAR(box.xmin, 97.0f, 0.01f);
  EXPECT_NEAR(box.xmax, 203.0f, 0.01f);
  EXPECT_NEAR(box.ymin, -3.0f, 0.01f);
  EXPECT_NEAR(box.ymax, 103.0f, 0.01f);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  idelitemlist_impl(&result);
  // Per rule: the crease left by the cut-out panel sits 1 out, the rest 3.
  r.perrule = true;
  r.d3 = 1;
  ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  ASSERT_NE(result, nullptr);
  box = {1e9f, -1e9f, 1e9f, -1e9f};
  for (zitem* i = result; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemendpt(i, &p);
    box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
  }
  EXPECT_NEAR(box.xmin, 99.0f, 0.01f);
  EXPECT_NEAR(box.xmax, 203.0f, 0.01f);
  EXPECT_NEAR(box.ymin, -3.0f, 0.01f);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  idelitemlist_impl(&result);
  EXPECT_EQ(bleedrulecode(&doc_), 11);
}

// A special rule counts by its generic type: a special cut keeps the cuts'
// bleed distance, a special crease that of the other rules.
TEST_F(Panels, SpecialRulesBleedAsTheirGenericTypes) {
  setvar("TYPES.NTYPE", 2);
  setvar("TYPES.TP2.TCODE", 42);
  setvar("TYPES.TP2.GENTP", 2);
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  for (int code : {41, 42, 1, 7}) {
    zitem* l = newlinexy(0, 0, 1, 0);
    asline(l)->typecode = static_cast<int16_t>(code);
    appenditemtail(l, &chain, &tail);
  }
  specialrulestogeneric(&doc_, chain);
  std::vector<int> codes;
  for (zitem* i = chain; i != nullptr; i = i->next) codes.push_back(asline(i)->typecode);
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 1, 7}));  // 41 has no record: a cut
  idelitemlist_impl(&chain);

  // The crease between the panels drawn as a special cut: the bleed along
  // it stands at the cut distance 3, not the crease distance 1.
  for (const char* l : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 200,0", "FROM 200,0 TO 200,100",
                        "FROM 200,100 TO 100,100", "FROM 100,100 TO 0,100", "FROM 0,100 TO 0,0",
                        "FROM 100,0 TO 100,100 TYPE 41"})
    ASSERT_EQ(run(l), "      ") << l;
  zbleedrequest r;
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  const zcoord_tag point{50, 30};
  r.points = &point;
  r.count = 1;
  r.perrule = true;
  r.d1 = r.d2 = 3;
  r.d3 = 1;
  ASSERT_EQ(makebleedoutline(&doc_, r, &panels, &result), 1);
  ASSERT_NE(result, nullptr);
  zsize_tag box{1e9f, -1e9f, 1e9f, -1e9f};
  for (zitem* i = result; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemendpt(i, &p);
    box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
  }
  EXPECT_NEAR(box.xmin, 97.0f, 0.01f);
  EXPECT_NEAR(box.xmax, 203.0f, 0.01f);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  idelitemlist_impl(&result);
}

}  // namespace

namespace {

TEST_F(Panels, OutlinesFromTheFlapLog) {
  carton();
  setvar("PDEF.PAREA.PAVIS", 1);
  zpanelset set;
  iGetOverlapPanels_impl(&doc_, &view_, 1, 1, &set);
  ASSERT_NE(set.tree, nullptr);
  ASSERT_NE(set.overlaptree, nullptr);
  set.entries = new zpanelentry[2]();
  set.entries[0].outline = makerectitems(0, 0, 100, 100, 1);
  set.entries[1].outline = makerectitems(100, 0, 200, 100, 1);
  for (int i = 0; i < 2; ++i) set.entries[i].visible = icopyitemlist_impl(set.entries[i].outline, nullptr);
  set.count = 2;
  const zcoord_tag points[2] = {{100, 30}, {200, 30}};
  std::vector<int> codes = {2, 10};  // front; the second hidden (kind 3)
  zflaplogtexts texts{};
  zflapoutputs out;
  int marked = -1;
  const int n = panelsandflaplog(&doc_, &view_, nullptr, &set, &texts, nullptr, nullptr, points, 2, &codes, &out, &marked);
  clearmsg();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(codes, (std::vector<int>{1, 3}));
  EXPECT_EQ(out.groupkinds, (std::vector<int>{1, 3}));
  freeflapoutputs(&out);
  freepanelentries(&set);
  ideletetree_impl(&set.tree);
  ideletetree_impl(&set.overlaptree);
}

}  // namespace

namespace {

// A bleed over an assigned set, with neither points nor codes: the
// unprinted panel still comes out of the log, to be left out of the bleed.
TEST_F(Panels, UnprintedPanelsOfAnAssignedSetWithoutPoints) {
  carton();
  zpanelset set;
  iGetOverlapPanels_impl(&doc_, &view_, 1, 1, &set);
  ASSERT_NE(set.tree, nullptr);
  set.entries = new zpanelentry[2]();
  set.entries[0].outline = makerectitems(0, 0, 100, 100, 1);
  set.entries[1].outline = makerectitems(100, 0, 200, 100, 1);
  set.entries[0].printkind = 1;
  set.entries[1].printkind = 0;
  set.count = 2;
  set.assigned = 2;
  zflaplogtexts texts{};
  zflapoutputs out;
  int marked = -1;
  const int n = panelsandflaplog(&doc_, &view_, nullptr, &set, &texts, nullptr, nullptr, nullptr, 0, nullptr, &out,
                                 &marked);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(n, 1);
  zsize_tag box{1e9f, -1e9f, 1e9f, -1e9f};
  for (zitem* i = out.outlines[0]; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemendpt(i, &p);
    box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
  }
  EXPECT_NEAR(box.xmin, 100.0f, 0.01f);
  EXPECT_NEAR(box.xmax, 200.0f, 0.01f);
  freeflapoutputs(&out);
  freepanelentries(&set);
  ideletetree_impl(&set.tree);
  ideletetree_impl(&set.overlaptree);
}

}  // namespace

namespace {

TEST_F(PanelCommands, PanelAtAPointInside) {
  carton();
  settext("PDEF.PAREA.FRONT$", "FRONT");
  const uint16_t at = view_.curitem;
  EXPECT_EQ(run("PANEL 50,30 OFFSET 0 0 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), "      ");
  zitemtree* pa = node(at);
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(nameof(node(200, node(100, pa))), "T0");
  zitem* loop = loopatpoint(&doc_, nullptr, {150, 30}, nullptr);
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(calcchainarea(loop), 10000.0f, 1.0f);
  idelitemlist_impl(&loop);
  EXPECT_EQ(loopatpoint(&doc_, nullptr, {500, 30}, nullptr), nullptr);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UINPTH");
  clearmsg();
  // Margins 3 and 1: the area lies 3 inside the cuts and 1 inside the crease.
  const uint16_t next = view_.curitem;
  ASSERT_EQ(run("PANEL 50,30 OFFSET 3 1 LOOP -1 0 1 0 0 ORIENT 0 0 SIZE 5"), "      ");
  zitemtree* area = node(100, node(100, node(next)));
  ASSERT_NE(area, nullptr);
  zitem* items = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> work{area};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) appenditemtail(icopyitem_impl(n->item), &items, &tail);
    } else if (n == area || n->header == nullptr) {
      if (n->right != nullptr) work.push_back(n->right);
      if (n->left != nullptr) work.push_back(n->left);
    }
  }
  ASSERT_NE(items, nullptr);
  zsize_tag box{1e9f, -1e9f, 1e9f, -1e9f};
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemendpt(i, &p);
    box = {std::fmin(box.xmin, p.x), std::fmax(box.xmax, p.x), std::fmin(box.ymin, p.y), std::fmax(box.ymax, p.y)};
  }
  EXPECT_NEAR(box.xmin, 3.0f, 0.01f);
  EXPECT_NEAR(box.xmax, 99.0f, 0.01f);
  EXPECT_NEAR(box.ymin, 3.0f, 0.01f);
  EXPECT_NEAR(box.ymax, 97.0f, 0.01f);
  EXPECT_NEAR(std::fabs(calcchainarea(items)), 96.0f * 94.0f, 0.5f);
  idelitemlist_impl(&items);
}

}  // namespace

namespace {

TEST_F(PanelCommands, PrintAreaDistancesFromTheDieLines) {
  carton();
  // A print area 3 inside the cuts and 2 inside the crease of the left
  // panel, made a panel section by PANEL.
  for (const char* l : {"FROM 3,3 TO 98,3", "FROM 98,3 TO 98,97", "FROM 98,97 TO 3,97", "FROM 3,97 TO 3,3"})
    ASSERT_EQ(run(l), "      ");
  ASSERT_EQ(run("PANEL SELECTION 8 9 10 11"), "      ");
  zitemtree* pa = node(1200);
  ASSERT_NE(pa, nullptr);
  zenviron panel;
  initenviron(&doc_, node(100, pa), &panel);
  ASSERT_NE(panel.node, nullptr);
  float cut = 0, crease = 0;
  ASSERT_TRUE(getprintareaoffsets(&doc_, &view_, &panel, &cut, &crease));
  EXPECT_NEAR(cut, 3.0f, 0.01f);
  EXPECT_NEAR(crease, 2.0f, 0.01f);
  zpanelattrs attrs;
  ASSERT_TRUE(getpanelattrs(&panel, &attrs));
  EXPECT_EQ(attrs.areacode, 6);
  EXPECT_TRUE(attrs.areaplain);
  EXPECT_FALSE(attrs.hassecond);
  // The area moved onto new distances, cuts and crease by their own.
  const struct {
    const char* command;
    float cut, crease;
  } moves[] = {{"PANELUPD (:PA12,1) OFFSET 4", 4, 4}, {"PANELUPD (:PA12,1) OFFSET 2 OFFSET2 1", 2, 1}};
  for (const auto& m : moves) {
    ASSERT_EQ(run(m.command), "      ") << m.command;
    initenviron(&doc_, node(100, node(1200)), &panel);
    ASSERT_TRUE(getprintareaoffsets(&doc_, &view_, &panel, &cut, &crease)) << m.command;
    EXPECT_NEAR(cut, m.cut, 0.01f) << m.command;
    EXPECT_NEAR(crease, m.crease, 0.01f) << m.command;
  }
}

}  // namespace

namespace {

TEST_F(Panels, NearestOpenEndsJoin) {
  auto record = [](zitem* items) {
    zholesec* r = nullptr;
    newloop(&r);
    r->items = items;
    return r;
  };
  // The second chain runs backwards: it is turned before it is joined on.
  zholesec* loops = record(newlinexy(0, 0, 10, 0));
  loops->next = record(newlinexy(20, 0, 10.2f, 0));
  EXPECT_FALSE(joinnearestopenends(&loops, 0.1f));
  EXPECT_TRUE(joinnearestopenends(&loops, 0.3f));
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(loops->next, nullptr);
  EXPECT_EQ(countlist(loops->items), 3);
  zcoord_tag a{}, b{};
  chainends(loops->items, &a, &b);
  EXPECT_NEAR(b.x, 20.0f, 1e-4f);
  EXPECT_EQ(asline(loops->items->next)->typecode, 1);  // the bridge
  CleanUpHoleSecStruct_impl(&loops);

  carton();
  zenviron env;
  initenviron(&doc_, doc_.rootsection, &env);
  zitem* outer = outerboundarychain(&env, nullptr, 0.005f);
  ASSERT_NE(outer, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(outer)), 20000.0f, 1.0f);
  idelitemlist_impl(&outer);
}

}  // namespace

namespace {

// More closed loops than a panel table holds are refused whole.
TEST_F(Panels, SelectionsOfTooManyPanels) {
  int number = 100;
  for (int k = 0; k < 101; ++k) {
    const float x = static_cast<float>(k % 20) * 20.0f, y = static_cast<float>(k / 20) * 20.0f;
    for (zitem* l = makerectitems(x, y, x + 10, y + 10, 1); l != nullptr;) {
      zitem* next = l->next;
      l->next = nullptr;
      ashdr(l)->itemnum = static_cast<uint16_t>(number++);
      additemnode(&doc_, l, doc_.rootsection, nullptr);
      l = next;
    }
  }
  zenviron env;
  initenviron(&doc_, doc_.rootsection, &env);
  zselitemref* some = makeselitemrefrange(&env, 100, 100 + 4 * 100 - 1);
  zselitemref* all = makeselitemrefrange(&env, 100, number - 1);
  zpanelset set;
  EXPECT_EQ(iGetSelectOverlapPanels_impl(&doc_, &env, some, &set), 100);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(set.fromselection, 1);
  EXPECT_EQ(set.viewslots[0], -1);
  EXPECT_EQ(set.entries[0].side, -1);
  EXPECT_EQ(set.entries[0].printkind, 1);
  EXPECT_NEAR(calcchainarea(set.entries[0].outline), 100.0f, 0.01f);
  freepanelentries(&set);
  std::vector<zitem*> outlines(kMaxPanels, nullptr);
  EXPECT_EQ(iGetSelectPanels_impl(&doc_, &env, all, outlines.data()), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIDSUR");
  clearmsg();
  for (zitem* o : outlines) EXPECT_EQ(o, nullptr);
  idelselitemlst_impl(&some);
  idelselitemlst_impl(&all);
}

}  // namespace

namespace {

TEST_F(Panels, ExportedBleedAndPrintAreas) {
  carton();
  zflaplogtexts texts{};
  std::vector<zitem*> panels;
  zitem* result = nullptr;
  // Bleed of the design less the panel at a point, no distance.
  EXPECT_EQ(imakebleed_impl(&doc_, &view_, nullptr, &texts, nullptr, nullptr, 0, 0, 0, 0, false, 0, 0, false,
                            "100,30", nullptr, &panels, &result),
            1);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(std::fabs(calcchainarea(result)), 10000.0f, 1.0f);
  idelitemlist_impl(&result);
  for (zitem*& p : panels) idelitemlist_impl(&p);
  // A point list that does not evaluate gives nothing.
  EXPECT_EQ(imakebleed_impl(&doc_, &view_, nullptr, &texts, nullptr, nullptr, 0, 0, 0, 0, false, 0, 0, false,
                            "NOSUCHPOINT", nullptr, &panels, &result),
            0);
  EXPECT_TRUE(msgok());
  // With codes over a set from a selection: print areas of its panels.
  zpanelset set;
  set.entries = new zpanelentry[1]();
  set.entries[0].outline = makerectitems(0, 0, 100, 100, 1);
  set.entries[0].printkind = 1;
  set.entries[0].side = -1;
  set.count = 1;
  set.fromselection = 1;
  const int codes[1] = {2};
  EXPECT_EQ(imakebleed_impl(&doc_, &view_, &set, &texts, nullptr, nullptr, 1, 0, 3, 1, false, 0, 0, true, "", codes,
                            &panels, &result),
            1);
  int outline = 0, labels = 0;
  for (zitem* i = result; i != nullptr; i = i->next) {
    outline += i->type == ITEM_LINE && ashdr(i)->typecode == 262 ? 1 : 0;
    labels += i->type == ITEM_TEXT ? 1 : 0;
  }
  EXPECT_EQ(outline, 4);
  EXPECT_EQ(labels, 1);
  idelitemlist_impl(&result);
  freepanelentries(&set);
}

}  // namespace

namespace {

// A round panel whose die outline has more items than fit between 29,900
// and 30,000: moving its print area keeps every item of the new outline.
TEST_F(PanelCommands, MovedPrintAreaKeepsALongOutline) {
  constexpr int kPieces = 120;
  auto polygon = [&](double r) {
    for (int i = 0; i < kPieces; ++i) {
      const double a = 2 * M_PI * i / kPieces, b = 2 * M_PI * (i + 1) / kPieces;
      char l[96];
      std::snprintf(l, sizeof l, "FROM %.4f,%.4f TO %.4f,%.4f", 100 + r * std::cos(a), 100 + r * std::sin(a),
                    100 + r * std::cos(b), 100 + r * std::sin(b));
      ASSERT_EQ(run(l), "      ") << l;
    }
  };
  polygon(50);
  polygon(47);
  std::string select = "PANEL SELECTION";
  for (int n = kPieces + 1; n <= 2 * kPieces; ++n) select += " " + std::to_string(n);
  ASSERT_EQ(run(select), "      ");
  ASSERT_EQ(run("PANELUPD (:PA241,1) OFFSET 4"), "      ");
  zitemtree* area = node(100, node(100, node(24100)));
  ASSERT_NE(area, nullptr);
  int count = 0;
  for (int n = nextitemnum(area, 1, nullptr); n <= 30000; n = nextitemnum(area, n + 1, nullptr)) ++count;
  EXPECT_EQ(count, kPieces);
}

}  // namespace

namespace {

// The arrow's section shows the label's colour, also when a later colour
// change finds it made already.
TEST_F(PanelUpdates, ArrowsFollowTheLabelColour) {
  zitemtree* pa = twopanels();
  ASSERT_NE(pa, nullptr);
  zitemtree* p1 = node(100, pa);
  ASSERT_EQ(run("PANELUPD (:PA9,1) HEADSIZE 1 CMYK 10 0 0 0"), "      ");
  ASSERT_NE(node(100, node(300, p1)), nullptr);
  const int first = node(200, p1)->header->classcode;
  EXPECT_GT(first, 1000);
  EXPECT_EQ(node(100, node(300, p1))->header->classcode, first);
  ASSERT_EQ(run("PANELUPD (:PA9,1) HEADSIZE 1 CMYK 0 20 0 0"), "      ");
  const int second = node(200, p1)->header->classcode;
  EXPECT_NE(second, first);
  EXPECT_EQ(node(100, node(300, p1))->header->classcode, second);
}

}  // namespace
