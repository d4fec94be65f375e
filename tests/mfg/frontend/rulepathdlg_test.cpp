// Making the rule path layer from the layout window's menu: one row per
// rule of the die mapped to its path types in the dialog, the parameters
// from the rule path options, the layer made in one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"
#include "core/geom/itemends.h"
#include "core/model/view.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/rulepaths.h"
#include "mfg/blanking/blanking.h"
#include "mfg/frontend/install.h"
#include "mfg/frontend/mfgselection.h"
#include "mfg/frontend/rulepathdlg.h"
#include "platform/base/resources.h"
#include "platform/qt/controls.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class RulePathCommand : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    InstallMfgDialogs();
    die = section(z->rootsection, "DIE");
  }
  void TearDown() override {
    RemoveMfgDialogs();
    MfgFrontendTest::TearDown();
    CMfgElementSelection::ReleaseFreeNodes();
  }
  void pathtype(int n, const char* name, float generic) {
    deftypesrecord(z);
    const std::string p = "TYPES.TP" + std::to_string(n) + ".";
    definetypessubrecord(z, ("TP" + std::to_string(n) + ".").c_str());
    setrealvarbyname(z, (p + "TCODE").c_str(), static_cast<float>(40 + n));
    setrealvarbyname(z, (p + "GENTP").c_str(), generic);
    settextvarbyname(z, (p + "NAME$").c_str(), name);
    float count = 0;
    getrealvarbyname(z, "TYPES.NTYPE", &count);
    if (count < n) setrealvarbyname(z, "TYPES.NTYPE", static_cast<float>(n));
    freeruletypes(z);
    clearmsg();
  }
  int rule(float x0, float y0, float x1, float y1, int16_t pointage) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    const int number = lastitemnum(die) + 10;
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    l->pointage = pointage;
    additemnode(z, l, die, nullptr);
    return number;
  }
  bool command() { return view.oncmdmsg(qb::cmd::kRulePathMake, 0, nullptr); }
  static qb::desk::ComboBox* combo(qb::desk::Dialog& d, uint32_t id) {
    return dynamic_cast<qb::desk::ComboBox*>(d.getdlgitem(id));
  }
  static qb::desk::ListBox* list(qb::desk::Dialog& d) { return dynamic_cast<qb::desk::ListBox*>(d.getdlgitem(101)); }
  // A row picked in the list as a click does it.
  static void pick(qb::desk::Dialog& d, int row) {
    list(d)->setcursel(row);
    d.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyListSelChange) << 16) | 101,
                  static_cast<intptr_t>(list(d)->handle()));
  }
  static void choose(qb::desk::Dialog& d, uint32_t id, int entry) {
    combo(d, id)->setcursel(entry);
    d.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | id,
                  static_cast<intptr_t>(combo(d, id)->handle()));
  }
  // The rule type of every item of every path, path by path.
  std::vector<std::vector<int>> pathtypes() {
    std::vector<std::vector<int>> out;
    zitemtree* rule = FindSectionByPath(z, ":RULEPATH:RULE");
    clearmsg();
    if (rule == nullptr) return out;
    foreachsectionentry(rule, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      std::vector<int> types;
      for (zitem* i = rulepathitems(n); i != nullptr; i = i->next) types.push_back(ashdr(i)->typecode);
      out.push_back(types);
    });
    return out;
  }
  zitemtree* die = nullptr;
};

TEST_F(RulePathCommand, EachRuleOfTheDieIsMappedInTheDialogAndTheLayerIsMadeInOneStep) {
  pathtype(1, "CUTPATH", 1);
  pathtype(2, "BENDPATH", 1);
  pathtype(3, "CREASEPATH", 2);
  // A horizontal and a vertical rule of pointage 2, a vertical one of 3.
  rule(0, 0, 100, 0, 2);
  rule(200, 0, 200, 50, 2);
  rule(300, 0, 300, 50, 3);
  std::vector<std::string> rows, types;
  onmodal = [&](qb::desk::Dialog& d) {
    for (int k = 0; k < combo(d, 102)->getcount(); ++k) types.push_back(combo(d, 102)->getlbtext(k));
    // Row 1 (pointage 3) bends as CUTPATH, steep pieces of it as BENDPATH.
    pick(d, 1);
    choose(d, 102, 0);
    choose(d, 103, 1);
    type(d, 104, "30");
    // Row 0 keeps the primary type of its generic type for both.
    pick(d, 0);
    EXPECT_EQ(combo(d, 102)->getcursel(), 0);
    EXPECT_EQ(combo(d, 103)->getcursel(), 0);
    EXPECT_EQ(d.getdlgitemtext(104), "45");
    EXPECT_EQ(d.isdlgbuttonchecked(105), qb::kChecked) << "the alternate types are used unless switched off";
    for (int k = 0; k < list(d)->getcount(); ++k) rows.push_back(list(d)->gettext(k));
    d.onok();
    return d.result();
  };
  ASSERT_TRUE(command());
  ASSERT_EQ(dialogsrun, 1);
  ASSERT_EQ(rows.size(), 2u) << "one row per distinct rule";
  EXPECT_NE(rows[0].find("(2)"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("(3)  ->  CUTPATH / BENDPATH"), std::string::npos) << rows[1];
  EXPECT_EQ(types, (std::vector<std::string>{"CUTPATH", "BENDPATH", "CREASEPATH"}));
  EXPECT_TRUE(boxes.empty());

  std::vector<std::vector<int>> paths = pathtypes();
  ASSERT_EQ(paths.size(), 3u);
  // Row order: the two rules of pointage 2 (both CUTPATH whichever way
  // they run), then the vertical one of 3, steeper than 30 degrees.
  EXPECT_EQ(paths[0], (std::vector<int>{41}));
  EXPECT_EQ(paths[1], (std::vector<int>{41}));
  EXPECT_EQ(paths[2], (std::vector<int>{42}));
  EXPECT_NE(FindSectionByPath(z, ":RULEPATH:GEOM"), nullptr);
  clearmsg();
  // The layout had no rule path values: it now holds the options' own.
  EXPECT_EQ(real("RLMAP.PARAM.OPTLV"), 3.0f);
  EXPECT_EQ(real("RLMAP.PARAM.XPATH"), 1.0f);
  EXPECT_EQ(z->undo.stepopen, 0);

  // One undo takes the whole layer back.
  view.oncmdmsg(57643, 0, nullptr);
  EXPECT_EQ(FindSectionByPath(z, ":RULEPATH:RULE"), nullptr);
  clearmsg();

  // The next mapping starts from this one.
  onmodal = [&](qb::desk::Dialog& d) {
    pick(d, 1);
    EXPECT_EQ(combo(d, 103)->getcursel(), 1);
    EXPECT_EQ(d.getdlgitemtext(104), "30");
    // Without the alternate types every piece is of the primary type.
    d.checkdlgbutton(105, qb::kUnchecked);
    d.onok();
    return d.result();
  };
  ASSERT_TRUE(command());
  paths = pathtypes();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[2], (std::vector<int>{41}));
}

TEST_F(RulePathCommand, TheLayoutsOwnValuesAndAnAngleOutOfRange) {
  pathtype(1, "CUTPATH", 1);
  pathtype(2, "BENDPATH", 1);
  rule(0, 0, 0, 50, 2);
  // A layout whose values say every rule is a path of its own.
  zrulepathparams p{};
  igetrulepathparams(z, &p);
  p.flags[0] = 0;
  ASSERT_EQ(isetrulepathparams(z, &p), 1);
  int tries = 0;
  onmodal = [&](qb::desk::Dialog& d) {
    choose(d, 103, 1);
    type(d, 104, "95");
    d.onok();
    EXPECT_FALSE(d.ended()) << "an angle over 90 degrees is refused";
    type(d, 104, "abc");
    d.onok();
    EXPECT_FALSE(d.ended());
    ++tries;
    type(d, 104, " 10 ");
    d.onok();
    return d.result();
  };
  ASSERT_TRUE(command());
  EXPECT_EQ(tries, 1);
  const std::string refused(qb::res::string(28875));
  EXPECT_EQ(boxes, (std::vector<std::string>{refused, refused}));
  EXPECT_EQ(real("RLMAP.PARAM.OPTLV"), 0.0f) << "the layout's own values are kept";
  EXPECT_EQ(pathtypes(), (std::vector<std::vector<int>>{{42}}));
}

TEST_F(RulePathCommand, WithoutRulesOrPathTypesTheUserIsToldAndNothingIsMade) {
  // First no rules at all, then rules but no special rule to bend them as.
  for (const uint32_t told : {28871u, 28872u}) {
    if (told == 28872u) rule(0, 0, 10, 0, 2);
    boxes.clear();
    dialogsrun = 0;
    ASSERT_TRUE(command());
    EXPECT_EQ(dialogsrun, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{std::string(qb::res::string(told))}));
    EXPECT_EQ(FindSectionByPath(z, ":RULEPATH"), nullptr);
    clearmsg();
  }
  // Cancelled, the dialog changes nothing.
  pathtype(1, "CUTPATH", 1);
  onmodal = [](qb::desk::Dialog&) { return qb::kAnswerCancel; };
  ASSERT_TRUE(command());
  EXPECT_EQ(FindSectionByPath(z, ":RULEPATH"), nullptr);
  clearmsg();
  EXPECT_FALSE(has("RLMAP.PARAM.OPTLV"));
}

}  // namespace

namespace {

TEST_F(RulePathCommand, WithASelectionOnlyItsRulesAreAddedAfterThePathsThereAre) {
  pathtype(1, "CUTPATH", 1);
  rule(0, 0, 100, 0, 2);
  const int second = rule(200, 0, 200, 50, 2);
  const int third = rule(300, 0, 300, 50, 2);
  onmodal = [](qb::desk::Dialog& d) {
    d.onok();
    return d.result();
  };
  auto select = [&](int number) {
    zenviron env{};
    ASSERT_NE(igetsecenv_impl(z, ":DIE", &env), 0);
    view.GetViewSelection()->Record()->refs = makeselitemref(&env, number);
    clearmsg();
  };
  select(second);
  ASSERT_TRUE(command());
  EXPECT_TRUE(view.GetViewSelection()->IsEmpty()) << "the selection is let go";
  ASSERT_EQ(pathtypes().size(), 1u);
  zitemtree* first = FindSectionByPath(z, ":RULEPATH:RULE:PATH1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->extent.xmin, 200.0f);
  select(third);
  ASSERT_TRUE(command());
  ASSERT_EQ(pathtypes().size(), 2u) << "the layer grows";
  zitemtree* added = FindSectionByPath(z, ":RULEPATH:RULE:PATH2");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->extent.xmin, 300.0f);
  clearmsg();
}

}  // namespace

namespace {

// The paths lie on the die rules they are made of: the design check's
// search does not take them for double lines, and still finds a rule of
// the die drawn twice.
TEST_F(RulePathCommand, TheDoubleLineSearchLeavesTheRulePathsOut) {
  pathtype(1, "CUTPATH", 1);
  rule(0, 0, 100, 0, 2);
  rule(200, 0, 200, 50, 2);
  onmodal = [](qb::desk::Dialog& d) {
    d.onok();
    return d.result();
  };
  ASSERT_TRUE(command());
  ASSERT_EQ(pathtypes().size(), 2u);
  zview_tag* zv = view.GetZView();
  EXPECT_EQ(igetdoublelines(z, zv, &zv->viewfilter, 0.254f, 1), nullptr);
  EXPECT_EQ(icheckdoublelines(z, 0.254f), 0);
  rule(0, 0, 100, 0, 2);
  zitem* found = igetdoublelines(z, zv, &zv->viewfilter, 0.254f, 1);
  ASSERT_NE(found, nullptr) << "a die rule drawn twice";
  EXPECT_NEAR(itemlength(found), 100, 1e-3f);
  EXPECT_EQ(found->next, nullptr);
  idelitemlist_impl(&found);
  EXPECT_EQ(icheckdoublelines(z, 0.254f), 1);
  clearmsg();
}

}  // namespace
