// The side and grain check of a document against its start-up defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kmdoc.h"
#include "app/sidegrain.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/singledesign.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "tests/app/doctesthelpers.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

class SideGrain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    doc_.SetHandler(std::make_unique<doctest_helpers::recorder>(&shown_));
  }
  void TearDown() override { std::memcpy(gwork->messagecode, "      ", 6); }
  void set(const std::string& line) {
    int failed = 0;
    doc_.RunDocCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CKMDoc doc_;
  std::vector<std::string> shown_;
};

TEST_F(SideGrain, ADesignWithoutVariablesTakesTheDefaultsSilently) {
  ASSERT_EQ(iIsSideVarDef(doc_.GetZDoc()), 0);
  ASSERT_EQ(iIsGrainVarDef(doc_.GetZDoc()), 0);
  SideGrainDefaults d;
  d.side = 1;
  d.grain = 2;
  bool rotate = true, flip = true;
  doc_.CompareSideAndGrain(d, &rotate, &flip, false);
  EXPECT_FALSE(rotate);
  EXPECT_FALSE(flip);
  EXPECT_TRUE(shown_.empty());
  EXPECT_NE(iIsSideVarDef(doc_.GetZDoc()), 0);
  EXPECT_EQ(iGetDesSide(doc_.GetZDoc()), 1);
  EXPECT_EQ(iGetDesGrain(doc_.GetZDoc()), 2);
  // The whole check from the installation's defaults leaves a design that
  // already has both alone.
  doc_.CheckSideAndGrain(false, true);
  EXPECT_EQ(iGetDesSide(doc_.GetZDoc()), 1);
}

TEST_F(SideGrain, BothDifferingGiveOneWarningWithBothParts) {
  set("SET SIDE = 1");
  set("SET GRAIN = 2");
  SideGrainDefaults d;  // outside, vertical, both checked
  d.grainaction = 1;
  bool rotate = false, flip = true;
  doc_.CompareSideAndGrain(d, &rotate, &flip, false);
  EXPECT_TRUE(rotate);
  EXPECT_FALSE(flip);
  ASSERT_EQ(shown_.size(), 1u);
  const std::string& w = shown_[0];
  EXPECT_EQ(w.rfind(str(23212) + ", " + str(23213) + " " + str(22101) + ":", 0), 0u) << w;
  const size_t grain = w.find("楞向(瓦楞)"), side = w.find("设计边是: 内部.");
  ASSERT_NE(grain, std::string::npos);
  ASSERT_NE(side, std::string::npos);
  EXPECT_NE(w.find(str(23205) + "\n\n\n设计边是"), std::string::npos) << w;
  EXPECT_NE(w.find("设计是水平的.\n默认是垂直的."), std::string::npos);
  EXPECT_NE(w.find("默认边是: 外侧.\n\n" + str(23206)), std::string::npos);
}

TEST_F(SideGrain, ChecksOffOrQuietStillTurnAndFlip) {
  set("SET SIDE = 1");
  set("SET GRAIN = 2");
  struct Case {
    int graincheck, sidecheck;
    bool quiet;
    size_t shown;
  } cases[] = {{0, 0, false, 0}, {0, 1, false, 1}, {1, 1, true, 0}};
  for (const Case& c : cases) {
    shown_.clear();
    SideGrainDefaults d;
    d.graincheck = c.graincheck;
    d.sidecheck = c.sidecheck;
    d.grainaction = d.sideaction = 1;
    bool rotate = false, flip = false;
    doc_.CompareSideAndGrain(d, &rotate, &flip, c.quiet);
    EXPECT_TRUE(rotate);
    EXPECT_TRUE(flip);
    ASSERT_EQ(shown_.size(), c.shown) << c.graincheck << c.sidecheck << c.quiet;
    if (c.shown == 1) {
      EXPECT_EQ(shown_[0].rfind(str(23213) + " ", 0), 0u);
    }
  }
}

void clearsets() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
}

int storedside(const CDefaultContainer* parameters) {
  const auto* side = FindOptionGroup<CSideDefaults>(parameters);
  return side != nullptr ? side->GetInt("Side") : -1;
}

// Only the set a name picks applies: a name the table does not hold, or no
// name at all, must not fall back on whichever set is stored first.
TEST(SingleDesignSetLookup, OnlyTheNamedSetApplies) {
  clearsets();
  CDefaultContainer::RegisterStartupKeyPaths();
  {
    CSingleDesignParamSets table(nullptr, "");
    for (const char* name : {"First", "Carton"}) {
      auto* row = static_cast<CSingleDesignParamSetItem*>(table.AddRow(name));
      FindOptionGroup<CSideDefaults>(row->GetParameters())->SetNumber("Side", name[0] == 'F' ? 1 : 2);
    }
    ASSERT_EQ(table.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  const struct {
    const char* name;
    int side;  // -1: nothing applies
  } cases[] = {{"", -1}, {"Missing", -1}, {"carton", 2}, {"First", 1}};
  for (const auto& c : cases) {
    CSingleDesignParamSets table(nullptr, "");
    const CDefaultContainer* got = SingleDesignSetParameters(table, c.name);
    EXPECT_EQ(got == nullptr ? -1 : storedside(got), c.side) << c.name;
  }
  // The default set is the one the parameter sets name, by its key.
  {
    CDefaultParameterSets sets(nullptr, "");
    sets.SetText("SingleDesign", "Defaults\\Single design parameter sets\\Carton");
    ASSERT_EQ(sets.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  CSingleDesignParamSets table(nullptr, "");
  EXPECT_EQ(storedside(SingleDesignSetParameters(table, "")), 2);

  // A document naming an unknown set is checked against the starting
  // values (outside), not against the first set's inside.
  CKMDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  idefinevariable(doc.GetZDoc(), "pset.");
  doc.SetVariableFromText("pset.name$", "Missing");
  std::string named;
  ASSERT_TRUE(doc.EvaluateText("pset.name$", &named, nullptr));
  ASSERT_EQ(named, "Missing");
  SideGrainDefaults d;
  doc.GetSideGrainDefaults(&d, true);
  EXPECT_EQ(d.side, -1);
  clearsets();
}

// The start-up set the design names decides the defaults; a name that the table does not hold must not
// borrow another set's choices (here the stored set says inside, the built-in column outside).
TEST_F(SideGrain, OnlyTheNamedStartupSetGivesTheDefaults) {
  std::string key;
  {
    CSingleDesignParamSets table(nullptr, "");
    key = table.RegistryKey();
    ASSERT_NE(table.AddRow("Carton"), nullptr);
    ASSERT_EQ(table.Save(kDefaultsUser), 0);
  }
  zdoc_tag* z = doc_.GetZDoc();
  idefinevariable(z, "pset.");
  idefinevariable(z, "pset.name$");
  struct Case {
    const char* name;
    int side;
  } cases[] = {{"Carton", 1}, {"Tray", -1}};
  for (const Case& c : cases) {
    ASSERT_EQ(isetitextvar(z, "pset.name$", c.name), 1);
    SideGrainDefaults d;
    doc_.GetSideGrainDefaults(&d, true);
    EXPECT_EQ(d.side, c.side) << c.name;
  }
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
  clearmsg();
}

TEST(SideGrainWarningText, NothingWhenTheDesignAgrees) {
  SideGrainDefaults d;
  EXPECT_EQ(SideGrainWarning(-1, 1, d), "");
  EXPECT_EQ(SideGrainWarning(-5, 1, d), "");
  // Any grain above 1 counts as horizontal.
  d.grain = 2;
  EXPECT_EQ(SideGrainWarning(-1, 3, d), "");
  EXPECT_EQ(SideGrainWarning(-1, 1, d).rfind(str(23212) + " " + str(22101), 0), 0u);
}

}  // namespace
