// The character grid of the forms and the controls it draws, and the form
// levels: rows sent only when they changed, text cut at the screen's edge,
// control values clamped, answers found by their buttons.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/compileentry.h"
#include "core/lang/consoleline.h"
#include "core/lang/formgrid.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"

namespace {

std::string sent;
void capture(const uint8_t* bytes, int length) { sent.append(reinterpret_cast<const char*>(bytes), length); }

class FormGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    saved_ = setconsolesink(capture);
    sent.clear();
    initpromptarea();
    pushformlevel();
  }
  void TearDown() override {
    closeformsto(0);
    initpromptarea();
    setconsolesink(saved_);
    clearcmdstate();
    clearmsg();
  }
  // Control i of the current form, made with the kind.
  zformitem* control(int i, int16_t kind) {
    gwork->parsedcmd.cmdcode = kind;
    newformcontrol("label", 5, i);
    return currentform()->items[i];
  }
  consolesink saved_ = nullptr;
};

TEST_F(FormGrid, OnlyChangedRowsAreSentAgain) {
  putcell(3, 2, kAttrPlain, 'x');
  flushscreen();
  flushoutline();
  EXPECT_NE(sent.find('x'), std::string::npos);
  EXPECT_EQ(promptarea.rows[2].dirty, 0);
  putcell(3, 2, kAttrPlain, 'x');  // the same character and attribute
  EXPECT_EQ(promptarea.rows[2].dirty, 0);
  sent.clear();
  flushscreen();
  flushoutline();
  EXPECT_EQ(sent.find('x'), std::string::npos);
  putcell(3, 2, kAttrHighlight, 'x');
  EXPECT_EQ(promptarea.rows[2].dirty, 1);
}

TEST_F(FormGrid, TextIsCutAtTheScreensEdge) {
  const std::string longtext(120, 'a');
  int row = 0, column = 0;
  puttext(70, 3, kAttrPlain, longtext.data(), static_cast<int>(longtext.size()), &row, &column);
  EXPECT_EQ(promptarea.rows[3].length, 80);  // the form ends at column 80
  EXPECT_EQ(column, 81);
  putcell(95, 3, kAttrPlain, 'b');  // beyond the 90 cells of a row
  EXPECT_LE(promptarea.rows[3].length, kScreenColumns);
  // A leading position code moves the text.
  const char moved[] = {static_cast<char>(148), 5 + 8, 4 + 8, 'h', 'i'};
  puttext(1, 1, kAttrPlain, moved, 5, &row, &column);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(std::string(promptarea.rows[4].chars + 4, 2), "hi");
}

TEST_F(FormGrid, ControlValuesAreClamped) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  definevarbyname(&doc, "C");
  setrealvarbyname(&doc, "C", 0.4f);
  gwork->parsedcmd.varnamecount = 1;
  promptarea.defvartype = 0;
  zvarname name{};
  zvarnode* node = nullptr;
  int pos = 0;
  setcmdtext("C");
  parsevarpath(1, 1, &name);
  lookupvar(&doc, &name, 0, &node, &pos, &promptarea.defvarslot);
  control(1, kItemCheckbox);
  gwork->parsedcmd.varnamecount = 0;
  EXPECT_EQ(setcontrolvalue(1, 0.4f), 0);
  float c = 0;
  getrealvarbyname(&doc, "C", &c);
  EXPECT_EQ(c, 0.4f);  // a value in range is only rounded
  EXPECT_EQ(setcontrolvalue(1, 7.0f), 1);
  getrealvarbyname(&doc, "C", &c);
  EXPECT_EQ(c, 1.0f);  // a clamped value is stored too
  setcurdoc(saved);
  freedoc(&doc);
}

TEST_F(FormGrid, AnswersFindTheirButtons) {
  for (int i = 1; i <= 4; ++i) control(i, i == 2 ? kItemPrompt : kItemButton);
  currentform()->items[1]->seed = 205;
  currentform()->items[3]->seed = 205;
  EXPECT_EQ(controlindex(205), 3);  // the later of two buttons
  EXPECT_EQ(controlindex(2), 2);
  EXPECT_EQ(controlindex(9), 0);
  EXPECT_EQ(controlid(1), 205);
  EXPECT_EQ(controlid(2), 2);
  EXPECT_TRUE(controlisactive(210));
  EXPECT_FALSE(controlisactive(150));
  // The next control that takes the cursor: the prompt, then the button of
  // an answer code; past the last, the last one passed.
  EXPECT_EQ(nextcontrol(0), 1);
  EXPECT_EQ(nextcontrol(1), 2);
  EXPECT_EQ(nextcontrol(2), 3);
  EXPECT_EQ(nextcontrol(3), 4);
  EXPECT_EQ(nextcontrol(4), 0);
  newformcontrol("x", 1, 134);
  EXPECT_EQ(msgcode(), "VFMNUM");
  EXPECT_EQ(currentform()->itemcount, 4);
}

TEST_F(FormGrid, FormLevels) {
  // INItial 0 sets the initial flag whatever the action entry word; 1 clears
  // it; 2 follows the word 99.
  struct Case {
    float initial;
    int32_t word;
    int flag;
  } cases[] = {{0.0f, 376, 1}, {1.0f, 99, 0}, {2.0f, 99, 1}, {2.0f, 376, 0}};
  for (const Case& c : cases) {
    clearcmdstate();
    pushcmdvalue(c.initial);
    closekeyword(KEY_INITIAL);
    promptarea.actioncode = c.word;
    startformlevel();
    EXPECT_EQ(currentform()->initial, c.flag) << c.initial << " " << c.word;
    EXPECT_EQ(promptarea.actioncode, 376);
  }
  // A number used again keeps its record.
  zform* first = currentform();
  closeform();
  pushformlevel();
  EXPECT_EQ(currentform(), first);
  // The entry that becomes current with 0: the last one that can be.
  for (int i = 1; i <= 3; ++i) control(i, kItemButton);
  currentform()->items[1]->kind = kItemRadioGroup;
  currentform()->items[2]->kind = 5;
  currentform()->items[3]->kind = 7;
  selectformentry(0);
  EXPECT_EQ(promptarea.entry, 3);
  // A level neither shown nor with a return mode is shown again with mode 1.
  currentform()->shown = 0;
  currentform()->returnmode = 0;
  markformlevel(1);
  EXPECT_EQ(currentform()->shown, 1);
  EXPECT_EQ(currentform()->returnmode, 1);
}

TEST_F(FormGrid, ConditionsAndPendingItems) {
  EXPECT_TRUE(evalcondcode(nullptr, 0));  // no condition holds
  uint8_t code[kExprCodeSize];
  int length = 0;
  compileexprtext("1>2", 3, code, &length, 326);
  ASSERT_GT(length, 0);
  EXPECT_FALSE(evalcondcode(code, length));
  compileexprtext("2>1", 3, code, &length, 326);
  EXPECT_TRUE(evalcondcode(code, length));
  // A second form not shown yet, the first one with a current item before
  // its last.
  for (int i = 1; i <= 3; ++i) control(i, kItemButton);
  currentform()->curitem = 2;
  pushformlevel();
  currentform()->shown = 0;
  EXPECT_TRUE(hasitempending(2));
  promptarea.forms[1]->curitem = 3;
  EXPECT_FALSE(hasitempending(2));
  EXPECT_FALSE(hasitempending(1));
}

}  // namespace

namespace {

TEST_F(FormGrid, ButtonRowsHoldSixValues) {
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}) pushcmdvalue(v);
  const int before = currentform()->itemcount;
  addbuttonrow();
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIDVAL") << "more than six values are refused";
  EXPECT_EQ(currentform()->itemcount, before);
  clearmsg();
  clearcmdstate();
  for (float v : {1.0f, 2.0f}) pushcmdvalue(v);
  addbuttonrow();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(currentform()->itemcount, before + 2);
}

TEST_F(FormGrid, ACancelledLastFormEndsWithZZEXITForTheFrontEnd) {
  const int saved = guirunning;
  for (int gui : {1, 0}) {
    guirunning = gui;
    if (currentform() == nullptr) pushformlevel();
    currentform()->seedanswer = kAnswerCancel;
    clearmsg();
    closeform();
    EXPECT_EQ(gui != 0 ? msgis("ZZEXIT") : msgok(), true) << gui;
    EXPECT_EQ(promptarea.formmessage[0], ' ');
  }
  guirunning = saved;
  clearmsg();
}

}  // namespace
