// Geometry tools: the command-line runner, tool replays in the design,
// carried variables, side designs and the targets of tool layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/cmds/geomtools.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "core/ws/cmdlog.h"
#include "core/ws/rebuild.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/runcommand.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class GeomTools : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    keep_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("geomtools_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
    CmdTest::TearDown();
  }
  // A tool file whose log holds the lines (one block each) and whose
  // variables are set by the given name/value pairs.
  void savetool(const char* file, const std::vector<std::string>& log,
                const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    savescratchdesign(file, 1.0f, [&](zdoc_tag& tool, zview_tag& view) {
      // The layers a rebuild empties and fills again.
      zitemtree* s = newtreenode();
      addsectionnode(s, "S", 100, tool.rootsection);
      for (const char* n : {"D", "U"}) {
        zitemtree* sub = newtreenode();
        addsectionnode(sub, n, n[0] == 'D' ? 100 : 200, s);
      }
      ienablerebuild(&tool, &view);
      clearmsg();
      // Variables are kept only by a loaded design. A tool is written in
      // millimetres unless the texts say otherwise.
      const int16_t loaded = tool.loaded;
      tool.loaded = 1;
      settextvarbyname(&tool, "UNI$", "MM");
      for (const auto& [n, v] : texts) settextvarbyname(&tool, n.c_str(), v.c_str());
      tool.loaded = loaded;
      for (const std::string& l : log) iaddundocmd_impl(&tool, nullptr, kLogBlockOnly, l.c_str());
      tool.undo.stepopen = 0;
      tool.logvalid = 1;
      tool.parametric = 1;
      tool.logoptimised = 1;  // the log as written, commands that made nothing kept
    });
  }
  // A design file without a log whose tree holds the given lines: (number,
  // rule, from, to) placed in the top section when number is below 1000,
  // else in ":S" numbered number - 1000.
  struct ztreeline {
    int number;
    int16_t rule;
    float x0, y0, x1, y1;
  };
  void savetree(const char* file, const std::vector<ztreeline>& lines) {
    savescratchdesign(file, 1.0f, [&](zdoc_tag& tool, zview_tag&) {
      zitemtree* s = newtreenode();
      addsectionnode(s, "S", 100, tool.rootsection);
      s = nullptr;
      finditembynum(tool.rootsection, 100, &s);
      for (const ztreeline& l : lines) {
        zlineitem* item = newlinexy(l.x0, l.y0, l.x1, l.y1);
        item->itemnum = static_cast<uint16_t>(l.number < 1000 ? l.number : l.number - 1000);
        item->typecode = l.rule;
        additemnode(&tool, item, l.number < 1000 ? tool.rootsection : s, nullptr);
      }
      tool.loaded = 1;
    });
  }
  void lines3(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(run(t), kOk) << t;
  }
  float real(const char* name, zdoc_tag* d = nullptr) {
    float v = -1.0f;
    zdoc_tag* keep = getcurdoc();
    setcurdoc(d != nullptr ? d : &doc_);
    getrealvarbyname(d != nullptr ? d : &doc_, name, &v);
    setcurdoc(keep);
    clearmsg();
    return v;
  }
  std::filesystem::path keep_, dir_;
};

TEST_F(GeomTools, CommandLinesRunAsTyped) {
  char code[7] = "      ";
  EXPECT_TRUE(runcmdline("FROM 0,0 TO 10,0", code));
  EXPECT_NE(item(100), nullptr);
  // A warning is no failure; a failure keeps its code.
  EXPECT_TRUE(runcmdline("PASTE 9 ITEMREF (5)", code));
  EXPECT_FALSE(runcmdline("PASTE 9", code));
  EXPECT_EQ(std::string(code, 6), "UIDMIS");
  EXPECT_FALSE(runcmdline(std::string(5000, 'A').c_str(), code));
  clearmsg();
  // A line that fills the whole command buffer still runs.
  std::string full = "FROM 0,0 TO 20,0";
  full.resize(kPendingTextSize, ' ');
  EXPECT_TRUE(runcmdline(full.c_str(), code)) << std::string(code, 6);
  EXPECT_NE(item(200), nullptr);
  clearmsg();
  // DSET lines are parsed only.
  EXPECT_TRUE(runcmdline("DSET DV = 5", code));
  EXPECT_FALSE(varexists(&doc_, "DV"));
  clearmsg();
}

TEST_F(GeomTools, ReplayInTheDesignPublishesTheRecordWhileItRuns) {
  savetool("TOOL.QRD", {"SET SEEN = &P.A", "FROM 0,0 TO 10,0"});
  ASSERT_EQ(definevarbyname(&doc_, "T."), 1);
  ASSERT_TRUE(setrealvarbyname(&doc_, "T.A", 7.0f));
  EXPECT_EQ(run("IGEOMTOOL 'TOOL.QRD'"), "UIDMIS");
  ASSERT_EQ(run("IGEOMTOOL 'TOOL.QRD' VARIABLE T."), kOk);
  EXPECT_FLOAT_EQ(real("SEEN"), 7.0f);
  EXPECT_NE(item(100), nullptr);
  EXPECT_FALSE(varexists(&doc_, "&P."));
  clearmsg();
}

TEST_F(GeomTools, ToolLogsNeverStartProgramsOrDeleteFiles) {
  savetool("DOTOOL.QRD", {"FROM 0,0 TO 10,0", "DO 'touch DID'", "FROM 0,5 TO 10,5"});
  EXPECT_EQ(run("IGEOMTOOL 'DOTOOL.QRD' VARIABLE T."), "UIDORP");
  EXPECT_FALSE(std::filesystem::exists("DID"));
  EXPECT_EQ(item(200), nullptr);  // the replay ends at the refused line
  std::ofstream("KEEP.QRD") << "x";
  savetool("UNTOOL.QRD", {"UNSAVE 'KEEP.QRD'"});
  EXPECT_EQ(run("IGEOMTOOL 'UNTOOL.QRD' VARIABLE T."), "UIUNRP");
  EXPECT_TRUE(std::filesystem::exists("KEEP.QRD"));
  EXPECT_FALSE(varexists(&doc_, "&P."));
  clearmsg();
}

TEST_F(GeomTools, InchToolInAMetricDesign) {
  doc_.unitscale = 1.0f;
  ASSERT_TRUE(setrealvarbyname(&doc_, "CAL", 2.54f));
  ASSERT_TRUE(setrealvarbyname(&doc_, "GRAIN", 1.0f));
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;  // as a tool read from its file
  // A tool without units counts as an inch tool.
  carrytoolvars(&doc_, &tool);
  EXPECT_NEAR(real("CAL", &tool), 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(real("GRAIN", &tool), 1.0f);
  freedoc(&tool);
  setcurdoc(&doc_);
}

TEST_F(GeomTools, InchToolDefaultsMoveToAMetricDesign) {
  doc_.unitscale = 1.0f;
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;  // no units: an inch tool
  setcurdoc(&tool);
  for (const char* r : {"STDV.", "STDV.M1.", "STDV.M1.V1.", "STDV.M1.V2.", "STDV.M1.V3.", "STDV.M1.V4."}) definevarbyname(&tool, r);
  setrealvarbyname(&tool, "STDV.NMEN", 1.0f);
  setrealvarbyname(&tool, "STDV.M1.NVAR", 4.0f);
  setrealvarbyname(&tool, "STDV.M1.NVVAR", 2.0f);
  struct {
    const char* var;
    float type;
    const char* form;
  } rows[] = {{"L", 0.0f, "2"}, {"N", 1.0f, "3"}, {"H", 0.0f, "1"}, {"U", 0.0f, "UNITS(5,0.2)+1"}};
  for (int j = 0; j < 4; ++j) {
    const std::string v = "STDV.M1.V" + std::to_string(j + 1) + ".";
    settextvarbyname(&tool, (v + "VAR$").c_str(), rows[j].var);
    setrealvarbyname(&tool, (v + "TYPE").c_str(), rows[j].type);
    settextvarbyname(&tool, (v + "FORM$").c_str(), rows[j].form);
    setrealvarbyname(&tool, rows[j].var, 0.0f);
  }
  clearmsg();
  converttooldefaults(&tool, &doc_);
  // A length default in inches becomes millimetres; a count stays as it was.
  EXPECT_NEAR(real("L", &tool), 50.8f, 1e-3f);
  EXPECT_FLOAT_EQ(real("N", &tool), 0.0f);
  char form[64] = {0};
  setcurdoc(&tool);
  ASSERT_NE(gettextvarbyname(&tool, "STDV.M1.V2.FORM$", form, 63), 0);
  EXPECT_STREQ(form, "3");
  // A formula that already chooses by unit is left as written.
  ASSERT_NE(gettextvarbyname(&tool, "STDV.M1.V4.FORM$", form, 63), 0);
  EXPECT_STREQ(form, "UNITS(5,0.2)+1");
  // A design of the tool's own units changes nothing.
  setrealvarbyname(&tool, "L", 1.0f);
  doc_.unitscale = 25.4f;
  converttooldefaults(&tool, &doc_);
  EXPECT_FLOAT_EQ(real("L", &tool), 1.0f);

  // The values of the variable beyond the shown ones leave the record.
  setcurdoc(&doc_);
  for (const char* n : {"T.", "T.UGT."}) definevarbyname(&doc_, n);
  for (const char* n : {"T.UGT.L", "T.UGT.N", "T.UGT.H"}) setrealvarbyname(&doc_, n, 1.0f);
  dropunshownvalues(&tool, &doc_, "T.UGT.");
  setcurdoc(&doc_);
  EXPECT_TRUE(varexists(&doc_, "T.UGT.L"));
  EXPECT_TRUE(varexists(&doc_, "T.UGT.N"));
  EXPECT_FALSE(varexists(&doc_, "T.UGT.H"));
  // A menu that does not say how many it shows shows them all: nothing goes.
  setcurdoc(&tool);
  deletevarbyname(&tool, "STDV.M1.NVVAR");
  setcurdoc(&doc_);
  setrealvarbyname(&doc_, "T.UGT.H", 1.0f);
  dropunshownvalues(&tool, &doc_, "T.UGT.");
  setcurdoc(&doc_);
  EXPECT_TRUE(varexists(&doc_, "T.UGT.L"));
  EXPECT_TRUE(varexists(&doc_, "T.UGT.H"));
  clearmsg();
  freedoc(&tool);
  setcurdoc(&doc_);
}

// Line items below a node, as (x from, x to) with x from <= x to.
std::vector<std::pair<float, float>> linesbelow(zitemtree* n) {
  std::vector<std::pair<float, float>> out;
  std::function<void(zitemtree*)> walk = [&](zitemtree* m) {
    if (m == nullptr) return;
    if (m->kind == TREE_LEAF) {
      if (m->item != nullptr && m->item->type == ITEM_LINE) {
        const auto* l = reinterpret_cast<const zlineitem*>(m->item);
        out.emplace_back(std::min(l->geom.startx, l->geom.endx), std::max(l->geom.startx, l->geom.endx));
      }
      return;
    }
    walk(m->left);
    walk(m->right);
  };
  walk(n);
  return out;
}

TEST_F(GeomTools, GeomToolPlacesTheRebuiltToolAsOneGroup) {
  EXPECT_EQ(run("GEOMTOOL 'NONE.QRD'"), "UFANEX");
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD'"), kOk);
  EXPECT_EQ(getcurdoc(), &doc_);
  zitemtree* g = nullptr;
  finditembynum(doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection, 100, &g);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(std::string(g->header->name, 3), "GT1");
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(linesbelow(g), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  // The tool's own output layers stay with the tool.
  zitemtree* out = nullptr;
  finditembynum(doc_.rootsection, 29200, &out);
  EXPECT_EQ(out, nullptr);
  clearmsg();
}

// An inch tool builds in inches whatever the design's units.
TEST_F(GeomTools, ToolsRebuildInTheirOwnUnits) {
  savetool("INCH.QRD", {"FROM 0,0 TO 1,0"}, {{"UNI$", "INCH"}});
  savetool("MM.QRD", {"FROM 0,0 TO 1,0"});
  ASSERT_EQ(run("GEOMTOOL 'MM.QRD'"), kOk);
  ASSERT_EQ(run("GEOMTOOL 'INCH.QRD'"), kOk);
  zitemtree* work = doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection;
  zitemtree* mm = nullptr;
  zitemtree* inch = nullptr;
  finditembynum(work, 100, &mm);
  finditembynum(work, 200, &inch);
  ASSERT_NE(mm, nullptr);
  ASSERT_NE(inch, nullptr);
  EXPECT_EQ(linesbelow(mm), (std::vector<std::pair<float, float>>{{0.0f, 1.0f}}));
  EXPECT_EQ(linesbelow(inch), (std::vector<std::pair<float, float>>{{0.0f, 25.4f}}));
  clearmsg();
}

TEST_F(GeomTools, GeomToolOptionsAndTheirFailures) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  savetool("LAYERED.QRD", {"OLD S", "FROM 0,0 TO 10,0"});
  lines3({"FROM 0,0 TO 10,0"});
  struct {
    const char* command;
    const char* code;
  } rows[] = {
      {"GEOMTOOL", "UIDMIS"},
      {"GEOMTOOL 'PLAIN.QRD' SELECTION (900)", "UILINV"},
      {"GEOMTOOL 'PLAIN.QRD' SELECTION (100)", kOk},
      {"GEOMTOOL 'LAYERED.QRD' LAYERS", kOk},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(run(r.command), r.code) << r.command;
    EXPECT_EQ(getcurdoc(), &doc_) << r.command;
  }
  zitemtree* top = doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection;
  // The selection's design only answers the tool's prompts: one group came.
  zitemtree* g = nullptr;
  finditembynum(top, 200, &g);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(std::string(g->header->name, 3), "GT2");
  EXPECT_EQ(linesbelow(g), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  // The layered tool's line came layer by layer: the design's own line,
  // the selection run's and that one.
  EXPECT_EQ(linesbelow(doc_.rootsection).size(), 3u);
  // With DELete the new group is checked against the design it lies in:
  // it never counts as covered by itself.
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' DELETE"), kOk);
  zitemtree* last = nullptr;
  finditembynum(top, lastitemnum(top), &last);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last->header, nullptr);
  EXPECT_EQ(last->header->classcode, 1000);
  EXPECT_EQ(linesbelow(last).size(), 1u);
}

// Without a reference the tool needs the view's current position.
TEST_F(GeomTools, WithoutACurrentPositionOnlyAReferencePlaces) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  for (const char* command : {"GEOMTOOL 'PLAIN.QRD'", "IGEOMTOOL 'PLAIN.QRD' VARIABLE T."}) {
    view_.numberingon = 0;
    EXPECT_EQ(run(command), "UILCUR") << command;
  }
  EXPECT_TRUE(linesbelow(doc_.rootsection).empty());
}

// Line items below a node as their heights, in tree order.
std::vector<float> heightsbelow(zitemtree* n) {
  std::vector<float> out;
  std::function<void(zitemtree*)> walk = [&](zitemtree* m) {
    if (m == nullptr) return;
    if (m->kind == TREE_LEAF) {
      if (m->item != nullptr && m->item->type == ITEM_LINE) out.push_back(asline(m->item)->geom.starty);
      return;
    }
    walk(m->left);
    walk(m->right);
  };
  walk(n);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(GeomTools, DeleteRemovesWhatTheToolCovers) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  savetool("HIGH.QRD", {"FROM 0,9 TO 10,9"});
  // A line the tool's line lies on, one it covers in part and one apart;
  // without DELete a covered line stays.
  lines3({"FROM 0,0 TO 10,0", "FROM 5,0 TO 20,0", "FROM 0,5 TO 10,5", "FROM 0,9 TO 10,9"});
  ASSERT_EQ(run("GEOMTOOL 'HIGH.QRD'"), kOk);
  std::vector<float> h = heightsbelow(doc_.rootsection);
  EXPECT_EQ(std::count(h.begin(), h.end(), 9.0f), 2);
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' DELETE"), kOk);
  zitemtree* top = doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection;
  zitemtree* g = node(lastitemnum(top), top);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(linesbelow(g), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  // Outside the group: the covered line went, the other was cut back to
  // where the tool ends, the one apart stayed.
  EXPECT_EQ(item(100), nullptr);
  ASSERT_NE(geom(200), nullptr);
  EXPECT_NEAR(std::min(geom(200)->startx, geom(200)->endx), 10.0f, 1e-4f);
  EXPECT_NEAR(std::max(geom(200)->startx, geom(200)->endx), 20.0f, 1e-4f);
  ASSERT_NE(geom(300), nullptr);
  EXPECT_FLOAT_EQ(geom(300)->starty, 5.0f);
  // The earlier group and the line it lies on are apart from this tool.
  h = heightsbelow(doc_.rootsection);
  EXPECT_EQ(h, (std::vector<float>{0.0f, 0.0f, 5.0f, 9.0f, 9.0f}));
  clearmsg();
}

TEST_F(GeomTools, WhatDeleteRemovedComesBackWithUndo) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  lines3({"FROM 0,0 TO 10,0", "FROM 5,0 TO 20,0"});
  ASSERT_EQ(run("ENDUNDO"), kOk);
  ASSERT_EQ(run("BEGINUNDO"), kOk);
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' DELETE"), kOk);
  ASSERT_EQ(run("ENDUNDO"), kOk);
  EXPECT_EQ(item(100), nullptr);
  ASSERT_NE(geom(200), nullptr);
  EXPECT_NEAR(std::min(geom(200)->startx, geom(200)->endx), 10.0f, 1e-4f);
  ASSERT_NE(node(300), nullptr);
  ASSERT_EQ(run("UNDO"), kOk);
  // The covered lines whole again, the group gone.
  ASSERT_NE(geom(100), nullptr);
  ASSERT_NE(geom(200), nullptr);
  EXPECT_FLOAT_EQ(std::min(geom(200)->startx, geom(200)->endx), 5.0f);
  EXPECT_EQ(node(300), nullptr);
  clearundoredo(&doc_);
  clearmsg();
}

TEST_F(GeomTools, LayersWithAReferenceLeaveAnEmptyGroupThereThatUndoTakesBack) {
  savetool("LAYERED.QRD", {"OLD S", "FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("ENDUNDO"), kOk);
  ASSERT_EQ(run("BEGINUNDO"), kOk);
  ASSERT_EQ(run("GEOMTOOL 'LAYERED.QRD' LAYERS ITEMREF (5)"), kOk);
  ASSERT_EQ(run("ENDUNDO"), kOk);
  zitemtree* g = node(500);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(std::string(g->header->name, 4), "GT5 ");
  EXPECT_TRUE(linesbelow(g).empty()) << "the layers went to their own sections";
  EXPECT_EQ(linesbelow(doc_.rootsection), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_EQ(node(500), nullptr);
  EXPECT_TRUE(linesbelow(doc_.rootsection).empty());
  // A reference that names no place: nothing is placed.
  EXPECT_NE(run("GEOMTOOL 'LAYERED.QRD' LAYERS ITEMREF (900)"), kOk);
  EXPECT_TRUE(linesbelow(doc_.rootsection).empty());
  clearundoredo(&doc_);
  clearmsg();
}

TEST_F(GeomTools, LayersWithAReferenceInStrippingModeFileTheComponentGroup) {
  savetool("LAYERED.QRD", {"OLD S", "FROM 0,0 TO 10,0"});
  doc_.docmode = 3;
  ASSERT_EQ(run("GEOMTOOL 'LAYERED.QRD' LAYERS ITEMREF (5) GROUP"), kOk);
  zitemtree* g = findsection(&doc_, doc_.rootsection, "MSTRIP:STRIPOUT:GUL:GT1");
  clearmsg();
  ASSERT_NE(g, nullptr) << "the stripping service makes the target group";
  EXPECT_EQ(g->header->classcode, 701);
  char name[64] = {0};
  ASSERT_NE(gettextvarbyname(&doc_, "STCOM.C1.W$", name, 63), 0);
  EXPECT_STREQ(name, "LAYERED");
  EXPECT_TRUE(linesbelow(g).empty()) << "the layers went to their own sections";
  EXPECT_EQ(linesbelow(doc_.rootsection), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  doc_.docmode = 1;
  clearundoredo(&doc_);
  clearmsg();
}

TEST_F(GeomTools, FileTakesTheItemsOfTheTemporaryDesign) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  char temp[260];
  ASSERT_EQ(igettempname_impl(temp), 1);
  std::filesystem::remove(temp);
  // Without the temporary design nothing is placed and the tool's own
  // rebuild is undone.
  EXPECT_EQ(run("GEOMTOOL 'PLAIN.QRD' FILE X"), "UFANEX");
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_TRUE(linesbelow(doc_.rootsection).empty());
  savetree(temp, {{100, 0, 0, 20, 10, 20}, {200, 0, 0, 30, 10, 30}});
  // The whole temporary design, then the tool's commands on top of it.
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' FILE X"), kOk);
  zitemtree* g = node(100);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(heightsbelow(g), (std::vector<float>{0.0f, 20.0f, 30.0f}));
  // With SELection only the items it names (here of the temporary design;
  // in the design (1) is the group just placed).
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' FILE X SELECTION (1)"), kOk);
  g = node(200);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(heightsbelow(g), (std::vector<float>{0.0f, 20.0f}));
  // A tool without a log is the temporary design's items alone.
  savetree("FIXED.QRD", {{100, 0, 0, 50, 10, 50}});
  ASSERT_EQ(run("GEOMTOOL 'FIXED.QRD' FILE X SELECTION (2)"), kOk);
  g = node(300);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(heightsbelow(g), (std::vector<float>{30.0f}));
  std::filesystem::remove(temp);
  clearmsg();
}

TEST_F(GeomTools, GroupedToolsAndStrippingComponents) {
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  // In a design GROUP changes nothing: the group at the reference.
  ASSERT_EQ(run("GEOMTOOL 'PLAIN.QRD' ITEMREF (5) GROUP"), kOk);
  zitemtree* g = node(500);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->header, nullptr);
  EXPECT_EQ(std::string(g->header->name, 4), "GT5 ");
  EXPECT_EQ(linesbelow(g), (std::vector<std::pair<float, float>>{{0.0f, 10.0f}}));
  EXPECT_FALSE(varexists(&doc_, "STCOM.C1.W$"));
  clearmsg();

  // A manufacturing document whose die outline steps down to the right:
  // stretches of 120, 120.01 and 120.05 between the steps.
  doc_.docmode = 3;
  auto section = [&](zitemtree* parent, const char* name, int number) {
    addsectionnode(newtreenode(), name, number, parent);
    zitemtree* made = nullptr;
    finditembynum(parent, number, &made);
    return made;
  };
  zitemtree* fs = section(doc_.rootsection, "FSTRIP", 600);
  zitemtree* fixed = section(section(section(fs, "STRIPOUT", 100), "DIE", 100), "FIXED", 300);
  const float p[][2] = {{0, 200},      {0, 40},       {120, 40},     {120, 30},      {240.01f, 30}, {240.01f, 20},
                        {360.06f, 20}, {360.06f, 10}, {410.06f, 10}, {410.06f, 200}, {0, 200}};
  for (int k = 0; k + 1 < static_cast<int>(sizeof p / sizeof p[0]); ++k) {
    zlineitem* l = newlinexy(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
    l->itemnum = static_cast<uint16_t>(100 + 10 * k);
    l->typecode = 175;
    additemnode(&doc_, l, fixed, nullptr);
  }
  section(findsection(&doc_, doc_.rootsection, "FSTRIP"), "STRIPIN", 200);
  // The component: a footprint (rule type 190) across the first stretch.
  savetree("PUSHER.QRD", {{1100, 190, 55, 38, 65, 38},
                          {1110, 190, 65, 38, 65, 48},
                          {1120, 190, 65, 48, 55, 48},
                          {1130, 190, 55, 48, 55, 38}});
  auto gul = [&]() { return findsection(&doc_, doc_.rootsection, "MSTRIP:STRIPOUT:GUL"); };
  auto children = [&]() {
    std::vector<std::string> out;
    zitemtree* s = gul();
    if (s == nullptr) return out;
    for (int k = nextitemnum(s, 0, nullptr); k <= 30000; k = nextitemnum(s, k + 1, nullptr)) {
      zitemtree* n = node(k, s);
      if (n != nullptr && n->header != nullptr) {
        std::string name(n->header->name, 10);
        out.push_back(name.substr(0, name.find(' ')) + "/" + std::to_string(n->header->classcode));
      }
    }
    return out;
  };
  // Without REPrint one component, filed under its tool's name.
  ASSERT_EQ(run("GEOMTOOL 'PUSHER.QRD' ITEMREF (1) GROUP"), kOk);
  EXPECT_EQ(children(), (std::vector<std::string>{"GT1/701"}));
  char name[64] = {0};
  ASSERT_NE(gettextvarbyname(&doc_, "STCOM.C1.W$", name, 63), 0);
  EXPECT_STREQ(name, "PUSHER");
  zitemtree* first = findsection(&doc_, doc_.rootsection, "MSTRIP:STRIPOUT:GUL:GT1");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->extent.xmin, 55.0f, 0.01f);
  // REPrint 1 repeats it once more along the congruent stretch; the same
  // file keeps its class.
  ASSERT_EQ(run("GEOMTOOL 'PUSHER.QRD' ITEMREF (1) GROUP REPRINT 1"), kOk);
  EXPECT_EQ(children(), (std::vector<std::string>{"GT1/701", "GT2/701", "GT3/701"}));
  zitemtree* copy = findsection(&doc_, doc_.rootsection, "MSTRIP:STRIPOUT:GUL:GT3");
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->extent.xmin, 175.0f, 0.01f);
  // REPrint 0 repeats nothing; REPrint without a value does (its count
  // is 3, the mirrored places tried as well).
  ASSERT_EQ(run("GEOMTOOL 'PUSHER.QRD' ITEMREF (1) GROUP REPRINT 0"), kOk);
  EXPECT_EQ(children().size(), 4u);
  ASSERT_EQ(run("GEOMTOOL 'PUSHER.QRD' ITEMREF (1) GROUP REPRINT"), kOk);
  EXPECT_EQ(children().size(), 6u);
  // A failed rebuild makes no component.
  savetool("BAD.QRD", {"PASTE 9"});
  EXPECT_EQ(run("GEOMTOOL 'BAD.QRD' ITEMREF (1) GROUP REPRINT"), "UIDMIS");
  EXPECT_EQ(children().size(), 6u);
  doc_.docmode = 1;
  clearmsg();
}

TEST_F(GeomTools, SideDesignsOpenRebuildAndClose) {
  zsidedesign side{};
  EXPECT_EQ(opensidedesign("MISSING.QRD", &side), 0);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(getcurview(), &view_);
  savetool("SIDE.QRD", {"FROM 0,0 TO 10,0"}, {{"UNI$", "INCH"}});
  ASSERT_EQ(opensidedesign("SIDE.QRD", &side), 1);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_FLOAT_EQ(side.doc->unitscale, 25.4f);
  zitem* lines = rebuildsidewithlength(&side, 1, 50.8f);
  EXPECT_FLOAT_EQ(real("L", side.doc), 2.0f);
  EXPECT_NE(lines, nullptr);
  idelitemlist_impl(&lines);
  // The rebuild logs what it replayed: the next rebuild finds it again.
  for (float length : {25.4f, 76.2f}) {
    lines = rebuildsidewithlength(&side, 1, length);
    EXPECT_NE(lines, nullptr) << length;
    EXPECT_FLOAT_EQ(real("L", side.doc), length / 25.4f);
    idelitemlist_impl(&lines);
  }
  EXPECT_EQ(getcurdoc(), &doc_);
  closesidedesign(&side);
  EXPECT_EQ(side.doc, nullptr);
  EXPECT_EQ(getcurview(), &view_);
}

TEST_F(GeomTools, TemporaryNamesLieInAPrivateFolder) {
  char name[260];
  ASSERT_EQ(igettempname_impl(name), 1);
  const std::string path = name;
  const std::string folder = path.substr(0, path.rfind('/'));
  EXPECT_NE(path.find("/~DGEOM" + std::to_string(getpid() % 100000)), std::string::npos);
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder opened to others is not used again.
  chmod(folder.c_str(), 0755);
  char again[260];
  ASSERT_EQ(igettempname_impl(again), 1);
  const std::string second = std::string(again).substr(0, std::string(again).rfind('/'));
  EXPECT_NE(second, folder);
  rmdir(folder.c_str());
  rmdir(second.c_str());
}

TEST_F(GeomTools, ToolLayersFindTheirSections) {
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;
  setcurdoc(&tool);
  ASSERT_TRUE(settextvarbyname(&tool, "O1N$", "NOTES"));
  ASSERT_TRUE(settextvarbyname(&tool, "O2N$", "DIE"));

  zitemtree* layers[3];
  const char* names[3] = {"S", "O1", "O2"};
  for (int i = 0; i < 3; ++i) addsectionnode(newtreenode(), names[i], 100 * (i + 1), tool.rootsection);
  // Found once all are in: nodes move while their parent grows.
  for (int i = 0; i < 3; ++i) finditembynum(tool.rootsection, 100 * (i + 1), &layers[i]);
  setcurdoc(&doc_);
  resetdocworksection(&doc_, &view_);
  lines3({"NEW S", "NEW O1", "NEW O2", "NEW DIE", "OLD :"});
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 2.0f));
  ASSERT_TRUE(settextvarbyname(&doc_, "O2N$", "NOTES"));
  std::string name;
  EXPECT_EQ(tooltargetsection(&doc_, &tool, layers[0], &name), nullptr);  // not a design document
  doc_.docmode = 1;
  zitemtree* s = tooltargetsection(&doc_, &tool, layers[0], &name);
  EXPECT_EQ(name, "MAIN");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->header->name, 2), "S ");
  s = tooltargetsection(&doc_, &tool, layers[1], &name);
  EXPECT_EQ(name, "NOTES");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->header->name, 3), "O2 ");
  EXPECT_EQ(tooltargetsection(&doc_, &tool, layers[2], &name), nullptr);
  // A manufacturing document's fixed layer gets its missing GEOM section.
  doc_.docmode = 3;
  s = tooltargetsection(&doc_, &tool, layers[2], &name);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->header->name, 5), "GEOM ");
  EXPECT_EQ(tooltargetsection(&doc_, &tool, layers[2], &name), s);
  doc_.docmode = 1;
  freedoc(&tool);
  setcurdoc(&doc_);
}

TEST_F(GeomTools, ToolLayerTargetsAndHolders) {
  EXPECT_EQ(toolmfglayerpath("DIE"), ":DIE:GEOM");
  EXPECT_EQ(toolmfglayerpath("FSTRIP"), ":FSTRIP:STRIPOUT:DIE:GEOM");
  EXPECT_EQ(toolmfglayerpath("die"), "");
  zitemtree* target = doc_.rootsection;
  zitemtree* h = toolholder(&doc_, target);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->firstnum, 15000);
  EXPECT_EQ(std::string(h->header->name, 3), "U1 ");
  EXPECT_EQ(toolholder(&doc_, target), h);  // not full: used again
  zitemtree* g = newtreenode();
  addsectionnode(g, "GT", 29500, h);
  zitemtree* next = toolholder(&doc_, target);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->firstnum, 15100);
}

TEST_F(GeomTools, ToolLayersArePlacedLayerByLayer) {
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;
  setcurdoc(&tool);
  ASSERT_TRUE(settextvarbyname(&tool, "O1N$", "NOTES"));
  struct {
    const char* name;
    int number, classcode;
  } rows[] = {{"S", 100, 0}, {"O1", 200, 0}, {"PASTE", 300, 99}};
  for (const auto& r : rows) {
    zitemtree* s = newtreenode();
    addsectionnode(s, r.name, r.number, tool.rootsection);
  }
  auto layer = [&](int n) {
    zitemtree* l = nullptr;
    finditembynum(tool.rootsection, n, &l);
    return l;
  };
  for (const auto& r : rows) layer(r.number)->header->classcode = static_cast<int16_t>(r.classcode);
  auto line = [&](zitemtree* in, int number, int code, float y) {
    zlineitem* l = newlinexy(0.0f, y, 10.0f, y);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = static_cast<int16_t>(code);
    additemnode(&tool, l, in, nullptr);
  };
  line(layer(100), 100, 0, 0.0f);
  line(layer(100), 200, 214, 5.0f);
  line(layer(200), 100, 0, 9.0f);
  line(layer(200), 900, 0, 7.0f);
  line(layer(300), 100, 0, 9.0f);
  zitem* merge = toolmergelines(&tool);
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->next, nullptr);
  idelitemlist_impl(&merge);

  setcurdoc(&doc_);
  resetdocworksection(&doc_, &view_);
  doc_.docmode = 1;
  lines3({"NEW S", "NEW U", "OLD :"});
  std::vector<zitemtree*> layers;
  int locked = -1;
  EXPECT_EQ(listtoollayers(&doc_, &tool, false, &layers, &locked), 2);  // never the paste buffer
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(listtoollayers(&doc_, &tool, true, &layers, &locked), 0);  // pull-down: class 25 only

  ztransform_tag t = identitytrans;
  t.tx = 100.0f;
  zitemtree* g = placetoollayer(&doc_, &tool, layer(100), &t);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(std::string(g->header->name, 4), "GT1 ");
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(std::string(g->header->parentnode->header->name, 3), "U1 ");
  // The merge line lies in the layer itself and left the tool.
  zitemtree* s = nullptr;
  finditembynum(doc_.rootsection, 100, &s);
  ASSERT_NE(s, nullptr);
  int merged = 0;
  for (int k = nextitemnum(s, 0, nullptr); k <= 30000; k = nextitemnum(s, k + 1, nullptr)) {
    zitemtree* n = nullptr;
    finditembynum(s, k, &n);
    if (n != nullptr && n->kind == TREE_LEAF && ashdr(n->item)->typecode == 214) {
      ++merged;
      EXPECT_FLOAT_EQ(asline(n->item)->geom.startx, 100.0f);
    }
  }
  EXPECT_EQ(merged, 1);
  zitem* left = toolmergelines(&tool);
  EXPECT_EQ(left, nullptr);
  idelitemlist_impl(&left);
  // A layer named like no overlay makes the next overlay of that name.
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 4.0f));
  g = placetoollayer(&doc_, &tool, layer(200), &t);
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(real("ZNOL"), 5.0f);
  // The group's items are numbered afresh in their order.
  zitemtree* second = nullptr;
  finditembynum(g, 200, &second);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->kind, TREE_LEAF);
  EXPECT_FLOAT_EQ(asline(second->item)->geom.starty, 7.0f);
  EXPECT_EQ(lastitemnum(g), 200);
  EXPECT_EQ(g->header->classcode, 1000);
  char name[32] = {0};
  setcurdoc(&doc_);
  ASSERT_NE(gettextvarbyname(&doc_, "O5N$", name, 31), 0);
  EXPECT_STREQ(name, "NOTES");
  // Once locked, that overlay counts as locked for the listing.
  doc_.overlaylocks[5] = 1;
  EXPECT_EQ(listtoollayers(&doc_, &tool, false, &layers, &locked), 2);
  EXPECT_EQ(locked, 1);
  // In a layout an overlay's flag stands after the fixed layers' flags.
  doc_.overlaylocks[5] = 0;
  doc_.docmode = 3;
  lines3({"NEW L1O1", "OLD :"});
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 1.0f));
  definevarbyname(&doc_, "OLAY.");
  definevarbyname(&doc_, "OLAY.SHT1.");
  definevarbyname(&doc_, "OLAY.SHT1.O1.");
  ASSERT_TRUE(settextvarbyname(&doc_, "OLAY.SHT1.O1.NAME$", "NOTES"));
  doc_.overlaylocks[1] = 1;
  EXPECT_EQ(listtoollayers(&doc_, &tool, false, &layers, &locked), 2);
  EXPECT_EQ(locked, 0);
  doc_.overlaylocks[1] = 0;
  doc_.overlaylocks[22] = 1;
  EXPECT_EQ(listtoollayers(&doc_, &tool, false, &layers, &locked), 2);
  EXPECT_EQ(locked, 1);
  doc_.overlaylocks[22] = 0;
  doc_.docmode = 1;
  clearmsg();
  freedoc(&tool);
  setcurdoc(&doc_);
}

// Every merge line a layer gives up reaches the target, whatever the class
// of the sub-section it stood in.
TEST_F(GeomTools, PlacedLayerMergesAllItsMergeLines) {
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;
  setcurdoc(&tool);
  ASSERT_TRUE(settextvarbyname(&tool, "O1N$", "NOTES"));
  addsectionnode(newtreenode(), "O1", 100, tool.rootsection);
  zitemtree* layer = nullptr;
  finditembynum(tool.rootsection, 100, &layer);
  ASSERT_NE(layer, nullptr);
  addsectionnode(newtreenode(), "K", 200, layer);
  zitemtree* inner = nullptr;
  finditembynum(layer, 200, &inner);
  ASSERT_NE(inner, nullptr);
  inner->header->classcode = 11;
  for (int code : {0, 214}) {
    zlineitem* l = newlinexy(0.0f, 3.0f * code, 10.0f, 3.0f * code);
    l->itemnum = static_cast<uint16_t>(code == 0 ? 100 : 200);
    l->typecode = static_cast<int16_t>(code);
    additemnode(&tool, l, code == 0 ? layer : inner, nullptr);
  }
  setcurdoc(&doc_);
  resetdocworksection(&doc_, &view_);
  doc_.docmode = 1;
  lines3({"NEW S", "OLD :", "NEW O1", "OLD :"});
  ASSERT_TRUE(setrealvarbyname(&doc_, "ZNOL", 1.0f));
  ASSERT_TRUE(settextvarbyname(&doc_, "O1N$", "NOTES"));
  zitemtree* g = placetoollayer(&doc_, &tool, layer, &identitytrans);
  ASSERT_NE(g, nullptr);
  zitemtree* overlay = nullptr;
  finditembynum(doc_.rootsection, 200, &overlay);
  ASSERT_NE(overlay, nullptr);
  int merged = 0;
  for (int k = nextitemnum(overlay, 0, nullptr); k <= 30000; k = nextitemnum(overlay, k + 1, nullptr)) {
    zitemtree* n = nullptr;
    finditembynum(overlay, k, &n);
    if (n != nullptr && n->kind == TREE_LEAF && ashdr(n->item)->typecode == 214) ++merged;
  }
  EXPECT_EQ(merged, 1);
  clearmsg();
  freedoc(&tool);
  setcurdoc(&doc_);
}

// Placed whole, a tool keeps the merge lines it does not merge: one in a
// section of a class that carries no geometry stays in the placed group.
// The merged one lands in the very section the group goes to, and the group
// takes the next number after it.
TEST_F(GeomTools, UnmergedMergeLinesStayWithTheTool) {
  zdoc_tag tool{};
  iinitdoc_impl(&tool);
  newemptydoc(&tool, "");
  tool.loaded = 1;
  setcurdoc(&tool);
  addsectionnode(newtreenode(), "S", 100, tool.rootsection);
  zitemtree* layer = nullptr;
  finditembynum(tool.rootsection, 100, &layer);
  ASSERT_NE(layer, nullptr);
  addsectionnode(newtreenode(), "K", 200, layer);
  zitemtree* inner = nullptr;
  finditembynum(layer, 200, &inner);
  ASSERT_NE(inner, nullptr);
  inner->header->classcode = 11;
  zlineitem* l = newlinexy(0.0f, 0.0f, 10.0f, 0.0f);
  l->itemnum = 100;
  l->typecode = 214;
  additemnode(&tool, l, inner, nullptr);
  zlineitem* merged = newlinexy(0.0f, 5.0f, 10.0f, 5.0f);
  merged->itemnum = 100;
  merged->typecode = 214;
  additemnode(&tool, merged, layer, nullptr);
  setcurdoc(&doc_);
  resetdocworksection(&doc_, &view_);
  zitem* copies = toolmergelines(&tool);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->next, nullptr);
  idelitemlist_impl(&copies);
  zitemtree* work = doc_.workenv.node != nullptr ? doc_.workenv.node : doc_.rootsection;
  clearmsg();
  zitemtree* g = placetoolwhole(&doc_, &tool, work, &identitytrans);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(linesbelow(g).size(), 1u);
  clearmsg();
  freedoc(&tool);
  setcurdoc(&doc_);
}

TEST_F(GeomTools, SideLayersCarryTheirFoldMarkers) {
  lines3({"NEW S", "FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5", "OLD :", "NEW O1", "FROM 0,9 TO 10,9", "OLD :"});
  zitemtree* s = nullptr;
  finditembynum(doc_.rootsection, 100, &s);
  ASSERT_NE(s, nullptr);
  zitemtree* fold = nullptr;
  finditembynum(s, 200, &fold);
  ASSERT_NE(fold, nullptr);
  ashdr(fold->item)->typecode = 2;
  zitemtree* o1 = nullptr;
  finditembynum(doc_.rootsection, 200, &o1);
  ASSERT_NE(o1, nullptr);
  o1->header->classcode = 5;  // not a design layer: no lines
  ASSERT_EQ(definevarbyname(&doc_, "FOLDA."), 1);
  ASSERT_TRUE(settextvarbyname(&doc_, "FOLDA.I1$", "(S,2.00)"));
  ASSERT_TRUE(setrealvarbyname(&doc_, "FOLDA.A1", 90.0f));
  zitem* lines[2] = {nullptr, nullptr};
  zitem* markers[2] = {nullptr, nullptr};
  EXPECT_EQ(sidelineswithfolds(2, &doc_, lines, markers), 2);
  ASSERT_NE(lines[0], nullptr);
  ASSERT_NE(lines[0]->next, nullptr);
  EXPECT_EQ(lines[1], nullptr);
  ASSERT_NE(markers[0], nullptr);
  ASSERT_EQ(markers[0]->type, ITEM_TEXT);
  EXPECT_EQ(markers[0]->next, nullptr);
  char text[64] = {0};
  copylongtext(astext(markers[0])->text, text, 63);
  EXPECT_STREQ(text, "(S,2.00)");
  std::memset(text, 0, sizeof text);
  copylongtext(astext(markers[0])->calctext, text, 63);
  EXPECT_STREQ(text, "90");
  EXPECT_FLOAT_EQ(astext(markers[0])->cell.anchorx, 5.0f);
  EXPECT_FLOAT_EQ(astext(markers[0])->cell.anchory, 5.0f);
  // The markers are reused when the lists come back.
  zitem* first = markers[0];
  EXPECT_EQ(sidelineswithfolds(1, &doc_, lines, markers), 1);
  EXPECT_EQ(markers[0], first);
  EXPECT_EQ(markers[0]->next, nullptr);
  for (zitem*& l : lines) idelitemlist_impl(&l);
  for (zitem*& m : markers) idelitemlist_impl(&m);

  // Rebuilt with a length: the value over the side design's unit scale.
  savetool("SIDEV.QRD", {"FROM 0,0 TO 10,0"}, {{"UNI$", "INCH"}});
  // The side document's undo step is open afterwards exactly when it was
  // before.
  for (uint8_t open : {0, 1}) {
    zsidedesign side{};
    ASSERT_EQ(opensidedesign("SIDEV.QRD", &side), 1);
    zitem* out[1] = {nullptr};
    side.doc->undo.stepopen = open;
    EXPECT_EQ(rebuildsidewithvars(&doc_, &view_, side.doc, "L", "", 50.8f, 0.0f, 1, 0, out, nullptr), 1);
    EXPECT_FLOAT_EQ(real("L", side.doc), 2.0f);
    EXPECT_NE(side.doc->undo.undolist, nullptr);
    EXPECT_EQ(side.doc->undo.stepopen, open);
    EXPECT_EQ(getcurdoc(), &doc_);
    EXPECT_EQ(getcurview(), &view_);
    idelitemlist_impl(&out[0]);
    closesidedesign(&side);
  }
}

}  // namespace
