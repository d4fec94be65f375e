// SAVe ... SVG and RUXOSVG: plain SVG and QSVG of the working section.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/cmds/exchange.h"
#include "core/mfg/bridgedata.h"
#include "core/model/sectiontree.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/style/fonts.h"
#include "core/style/ruletypes.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/plotstyles.h"
#include "tests/core/exchange/exchangefiles.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

std::string readfile(const fs::path& p) { return readexchangefile(p); }

// Starts again one character after each hit, so overlapping matches are counted too.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Runs each test inside the scratch directory of the base fixture, so that the bare file names in
// the SAVE commands land in dir_, where the tests read them back.
class QsvgWrite : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    // A command returns its six-character message code, and six blanks mean success; a failed
    // write gives UIFWRT, as the last test shows.
    ASSERT_EQ(run("NEW A"), "      ");
    cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The working directory is put back before the base class tears down, so the process no longer
    // stands in dir_ by then.
    fs::current_path(cwd_);
    CmdDocTest::TearDown();
  }
  fs::path cwd_;
};

}  // namespace

TEST_F(QsvgWrite, EmptyDocumentAndDoctype) {
  ASSERT_EQ(run("SAVE 'E.QSV' RUXOSVG"), "      ");
  const std::string q = readfile(dir_ / "E.QSV");
  // With nothing drawn the extent keeps its starting values, the minimum above the maximum, so a
  // reader can tell an empty drawing from a small one.
  EXPECT_NE(q.find("<QSVG minx=\"99999997952.000\" miny=\"99999997952.000\" maxx=\"-99999997952.000\" "
                   "maxy=\"-99999997952.000\" version=\"1.0\" doctype=\"1\">"),
            std::string::npos)
      << q;
  EXPECT_NE(q.find("</QSVG>"), std::string::npos);
}

TEST_F(QsvgWrite, BridgedRulesArcsAndTexts) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), "      ");
  ASSERT_EQ(run("ARC FROM 10,0 FINISH 180 TO 0,10"), "      ");
  ASSERT_EQ(run("TEXT 'a<b & c' POSITION 10,10 SIZE 3"), "      ");
  ASSERT_EQ(run("SAVE 'T.QSV' RUXOSVG"), "      ");
  ASSERT_EQ(run("SAVE 'T.SVG' SVG"), "      ");
  const std::string q = readfile(dir_ / "T.QSV");
  const std::string s = readfile(dir_ / "T.SVG");
  // The bridged and the unbridged drawing are both written. QSVG tells them apart by bridgeopt,
  // plain SVG by a comment before each.
  EXPECT_EQ(count(q, "<Nicks d=\"N"), 1) << q;
  EXPECT_EQ(count(q, "bridgeopt=\"-1\""), 1);
  EXPECT_EQ(count(q, "bridgeopt=\"1\""), 1);
  EXPECT_EQ(count(s, "<!-- Unbridged -->"), 1) << s;
  EXPECT_EQ(count(s, "<!-- Bridged -->"), 1);
  EXPECT_NE(q.find("a&lt;b &amp; c"), std::string::npos);
  EXPECT_NE(s.find("a&lt;b &amp; c"), std::string::npos);
  // A counter-clockwise quarter: sweep flag 1 in QSVG, 0 once y is turned.
  EXPECT_NE(q.find(" A 10.000 10.000 0 0 1 "), std::string::npos) << q;
  EXPECT_NE(s.find(" A 10.000 10.000 0 0 0 "), std::string::npos) << s;
  EXPECT_NE(s.find("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\""), std::string::npos);
  EXPECT_NE(q.find("linetype=\"1\""), std::string::npos);
  EXPECT_NE(s.find("stroke=\"#000000\""), std::string::npos);
}

TEST_F(QsvgWrite, PlainSvgTurnsYOverAndTextsGoAsUtf8) {
  ASSERT_EQ(run("FROM 0,0 TO 10,20"), "      ");
  ASSERT_EQ(run("SAVE 'Y.SVG' SVG"), "      ");
  ASSERT_EQ(run("SAVE 'Y.QSV' RUXOSVG"), "      ");
  // The text is given in code page 936, where D6 D0 is one Chinese character; its UTF-8 form is E4
  // B8 AD. The Y files were saved before this command, so they hold the line alone.
  ASSERT_EQ(run("TEXT '\xD6\xD0<' POSITION 1,1 SIZE 3"), "      ");
  ASSERT_EQ(run("SAVE 'U.QSV' RUXOSVG"), "      ");
  EXPECT_NE(readfile(dir_ / "U.QSV").find("\xE4\xB8\xAD&lt;"), std::string::npos);
  const std::string s = readfile(dir_ / "Y.SVG");
  const std::string q = readfile(dir_ / "Y.QSV");
  // The top left corner is the origin: the line runs from the bottom left up.
  EXPECT_NE(s.find("d=\"M0.180 20.180 L10.180 0.180\""), std::string::npos) << s;
  // The extent of 10 by 20 is widened by 0.18 on each side, giving 10.36 by 20.36. In plain SVG a
  // point's y becomes 20.18 - y, so the start at 0 goes to 20.180 and the end at 20 to 0.180.
  EXPECT_NE(s.find("<svg width=\"10.360\" height=\"20.360\" version=\"1.1\""), std::string::npos);
  // QSVG keeps the drawing's own coordinates; the margin appears only in the extent attributes.
  EXPECT_NE(q.find("d=\"M0.000 0.000 L10.000 20.000\""), std::string::npos) << q;
  EXPECT_NE(q.find("minx=\"-0.180\" miny=\"-0.180\" maxx=\"10.180\" maxy=\"20.180\""), std::string::npos);
}

TEST_F(QsvgWrite, PaintedGroupsGiveTheirPathsFillAndStroke) {
  // A filled group (class 1001, no print colour: blue) of a cut and a
  // crease that meet, and a stroked group of item colours half a millimetre
  // wide.
  auto group = [&](int cls, int stroke, float width) {
    zitem* s = newsectionitem();
    // Section names fill ten characters, padded with blanks, so the blanks go in first and the
    // letter after them.
    std::memset(assection(s)->name, ' ', 10);
    assection(s)->name[0] = 'G';
    assection(s)->typecode = static_cast<int16_t>(cls);
    assection(s)->u.sub.strokecode = static_cast<int16_t>(stroke);
    assection(s)->u.sub.strokewidth = width;
    zitemtree* n = nullptr;
    // The new node comes back through the last argument, and items are then added beneath it.
    // Callers that don't need the node pass nullptr, as line does.
    additemnode(&doc_, s, view_.workenv.node, &n);
    return n;
  };
  auto line = [&](zitemtree* in, float x0, float y0, float x1, float y1, int type) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = static_cast<int16_t>(type);
    additemnode(&doc_, l, in, nullptr);
  };
  // The two rules have different types, 1 and 2, but meet at 10,0, so the fill is expected as one
  // path through all three points.
  zitemtree* filled = group(1001, 10, 0);
  line(filled, 0, 0, 10, 0, 1);
  line(filled, 10, 0, 10, 10, 2);
  line(group(1000, 5, 0.5f), 0, 20, 10, 20, 1);
  ASSERT_EQ(run("TEXT 'T' POSITION 10,40 SIZE 5"), "      ");
  ASSERT_EQ(run("SAVE 'G.QSV' RUXOSVG"), "      ");
  ASSERT_EQ(run("SAVE 'G.SVG' SVG"), "      ");
  const std::string q = readfile(dir_ / "G.QSV"), s = readfile(dir_ / "G.SVG");
  EXPECT_NE(q.find("d=\"M0.000 0.000 L10.000 0.000 L10.000 10.000\"\nfill=\"#0000ff\" stroke=\"none\" />"),
            std::string::npos) << q;
  EXPECT_NE(s.find("\nfill=\"#0000ff\" stroke=\"none\" />"), std::string::npos) << s;
  // Neither the rule's type 1 nor the stroke code 5 is written: a group of class 1000 names the
  // text rule, 20, in QSVG.
  EXPECT_NE(q.find("d=\"M0.000 20.000 L10.000 20.000\"\nlinetype=\"20\" />"), std::string::npos) << q;
  // Plain SVG has no rule codes, so the group's width of 0.5 is written out as the stroke width.
  EXPECT_NE(s.find("\nfill=\"none\" stroke=\"#000000\" stroke-width=\"0.500\" />"), std::string::npos) << s;
  // A text outside the groups has the text rule's colour.
  EXPECT_NE(q.find("font-size=\"6.944\" filltype=\"20\">"), std::string::npos) << q;
  EXPECT_NE(s.find("font-size=\"6.944\" fill=\"#000000\">"), std::string::npos) << s;
  // Styled rules have no bridged variant.
  EXPECT_EQ(count(q, "bridgeopt"), 0);
}

TEST_F(QsvgWrite, TextLinesShareOneTextElement) {
  ASSERT_EQ(run("TEXT 'one{NL}two' POSITION 10,10 SIZE 5"), "      ");
  ASSERT_EQ(run("TEXT 'big' POSITION 10,40 SIZE 8"), "      ");
  ASSERT_EQ(run("SAVE 'L.QSV' RUXOSVG"), "      ");
  ASSERT_EQ(run("SAVE 'L.SVG' SVG"), "      ");
  const std::string q = readfile(dir_ / "L.QSV"), s = readfile(dir_ / "L.SVG");
  // The two lines of the first text in one element, the first above the
  // second; the larger text in an element of its own.
  EXPECT_EQ(count(q, "<Text "), 2) << q;
  EXPECT_EQ(count(q, "<Tspan "), 3) << q;
  // "one" must be followed at once by another Tspan and "two" by the end of the Text element. This
  // proves both that they share the element and that they come in reading order.
  const size_t one = q.find("\none\n</Tspan>\n<Tspan "), two = q.find("\ntwo\n</Tspan>\n</Text>");
  EXPECT_NE(one, std::string::npos) << q;
  EXPECT_NE(two, std::string::npos) << q;
  EXPECT_EQ(count(s, "<text "), 2) << s;
  EXPECT_EQ(count(s, "<tspan "), 3) << s;
  EXPECT_EQ(count(s, "</text>"), 2) << s;
}

TEST_F(QsvgWrite, SpecialRulesAreDrawnByTheRulesTheyExpandInto) {
  // Rule type 41: a perforation of 1 mm cuts and 1 mm gaps.
  deftypesrecord(&doc_);
  // The record for the type has to exist before its members can be set by name.
  definevarbyname(&doc_, "TYPES.TP1.");
  const std::pair<const char*, float> members[] = {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1},
                                                   {"LAND", 0},   {"LANEND", 1}};
  for (const auto& m : members) setrealvarbyname(&doc_, (std::string("TYPES.TP1.") + m.first).c_str(), m.second);
  settextvarbyname(&doc_, "TYPES.TP1.NAME$", "Perf");
  // NTYPE is the number of types in the table; the single type defined is TP1.
  setrealvarbyname(&doc_, "TYPES.NTYPE", 1);
  clearmsg();
  // Checks the setup itself: if type 41 were not found, the checks below would say nothing about
  // special rules.
  ASSERT_NE(findruletype(&doc_, 41), nullptr);
  zlineitem* l = newlinexy(0, 0, 10, 0);
  l->typecode = 41;
  additemnode(&doc_, l, view_.workenv.node, nullptr);
  ASSERT_EQ(run("SAVE 'P.QSV' RUXOSVG"), "      ");
  const std::string q = readfile(dir_ / "P.QSV");
  EXPECT_EQ(count(q, "linetype=\"41\""), 0) << q;
  // The cuts go into a single path of the generic rule 1, and the code 41 does not reach the file.
  EXPECT_EQ(count(q, "linetype=\"1\""), 1) << q;
  // The path's first M follows a quote and not a blank, so it is not counted; three hits mean at
  // least four separate cuts. A pattern of 1 mm cut and 1 mm gap repeats five times in 10 mm.
  EXPECT_GE(count(q, " M"), 3) << q;
  // In a styled group the rule is drawn whole as its generic rule.
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  assection(s)->name[0] = 'G';
  // Class 1000 makes this a styled group, in which the same type of rule is expected as one
  // unbroken line.
  assection(s)->typecode = 1000;
  assection(s)->u.sub.strokecode = 1;
  zitemtree* g = nullptr;
  additemnode(&doc_, s, view_.workenv.node, &g);
  zlineitem* m = newlinexy(0, 20, 10, 20);
  m->typecode = 41;
  additemnode(&doc_, m, g, nullptr);
  ASSERT_EQ(run("SAVE 'P2.QSV' RUXOSVG"), "      ");
  const std::string q2 = readfile(dir_ / "P2.QSV");
  EXPECT_NE(q2.find("d=\"M0.000 20.000 L10.000 20.000\""), std::string::npos) << q2;
}

TEST(QsvgLayout, SkippedAndEmptyLayersLeaveTheOthersWhole) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  // Adds a section of the given class and number directly below the root and returns its node, to
  // which the caller adds the lines.
  auto layer = [&](const char* name, int cls, int number) {
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    std::memcpy(assection(s)->name, name, std::strlen(name));
    assection(s)->typecode = static_cast<int16_t>(cls);
    assection(s)->itemnum = static_cast<uint16_t>(number);
    zitemtree* n = nullptr;
    additemnode(&doc, s, doc.rootsection, &n);
    return n;
  };
  // Class 11 is left out of the output together with its line, while EMPTY has a class that is
  // written but nothing to draw. Neither may leave a Layer tag behind, opened or closed.
  additemnode(&doc, newlinexy(0, 0, 5, 0), layer("SKIP", 11, 10), nullptr);
  layer("EMPTY", 3, 20);
  additemnode(&doc, newlinexy(0, 10, 5, 10), layer("KEEP", 3, 30), nullptr);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  const std::string file = ::testing::TempDir() + "/qsvgskip_" + std::to_string(::getpid()) + ".qsv";
  clearmsg();
  // The first two numbers are the shift in x and y, the other four the matrix, so this placement
  // changes nothing.
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &identity), 0);
  const std::string q = readfile(file);
  EXPECT_EQ(count(q, "<Layer "), 1) << q;
  // A design's layers other than its overlays are its main drawing.
  EXPECT_NE(q.find("<Layer type=\"MAIN\" class=\"3\">\n<Path\nd=\"M0.000 10.000 L5.000 10.000\""), std::string::npos)
      << q;
  EXPECT_EQ(count(q, "</Layer>"), 1) << q;
  // The line in SKIP is the one that starts at 0,0, so this text would betray it.
  EXPECT_EQ(count(q, "M0.000 0.000"), 0) << q;
  std::remove(file.c_str());
  freedoc(&doc);
}

TEST(QsvgLayout, LayersAndOneups) {
  zdoc_tag layout{}, oneup{};
  initdoc(&layout);
  initdoc(&oneup);
  // Mode 3 makes the document a layout: it is written with doctype 2, and the design it includes
  // becomes a Oneup element.
  layout.docmode = 3;
  std::strcpy(layout.docfilename, "L.MFG");
  std::strcpy(oneup.docfilename, "ONE.QRD");
  layout.rootsection = newnamedtreenode("");
  oneup.rootsection = newnamedtreenode("");
  // The layout refers to a local document, so this link must be cut again before the documents are
  // freed.
  layout.docchainnext = &oneup;
  zitem* line = newlinexy(0, 0, 10, 0);
  asline(line)->typecode = 1;
  zitemtree* n = nullptr;
  additemnode(&oneup, line, oneup.rootsection, &n);
  zitem* layer = newsectionitem();
  std::memcpy(assection(layer)->name, "L1        ", 10);
  assection(layer)->itemnum = 100;
  zitemtree* layernode = nullptr;
  additemnode(&layout, layer, layout.rootsection, &layernode);
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  s->itemnum = 10;
  std::memcpy(s->name, "ONE       ", 10);
  s->include = 1;
  std::strcpy(s->u.filename, "ONE.QRD");
  // Moves the included design 20 to the right, so its line from 0 to 10 is expected from 20 to 30.
  s->placement = {20, 0, 1, 0, 0, 1};
  addincludenode(item, &oneup, layernode);
  // Unlike items handed to additemnode, which the tests leave alone afterwards, this one is
  // deleted here once the include node has been made.
  ideleteitem_impl(&item);
  zenviron env;
  initenviron(&layout, layout.rootsection, &env);
  const std::string file = ::testing::TempDir() + "/qsvglayout_" + std::to_string(::getpid()) + ".qsv";
  clearmsg();
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &identity), 0);
  const std::string q = readfile(file);
  EXPECT_NE(q.find("doctype=\"2\""), std::string::npos) << q;
  const size_t l = q.find("<Layer type=\"L1\""), o = q.find("<Oneup name=\"ONE.QRD\">"), p = q.find("M20.000 0.000 L30.000 0.000");
  const size_t eo = q.find("</Oneup>"), el = q.find("</Layer>");
  ASSERT_NE(l, std::string::npos) << q;
  ASSERT_NE(o, std::string::npos) << q;
  ASSERT_NE(p, std::string::npos) << q;
  // The positions prove the nesting: the layer opens, then the one-up, then the path, and they
  // close in reverse order.
  EXPECT_TRUE(l < o && o < p && p < eo && eo < el) << q;
  std::remove(file.c_str());
  // The tree holding the include goes first and the chain is cut next, so nothing in the layout
  // points at the design when that is freed.
  ideletetree_impl(&layout.rootsection);
  layout.docchainnext = nullptr;
  freedoc(&oneup);
  freedoc(&layout);
}

// Layers are named by their place among the layout's layers or the design's
// overlays; overlays carry their user names as titles.
TEST(QsvgLayout, LayerTypesAndTitles) {
  // One document per case. The flag chooses between layout and design, variable names the text
  // that holds the title, or is null if there is none, and tag is the opening tag expected.
  struct layercase {
    bool layout;
    const char* section;
    const char* variable;
    const char* tag;
  };
  // The section name leads to the variable: L1O2 in a layout takes OLAY.SHT1.O2.NAME$, and O2 in a
  // design takes O2N$. An unknown name in a layout becomes UNDEFINED, while in a design S counts
  // as the main drawing. The & of the title must come out escaped.
  const layercase cases[] = {
      {true, "DIE", nullptr, "<Layer type=\"DIE\" class=\"3\">"},
      {true, "L1O2", "OLAY.SHT1.O2.NAME$", "<Layer type=\"USERDEFINED\" class=\"3\" name=\"Top &amp; side\">"},
      {true, "XYZ", nullptr, "<Layer type=\"UNDEFINED\" class=\"3\" name=\"UNDEFINED\">"},
      {false, "S", nullptr, "<Layer type=\"MAIN\" class=\"3\">"},
      {false, "O2", "O2N$", "<Layer type=\"USERDEFINED\" class=\"3\" name=\"Top &amp; side\">"},
  };
  for (const layercase& c : cases) {
    zdoc_tag doc{};
    initdoc(&doc);
    if (c.layout) doc.docmode = 3;
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    std::memcpy(assection(s)->name, c.section, std::strlen(c.section));
    assection(s)->typecode = 3;
    assection(s)->itemnum = 10;
    zitemtree* n = nullptr;
    additemnode(&doc, s, doc.rootsection, &n);
    additemnode(&doc, newlinexy(0, 0, 5, 0), n, nullptr);
    if (c.variable != nullptr) {
      if (c.layout) {
        // Nested records are defined from the outside in, each level before the one it contains.
        // The design's O2N$ is a plain variable and needs none of this.
        definevarbyname(&doc, "OLAY.");
        definevarbyname(&doc, "OLAY.SHT1.");
        definevarbyname(&doc, "OLAY.SHT1.O2.");
      }
      ASSERT_EQ(settextvarbyname(&doc, c.variable, "Top & side"), 1) << std::string(gwork->messagecode, 6);
    }
    clearmsg();
    zenviron env;
    initenviron(&doc, doc.rootsection, &env);
    const std::string file = ::testing::TempDir() + "/qsvgtitle_" + std::to_string(::getpid()) + ".qsv";
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &identity), 0);
    const std::string q = readfile(file);
    EXPECT_NE(q.find(c.tag), std::string::npos) << c.section << "\n" << q;
    std::remove(file.c_str());
    freedoc(&doc);
  }
}

// Plain SVG draws a rule in the pen colour the current plot style gives it;
// QSVG names it by its rule code. Groups of item colours take the text rule.
TEST(QsvgLayout, RuleColoursFollowThePlotStyle) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  zitem* s = newsectionitem();
  std::memcpy(assection(s)->name, "S         ", 10);
  assection(s)->typecode = 3;
  assection(s)->itemnum = 10;
  zitemtree* layer = nullptr;
  additemnode(&doc, s, doc.rootsection, &layer);
  zitem* g = newsectionitem();
  std::memcpy(assection(g)->name, "G         ", 10);
  assection(g)->typecode = 1000;
  // The group's own stroke code is 1, the same as the rule types, so pen 5 below can only come
  // from the text rule.
  assection(g)->u.sub.strokecode = 1;
  assection(g)->itemnum = 20;
  zitemtree* group = nullptr;
  zitem* rule = newlinexy(0, 0, 5, 0);
  asline(rule)->typecode = 1;
  asline(rule)->itemnum = 10;
  additemnode(&doc, rule, layer, nullptr);
  additemnode(&doc, g, layer, &group);
  zitem* inner = newlinexy(0, 10, 5, 10);
  asline(inner)->typecode = 1;
  additemnode(&doc, inner, group, nullptr);
  zplotstyle* style = nullptr;
  newstyle(&style);
  // Rule 1 gets pen 3 and rule 20, the text rule, gets pen 5; different pens make the two sources
  // of colour visible in the output.
  iaddpensel_impl(style, nullptr, 1, 3, 0, 0, 0);
  iaddpensel_impl(style, nullptr, 20, 5, 0, 0, 0);
  // The default style is global state. The old one is kept here and put back before the new one is
  // freed, otherwise later tests would work with a dangling pointer.
  zplotstyle* keep = gwork->defaultstyle;
  gwork->defaultstyle = style;
  // Turns a colour value into SVG notation. Red is in the lowest byte, so 0x0000ff gives #ff0000.
  // White is turned into black, as it would not show on white paper.
  auto hex = [](int32_t v) {
    if ((v & 0xffffff) == 0xffffff) v = 0;
    char t[16];
    std::snprintf(t, sizeof t, "#%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    return std::string(t);
  };
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  const std::string file = ::testing::TempDir() + "/qsvgcolour_" + std::to_string(::getpid()) + ".svg";
  clearmsg();
  ztransform_tag placement{0, 0, 1, 0, 0, 1};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), false, &placement), 0);
  const std::string svg = readfile(file);
  EXPECT_EQ(count(svg, "stroke=\"" + hex(pencolour(3)) + "\""), 1) << svg;
  // The inner rule has type 1 like the outer one, but within its group it is drawn in the text
  // rule's pen.
  EXPECT_EQ(count(svg, "stroke=\"" + hex(pencolour(5)) + "\""), 1) << svg;
  placement = {0, 0, 1, 0, 0, 1};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &placement), 0);
  const std::string q = readfile(file);
  EXPECT_EQ(count(q, "linetype=\"1\""), 1) << q;
  EXPECT_EQ(count(q, "linetype=\"20\""), 1) << q;
  gwork->defaultstyle = keep;
  freestyle(&style);
  std::remove(file.c_str());
  freedoc(&doc);
}

TEST_F(QsvgWrite, TextsNameTheirFontFaceAndClass) {
  ASSERT_EQ(run("TEXT 'abc' POSITION 10,10 SIZE 5 FONT 'TTF B' 'DejaVu Serif'"), "      ");
  ASSERT_EQ(run("SAVE 'F.QSV' RUXOSVG"), "      ");
  ASSERT_EQ(run("SAVE 'F.SVG' SVG"), "      ");
  const std::string q = readfile(dir_ / "F.QSV"), s = readfile(dir_ / "F.SVG");
  // QSVG adds the class of the face as seriftype; plain SVG, checked below, goes from the family
  // straight to the weight.
  EXPECT_NE(q.find("<Text font-family=\"DejaVu Serif\" seriftype=\"serif\" font-weight=\"bold\" font-style=\"normal\""),
            std::string::npos)
      << q;
  EXPECT_NE(s.find("<text font-family=\"DejaVu Serif\" font-weight=\"bold\" font-style=\"normal\""), std::string::npos)
      << s;
}

// Texts whose font the document does not hold take the output's font; with
// none given they are written in Arial.
TEST_F(QsvgWrite, TextsWithoutADocumentFontTakeTheOutputFont) {
  ASSERT_EQ(run("TEXT 'orphan' POSITION 10,10 SIZE 5"), "      ");
  int texts = 0;
  // A lambda cannot name itself, so it is passed to itself as its first argument. It goes down
  // both branches, and leaves are where the items are.
  auto walk = [&](auto&& self, zitemtree* n) -> void {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_TEXT) {
        // Gives the text a font number that the document does not hold, which forces the writer to
        // fall back on the output's font.
        static_cast<ztextitem*>(n->item)->typecode = 900;
        ++texts;
      }
      return;
    }
    self(self, n->left);
    self(self, n->right);
  };
  walk(walk, doc_.rootsection);
  // Without this check the test could pass the setup with no text changed.
  ASSERT_EQ(texts, 1);
  auto font = std::make_unique<zfont>();
  std::strcpy(font->name, "TTF B");
  std::strcpy(font->face, "Courier New");
  font->truetype = 1;
  font->ttstyle = 3;
  zenviron env;
  initenviron(&doc_, doc_.rootsection, &env);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  const std::string given = path("F.QSV"), none = path("N.QSV");
  ASSERT_EQ(writeqsvgdoc(&env, given.c_str(), true, &identity, font.get()), 0);
  ASSERT_EQ(writeqsvgdoc(&env, none.c_str(), true, &identity, nullptr), 0);
  const std::string q = readfile(given), n = readfile(none);
  EXPECT_NE(q.find("<Text font-family=\"Courier New\" seriftype=\"monospace\" font-weight=\"bold\" "
                   "font-style=\"normal\""),
            std::string::npos)
      << q;
  // With no font given the face falls back to Arial, but seriftype still says monospace.
  EXPECT_NE(n.find("<Text font-family=\"Arial\" seriftype=\"monospace\" font-weight=\"normal\" "
                   "font-style=\"normal\""),
            std::string::npos)
      << n;
  // The output command takes its font by the STYle keyword's name.
  ASSERT_EQ(run("SAVE 'S.QSV' RUXOSVG STYLE 'NOSUCHFONT'"), "      ");
  // A style name that matches no font does not fail the save, and the text is still written.
  EXPECT_EQ(count(readfile(dir_ / "S.QSV"), "<Text "), 1);
}

// The drawing's extent takes an arc by the part of its circle it covers.
TEST(QsvgLayout, ExtentTakesArcsByTheirSweep) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  std::memcpy(assection(s)->name, "A", 1);
  assection(s)->typecode = 3;
  assection(s)->itemnum = 10;
  zitemtree* layer = nullptr;
  additemnode(&doc, s, doc.rootsection, &layer);
  // newlinexy gives a straight line, so the circle is filled in by hand: centre 0,0, radius 10, a
  // quarter turn counter-clockwise. The length must agree with the rest: 10 * 1.5707964 =
  // 15.707964.
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.radius = 10;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  additemnode(&doc, arc, layer, nullptr);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  const std::string file = ::testing::TempDir() + "/qsvgarc_" + std::to_string(::getpid()) + ".qsv";
  clearmsg();
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &identity), 0);
  const std::string q = readfile(file);
  // The quarter covers 0 to 10 both ways, plus the margin of 0.18. Taking the full circle would
  // give a minimum of -10.180.
  EXPECT_NE(q.find("<QSVG minx=\"-0.180\" miny=\"-0.180\" maxx=\"10.180\" maxy=\"10.180\""), std::string::npos) << q;
  std::remove(file.c_str());
  freedoc(&doc);
}

// Every bridged rule lists its own nicks, a bridge at the rule's very end
// included (held by half its width), in the file's lengths under a
// placement that scales.
TEST(QsvgNicks, OneListPerRuleFromItsBridges) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  assection(s)->name[0] = 'S';
  zitemtree* layer = nullptr;
  additemnode(&doc, s, doc.rootsection, &layer);
  // Adds a horizontal rule of length 50 at height y, with a bridge record of its own holding the
  // given centres, measured along the rule. Each bridge is 2 wide.
  auto bridged = [&](float y, std::initializer_list<float> centres) {
    zlineitem* l = newlinexy(0, y, 50, y);
    l->typecode = 1;
    l->pointage = 2;
    zbridgedata* rec = allocbridgedata(3, static_cast<int>(centres.size()), 0, 0);
    rec->width = 2.0f;
    int i = 0;
    for (float c : centres) rec->centres[i++] = c;
    linkbridgedata(rec);
    l->bridge = rec;
    l->bridgekind = 3;
    additemnode(&doc, l, layer, nullptr);
  };
  bridged(0, {0.0f, 25.0f});
  bridged(10, {40.0f});
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  const std::string file = ::testing::TempDir() + "/qsvgnicks_" + std::to_string(::getpid()) + ".qsv";
  clearmsg();
  // Doubles all lengths, so that a position or width written without the placement would differ
  // from the expected one.
  const ztransform_tag twice{0, 0, 2, 0, 0, 2};
  ASSERT_EQ(writeqsvgdoc(&env, file.c_str(), true, &twice), 0);
  const std::string q = readfile(file);
  EXPECT_EQ(count(q, "<Nicks "), 2) << q;
  // The bridge at 0 is moved in by half its width to 1 and doubled to 2.000; the one at 25 becomes
  // 50.000. The width of 2 is written as 4.000.
  EXPECT_NE(q.find("<Nicks d=\"N2.000 0.000 4.000 1.000 0.000 N50.000 0.000 4.000 1.000 0.000\"/>"),
            std::string::npos)
      << q;
  // The second rule starts a list of its own: centre 40 becomes 80 and its height of 10 becomes
  // 20.
  EXPECT_NE(q.find("<Nicks d=\"N80.000 20.000 4.000 1.000 0.000\"/>"), std::string::npos) << q;
  std::remove(file.c_str());
  freedoc(&doc);
}

// A file that cannot be written whole (a full disk) is reported, and no
// half of it is left behind; one that can is written to the end.
TEST_F(QsvgWrite, AFileThatCannotBeWrittenWholeIsReportedAndRemoved) {
  // Forty rules make the output far longer than the 300 bytes allowed below, so the write breaks
  // off part way.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(run("FROM 0," + std::to_string(i) + " TO 50," + std::to_string(i)), "      ");
  for (const char* how : {"RUXOSVG", "SVG"}) {
    const std::string file = std::string("FULL.") + how;
    {
      // The limit holds only within this block. The same command after it must run without the
      // limit, which shows that the failure left nothing behind that stops a later save.
      zfilesizelimit limit(300);
      EXPECT_EQ(run("SAVE '" + file + "' " + how), "UIFWRT") << how;
    }
    EXPECT_FALSE(fs::exists(dir_ / file)) << how;
    ASSERT_EQ(run("SAVE '" + file + "' " + how), "      ") << how;
    const std::string text = readfile(dir_ / file);
    // The closing tag is the last thing written, so finding it means that the file is complete.
    // The first letter of the keyword tells which of the two forms to expect.
    EXPECT_NE(text.find(how[0] == 'R' ? "</QSVG>\n" : "</svg>\n"), std::string::npos) << how;
  }
}
