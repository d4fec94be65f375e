// The special rule kinds: rows into panel fields and back, checks, and the
// two definition texts.
#include "buildpaths.h"
#include "ui/props/specialrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "app/kmapp.h"
#include "defaults/catalogue/specialrules.h"

namespace {

// Takes special rules round the loop of table row, panel fields and definition texts, and checks
// each passage on its own. A test makes an app, builds rows through Rows and hands each row to
// CreateSpecialRule, which picks the kind from the row's type. LoadFromRow fills the panel and
// SaveToRow writes it back into that same row, so a row has to outlive its rule. The two helpers
// read the texts either from the stored row or from the panel, which tells saved values from edits
// still pending.
struct Rows {
  CSpecialRuleTable table;
  // Takes ownership of the row BuildRow hands back. Declare the result before the rule made from
  // it: locals die in reverse order, so the rule goes first.
  std::unique_ptr<CSpecialRuleTableItem> row(int type, const std::string& name = "R") {
    return std::unique_ptr<CSpecialRuleTableItem>(table.BuildRow(name, type));
  }
};

// Reads the stored row, so it works straight after creation with no LoadFromRow, and panel edits
// show here only after SaveToRow.
std::pair<std::string, std::string> fromrow(CSpecialRuleBase& rule) {
  std::pair<std::string, std::string> t;
  rule.BuildTextsFromRow(0, &t.first, &t.second, nullptr);
  return t;
}

// Reads the panel as it stands, unsaved edits included; the tests call LoadFromRow first so that
// the fields are filled.
std::pair<std::string, std::string> frompanel(CSpecialRuleBase& rule) {
  std::pair<std::string, std::string> t;
  rule.BuildTextsFromPanel(&t.first, &t.second);
  return t;
}

TEST(SpecialRules, KindsByClassCode) {
  CKMApp app;
  Rows rows;
  struct c {
    int type;
    uint32_t panel;
  };
  // The types -1 to -14 have panels of their own, with -9 and -10 sharing 28050. The others tried,
  // positive ones and -15 just past the end, fall back to 796.
  for (const c& k : {c{-1, 802}, c{-2, 800}, c{-3, 801}, c{-4, 798}, c{-5, 799}, c{-6, 795}, c{-7, 797},
                     c{-8, 810}, c{-9, 28050}, c{-10, 28050}, c{-11, 28051}, c{-12, 28052}, c{-13, 28053},
                     c{-14, 29545}, c{3, 796}, c{4, 796}, c{254, 796}, c{777, 796}, c{-15, 796}}) {
    auto row = rows.row(k.type);
    auto rule = CreateSpecialRule(nullptr, row.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->PanelTemplate(), k.panel) << k.type;
    EXPECT_EQ(rule->Name(), "R");
  }
  auto unknown = rows.row(777);
  // Perforation types such as 4 also give panel 796, so the panel alone would not show that 777 is
  // unknown; the code 0 does.
  EXPECT_EQ(CreateSpecialRule(nullptr, unknown.get())->Code(), 0);
  EXPECT_EQ(CreateSpecialRule(nullptr, nullptr)->PanelTemplate(), 796u);
}

TEST(SpecialRules, FactoryTextsFromRows) {
  CKMApp app;
  Rows rows;
  auto zipper = rows.row(-1);
  auto z = CreateSpecialRule(nullptr, zipper.get());
  const auto zt = fromrow(*z);
  EXPECT_EQ(zt.first, "6.350 6.350");
  EXPECT_EQ(zt.second, "6.350 6.350 6.350 6.350 0.000 0.000 0.000");
  auto perf = rows.row(5);
  auto p = CreateSpecialRule(nullptr, perf.get());
  // The texts are compared to the last blank: from the row, whole numbers stand after two spaces,
  // while the panel text of a perforation further down has one.
  EXPECT_EQ(fromrow(*p).first, "6.350 6.350 6.350  2  0 0.000");
  EXPECT_EQ(fromrow(*p).second, "");
  auto perf254 = rows.row(254);
  // LandOption comes out as the fifth number, here 2 where the row above gave 0. The fourth
  // follows the type: 2 for type 5, 223 for type 254.
  perf254->SetNumber("LandOption", 2);
  auto p254 = CreateSpecialRule(nullptr, perf254.get());
  EXPECT_EQ(fromrow(*p254).first, "6.350 6.350 6.350  223  2 0.000");
  // The showcase's rule texts, one a line.
  const std::filesystem::path dir = QB_TEST_OUTPUT_DIR;
  // Opening an output stream does not make missing folders, so the folder has to exist before the
  // write.
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "specialrules.txt") << zt.first << '\n' << zt.second << '\n' << fromrow(*p).first << '\n';

  struct r {
    int type;
    const char* first;
    const char* second;
  };
  // Spaces count in these texts too: the second text of -13 starts with one.
  for (const r& k : {r{-2, "6.350 6.350", "6.350 0"}, r{-4, "6.350 6.350", "6.350"},
                     r{-6, "6.350 6.350", "6.350 0.000"}, r{-7, "6.350 6.350", "6.350"}, r{-8, "1.0000 6.350", ""},
                     r{-9, "1.0000 0.000", "5.000 0"}, r{-14, "1.0000 0.000", "0.000 0"},
                     r{-11, "6.350 0", ""}, r{-13, "1.0000 0", " 0"}}) {
    auto row = rows.row(k.type);
    auto rule = CreateSpecialRule(nullptr, row.get());
    rule->LoadFromRow(nullptr, 1);
    const auto t = fromrow(*rule);
    EXPECT_EQ(t.first, k.first) << k.type;
    EXPECT_EQ(t.second, k.second) << k.type;
  }
}

TEST(SpecialRules, LoadSaveAndSigns) {
  CKMApp app;
  Rows rows;
  // Zigzag: the top notch is a negative notch width.
  auto zz = rows.row(-3);
  auto z = CreateSpecialRule(nullptr, zz.get());
  z->LoadFromRow(nullptr, 1);
  // The field takes the plain width 3 and the tick adds the sign, so Len3 is stored as -3.
  z->Panel().SetText(kRuleRun2, "3");
  z->Panel().SetCheck(kRuleTopNotch, true);
  z->SaveToRow(nullptr);
  EXPECT_FLOAT_EQ(zz->GetFloat("Len3"), -3.0f);
  // Clearing the tick before the reload makes the last check prove that it came back from the sign
  // of Len3, not that it was simply left on.
  z->Panel().SetCheck(kRuleTopNotch, false);
  z->LoadFromRow(nullptr, 1);
  EXPECT_FLOAT_EQ(std::stof(z->Panel().Text(kRuleRun2)), 3.0f);
  EXPECT_TRUE(z->Panel().Checked(kRuleTopNotch));

  // The width's sign follows the radios, whatever side a reload handed.
  auto s = rows.row(-4);
  auto sr = CreateSpecialRule(nullptr, s.get());
  sr->LoadFromRow(nullptr, 1);
  EXPECT_TRUE(sr->Panel().Checked(kRuleLeft));
  // This rule was loaded with 1 as the second argument. Loading it again with 0 must give the same
  // text, since the sign comes from the radios.
  EXPECT_EQ(frompanel(*sr).first, "6.350 6.350");
  sr->LoadFromRow(nullptr, 0);
  EXPECT_EQ(frompanel(*sr).first, "6.350 6.350") << "after a refused change";
  // The left radio is cleared before the right one is ticked, so just one is on when the sign is
  // read.
  sr->Panel().SetCheck(kRuleLeft, false);
  sr->Panel().SetCheck(kRuleRight, true);
  // Only the second number, the width, changes sign; the first stays 6.350. SaveToRow then puts
  // the same signed width into Len1.
  EXPECT_EQ(frompanel(*sr).first, "6.350 -6.350");
  sr->SaveToRow(nullptr);
  EXPECT_FLOAT_EQ(s->GetFloat("Len1"), -6.35f);
  // Side bevel: 1445 (shown as "左") gives the negative width.
  auto sb = rows.row(-8);
  auto b = CreateSpecialRule(nullptr, sb.get());
  b->LoadFromRow(nullptr, 1);
  b->Panel().SetCheck(kRuleLeft, false);
  b->Panel().SetCheck(kRuleRight, true);
  b->SaveToRow(nullptr);
  EXPECT_LT(sb->GetFloat("Len1"), 0.0f);
  EXPECT_EQ(frompanel(*b).first, "1.0000 -6.350");
  // Tear tape: no radios, the stored (positive) sign in both texts.
  auto tt = rows.row(-12);
  auto t = CreateSpecialRule(nullptr, tt.get());
  t->LoadFromRow(nullptr, 0);
  t->SaveToRow(nullptr);
  EXPECT_GT(tt->GetFloat("Len1"), 0.0f);
  EXPECT_EQ(frompanel(*t).first, "1.0000 6.350 6.350");
  EXPECT_EQ(frompanel(*t).first.find('-'), std::string::npos);

  // V-notch: 0 shows 5, the radios hidden and unchecked.
  auto vn = rows.row(-10);
  vn->SetNumber("Len3", 0);
  auto v = CreateSpecialRule(nullptr, vn.get());
  v->LoadFromRow(nullptr, 1);
  // The stored 0 is replaced while loading, and the panel text below is built from the shown 5.00,
  // not from the 0 in the row.
  EXPECT_EQ(v->Panel().Text(kRuleAngle), "5.00");
  EXPECT_FALSE(v->Panel().Get(kRuleLeft).shown);
  EXPECT_FALSE(v->Panel().Checked(kRuleLeft) || v->Panel().Checked(kRuleRight));
  EXPECT_EQ(frompanel(*v).second, "5.00 0");

  // Perforation style: the end nick shows only for nicks at both ends.
  auto pf = rows.row(4);
  auto p = CreateSpecialRule(nullptr, pf.get());
  p->LoadFromRow(nullptr, 1);
  EXPECT_FALSE(p->Panel().Get(kPerfEndNick).shown);
  // The cast is unchecked and holds only because type 4 makes a perforation rule; with another
  // type it would be undefined behaviour.
  static_cast<CSpecialPerfRule*>(p.get())->ChoosePlacement(kPerfEnds);
  EXPECT_TRUE(p->Panel().Get(kPerfEndNick).shown);
  // The start cut is kept as the sign of Len1, which is the third number of the text, while the
  // placement goes to LandOption, the fifth: -6.350 and 3.
  p->Panel().SetCheck(kPerfStartCut, true);
  p->SaveToRow(nullptr);
  EXPECT_EQ(pf->GetInt("LandOption"), 3);
  EXPECT_LT(pf->GetFloat("Len1"), 0.0f);
  EXPECT_EQ(frompanel(*p).first, "6.350 6.350 -6.350 2 3 0.000");

  // A damaged row: numbers that are no numbers count as 0.
  auto bad = rows.row(-2);
  // Every ordered comparison with NaN is false, so a plain range test would not catch it. Both the
  // panel field and the row's text have to show 0.
  bad->SetNumber("Len2", std::numeric_limits<double>::quiet_NaN());
  auto w = CreateSpecialRule(nullptr, bad.get());
  w->LoadFromRow(nullptr, 1);
  EXPECT_EQ(w->Panel().Text(kRuleRun2), "0.000");
  EXPECT_EQ(fromrow(*w).second, "0.000 0");
}

TEST(SpecialRules, ValidationAndPanelHelpers) {
  CKMApp app;
  Rows rows;
  auto rb = rows.row(-14);
  auto r = CreateSpecialRule(nullptr, rb.get());
  r->LoadFromRow(nullptr, 1);
  // Starts at 1 so that the 0 expected after a good value proves that Validate writes the message
  // on success as well.
  uint32_t message = 1;
  // Both ends of the range belong to it: 0 and 0.8 pass, while -0.1 and 0.81 below are refused.
  for (const char* ok : {"0.8", "0", "0.5"}) {
    r->Panel().SetText(kRuleAngle, ok);
    EXPECT_TRUE(r->Validate(&message)) << ok;
    EXPECT_EQ(message, 0u);
  }
  // Out of range is told with the range message; a text that does not
  // evaluate is refused as any entry is, without it.
  for (auto [no, told] : {std::pair{"0.81", 19461u}, {"-0.1", 19461u}, {"1+", 0u}}) {
    r->Panel().SetText(kRuleAngle, no);
    EXPECT_FALSE(r->Validate(&message)) << no;
    EXPECT_EQ(message, told) << no;
    // A refusal also moves the focus to the faulty field, whether or not there is a message to
    // tell.
    EXPECT_EQ(r->Panel().Focus(), kRuleAngle);
  }
  auto vn = rows.row(-9);
  auto v = CreateSpecialRule(nullptr, vn.get());
  v->LoadFromRow(nullptr, 1);
  // The angle of this kind has a limit and a message of its own: 61 is too much here and gives
  // 19170, not 19461.
  v->Panel().SetText(kRuleAngle, "61");
  EXPECT_FALSE(v->Validate(&message));
  EXPECT_EQ(message, 19170u);
  auto zr = rows.row(-1);
  auto z = CreateSpecialRule(nullptr, zr.get());
  z->LoadFromRow(nullptr, 1);
  z->Panel().SetText(kRuleBase, "2*");
  EXPECT_FALSE(z->Validate(&message));
  EXPECT_EQ(z->Panel().Focus(), kRuleBase);
  // Two sides: the second side's fields from Len7 and Len8, or 0.
  zr->SetNumber("Len7", 2);
  zr->SetNumber("Len8", 3);
  // Len7 and Len8 were set after the panel was loaded, so the call has to read the row itself to
  // show 2.000 and 3.000.
  SetZipperBothSides(z.get(), true);
  EXPECT_EQ(z->Panel().Text(kRuleRun2), "2.000");
  EXPECT_EQ(z->Panel().Text(kRuleWidth2), "3.000");
  EXPECT_TRUE(z->Panel().Get(kRuleRun2).enabled);
  // Going back to one side zeroes the second side's fields as well as disabling them, so no old
  // numbers stay behind.
  SetZipperBothSides(z.get(), false);
  EXPECT_EQ(z->Panel().Text(kRuleRun2), "0.000");
  EXPECT_FALSE(z->Panel().Get(kRuleWidth2).enabled);
  // Both kinds of slash end a folder name, whatever platform the test runs on.
  EXPECT_EQ(WorkspaceEntryName("D:\\cartons\\pattern.QRD"), "pattern.QRD");
  EXPECT_EQ(WorkspaceEntryName("/srv/cartons/pattern.QRD"), "pattern.QRD");
  // The text passes through as typed: "1/4" is not worked out to 0.25.
  EXPECT_EQ(CSpecialRuleBase::ConvertPanelText(nullptr, "1/4", false), "1/4");
  EXPECT_FLOAT_EQ(z->GetUnitFactor(), 1.0f);
  EXPECT_TRUE(z->IsPanelShown());
  z->ShowPanel(false);
  EXPECT_FALSE(z->IsPanelShown());
}

}  // namespace
