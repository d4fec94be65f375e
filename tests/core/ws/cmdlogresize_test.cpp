// The resize frame: layers moved aside and put back, the modes of its end,
// the exchange of old and new contents, and a design rebuilt exactly by a
// replay of the log it was saved with.
#include <gtest/gtest.h>

#include <memory>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/sectionpath.h"
#include "core/style/fonts.h"
#include "core/ws/cmdlogresize.h"
#include "core/ws/loglayers.h"
#include "core/ws/rebuild.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "layeredfixture.h"

namespace {

struct CmdLogResizeTest : LayeredDesignTest {
  std::unique_ptr<zlogscan> holder = std::make_unique<zlogscan>();
  zlogscan* scan = holder.get();

  // Replays the whole old log on the document, each command run as a
  // statement of the front end and logged again with its block code (the
  // run itself keeps no undo step of its own).
  void replay(zdoc_tag* d, zview_tag* v) {
    char text[kLogTextSize];
    for (int c = igetnextresizecmd_impl(scan, text); c != kLogEnd; c = igetnextresizecmd_impl(scan, text)) {
      const uint8_t open = d->undo.stepopen;
      d->undo.undoon = 0;
      d->undo.stepopen = 0;
      const std::string result = run(d, v, text);
      d->undo.undoon = 1;
      d->undo.stepopen = open;
      ASSERT_EQ(result, "      ") << text;
      iaddundocmd_impl(d, nullptr, c, text);
      clearmsg();
    }
  }
};

TEST_F(CmdLogResizeTest, EmptyLogWithGoOnStillEmptiesTheLayers) {
  addoverlay(1);
  definevarbyname(&doc, "TYPES.");
  setrealvarbyname(&doc, "TYPES.NTYPE", 0.0f);
  *scan = zlogscan{};
  EXPECT_EQ(ibeginresizedesign(&doc, &view, scan, 0), 0);
  EXPECT_EQ(doc.resizing, 0);
  EXPECT_FALSE(replayingcommands());
  EXPECT_EQ(count(sec(":S:U")), 2);

  EXPECT_EQ(ibeginresizedesign(&doc, &view, scan, 1), 1);
  EXPECT_TRUE(replayingcommands());
  EXPECT_EQ(count(sec(":S:U")), 0);
  EXPECT_EQ(count(sec(":S:D")), 0);
  EXPECT_EQ(count(sec(":O1")), 0);
  EXPECT_TRUE(varexists(&doc, "TTYPS."));
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  EXPECT_FALSE(replayingcommands());
  EXPECT_EQ(count(sec(":S:U")), 2);
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_FALSE(varexists(&doc, "TTYPS."));
  clearmsg();
}

TEST_F(CmdLogResizeTest, CancelGivesTextsAndTheFontTableTheirOldCodes) {
  definevarbyname(&doc, "TYPES.");
  setrealvarbyname(&doc, "TYPES.NTYPE", 0.0f);
  definevarbyname(&doc, "TYPES.F1.");
  settextvarbyname(&doc, "TYPES.F1.NAME$", "ROMAN");
  settextvarbyname(&doc, "TYPES.F1.WNAME$", "ROMAN");
  setrealvarbyname(&doc, "TYPES.F1.TCODE", 45.0f);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->itemnum = 300;
  t->typecode = 45;
  t->cell.size = 2.5f;
  t->widthscale = 1.0f;
  makelongstr("A", 1, &t->text);
  additemnode(&doc, item, sec(":S:U"), nullptr);
  logblock({"SET ZA=1"});
  *scan = zlogscan{};
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 0), 1);
  // The replay renumbered the font and built its table under the new code.
  EXPECT_EQ(t->typecode, 41);
  ASSERT_NE(loadfontlist(&doc), nullptr);
  EXPECT_EQ(doc.fonttable->number, 41);
  // Put back, the text is moved into the layer again under its old code,
  // and the table follows the type records.
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  zitemtree* n = nullptr;
  finditembynum(sec(":S:U"), 300, &n);
  ASSERT_TRUE(n != nullptr && n->item != nullptr);
  EXPECT_EQ(static_cast<zitemhdr*>(n->item)->typecode, 45);
  ASSERT_NE(doc.fonttable, nullptr);
  EXPECT_EQ(doc.fonttable->number, 45);
  clearmsg();
}

TEST_F(CmdLogResizeTest, CancelPutsBackLayersCountAndDeletedDesignLayer) {
  addoverlay(1, 7);
  logblock({"SET ZA=1"});
  const std::string before = structuredump(&doc);
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 0), 1);
  // The replay deletes ":S:U" and makes a new overlay.
  zitemtree* s = sec(":S");
  deleteitembynum(s, 200);
  addoverlay(2);
  logblock({"SET ZB=2"});
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 1);
  ASSERT_NE(sec(":S:U"), nullptr);
  EXPECT_EQ(sec(":S:U")->firstnum, 200);
  EXPECT_EQ(sec(":S:U")->header->classcode, 0);
  EXPECT_EQ(count(sec(":S:U")), 2);
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_EQ(logtext(&doc), "|SET ZA=1\n");
  // The overlay the replay made stays (its count is the old one).
  EXPECT_NE(sec(":O2"), nullptr);
  deleteitembynum(doc.rootsection, 300);
  deletevarbyname(&doc, "O2N$");
  clearmsg();
  EXPECT_EQ(structuredump(&doc), before);
}

TEST_F(CmdLogResizeTest, CancelRecreatesAMissingOverlayWithItsClass) {
  addoverlay(1, 7);
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 1), 1);
  deleteitembynum(doc.rootsection, 200);
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  ASSERT_NE(sec(":O1"), nullptr);
  EXPECT_EQ(sec(":O1")->header->classcode, 7);
  EXPECT_EQ(count(sec(":O1")), 1);
}

TEST_F(CmdLogResizeTest, AcceptKeepsTheReplayButADiagramOverlaysOldContents) {
  addoverlay(1, 11);
  addoverlay(2, 5);
  logblock({"SET ZA=1"});
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 0), 1);
  addline(sec(":O1"), 100, 50, 50, 60, 60);
  addline(sec(":O2"), 100, 50, 50, 60, 60);
  addline(sec(":O2"), 200, 50, 50, 60, 70);
  logblock({"SET ZA=2"});
  iendresizedesign(&doc, &view, kResizeAccept, scan);
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_EQ(count(sec(":O2")), 2);
  EXPECT_EQ(count(sec(":S:U")), 0);
  EXPECT_EQ(logtext(&doc), "|SET ZA=2\n");
  EXPECT_EQ(doc.undo.redolist, nullptr);
}

TEST_F(CmdLogResizeTest, AcceptWithRedoTurnsTheUnreplayedRestIntoTheRedoList) {
  logblock({"SET ZA=1"});
  // The block's first command records the before-image of the item it
  // changes, as a run of it would.
  iaddundocmd_impl(&doc, nullptr, kLogBlockFirst, "CHANGE (:S:U,1.00) TO TYPE 3");
  const zenviron u = env(":S:U");
  undorecorditems(&doc, &u, 100, 100, true, false);
  zitemtree* item = nullptr;
  finditembynum(sec(":S:U"), 100, &item);
  static_cast<zitemhdr*>(item->item)->typecode = 3;
  iaddundocmd_impl(&doc, nullptr, kLogBlockInner, "CHANGE (:S:U,2.00) TO TYPE 4");
  iaddundocmd_impl(&doc, nullptr, kLogBlockLast, "SET ZD=1");
  doc.undo.stepopen = 0;
  logblock({"SET ZE=1"});
  ASSERT_EQ(logtext(&doc), "|SET ZA=1\n|CHANGE (:S:U,1.00) TO TYPE 3\nCHANGE (:S:U,2.00) TO TYPE 4\nSET ZD=1\n|SET ZE=1\n");
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 0), 1);
  char text[kLogTextSize];
  ASSERT_EQ(igetnextresizecmd_impl(scan, text), kLogBlockOnly);
  ASSERT_EQ(igetnextresizecmd_impl(scan, text), kLogBlockFirst);
  ASSERT_EQ(igetnextresizecmd_impl(scan, text), kLogBlockInner);
  EXPECT_STREQ(text, "CHANGE (:S:U,2.00) TO TYPE 4");
  iendresizedesign(&doc, &view, kResizeRedo, scan);
  EXPECT_EQ(doc.redopending, 1);
  EXPECT_EQ(doc.undo.redocount, 2);
  std::vector<std::string> redo;
  for (zundostep* s = doc.undo.redolist; s != nullptr; s = s->next) {
    std::string step;
    for (zundocmd* rec = s->commands; rec != nullptr; rec = rec->next) step += logentrytext(rec) + ";";
    redo.push_back(step);
  }
  EXPECT_EQ(redo, (std::vector<std::string>{
                      "CHANGE (:S:U,1.00) TO TYPE 3;CHANGE (:S:U,2.00) TO TYPE 4;SET ZD=1;", "SET ZE=1;"}));
  // The first command had run: its change was reverted (item 100 is back
  // with its old rule type); the second counts as not run.
  zitemtree* node = nullptr;
  finditembynum(sec(":S:U"), 100, &node);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<zitemhdr*>(node->item)->typecode, 1);
  clearmsg();
}

TEST_F(CmdLogResizeTest, SwitchingTwiceChangesNothing) {
  addoverlay(1);
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 1), 1);
  addline(sec(":S:U"), 100, 1, 1, 2, 2);
  const std::string open = structuredump(&doc);
  itmpswitchresovls(&doc, &view, scan);
  EXPECT_EQ(count(sec(":S:U")), 2);
  EXPECT_EQ(count(sec(":O1")), 1);
  EXPECT_EQ(count(sec(":S:D")), 1);
  itmpswitchresovls(&doc, &view, scan);
  EXPECT_EQ(structuredump(&doc), open);
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  EXPECT_EQ(count(sec(":S:U")), 2);
}

TEST_F(CmdLogResizeTest, MissingLayersAndTooManyOverlaysAreRefused) {
  addoverlay(1);
  deleteitembynum(sec(":S"), 100);  // ":S:D"
  ASSERT_EQ(ibeginresizedesign(&doc, &view, scan, 1), 2);
  EXPECT_EQ(code(), "USNNOT");
  iendresizedesign(&doc, &view, kResizeCancel, scan);
  EXPECT_NE(sec(":S:D"), nullptr);
  EXPECT_EQ(count(sec(":S:U")), 2);
  EXPECT_FALSE(replayingcommands());

  // 101 overlays do not fit the 101 layer slots: nothing is touched.
  setrealvarbyname(&doc, "ZNOL", 101.0f);
  const std::string before = structuredump(&doc);
  *scan = zlogscan{};
  EXPECT_EQ(ibeginresizedesign(&doc, &view, scan, 1), 2);
  EXPECT_EQ(code(), "UOLMAX");
  EXPECT_EQ(doc.resizing, 0);
  EXPECT_EQ(structuredump(&doc), before);
  clearmsg();
}

TEST_F(CmdLogResizeTest, ReplayOfTheSavedLogReproducesTheDesign) {
  addoverlay(1);
  addoverlay(2, 11);
  ienablerebuild(&doc, &view);
  // The log is written block by block here; the statements themselves keep
  // no undo step of their own (the change would record its before-image).
  for (const char* statement : {"SET ZW=40", "CHANGE (:O1,1.00) TO TYPE 3", "SET ZH=ZW/2"}) {
    doc.undo.undoon = 0;
    const std::string result = run(&doc, &view, statement);
    doc.undo.undoon = 1;
    ASSERT_EQ(result, "      ") << statement;
    logblock({statement});
  }
  doc.parametric = 1;
  const std::string file = tempfile(".QRD");
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1) << code();

  zdoc_tag fresh{};
  zview_tag freshview{};
  iinitdoc_impl(&fresh);
  iinitview_impl(&freshview);
  ASSERT_EQ(restoredesignfile(&fresh, file.c_str(), 1), 1) << code();
  EXPECT_EQ(fresh.parametric, 1);
  EXPECT_EQ(logtext(&fresh), logtext(&doc));
  fresh.docmode = 1;
  bindviewtodoc(&fresh, &freshview);
  *scan = zlogscan{};
  ASSERT_EQ(ibeginresizedesign(&fresh, &freshview, scan, 0), 1);
  replay(&fresh, &freshview);
  iendresizedesign(&fresh, &freshview, kResizeAccept, scan);
  setcurdoc(&doc);
  setcurview(&view);
  EXPECT_EQ(structuredump(&fresh), structuredump(&doc));
  freeview(&freshview);
  freedoc(&fresh);
}

}  // namespace
