// CAM tool data: fresh rows, folders copied into one another, and tuning
// files of any shape read into the folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "defaults/catalogue/tooldata.h"
#include "defaults/catalogue/tuningfiles.h"

namespace {

std::string tempfile(const std::string& text) {
  char name[] = "/tmp/tooldata_testXXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  return name;
}

TEST(ToolData, FreshRowsAndFolderCopies) {
  CToolOptDataFolder options(nullptr, "");
  CTableData* opt = options.AddNumberedRow();
  EXPECT_EQ(opt->GetInt("GroupNum"), 0);
  EXPECT_TRUE(opt->GetBool("Optimize"));
  EXPECT_TRUE(opt->GetBool("SepSub"));
  CToolSelDataFolder selections(nullptr, "");
  CTableData* sel = selections.AddNumberedRow();
  for (const char* name : {"GroupNum", "NumTools", "ToolNum"}) EXPECT_EQ(sel->GetInt(name), 1) << name;

  CToolWidthDataFolder from(nullptr, ""), to(nullptr, "");
  for (int k = 0; k < 3; ++k) from.AddNumberedRow()->SetNumber("Width", 1 + k);
  for (int k = 0; k < 5; ++k) to.AddNumberedRow();
  EXPECT_FLOAT_EQ(to.At<CDefaultContainer>(4)->GetFloat("MaxSawAngle"), 30);
  from.SetLoaded(true);
  EXPECT_EQ(to.Assign(from), 6);
  // The copy counts as read, as its source was, and as changed.
  EXPECT_TRUE(to.IsLoaded());
  EXPECT_TRUE(to.IsModified());
  ASSERT_EQ(to.Count(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(to.Child(k)->GetKeyName(), "TLWID" + std::to_string(k));
    EXPECT_FLOAT_EQ(to.At<CDefaultContainer>(k)->GetFloat("Width"), 1 + k);
  }
  EXPECT_EQ(to.Assign(to), 6);
  EXPECT_EQ(to.Count(), 3u);
}

TEST(ToolData, TuningFilesOfAnyShape) {
  const std::string text =
      "! CAM tuning\n"
      "\n"
      "TLWID 3 \"Kiss cut\" 2 0.7 1 0.35 4 1.5 0.1\n"
      "tlwid,5,Saw,,abc,1\n"
      "TLSEL 1 \"101..110\" Cuts 3 0.05 2 4 1\n"
      "TLOPT 2 0 1\n"
      "BOGUS 1 2 3\n"
      "TLOPT\n"
      "LTWID 9 Old\n"
      "LTDEF 1 2\n"
      "TLWID " + std::string(5000, '9') + " x";  // no final newline
  const std::string path = tempfile(text);
  CLaserTuningFileData data(nullptr, "");
  ASSERT_EQ(data.ImportFile(path), 0);
  auto* widths = data.At<CToolWidthDataFolder>(1);
  auto* selections = data.At<CToolSelDataFolder>(2);
  auto* options = data.At<CToolOptDataFolder>(3);
  ASSERT_EQ(widths->Count(), 4u);
  auto* w0 = widths->At<CDefaultContainer>(0);
  EXPECT_EQ(w0->GetInt("LineNum"), 3);
  EXPECT_EQ(w0->GetText("Name"), "Kiss cut");
  EXPECT_FLOAT_EQ(w0->GetFloat("Width"), 0.7f);
  EXPECT_FLOAT_EQ(w0->GetFloat("Overlap"), 0.1f);
  EXPECT_FLOAT_EQ(w0->GetFloat("MaxSawAngle"), 30);
  // Fields that do not parse keep the factory values.
  auto* w1 = widths->At<CDefaultContainer>(1);
  EXPECT_EQ(w1->GetInt("LineNum"), 5);
  EXPECT_EQ(w1->GetText("Name"), "Saw");
  EXPECT_EQ(w1->GetInt("ToolType"), 0);
  EXPECT_FLOAT_EQ(w1->GetFloat("Width"), 0);
  EXPECT_EQ(w1->GetInt("PartialDepthFlag"), 1);
  // A number too large for its value is left out.
  EXPECT_EQ(widths->At<CDefaultContainer>(2)->GetInt("LineNum"), 0);
  EXPECT_EQ(widths->At<CDefaultContainer>(2)->GetText("Name"), "x");
  // The older kind comes after the newer ones.
  EXPECT_EQ(widths->Child(3)->GetKeyName(), "TLWID3");
  EXPECT_EQ(widths->At<CDefaultContainer>(3)->GetText("Name"), "Old");
  ASSERT_EQ(selections->Count(), 1u);
  EXPECT_EQ(selections->At<CDefaultContainer>(0)->GetText("Selection"), "101..110");
  EXPECT_EQ(selections->At<CDefaultContainer>(0)->GetInt("ToolNum"), 1);
  ASSERT_EQ(options->Count(), 2u);
  EXPECT_FALSE(options->At<CDefaultContainer>(0)->GetBool("Optimize"));
  EXPECT_TRUE(options->At<CDefaultContainer>(1)->GetBool("Optimize"));
  EXPECT_EQ(data.At<CDefaultContainer>(0)->GetList("LLineSelDefList").size(), 1u);
  // A second import replaces what the first brought.
  ASSERT_EQ(data.ImportFile(path), 0);
  EXPECT_EQ(widths->Count(), 4u);
  std::remove(path.c_str());
  EXPECT_NE(data.ImportFile("/nonexistent/tuning.ltune"), 0);
  EXPECT_EQ(widths->Count(), 4u);
}

}  // namespace
