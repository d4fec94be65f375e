// Worksheets opened as scratch documents: rebuilt at a length and given the
// rule types of the document they are placed in.
#include "core/cmds/worksheetdocs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/lang/varstore.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "tests/core/cmds/cmdfixture.h"
#include "tests/core/cmds/ruledesignfile.h"

namespace {

class WorksheetDocs : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    doc_.unitscale = 1.0f;
    dir_ = std::filesystem::path(::testing::TempDir()) / ("worksheetdocs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    CmdTest::TearDown();
  }
  // A design drawn from its "L" whose own rule-type table counts 5 types.
  zdoc_tag* openstretching() {
    zruledesignvars vars;
    vars.records = {"TYPES."};
    vars.reals = {{"TYPES.NTYPE", 5}, {"L", 10}};
    const std::string file = (dir_ / "WSL.QRD").string();
    writeruledesign(file, {"FROM 0,0 TO L,0 TYPE 186"}, vars);
    return openworksheetdoc(file.c_str(), nullptr);
  }
  static float ntype(zdoc_tag* d) {
    float v = -1;
    if (getrealvarbyname(d, "TYPES.NTYPE", &v) == 0) v = -1;
    clearmsg();
    return v;
  }
  std::filesystem::path dir_;
};

// The worksheet's own table gives way to the document's, made first when
// the document has none; the document keeps what it has.
TEST_F(WorksheetDocs, WorksheetTakesTheDocumentsRuleTypes) {
  zdoc_tag* ws = openstretching();
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(ntype(ws), 5);
  ASSERT_FALSE(varexists(&doc_, "TYPES."));
  clearmsg();
  copyworksheettypes(&doc_, ws);
  EXPECT_TRUE(varexists(&doc_, "TYPES."));
  EXPECT_EQ(ntype(&doc_), 0);
  EXPECT_EQ(ntype(ws), 0);
  setrealvarbyname(&doc_, "TYPES.NTYPE", 3);
  copyworksheettypes(&doc_, ws);
  EXPECT_EQ(ntype(ws), 3);
  EXPECT_EQ(ntype(&doc_), 3);
  // No document, or the worksheet itself: nothing changes.
  copyworksheettypes(nullptr, ws);
  copyworksheettypes(ws, ws);
  EXPECT_EQ(ntype(ws), 3);
  EXPECT_TRUE(msgok());
  // Rebuilt at a length, the worksheet is as long; the current document
  // stays the caller's.
  zitem* items = worksheetitemsatlength(ws, 1, 40);
  zsize_tag e{};
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 40, 1e-3);
  idelitemlist_impl(&items);
  EXPECT_EQ(getcurdoc(), &doc_);
  closeworksheetdoc(ws);
  // A document that is no open worksheet rebuilds to nothing.
  EXPECT_EQ(worksheetitemsatlength(&doc_, 1, 40), nullptr);
}

}  // namespace
