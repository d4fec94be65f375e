// Stripping dimension sizes and keywords from a command log, and the export
// check with its rewrites of translations.
#include "core/ws/cmdlogexport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "korvid/context.h"

namespace {

struct CmdLogExportTest : ::testing::Test {
  std::unique_ptr<zdoc_tag> holder = std::make_unique<zdoc_tag>();
  zdoc_tag* doc = holder.get();

  void SetUp() override {
    setcurview(nullptr);
    clearmsg();
    iinitdoc_impl(doc);
    doc->loaded = 1;
    setdefaultdocview(nullptr, nullptr);
    setcurdoc(doc);
  }
  void TearDown() override {
    setcurdoc(nullptr);
    idestroydoc_impl(doc);
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    clearmsg();
  }
  // One step per command, oldest first.
  void makelog(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) iaddundocmd_impl(doc, nullptr, 3, c.c_str());
    doc->undo.stepopen = 0;
  }
  std::vector<std::string> log() {
    zlogscan scan{};
    std::vector<std::string> out;
    if (beginlogscan(doc, &scan) == 0) return out;
    char text[kLogTextSize];
    while (igetnextresizecmd_impl(&scan, text) != kLogEnd) out.emplace_back(text);
    return out;
  }
};

TEST_F(CmdLogExportTest, OneDimensionSizeBeforeTheFirstDimension) {
  doc->dimsize = 3.5f;
  makelog({"DSIZE 2", "SET A=1", "DSIZE 3", "DIS 0,0 50,0", "DIS 0,0 0,50"});
  EXPECT_EQ(istripresizecmd_impl(doc, nullptr, 0, 1), 1);
  const std::vector<std::string> expected = {"SET A=1", "DSIZE 3.50*#M", "DIS 0,0 50,0", "DIS 0,0 0,50"};
  EXPECT_EQ(log(), expected);

  // Without a dimension command no size goes in.
  idestroydoc_impl(doc);
  iinitdoc_impl(doc);
  makelog({"DSIZE 2", "SET A=1"});
  istripresizecmd_impl(doc, nullptr, 0, 1);
  EXPECT_EQ(log(), std::vector<std::string>{"SET A=1"});
  // An empty log is reported.
  idestroydoc_impl(doc);
  iinitdoc_impl(doc);
  EXPECT_EQ(istripresizecmd_impl(doc, nullptr, 0, 1), 0);
}

TEST_F(CmdLogExportTest, KeywordsAreStrippedAndPositionsMoved) {
  makelog({"DIS 0,0 50,0 POSITION 10,20 SIZE 3", "ANGLEOFFD 0,0 HORIZONTAL SIZE 2",
           "TEXT \"SIZE POSITION\" SIZE 4 EXTEND 5", "SET SIZE=1", "DIS 0,0 HORIZONTAL SIZE 3",
           "RADIUS 0,0 SIZE 3 NOGRAPHICS"});
  // The word SIZE is keyword SIZes, as the language reads it.
  const int32_t keys[] = {KEY_SIZES, KEY_HORIZONTAL};
  istripresizecmd_impl(doc, keys, 2, 0);
  const std::vector<std::string> expected = {
      "DIS 0,0 50,0 POSITION 10.00*#M,20.00*#M",
      // HORizontal stays in ANGLEOFFD.
      "ANGLEOFFD 0,0 HORIZONTAL",
      // Quoted texts are no keywords; a single digit at the end is left.
      "TEXT \"SIZE POSITION\" EXTEND 5",
      "SET SIZE=1",
      // A keyword of ten letters is stripped, and ends the value before it.
      "DIS 0,0",
      "RADIUS 0,0 NOGRAPHICS"};
  EXPECT_EQ(log(), expected);
}

// Keyword texts and converted numbers of any length keep to the command
// line: a number that does not evaluate ends the conversion, and a value
// that would no longer fit stays where it is.
TEST_F(CmdLogExportTest, LongKeywordValues) {
  const std::string value = "(" + std::string(300, '1') + ")";
  const std::string full = "DIS 0,0 50,0 POSITION " + std::string(4060, '2') + ",20 SIZE 3";
  makelog({"DIS 0,0 50,0 POSITION 10," + value + " SIZE 3", full});
  istripresizecmd_impl(doc, nullptr, 0, 0);
  const std::vector<std::string> after = log();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "DIS 0,0 50,0 SIZE 3 POSITION 10," + value);
  EXPECT_EQ(after[1], full);
}

TEST_F(CmdLogExportTest, InchAndRelativeNumbers) {
  doc->unitscale = 25.4f;
  makelog({"DIS 0,0 2,0 POSITION 1,2.5 "});
  istripresizecmd_impl(doc, nullptr, 0, 0);
  EXPECT_EQ(log(), std::vector<std::string>{"DIS 0,0 2,0 POSITION 1.0000*#I,2.5000*#I"});
  // The item part of a reference ends the conversion.
  std::string text = "POSITION END((L1,2)) ";
  EXPECT_TRUE(convertlastnumbers(doc, &text));
  EXPECT_EQ(text, "POSITION END((L1,2)) ");
}

TEST_F(CmdLogExportTest, ExportCheckRewritesTranslations) {
  makelog({"TRANSFORM BYANGLE 30 BYX 5", "DUP ABOUTLINE L1 HORIZ", "DUP BYY 4 BYANGLE 45 COPIES 2"});
  EXPECT_EQ(icheckexportlogfile_impl(doc, 0), kExportOk);
  const std::vector<std::string> expected = {"TRANSFORM BY 5 (5)*TAN(30)",
                                             "DUP NEG Y ABOUT START(L1) ROTATE 2*AT(L1)",
                                             "DUP BY (4)/TAN(45) 4 COPIES 2"};
  EXPECT_EQ(log(), expected);
}

TEST_F(CmdLogExportTest, ExportCheckResults) {
  struct Case {
    const char* command;
    int mode;
    int result;
  };
  const Case cases[] = {
      {"TRANSFORM BYX 5", 0, kExportUnknown},      {"BLEED 2", 1, kExportBleed},
      {"FILEWIN X", 2, kExportFileWindow},          {"FILEWIN X CALCEXP", 3, kExportCalcWindow},
      {"TEXT A calcexp", 0, kExportCalcText},       {"VARNISH 1", 0, kExportVarnish},
      {"ZZQVERB 1", 0, kExportUnknown},             {"PASTE", -1, kExportPaste},
      {"BLEED 2", -1, kExportOk},                   {"BLEED 2", 4, kExportOk},
  };
  for (const Case& c : cases) {
    idestroydoc_impl(doc);
    iinitdoc_impl(doc);
    makelog({"SET A=1", c.command});
    EXPECT_EQ(icheckexportlogfile_impl(doc, c.mode), c.result) << c.command << " " << c.mode;
    EXPECT_TRUE(msgok());
  }
  // Mode 4 takes HORIZ out of translations.
  idestroydoc_impl(doc);
  iinitdoc_impl(doc);
  makelog({"DUP BYX 5 HORIZ COPIES 2"});
  EXPECT_EQ(icheckexportlogfile_impl(doc, 4), kExportOk);
  EXPECT_EQ(log(), std::vector<std::string>{"DUP BYX 5 COPIES 2"});
}

TEST_F(CmdLogExportTest, PastingNeedsAPasteSection) {
  makelog({"SET A=1", "PASTE"});
  EXPECT_FALSE(logusespaste(doc));
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  doc->rootsection = makeitemnode(doc, &slot);
  zitem* p = newsectionitem();
  std::memset(assection(p)->name, ' ', 10);
  std::memcpy(assection(p)->name, "PASTE", 5);
  assection(p)->itemnum = 29100;
  zitemtree* node = nullptr;
  additemnode(doc, p, doc->rootsection, &node);
  EXPECT_TRUE(logusespaste(doc));
}

}  // namespace
