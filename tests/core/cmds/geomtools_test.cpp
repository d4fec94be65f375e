// Geometry tools: the command-line runner, tool replays in the design,
// carried variables, side designs and the targets of tool layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "core/cmds/geomtools.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "core/ws/cmdlog.h"
#include "core/ws/rebuild.h"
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
    zdoc_tag tool{};
    zview_tag view{};
    iinitdoc_impl(&tool);
    iinitview_impl(&view);
    setcurdoc(&tool);
    setcurview(&view);
    newemptydoc(&tool, file);
    tool.unitscale = 1.0f;
    // The layers a rebuild empties and fills again.
    zitemtree* s = newtreenode();
    addsectionnode(s, "S", 100, tool.rootsection);
    for (const char* n : {"D", "U"}) {
      zitemtree* sub = newtreenode();
      addsectionnode(sub, n, n[0] == 'D' ? 100 : 200, s);
    }
    ienablerebuild(&tool, &view);
    clearmsg();
    for (const auto& [n, v] : texts) settextvarbyname(&tool, n.c_str(), v.c_str());
    for (const std::string& l : log) iaddundocmd(&tool, nullptr, kLogBlockOnly, l.c_str());
    tool.undo.stepopen = 0;
    tool.logvalid = 1;
    tool.parametric = 1;
    tool.logoptimised = 1;  // the log as written, commands that made nothing kept
    clearmsg();
    EXPECT_EQ(savedesignfile(&tool, file, 0), 1);
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&tool);
    setcurdoc(&doc_);
    setcurview(&view_);
    resetdocworksection(&doc_, &view_);
    clearmsg();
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

TEST_F(GeomTools, GeomToolStopsBeforeTheOutputLayers) {
  EXPECT_EQ(run("GEOMTOOL 'NONE.QRD'"), "UFANEX");
  savetool("PLAIN.QRD", {"FROM 0,0 TO 10,0"});
  EXPECT_EQ(run("GEOMTOOL 'PLAIN.QRD'"), "NOTIMP");
  EXPECT_EQ(item(100), nullptr);
  EXPECT_EQ(getcurdoc(), &doc_);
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

}  // namespace
