// NC tuning rows read their file as plain lines: every line kept, an
// empty file an empty list, a missing one leaving the list as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "defaults/catalogue/nctuning.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(CParameterSetTableData& row) {
  return row.GetParameters()->At<CDefaultContainer>(0)->GetList("TuningData");
}

TEST(NCTuningFiles, RowsReadTheirFileAsLines) {
  const fs::path dir = fs::temp_directory_path() / ("qbnctuning" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "full.txt") << "G90\r\n[not a section]\n\nM30\n";
  std::ofstream(dir / "empty.txt");

  CNCImportTuningFileTable table(nullptr, "");
  auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Mill"));
  EXPECT_TRUE(lines(*row).empty());
  row->SetText("PathName", (dir / "full.txt").string());
  row->SetLoaded(true);
  ASSERT_EQ(row->Load(kDefaultsParameterFile), 0);
  EXPECT_EQ(lines(*row), (std::vector<std::string>{"G90", "[not a section]", "", "M30"}));

  // Written back and read into an export row, the lines are the same.
  ASSERT_EQ(row->GetParameters()->ExportFile((dir / "copy.txt").string(), true), 0);
  CNCExportTuningFileTable out(nullptr, "");
  auto* copy = static_cast<CParameterSetTableData*>(out.AddRow("Copy"));
  ASSERT_EQ(copy->GetParameters()->ImportFile((dir / "copy.txt").string()), 0);
  EXPECT_EQ(lines(*copy), lines(*row));

  ASSERT_EQ(copy->GetParameters()->ImportFile((dir / "missing.txt").string()), 1);
  EXPECT_EQ(lines(*copy).size(), 4u);
  ASSERT_EQ(copy->GetParameters()->ImportFile((dir / "empty.txt").string()), 0);
  EXPECT_TRUE(lines(*copy).empty());
  fs::remove_all(dir);
}

}  // namespace
