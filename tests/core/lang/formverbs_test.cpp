// The verbs that build menu forms in a command file: the title and its
// layout, items and their variables, radio groups, answer labels, actions
// and the subroutines that GOSUB names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/formrecords.h"
#include "core/lang/formgrid.h"
#include "core/lang/formverbs.h"
#include "core/lang/longstr.h"
#include "korvid/dragstate.h"
#include "tests/core/lang/formfixture.h"

namespace {

using FormVerbs = FormFileTest;

TEST_F(FormVerbs, VerbsOfAFormFailOutsideOne) {
  const char* statements[] = {"MPROMPT 'Width' VARIABLE W:8:2", "MBUTTON 'Go'", "ENDRADIO", "MUPARROW 2",
                              "HELP 'Some help'", "ACTION SET W=1", "CHECK 1..2"};
  for (const char* s : statements) {
    EXPECT_EQ(build({s}), "ABFORM") << s;
    leavelevels();
    clearmsg();
    clearcmdstate();
    resetcontrollevels();
  }
}

TEST_F(FormVerbs, TitleLaysTheFormOut) {
  EXPECT_EQ(build({"MTITLE 'Box' WIDTH 60 LENGTH 12 PULLDOWN", "MBUTTON 'Go'", "ENDMENU"}), "");
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->lines, 12);
  EXPECT_EQ(form()->width, 60);
  EXPECT_EQ(form()->leftcolumn, 20);  // at the right edge of 80 columns
  EXPECT_EQ(form()->rightcolumn, 80);
  EXPECT_EQ(std::string(promptarea.title, static_cast<size_t>(promptarea.titlelength)), "Box");
  EXPECT_EQ(item(1)->line, 2);  // items start on the line after the title
  EXPECT_EQ(item(1)->column, 21);
  EXPECT_EQ(cells(1, 19, 1), "^");
}

TEST_F(FormVerbs, TitleLinesAndTheWindowFrontEndAreChecked) {
  struct Case {
    const char* line;
    int gui;
    const char* code;
  } cases[] = {{"MTITLE 'Box' LENGTH 47", 0, "UIDROW"},
               {"MTITLE 'Box' LENGTH 1", 0, "UIDVAL"},
               {"MTITLE 'Box' LENGTH 46", 0, ""},
               {"MTITLE 'Box'", 1, "GUIMTL"}};
  for (const Case& c : cases) {
    guirunning = c.gui;
    const int16_t menulevel = gwork->menulevel;
    EXPECT_EQ(build({c.line, "MBUTTON 'Go'", "ENDMENU"}), c.code) << c.line;
    if (c.gui == 1) {
      EXPECT_EQ(promptarea.formnumber, 0);  // the form is dropped
      // and the input devices of the level below the form apply again
      EXPECT_EQ(gwork->menulevel, menulevel);
    }
    guirunning = 0;
    leavelevels();
    closeformsto(0);
    clearmsg();
    resetcontrollevels();
  }
}

TEST_F(FormVerbs, PromptsTakeTheirVariableAndFormat) {
  EXPECT_EQ(build({"DEFINE W N$", "MTITLE 'Box'", "MPROMPT 'Width' VARIABLE W:8:2 MANDATORY", "CHECK 1..10",
                   "MPROMPT 'Name' VARIABLE N$:10 UPPERCASE LENGTH 2", "MBUTTON 'Go' SELECTION 0", "ENDMENU"}),
            "");
  ASSERT_EQ(form()->itemcount, 3);
  const zformitem* w = item(1);
  EXPECT_EQ(w->kind, kItemPrompt);
  EXPECT_EQ(w->vartype, 0);
  EXPECT_NE(w->varslot, 0);
  EXPECT_EQ(w->formatletter, 'D');
  EXPECT_EQ(w->width, 8);
  EXPECT_EQ(w->decimals, 2);
  EXPECT_EQ(w->mandatory, 1);
  EXPECT_NE(w->check, 0);
  EXPECT_EQ(w->line, 2);
  EXPECT_EQ(w->valuecolumn, 6);  // after "Width"
  EXPECT_EQ(cells(2, 1, 5), "Width");
  const zformitem* n = item(2);
  EXPECT_EQ(n->vartype, 1);
  EXPECT_EQ(n->casemode, 1);
  EXPECT_EQ(n->minlength, 2);
  EXPECT_EQ(n->check, 0);  // the check belongs to the item before it
  EXPECT_EQ(item(3)->enabled, 0);
  EXPECT_EQ(item(3)->mandatory, 0);
}

TEST_F(FormVerbs, ItemsThatShowAValueNeedAVariable) {
  for (const char* s : {"MPROMPT 'Width'", "MCHECKBOX 'Glue'", "MRADIO 'Side'"}) {
    EXPECT_EQ(build({"MTITLE 'Box'", s}), "UIDMIS") << s;
    leavelevels();
    closeformsto(0);
    clearmsg();
    resetcontrollevels();
  }
  EXPECT_EQ(build({"MTITLE 'Box'", "MBUTTON 'Go'", "MSUBMENU 'More'", "ENDMENU"}), "");
  EXPECT_EQ(form()->itemcount, 2);
}

TEST_F(FormVerbs, AFormHoldsAtMost133Items) {
  std::vector<std::string> lines = {"MTITLE 'Many' LENGTH 46"};
  for (int i = 0; i < 133; ++i) lines.push_back("MBUTTON 'b'");
  lines.push_back("ENDMENU");
  EXPECT_EQ(build(lines), "");
  EXPECT_EQ(form()->itemcount, 133);
  leavelevels();
  closeformsto(0);
  resetcontrollevels();
  lines.insert(lines.end() - 1, "MBUTTON 'one too many'");
  EXPECT_EQ(build(lines), "VFMNUM");
}

TEST_F(FormVerbs, ButtonsAfterARadioItemAreItsChoices) {
  EXPECT_EQ(build({"DEFINE S", "MTITLE 'Box'", "MRADIO 'Side' VARIABLE S", "MBUTTON 'Left'",
                   "MBUTTON 'Right' SELECTION 0", "ENDRADIO", "MBUTTON 'Go'", "ENDMENU"}),
            "");
  ASSERT_EQ(form()->itemcount, 2);
  const zformitem* radio = item(1);
  EXPECT_EQ(radio->kind, kItemRadioGroup);
  EXPECT_EQ(radio->choicecount, 2);
  const auto* right = static_cast<const zradiochoice*>(radio->blocks->buffers[1]);
  EXPECT_EQ(std::string(right->text, static_cast<size_t>(right->length)), "Right");
  EXPECT_EQ(right->enabled, 0);
  EXPECT_EQ(item(2)->kind, kItemButton);
  EXPECT_EQ(promptarea.resultcode, kItemButton);

  // ENDRADIO needs an open group with a choice.
  leavelevels();
  closeformsto(0);
  resetcontrollevels();
  EXPECT_EQ(build({"MTITLE 'Box'", "MRADIO 'Side' VARIABLE S", "ENDRADIO"}), "ARFORM");
  EXPECT_EQ(promptarea.resultcode, kItemRadioGroup);
}

TEST_F(FormVerbs, AnswerLabelsAreTenCharacters) {
  EXPECT_EQ(build({"MWORD ACCEPT 'Take'", "MTITLE 'Box'", "MWORD ACCEPT 'ABCDEFGHIJK'", "MWORD CANCEL 'Drop'",
                   "MBUTTON 'Go'", "ENDMENU"}),
            "");
  // Inside the form its own labels; before it the global ones.
  EXPECT_EQ(std::string(form()->answerlabels[0], 10), "ABCDEFGHI~");
  EXPECT_EQ(std::string(form()->answerlabels[1], 10), "Drop      ");
  EXPECT_EQ(std::string(promptarea.answerlabels[0], 10), "Take      ");
}

TEST_F(FormVerbs, ActionsTakeTheirPlaceOrTheSubroutineNamed) {
  EXPECT_EQ(build({"DEFINE Q", "DEFSUBROUT SHOW", "SET Q=2", "ENDSUBROUT", "MTITLE 'Box'", "MBUTTON 'Sub'",
                   "ACTION GOSUB show", "MBUTTON 'Line'", "ACTION SET Q=3", "MBUTTON 'Body'", "ACTION UPDATE",
                   "SET Q=4", "ENDACTION", "ENDMENU"}),
            "");
  // The subroutine's body starts after its DEFSUBROUT line (line 2).
  EXPECT_EQ(item(1)->action.position / 256, 2);
  EXPECT_GT(item(1)->action.position, 0);
  // A one-line action runs the rest of its line and ends there.
  EXPECT_EQ(item(2)->action.position, -(9 * 256 + 7));
  EXPECT_EQ(item(3)->action.position / 256, 11);
  EXPECT_EQ(item(3)->action.updatemode, 1);
  float q = -1;
  getrealvarbyname(doc_, "Q", &q);
  EXPECT_EQ(q, 0.0f);  // no body ran while the form was built

  leavelevels();
  closeformsto(0);
  resetcontrollevels();
  EXPECT_EQ(build({"MTITLE 'Box'", "MBUTTON 'Sub'", "ACTION GOSUB NOSUCH"}), "UISNEX");
}

TEST_F(FormVerbs, HelpAndVariablesSavedOnce) {
  EXPECT_EQ(build({"DEFINE A B", "SET A=1", "MTITLE 'Box'", "MVARIABLE A B", "SET A=2", "MVARIABLE A",
                   "MPROMPT 'A' VARIABLE A:5", "HELP 'UIDVAL'", "MBUTTON 'Go'", "HELP 'Press to go'", "ENDMENU"}),
            "");
  int saved = 0;
  for (const zsavedvalue* s = form()->saves; s != nullptr; s = s->next) ++saved;
  EXPECT_EQ(saved, 2);  // the second MVARIABLE saves nothing
  EXPECT_EQ(form()->saves->next->value, 1.0f);
  EXPECT_EQ(item(1)->helpiscode, 1);
  EXPECT_EQ(std::string(item(1)->help, 6), "UIDVAL");
  EXPECT_EQ(item(2)->helpiscode, 0);
  EXPECT_EQ(std::string(item(2)->help, static_cast<size_t>(item(2)->helplength)), "Press to go");
}

}  // namespace

namespace {

// A prompt named for a drag is the cell the running drag echoes that
// quantity into; drawing the form's frame again starts the list afresh.
TEST_F(FormVerbs, DragPromptsBecomeTheDragsEchoCells) {
  clearpromptitems();
  EXPECT_EQ(build({"DEFINE L A", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8:3", "DRAGPROMPT DLENGTH",
                   "MPROMPT 'Angle' VARIABLE A:6:1", "DRAGPROMPT DSTANG DLENGTH", "MBUTTON 'Go'",
                   "DRAGPROMPT DLENGTH"}),
            "UIDMIS");  // a button is no prompt
  ASSERT_EQ(gcmddrag.promptcount, 2);
  const zpromptitem& length = gcmddrag.prompts[0];
  EXPECT_EQ(length.code, kDragLength);
  EXPECT_EQ(static_cast<int>(length.row), item(1)->valueline);
  EXPECT_EQ(static_cast<int>(length.column), item(1)->valuecolumn);
  EXPECT_EQ(length.format, item(1)->formatletter);
  EXPECT_EQ(length.width, 8);
  EXPECT_EQ(length.places, 3);
  EXPECT_EQ(gcmddrag.prompts[1].code, kDragStartAngle);  // the first mode in the list wins
  redrawformframe();
  EXPECT_EQ(gcmddrag.promptcount, 0);
}

}  // namespace
