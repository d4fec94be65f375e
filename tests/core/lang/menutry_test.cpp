// MTRY and MRECOVER: what a menu try keeps and what its recovery puts back.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/controllevels.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks, the message code of a command that succeeded.
constexpr const char* kOk = "      ";

class MenuTry : public CmdTest {
 protected:
  void TearDown() override {
    // The open try lives in the global control record, not in the document, so a test that stops
    // early would otherwise hand it to the next one.
    gcontrol.menutry = zmenutry{};
    CmdTest::TearDown();
  }
  zitemtree* top() const { return doc_.rootsection; }
};

TEST_F(MenuTry, TheRecoveryPutsTheTriedSectionBackAsTheWorkingOne) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  ASSERT_EQ(run("WORK :BOX"), kOk);
  zitemtree* box = view_.workenv.node;
  ASSERT_NE(box, top());
  for (const char* form : {"MTRY SN", "MTRY LN"}) {
    // Each round starts in BOX again, since the form under test saves the section being worked on
    // at that moment.
    ASSERT_EQ(run("WORK :BOX"), kOk);
    ASSERT_EQ(run(form), kOk) << form;
    EXPECT_GT(gcontrol.menutry.level, 0) << form;
    // Leaving BOX gives the recovery something to undo; otherwise the check on the node would pass
    // without any work done.
    ASSERT_EQ(run("WORK :"), kOk);
    ASSERT_EQ(view_.workenv.node, top());
    ASSERT_EQ(run("MRECOVER"), kOk) << form;
    EXPECT_EQ(view_.workenv.node, box) << form;
    EXPECT_EQ(gcontrol.menutry.level, 0) << form << ": the try is closed";
  }
}

// With LN the view is put back over the tried section as it was shown
// then; with SN it keeps what it shows now.
TEST_F(MenuTry, TheRecoveryOfALineTryPutsTheViewWindowBack) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  const ztransform_tag shown{10.0f, 20.0f, 2.0f, 0.0f, 0.0f, 2.0f};
  const ztransform_tag moved{-5.0f, 7.0f, 0.5f, 0.0f, 0.0f, 0.5f};
  for (const char* form : {"MTRY LN", "MTRY SN"}) {
    ASSERT_EQ(run("WORK :BOX"), kOk);
    view_.disptrans1 = shown;
    ASSERT_EQ(run(form), kOk) << form;
    // Only the display transform changes while BOX stays the working section, so the result shows
    // just what each form does with the view.
    view_.disptrans1 = moved;
    ASSERT_EQ(run("MRECOVER"), kOk) << form;
    const ztransform_tag& want = std::string(form) == "MTRY LN" ? shown : moved;
    EXPECT_EQ(view_.disptrans1.tx, want.tx) << form;
    EXPECT_EQ(view_.disptrans1.m11, want.m11) << form;
  }
}

TEST_F(MenuTry, ATryWithSelectionEndsWithTheSelectionReset) {
  for (const char* form : {"MTRY SELECTION", "MTRY"}) {
    ASSERT_EQ(run(form), kOk) << form;
    doc_.selectionflag = 1;
    ASSERT_EQ(run("MRECOVER"), kOk) << form;
    // Only the SELECTION form clears the flag; after a plain MTRY the 1 set during the try
    // survives the recovery.
    EXPECT_EQ(doc_.selectionflag, std::string(form) == "MTRY" ? 1 : 0) << form;
  }
}

TEST_F(MenuTry, WithoutASavedSectionTheWorkingSectionStays) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  ASSERT_EQ(run("WORK :BOX"), kOk);
  // MTRY without SN or LN records no section, so the recovery leaves the work at the top, where
  // the next command puts it.
  ASSERT_EQ(run("MTRY"), kOk);
  ASSERT_EQ(run("WORK :"), kOk);
  ASSERT_EQ(run("MRECOVER"), kOk);
  EXPECT_EQ(view_.workenv.node, top());
  // With no try open the recovery changes nothing either.
  ASSERT_EQ(run("WORK :BOX"), kOk);
  zitemtree* box = view_.workenv.node;
  ASSERT_EQ(run("MRECOVER"), kOk);
  EXPECT_EQ(view_.workenv.node, box);
}

TEST_F(MenuTry, ASectionGoneMeanwhileFailsOnlyWhereTheViewWasKept) {
  struct Case {
    const char* form;
    const char* code;
  } cases[] = {{"MTRY SN", kOk}, {"MTRY LN", "UILEXT"}};
  // Both forms close the try and leave the work at the top section. SN passes over the lost
  // section silently, while LN reports UILEXT because it has a view to put back over it.
  for (const Case& c : cases) {
    ASSERT_EQ(run("SECTION GONE"), kOk) << c.form;
    ASSERT_EQ(run("WORK :GONE"), kOk) << c.form;
    ASSERT_EQ(run(c.form), kOk) << c.form;
    // Work moves to the top first, so that the section about to be deleted is not the working one.
    ASSERT_EQ(run("WORK :"), kOk);
    ASSERT_EQ(deletedocsection(&doc_, ":GONE"), 1) << c.form;
    ASSERT_EQ(run("WORK :GONE"), "USNNOT") << c.form << ": the section is gone";
    EXPECT_EQ(run("MRECOVER"), c.code) << c.form;
    EXPECT_EQ(view_.workenv.node, top()) << c.form;
    EXPECT_EQ(gcontrol.menutry.level, 0) << c.form;
  }
}

}  // namespace
