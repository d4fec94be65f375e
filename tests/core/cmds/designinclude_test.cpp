// FITDESIGN, DUPDESIGN and DUPITEM over design files in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/style/ruletypes.h"
#include "core/ws/wssave.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class DesignInclude : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    keep_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("designinclude_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
    CmdTest::TearDown();
  }
  // A 20 by 10 rectangle saved as the file, then taken off the design.
  void savedesign(const char* file) {
    ASSERT_EQ(run("FROM 0,0 TO 20,0"), kOk);
    ASSERT_EQ(run("TO 20,10"), kOk);
    ASSERT_EQ(run("TO 0,10"), kOk);
    ASSERT_EQ(run("TO 0,0"), kOk);
    ASSERT_EQ(savedesignfile(&doc_, file, 0), 1);
    setcurdoc(&doc_);
    ASSERT_EQ(run("DELETE 1..4"), kOk);
  }
  void expectbox(int n, float x1, float y1, float x2, float y2) {
    zitemtree* g = node(n);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->header->classcode, 900);
    EXPECT_NEAR(g->extent.xmin, x1, 1e-3f);
    EXPECT_NEAR(g->extent.ymin, y1, 1e-3f);
    EXPECT_NEAR(g->extent.xmax, x2, 1e-3f);
    EXPECT_NEAR(g->extent.ymax, y2, 1e-3f);
  }
  std::filesystem::path keep_, dir_;
};

TEST_F(DesignInclude, FitIntoAWindowBySideGapAndRotation) {
  savedesign("FITDESIGN.QRD");
  ASSERT_EQ(run("FITDESIGN WINDOW 0,0,100,100 GAP 10 RIGHT BOTTOM ITEMREF (50)"), kOk);
  expectbox(5000, 10, 10, 90, 50);
  ASSERT_EQ(run("FITDESIGN WINDOW 0,0,100,100 ROTATE 90 CENTER ITEMREF (60)"), kOk);
  expectbox(6000, 25, 0, 75, 100);
  ASSERT_EQ(run("FITDESIGN WINDOW 0,0,100,100 ITEMREF (70)"), kOk);  // centred
  expectbox(7000, 0, 25, 100, 75);
  // A window given corner to corner the other way round is the same window;
  // a gap of a quarter of its width leaves half the width.
  ASSERT_EQ(run("FITDESIGN WINDOW 100,100,0,0 GAP 25 LEFT ITEMREF (75)"), kOk);
  expectbox(7500, 25, 37.5f, 75, 62.5f);
  EXPECT_EQ(run("FITDESIGN WINDOW 0,0,100,100 LEFT RIGHT ITEMREF (80)"), "UIDSUR");
  EXPECT_EQ(run("FITDESIGN ITEMREF (80)"), "UIDMIS");
  EXPECT_EQ(run("FITDESIGN WINDOW 0,0,2000000,10 ITEMREF (80)"), "UILSIZ");
  EXPECT_EQ(node(8000), nullptr);
}

// A section below the node whose name starts with the prefix, or none.
const zitemtree* findnamed(const zitemtree* node, const char* prefix) {
  if (node == nullptr || node->kind == TREE_LEAF) return nullptr;
  if (node->header != nullptr && std::strncmp(node->header->name, prefix, std::strlen(prefix)) == 0) return node;
  if (const zitemtree* f = findnamed(node->left, prefix)) return f;
  return findnamed(node->right, prefix);
}

TEST_F(DesignInclude, DuplicateUnchangedAndUnreadableFiles) {
  savedesign("DUPDESIGN.QRD");
  ASSERT_EQ(run("DUPDESIGN ITEMREF (50)"), kOk);
  expectbox(5000, 0, 0, 20, 10);
  // Without ITEMREF: at the next free number of the working section.
  ASSERT_EQ(run("DUPDESIGN"), kOk);
  const zitemtree* second = findnamed(doc_.rootsection, "DUP51");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->header->classcode, 900);
  EXPECT_NEAR(second->extent.xmax, 20.0f, 1e-3f);
  std::ofstream("FITDESIGN.QRD") << "not a design";
  EXPECT_EQ(run("FITDESIGN WINDOW 0,0,100,100 ITEMREF (60)"), kOk);
  EXPECT_EQ(node(6000), nullptr);
  EXPECT_EQ(run("DUPITEM ITEMREF (70)"), kOk);  // no file: nothing
  EXPECT_EQ(node(7000), nullptr);
}

TEST_F(DesignInclude, FirstItemOfTheItemFile) {
  savedesign("DUPITEM.QRD");
  ASSERT_EQ(run("DUPITEM ITEMREF (70)"), kOk);
  ASSERT_NE(item(7000), nullptr);
  EXPECT_EQ(item(7000)->type, ITEM_LINE);
}

// A design and an item handed over in memory stand in for the files; the
// special rule type the design uses arrives under a free code of its own.
TEST_F(DesignInclude, HandedOverDesignAndItemBringTheirRuleTypes) {
  zdoc_tag other{};
  zview_tag otherview{};
  iinitdoc_impl(&other);
  iinitview_impl(&otherview);
  setcurdoc(&other);
  setcurview(&otherview);
  newemptydoc(&other, "");
  resetdocworksection(&other, &otherview);
  auto runon = [&](const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&other, &otherview, nullptr, text, code);
    return std::string(code, 6);
  };
  ASSERT_EQ(runon("NEWLTYPE 'BEVEL1 Bevelled RSIDEBEVEL 0.5 1 2 3 4' TYPE 45"), kOk);
  ASSERT_EQ(runon("FROM 0,0 TO 20,0"), kOk);
  zitemtree* line = nullptr;
  finditembynum(other.rootsection, 100, &line);
  ASSERT_NE(line, nullptr);
  ashdr(line->item)->typecode = 41;  // its code
  setcurdoc(&doc_);
  setcurview(&view_);
  ASSERT_EQ(run("NEWLTYPE 'CUT1 Cut RCUT 1 2 3 4 5' TYPE 45"), kOk);
  doc_.handovermode = 2;
  doc_.handoverdoc = &other;
  doc_.handoversection = other.rootsection;
  doc_.handoveritem = line->item;
  ASSERT_EQ(run("DUPDESIGN ITEMREF (50)"), kOk);
  zitem* copy = item(100, node(5000));
  ASSERT_NE(copy, nullptr);
  const int code = ashdr(copy)->typecode;
  EXPECT_NE(code, 41);  // taken by CUT1 here
  const zruletype* r = findruletype(&doc_, code);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->name).substr(0, 6), "BEVEL1");
  ASSERT_EQ(run("DUPITEM ITEMREF (70)"), kOk);
  EXPECT_NE(item(7000), nullptr);
  doc_.handoveritem = nullptr;
  EXPECT_EQ(run("DUPITEM ITEMREF (80)"), kOk);  // nothing handed over: nothing placed
  EXPECT_EQ(item(8000), nullptr);
  doc_.handovermode = 0;
  doc_.handoverdoc = nullptr;
  doc_.handoversection = nullptr;
  freeview(&otherview);
  freedoc(&other);
}

}  // namespace
