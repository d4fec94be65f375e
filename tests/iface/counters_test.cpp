// Counter exports of the front end: the steel counter's frame around a
// maker that is not built, and the null-document answers of the counter,
// crease-end and anomaly exports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/mfgoutput.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/style/rulekinds.h"
#include "iface/counters.h"
#include "iface/mfgtooling.h"
#include "tests/core/model/designfixture.h"

namespace {

// Runs the counter exports on the small design of the DesignTest fixture and checks what they
// leave behind: sections and lines in the tree, flags in the view, and the message code. The code
// stays in gwork between calls, so it is cleared between steps that would otherwise see an earlier
// result. Parameter sets travel through the document: a set is saved, read back, and the copy
// drives first the counter and then the chamfers. The rule class test at the end needs no design
// and uses no fixture.
class IfaceCounters : public DesignTest {};

TEST_F(IfaceCounters, SteelCounterThatMakesNothingFlagsTheView) {
  addline(doc.rootsection, 100, 1, 2, 11, 7);
  zlaserprocesserrors errors{};
  // The report is filled with junk so that a count of 0 proves the call resets it, not that it was
  // zero beforehand.
  std::memset(errors.bytes, 0x5a, sizeof errors.bytes);
  // Both flags start opposite to the values expected below, so a call that left the view alone
  // would fail.
  view.refresh = 0;
  view.rezoom = 1;
  zplothints hints{};
  // The view only borrows this local record, so the pointer has to be gone before the test
  // returns.
  view.hintsref = &hints;
  iMakeSteelCounter(&doc, &view, nullptr, 0, 0, &errors);
  EXPECT_EQ(laserreportcount(&errors), 0);
  EXPECT_FLOAT_EQ(laserreportextent(&errors)->xmin, doc.rootsection->extent.xmin);
  EXPECT_FLOAT_EQ(laserreportextent(&errors)->ymax, doc.rootsection->extent.ymax);
  EXPECT_EQ(view.refresh, 1);
  EXPECT_EQ(view.rezoom, 0);
  EXPECT_EQ(view.hintsref, nullptr);
  EXPECT_TRUE(msgok()) << "without parameters nothing is made";
  clearmsg();
}

// The errors a maker files reach the caller in the report it reads: the
// widths that allow no channel are error 42, and the view is left alone.
TEST_F(IfaceCounters, SteelCounterErrorsReachTheCaller) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  addsection(s, "U", 100);
  addline(doc.rootsection, 100, 0, 0, 40, 30);
  zcounterparams p{};
  // The other fields stay 0, and this set makes the maker file its error.
  p.chwwg = 1.0f;
  zlaserprocesserrors errors{};
  view.refresh = 0;
  view.rezoom = 1;
  iMakeSteelCounter(&doc, &view, &p, 0, 0, &errors);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 42);
  EXPECT_FLOAT_EQ(laserreportextent(&errors)->xmax, doc.rootsection->extent.xmax);
  // The flags keep their starting values here, unlike after the call without parameters, which
  // sets refresh and drops rezoom.
  EXPECT_EQ(view.refresh, 0);
  EXPECT_EQ(view.rezoom, 1);
  // The report now holds a filed error, which the caller has to release.
  freelaserprocesserrors(&errors);
  clearmsg();
}

// The order matters: the plate is made under :S:U:U1 first, and the chamfers are then added
// beneath the same section.
TEST_F(IfaceCounters, SavedSetMakesThePlateInOneUndoStep) {
  zitemtree* s = addsection(doc.rootsection, "S", 30000);
  addsection(s, "U", 100);
  // Two panels side by side, far enough apart for a chamfer loop each.
  const float pts[12][4] = {{0, 0, 100, 0},     {100, 0, 100, 60},   {100, 60, 0, 60},   {0, 60, 0, 0},
                            {0, 30, 100, 30},   {50, 0, 50, 30},     {200, 0, 300, 0},   {300, 0, 300, 60},
                            {300, 60, 200, 60}, {200, 60, 200, 0},   {200, 30, 300, 30}, {250, 0, 250, 30}};
  for (int k = 0; k < 12; ++k) {
    // Each panel takes six rows: four edges of type 1, then two inner lines of type 2. Row 9 gives
    // 9 % 6 = 3, an edge; row 10 gives 4, an inner line. Item numbers run from 100 to 1200.
    zitem* l = line(100 * (k + 1), pts[k][0], pts[k][1], pts[k][2], pts[k][3], k % 6 < 4 ? 1 : 2);
    asline(l)->pointage = 2;
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  zcounterparams p{};
  p.chwwg = 1;
  p.chwxg = 1.2f;
  p.offcut = 2;
  p.offcre = 1.5f;
  p.comfac = 1;
  p.angcre = 45;
  p.wgal = 15;
  p.usece = 1;
  p.tac = 60;
  p.type = 1;
  view.plot.dialogopts[3] = 1;
  EXPECT_EQ(isavecounterparams(&doc, &view, &p), 1);
  EXPECT_EQ(view.plot.dialogopts[3], 0) << "a steel counter set drops the counter plot option";
  // Saved again with type 0, so that the set read back is this one and not the type 1 set above.
  p.type = 0;
  isavecounterparams(&doc, &view, &p);
  zcounterparams back{};
  EXPECT_EQ(irescounterparams(&doc, &back), 1);
  // p leaves pntw at 0, so the 2 is not a plain copy of the saved record; it equals the pointage
  // given to the lines.
  EXPECT_EQ(back.pntw, 2);
  // Counted after the saves, so that the difference of one belongs to imakecounter alone.
  const int steps = doc.undo.undocount;
  imakecounter(&doc, &view, &back, 0, 0);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(doc.undo.undocount, steps + 1);
  for (const char* name : {":S:U:U1:WGCREASES", ":S:U:U1:XGCREASES", ":S:U:U1:CREASEEND", ":S:U:U1:PERIF"})
    EXPECT_NE(sec(name), nullptr) << name;
  clearmsg();
  back.chamfd = 1;
  back.tac = 90;
  view.itemstep = 10;
  imakechamfer(&doc, &view, &back, 0);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_NE(sec(":S:U:U1:CHAMFER:C1"), nullptr);
  // The chamfer sections follow the view's item-number step from 100.
  std::vector<int> numbers;
  foreachsectionentry(sec(":S:U:U1:CHAMFER"), [&](zitemtree* e) { numbers.push_back(e->firstnum); });
  // A fatal check, since the loop below would pass without comparing anything if no section were
  // found. With two sections it expects 100 and 110.
  ASSERT_EQ(numbers.size(), 2u) << "one chamfer loop per panel";
  for (size_t k = 0; k < numbers.size(); ++k) EXPECT_EQ(numbers[k], 100 + 10 * static_cast<int>(k));
  EXPECT_NE(sec(":S:U:U1:PERIF"), nullptr);
  clearmsg();
}

TEST_F(IfaceCounters, CreasesForACounter) {
  EXPECT_EQ(icheckmakecounter(&doc), 0);
  additemnode(&doc, line(100, 0, 0, 10, 0, 6), doc.rootsection, nullptr);
  EXPECT_EQ(icheckmakecounter(&doc), 2);
  additemnode(&doc, line(200, 0, 5, 10, 5, 5), doc.rootsection, nullptr);
  // A type 6 line follows the type 5 line, so an answer taken from the last line would be 2 and
  // fail.
  additemnode(&doc, line(300, 0, 9, 10, 9, 6), doc.rootsection, nullptr);
  EXPECT_EQ(icheckmakecounter(&doc), 1) << "type 5 wins wherever it lies";
  EXPECT_TRUE(msgok());
}

// The undo is tried three times: without a one-up layer, from a working section where the layer is
// not found, and from the root, where it succeeds. The first two have to leave everything as it
// was.
TEST_F(IfaceCounters, DoubleKnifeUndo) {
  iundodoubleknife(&doc);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "USNNOT") << "no one-up layer: the lookup says so";
  EXPECT_FALSE(varexists(&doc, "LAY.KNIFE")) << "and nothing is done";
  clearmsg();
  addsection(doc.rootsection, "L1", 100);
  addsection(sec(":L1"), "K1", 100);
  addline(sec(":L1:K1"), 100, 0, 0, 10, 0);
  addline(sec(":L1"), 300, 0, 5, 10, 5);
  zdoc_tag design{};
  initdoc(&design);
  design.rootsection = newnamedtreenode("");
  initenviron(&design, design.rootsection, &design.workenv);
  zlineitem* set = newlinexy(0, 0, 1, 0);
  set->itemnum = 100;
  // This type shows whether the other document was reached: the refused run leaves 99, the
  // successful one turns it into 1.
  set->typecode = 99;
  additemnode(&design, set, design.rootsection, nullptr);
  // The chain is how the undo gets from the layout to the design whose line it resets.
  doc.docchainnext = &design;
  // The one-up layer is named from the working section.
  initenviron(&doc, sec(":L1:K1"), &doc.workenv);
  clearmsg();
  iundodoubleknife(&doc);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "USNNOT");
  EXPECT_EQ(set->typecode, 99);
  initenviron(&doc, doc.rootsection, &doc.workenv);
  clearmsg();
  iundodoubleknife(&doc);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(numbers(sec(":L1")).empty()) << "knife sections and loose rules go";
  EXPECT_EQ(set->typecode, 1);
  float knife = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "LAY.KNIFE", &knife), 1);
  EXPECT_FLOAT_EQ(knife, -1.0f);
  // The design is a local that is freed next, so it is unlinked first; otherwise doc would keep a
  // pointer to it into the fixture's teardown.
  doc.docchainnext = nullptr;
  freedoc(&design);
}

TEST_F(IfaceCounters, NullDocumentsGetFailureValues) {
  zitem* items = nullptr;
  // The calls run while the table is being built, before the loop compares anything. Pointer
  // results are cast to long so that null and 0 share one column.
  const struct {
    const char* what;
    long got, want;
  } cases[] = {
      {"save params", isavecounterparams(nullptr, nullptr, nullptr), 0},
      {"read params", irescounterparams(nullptr, nullptr), 0},
      {"check counter", icheckmakecounter(nullptr), 0},
      {"embedded layers", iGetEmbedCounterLayers(nullptr, nullptr), 0},
      {"crease end", iSelectCreaseEnd(nullptr, 0, 0, 0), 0},
      {"counter layer", reinterpret_cast<long>(iAddMfgCounterLayer(nullptr)), 0},
      {"conflict", iCounterSubtypeConflictMfg(nullptr, nullptr), 0},
      {"anomalies", reinterpret_cast<long>(iGetAnomalies(nullptr, nullptr, nullptr)), 0},
      {"area", icalcareah(nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0},
      {"convert", iConvertToOldTypes(3, nullptr), 0},
      {"no gap", inogapexists(nullptr, nullptr, nullptr, nullptr), 0},
      {"fills", iSetLaserErrorFills(nullptr, 0, &items), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  ideleteanomalies(nullptr);
  ideleteitemchain(nullptr);
  EXPECT_EQ(idelconglist(nullptr), nullptr);
  EXPECT_TRUE(msgok()) << "no document is no message";
}

TEST_F(IfaceCounters, SheetChangeRebuildsTheSheet) {
  // A stale code is planted so that msgok can only hold if the call itself clears it.
  std::memcpy(gwork->messagecode, "UIVUND", 6);
  ichangesheetsize(&doc, &view);
  EXPECT_TRUE(msgok()) << "no sheet, no message";
  addsection(doc.rootsection, "SHEET", 100);
  // One line goes in and two numbers come out below, so the 200 shows that the sheet was built
  // anew.
  addline(sec(":SHEET"), 100, 0, 0, 10, 0);
  ichangesheetsize(&doc, &view);
  EXPECT_TRUE(msgok());
  // The old line goes; the edge and the usable area come from the variables.
  EXPECT_EQ(numbers(sec(":SHEET")), (std::vector<int>{100, 200}));
  EXPECT_NE(sec(":SHEET:EDGE"), nullptr);
  EXPECT_NE(sec(":SHEET:USABLE"), nullptr);
  clearmsg();
}

// The classes come from the core's rule kind table: 1 plain rules, 2 to 4
// manufacturing lines (3 and 4 without pointage), 8 its own class.
TEST(IfaceRuleClasses, RuleAndPointageFlags) {
  // The kind table has to be filled before the lookups, and no fixture does it here.
  initrulekinds();
  const struct {
    int code, isrule, haspointage;
  } cases[] = {
      {1, 1, 0}, {12, 2, 0}, {171, 2, 2}, {170, 2, 2}, {140, 3, 0}, {100, 0, 0}, {0, 0, 2}, {273, 0, 0}, {-1, 0, 0},
  };
  // The two answers are independent: code 0 has no rule class but gives 2 for pointage, while code
  // 12 is class 2 and gives 0. The negative code gives 0 for both.
  for (const auto& c : cases) {
    EXPECT_EQ(iisrule(c.code), c.isrule) << c.code;
    EXPECT_EQ(ihaspointage(c.code), c.haspointage) << c.code;
  }
}

}  // namespace
