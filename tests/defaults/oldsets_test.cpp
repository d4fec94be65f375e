// Manufacturing parameter files of the layout before version 600: the
// older groups as such a file names them, and their carry-over into the
// current groups when a set of an older version reads its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "buildpaths.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/oldsets.h"
#include "defaults/catalogue/pins.h"
#include "defaults/catalogue/stripping.h"

namespace {

namespace fs = std::filesystem;

// Follows child positions down from a group: {2, 0, 3} is child 2, then its child 0, then that
// one's child 3. Once a step gives null, the rest of the path stays null, and an empty path gives
// the group itself.
CDefaultContainer* group(CDefaultContainer* g, std::initializer_list<size_t> at) {
  for (size_t k : at) g = g != nullptr ? g->At<CDefaultContainer>(k) : nullptr;
  return g;
}

// The first direct child with exactly this class name, or null; it does not look further down. It
// serves where the test means a kind of group and not its position.
CDefaultContainer* byclass(CDefaultContainer* g, const char* cls) {
  for (size_t k = 0; k < g->Count(); ++k)
    if (std::string(g->Child(k)->ClassName()) == cls) return g->At<CDefaultContainer>(k);
  return nullptr;
}

TEST(OldManufacturingSets, KeepTheOlderLayout) {
  COldManDefaultsParamSetItem row(nullptr, "");
  // One item fewer than a current row: the older row has no Version.
  ASSERT_EQ(row.Count(), 3u);
  EXPECT_EQ(row.At<CCADDefault>(0)->GetName(), "OldPrintPress");
  EXPECT_EQ(row.At<CCADDefault>(1)->GetName(), "OldDiePress");
  EXPECT_EQ(row.At<CCADDefault>(2)->GetName(), "PathName");
  CDefaultContainer* set = row.GetParameters();
  // The key name passed in is ignored. The set is called Parameters whatever its maker asks for,
  // as its file sections need a fixed name.
  COldManufacturingDefaults named(nullptr, "Other");
  EXPECT_EQ(named.GetKeyName(), "Parameters");
  ASSERT_EQ(set->Count(), 9u);
  EXPECT_STREQ(set->Child(2)->ClassName(), "COldUpperStripManDefaults");
  EXPECT_STREQ(group(set, {2})->Child(0)->ClassName(), "COldAutoStripDefaults");

  EXPECT_EQ(group(set, {1, 0})->At<CCADDefault>(1)->GetCoreVariableName(), "fstr.wood.vcrad");
  EXPECT_EQ(group(set, {2, 1})->At<CCADDefault>(1)->GetCoreVariableName(), "mstrp.vcrad");
  EXPECT_EQ(group(set, {1, 1})->At<CCADDefault>(0)->GetCoreVariableName(), "fstr.carry.round");
  EXPECT_EQ(group(set, {1, 2})->At<CCADDefault>(1)->GetCoreVariableName(), "fstr.mktab");
  // Two values of one group with different prefixes: the first lies directly under "mstrp.", the
  // second under "mstrp.auto.ext.". The name of such a value cannot be worked out from its group
  // alone.
  EXPECT_EQ(group(set, {2, 0, 6})->Find("GuillotineOffset")->GetCoreVariableName(), "mstrp.gloff");
  EXPECT_EQ(group(set, {2, 0, 6})->Find("WoodStripWidth")->GetCoreVariableName(), "mstrp.auto.ext.width");

  CDefaultContainer* blocks = group(set, {2, 0, 3, 0});
  CDefaultContainer* pushes = group(set, {2, 0, 3, 1});
  // Index 0 is ToolEdgeType and the pins follow, so in this layout a pin's index equals its
  // number: three block pins and four push pins.
  ASSERT_EQ(blocks->Count(), 4u);
  ASSERT_EQ(pushes->Count(), 5u);
  EXPECT_EQ(blocks->GetKeyName(), "Block pins");
  EXPECT_EQ(blocks->GetLabelId(), 26716u);
  EXPECT_EQ(pushes->At<CCADDefault>(0)->GetName(), "ToolEdgeType");
  EXPECT_EQ(group(pushes, {4})->GetKeyName(), "Pin4");
  // The same value name shows a different label in the two kinds of pin, so labels cannot be
  // looked up by the value's name.
  EXPECT_EQ(group(blocks, {1})->Find("Lower")->GetLabelId(), 26760u);
  EXPECT_EQ(group(pushes, {1})->Find("Lower")->GetLabelId(), 26796u);

  CDefaultContainer* second = group(pushes, {2});
  // The size a pin is built with is not its factory value. Restoring turns 4.762 into 0 and the
  // empty workspace into PINS.WS, so a restored pin differs from a new one.
  EXPECT_FLOAT_EQ(second->GetFloat("Size"), 4.762f);
  EXPECT_EQ(second->Find("Size")->FactoryWord(), 0u);
  EXPECT_EQ(second->GetText("Workspace"), "");
  second->RestoreFactoryValues();
  for (const char* name : {"Size", "Upper", "Lower", "Clearance", "Coverage"}) EXPECT_EQ(second->GetFloat(name), 0) << name;
  EXPECT_EQ(second->GetText("Workspace"), "PINS.WS");
}

// Gives each test a folder of its own process and removes it with all files afterwards.
class CarryOver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qboldsets" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Loads a current row of that version from the file.
  void load(CManDefaultsParamSetItem& row, int version, const fs::path& file) {
    // Version and PathName have to be in the row before Load: the one decides whether the file is
    // taken as the older layout, the other says which file is read.
    row.SetNumber("Version", version);
    row.SetText("PathName", file.string());
    row.SetLoaded(true);
    ASSERT_EQ(row.Load(kDefaultsParameterFile), 0);
  }
  fs::path dir_;
};

TEST_F(CarryOver, OlderValuesReachTheCurrentGroupsByPosition) {
  // An older set with changed values, written by our export in its layout.
  COldManDefaultsParamSetItem old(nullptr, "");
  // The set belongs to the row, which therefore has to live until the export is done.
  CDefaultContainer* from = old.GetParameters();
  group(from, {2, 1})->SetNumber("Radius", 5);                      // upper board corners
  group(from, {1, 2})->SetNumber("ToolEdgeType", 1);                // offsets and tabs
  group(from, {1, 2})->SetNumber("InternalOffset", 1);
  group(from, {1, 2})->SetNumber("ExternalOffset", 2);
  group(from, {1, 2})->SetNumber("BoardType", 0);
  group(from, {1, 1})->SetNumber("MinLength", 40);                  // carrier rules
  group(from, {2, 2})->SetNumber("PinSize", 2);                     // power stripping
  group(from, {2, 2})->SetNumber("InterferenceWidth", 3);
  group(from, {2, 0, 3, 1, 2})->SetText("Workspace", "PUSH2.WS");   // second push pin
  group(from, {2, 0, 3, 0})->SetNumber("ToolEdgeType", 1);          // block pins
  group(from, {2, 0, 3, 1})->SetNumber("ToolEdgeType", 2);          // push pins
  group(from, {2, 0, 6})->SetNumber("GuillotineOffset", 4);
  group(from, {2, 0, 0})->SetNumber("UseWoodBlocks", 0);
  const fs::path file = dir_ / "old.reg";
  ASSERT_EQ(from->ExportFile(file.string(), true), 0);

  CManDefaultsParamSetItem row(nullptr, "Set");
  // Version 520 is below 600, so the file is read through the older groups and their values are
  // carried over; the row then counts as 600.
  load(row, 520, file);
  EXPECT_EQ(row.GetInt("Version"), 600);
  CDefaultContainer* set = row.GetParameters();
  CDefaultContainer* upper = group(set, {2});
  EXPECT_FLOAT_EQ(group(upper, {0})->GetFloat("Radius"), 5);
  EXPECT_TRUE(group(upper, {0})->IsModified());
  // This group draws on two older ones. The width comes straight from power stripping. The name is
  // looked up: PinSize was 2, and the push pin at index 2 has the workspace PUSH2.WS.
  EXPECT_FLOAT_EQ(group(upper, {1})->GetFloat("InterferenceWidth"), 3);
  EXPECT_EQ(group(upper, {1})->GetText("PinName"), "PUSH2.WS");

  CDefaultContainer* blocks = group(upper, {2});
  // The current group holds the pins alone, without ToolEdgeType, so each pin sits one place lower
  // than in the older layout: index 2 is now the third pin.
  ASSERT_EQ(blocks->Count(), 3u);
  EXPECT_EQ(blocks->Child(2)->GetKeyName(), "Pin 3");
  EXPECT_FLOAT_EQ(group(blocks, {2})->GetFloat("Size"), 14.288f);
  EXPECT_FLOAT_EQ(group(blocks, {2})->GetFloat("Clearance"), 25.4f);
  // The block pins were written with ToolEdgeType 1 and come out lower by 0.7112: 5.639 - 0.7112 =
  // 4.9278. A small tolerance is needed, as the sum is worked out in floats.
  EXPECT_NEAR(group(blocks, {0})->GetFloat("Upper"), 5.639f - 0.7112f, 1e-5);
  CDefaultContainer* pushes = group(upper, {3});
  ASSERT_EQ(pushes->Count(), 4u);
  EXPECT_FLOAT_EQ(group(pushes, {0})->GetFloat("Upper"), 2.464f);
  EXPECT_TRUE(pushes->IsModified());

  CDefaultContainer* automatic = byclass(set, "CAutoStripDefaults");
  CDefaultContainer* lower = byclass(automatic, "CAutoStripLowerStripping");
  // The offsets were 1 and 2, in a group with ToolEdgeType 1, and each grows by 0.3556, half of
  // the 0.7112 used for the block pins. The bar offset follows the external one, hence the same
  // 2.3556.
  EXPECT_NEAR(lower->GetFloat("InternalOffset"), 1.3556f, 1e-5);
  EXPECT_NEAR(lower->GetFloat("ExternalOffset"), 2.3556f, 1e-5);
  EXPECT_NEAR(lower->GetFloat("LowerBarOffset"), 2.3556f, 1e-5);
  EXPECT_EQ(lower->GetInt("StripBack"), 0);
  EXPECT_EQ(lower->GetInt("StripSides"), 0);
  // The value changes its name on the way: it was GuillotineOffset in the older extension group.
  EXPECT_FLOAT_EQ(byclass(automatic, "CAutoStripExtUpperBlocks")->GetFloat("OffsetAboveWing"), 4);
  EXPECT_EQ(byclass(automatic, "CAutoStripGenPreferences")->GetInt("UseWoodBlocks"), 0);
  EXPECT_FLOAT_EQ(byclass(automatic, "CCarrierRules")->GetFloat("MinLength"), 40);
  // One entry for each older push pin, in their order. A pin with a workspace is listed by that
  // name, the others by their size with six decimals, so the second reads PUSH2.WS and not its
  // size.
  EXPECT_EQ(byclass(automatic, "CAutoPushPinIntPlaceOptions")->GetList("PushPinsUsed"),
            (std::vector<std::string>{"3.175000", "PUSH2.WS", "6.350000", "7.937500"}));

  // A current set is read as it is: only the sections both layouts share.
  CManDefaultsParamSetItem current(nullptr, "Set");
  // The same file with version 600 skips the carry-over. The block pins then stay empty, where the
  // older version gave three, and no pin name is looked up.
  load(current, 600, file);
  EXPECT_EQ(group(current.GetParameters(), {2, 2})->Count(), 0u);
  EXPECT_EQ(group(current.GetParameters(), {2, 1})->GetText("PinName"), "");
  EXPECT_EQ(current.GetInt("Version"), 600);
}

TEST_F(CarryOver, APinSectionWithoutToolEdgeTypeIsTheFirstVersion) {
  COldManDefaultsParamSetItem old(nullptr, "");
  CDefaultContainer* blocks = group(old.GetParameters(), {2, 0, 3, 0});
  const fs::path file = dir_ / "pins.txt";
  ASSERT_EQ(old.GetParameters()->ExportFile(file.string(), true), 0);
  // Makes sure the exported file says 2 for this section, since the search below looks for exactly
  // that text.
  ASSERT_EQ(blocks->GetInt("ToolEdgeType"), 2);
  // Without the line the section reads as the first version; with it, as written.
  std::string text;
  {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  // The inner search finds the heading of the block pins and the outer one starts there, so the
  // like line of another section is not hit. If the heading is missing, the outer search starts
  // past the end, finds nothing, and the assertion below stops the test.
  const size_t at = text.find("ToolEdgeType=2", text.find("Block pins]"));
  ASSERT_NE(at, std::string::npos);
  std::string without = text;
  // Cuts from the start of the entry through its newline. For "ToolEdgeType=2" the newline is 14
  // places on, so 14 + 1 = 15 characters go and no blank line stays behind.
  without.erase(at, without.find('\n', at) + 1 - at);
  std::ofstream(dir_ / "without.txt") << without;

  COldManDefaultsParamSetItem a(nullptr, "");
  ASSERT_EQ(a.GetParameters()->ImportFile((dir_ / "without.txt").string()), 0);
  // A new group starts with 2, so the 1 is set by the reading itself when the line is missing. The
  // push pins kept their line and stay at 2: the rule works section by section.
  EXPECT_EQ(group(a.GetParameters(), {2, 0, 3, 0})->GetInt("ToolEdgeType"), 1);
  EXPECT_EQ(group(a.GetParameters(), {2, 0, 3, 1})->GetInt("ToolEdgeType"), 2);
  // The untouched file as a counter-check: here the value has to stay 2.
  COldManDefaultsParamSetItem b(nullptr, "");
  ASSERT_EQ(b.GetParameters()->ImportFile(file.string()), 0);
  EXPECT_EQ(group(b.GetParameters(), {2, 0, 3, 0})->GetInt("ToolEdgeType"), 2);
}

}  // namespace

namespace {

// The seeds of the parameter-file fuzz target are a current set's file, an
// older set's and a tuning file, each behind the byte that picks its row.
// The corpus must hold what the writers give now, so a change of the file
// form cannot leave the fuzzer starting from files no reader sees any more;
// with QB_WRITE_FUZZ_SEEDS set, the seeds are written anew instead.
TEST(CarryOverSeeds, TheFuzzSeedsAreWhatTheWritersGive) {
  // It is enough that the variable exists; its value is not looked at.
  const bool write = std::getenv("QB_WRITE_FUZZ_SEEDS") != nullptr;
  // The folder lies in the source tree, so a run that writes changes the stored seeds themselves.
  const fs::path dir = fs::path(QB_SOURCE_DIR) / "tests/fuzz/corpus/paramfile_fuzz";
  if (write) fs::create_directories(dir);
  const fs::path scratch = fs::temp_directory_path() / ("qbseed" + std::to_string(::getpid()));
  // Binary reading, because the seeds are compared byte for byte and line ends must not be
  // converted.
  auto readall = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    return body.str();
  };
  auto check = [&](const char* name, const std::string& bytes) {
    if (write) {
      std::ofstream(dir / name, std::ios::binary) << bytes;
    } else {
      // A failed assertion leaves only this lambda, so one missing seed does not keep the others
      // from being checked.
      ASSERT_TRUE(fs::exists(dir / name)) << (dir / name) << " is missing";
      EXPECT_EQ(readall(dir / name), bytes) << name << " is stale: run with QB_WRITE_FUZZ_SEEDS=1";
    }
  };
  auto seed = [&](const char* name, char pick, CDefaultContainer* set) {
    ASSERT_EQ(set->ExportFile(scratch.string(), true), 0);
    // The pick byte is added as a string of length 1. For the current set it is a zero byte, which
    // a plain C string would lose as its end mark.
    check(name, std::string(1, pick) + readall(scratch));
  };
  CManDefaultsParamSetItem current(nullptr, "Set");
  seed("current", '\0', current.GetParameters());
  COldManDefaultsParamSetItem old(nullptr, "");
  seed("older", '\1', old.GetParameters());
  // A tuning file is plain lines, so it needs no writer. The text mixes both line ends, a line
  // that looks like a section and an empty line.
  check("tuning", std::string(1, '\2') + "G90\r\n[x]\n\nM30\n");
  fs::remove(scratch);
}

}  // namespace
