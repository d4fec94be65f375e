// Every design edit undone gives back the design it started from, and the
// edit redone gives back the edited one (each edit starts from the same
// design).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "core/ws/wssave.h"
#include "tests/core/model/undofixture.h"

namespace {

class DesignEditUndo : public UndoDesignTest {
 protected:
  void SetUp() override {
    UndoDesignTest::SetUp();
    gwork->execlevel = 0;
    addsection(doc.rootsection, "A", 500);
    addline(sec(":A"), 100, 0, 0, 3, 0);
    addline(sec(":A"), 200, 3, 0, 3, 3);
    for (int n = 1; n <= 4; ++n) addline(doc.rootsection, n * 100, 0, float(n), 10, float(n));
    view.curitem = 600;
  }
  // The items of the dump (variables a command adds are not taken back).
  std::string items() {
    const std::string d = state();
    return d.substr(0, d.find("\nVariables:"));
  }
  std::string run(const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, code);
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(code, 6);
  }
};

TEST_F(DesignEditUndo, UndoAndRedoGiveBackEachDesign) {
  const char* const commands[] = {
      "COPY 1..2 BY 0 20 TIMES 2", "MOVELAYER 4 ITEMREF (80)", "DUPLICATE 1..3 BY 5 0", "DL 2..3",       "TRANSFORM 1 BY 0 5",
      "TRANSFORM WINDOW -1 0 1 5 BY 7 0", "GROUP 1..2 ITEMREF (90)",      "GROUP 3..4 SNAME GG",
      "MOVEPOINT FROM 10 4 BY 0 1",        "ORIGIN BY 2 2",               "SIDE 1 NEGATE",
      "GRAIN 1 ROTATE 90",                 "SPLINEARC 0 0 5 5 10 5 15 0", "TRANSPT \"END(:A,2)\" BY 1 1",
  };
  for (const char* c : commands) {
    const std::string before = items();
    step([&] { EXPECT_EQ(run(c), "      ") << c; });
    const std::string after = items();
    EXPECT_NE(after, before) << c;
    undosteps(&doc, true);
    ASSERT_TRUE(msgok()) << c << " " << std::string(gwork->messagecode, 6);
    EXPECT_EQ(items(), before) << "after UNDO of " << c;
    ASSERT_TRUE(iexredogui_impl(&doc, &view, true, nullptr)) << c;
    EXPECT_EQ(items(), after) << "after REDO of " << c;
    // Every command starts from the same design.
    undosteps(&doc, true);
    ASSERT_EQ(items(), before) << c;
    view.curitem = 600;
    clearmsg();
  }
}

// A group placed by ITEm at another number than the view's is the step's one
// change: undone it goes, and no record names the view's number.
TEST_F(DesignEditUndo, GroupsPlacedByItemAreTheStepsOnlyRecord) {
  const char* const commands[] = {"RECT FROM 20,20 TO 30,25 ITEM 9", "ELL FROM 0,0 TO 20,10 ITEM 9"};
  for (const char* c : commands) {
    const std::string before = items();
    step([&] { EXPECT_EQ(run(c), "      ") << c; });
    const std::string after = items();
    EXPECT_NE(after, before) << c;
    int snaps = 0;
    for (const zundocmd* r = doc.undo.undolist->commands; r != nullptr; r = r->next)
      for (const zundosnap* a = r->after; a != nullptr; a = a->next) {
        ++snaps;
        EXPECT_EQ(a->last, 900) << c;
        EXPECT_GT(a->first, 600) << c;
      }
    EXPECT_EQ(snaps, 1) << c;
    undosteps(&doc, true);
    ASSERT_TRUE(msgok()) << c << " " << std::string(gwork->messagecode, 6);
    EXPECT_EQ(items(), before) << "after UNDO of " << c;
    ASSERT_TRUE(iexredogui_impl(&doc, &view, true, nullptr)) << c;
    EXPECT_EQ(items(), after) << "after REDO of " << c;
    undosteps(&doc, true);
    ASSERT_EQ(items(), before) << c;
    view.curitem = 600;
    clearmsg();
  }
}

}  // namespace

namespace {

float realvar(zdoc_tag* doc, const char* name) {
  float v = -99;
  getrealvarbyname(doc, name, &v);
  clearmsg();
  return v;
}

// SIDE keeps the values it replaces in its undo step, the second side too:
// undone, both come back; redone, the new ones.
TEST_F(DesignEditUndo, SideValuesComeBackWithTheirUndo) {
  ASSERT_EQ(run("SIDE 1 2"), "      ");
  step([&] { EXPECT_EQ(run("SIDE 3 4"), "      "); });
  EXPECT_FLOAT_EQ(realvar(&doc, "SIDE"), 3);
  EXPECT_FLOAT_EQ(realvar(&doc, "DSIDE"), 4);
  undosteps(&doc, true);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_FLOAT_EQ(realvar(&doc, "SIDE"), 1);
  EXPECT_FLOAT_EQ(realvar(&doc, "DSIDE"), 2);
  ASSERT_TRUE(iexredogui_impl(&doc, &view, true, nullptr));
  EXPECT_FLOAT_EQ(realvar(&doc, "SIDE"), 3);
  EXPECT_FLOAT_EQ(realvar(&doc, "DSIDE"), 4);
  // One value leaves the second side alone, in the step and after it.
  step([&] { EXPECT_EQ(run("SIDE 5"), "      "); });
  EXPECT_FLOAT_EQ(realvar(&doc, "DSIDE"), 4);
  undosteps(&doc, true);
  EXPECT_FLOAT_EQ(realvar(&doc, "SIDE"), 3);
  EXPECT_FLOAT_EQ(realvar(&doc, "DSIDE"), 4);
}

}  // namespace

namespace {

// The designs and the item placed from the fixed files go with their undo
// step and come back with its redo.
TEST_F(DesignEditUndo, PlacedDesignsAndItemsAreUndone) {
  const std::filesystem::path keep = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("placedundo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  for (const char* name : {"FITDESIGN.QRD", "DUPDESIGN.QRD", "DUPITEM.QRD"}) {
    ASSERT_EQ(savedesignfile(&doc, name, 0), 1) << name;
    setcurdoc(&doc);
    setcurview(&view);
  }
  for (const char* c : {"DUPDESIGN ITEMREF (80)", "FITDESIGN WINDOW 0,0,100,100 ITEMREF (80)", "DUPITEM ITEMREF (80)"}) {
    const std::string before = items();
    step([&] { EXPECT_EQ(run(c), "      ") << c; });
    const std::string after = items();
    EXPECT_NE(after, before) << c;
    undosteps(&doc, true);
    EXPECT_EQ(items(), before) << "after UNDO of " << c;
    ASSERT_TRUE(iexredogui_impl(&doc, &view, true, nullptr)) << c;
    EXPECT_EQ(items(), after) << "after REDO of " << c;
    undosteps(&doc, true);
    clearmsg();
  }
  std::filesystem::current_path(keep);
  std::filesystem::remove_all(dir);
}

}  // namespace
