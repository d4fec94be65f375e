// The rebuild snapshot: the design copied into "REBUILD", the log restarted
// with PASTEINIT, and PASTEINIT copying the snapshot back; the overlays set
// aside while a standard builds its own.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/ws/cmdlogresize.h"
#include "core/ws/handlers.h"
#include "core/ws/rebuild.h"
#include "core/ws/wslog.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "layeredfixture.h"

namespace {

using RebuildTest = LayeredDesignTest;

TEST_F(RebuildTest, SnapshotRestartsTheLogAndPasteInitRestoresTheLayers) {
  addoverlay(1);
  addoverlay(2);
  logblock({"SET ZA=1", "SET ZB=2"});
  addstdline(&doc, "SET ZA=1", 8);
  ienablerebuild(&doc, &view);
  EXPECT_EQ(logtext(&doc), "|PASTEINIT\n");
  EXPECT_EQ(doc.undo.redolist, nullptr);
  EXPECT_EQ(doc.stdlist, nullptr);
  EXPECT_EQ(doc.logvalid, 1);
  zitemtree* snapshot = sec(":REBUILD");
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->firstnum, 29000);
  EXPECT_EQ(snapshot->header->classcode, 99);
  EXPECT_EQ(count(sec(":REBUILD:S:U")), 2);
  EXPECT_EQ(count(sec(":REBUILD:O1")), 1);
  EXPECT_EQ(count(sec(":REBUILD:O2")), 1);

  const std::string before = structuredump(&doc);
  ASSERT_EQ(iclearoverlays(&doc), 1);
  EXPECT_EQ(count(sec(":S:U")), 0);
  EXPECT_EQ(count(sec(":O2")), 0);
  clearmsg();
  cmdpasteinit(&doc);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(count(sec(":S:U")), 2);
  EXPECT_EQ(count(sec(":S:D")), 1);
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_EQ(structuredump(&doc), before);

  // A second snapshot replaces the first; what lies outside the numbers
  // 100 to 28,999 stays out of it.
  addsection(doc.rootsection, "LOW", 50, 0);
  ienablerebuild(&doc, &view);
  EXPECT_EQ(count(sec(":REBUILD:S:U")), 2);
  EXPECT_EQ(sec(":REBUILD:REBUILD"), nullptr);
  EXPECT_NE(sec(":LOW"), nullptr);
  EXPECT_EQ(sec(":REBUILD:LOW"), nullptr);
}

TEST_F(RebuildTest, PasteInitStopsAtTheLayersTheSnapshotOrTheDesignLacks) {
  addoverlay(1);
  ienablerebuild(&doc, &view);
  // "ZNOL" 2 with no O2 in the snapshot: S and O1 are copied, no failure.
  addoverlay(2);
  iclearoverlays(&doc);
  cmdpasteinit(&doc);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_EQ(count(sec(":O2")), 0);

  // The snapshot holds O1 but the design does not: the lookup's code ends it.
  deleteitembynum(doc.rootsection, 200);
  ASSERT_EQ(sec(":O1"), nullptr);
  ASSERT_NE(sec(":REBUILD:O1"), nullptr);
  cmdpasteinit(&doc);
  EXPECT_EQ(code(), "USNNOT");
  clearmsg();
}

TEST_F(RebuildTest, OverlaysSetAsideComeBackUnderTheirNames) {
  addoverlay(1, 5, "LID");
  addoverlay(2, 5, "BASE");
  zitemtree* o4 = addsection(doc.rootsection, "O4", 500, 5);
  (void)o4;
  EXPECT_EQ(irenameoverlaysforvqstandard(&doc, &view), 2);
  EXPECT_NE(sec(":TEMPO1"), nullptr);
  EXPECT_NE(sec(":TEMPO2"), nullptr);
  EXPECT_NE(sec(":O4"), nullptr);  // after the gap: not set aside
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 0);

  // The standard makes O1 to O3.
  for (int n = 1; n <= 3; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "O%d", n);
    addsection(doc.rootsection, name, 600 + 100 * n, 5);
  }
  EXPECT_EQ(iresetoverlaysforvqstandard(&doc, &view), 2);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  ASSERT_NE(sec(":O1"), nullptr);
  EXPECT_EQ(sec(":O1")->firstnum, 200);
  EXPECT_EQ(sec(":O2")->firstnum, 300);
  EXPECT_EQ(sec(":O3"), nullptr);
  char title[16] = {};
  gettextvarbyname(&doc, "O1N$", title, 15);
  EXPECT_STREQ(title, "LID");
  gettextvarbyname(&doc, "O2N$", title, 15);
  EXPECT_STREQ(title, "BASE");
  EXPECT_FALSE(varexists(&doc, "TMPOV."));
  clearmsg();

  // Nothing set aside: the standard's overlays go and "ZNOL" becomes 0.
  deleteitembynum(doc.rootsection, 500);
  EXPECT_EQ(irenameoverlaysforvqstandard(&doc, &view), 2);
  EXPECT_EQ(iresetoverlaysforvqstandard(&doc, &view), 2);
  deleteitembynum(doc.rootsection, 200);
  deleteitembynum(doc.rootsection, 300);
  addsection(doc.rootsection, "O1", 900, 5);
  EXPECT_EQ(iresetoverlaysforvqstandard(&doc, &view), 0);
  EXPECT_EQ(sec(":O1"), nullptr);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 0);
}

}  // namespace
