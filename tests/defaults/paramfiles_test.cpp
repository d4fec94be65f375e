// Parameter-set rows read their parameters from the file they name: once,
// a relative name inside the folder of the row's settings, never outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "defaults/catalogue/diepress.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

// The first value of the parameters, depth first.
CCADDefault* firstvalue(CDefaultContainer* group) {
  for (size_t k = 0; k < group->Count(); ++k) {
    CDefault* child = group->Child(k);
    if (!child->IsGroup()) return static_cast<CCADDefault*>(child);
    if (CCADDefault* v = firstvalue(static_cast<CDefaultContainer*>(child))) return v;
  }
  return nullptr;
}

class ParameterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::regReload();
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
    folder_ = fs::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path();
    fs::create_directories(folder_);
    // A parameter file exported from a set whose first value differs from
    // the factory one.
    CDiePressParamSetItem source(nullptr, "Press");
    CCADDefault* v = firstvalue(source.GetParameters());
    ASSERT_NE(v, nullptr);
    factory_ = v->CurrentWord();
    v->SetCurrentWord(factory_ + 3);
    ASSERT_EQ(source.GetParameters()->ExportFile((folder_ / "press-one.adf").string(), true), 0);
  }
  void TearDown() override {
    fs::remove(folder_ / "press-one.adf");
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  }
  fs::path folder_;
  uint32_t factory_ = 0;
};

TEST_F(ParameterFiles, ARowReadsItsNamedFileOnce) {
  for (const std::string& name : {std::string("press-one.adf"), (folder_ / "press-one.adf").string()}) {
    CDiePressParamSetItem row(nullptr, "Press");
    row.SetText("PathName", name);
    row.SetLoaded(true);  // the row's own values are in place
    EXPECT_EQ(row.Load(kDefaultsParameterFile), 0) << name;
    EXPECT_EQ(firstvalue(row.GetParameters())->CurrentWord(), factory_ + 3) << name;
    // Read once: a later load leaves what the user may have changed since.
    firstvalue(row.GetParameters())->SetCurrentWord(factory_);
    EXPECT_EQ(row.Load(kDefaultsParameterFile), 0);
    EXPECT_EQ(firstvalue(row.GetParameters())->CurrentWord(), factory_) << name;
  }
}

TEST_F(ParameterFiles, MissingOrEscapingNamesFailAndKeepTheValues) {
  fs::create_directories(folder_ / "sub");
  fs::copy_file(folder_ / "press-one.adf", folder_ / "sub" / "press-two.adf", fs::copy_options::overwrite_existing);
  for (const char* name : {"missing.adf", "sub/../../press-one.adf", ""}) {
    CDiePressParamSetItem row(nullptr, "Press");
    row.SetText("PathName", name);
    row.SetLoaded(true);
    EXPECT_NE(row.Load(kDefaultsParameterFile), 0) << name;
    EXPECT_EQ(firstvalue(row.GetParameters())->CurrentWord(), factory_) << name;
    EXPECT_FALSE(row.GetParameters()->IsLoaded()) << name;
  }
  CDiePressParamSetItem row(nullptr, "Press");
  row.SetText("PathName", "sub/press-two.adf");
  row.SetLoaded(true);
  EXPECT_EQ(row.Load(kDefaultsParameterFile), 0);
  EXPECT_EQ(firstvalue(row.GetParameters())->CurrentWord(), factory_ + 3);
  fs::remove_all(folder_ / "sub");
}

}  // namespace
