// The exchange output of DXF drawings: what SAVe ... DXF writes, read back
// by our own reader and, when it is installed, by ezdxf; the export tuning
// file and its lookup; the number and arc helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "buildpaths.h"
#include "core/exchange/ddes3read.h"
#include "core/exchange/drawingexchange.h"
#include "core/exchange/dxfread.h"
#include "core/exchange/dxfwrite.h"
#include "core/exchange/exporttuning.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/primitives.h"
#include "core/model/searchlist.h"
#include "core/model/sectiontree.h"
#include "platform/base/paths.h"
#include "core/model/view.h"
#include "core/style/ruletypes.h"
#include "korvid/settings.h"
#include "core/ws/wsrestore.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

std::string readfile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The group code and value pairs of a DXF text file.
std::vector<std::pair<int, std::string>> groups(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    out.emplace_back(std::atoi(code.c_str()), value);
  }
  return out;
}

int count(const std::vector<std::pair<int, std::string>>& g, int code, const std::string& value) {
  int n = 0;
  for (const auto& p : g) n += p.first == code && p.second == value ? 1 : 0;
  return n;
}

// The value of the first group code after the n-th entity of the type.
std::string after(const std::vector<std::pair<int, std::string>>& g, const std::string& type, int code, int n = 0) {
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].first != 0 || g[i].second != type || n-- > 0) continue;
    for (size_t j = i + 1; j < g.size() && g[j].first != 0; ++j)
      if (g[j].first == code) return g[j].second;
  }
  return "?";
}

const char* kEzdxf = "/usr/bin/python3";

bool haveezdxf() {
  return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

// ezdxf reads and audits the file: the entity types it finds, or "ERROR".
std::string ezdxfentities(const std::string& file) {
  const std::string script = file + ".py";
  std::ofstream(script) << "import sys, ezdxf\n"
                           "d = ezdxf.readfile(sys.argv[1])\n"
                           "a = d.audit()\n"
                           "if a.has_errors: print('ERROR'); sys.exit(0)\n"
                           "print(' '.join(e.dxftype() for e in d.modelspace()))\n";
  const std::string cmd = std::string(kEzdxf) + " '" + script + "' '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (p != nullptr) pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Runs a Python script with ezdxf on the file; its output without the last
// line end.
std::string ezdxfrun(const std::string& file, const std::string& body) {
  const std::string script = file + ".run.py";
  std::ofstream(script) << "import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\n" << body;
  const std::string cmd = std::string(kEzdxf) + " '" + script + "' '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (p != nullptr) pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The audit's findings: "<errors> <fixes>".
std::string ezdxfaudit(const std::string& file) {
  return ezdxfrun(file, "a = d.audit()\nprint(len(a.errors), len(a.fixes))\n");
}

// Every line of the drawing in world coordinates, the blocks exploded at
// every depth: one "x1 y1 x2 y2" line each (ends in order), sorted.
std::string ezdxfworldlines(const std::string& file) {
  return ezdxfrun(file,
                  "out = []\n"
                  "def walk(es):\n"
                  "    for e in es:\n"
                  "        if e.dxftype() == 'INSERT': walk(e.virtual_entities())\n"
                  "        elif e.dxftype() == 'LINE':\n"
                  "            a, b = sorted([(round(e.dxf.start.x, 3) + 0.0, round(e.dxf.start.y, 3) + 0.0),\n"
                  "                           (round(e.dxf.end.x, 3) + 0.0, round(e.dxf.end.y, 3) + 0.0)])\n"
                  "            out.append('%g %g %g %g' % (a + b))\n"
                  "walk(d.modelspace())\n"
                  "print('\\n'.join(sorted(out)))\n");
}

bool onci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// ezdxf comes from Debian (python3-ezdxf); only a machine outside CI may
// lack it.
#define NEED_EZDXF()                                                               \
  do {                                                                            \
    if (!haveezdxf()) {                                                           \
      if (onci()) FAIL() << "python3-ezdxf is not installed (scripts/install-deps.sh)"; \
      GTEST_SKIP() << "python3-ezdxf is not installed";                           \
    }                                                                             \
  } while (0)

class ExchangeWrite : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    ASSERT_EQ(run("NEW A"), "      ");
    // Names given with TUNE and FILE are read in capitals: the files are
    // named relative to the test folder.
    cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(cwd_);
    CmdDocTest::TearDown();
  }
  fs::path cwd_;
  std::string tuning(const std::string& name, const std::string& text) {
    std::ofstream(path(name)) << text;
    return name;
  }
  float area(const std::string& file) {
    float a = -1;
    EXPECT_EQ(run("AREA FILL FILE " + file + " VARIABLE A"), "      ");
    getrealvarbyname(&doc_, "A", &a);
    return a;
  }
};

TEST_F(ExchangeWrite, RectangleAndCircleReadBack) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15"), "      ");
  const std::string file = path("T.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF"), "      ");
  const auto g = groups(readfile(file));
  EXPECT_EQ(count(g, 1, "AC1009"), 1);
  EXPECT_EQ(count(g, 0, "LINE"), 4);
  EXPECT_EQ(count(g, 0, "CIRCLE"), 1);
  EXPECT_EQ(count(g, 0, "LAYER"), 1);
  EXPECT_EQ(after(g, "LAYER", 2), "0");
  EXPECT_EQ(after(g, "CIRCLE", 62), "1");
  EXPECT_EQ(after(g, "CIRCLE", 6), "CONTINUOUS");
  EXPECT_EQ(after(g, "CIRCLE", 40), "15.000000000");
  EXPECT_EQ(after(g, "LINE", 8, 3), "0");
  EXPECT_NEAR(area("T.DXF"), 5000.0f, 0.05f);
  // Read back, the circle is the rectangle's hole.
  float net = -1;
  EXPECT_EQ(run("AREA FILL FILE T.DXF VARIABLE A,B"), "      ");
  getrealvarbyname(&doc_, "B", &net);
  EXPECT_NEAR(net, 4293.14f, 0.05f);
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "LINE LINE LINE LINE CIRCLE");
  }

  // In inches the corner is written in inches with five decimals.
  const std::string inch = path("I.DXF");
  ASSERT_EQ(run("SAVE '" + inch + "' DXF INCH"), "      ");
  const auto gi = groups(readfile(inch));
  EXPECT_EQ(after(gi, "LINE", 11), "3.93701");
  EXPECT_EQ(after(gi, "LINE", 21, 1), "1.9685");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(inch), "LINE LINE LINE LINE CIRCLE");
  }
}

TEST_F(ExchangeWrite, WindowClipsAndGrowsNearTheEdge) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  const std::string file = path("W.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF WINDOW 0,0 50,50"), "      ");
  const auto g = groups(readfile(file));
  // Left, bottom and top lie on the design's edge and grow by 1.5; the
  // right side at 50 is far inside and stays.
  EXPECT_EQ(after(g, "SECTION", 10), "-1.5");
  EXPECT_EQ(after(g, "SECTION", 20), "-1.5");
  EXPECT_EQ(count(g, 9, "$EXTMAX"), 1);
  EXPECT_EQ(count(g, 0, "LINE"), 3);
  EXPECT_EQ(after(g, "LINE", 11), "50");
  for (const auto& p : g)
    if (p.first == 10 || p.first == 11) {
      EXPECT_LE(std::stod(p.second), 50.0);
    }
}

TEST_F(ExchangeWrite, DimensionsWithTheirBlocks) {
  ASSERT_EQ(run("FROM 0,0 TO 30,40"), "      ");
  ASSERT_EQ(run("DISTANCE (0,0) (30,40) AT 0"), "      ");
  const std::string tune = tuning("D.TUN",
                                  "#ExportTuning V1.0\n5 3\nd 20 * * * *\n5 DIMS\nall * * * * *\n* * *\n");
  const std::string file = path("DM.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF TUNE " + tune), "      ");
  const auto g = groups(readfile(file));
  EXPECT_EQ(count(g, 0, "LAYER"), 2);
  // The drawn lines and texts in the dimension's block, the entity after
  // them pointing at it.
  EXPECT_EQ(count(g, 0, "BLOCK"), 1);
  EXPECT_EQ(count(g, 2, "*D1"), 2);
  EXPECT_EQ(after(g, "BLOCK", 70), "1");
  EXPECT_EQ(after(g, "TEXT", 1), "30");
  EXPECT_EQ(after(g, "TEXT", 8), "DIMS");
  EXPECT_EQ(after(g, "LINE", 8), "DIMS");
  EXPECT_EQ(count(g, 0, "DIMENSION"), 1);
  EXPECT_EQ(after(g, "DIMENSION", 1), "30");
  EXPECT_EQ(after(g, "DIMENSION", 70), "32");
  EXPECT_EQ(after(g, "DIMENSION", 8), "DIMS");
  EXPECT_EQ(after(g, "DIMENSION", 50), "180.00");
  EXPECT_GE(count(g, 0, "LINE"), 3);
  // Our reader takes the dimension back from its entity and block.
  EXPECT_EQ(run("AREA FILL FILE DM.DXF VARIABLE A"), "      ");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "LINE DIMENSION");
  }
}

TEST_F(ExchangeWrite, ArcsTextsAndFormatNames) {
  ASSERT_EQ(run("ARC FROM 10,0 FINISH 180 TO 0,-10"), "      ");
  ASSERT_EQ(run("TEXT 'x^2' POSITION 5,5 SIZE 3"), "      ");
  const std::string file = path("A.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF"), "      ");
  const auto g = groups(readfile(file));
  EXPECT_NEAR(std::stod(after(g, "ARC", 50)), -90.0, 1e-3);
  EXPECT_NEAR(std::stod(after(g, "ARC", 51)), 0.0, 1e-3);
  EXPECT_EQ(after(g, "TEXT", 1), "x^ 2");
  EXPECT_EQ(after(g, "TEXT", 40), "3.9");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "ARC TEXT");
  }

  // The bare name DWG is the R12 text file too.
  const std::string bare = path("B.DXF");
  ASSERT_EQ(run("SAVE '" + bare + "' DXF DWG"), "      ");
  EXPECT_NE(readfile(bare).find("$ACADVER\r\n  1\r\nAC1009\r\n"), std::string::npos);
  // Release names of the drawing kit are not available; nothing is written.
  const std::string kit = path("K.DXF");
  EXPECT_EQ(run("SAVE '" + kit + "' DXF DWG2007"), "UICSYS");
  EXPECT_FALSE(fs::exists(kit));
  // GNC walks without a file.
  const std::string gnc = path("G.NC");
  EXPECT_EQ(run("SAVE '" + gnc + "' GNC"), "      ");
  EXPECT_FALSE(fs::exists(gnc));
}

// Without an export tuning each rule goes out in the colour of its rule
// type (codes beyond 14 as 20), or as the DXF defaults file maps it (the
// carton's round trip through the console reads them back).
TEST_F(ExchangeWrite, RuleTypesGoOutAsColours) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), "      ");
  ASSERT_EQ(run("FROM 0,10 TO 60,10 TYPE 2"), "      ");
  ASSERT_EQ(run("FROM 0,20 TO 30,20 TYPE 15"), "      ");
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  const std::string plain = path("P.DXF");
  ASSERT_EQ(run("SAVE '" + plain + "' DXF"), "      ");
  const auto g = groups(readfile(plain));
  EXPECT_EQ(after(g, "LINE", 62, 0), "1");
  EXPECT_EQ(after(g, "LINE", 62, 1), "2");
  EXPECT_EQ(after(g, "LINE", 62, 2), "20");
  EXPECT_EQ(after(g, "TEXT", 62), "20");
  // A left-justified TEXT stands at the text's base point, where a DXF
  // reader starts its baseline (the die formats take the reference point).
  EXPECT_NEAR(std::stod(after(g, "TEXT", 10)), 5.0, 1e-3);
  EXPECT_NEAR(std::stod(after(g, "TEXT", 20)), 5.0, 1e-3);
  EXPECT_EQ(after(g, "LINE", 6, 1), "CONTINUOUS");
  // The defaults file: creases dashed in colour 5 on their own layer, cuts
  // as they are, everything else left out.
  std::ofstream(path("DXFOUTDEF")) << "2 *\n5 DASHED CREASES\n1 *\n* * *\n";
  const std::string mapped = path("M.DXF");
  ASSERT_EQ(run("SAVE '" + mapped + "' DXF"), "      ");
  fs::remove(path("DXFOUTDEF"));
  const auto m = groups(readfile(mapped));
  EXPECT_EQ(count(m, 0, "LINE"), 2);
  EXPECT_EQ(after(m, "LINE", 62, 0), "1");
  EXPECT_EQ(after(m, "LINE", 8, 0), "0");
  EXPECT_EQ(after(m, "LINE", 62, 1), "5");
  EXPECT_EQ(after(m, "LINE", 6, 1), "DASHED");
  EXPECT_EQ(after(m, "LINE", 8, 1), "CREASES");
  EXPECT_EQ(count(m, 2, "CREASES"), 1) << "the layer table holds the defaults' layer";
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfaudit(mapped), "0 0");
  }
}

// The line types the drawing names take their dash patterns from the
// line-type definition file found on the search list, in the file's units.
TEST_F(ExchangeWrite, LineTypesTakeTheirPatternsFromTheDefinitionFile) {
  ASSERT_EQ(run("FROM 0,10 TO 60,10 TYPE 2"), "      ");
  std::ofstream(path("DXFOUTDEF")) << "2 *\n5 DASHED CREASES\n";
  const fs::path lib = dir_ / "lib";
  fs::create_directories(lib);
  std::ofstream(lib / "LinetypeDefinitions.xml")
      << "<Definitions><Linetype name=\"DASHED\" count=\"2\" Dash1=\"6.35\" Dash2=\"-3.175\"/></Definitions>";
  zsearchentry* saved = nullptr;
  icopysearch_impl(getsearchlist(), &saved);
  zsearchentry* list = getsearchlist();
  addsearchentry((qb::fromsyspath(lib.string()) + "\\").c_str(), "", kSearchText, &list, true);
  setsearchlist(list);
  const std::string mm = path("MM.DXF"), inch = path("IN.DXF");
  EXPECT_EQ(run("SAVE '" + mm + "' DXF"), "      ");
  EXPECT_EQ(run("SAVE '" + inch + "' DXF INCH"), "      ");
  // The list with the test's entry goes; the one copied before comes back.
  list = getsearchlist();
  setsearchlist(saved);
  iclearsearch_impl(&list);
  fs::remove(path("DXFOUTDEF"));
  const auto m = groups(readfile(mm));
  EXPECT_EQ(after(m, "LTYPE", 73), "2");
  EXPECT_EQ(after(m, "LTYPE", 40), "9.525");
  EXPECT_EQ(after(m, "LTYPE", 49), "6.35");
  EXPECT_EQ(after(groups(readfile(inch)), "LTYPE", 40), "0.375");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfaudit(mm), "0 0");
  }
}

// A TEXT holds one line: a text of three lines is three TEXTs, each at its
// own line's place, with the symbols in DXF's forms and the file naming
// the code page its texts are in; read back, each line has its symbols.
TEST_F(ExchangeWrite, TextsGoOutLineByLine) {
  ASSERT_EQ(run("TEXT 'First{nl}45{o} <> +/-0.1{nl}{1 3/4}\xA1\xE3' POSITION 10,20 SIZE 3"), "      ");
  const std::string file = path("T.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF"), "      ");
  const auto g = groups(readfile(file));
  EXPECT_EQ(after(g, "SECTION", 9), "$ACADVER");
  EXPECT_EQ(count(g, 3, "ANSI_936"), 1);
  ASSERT_EQ(count(g, 0, "TEXT"), 3);
  EXPECT_EQ(after(g, "TEXT", 1, 0), "First");
  EXPECT_EQ(after(g, "TEXT", 1, 1), "45%%d <> %%p0.1");
  EXPECT_EQ(after(g, "TEXT", 1, 2), "1 3/4\xA1\xE3");
  const float y0 = std::stof(after(g, "TEXT", 20, 0)), y1 = std::stof(after(g, "TEXT", 20, 1)),
              y2 = std::stof(after(g, "TEXT", 20, 2));
  EXPECT_GT(y0, y1);
  EXPECT_GT(y1, y2);
  EXPECT_NEAR(y0 - y1, y1 - y2, 0.01f);
  EXPECT_EQ(after(g, "TEXT", 10, 0), after(g, "TEXT", 10, 2));
  std::unique_ptr<zimportdesign[]> table(new zimportdesign[kImportDesigns]());
  int designs = 0, flag = 0;
  zitem *attrs = nullptr, *fonts = nullptr;
  float unit = 0;
  readdxffile(file.c_str(), nullptr, "", table.get(), &designs, &flag, &attrs, &fonts, &unit);
  EXPECT_TRUE(msgok());
  std::vector<std::string> back;
  for (const zitem* i = table[0].items; i != nullptr; i = i->next) {
    if (i->type != ITEM_TEXT) continue;
    char buf[200];
    const int n = copylongtext(static_cast<const ztextitem*>(i)->text, buf, sizeof buf - 1);
    back.emplace_back(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }
  EXPECT_EQ(back, (std::vector<std::string>{"First", "45{o} {V} +/-0.1", "1 3/4\xA1\xE3"}));
  for (int i = 0; i < kImportDesigns; ++i) freeimportitems(table[i].items);
  freeimportitems(attrs);
  freeimportitems(fonts);
  if (haveezdxf()) {
    // Another reader sees the degree sign, not its bytes.
    EXPECT_EQ(ezdxfrun(file, "print([e.dxf.text for e in d.modelspace()][2] == '1 3/4\\u00b0')\n"), "True");
    EXPECT_EQ(ezdxfaudit(file), "0 0");
  }
}

TEST_F(ExchangeWrite, TuningSteersLayersColoursAndLeavesOut) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  // Texts (code 20) to their own layer, everything else as the default.
  const std::string t1 = tuning("T1.TUN",
                                "#ExportTuning V1.0\n! layers\n5 3 0 0 0 1 0 0 0 0 0\n"
                                "txt 20 * * * *\n3 TEXTS DASHED\n"
                                "any * * * * *\n* * *\n");
  const std::string f1 = path("L.DXF");
  ASSERT_EQ(run("SAVE '" + f1 + "' DXF TUNE " + t1), "      ");
  const auto g = groups(readfile(f1));
  EXPECT_EQ(count(g, 0, "LAYER"), 2);
  EXPECT_EQ(after(g, "TEXT", 8), "TEXTS");
  EXPECT_EQ(after(g, "TEXT", 6), "DASHED");
  EXPECT_EQ(after(g, "TEXT", 62), "3");
  EXPECT_EQ(after(g, "LINE", 8), "0");
  EXPECT_EQ(after(g, "LINE", 6), "CONTINUOUS");
  EXPECT_EQ(after(g, "LINE", 62), "1");

  // A header line of one number: no records, so nothing is written.
  const std::string t2 = tuning("T2.TUN", "#ExportTuning V2.0\n7\nany * * * * *\n* * *\n");
  const std::string f2 = path("E.DXF");
  ASSERT_EQ(run("SAVE '" + f2 + "' DXF TUNE " + t2), "      ");
  const auto ge = groups(readfile(f2));
  EXPECT_EQ(count(ge, 0, "LINE") + count(ge, 0, "TEXT"), 0);
  EXPECT_EQ(count(ge, 0, "EOF"), 1);
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(f1), "LINE LINE LINE LINE TEXT");
    EXPECT_EQ(ezdxfentities(f2), "");
  }
}

TEST_F(ExchangeWrite, DamagedItemsStillGiveAValidFile) {
  if (doc_.rootsection == nullptr) doc_.rootsection = newnamedtreenode("");
  auto add = [&](zlineitem* l) {
    l->typecode = 1;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  };
  add(newlinexy(0, 0, 10, 0));
  add(newlinexy(NAN, 0, 10, 0));
  add(newlinexy(0, 0, 1e30f, 1e30f));
  zlineitem* dot = newlinexy(5, 5, 5, 5);
  dot->geom.radius = 0;
  dot->geom.centrex = dot->geom.centrey = 5;
  dot->geom.sweep = 1;
  add(dot);
  ASSERT_EQ(run("TEXT '' POSITION 5,5 SIZE 3"), "      ");
  const std::string file = path("D.DXF");
  const std::string code = run("SAVE '" + file + "' DXF");
  ASSERT_TRUE(code == "      " || code == "UIFWRT") << code;
  if (code == "      " && haveezdxf()) {
    EXPECT_NE(ezdxfentities(file), "ERROR");
    EXPECT_EQ(ezdxfentities(file).find("ERROR"), std::string::npos);
  }
  if (code == "UIFWRT") {
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST(ExportTuning, FileGrammarAndBadInput) {
  zexporttuning t;
  // Missing file: the defaults and one default record.
  EXPECT_EQ(readexporttuning(4, -1, "/nonexistent/x.tun", &t), 0);
  ASSERT_NE(t.records, nullptr);
  EXPECT_STREQ(t.records->layer, "0");
  EXPECT_STREQ(t.records->linetype, "CONTINUOUS");
  EXPECT_EQ(t.header[3], 1);
  EXPECT_EQ(readexporttuning(1, -1, "", &t), 0);
  EXPECT_STREQ(t.records->layer, "Structure");
  EXPECT_EQ(t.header[3], 0);

  const struct {
    const char* text;
    int kind, records;
  } cases[] = {
      {"#ExportTuning V1.0\n5 3\n", 4, 0},
      {"#exporttuning v2.0 extra\r\n\r\n5 3 1 0 0 1\r\na 12 * * * *\r\n2 CUT\r\n", 4, 1},
      {"#ExportTuning V1.0\n5 3\na 12 * * *\n2 CUT\n", 4, 0},              // five words
      {"#ExportTuning V1.0\n5 3\na 12 * * * *\n2\nb * * * * *\n* * *\n", 4, 0},  // short line two
      {"#ExportTuning V1.0\n5 3\na * nan nan nan 99999999999\n* * *\n", 4, 1},
      {"#ExportTuning V1.0\n5 3\na * * * * *\n1 2 0.5 3\nb 7 * * * *\n1 2\n", 1, 1},
      {"#ExportTuning V1.0\n5 3\na * * * * *\n1 dash L C 0 0 0 100 1\n", 5, 1},
      {"no header\n5 3\n", 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseexporttuning(c.kind, -1, c.text, static_cast<long>(std::strlen(c.text)), &t), c.records)
        << c.text;
  }
  // A line of 10 KB and huge numbers: cut, never read past the line.
  std::string big = "#ExportTuning V1.0\n5 3 99999999999999999999\n";
  big += "a " + std::string(100, 'R') + " 1 0.1 0.2 3 " + std::string(10000, 'S') + "\n";
  big += "9 " + std::string(10000, 'L') + "\n";
  big += "b " + std::string(10000, 'R') + " 1 0.1 0.2 3\n9 L\n";  // its fields lie past the line's end
  EXPECT_EQ(parseexporttuning(4, -1, big.data(), static_cast<long>(big.size()), &t), 1);
  EXPECT_EQ(std::strlen(t.records->rulename), 79u);
  EXPECT_EQ(t.records->colour, 9);

  // "* * *" gives colour 1, layer 0, CONTINUOUS; only code 20 kept on request.
  const char* text =
      "#ExportTuning V1.0\n5 3\nx 12 * * * *\n4 CUT\ny 20 * * * *\n* * *\nz Perf_Rule * * * *\n5 PERF X\n";
  EXPECT_EQ(parseexporttuning(4, -1, text, static_cast<long>(std::strlen(text)), &t), 3);
  const zexporttunerecord* y = t.records->next;
  EXPECT_EQ(y->colour, 1);
  EXPECT_STREQ(y->layer, "0");
  EXPECT_STREQ(y->linetype, "CONTINUOUS");
  EXPECT_EQ(y->next->rulecode, 41);
  EXPECT_STREQ(y->next->rulename, "Perf Rule");

  zruletype perf{};
  std::snprintf(perf.name, sizeof perf.name, "%s", "PERF RULE");
  perf.gentype = 2;
  int code = 45;
  double width = 0.7;
  bool exact = false;
  const zexporttunerecord* r = findexportrecord(&t, 0, &perf, &code, nullptr, &width, &exact);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->layer, "PERF");
  EXPECT_TRUE(exact);
  code = 7;
  EXPECT_EQ(findexportrecord(&t, 0, nullptr, &code, nullptr, &width, nullptr), nullptr);
  EXPECT_EQ(code, -2);

  EXPECT_EQ(parseexporttuning(4, 20, text, static_cast<long>(std::strlen(text)), &t), 1);
  EXPECT_EQ(t.records->rulecode, -1);
  // Rule code 215 is never written.
  code = 215;
  findexportrecord(&t, 0, nullptr, &code, nullptr, &width, nullptr);
  EXPECT_EQ(code, -2);
  freeexporttuning(&t);
}

TEST(ExportTuning, NumbersAndArcs) {
  const struct {
    double value;
    int decimals;
    bool snap;
    const char* text;
  } cases[] = {
      {0.49999, 5, true, "0.5"},     {1.23456, 5, true, "1.23456"}, {0.49999, 5, false, "0.49999"},
      {12.5, 3, false, "12.5"},      {3.0, 3, false, "3"},          {-0.25, 3, false, "-0.25"},
      {100 / 25.4, 5, false, "3.93701"}, {NAN, 3, false, "0"},
  };
  char out[40];
  for (const auto& c : cases) {
    EXPECT_EQ(formatexportnum(c.value, c.decimals, c.snap, out), static_cast<int>(std::strlen(c.text))) << c.value;
    EXPECT_STREQ(out, c.text) << c.value;
  }
  formatexportnum(1e30, 3, false, out);
  EXPECT_GT(std::strlen(out), 0u);

  // Rounded ends that meet make a full circle.
  zgeomline full{};
  full.radius = 10;
  full.startx = 10.0001f;
  full.endx = 10.0f;
  full.sweep = 6.2831f;
  zexportarc a;
  arcgeometry(&full, &a, 3, 1.0);
  EXPECT_NEAR(a.radius, 10.0, 1e-6);
  EXPECT_NEAR(std::fabs(a.sweep), 6.283185, 1e-5);
  // A clockwise quarter keeps its sign.
  zgeomline q{};
  q.radius = 10;
  q.startx = 10;
  q.endy = -10;
  q.sweep = -1.5707963f;
  arcgeometry(&q, &a, 3, 1.0);
  EXPECT_NEAR(a.sweep, -1.5707963, 1e-6);
  EXPECT_NEAR(a.length, 15.707963, 1e-5);
}

// The states the output command chooses by, and the splines flag of the
// header line; a header line of one number stores it and ends the reading.
TEST(ExportTuning, FileStatesAndSplines) {
  const fs::path dir = fs::temp_directory_path() / ("qb_tunestate_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto put = [&](const char* name, const std::string& text) {
    const std::string p = (dir / name).string();
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  };
  const struct {
    const char* name;
    std::string text;
    int state;
    bool splines;
  } cases[] = {
      {"eight.tun", "\r\n#ExportTuning V2.0\r\n# note\r\n! note\r\n\r\n5 3 0 0 0 1 0 2\r\n", 1, true},
      {"seven.tun", "#ExportTuning V1.0\n5 3 0 0 0 1 2\n", 1, false},
      {"zero.tun", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 1\n", 1, false},
      {"header.tun", "#ExportTuning V1.0\n", 1, false},
      {"other.dxf", "  0\nSECTION\n", 2, false},
      {"empty.tun", "", 2, false},
  };
  for (const auto& c : cases) {
    const std::string p = put(c.name, c.text);
    bool splines = !c.splines;
    EXPECT_EQ(exporttuningsplines(p.c_str(), &splines), c.state) << c.name;
    EXPECT_EQ(splines, c.splines) << c.name;
    EXPECT_EQ(exporttuningstate(p.c_str()), c.state) << c.name;
  }
  EXPECT_EQ(exporttuningstate((dir / "none.tun").string().c_str()), 0);
  std::FILE* channel = nullptr;
  bool opened = true, tuning = true;
  EXPECT_FALSE(checkexporttuning("", &channel, &opened, &tuning));
  EXPECT_FALSE(opened);
  EXPECT_EQ(channel, nullptr);
  // The channel is left after the header line for the caller.
  const std::string eight = (dir / "eight.tun").string();
  ASSERT_TRUE(checkexporttuning(eight.c_str(), &channel, &opened, &tuning));
  ASSERT_NE(channel, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, channel), nullptr);
  EXPECT_STREQ(line, "# note\r\n");
  std::fclose(channel);

  zexporttuning t;
  const char* one = "#ExportTuning V1.0\n7\na * * * * *\n1 CUT\n";
  EXPECT_EQ(parseexporttuning(4, -1, one, static_cast<long>(std::strlen(one)), &t), 0);
  EXPECT_EQ(t.records, nullptr);
  EXPECT_EQ(t.header[0], 7);
  EXPECT_EQ(t.header[1], 3);
  fs::remove_all(dir);
}

// The format name chooses the R12 text file or the drawing kit, which is
// not here: a kit writer has no target and makes no file.
TEST(ExportTuning, FormatNamesChooseTheWriter) {
  const fs::path dir = fs::temp_directory_path() / ("qb_dxfmode_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* format;
    bool kit;
  } cases[] = {{nullptr, false}, {"", false},       {"DXF", false},   {"dwg", false},    {"DXB", false},
               {"DX", false},    {"ABCD", false},   {"DXF12", true},  {"dwg2007", true}, {"DWG2000", true},
               {"DWG99", true},  {"dxb11", true},   {"DXFX", true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string p = (dir / ("f" + std::to_string(n++) + ".dxf")).string();
    EXPECT_EQ(CWriteDxfDwg::kitformat(c.format), c.kit) << (c.format ? c.format : "null");
    {
      CWriteDxfDwg w(false, c.format, true, p.c_str(), "comment");
      EXPECT_EQ(w.kitmode(), c.kit);
      EXPECT_EQ(w.ok(), !c.kit);
      EXPECT_TRUE(w.splines());
      w.endfile();
    }
    EXPECT_EQ(fs::exists(p), !c.kit) << (c.format ? c.format : "null");
  }
  fs::remove_all(dir);
}

TEST(ExportTuning, BlockNames) { EXPECT_EQ(replacedots("A.B.C"), "A_B_C"); }

TEST(ExportTuning, ShortRuleCodes) {
  const std::pair<int, int> cases[] = {{99, 99},   {100, 1},   {109, 10},  {110, 110}, {119, 119}, {120, 1},
                                       {135, 16},  {136, 136}, {140, 1},   {169, 30},  {170, 170}, {224, 224},
                                       {225, 16},  {226, 17},  {227, 227}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(shortrulecode(c.first), c.second) << c.first;
}

// The DDES3 line codes of the plain rule types, the whole table, and the
// codes that have none.
TEST(ExportTuning, Ddes3LineCodes) {
  const std::pair<int, int> cases[] = {
      {1, 101},   {19, 101},  {261, 101}, {2, 102},   {3, 103},   {7, 103},   {4, 104},   {5, 105},   {6, 105},
      {8, 117},   {9, 107},   {10, 10},   {11, 11},   {212, 11},  {12, 150},  {172, 150}, {174, 150}, {13, 100},
      {14, 80},   {15, 106},  {16, 108},  {17, 152},  {18, 199},  {85, 12},   {213, 12},  {92, 312},  {183, 312},
      {93, 112},  {94, 114},  {95, 302},  {175, 302}, {96, 113},  {97, 14},   {98, 13},   {100, 201}, {101, 202},
      {102, 203}, {103, 204}, {104, 205}, {105, 206}, {106, 207}, {107, 299}, {108, 203}, {109, 213}, {110, 214},
      {111, 210}, {120, 1},   {134, 15},  {140, 1},   {169, 30},  {170, 151}, {171, 153}, {217, 153}, {176, 301},
      {177, 305}, {192, 305}, {178, 399}, {193, 399}, {197, 399}, {179, 300}, {194, 300}, {184, 306}, {185, 308},
      {186, 311}, {187, 311}, {191, 310}, {195, 303}, {196, 303}, {198, 407}, {199, 402}, {200, 400}, {202, 400},
      {201, 499}, {211, 800}, {216, 154}, {218, 115}, {219, 116}, {220, 501}, {221, 500}, {222, 599}, {223, 119},
      {224, 118}, {225, 16},  {226, 17},  {0, 0},     {20, 0},    {99, 0},    {112, 0},   {135, 0},   {180, 0},
      {227, 0},   {260, 0},   {262, 0},   {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(ddes3linecode(c.first), c.second) << c.first;
}

// The layer check of the writers that write layer by layer: the record
// found for the item must name exactly the layer; texts are looked up by
// their layer's class.
TEST(ExportTuning, LayerNameMatches) {
  const char* text =
      "#ExportTuning V1.0\n5 3\nc 1 * * * *\n1 CUT\ng 14 * * * *\n1 GROUP\nt 20 8 * * *\n1 TEXTS\n"
      "x 9 * * * *\n1 CUT\n";
  zexporttuning t;
  ASSERT_EQ(parseexporttuning(4, -1, text, static_cast<long>(std::strlen(text)), &t), 4);
  t.records->next->next->next->exportcode = -2;
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zitem* note = nullptr;
  allocitem(&note, ITEM_TEXT);
  asline(line)->typecode = 1;
  EXPECT_TRUE(layernamematches(&t, "CUT", false, nullptr, line, 0));
  EXPECT_FALSE(layernamematches(&t, "cut", false, nullptr, line, 0));
  EXPECT_FALSE(layernamematches(&t, "", false, nullptr, line, 0));
  asline(line)->typecode = 14;
  EXPECT_TRUE(layernamematches(&t, "GROUP", true, nullptr, line, 0));
  asline(line)->typecode = 2;  // no record
  EXPECT_FALSE(layernamematches(&t, "", false, nullptr, line, 0));
  asline(line)->typecode = 9;  // left out
  EXPECT_FALSE(layernamematches(&t, "CUT", false, nullptr, line, 0));
  EXPECT_TRUE(layernamematches(&t, "TEXTS", false, nullptr, note, 8));
  EXPECT_FALSE(layernamematches(&t, "TEXTS", false, nullptr, note, 7));
  EXPECT_TRUE(layernamematches(&t, "GROUP", true, nullptr, note, 7));
  ideleteitem_impl(&line);
  ideleteitem_impl(&note);
  freeexporttuning(&t);
}

}  // namespace

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

bool has(const std::vector<std::string>& ls, const std::string& l) {
  for (const auto& x : ls)
    if (x == l) return true;
  return false;
}

bool hasprefix(const std::vector<std::string>& ls, const std::string& p) {
  for (const auto& x : ls)
    if (x.rfind(p, 0) == 0) return true;
  return false;
}

class DieFormats : public ExchangeWrite {};

TEST_F(DieFormats, TextsOfSeveralLinesGiveARecordPerLine) {
  ASSERT_EQ(run("TEXT 'AB{nl}CD{nl}EF' POSITION 5,50 SIZE 3"), "      ");
  const struct {
    const char* file;
    const char* format;
    const char* prefix;
  } cases[] = {{"ML.DS2", "DDES2", "TEXT "}, {"ML.CF2", "CFF2", "T,0,"}, {"ML.VDS", "VDS1", "T,0,"}};
  for (const auto& c : cases) {
    ASSERT_EQ(run(std::string("SAVE ") + c.file + " " + c.format), "      ") << c.format;
    const auto d = lines(readfile(path(c.file)));
    std::vector<std::string> texts;
    std::vector<double> ys;
    for (size_t i = 0; i + 1 < d.size(); ++i) {
      if (d[i].rfind(c.prefix, 0) != 0) continue;
      texts.push_back(d[i + 1]);
      const std::string& r = d[i];
      // y: the second number of a DDES2 record, the fifth field of the others.
      std::vector<std::string> f;
      std::string cur;
      for (char ch : r) {
        if (ch == ' ' || ch == ',') {
          f.push_back(cur);
          cur.clear();
        } else {
          cur += ch;
        }
      }
      f.push_back(cur);
      ys.push_back(std::stod(f[std::string(c.format) == "DDES2" ? 2 : 5]));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"AB", "CD", "EF"})) << c.format;
    // Each line at its own place, one under the other.
    ASSERT_EQ(ys.size(), 3u) << c.format;
    EXPECT_GT(ys[0], ys[1]) << c.format;
    EXPECT_GT(ys[1], ys[2]) << c.format;
  }
}

TEST_F(DieFormats, Cff2AndDdes2) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), "      ");
  ASSERT_EQ(run("ARC FROM 10,0 FINISH 180 TO 0,-10"), "      ");
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  const std::string tune = tuning("C.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 2\nall * * * * *\n* 7 1.0668\n");
  ASSERT_EQ(run("SAVE 'my box.cf2' CFF2 TUNE " + tune), "      ");
  const auto c = lines(readfile(path("my box.cf2")));
  ASSERT_GE(c.size(), 10u);
  EXPECT_EQ(c[0], "$BOF");
  EXPECT_EQ(c[1], "V2");
  EXPECT_EQ(c[2], "ORDER");
  EXPECT_EQ(c[3], "END");  // tuning number 11 leaves out the creation line
  EXPECT_EQ(c[4], "MAIN,my_box");
  EXPECT_EQ(c[5], "UM");
  // The line may come as the pieces between its bridges.
  EXPECT_TRUE(hasprefix(c, "L,3,1,7,0,0,"));
  EXPECT_TRUE(has(c, "A,3,1,7,10,0,0,-10,0,0,-1,0,0"));
  // The text goes out at its reference point: half a height along the
  // line and 0.45 of it above its base point (5,5).
  EXPECT_TRUE(has(c, "T,0,20,0,6.5,6.35,0,3,3"));
  EXPECT_EQ(c[c.size() - 2], "END");
  EXPECT_EQ(c.back(), "$EOF");

  ASSERT_EQ(run("SAVE BOX.QRD CFF2 INCH"), "      ");
  const auto ci = lines(readfile(path("BOX.QRD")));
  EXPECT_EQ(ci[3].rfind("I,Created by ", 0), 0u);
  EXPECT_TRUE(has(ci, "MAIN,BOX"));
  EXPECT_TRUE(has(ci, "UI"));

  ASSERT_EQ(run("SAVE BOX.DS2 DDES2"), "      ");
  const auto d = lines(readfile(path("BOX.DS2")));
  ASSERT_GE(d.size(), 6u);
  EXPECT_EQ(d[0], "DDES2");
  EXPECT_EQ(d[1], "M");
  EXPECT_EQ(d[3], "*");
  EXPECT_EQ(d[4], "MAIN");
  const std::vector<std::string> tail(d.end() - 6, d.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"%", "BOX", "MAIN", "0 0 1 1 0 0 0 1 1", "END", "EOF"}));
  ASSERT_EQ(run("SAVE BOXI.DS2 DDES2 INCH"), "      ");
  EXPECT_EQ(lines(readfile(path("BOXI.DS2")))[1], "N");

  // VDS1 with its height and width tables: the records give table places.
  const std::string vt = tuning("V.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 1 1 0\nall * * * * *\n* * * 23.8\n");
  ASSERT_EQ(run("SAVE BOX.VDS VDS1 TUNE " + vt), "      ");
  const auto v = lines(readfile(path("BOX.VDS")));
  ASSERT_GE(v.size(), 8u);
  EXPECT_EQ(v[1], "VDS1");
  EXPECT_EQ(v[2].rfind("I,Created by ", 0), 0u);
  EXPECT_EQ(v[5], "MAIN,BOX");
  EXPECT_EQ(v[6], "G,LH,1,2380");
  EXPECT_EQ(v[7], "G,LS,1,71");
  EXPECT_TRUE(has(v, "A,1,1,1,-1,10,0,0,-10,0,0,-1,0,0"));
  EXPECT_EQ(v.back(), "$EOF");
}

}  // namespace

namespace {

// A layout whose working section places the design ONE.QRD (one 10 mm line)
// three times: as it stands, stretched twice in x, and scaled by 2.
// The command's turn places what is written, and a window is cut in the
// design's own coordinates before the turn: the rule keeps the length the
// window gives it.
TEST_F(ExchangeWrite, TheCommandsTurnPlacesTheDrawingAndItsWindow) {
  ASSERT_EQ(run("FROM 0,0 TO 20,0"), "      ");
  const std::string file = path("T.CF2");
  ASSERT_EQ(run("SAVE '" + file + "' CFF2 ROTATE 90"), "      ");
  const auto c = lines(readfile(file));
  EXPECT_TRUE(has(c, "L,2,1,-1,0,0,0,7.619,0,0")) << readfile(file);
  EXPECT_TRUE(has(c, "L,2,1,-1,0,12.381,0,20,0,0"));

  const std::string w = path("T.DS3");
  ASSERT_EQ(run("SAVE '" + w + "' DDES3 ROTATE 45 WINDOW 5,-5 15,5"), "      ");
  // The window's low side lies within 15 mm of the rule's start and grows
  // to 3.5; its high side to 16.5: 13 mm of the rule, turned by 45 degrees.
  EXPECT_TRUE(has(lines(readfile(w)), "LINE MAIN 2.475 2.475 11.667 11.667 101 0 P2 1 4.762")) << readfile(w);

  const std::string q = path("T.QSV");
  ASSERT_EQ(run("SAVE '" + q + "' RUXOSVG ROTATE 90"), "      ");
  EXPECT_NE(readfile(q).find("d=\"M0.000 0.000 L0.000 20.000\""), std::string::npos) << readfile(q);
}

class ExchangeOneUps : public ExchangeWrite {
 protected:
  void SetUp() override {
    ExchangeWrite::SetUp();
    initdoc(&oneup_);
    std::strcpy(oneup_.docfilename, "ONE.QRD");
    oneup_.rootsection = newnamedtreenode("");
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = 1;
    l->typecode = 1;
    l->geom.radius = -1.0f;
    l->geom.endx = 10.0f;
    l->geom.length = 10.0f;
    zitemtree* n = nullptr;
    additemnode(&oneup_, item, oneup_.rootsection, &n);
    const ztransform_tag places[] = {{0, 0, 1, 0, 0, 1}, {50, 0, 2, 0, 0, 1}, {100, 0, 2, 0, 0, 2}};
    for (int i = 0; i < 3; ++i) {
      zitem* si = newsectionitem();
      zsectionitem* s = assection(si);
      s->itemnum = static_cast<uint16_t>(10 + i);
      std::memcpy(s->name, "ONE       ", 10);
      s->include = 1;
      std::strcpy(s->u.filename, "ONE.QRD");
      s->placement = places[i];
      addincludenode(si, &oneup_, view_.workenv.node);
      ideleteitem_impl(&si);
    }
  }
  void TearDown() override {
    ExchangeWrite::TearDown();
    freedoc(&oneup_);
  }
  zdoc_tag oneup_{};
};

// Every variant of a design is a sub-design of its own name, however many
// there are: after "a" to "z" the variants count on from "z".
TEST_F(ExchangeOneUps, ManyVariantsKeepNamesOfTheirOwn) {
  for (int i = 0; i < 30; ++i) {
    zitem* si = newsectionitem();
    zsectionitem* s = assection(si);
    s->itemnum = static_cast<uint16_t>(20 + i);
    std::memcpy(s->name, "ONE       ", 10);
    s->include = 1;
    std::strcpy(s->u.filename, "ONE.QRD");
    s->placement = {0, 20.0f * (i + 1), 3.0f + i, 0, 0, 1};
    addincludenode(si, &oneup_, view_.workenv.node);
    ideleteitem_impl(&si);
  }
  ASSERT_EQ(run("SAVE MANY.CF2 CFF2"), "      ");
  std::vector<std::string> subs;
  for (const std::string& l : lines(readfile(path("MANY.CF2"))))
    if (l.rfind("SUB,", 0) == 0) subs.push_back(l.substr(4));
  ASSERT_EQ(subs.size(), 32u);
  EXPECT_EQ(subs[0], "ONE");
  EXPECT_EQ(subs[1], "ONEa");
  EXPECT_EQ(subs[26], "ONEz");
  EXPECT_EQ(subs[27], "ONEz1");
  EXPECT_EQ(subs[31], "ONEz5");
  std::vector<std::string> sorted = subs;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(ExchangeOneUps, SubDesignsAndTheirCalls) {
  ASSERT_EQ(run("SAVE L.CF2 CFF2"), "      ");
  const auto c = lines(readfile(path("L.CF2")));
  EXPECT_TRUE(has(c, "C,ONE,5,0,0,1,1"));
  EXPECT_TRUE(has(c, "C,ONEa,60,0,0,1,1"));
  EXPECT_TRUE(has(c, "C,ONE,110,0,0,2,2"));
  const std::vector<std::string> tail(c.end() - 7, c.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SUB,ONE", "L,0,1,-1,-5,0,5,0,0,0", "END", "SUB,ONEa",
                                            "L,0,1,-1,-10,0,10,0,0,0", "END", "$EOF"}));

  ASSERT_EQ(run("SAVE L.DS2 DDES2"), "      ");
  const auto d = lines(readfile(path("L.DS2")));
  EXPECT_TRUE(has(d, "ONEa"));
  const std::vector<std::string> dt(d.end() - 12, d.end());
  EXPECT_EQ(dt, (std::vector<std::string>{"%", "L", "MAIN", "0 0 1 1 0 0 0 1 1", "ONE", "5 0 1 1 0 0 0 1 1", "ONEa",
                                          "60 0 1 1 0 0 0 1 1", "ONE", "110 0 1 1 0 0 0 2 2", "END", "EOF"}));

  ASSERT_EQ(run("SAVE L.DXF DXF"), "      ");
  const auto g = groups(readfile(path("L.DXF")));
  EXPECT_EQ(count(g, 0, "BLOCK"), 2);
  EXPECT_EQ(count(g, 0, "INSERT"), 3);
  EXPECT_EQ(count(g, 2, "ONEa"), 2);  // the block and its insert
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(path("L.DXF")), "INSERT INSERT INSERT");
  }

  // With a window the placed designs are part of the main design.
  ASSERT_EQ(run("SAVE W.CF2 CFF2 WINDOW -50,-50 200,50"), "      ");
  const auto w = lines(readfile(path("W.CF2")));
  EXPECT_FALSE(hasprefix(w, "C,"));
  EXPECT_FALSE(hasprefix(w, "SUB,"));
  EXPECT_TRUE(has(w, "L,0,1,-1,100,0,120,0,0,0")) << readfile(path("W.CF2"));
}

// Dimensions in the one-ups and in the main design: every DIMENSION entity
// points at a block of its own that holds that dimension's drawing.
TEST_F(ExchangeOneUps, DimensionBlocksOfSeveralDesigns) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  zdimitem* d = asdim(item);
  d->itemnum = 2;
  d->typecode = 1;
  d->value = 10.0f;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {0, 5};
  d->pts.b = {10, 5};
  d->pts.g = {0, 0};
  d->pts.h = {10, 0};
  d->cell.size = 3.0f;
  d->cell.anchorx = 5.0f;
  d->cell.anchory = 6.0f;
  d->drawval = 10.0f;
  zitemtree* n = nullptr;
  additemnode(&oneup_, item, oneup_.rootsection, &n);
  ASSERT_EQ(run("FROM 0,-20 TO 30,-20"), "      ");
  ASSERT_EQ(run("DISTANCE (0,-20) (30,-20) AT 0"), "      ");
  ASSERT_EQ(run("SAVE L.DXF DXF"), "      ");
  const std::string file = path("L.DXF");
  const auto g = groups(readfile(file));
  std::vector<std::string> blocks, refs;
  for (size_t i = 0; i + 1 < g.size(); ++i) {
    if (g[i].first == 0 && (g[i].second == "BLOCK" || g[i].second == "DIMENSION")) {
      for (size_t j = i + 1; j < g.size() && g[j].first != 0; ++j)
        if (g[j].first == 2) (g[i].second == "BLOCK" ? blocks : refs).push_back(g[j].second);
    }
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"*D1", "*D2", "*D3", "ONE", "ONEa"}));
  // ONE, ONEa, then the main design.
  EXPECT_EQ(refs, (std::vector<std::string>{"*D1", "*D2", "*D3"}));
  EXPECT_EQ(run("AREA FILL FILE L.DXF VARIABLE A"), "      ");
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(file), "INSERT INSERT INSERT LINE DIMENSION");
  }
}


// A drawing whose block places another block twice, once mirrored: read,
// saved and read again, every line is still there where it stood.
TEST_F(ExchangeWrite, NestedBlocksSurviveReadAndSave) {
  auto ln = [](float x1, float y1, float x2, float y2) {
    char b[200];
    std::snprintf(b, sizeof b, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", x1, y1, x2, y2);
    return std::string(b);
  };
  const std::string drawing =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n8\n0\n2\nINNER\n70\n0\n10\n0\n20\n0\n" + ln(0, 0, 10, 2) + "0\nENDBLK\n8\n0\n"
      "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0\n20\n0\n" + ln(0, 0, 0, 20) +
      "0\nINSERT\n8\n0\n2\nINNER\n10\n5\n20\n5\n"
      "0\nINSERT\n8\n0\n2\nINNER\n10\n30\n20\n5\n41\n-1\n"
      "0\nENDBLK\n8\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n" + ln(0, 0, 50, 0) +
      "0\nINSERT\n8\n0\n2\nOUTER\n10\n100\n20\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const std::string source = path("N.DXF");
  std::ofstream(source, std::ios::binary) << drawing;
  ASSERT_NE(restoredesignfile(&doc_, source.c_str(), 1), 0);
  resetdocworksection(&doc_, &view_);
  const std::string saved = path("S.DXF");
  ASSERT_EQ(run("SAVE '" + saved + "' DXF"), "      ");
  const auto g = groups(readfile(saved));
  // One insert of the outer block, two of the inner one inside it.
  EXPECT_EQ(count(g, 0, "INSERT"), 3) << readfile(saved);
  EXPECT_EQ(count(g, 0, "BLOCK"), 2);

  // Our reader finds the three designs and the placements again.
  std::unique_ptr<zimportdesign[]> table(new zimportdesign[kImportDesigns]());
  int designs = 0, flag = 0;
  zitem* attrs = nullptr;
  zitem* fonts = nullptr;
  float unit = 0;
  clearmsg();
  readdxffile(saved.c_str(), nullptr, "", table.get(), &designs, &flag, &attrs, &fonts, &unit);
  EXPECT_TRUE(msgok());
  clearmsg();
  ASSERT_EQ(designs, 3);
  std::vector<int> includes(3, 0), lines(3, 0);
  for (int d = 0; d < 3; ++d) {
    for (const zitem* i = table[d].items; i != nullptr; i = i->next) {
      if (i->type == ITEM_SECTION && assection(i)->include != 0) ++includes[d];
      if (i->type == ITEM_LINE) ++lines[d];
    }
  }
  for (int d = 0; d < kImportDesigns; ++d) freeimportitems(table[d].items);
  freeimportitems(attrs);
  freeimportitems(fonts);
  EXPECT_EQ(includes[0] + includes[1] + includes[2], 3);
  EXPECT_EQ(lines[0] + lines[1] + lines[2], 3);

  NEED_EZDXF();
  EXPECT_EQ(ezdxfaudit(saved), "0 0");
  const std::string before = ezdxfworldlines(source);
  EXPECT_EQ(before, "0 0 50 0\n100 0 100 20\n105 5 115 7\n120 7 130 5");
  EXPECT_EQ(ezdxfworldlines(saved), before);
}

// What SAVe ... DXF writes stays clean under ezdxf's audit: no error and
// nothing it has to fix, for arcs, texts, dimensions of each kind, hatches
// and placed designs, in millimetres and in inches.
TEST_F(ExchangeOneUps, AuditFindsNothingToFix) {
  ASSERT_EQ(run("RECT FROM 0,-80 TO 40,-40"), "      ");
  ASSERT_EQ(run("LOOPHATCH WIDTH 5"), "      ");
  ASSERT_EQ(run("ARC FROM 10,-100 FINISH 180 TO 0,-110"), "      ");
  ASSERT_EQ(run("ARC CENTER 70,-60 RADIUS 15"), "      ");
  ASSERT_EQ(run("TEXT 'Quorbyx x^2' POSITION 5,-20 SIZE 3"), "      ");
  ASSERT_EQ(run("FROM 0,-130 TO 30,-130"), "      ");
  ASSERT_EQ(run("DISTANCE (0,-130) (30,-130) AT 0"), "      ");
  const std::string file = path("AU.DXF");
  ASSERT_EQ(run("SAVE '" + file + "' DXF"), "      ");
  const auto g = groups(readfile(file));
  for (const char* type : {"ARC", "CIRCLE", "TEXT", "DIMENSION", "INSERT", "LINE"})
    EXPECT_GE(count(g, 0, type), 1) << type;
  const std::string inch = path("AI.DXF");
  ASSERT_EQ(run("SAVE '" + inch + "' DXF INCH"), "      ");
  NEED_EZDXF();
  EXPECT_EQ(ezdxfaudit(file), "0 0");
  EXPECT_EQ(ezdxfaudit(inch), "0 0");
}

}  // namespace

namespace {

// What the DDES3 reader makes of a file: its message code and the rules seen.
std::string ddes3readback(const std::string& file, std::vector<zddes3seen>* seen) {
  ddes3observer = [&](const zddes3seen& s) {
    if (s.kind == 1) seen->push_back(s);
  };
  clearmsg();
  iddes3checkfile_impl(file.c_str(), nullptr);
  ddes3observer = nullptr;
  const std::string code = msgok() ? "      " : std::string(gwork->messagecode, 6);
  clearmsg();
  return code;
}

TEST_F(DieFormats, Ddes3RulesReadBack) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15"), "      ");
  ASSERT_EQ(run("ARC FROM 10,0 FINISH 180 TO 0,-10"), "      ");
  const std::string two = tuning("P.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n* * 0.7112\n");
  ASSERT_EQ(run("SAVE BOX.DS3 DDES3 TUNE " + two), "      ");
  const auto d = lines(readfile(path("BOX.DS3")));
  ASSERT_GE(d.size(), 8u);
  EXPECT_EQ(d[0], "DDES3.0");
  EXPECT_EQ(d[1].rfind("\\Produced by Ruxo-Graphics - PlenorCAD ", 0), 0u);
  EXPECT_EQ(d[2], "M");
  EXPECT_EQ(d[3].rfind("SIZE ", 0), 0u);
  EXPECT_EQ(d[4], "DESIGN DESIGN I ? Y \\Plenor: BOX.DS3");
  // Rule type 1 is the DDES3 cutting code 101.
  // The typed rectangle has its automatic bridges: count and width follow.
  EXPECT_TRUE(has(d, "LINE MAIN 0 0 100 0 101 0 P2 2 4.762")) << readfile(path("BOX.DS3"));
  EXPECT_TRUE(hasprefix(d, "CIRCLE MAIN 50 25 15 "));
  EXPECT_TRUE(has(d, "ARC MAIN 10 0 0 -10 0 0 -90 101 0 P2 0"));
  EXPECT_EQ(d[d.size() - 2], "END");
  EXPECT_EQ(d.back(), "EOF");
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("BOX.DS3"), &seen), "      ");
  ASSERT_GE(seen.size(), 4u);
  EXPECT_FLOAT_EQ(seen[0].x2, 100.0f);
  EXPECT_EQ(seen[0].value, 2);

  // A width of no whole pointage goes in millimetres, or inches with INCH.
  const std::string odd = tuning("Q.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n* * 0.75\n");
  ASSERT_EQ(run("SAVE Q.DS3 DDES3 TUNE " + odd), "      ");
  EXPECT_TRUE(hasprefix(lines(readfile(path("Q.DS3"))), "LINE MAIN 0 0 100 0 101 0 0.75 2 "));
  ASSERT_EQ(run("SAVE QI.DS3 DDES3 INCH TUNE " + odd), "      ");
  const auto qi = lines(readfile(path("QI.DS3")));
  EXPECT_EQ(qi[2], "I");
  EXPECT_TRUE(has(qi, "LINE MAIN 0 0 3.93701 0 101 0 0.02953 2 0.1875")) << readfile(path("QI.DS3"));
  std::vector<zddes3seen> inch;
  EXPECT_EQ(ddes3readback(path("QI.DS3"), &inch), "      ");
  ASSERT_GE(inch.size(), 1u);
  EXPECT_NEAR(inch[0].x2, 100.0f, 0.001f);
}

TEST_F(ExchangeOneUps, Ddes3DesignsAndIncludes) {
  ASSERT_EQ(run("SAVE L.DS3 DDES3"), "      ");
  const auto d = lines(readfile(path("L.DS3")));
  EXPECT_TRUE(has(d, "INCLUDE DES1  -  5 0 0 1 1")) << readfile(path("L.DS3"));
  EXPECT_TRUE(has(d, "INCLUDE DES2  -  60 0 0 1 1"));
  EXPECT_TRUE(has(d, "INCLUDE DES1  -  110 0 0 2 2"));
  EXPECT_TRUE(has(d, "DESIGN DES1 I ? Y \\Plenor: ONE"));
  EXPECT_TRUE(has(d, "DESIGN DES2 I ? Y \\Plenor: ONEa"));
  EXPECT_TRUE(has(d, "LINE MAIN -10 0 10 0 101 0 0 0"));
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("L.DS3"), &seen), "      ");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

namespace {

TEST_F(DieFormats, Ddes3BridgeColumnsAndRecords) {
  for (int kind : {1, 2}) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(100 + kind);
    l->typecode = 1;
    l->geom.radius = -1.0f;
    l->geom.starty = l->geom.endy = 10.0f * kind;
    l->geom.endx = 100.0f;
    l->geom.length = 100.0f;
    zbridgedata* rec = allocbridgedata(kind, 3, 0, 0);
    rec->width = 0.5f;
    rec->centres[0] = 10.0f;  // the inset of the outer bridges
    linkbridgedata(rec);
    l->bridge = rec;
    l->bridgekind = static_cast<uint8_t>(kind);
    zitemtree* n = nullptr;
    additemnode(&doc_, item, view_.workenv.node, &n);
  }
  ASSERT_EQ(run("SAVE B.DS3 DDES3"), "      ");
  const std::string text = readfile(path("B.DS3"));
  const auto d = lines(text);
  size_t even = d.size(), apart = d.size();
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].rfind("LINE MAIN 0 10 100 10 101 0 ", 0) == 0) even = i;
    if (d[i].rfind("LINE MAIN 0 20 100 20 101 0 ", 0) == 0) apart = i;
  }
  ASSERT_LT(even, d.size()) << text;
  ASSERT_LT(apart + 3, d.size()) << text;
  EXPECT_EQ(d[even].substr(d[even].size() - 6), " 3 0.5");
  EXPECT_EQ(d[apart].substr(d[apart].size() - 3), " -3");
  for (size_t i = apart + 1; i <= apart + 3; ++i) {
    ASSERT_EQ(d[i].rfind("BRIDGE C ", 0), 0u) << d[i];
    const double at = std::atof(d[i].c_str() + 9);
    EXPECT_GT(at, 0.0);
    EXPECT_LT(at, 1.0);
    EXPECT_EQ(d[i].substr(d[i].size() - 4), " 0.5");
  }
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("B.DS3"), &seen), "      ");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

namespace {

TEST_F(DieFormats, Ddes3TextsReadBack) {
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  ASSERT_EQ(run("TEXT 'A{nl}B {x} 50{o} 1\\2' POSITION 20,30 SIZE 2.54"), "      ");
  std::string long300(300, 'W');
  ASSERT_EQ(run("TEXT '" + long300 + "' POSITION 0,60 SIZE 2"), "      ");
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  zarrowitem* a = asarrow(arrow);
  a->itemnum = 90;
  a->typecode = 1;
  a->start = {10, 80};
  a->end = {40, 80};
  a->headsize = 2.2f;
  zitemtree* n = nullptr;
  additemnode(&doc_, arrow, view_.workenv.node, &n);
  ASSERT_EQ(run("SAVE T.DS3 DDES3"), "      ");
  const std::string text = readfile(path("T.DS3"));
  EXPECT_TRUE(has(lines(text), "ARROW ANNOTATION 40 80 10 80 2")) << text;
  const auto d = lines(text);
  EXPECT_TRUE(has(d, "ABC")) << text;
  EXPECT_TRUE(has(d, "A\\")) << text;
  EXPECT_TRUE(has(d, "B \\{x} 50{O} 1\\\\2")) << text;
  EXPECT_TRUE(has(d, std::string(252, 'W') + "***")) << text;
  EXPECT_TRUE(hasprefix(d, "TEXT ANNOTATION ")) << text;
  std::vector<zddes3seen> seen;
  ddes3observer = [&](const zddes3seen& s) {
    if (s.kind == 2) seen.push_back(s);
  };
  clearmsg();
  iddes3checkfile_impl(path("T.DS3").c_str(), nullptr);
  ddes3observer = nullptr;
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0].x, 5.0f, 0.01f);
  EXPECT_NEAR(seen[0].y, 5.0f, 0.01f);
  EXPECT_NEAR(seen[0].value, 3.0f, 0.01f);
  EXPECT_NEAR(seen[1].value, 2.54f, 0.01f);
}

}  // namespace

namespace {

TEST_F(ExchangeOneUps, MirroredAndTurnedCallsGetTheNotice) {
  zitem* si = newsectionitem();
  zsectionitem* s = assection(si);
  s->itemnum = 20;
  std::memcpy(s->name, "ONE       ", 10);
  s->include = 1;
  std::strcpy(s->u.filename, "ONE.QRD");
  s->placement = ztransform_tag{150, 0, 0, 1, 1, 0};  // mirrored across the diagonal
  addincludenode(si, &oneup_, view_.workenv.node);
  ideleteitem_impl(&si);
  const std::string notice = "The subroutine transformations in this file are not according to the ";
  const std::string set = tuning("N.TUN", "#ExportTuning V1.0\n5 3 0 1 0 1 0 0 0 0 0\nall * * * * *\n* * * \n");
  ASSERT_EQ(run("SAVE N.CF2 CFF2 TUNE " + set), "      ");
  const auto c = lines(readfile(path("N.CF2")));
  EXPECT_TRUE(has(c, "I," + notice + "CFF2 standard."));
  // The mirrored call: a mirror in x, then turned by 270 degrees.
  EXPECT_TRUE(has(c, "C,ONE,150,5,270,-1,1")) << readfile(path("N.CF2"));
  ASSERT_EQ(run("SAVE N.DS2 DDES2 TUNE " + set), "      ");
  EXPECT_TRUE(has(lines(readfile(path("N.DS2"))), "\\ " + notice + "DDES standard."));
  ASSERT_EQ(run("SAVE N.DS3 DDES3 TUNE " + set), "      ");
  EXPECT_FALSE(readfile(path("N.DS3")).find(notice) != std::string::npos);
  // Without the tuning number no notice, and the call in the die formats'
  // own order: turned by 90 degrees, then mirrored in x.
  ASSERT_EQ(run("SAVE M.CF2 CFF2"), "      ");
  EXPECT_EQ(readfile(path("M.CF2")).find(notice), std::string::npos);
  EXPECT_TRUE(has(lines(readfile(path("M.CF2"))), "C,ONE,150,5,90,-1,1")) << readfile(path("M.CF2"));
}

}  // namespace

namespace {

TEST_F(DieFormats, Ddes3HorizontalDimension) {
  ASSERT_EQ(run("FROM 0,0 TO 30,40"), "      ");
  ASSERT_EQ(run("DISTANCE (0,0) (30,40) AT 0"), "      ");
  ASSERT_EQ(run("SAVE DM.DS3 DDES3"), "      ");
  const std::string text = readfile(path("DM.DS3"));
  const auto d = lines(text);
  size_t at = d.size();
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].rfind("DIMH DIMENSIONS ", 0) == 0) at = i;
  }
  ASSERT_LT(at + 1, d.size()) << text;
  EXPECT_NE(d[at + 1].find("30"), std::string::npos) << text;
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("DM.DS3"), &seen), "      ") << text;
}

}  // namespace

namespace {

// Records of one kind ("L", "A", ...) of a CFF2 file, split at the commas.
std::vector<std::vector<std::string>> cffrecords(const std::vector<std::string>& ls, const std::string& kind) {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : ls) {
    std::vector<std::string> f;
    std::stringstream in(l);
    std::string x;
    while (std::getline(in, x, ',')) f.push_back(x);
    if (!f.empty() && f[0] == kind) out.push_back(f);
  }
  return out;
}

class ExchangeItems : public DieFormats {
 protected:
  zitemtree* add(zitemtree* section, zitem* item) {
    zitemtree* n = nullptr;
    additemnode(&doc_, item, section, &n);
    return n;
  }
  zitemtree* addline(zitemtree* section, float x1, float y1, float x2, float y2, int code, int pointage = 2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->typecode = static_cast<int16_t>(code);
    l->pointage = static_cast<int16_t>(pointage);
    return add(section, l);
  }
  zitemtree* addsection(zitemtree* section, const char* name, int classcode, int strokecode) {
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    std::memcpy(assection(s)->name, name, std::strlen(name));
    assection(s)->typecode = static_cast<int16_t>(classcode);
    assection(s)->u.sub.strokecode = static_cast<int16_t>(strokecode);
    return add(section, s);
  }
  zitemtree* work() { return view_.workenv.node; }
};

TEST_F(ExchangeItems, ToolingRulesGoLastAsOffsetChains) {
  // A counter-clockwise square of rule type 170 (drawn half a point outside
  // its line) and one of 171 (half a point inside), then a plain cut.
  const float sq[][4] = {{0, 0, 40, 0}, {40, 0, 40, 40}, {40, 40, 0, 40}, {0, 40, 0, 0}};
  for (const auto& s : sq) addline(work(), s[0], s[1], s[2], s[3], 170);
  for (const auto& s : sq) addline(work(), s[0] + 100, s[1], s[2] + 100, s[3], 171);
  addline(work(), 0, 60, 40, 60, 1);
  const std::string later = tuning("LATE.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 1 0 0 0 0\nall * * * * *\n* * * 23.8\n");
  ASSERT_EQ(run("SAVE LATE.CF2 CFF2 TUNE " + later), "      ");
  const auto c = lines(readfile(path("LATE.CF2")));
  const auto ls = cffrecords(c, "L");
  ASSERT_FALSE(ls.empty());
  // The plain cut comes first: the tooling rules wait for the end.
  EXPECT_EQ(ls.front()[2], "1");
  bool outside = false, inside = false;
  for (const auto& l : ls) {
    ASSERT_EQ(l.size(), 10u);
    if (l[2] == "170" && l[5] == "-0.356" && l[7] == "-0.356") outside = true;
    if (l[2] == "171" && l[5] == "0.356" && l[7] == "0.356") inside = true;
    // Nothing of the tooling rules stays on the drawn lines.
    if (l[2] == "1") continue;
    const bool flat = l[5] == l[7] && (l[5] == "0" || l[5] == "40");
    const bool upright = l[4] == l[6] && (l[4] == "0" || l[4] == "40" || l[4] == "100" || l[4] == "140");
    EXPECT_FALSE(flat || upright) << l[2] << " " << l[4] << " " << l[5];
  }
  EXPECT_TRUE(outside);
  EXPECT_TRUE(inside);
  // The outside offset rounds its convex corners.
  EXPECT_EQ(cffrecords(c, "A").size(), 4u);

  // Without tuning number 7 the rules go out in place and in order.
  ASSERT_EQ(run("SAVE PLAIN.CF2 CFF2"), "      ");
  const auto p = cffrecords(lines(readfile(path("PLAIN.CF2"))), "L");
  ASSERT_EQ(p.size(), 9u);
  EXPECT_TRUE(has(lines(readfile(path("PLAIN.CF2"))), "L,2,170,-1,0,0,40,0,0,0")) << readfile(path("PLAIN.CF2"));

  // DXF and DDES3 hold them back alike; with a window the chains are cut.
  const std::string dxf = path("LATE.DXF");
  ASSERT_EQ(run("SAVE '" + dxf + "' DXF TUNE " + later + " WINDOW 0,0 20,50"), "      ");
  const auto g = groups(readfile(dxf));
  for (const auto& e : g) {
    if (e.first == 10 || e.first == 11) {
      EXPECT_LE(std::stod(e.second), 20.0 + 1e-3);
    }
  }
  EXPECT_GE(count(g, 0, "LINE"), 3);
  if (haveezdxf()) {
    EXPECT_EQ(ezdxfentities(dxf).find("ERROR"), std::string::npos);
  }
}

TEST_F(ExchangeItems, RoundedCornerArcs) {
  // The rounding arc of a hook: a quarter circle marked as a corner.
  zlineitem* a = newlinexy(10, 0, 0, 10);
  a->typecode = 1;
  a->pointage = 2;
  a->geom.radius = 10;
  a->geom.centrex = a->geom.centrey = 0;
  a->geom.sweep = 1.5707964f;
  a->geom.length = 15.707964f;
  a->bridgekind = 4;
  add(work(), a);
  ASSERT_EQ(run("SAVE CORN.DD3 DDES3"), "      ");
  const auto d = lines(readfile(path("CORN.DD3")));
  EXPECT_TRUE(has(d, "CORNER MAIN 10 0 0 10 0 0 90.0000 101 0 P2")) << readfile(path("CORN.DD3"));
  EXPECT_FALSE(hasprefix(d, "ARC "));
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("CORN.DD3"), &seen), "      ");
  EXPECT_EQ(seen.size(), 1u);

  // Tuning number 3 expands corners that carry a size; this one has none
  // and is written as it stands.
  const std::string t = tuning("CORN.TUN", "#ExportTuning V1.0\n5 3 1 0 0 1 0 0 0 0 0\nall * * * * *\n* * * 23.8\n");
  ASSERT_EQ(run("SAVE CORN.CF2 CFF2 TUNE " + t), "      ");
  EXPECT_TRUE(has(lines(readfile(path("CORN.CF2"))), "A,2,1,-1,10,0,0,10,0,0,1,0,0"));

  // With a corner size of 4 the corner is drawn as its legs and a rounding
  // of radius 4, each written as the rule the corner is.
  zbridgedata* rec = allocbridgedata(4, 1, 0, 0);
  rec->width = 4.0f;
  linkbridgedata(rec);
  a->bridge = rec;
  ASSERT_EQ(run("SAVE CORN2.DD3 DDES3 TUNE " + t), "      ");
  const auto c = lines(readfile(path("CORN2.DD3")));
  EXPECT_TRUE(hasprefix(c, "LINE MAIN 10 0 10 6 101 ")) << readfile(path("CORN2.DD3"));
  EXPECT_TRUE(hasprefix(c, "ARC MAIN 10 6 6 10 6 6 90 101 ")) << readfile(path("CORN2.DD3"));
  EXPECT_TRUE(hasprefix(c, "LINE MAIN 6 10 0 10 101 "));
  EXPECT_FALSE(hasprefix(c, "CORNER "));
  // CFF2 too, whose bridged rules go out as the pieces between their
  // bridges: the corner is drawn before any bridges are cut.
  ASSERT_EQ(run("SAVE CORN2.CF2 CFF2 TUNE " + t), "      ");
  const auto f = lines(readfile(path("CORN2.CF2")));
  EXPECT_TRUE(has(f, "L,2,1,-1,10,0,10,6,0,0")) << readfile(path("CORN2.CF2"));
  EXPECT_TRUE(has(f, "A,2,1,-1,10,6,6,10,6,6,1,0,0"));
  EXPECT_TRUE(has(f, "L,2,1,-1,6,10,0,10,0,0"));
  // Without tuning number 3 the corner stays one record.
  ASSERT_EQ(run("SAVE CORN3.DD3 DDES3"), "      ");
  const auto k = lines(readfile(path("CORN3.DD3")));
  EXPECT_TRUE(hasprefix(k, "CORNER MAIN 10 0 0 10 0 0 90.0000 101 "));
  EXPECT_FALSE(hasprefix(k, "LINE "));
}

TEST_F(ExchangeItems, PaintedGroupsWriteTheirRulesAsPlainRules) {
  // A filled colour group holding a cut of 2 points, and a DXF curve
  // section inside another one.
  zitemtree* group = addsection(work(), "G", 1001, 10);
  addline(group, 0, 0, 10, 0, 1);
  zitemtree* curve = addsection(work(), "S3A2C", 0, 0);
  addline(curve, 0, 10, 10, 10, 5);
  addline(work(), 0, 20, 10, 20, 5);
  ASSERT_EQ(run("SAVE GRP.CF2 CFF2"), "      ");
  const auto ls = cffrecords(lines(readfile(path("GRP.CF2"))), "L");
  ASSERT_EQ(ls.size(), 3u);
  // In the group: rule 14 without pointage; outside it the rules keep
  // theirs, the group ending with its section.
  EXPECT_EQ(ls[0][1], "0");
  EXPECT_EQ(ls[0][2], "14");
  EXPECT_EQ(ls[1][2], "5");
  EXPECT_EQ(ls[1][1], "2");
  EXPECT_EQ(ls[2][2], "5");

  // DXF: the curve section keeps its rules' codes; the group's rule is
  // looked up as rule 14.
  const std::string t = tuning("GRP.TUN",
                               "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\n"
                               "r14 14 * * * *\n2 PLAIN CONTINUOUS\nr5 5 * * * *\n5 CREASE CONTINUOUS\n");
  const std::string dxf = path("GRP.DXF");
  ASSERT_EQ(run("SAVE '" + dxf + "' DXF TUNE " + t), "      ");
  const auto g = groups(readfile(dxf));
  EXPECT_EQ(count(g, 0, "LINE"), 3);
  EXPECT_EQ(after(g, "LINE", 8, 0), "PLAIN");
  EXPECT_EQ(after(g, "LINE", 8, 1), "CREASE");
  EXPECT_EQ(after(g, "LINE", 8, 2), "CREASE");
}

}  // namespace

namespace {

// The records of one sub-design of a CFF2 file.
std::vector<std::string> subdesign(const std::vector<std::string>& ls, const std::string& name) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : ls) {
    if (l == "SUB," + name) in = true;
    else if (in && l == "END") break;
    else if (in) out.push_back(l);
  }
  return out;
}

TEST_F(ExchangeOneUps, StretchedArcsFollowTheirEllipse) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* c = asline(item);
  c->itemnum = 2;
  c->typecode = 1;
  c->geom.radius = 5.0f;
  c->geom.startx = c->geom.endx = 5.0f;
  c->geom.sweep = 6.2831853f;
  c->geom.length = 31.415926f;
  additemnode(&oneup_, item, oneup_.rootsection, nullptr);
  ASSERT_EQ(run("SAVE E.CF2 CFF2"), "      ");
  const auto ls = lines(readfile(path("E.CF2")));
  // As placed alike in x and y, the circle stays one.
  EXPECT_EQ(cffrecords(subdesign(ls, "ONE"), "A").size(), 1u);
  // Stretched twice in x: arcs through points of the ellipse of half axes
  // 10 and 5, each close to it at its middle too.
  const auto arcs = cffrecords(subdesign(ls, "ONEa"), "A");
  ASSERT_GE(arcs.size(), 4u);
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  for (const auto& a : arcs) {
    ASSERT_EQ(a.size(), 13u);
    for (int i : {4, 6}) {
      xmin = std::min(xmin, std::stod(a[i]));
      xmax = std::max(xmax, std::stod(a[i]));
      ymin = std::min(ymin, std::stod(a[i + 1]));
      ymax = std::max(ymax, std::stod(a[i + 1]));
    }
  }
  EXPECT_NEAR(xmax - xmin, 20.0, 0.01);
  EXPECT_GE(ymax - ymin, 9.0);
  EXPECT_LE(ymax - ymin, 10.0 + 1e-3);
  // The circle starts on its x axis.
  const double ex = (xmin + xmax) / 2, ey = std::stod(arcs.front()[5]);
  auto off = [&](double x, double y) {
    return std::hypot((x - ex) / 10.0, (y - ey) / 5.0) - 1.0;
  };
  for (const auto& a : arcs) {
    const double x1 = std::stod(a[4]), y1 = std::stod(a[5]), x2 = std::stod(a[6]), y2 = std::stod(a[7]);
    const double cx = std::stod(a[8]), cy = std::stod(a[9]);
    const double dir = std::stod(a[10]);
    EXPECT_NEAR(off(x1, y1), 0.0, 0.002);
    double a1 = std::atan2(y1 - cy, x1 - cx), a2 = std::atan2(y2 - cy, x2 - cx);
    double sweep = a2 - a1;
    if (dir > 0 && sweep <= 0) sweep += 2 * M_PI;
    if (dir < 0 && sweep >= 0) sweep -= 2 * M_PI;
    const double r = std::hypot(x1 - cx, y1 - cy), m = a1 + sweep / 2;
    // Within the tolerance of 0.05 mm: relative to the short half axis.
    EXPECT_NEAR(off(cx + r * std::cos(m), cy + r * std::sin(m)), 0.0, 0.05 / 5.0 + 0.002);
  }
}

}  // namespace

namespace {

TEST_F(ExchangeItems, TextsTakeTheirLayersClassAsFlag) {
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  const std::string t = tuning("CLS.TUN",
                               "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\n"
                               "die 20 8 * * *\n3 DIETEXT CONTINUOUS\nany * * * * *\n1 0 CONTINUOUS\n");
  const std::string plain = path("CLS0.DXF");
  ASSERT_EQ(run("SAVE '" + plain + "' DXF TUNE " + t), "      ");
  EXPECT_EQ(after(groups(readfile(plain)), "TEXT", 8), "0");
  // In a layer of class 12 (counted as 8) the text matches the die record.
  ASSERT_NE(work()->header, nullptr);
  work()->header->classcode = 12;
  const std::string die = path("CLS8.DXF");
  ASSERT_EQ(run("SAVE '" + die + "' DXF TUNE " + t), "      ");
  EXPECT_EQ(after(groups(readfile(die)), "TEXT", 8), "DIETEXT");
}

}  // namespace

namespace {

class SpecialRuleRuns : public ExchangeItems {
 protected:
  // Rule type entry i of the document with real members.
  void ruletype(int i, std::initializer_list<std::pair<const char*, float>> members) {
    deftypesrecord(&doc_);
    char p[64];
    std::snprintf(p, sizeof p, "TYPES.TP%d.", i);
    definevarbyname(&doc_, p);
    for (const auto& m : members) {
      std::snprintf(p, sizeof p, "TYPES.TP%d.%s", i, m.first);
      setrealvarbyname(&doc_, p, m.second);
    }
    setrealvarbyname(&doc_, "TYPES.NTYPE", static_cast<float>(i));
    clearmsg();
  }
  // The records of a CFF2 file by their export code (L and A alike).
  static std::vector<std::vector<std::string>> bycode(const std::vector<std::string>& ls, const std::string& code) {
    std::vector<std::vector<std::string>> out;
    for (const char* kind : {"L", "A"}) {
      for (const auto& r : cffrecords(ls, kind)) {
        if (r.size() > 2 && r[2] == code) out.push_back(r);
      }
    }
    return out;
  }
};

TEST_F(SpecialRuleRuns, WaveGoesOutAsItsPathAndItsPattern) {
  ruletype(1, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  // Two lines of the wave rule that continue one another, one that turns
  // away, and a plain cut.
  addline(work(), 0, 0, 10, 0, 42);
  addline(work(), 10, 0, 20, 0, 42);
  addline(work(), 0, 30, 20, 30, 1);
  addline(work(), 20, 30, 20, 50, 42);
  ASSERT_EQ(run("SAVE WAVE.CF2 CFF2"), "      ");
  const auto c = lines(readfile(path("WAVE.CF2")));
  // The path: the rule's own lines under its own code.
  const auto path42 = bycode(c, "42");
  ASSERT_EQ(path42.size(), 3u) << readfile(path("WAVE.CF2"));
  for (const auto& r : path42) EXPECT_EQ(r[0], "L");
  // The pattern: many pieces under the wave code, on the lines' extent.
  const auto pattern = bycode(c, "17");
  EXPECT_GT(pattern.size(), 6u);
  for (const auto& r : pattern) {
    ASSERT_GE(r.size(), 8u);
    for (int i : {4, 6}) {
      const double x = std::stod(r[static_cast<size_t>(i)]);
      EXPECT_GE(x, -1.0);
      EXPECT_LE(x, 21.0);
    }
  }
  EXPECT_EQ(bycode(c, "7").size(), 0u);
  EXPECT_EQ(bycode(c, "1").size(), 1u);
}

// The paths of an Illustrator file drawn in the colour of rule 42, each as
// its segment lines.
std::vector<std::vector<std::string>> wavepaths(const std::string& ai) {
  const auto l = lines(ai);
  std::vector<std::vector<std::string>> paths;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].find("(Plenor_type_42) 0 X") == std::string::npos) continue;
    std::vector<std::string> p;
    for (size_t k = i + 1; k < l.size() && l[k] != "S"; ++k) p.push_back(l[k]);
    paths.push_back(p);
  }
  return paths;
}

// An Illustrator file's text with its CR LF line ends as plain line feeds.
static std::string illustratortext(const std::string& file) {
  std::string text = readfile(file);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST_F(SpecialRuleRuns, IllustratorDrawsASpecialRuleAsItsPathAndItsPattern) {
  for (const char* name : {"AI3PROLOG", "AI8LAYERPROLOG", "AI3SETUP"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  ruletype(1, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  addline(work(), 0, 0, 20, 0, 42);
  addline(work(), 0, 30, 20, 30, 1);
  const std::string t = tuning("AI.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 100 0 0 1\n");
  for (const std::string kind : {"3", "8"}) {
    const std::string file = "SR" + kind + ".EPS";
    ASSERT_EQ(run("SAVE " + file + " EPSF " + kind + " TUNE " + t), "      ");
    const std::string ai = illustratortext(path(file));
    EXPECT_NE(ai.find("%%Creator: Adobe Illustrator " + kind + ".0"), std::string::npos) << ai;
    // The paths of the wave's colour: its own line, then its pattern, a
    // string of curves about the line from one end to the other.
    const auto paths = wavepaths(ai);
    ASSERT_EQ(paths.size(), 2u) << ai;
    EXPECT_EQ(paths[0], (std::vector<std::string>{"0 0 m", "56.693 0 L"})) << ai;
    const auto& wave = paths[1];
    ASSERT_GT(wave.size(), 8u) << ai;
    EXPECT_EQ(wave.front(), "0 0 m");
    EXPECT_EQ(wave.back().substr(wave.back().size() - 10), "56.693 0 c");
    double away = 0;
    for (size_t k = 1; k < wave.size(); ++k) {
      std::istringstream f(wave[k]);
      double v[6] = {};
      for (double& x : v) f >> x;
      for (int j = 0; j < 6; j += 2) {
        EXPECT_GE(v[j], -0.01) << wave[k];
        EXPECT_LE(v[j], 56.7) << wave[k];
        away = std::max(away, std::fabs(v[j + 1]));
      }
    }
    EXPECT_GT(away, 1.0) << ai;
    EXPECT_LT(away, 3.0) << ai;
    // The plain cut stays one path of its own.
    EXPECT_NE(ai.find("0 85.039 m\n56.693 85.039 L\nS\n"), std::string::npos) << ai;
  }
  // A closed wave: its pattern starts where its path ends, and is still a
  // path of its own.
  ASSERT_EQ(run("DELETE ALL"), "      ");
  ASSERT_EQ(run("ARC CENTER 10,10 RADIUS 10 TYPE 42"), "      ");
  ASSERT_EQ(run("SAVE RING.EPS EPSF 8 TUNE " + t), "      ");
  const std::string ai = illustratortext(path("RING.EPS"));
  const auto paths = wavepaths(ai);
  ASSERT_EQ(paths.size(), 2u) << ai;
  EXPECT_LE(paths[0].size(), 9u) << ai;
  EXPECT_GT(paths[1].size(), 12u) << ai;
  // A side bevel: its chain moved off the line by its signed width, then
  // the line itself as its second record.
  ASSERT_EQ(run("DELETE ALL"), "      ");
  ruletype(2, {{"TCODE", 43}, {"GENTP", 1}, {"SIDBEV", 1}, {"WIDTH", 0.5f}});
  addline(work(), 0, 0, 20, 0, 43);
  ASSERT_EQ(run("SAVE BEV.EPS EPSF 8 TUNE " + t), "      ");
  const std::string bev = illustratortext(path("BEV.EPS"));
  EXPECT_TRUE(bev.find("0 1.417 m\n56.693 1.417 L\nS\n") != std::string::npos ||
              bev.find("0 -1.417 m\n56.693 -1.417 L\nS\n") != std::string::npos)
      << bev;
  const size_t line = bev.find("0 0 m\n56.693 0 L\nS\n");
  ASSERT_NE(line, std::string::npos) << bev;
  EXPECT_GT(line, bev.find("1.417 L\nS\n")) << bev;
}

TEST_F(SpecialRuleRuns, PlainKindAndUnknownSpecialRulesStandAsTheyAre) {
  ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}});
  addline(work(), 0, 0, 10, 0, 41);
  addline(work(), 0, 10, 10, 10, 55);  // no rule type of its own
  ASSERT_EQ(run("SAVE PERF.CF2 CFF2"), "      ");
  const auto c = lines(readfile(path("PERF.CF2")));
  EXPECT_TRUE(has(c, "L,2,41,-1,0,0,10,0,0,0")) << readfile(path("PERF.CF2"));
  EXPECT_TRUE(has(c, "L,2,55,-1,0,10,10,10,0,0"));
  EXPECT_EQ(cffrecords(c, "L").size(), 2u);
}

}  // namespace

namespace {

TEST_F(ExchangeItems, Ddes3RulePathsReportHowTheirEndsMeet) {
  // A path cut from (0,0) to (10,0); another cut leaves its start at a right
  // angle, and its end stops on the side of a third.
  zitemtree* cuts = addsection(work(), "PATH1", 0, 0);
  addline(cuts, 0, 0, 10, 0, 1);
  addline(work(), 0, 0, 0, -10, 1);
  addline(work(), 10, -5, 10, 5, 1);
  // A tooling rule is not a path of plain rules: it has no frame. A path
  // with free ends reports them.
  zitemtree* tool = addsection(work(), "PATH2", 0, 0);
  addline(tool, 30, 0, 40, 0, 170);
  zitemtree* free = addsection(work(), "PATH3", 0, 0);
  addline(free, 30, 20, 40, 20, 1);
  ASSERT_EQ(run("SAVE PATH.DS3 DDES3"), "      ");
  const std::string text = readfile(path("PATH.DS3"));
  const auto d = lines(text);
  std::vector<std::string> framed;
  for (size_t i = 0; i + 2 < d.size(); ++i) {
    if (d[i].rfind("RULE START", 0) != 0) continue;
    ASSERT_EQ(d[i + 2].rfind("RULE END", 0), 0u) << text;
    framed.push_back(d[i] + "|" + d[i + 1].substr(0, d[i + 1].find(" 10")) + "|" + d[i + 2]);
  }
  ASSERT_EQ(framed.size(), 2u) << text;
  EXPECT_NE(std::find(framed.begin(), framed.end(), "RULE START 2|LINE MAIN 0 0|RULE END 3"), framed.end()) << text;
  EXPECT_NE(std::find(framed.begin(), framed.end(), "RULE START 1|LINE MAIN 30 20 40 20|RULE END 1"), framed.end())
      << text;
  EXPECT_TRUE(hasprefix(d, "LINE MAIN 10 -5 10 5 ")) << text;
}

TEST_F(ExchangeItems, Ddes3WritesOnlyWhatItsTuningHasARecordFor) {
  addline(work(), 0, 0, 10, 0, 1);
  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  zarrowitem* a = asarrow(arrow);
  a->typecode = 1;
  a->start = {10, 80};
  a->end = {40, 80};
  a->headsize = 2.2f;
  add(work(), arrow);
  // Records for rule 1 only: the text and the arrow have none.
  const std::string t = tuning("ONLY1.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\ncut 1 * * * *\n101 0 0.7112\n");
  ASSERT_EQ(run("SAVE ONLY1.DS3 DDES3 TUNE " + t), "      ");
  const auto d = lines(readfile(path("ONLY1.DS3")));
  EXPECT_TRUE(hasprefix(d, "LINE MAIN 0 0 10 0 101 ")) << readfile(path("ONLY1.DS3"));
  EXPECT_FALSE(hasprefix(d, "TEXT "));
  EXPECT_FALSE(hasprefix(d, "ARROW "));
  // With the default tuning all three go out.
  ASSERT_EQ(run("SAVE ALL.DS3 DDES3"), "      ");
  const auto all = lines(readfile(path("ALL.DS3")));
  EXPECT_TRUE(hasprefix(all, "TEXT "));
  EXPECT_TRUE(hasprefix(all, "ARROW "));
}

}  // namespace

namespace {

TEST_F(ExchangeItems, Cff2WritesBridgedRulesAsThePiecesBetweenTheirBridges) {
  zlineitem* l = newlinexy(0, 0, 100, 0);
  l->typecode = 1;
  l->pointage = 2;
  zbridgedata* rec = allocbridgedata(3, 2, 0, 0);
  rec->width = 4.0f;
  rec->centres[0] = 25.0f;
  rec->centres[1] = 75.0f;
  linkbridgedata(rec);
  l->bridge = rec;
  l->bridgekind = 3;
  add(work(), l);
  ASSERT_EQ(run("SAVE BR.CF2 CFF2"), "      ");
  const auto c = lines(readfile(path("BR.CF2")));
  EXPECT_EQ(cffrecords(c, "L").size(), 3u) << readfile(path("BR.CF2"));
  EXPECT_TRUE(has(c, "L,2,1,-1,0,0,23,0,0,0"));
  EXPECT_TRUE(has(c, "L,2,1,-1,27,0,73,0,0,0"));
  EXPECT_TRUE(has(c, "L,2,1,-1,77,0,100,0,0,0"));
}

}  // namespace

namespace {

class Ddes3StyleTable : public SpecialRuleRuns {
 protected:
  void name(int i, const char* text) {
    char p[64];
    std::snprintf(p, sizeof p, "TYPES.TP%d.NAME$", i);
    settextvarbyname(&doc_, p, text);
    clearmsg();
  }
  // The fields of a file's lines that begin with the word.
  static std::vector<std::vector<std::string>> records(const std::vector<std::string>& ls, const std::string& word) {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : ls) {
      std::istringstream in(l);
      std::vector<std::string> f;
      std::string x;
      while (in >> x) f.push_back(x);
      if (!f.empty() && f[0] == word) out.push_back(f);
    }
    return out;
  }
  // The lines from "TABLE" to its "END".
  static std::vector<std::string> table(const std::vector<std::string>& ls) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : ls) {
      if (l == "TABLE") in = true;
      else if (in && l == "END") break;
      else if (in) out.push_back(l);
    }
    return out;
  }
};

TEST_F(Ddes3StyleTable, PerforationsAreDefinedAndCarryTheirCutLayout) {
  ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 0},
               {"ROTARY", 1}, {"RULHT", 23.8f}});
  name(1, "PERF A");
  addline(work(), 0, 0, 20, 0, 41);
  addline(work(), 0, 10, 20, 10, 7);
  addline(work(), 0, 20, 20, 20, 1);
  ASSERT_EQ(run("SAVE PF.DS3 DDES3"), "      ");
  const std::string text = readfile(path("PF.DS3"));
  const auto d = lines(text);
  // The header: the perforation, then the plain rule type 7 (both code 103,
  // in the order met); the plain cut needs no definition.
  ASSERT_GE(d.size(), 5u);
  EXPECT_EQ(d[4], "TABLE") << text;
  const auto t = table(d);
  ASSERT_EQ(t.size(), 7u) << text;
  EXPECT_EQ(t[0], "  1 1 103 PERF A");
  EXPECT_EQ(t[1], "  1 2 R");
  EXPECT_EQ(t[2], "  1 3 23.8 Rule height");
  EXPECT_EQ(t[3], "  1 5 2");
  EXPECT_EQ(t[4], "  1 6 1");
  EXPECT_EQ(t[5].rfind("  2 1 103", 0), 0u);
  EXPECT_EQ(t[6], "  2 9 G");
  // The records name their entry: the perforation by its number with the
  // centred layout of its cuts on the next line (first cut at 1.5, six
  // cuts), the plain type negated, the undefined cut 0.
  const auto ls = records(d, "LINE");
  ASSERT_EQ(ls.size(), 3u);
  size_t perf = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].rfind("LINE ", 0) == 0 && d[i].find(" 0 0 20 0 ") != std::string::npos) perf = i;
  }
  ASSERT_GT(perf, 0u);
  EXPECT_NE(d[perf].find(" 20 0 103 1 P2 0"), std::string::npos) << d[perf];
  EXPECT_EQ(d[perf + 1], "1.5 6");
  EXPECT_NE(text.find(" 0 10 20 10 103 -2 P2 0"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0 20 20 20 101 0 P2 0"), std::string::npos);
  // Our reader takes the table, the references and the layout line.
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("PF.DS3"), &seen), "      ");
  EXPECT_EQ(seen.size(), 3u);

  // In inches the layout's numbers are scaled like the coordinates.
  ASSERT_EQ(run("SAVE PFI.DS3 DDES3 INCH"), "      ");
  const auto di = lines(readfile(path("PFI.DS3")));
  EXPECT_TRUE(has(di, "0.05906 6")) << readfile(path("PFI.DS3"));
  EXPECT_TRUE(has(di, "  1 5 0.07874"));
}

TEST_F(Ddes3StyleTable, LayoutByTheLandSetting) {
  // Land at the start, land at both ends (none: a marker), centred with a
  // negative land.
  struct row {
    float land;
    int lanend;
    const char* layout;
  };
  const row rows[] = {{0.5f, 1, "0.5 0"}, {0.5f, 2, "-0.5 0"}, {0.0f, 2, "-0.0001 0"}, {-0.5f, 0, "0 7"}};
  int i = 0;
  for (const row& r : rows) {
    ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 2}, {"GAP", 1}, {"LAND", r.land},
                 {"LANEND", static_cast<float>(r.lanend)}});
    name(1, "PERF");
    freeruletypes(&doc_);
    if (i == 0) addline(work(), 0, 0, 20, 0, 41);
    const std::string file = "LAY" + std::to_string(i++) + ".DS3";
    ASSERT_EQ(run("SAVE " + file + " DDES3"), "      ");
    const auto d = lines(readfile(path(file)));
    size_t at = 0;
    for (size_t k = 0; k < d.size(); ++k)
      if (d[k].rfind("LINE ", 0) == 0) at = k;
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 1, d.size());
    EXPECT_EQ(d[at + 1], r.layout) << r.land << " " << r.lanend;
  }
}

TEST_F(Ddes3StyleTable, WaveGoesOutUnderItsEntryWithItsPattern) {
  ruletype(1, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  name(1, "WAVY");
  addline(work(), 0, 0, 10, 0, 42);
  addline(work(), 10, 0, 20, 0, 42);
  ASSERT_EQ(run("SAVE WV.DS3 DDES3"), "      ");
  const std::string text = readfile(path("WV.DS3"));
  const auto d = lines(text);
  const auto t = table(d);
  ASSERT_EQ(t.size(), 3u) << text;
  EXPECT_EQ(t[0], "  1 1 110 WAVY");
  EXPECT_EQ(t[1], "  1 8 P2");
  EXPECT_EQ(t[2], "  1 9 G");
  // The path under the entry's code, referring to it; the pattern under the
  // wave code at the rule's own pointage.
  int path110 = 0, pattern = 0;
  for (const auto& r : records(d, "LINE")) {
    ASSERT_GE(r.size(), 10u);
    if (r[6] == "110") {
      ++path110;
      EXPECT_EQ(r[7], "-1");
    } else {
      EXPECT_EQ(r[6], "17");
      EXPECT_EQ(r[7], "0");
      EXPECT_EQ(r[8], "P2");
      ++pattern;
    }
  }
  for (const auto& r : records(d, "ARC")) {
    ASSERT_GE(r.size(), 11u);
    EXPECT_EQ(r[9], "17");
    ++pattern;
  }
  EXPECT_EQ(path110, 2);
  EXPECT_GT(pattern, 4);
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("WV.DS3"), &seen), "      ");
}

TEST_F(SpecialRuleRuns, PatternRunsOnAlongTheItemsOfAChain) {
  // A wave drawn as one line and as two lines continuing one another gives
  // one pattern: it does not start afresh at the joint.
  ruletype(1, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  auto pattern = [&](const std::string& file) {
    EXPECT_EQ(run("SAVE " + file + " CFF2"), "      ");
    std::vector<std::string> ends;
    for (const auto& r : bycode(lines(readfile(path(file))), "17")) {
      // Each piece by its end point.
      ends.push_back(r[6] + "," + r[7]);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
  };
  addline(work(), 0, 0, 23, 0, 42);
  const auto whole = pattern("W1.CF2");
  ASSERT_GT(whole.size(), 4u);
  ASSERT_EQ(run("DELETE ALL"), "      ");
  addline(work(), 0, 0, 11.5f, 0, 42);
  addline(work(), 11.5f, 0, 23, 0, 42);
  const auto parts = pattern("W2.CF2");
  // The joint may cut one piece in two; every other piece is the same.
  std::vector<std::string> missing;
  std::set_difference(whole.begin(), whole.end(), parts.begin(), parts.end(), std::back_inserter(missing));
  EXPECT_LE(missing.size(), 1u) << missing.size() << " of " << whole.size();
  EXPECT_LE(parts.size(), whole.size() + 1);
}

TEST_F(DieFormats, Ddes3BridgeSideFromTheTackCode) {
  // Tack codes: units the tack type, tens the side it lies on.
  const std::pair<int, const char*> rows[] = {{0, "C"}, {13, "L"}, {21, "R"}, {32, "D"}, {40, "C"}, {10, "C"}};
  int k = 0;
  for (const auto& r : rows) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(200 + k);
    l->typecode = 1;
    l->geom.radius = -1.0f;
    l->geom.starty = l->geom.endy = 10.0f * ++k;
    l->geom.endx = 100.0f;
    l->geom.length = 100.0f;
    zbridgedata* rec = allocbridgedata(2, 2, 0, 0);
    rec->width = 0.5f;
    rec->style = static_cast<int16_t>(r.first);
    rec->centres[0] = 10.0f;
    linkbridgedata(rec);
    l->bridge = rec;
    l->bridgekind = 2;
    zitemtree* n = nullptr;
    additemnode(&doc_, item, view_.workenv.node, &n);
  }
  ASSERT_EQ(run("SAVE SIDE.DS3 DDES3"), "      ");
  const auto d = lines(readfile(path("SIDE.DS3")));
  k = 0;
  for (const auto& r : rows) {
    const std::string y = std::to_string(10 * ++k);
    const std::string start = " 0 " + y + " 100 " + y + " 101 ";
    size_t at = d.size();
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i].find(start) != std::string::npos) at = i;
    ASSERT_LT(at + 2, d.size()) << start;
    EXPECT_EQ(d[at + 1].rfind(std::string("BRIDGE ") + r.second + " ", 0), 0u) << r.first << ": " << d[at + 1];
    EXPECT_EQ(d[at + 2].rfind(std::string("BRIDGE ") + r.second + " ", 0), 0u);
  }
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("SIDE.DS3"), &seen), "      ");
}

}  // namespace

namespace {

TEST_F(DieFormats, Ddes3AngularRadiusAndDiameterDimensions) {
  struct dim {
    int type;
    zcoord_tag a, b, g, h;
    float e1, e2;
  };
  // An angle measured between lines from (2,0) and (0,3) meeting at the
  // origin; a radius drawn from its centre alone; a diameter.
  const dim dims[] = {{ITEM_DIM2, {10, 0}, {0, 10}, {2, 0}, {0, 3}, 8, 0.5f},
                      {ITEM_DIM3, {0, 0}, {20, 0}, {30, 0}, {30, 0}, 0, 0},
                      {ITEM_DIM4, {0, 0}, {40, 0}, {45, 0}, {50, 0}, 0, 0}};
  for (const dim& m : dims) {
    zitem* item = nullptr;
    allocitem(&item, m.type);
    zdimitem* d = static_cast<zdimitem*>(item);
    d->typecode = 20;
    d->pts.kind = static_cast<int16_t>(m.type);
    d->pts.a = m.a;
    d->pts.b = m.b;
    d->pts.g = m.g;
    d->pts.h = m.h;
    d->pts.e1 = m.e1;
    d->pts.e2 = m.e2;
    d->cell.anchorx = d->cell.anchory = 5;
    d->cell.size = 2.54f;
    std::snprintf(d->text, sizeof d->text, "45");
    d->textlen = 2;
    zitemtree* n = nullptr;
    additemnode(&doc_, item, view_.workenv.node, &n);
  }
  ASSERT_EQ(run("SAVE DA.DS3 DDES3"), "      ");
  const std::string text = readfile(path("DA.DS3"));
  const auto d = lines(text);
  for (const char* want : {"DIMA DIMENSIONS 10 0 0 10 0 0 5 5 90 10 8 0", "DIMR DIMENSIONS 20 0 30 0 5 5 10 1.016",
                           "DIMD DIMENSIONS 40 0 50 0 5 5 10 0"}) {
    size_t at = d.size();
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i] == want) at = i;
    ASSERT_LT(at + 1, d.size()) << want << "\n" << text;
    EXPECT_EQ(d[at + 1], "45");
  }
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("DA.DS3"), &seen), "      ") << text;
}

}  // namespace

namespace {

TEST_F(DieFormats, Ddes3DesignLineTellsSideAndGrain) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("SAVE SG0.DS3 DDES3"), "      ");
  EXPECT_TRUE(has(lines(readfile(path("SG0.DS3"))), "DESIGN DESIGN I ? Y \\Plenor: SG0.DS3"));
  // The outside up and the grain across: "O" and "X".
  setrealvarbyname(&doc_, "SIDE", -1.0f);
  setrealvarbyname(&doc_, "GRAIN", 2.0f);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(run("SAVE SG1.DS3 DDES3"), "      ");
  const auto d = lines(readfile(path("SG1.DS3")));
  EXPECT_TRUE(has(d, "DESIGN DESIGN O ? X \\Plenor: SG1.DS3")) << readfile(path("SG1.DS3"));
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("SG1.DS3"), &seen), "      ");
}

}  // namespace

namespace {

TEST_F(Ddes3StyleTable, PerforatedCircleKeepsTheRecordAfterIt) {
  ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 0}});
  name(1, "PERF");
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15 TYPE 41"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 20,0"), "      ");
  ASSERT_EQ(run("SAVE PC.DS3 DDES3"), "      ");
  const std::string text = readfile(path("PC.DS3"));
  // The circle's cut layout follows it as it follows a line.
  const auto d = lines(text);
  size_t at = 0;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i].rfind("CIRCLE ", 0) == 0) at = i;
  ASSERT_GT(at, 0u) << text;
  EXPECT_EQ(d[at + 1], "1.124 31");
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("PC.DS3"), &seen), "      ") << text;
  EXPECT_EQ(seen.size(), 2u) << text;
}

}  // namespace

namespace {

TEST_F(ExchangeOneUps, Ddes3OneUpsSpecialRulesComeFromTheirOwnDesign) {
  // The one-up's design defines rule type 41 as a perforation; the main
  // design has no rule types.
  deftypesrecord(&oneup_);
  definevarbyname(&oneup_, "TYPES.TP1.");
  for (const auto& m : std::initializer_list<std::pair<const char*, float>>{
           {"TCODE", 41}, {"GENTP", 3}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 1}})
    setrealvarbyname(&oneup_, (std::string("TYPES.TP1.") + m.first).c_str(), m.second);
  settextvarbyname(&oneup_, "TYPES.TP1.NAME$", "ONEPERF");
  setrealvarbyname(&oneup_, "TYPES.NTYPE", 1.0f);
  clearmsg();
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = 2;
  l->typecode = 41;
  l->pointage = 2;
  l->geom.radius = -1.0f;
  l->geom.starty = l->geom.endy = 5.0f;
  l->geom.endx = 10.0f;
  l->geom.length = 10.0f;
  zitemtree* n = nullptr;
  additemnode(&oneup_, item, oneup_.rootsection, &n);
  ASSERT_EQ(run("SAVE OS.DS3 DDES3"), "      ");
  const std::string text = readfile(path("OS.DS3"));
  const auto d = lines(text);
  EXPECT_TRUE(has(d, "  1 1 103 ONEPERF")) << text;
  EXPECT_TRUE(has(d, "  1 5 2"));
  size_t at = 0;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] == "LINE MAIN -5 2.5 5 2.5 103 1 P2 0") at = i;
  ASSERT_GT(at, 0u) << text;
  EXPECT_EQ(d[at + 1], "0.5 0");
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("OS.DS3"), &seen), "      ") << text;
}

}  // namespace

namespace {

TEST_F(Ddes3StyleTable, SideBevelIsDefinedByItsSideAndWrittenOffset) {
  ruletype(1, {{"TCODE", 43}, {"GENTP", 1}, {"SIDBEV", 1}, {"WIDTH", 0.5f}});
  name(1, "BEV");
  addline(work(), 0, 0, 20, 0, 43);
  ASSERT_EQ(run("SAVE BV.DS3 DDES3"), "      ");
  const std::string text = readfile(path("BV.DS3"));
  const auto d = lines(text);
  const auto t = table(d);
  ASSERT_GE(t.size(), 2u) << text;
  EXPECT_EQ(t[0], "  1 1 101 BEV");
  EXPECT_TRUE(has(t, "  1 7 S LEFT 0.5")) << text;
  // The path under the entry's code, referring to it.
  bool path101 = false;
  for (const auto& r : records(d, "LINE")) {
    ASSERT_GE(r.size(), 10u);
    if (r[6] == "101") {
      path101 = true;
      EXPECT_EQ(r[7], "-1");
      // Moved off the rule by its signed width.
      EXPECT_EQ(std::fabs(std::stod(r[3])), 0.5) << text;
      EXPECT_EQ(r[5], r[3]);
    }
  }
  EXPECT_TRUE(path101) << text;
  std::vector<zddes3seen> seen;
  EXPECT_EQ(ddes3readback(path("BV.DS3"), &seen), "      ") << text;
}

}  // namespace

namespace {

TEST_F(DieFormats, Vds1KeepsBridgesAndListsTheirPlaces) {
  // An evenly bridged rule and one bridged from its ends.
  for (int kind : {1, 2}) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(300 + kind);
    l->typecode = 1;
    l->pointage = 2;
    l->geom.radius = -1.0f;
    l->geom.starty = l->geom.endy = 10.0f * kind;
    l->geom.endx = 100.0f;
    l->geom.length = 100.0f;
    zbridgedata* rec = allocbridgedata(kind, 2, 0, 0);
    rec->width = 0.5f;
    rec->centres[0] = 10.0f;
    linkbridgedata(rec);
    l->bridge = rec;
    l->bridgekind = static_cast<uint8_t>(kind);
    zitemtree* n = nullptr;
    additemnode(&doc_, item, view_.workenv.node, &n);
  }
  ASSERT_EQ(run("SAVE BR.VDS VDS1"), "      ");
  const std::string text = readfile(path("BR.VDS"));
  const auto v = lines(text);
  size_t even = v.size(), apart = v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].rfind("L,", 0) == 0 && v[i].find(",0,10,100,10,") != std::string::npos) even = i;
    if (v[i].rfind("L,", 0) == 0 && v[i].find(",0,20,100,20,") != std::string::npos) apart = i;
  }
  ASSERT_LT(even, v.size()) << text;
  ASSERT_LT(apart, v.size()) << text;
  EXPECT_EQ(v[even].substr(v[even].size() - 6), ",2,0.5");
  EXPECT_NE(v[even - 1].rfind("X,B", 0), 0u);
  EXPECT_EQ(v[apart].substr(v[apart].size() - 6), ",2,0.5");
  // The places of the bridges set in 10 from each end.
  ASSERT_GT(apart, 0u);
  EXPECT_EQ(v[apart - 1].rfind("X,B,", 0), 0u) << text;
  std::vector<std::string> f;
  std::stringstream in(v[apart - 1]);
  for (std::string x; std::getline(in, x, ',');) f.push_back(x);
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[3], "0.5");
  EXPECT_EQ(f[5], "0.5");
  EXPECT_GT(std::stod(f[2]), 0.0);
  EXPECT_LT(std::stod(f[4]), 100.0);
}

}  // namespace

namespace {

TEST_F(Ddes3StyleTable, DamagedPerforationsAndDimensionsStillGiveAFile) {
  ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 0}});
  name(1, "PERF");
  addline(work(), 0, 0, 1e30f, 0, 41);
  addline(work(), 0, 0, std::nanf(""), 0, 41);
  addline(work(), 5, 5, 5, 5, 41);
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM2);
  zdimitem* d = static_cast<zdimitem*>(item);
  d->pts.kind = ITEM_DIM2;
  d->pts.a = {std::nanf(""), 0};
  d->cell.size = 2.54f;
  add(work(), item);
  const std::string file = path("BAD.DS3");
  const std::string code = run("SAVE BAD.DS3 DDES3");
  EXPECT_TRUE(code == "      " || code == "UIFWRT") << code;
  if (code == "      ") {
    const std::string text = readfile(file);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("DIMA"), std::string::npos);
  }
}

}  // namespace

namespace {

// A layout whose one-up layer places three designs: one turned a quarter,
// one mirrored, one turned half round.
class LayoutSideGrain : public ExchangeWrite {
 protected:
  void SetUp() override {
    ExchangeWrite::SetUp();
    doc_.docmode = 3;
    zitem* layer = newsectionitem();
    std::memcpy(assection(layer)->name, "L1        ", 10);
    assection(layer)->itemnum = 5;
    zitemtree* l1 = nullptr;
    additemnode(&doc_, layer, doc_.rootsection, &l1);
    ASSERT_NE(l1, nullptr);
    const char* names[] = {"ONE.QRD", "TWO.QRD", "THREE.QRD"};
    const ztransform_tag places[] = {{50, 0, 0, -1, 1, 0}, {100, 0, -1, 0, 0, 1}, {150, 0, -1, 0, 0, -1}};
    for (int i = 0; i < 3; ++i) {
      zdoc_tag& d = designs_[i];
      initdoc(&d);
      std::strcpy(d.docfilename, names[i]);
      d.rootsection = newnamedtreenode("");
      zlineitem* l = newlinexy(0, 0, 10, static_cast<float>(i));
      l->itemnum = 1;
      l->typecode = 1;
      zitemtree* n = nullptr;
      additemnode(&d, l, d.rootsection, &n);
      // The design's own side is the layout's turned over where it lies
      // mirrored; the header takes the layout's and the placement.
      setrealvarbyname(&d, "SIDE", i == 1 ? -1.0f : 1.0f);
      clearmsg();
      zitem* si = newsectionitem();
      zsectionitem* s = assection(si);
      s->itemnum = static_cast<uint16_t>(100 * (i + 1));
      std::memset(s->name, ' ', 10);
      std::memcpy(s->name, names[i], std::strchr(names[i], '.') - names[i]);
      s->include = 1;
      std::strcpy(s->u.filename, names[i]);
      s->placement = places[i];
      addincludenode(si, &d, l1);
      ideleteitem_impl(&si);
    }
  }
  void TearDown() override {
    ExchangeWrite::TearDown();
    for (zdoc_tag& d : designs_) freedoc(&d);
  }
  // The header line of each design, by its name.
  static std::string header(const std::vector<std::string>& ls, const std::string& name) {
    for (const auto& l : ls)
      if (l.rfind("DESIGN ", 0) == 0 || l.rfind("LAYOUT ", 0) == 0) {
        const size_t at = l.find(" \\Plenor: ");
        if (at != std::string::npos && l.substr(at + 10) == name) return l.substr(0, at);
      }
    return "";
  }
  zdoc_tag designs_[3]{};
};

TEST_F(LayoutSideGrain, Ddes3OneUpsLieAsTheLayoutPlacesThem) {
  const struct {
    float side, grain;
    const char* layout;
    const char* one;    // turned a quarter: the grain crosses
    const char* two;    // mirrored: seen from the other side
    const char* three;  // turned half round: as the layout
  } rows[] = {
      {1, 0, "I U Y", "I ? X", "O ? Y", "I ? Y"},
      {-1, 2, "O U X", "O ? Y", "I ? X", "O ? X"},
  };
  int n = 0;
  for (const auto& r : rows) {
    setrealvarbyname(&doc_, "SIDE", r.side);
    setrealvarbyname(&doc_, "GRAIN", r.grain);
    clearmsg();
    const std::string file = "LAY" + std::to_string(n++) + ".DS3";
    ASSERT_EQ(run("SAVE " + file + " DDES3"), "      ");
    const std::string text = readfile(path(file));
    const auto d = lines(text);
    EXPECT_EQ(header(d, file), std::string("LAYOUT LAYOUT ") + r.layout) << text;
    std::vector<std::string> des;
    for (const char* name : {"ONE", "TWO", "THREE"}) {
      const std::string h = header(d, name);
      ASSERT_EQ(h.rfind("DESIGN DES", 0), 0u) << name << "\n" << text;
      des.push_back(h.substr(h.find(' ', 7) + 1));
    }
    EXPECT_EQ(des, (std::vector<std::string>{r.one, r.two, r.three})) << text;
    std::vector<zddes3seen> seen;
    EXPECT_EQ(ddes3readback(path(file), &seen), "      ") << text;
  }
}

}  // namespace

namespace {

// A special rule far out or of damaged geometry: every writer gives a file
// (the rule as it stands) or "UIFWRT", and comes to an end.
TEST_F(SpecialRuleRuns, FarOutAndDamagedSpecialRulesEndWell) {
  for (const char* name : {"AI3PROLOG", "AI8LAYERPROLOG", "AI3SETUP", "AI3TRAILER"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  ruletype(1, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  ruletype(2, {{"TCODE", 43}, {"GENTP", 1}, {"SIDBEV", 1}, {"WIDTH", 0.5f}});
  addline(work(), 0, 0, 1e30f, 0, 42);
  addline(work(), 0, 10, NAN, 10, 42);
  addline(work(), -3e7f, 20, 3e7f, 20, 42);
  addline(work(), 0, 30, 20, 30, 42);
  addline(work(), 0, 40, 1e30f, 40, 43);
  addline(work(), 0, 50, NAN, 50, 43);
  addline(work(), 0, 60, 1e9f, 60, 43);
  const std::string t = tuning("AI.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 100 0 0 1\n");
  std::ofstream(path("MAP")) << "* *\n";
  const std::vector<std::string> saves = {"FAR.CF2 CFF2", "FAR.DS3 DDES3", "FAR.DXF DXF", "FAR.EPS EPSF 8 TUNE " + t,
                                         "FARM.DXF DXF TUNE MAP", "FARM.EPS EPSF"};
  for (const std::string& save : saves) {
    const std::string code = run("SAVE " + save);
    EXPECT_TRUE(code == "      " || code == "UIFWRT") << save << ": " << code;
    clearmsg();
  }
  // The near wave still gets its pattern.
  EXPECT_GT(bycode(lines(readfile(path("FAR.CF2"))), "17").size(), 4u);
}

}  // namespace

namespace {

zbezieritem* newcurve(int code, int pointage, std::initializer_list<zcoord_tag> points) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_BEZIER);
  zbezieritem* b = asbezier(item);
  b->typecode = static_cast<int16_t>(code);
  b->pointage = static_cast<int16_t>(pointage);
  int i = 0;
  for (const zcoord_tag& p : points) b->p[i++] = p;
  return b;
}

// VDS1 height and width tables: a special rule's height is its rule
// type's own, the plain rules' the tuning's; Bezier curves count as rules.
TEST_F(SpecialRuleRuns, Vds1TablesHoldSpecialRuleHeightsAndCurves) {
  ruletype(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}, {"RULHT", 23.5f}});
  addline(work(), 0, 0, 10, 0, 41);
  addline(work(), 0, 10, 10, 10, 1);
  add(work(), newcurve(1, 3, {{0, 20}, {3, 25}, {7, 25}, {10, 20}}));
  const std::string t = tuning("HT.TUN", "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 1 1 0\nall * * * * *\n* * * 23.8\n");
  ASSERT_EQ(run("SAVE HT.VDS VDS1 TUNE " + t), "      ");
  const std::string text = readfile(path("HT.VDS"));
  const auto v = lines(text);
  for (const char* l : {"G,LH,1,2350", "G,LH,2,2380", "G,LS,1,71", "G,LS,2,107"}) EXPECT_TRUE(has(v, l)) << l << text;
  EXPECT_FALSE(hasprefix(v, "G,LH,3"));
  EXPECT_FALSE(hasprefix(v, "G,LS,3"));
  EXPECT_TRUE(has(v, "L,1,1,41,-1,0,0,10,0,0,0")) << text;
  EXPECT_TRUE(has(v, "L,2,1,1,-1,0,10,10,10,0,0"));
  // The curve's pieces refer to the second width.
  bool curve = false;
  for (const auto& r : cffrecords(v, "L")) curve = curve || (r.size() > 3 && r[1] == "2" && r[2] == "2");
  for (const auto& r : cffrecords(v, "A")) curve = curve || (r.size() > 3 && r[1] == "2" && r[2] == "2");
  EXPECT_TRUE(curve) << text;
  // Without the tables the height goes as hundredths.
  ASSERT_EQ(run("SAVE HT0.VDS VDS1"), "      ");
  EXPECT_TRUE(has(lines(readfile(path("HT0.VDS"))), "L,2350,71,41,-1,0,0,10,0,0,0")) << readfile(path("HT0.VDS"));
}

// The drawing box holds every item, and the layers of Bezier curves and
// arrows are declared.
TEST_F(ExchangeItems, BoxAndLayersOfCurvesAndArrows) {
  addline(work(), 0, 0, 10, 0, 1);
  add(work(), newcurve(5, 2, {{0, 0}, {0, 30}, {20, 30}, {20, 0}}));
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  zarrowitem* a = asarrow(arrow);
  a->typecode = 1;
  a->start = {10, 10};
  a->end = {60, 10};
  a->headsize = 2.2f;
  add(work(), arrow);
  ASSERT_EQ(run("SAVE BOXA.CF2 CFF2"), "      ");
  const auto c = lines(readfile(path("BOXA.CF2")));
  std::string ur;
  for (const auto& l : c)
    if (l.rfind("UR,", 0) == 0) ur = l;
  ASSERT_FALSE(ur.empty());
  const double urx = std::stod(ur.substr(3)), ury = std::stod(ur.substr(ur.find(',', 3) + 1));
  EXPECT_GE(urx, 60.0) << ur;
  EXPECT_GE(ury, 22.0) << ur;
  EXPECT_LE(ury, 30.5) << ur;

  const std::string t = tuning("LAY.TUN",
                               "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\n"
                               "cut 1 * * * *\n7 CUTS CONTINUOUS\ncurve 5 * * * *\n3 CURVES CONTINUOUS\n"
                               "note 20 * * * *\n2 NOTES CONTINUOUS\nunused 9 * * * *\n4 UNUSED CONTINUOUS\n");
  ASSERT_EQ(run("SAVE LAY.DXF DXF TUNE " + t), "      ");
  const auto g = groups(readfile(path("LAY.DXF")));
  int layers = 0;
  for (size_t i = 0; i + 1 < g.size(); ++i) {
    if (g[i].first == 0 && g[i].second == "LAYER" && g[i + 1].first == 2) ++layers;
  }
  EXPECT_EQ(count(g, 2, "CUTS"), 1);
  EXPECT_EQ(count(g, 2, "CURVES"), 1);
  EXPECT_EQ(count(g, 2, "NOTES"), 1);  // the arrow's layer, though arrows are not drawn
  EXPECT_EQ(count(g, 2, "UNUSED"), 0);
  EXPECT_EQ(count(g, 8, "CURVES") >= 1, true);
}

// A construction line declares no layer, even under a record for every code.
TEST_F(ExchangeItems, ConstructionLinesDeclareNoLayer) {
  addline(work(), 0, 0, 10, 0, 1);
  addline(work(), 0, 5, 10, 5, -3);
  const std::string all = tuning("ALL.TUN",
                                 "#ExportTuning V1.0\n5 3 0 0 0 1 0 0 0 0 0\n"
                                 "cut 1 * * * *\n7 CUTS CONTINUOUS\nall * * * * *\n2 OTHER CONTINUOUS\n");
  ASSERT_EQ(run("SAVE NEG.DXF DXF TUNE " + all), "      ");
  const auto n = groups(readfile(path("NEG.DXF")));
  EXPECT_EQ(count(n, 2, "CUTS"), 1);
  EXPECT_EQ(count(n, 2, "OTHER"), 0);
}

}  // namespace

namespace {

// The DDES3 layers of a layout's rules by their rule type.
TEST_F(ExchangeItems, Ddes3LayoutLayersByRuleType) {
  doc_.docmode = 3;
  const std::pair<int, const char*> rules[] = {{195, "GUILL"}, {199, "BLANK"}, {219, "GRIP"}, {97, "SHEET"},
                                               {2, "MFG"},     {100, "COUNTER"}};
  float y = 0;
  for (const auto& r : rules) {
    addline(work(), 0, y, 10, y, r.first);
    y += 10;
  }
  ASSERT_EQ(run("SAVE LAYERS.DS3 DDES3"), "      ");
  const std::string text = readfile(path("LAYERS.DS3"));
  const auto d = lines(text);
  y = 0;
  for (const auto& r : rules) {
    char at[64];
    std::snprintf(at, sizeof at, "LINE %s 0 %g 10 %g ", r.second, y, y);
    EXPECT_TRUE(hasprefix(d, at)) << at << "\n" << text;
    y += 10;
  }
}

}  // namespace

// A design placed inside a placed design is not lost: the sub-design
// calls it as the main design calls its own one-ups (CFF2, VDS1, DDES3),
// or, in DDES2, whose calls are the main design's only, it is written as
// part of the sub-design.
TEST_F(ExchangeWrite, NestedOneUpsAreCalledByTheirSubDesigns) {
  auto ln = [](float x1, float y1, float x2, float y2) {
    char b[200];
    std::snprintf(b, sizeof b, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", x1, y1, x2, y2);
    return std::string(b);
  };
  const std::string drawing =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n8\n0\n2\nINNER\n70\n0\n10\n0\n20\n0\n" + ln(0, 0, 10, 2) + "0\nENDBLK\n8\n0\n"
      "0\nBLOCK\n8\n0\n2\nOUTER\n70\n0\n10\n0\n20\n0\n" + ln(0, 0, 0, 20) +
      "0\nINSERT\n8\n0\n2\nINNER\n10\n5\n20\n5\n"
      "0\nENDBLK\n8\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n" + ln(0, 0, 50, 0) +
      "0\nINSERT\n8\n0\n2\nOUTER\n10\n100\n20\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const std::string source = path("N.DXF");
  std::ofstream(source, std::ios::binary) << drawing;
  ASSERT_NE(restoredesignfile(&doc_, source.c_str(), 1), 0);
  resetdocworksection(&doc_, &view_);
  // Each sub-design is written about its centre: OUTER's at (7.5, 10),
  // INNER's at (5, 1), which lies at (2.5, -4) in OUTER.
  ASSERT_EQ(run("SAVE '" + path("S.CF2") + "' CFF2"), "      ");
  const auto c = lines(readfile(path("S.CF2")));
  EXPECT_TRUE(has(c, "C,OUTER,107.5,10,0,1,1"));
  EXPECT_TRUE(has(c, "C,INNER,2.5,-4,0,1,1")) << readfile(path("S.CF2"));
  EXPECT_TRUE(has(c, "SUB,INNER"));
  EXPECT_TRUE(has(c, "L,2,1,-1,-5,-1,5,1,0,0"));
  ASSERT_EQ(run("SAVE '" + path("S.DS3") + "' DDES3"), "      ");
  const auto d3 = lines(readfile(path("S.DS3")));
  EXPECT_TRUE(has(d3, "INCLUDE DES2  -  2.5 -4 0 1 1")) << readfile(path("S.DS3"));
  EXPECT_TRUE(has(d3, "DESIGN DES2 I ? Y \\Plenor: INNER"));
  ASSERT_EQ(run("SAVE '" + path("S.DS2") + "' DDES2"), "      ");
  const auto d2 = lines(readfile(path("S.DS2")));
  EXPECT_TRUE(has(d2, "LINE -2.5 -5 7.5 -3 1 0.711 0 0")) << readfile(path("S.DS2"));
  EXPECT_FALSE(has(d2, "INNER"));
}
