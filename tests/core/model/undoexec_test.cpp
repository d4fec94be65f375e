#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/lang/vocabids.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "tests/core/model/undofixture.h"

namespace {

// The temporary design of the front end: a line moved and moved back under
// the front end's hints, then redone through the front end's redo.
TEST(UndoRedoFrontEnd, MovedLineComesBackAndGoesAgain) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  const int savedgui = getguirunning();
  clearmsg();
  zdoc_tag* doc = inewtemporarydesign_impl();
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(doc, doc->rootsection, &view.workenv);
  view.curitem = 100;
  setcurdoc(doc);
  setcurview(&view);
  zenviron s;
  char code[6];
  lookupsection(2, ":S", &doc->workenv, &s, code);
  ASSERT_EQ(code[0], ' ');
  // Item 100 of the temporary design's ":S" is its sub-section "D".
  zlineitem* added = newlinexy(0, 0, 10, 0);
  added->itemnum = 300;
  additemnode(doc, added, s.node, nullptr);
  zitemtree* node = nullptr;

  beginundostep(doc);
  openundostep(doc);
  undosaveitem(doc, &s, 300);
  finditembynum(s.node, 300, &node);
  zlineitem* l = asline(node->item);
  l->geom.endx = 20.0f;
  calcitemlength(l);
  segmentextent(&l->geom, &node->extent);
  updateancestors(node);
  undorecordenvitem(doc, &s, 300);
  clearcmdstate();
  endundostep(doc);
  ASSERT_EQ(doc->undo.undocount, 1);

  isetguirunning_impl(1);
  zplothints hints;
  iinitplothints_impl(&hints);
  view.hintsref = &hints;
  undosteps(doc, true);
  EXPECT_TRUE(msgok());
  finditembynum(s.node, 300, &node);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(asline(node->item)->geom.endx, 10.0f);
  EXPECT_EQ(doc->undo.undocount, 0);
  EXPECT_EQ(doc->undo.redocount, 1);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_EQ(hints.extents->next, nullptr);
  EXPECT_EQ(hints.extents->box.xmin, 0.0f);
  EXPECT_EQ(hints.extents->box.xmax, 20.0f);
  view.hintsref = nullptr;

  zplothints redohints;
  iinitplothints_impl(&redohints);
  EXPECT_TRUE(iexredogui_impl(doc, &view, true, &redohints));
  finditembynum(s.node, 300, &node);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(asline(node->item)->geom.endx, 20.0f);
  EXPECT_EQ(doc->undo.undocount, 1);
  EXPECT_EQ(doc->undo.redocount, 0);
  EXPECT_EQ(view.hintsref, nullptr);

  isetguirunning_impl(savedgui);
  iclearplothints_impl(&hints);
  iclearplothints_impl(&redohints);
  setcurdoc(saveddoc);
  setcurview(savedview);
  freeview(&view);
  iclosetemporarydesign_impl(doc);
  clearmsg();
}

class UndoExecTest : public UndoDesignTest {
 protected:
  void SetUp() override {
    UndoDesignTest::SetUp();
    // Section records move when their parent grows: they are found by path.
    addsection(doc.rootsection, "S", 100);
    for (int n : {100, 200, 300}) addline(sec(":S"), n, float(n), 0, float(n) + 50, 0);
    addsection(sec(":S"), "X", 900);
    addline(sec(":S:X"), 100, 0, 5, 10, 5);
  }
};

TEST_F(UndoExecTest, UndoOnAnEmptyListChangesNothing) {
  const std::string before = state();
  undosteps(&doc, true);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(state(), before);
  EXPECT_EQ(doc.undo.undocount, 0);
  EXPECT_EQ(doc.undo.redocount, 0);
  EXPECT_EQ(doc.undo.redolist, nullptr);
}

TEST_F(UndoExecTest, VariableOnlyStepGoesWithTheNextStep) {
  ASSERT_EQ(setrealvarbyname(&doc, "A", 1.0f), 1);
  const zenviron e = env(":S");
  step([&] {
    undosaveitem(&doc, &e, 200);
    deleteitembynum(e.node, 200);
  });
  // OLDVAR alone: no command record, so no geometry.
  clearcmdstate();
  beginundostep(&doc);
  zvarname a{};
  savecmdline("A", 1);
  parsevarpath(1, 1, &a);
  restorecmdline();
  saveundovar(&doc, &a);
  setrealvarbyname(&doc, "A", 2.0f);
  endundostep(&doc);
  ASSERT_EQ(doc.undo.undocount, 2);

  undosteps(&doc, true);
  ASSERT_TRUE(msgok());
  float v = 0.0f;
  getrealvarbyname(&doc, "A", &v);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(numbers(sec(":S")), (std::vector<int>{100, 200, 300, 900}));
  EXPECT_EQ(doc.undo.undocount, 0);
  EXPECT_EQ(doc.undo.redocount, 2);
}

TEST_F(UndoExecTest, SnapshotStepUndoneAndRedoneGivesTheSameItemsAndNumbers) {
  const zenviron e = env(":S");
  const std::string start = state();
  step([&] {
    replaceline(e, 100, 1, 1, 2, 2);
    undosaveitem(&doc, &e, 300);
    deleteitembynum(e.node, 300);
    additemnode(&doc, line(250, 0, 0, 0, 9), e.node, nullptr);
    undorecordenvitem(&doc, &e, 250);
    replaceline(env(":S:X"), 100, 3, 3, 4, 4);
  });
  const std::string changed = state();
  const std::vector<int> changednumbers = numbers(sec(":S"));
  ASSERT_NE(changed, start);
  for (int round = 0; round < 2; ++round) {
    undosteps(&doc, true);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(state(), start);
    EXPECT_EQ(numbers(sec(":S")), (std::vector<int>{100, 200, 300, 900}));
    redostep(&doc);
    uint8_t fed = 0;
    feedredocmd(&doc, &fed);
    ASSERT_TRUE(msgok());
    EXPECT_EQ(fed, 0);
    EXPECT_EQ(doc.undo.redorunning, 0);
    EXPECT_EQ(state(), changed);
    EXPECT_EQ(numbers(sec(":S")), changednumbers);
  }
}

// The view's extension records keep their section's node beside its path;
// an undo that deletes what a command made looks those nodes up again, so a
// record never names a section node that undo replaced.
TEST_F(UndoExecTest, UndoLooksUpTheSectionsOfTheViewsExtensionRecordsAgain) {
  const zenviron e = env(":S");
  step([&] {
    additemnode(&doc, line(250, 0, 0, 0, 9), e.node, nullptr);
    undorecordenvitem(&doc, &e, 250);
  });
  const zenviron x = env(":S:X");
  iadd_extend_item_impl(lineat(":S:X", 100), &x);
  iadd_extend_item_impl(lineat(":S", 100), &e);
  ASSERT_NE(view.extlist1, nullptr);
  ASSERT_NE(view.extlist1->next, nullptr);
  zextendrec* kept = view.extlist1;
  zextendrec* gone = view.extlist1->next;
  ASSERT_EQ(kept->envnode, sec(":S:X"));
  // Stale nodes, as a section re-created by an earlier undo leaves them; the
  // second record's path names a section that no longer exists.
  kept->envnode = doc.rootsection;
  setlongstr(&gone->text, ":NOSUCH", 7);
  zitemtree* const stale = gone->envnode;

  undosteps(&doc, true);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(numbers(sec(":S")), (std::vector<int>{100, 200, 300, 900}));
  EXPECT_EQ(kept->envnode, sec(":S:X"));
  EXPECT_EQ(kept->pathnode, nullptr);
  EXPECT_EQ(gone->envnode, stale);
  freeextendlist(&view.extlist1);
}

// A command that changes an item in place keeps only its before-image: the
// changed item must survive the undo so that redo can give it back.
TEST_F(UndoExecTest, ItemChangedInPlaceComesBackOnRedo) {
  const zenviron e = env(":S");
  const std::string start = state();
  step([&] {
    undosaveitem(&doc, &e, 100);
    deleteitembynum(e.node, 100);
    additemnode(&doc, line(100, 1, 1, 2, 2), e.node, nullptr);
  });
  const std::string changed = state();
  ASSERT_NE(changed, start);
  for (int round = 0; round < 2; ++round) {
    undosteps(&doc, true);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(state(), start);
    redostep(&doc);
    uint8_t fed = 0;
    feedredocmd(&doc, &fed);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(state(), changed);
    const zlineitem* l = lineat(":S", 100);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->geom.startx, 1.0f);
  }
}

TEST_F(UndoExecTest, HideLayerWithAClassOutsideOneToNinetyNineKeepsTheClass) {
  addsection(doc.rootsection, "L1", 200, 5);
  addline(sec(":L1"), 100, 0, 0, 1, 1);
  clearcmdstate();
  beginundostep(&doc);
  const std::string t = "HIDELAYER L1 CLASS 120";
  std::memcpy(gwork->cmdtext, t.data(), t.size());
  gwork->parsedcmd.cmdcode = VERB_HIDELAYER;
  addundocmd(&doc, static_cast<int>(t.size()));
  doc.undo.recording = 1;
  const zenviron e = env(":L1");
  undorecorditems(&doc, &e, 100, 100, true, true);
  sec(":L1")->header->classcode = 0;
  endundostep(&doc);
  undosteps(&doc, true);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(sec(":L1")->header->classcode, 0);
  gwork->parsedcmd.cmdcode = kNoCommand;
}

TEST_F(UndoExecTest, VariableDeletedAfterItsStepIsDefinedAgain) {
  ASSERT_EQ(settextvarbyname(&doc, "T$", "KEPT"), 1);
  clearcmdstate();
  beginundostep(&doc);
  zvarname t{};
  savecmdline("T$", 2);
  parsevarpath(1, 2, &t);
  restorecmdline();
  saveundovar(&doc, &t);
  endundostep(&doc);
  ASSERT_EQ(deletevarbyname(&doc, "T$"), 1);
  ASSERT_FALSE(varexists(&doc, "T$"));
  undosteps(&doc, true);
  ASSERT_TRUE(msgok());
  char value[16] = {};
  EXPECT_EQ(gettextvarbyname(&doc, "T$", value, 15), 1);
  EXPECT_STREQ(value, "KEPT");
}

// Undoing DSIZE puts its variable back and the dimension size with it, so
// that dimensions drawn next do not keep the undone size.
TEST_F(UndoExecTest, UndoneDimensionSizeFollowsItsVariable) {
  ASSERT_EQ(setrealvarbyname(&doc, "DSIZE", 5.0f), 1);
  doc.dimsize = doc.dimsizescaled = 5.0f * doc.unitscale;
  const zenviron e = env(":S");
  step([&] {
    replaceline(e, 200, 0, 0, 1, 1);
    zvarname d{};
    savecmdline("DSIZE", 5);
    parsevarpath(1, 5, &d);
    restorecmdline();
    saveundovar(&doc, &d);
    setrealvarbyname(&doc, "DSIZE", 8.0f);
    doc.dimsize = doc.dimsizescaled = 8.0f * doc.unitscale;
  });
  zundocmd* rec = doc.undo.undolist->commands;
  while (rec != nullptr && rec->kind != 0) rec = rec->next;
  ASSERT_NE(rec, nullptr);
  rec->code = VERB_DSIZE;
  if (rec->curitem <= 0) rec->curitem = 100;
  undosteps(&doc, true);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  float v = 0.0f;
  getrealvarbyname(&doc, "DSIZE", &v);
  EXPECT_EQ(v, 5.0f);
  EXPECT_FLOAT_EQ(doc.dimsize, 5.0f * doc.unitscale);
  EXPECT_FLOAT_EQ(doc.dimsizescaled, 5.0f * doc.unitscale);
}

TEST_F(UndoExecTest, RecordVariableComesBackWithItsMembers) {
  ASSERT_EQ(definevarbyname(&doc, "R."), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "R.X", 1.0f), 1);
  clearcmdstate();
  beginundostep(&doc);
  zvarname r{};
  savecmdline("R.", 2);
  parsevarpath(1, 2, &r);
  restorecmdline();
  saveundovar(&doc, &r);
  ASSERT_TRUE(msgok());
  endundostep(&doc);
  setrealvarbyname(&doc, "R.X", 2.0f);
  setrealvarbyname(&doc, "R.Y", 3.0f);
  undosteps(&doc, true);
  ASSERT_TRUE(msgok());
  float v = 0.0f;
  EXPECT_EQ(getrealvarbyname(&doc, "R.X", &v), 1);
  EXPECT_EQ(v, 1.0f);
  EXPECT_FALSE(varexists(&doc, "R.Y"));
  clearmsg();
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(getrealvarbyname(&doc, "R.X", &v), 1);
  EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(getrealvarbyname(&doc, "R.Y", &v), 1);
  EXPECT_EQ(v, 3.0f);
}

// A step of two records, the older one in a section that is gone by the time
// the step is undone or redone: nothing of the step may stay half done.
class UndoFailureTest : public UndoExecTest {
 protected:
  void SetUp() override {
    UndoExecTest::SetUp();
    addsection(sec(":S:X"), "Y", 500);
    addline(sec(":S:X:Y"), 100, 7, 7, 8, 8);
  }
  // Two records in one step, one changing :S:X:Y and one :S; yfirst makes
  // the :S:X:Y one the older.
  void twostep(bool yfirst) {
    const zenviron ey = env(":S:X:Y");
    const zenviron e = env(":S");
    step([&] {
      if (yfirst) replaceline(ey, 100, 9, 9, 10, 10);
      else replaceline(e, 200, 6, 6, 7, 7);
      undocurrentrecord(&doc);
      if (yfirst) replaceline(e, 200, 6, 6, 7, 7);
      else replaceline(ey, 100, 9, 9, 10, 10);
    });
    ASSERT_EQ(countrecords(doc.undo.undolist), 2);
  }
};

TEST_F(UndoFailureTest, FailedUndoKeepsTheStepAndTheDesign) {
  // Undo takes the :S record first and fails on the older one.
  twostep(true);
  // A text the step carries stays with it too.
  zundocmd* carried = allocundocmd();
  makelongstr("LINE", 4, &carried->text);
  doc.undo.undolist->pending = carried;
  deleteitembynum(sec(":S"), 900);  // takes :S:X:Y with it
  const std::string before = state();
  undosteps(&doc, true);
  EXPECT_EQ(code(), "USNNOT");
  clearmsg();
  EXPECT_EQ(state(), before);
  EXPECT_EQ(doc.undo.undocount, 1);
  EXPECT_EQ(doc.undo.redocount, 0);
  EXPECT_EQ(countrecords(doc.undo.undolist), 2);
  EXPECT_EQ(doc.undo.undolist->pending, carried);
}

TEST_F(UndoFailureTest, FailedFrontEndRedoLeavesTheRedoListAsItWas) {
  // Redo applies the :S record first and fails on the newer one.
  twostep(false);
  const std::string changed = state();
  undosteps(&doc, true);
  ASSERT_TRUE(msgok());
  const std::string undone = state();
  // Take Y away and keep it for later.
  zitemtree* kept = nullptr;
  unlinkitembynum(sec(":S:X"), 500, &kept);
  ASSERT_NE(kept, nullptr);
  const std::string gone = state();
  EXPECT_FALSE(iexredogui_impl(&doc, &view, true, nullptr));
  EXPECT_EQ(state(), gone);
  EXPECT_EQ(doc.undo.undocount, 0);
  EXPECT_EQ(doc.undo.redocount, 1);
  EXPECT_EQ(countrecords(doc.undo.redolist), 2);
  EXPECT_EQ(doc.undo.redorunning, 0);
  clearmsg();
  // With Y back the same redo goes through.
  ijointree_impl(kept, sec(":S:X"));
  ASSERT_EQ(state(), undone);
  EXPECT_TRUE(iexredogui_impl(&doc, &view, true, nullptr));
  EXPECT_EQ(state(), changed);
}

TEST_F(UndoFailureTest, FailedRedoOfTheConsoleLeavesTheRedoListAsItWas) {
  twostep(false);
  undosteps(&doc, true);
  ASSERT_TRUE(msgok());
  zitemtree* kept = nullptr;
  unlinkitembynum(sec(":S:X"), 500, &kept);
  const std::string gone = state();
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  EXPECT_EQ(code(), "USNNOT");
  clearmsg();
  EXPECT_EQ(state(), gone);
  EXPECT_EQ(doc.undo.redocount, 1);
  EXPECT_EQ(countrecords(doc.undo.redolist), 2);
  EXPECT_EQ(doc.undo.redorunning, 0);
  ijointree_impl(kept, sec(":S:X"));
}

}  // namespace
