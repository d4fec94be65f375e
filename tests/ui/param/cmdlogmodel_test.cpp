// The command log as the log editor lists and changes it.
#include "ui/param/cmdlogmodel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/corecalls.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/cmdlogs.h"
#include "iface/documents.h"
#include "iface/undo.h"

namespace {

// Runs a command log model against a core document and reads the outcome back from that document.
// Each test builds a Logged, which owns a document and view, fills its log with steps, and lets a
// model list, change, save or restore them. The model works on the same document and view, so
// listed() can check its changes through a second, freshly filled model. Line indexes count the
// undo markers as well as the commands, and a text or file with a bad line has to leave the log as
// it was.
struct Logged {
  Logged() {
    iinitdoc(&doc);
    iinitdocview(&doc, &view);
    icreatenewdes(&doc, &view);
  }
  ~Logged() { idestroydoc(&doc); }
  // One step of its own, as a view logs a tool's command.
  void log(const std::string& command) {
    // A failed ASSERT leaves only this function, so a command that does not run is not logged,
    // while the calling test goes on.
    ASSERT_TRUE(RunCommandLine(&doc, &view, command)) << command;
    iaddundocmd(&doc, &view, 3, command.c_str());
  }
  std::vector<std::string> listed() {
    CCmdLogModel m(&doc, &view);
    m.Fill();
    std::vector<std::string> out;
    for (const CmdLogLine& l : m.Lines()) out.push_back(l.text);
    return out;
  }
  zdoc_tag doc{};
  zview_tag view{};
};

using Lines = std::vector<std::string>;

TEST(CmdLogModel, ListsStepsAndGroups) {
  Logged d;
  {
    // With nothing logged Fill answers -1, and index 0, already past the end, is answered with
    // false.
    CCmdLogModel m(&d.doc, &d.view);
    EXPECT_EQ(m.Fill(), -1);
    EXPECT_TRUE(m.Lines().empty());
    EXPECT_FALSE(m.IsCommand(0));
  }
  d.log("FROM 0,0 TO 100,0");
  d.log("TO 100,50");
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 100,0", "TO 100,50"}));
  // One step of two commands, made in free form.
  CCmdLogModel m(&d.doc, &d.view);
  m.Fill();
  int bad = -1;
  std::string error;
  // The list read back below shows what is tidied: the blanks around "TO 0,50" are gone and the
  // empty line is no entry.
  ASSERT_TRUE(m.ApplyFreeForm("FROM 0,0 TO 100,0\r\nBEGIN UNDO\r\nTO 100,50\r\n  TO 0,50 \r\n\r\nEND UNDO\r\nTO 0,0",
                              &bad, &error))
      << error;
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 100,0", "BEGIN UNDO", "TO 100,50", "TO 0,50", "END UNDO", "TO 0,0"}));
  int steps = 0, blocks = 0, commands = 0;
  igetcmdloginfo(&d.doc, &d.view, &steps, &blocks, &commands);
  // The steps are the FROM line, the group of two and the last TO, which makes 3; the markers are
  // not counted among the 4 commands.
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(commands, 4);
  EXPECT_EQ(d.doc.undo.undocount, 3) << "the step count stays true";
  // Four between the markers are one step.
  ASSERT_TRUE(m.ApplyFreeForm("BEGIN UNDO\nFROM 0,0 TO 100,0\nTO 100,50\nTO 0,50\nTO 0,0\nEND UNDO", &bad, &error));
  igetcmdloginfo(&d.doc, &d.view, &steps, &blocks, &commands);
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(commands, 4);
}

TEST(CmdLogModel, ChangesGoToTheirStep) {
  Logged d;
  CCmdLogModel m(&d.doc, &d.view);
  d.log("FROM 0,0 TO 100,0");
  m.Fill();
  int bad = -1;
  std::string error;
  ASSERT_TRUE(m.ApplyFreeForm("BEGIN UNDO\nFROM 0,0 TO 100,0\nTO 100,50\nEND UNDO\nTO 0,50\nTO 0,0", &bad, &error));
  m.Fill();
  // The positions used below: 0 BEGIN UNDO, 1 FROM, 2 TO 100,50, 3 END UNDO, 4 TO 0,50, 5 TO 0,0.
  ASSERT_EQ(m.Lines().size(), 6u);
  // A command inside a group, and one after it: each replaces its own step.
  EXPECT_EQ(m.ChangeCommand(2, "TO 100,60", &error), CCmdLogModel::kChangeDone);
  // No Fill is needed in between: one command took the place of another, so 5 still means the last
  // line.
  EXPECT_EQ(m.ChangeCommand(5, "TO 0,10", &error), CCmdLogModel::kChangeDone);
  EXPECT_EQ(d.listed(),
            (Lines{"BEGIN UNDO", "FROM 0,0 TO 100,0", "TO 100,60", "END UNDO", "TO 0,50", "TO 0,10"}));
  // Refusals change nothing.
  EXPECT_EQ(m.ChangeCommand(4, "", &error), CCmdLogModel::kChangeEmpty);
  EXPECT_EQ(m.ChangeCommand(4, "TO 0,50", &error), CCmdLogModel::kChangeSame);
  EXPECT_EQ(m.ChangeCommand(0, "TO 1,1", &error), CCmdLogModel::kChangeNoLine) << "a marker";
  // Cleared so that the text found afterwards must come from the refused call.
  error.clear();
  EXPECT_EQ(m.ChangeCommand(4, "TO 0,,", &error), CCmdLogModel::kChangeInvalid);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(m.ChangeCommand(4, "TO " + std::string(5000, '1'), &error), CCmdLogModel::kChangeInvalid);
  EXPECT_EQ(d.listed()[4], "TO 0,50");
  // An invalid free-form line names its index and changes nothing.
  const std::vector<std::string> before = d.listed();
  EXPECT_FALSE(m.ApplyFreeForm("TO 1,1\r\n\r\nTO 0,,\r\nTO 2,2", &bad, &error));
  // The index starts at 0 and counts the empty line: 0 is "TO 1,1", 1 is empty, 2 is "TO 0,,". The
  // good first line is not applied either.
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(d.listed(), before);
  EXPECT_FALSE(m.ApplyFreeForm("TO 1,1\nTO 1," + std::string(4100, '1'), &bad, &error));
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(d.listed(), before);
  // Stray markers and empty lines are harmless.
  ASSERT_TRUE(m.ApplyFreeForm("END UNDO\nFROM 0,0 TO 5,5\nBEGIN UNDO\nBEGIN UNDO\n\nEND UNDO\nEND UNDO\nTO 1,1", &bad,
                              &error));
  // The first END has nothing to close, the doubled BEGIN opens no second group, and the group
  // closes without a command, so no marker is left in the list.
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 5,5", "TO 1,1"}));
}

TEST(CmdLogModel, CancelPutsTheDesignBack) {
  Logged d;
  d.log("FROM 0,0 TO 100,0");
  d.log("TO 100,50");
  const std::vector<std::string> before = d.listed();
  {
    CCmdLogModel m(&d.doc, &d.view);
    // The snapshot has to come before the first change. DropSnapshot(true) returns to it, even
    // after free form has replaced the whole log; DropSnapshot(false) keeps the changes.
    m.TakeSnapshot();
    m.Fill();
    std::string error;
    ASSERT_EQ(m.ChangeCommand(1, "TO 100,80", &error), CCmdLogModel::kChangeDone);
    int bad = 0;
    ASSERT_TRUE(m.ApplyFreeForm("TO 5,5", &bad, &error));
    m.DropSnapshot(true);
  }
  EXPECT_EQ(d.listed(), before);
  {
    CCmdLogModel m(&d.doc, &d.view);
    m.TakeSnapshot();
    m.Fill();
    std::string error;
    ASSERT_EQ(m.ChangeCommand(1, "TO 100,80", &error), CCmdLogModel::kChangeDone);
    m.DropSnapshot(false);
  }
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 100,0", "TO 100,80"}));
}

TEST(CmdLogModel, FilesSaveAndRestore) {
  Logged d;
  d.log("FROM 0,0 TO 100,0");
  d.log("TO 100,50");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorbyx-cmdlog-test";
  std::filesystem::create_directories(dir);
  CCmdLogModel m(&d.doc, &d.view);
  // Saved before the log is replaced, because the last restore reads this file to get the first
  // two commands back.
  ASSERT_EQ(m.Save((dir / "a.log").string()), 1);
  {
    std::ofstream bad(dir / "bad.log");
    bad << "!BEGINUNDO\nTO 1,1\n!BEGINUNDO\nTO 0,,\n!EOF\n";
  }
  int line = 0;
  EXPECT_EQ(m.Restore((dir / "bad.log").string(), &line), 2);
  EXPECT_EQ(line, 4);
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 100,0", "TO 100,50"}));
  EXPECT_EQ(m.Restore((dir / "none.log").string(), &line), 0);
  {
    std::ofstream other(dir / "b.log");
    other << "!BEGINUNDO\nFROM 0,0 TO 1,1\n!BEGINUNDO\nTO 2,2\nTO 3,3\n!EOF\n";
  }
  EXPECT_EQ(m.Restore((dir / "b.log").string(), &line), 1);
  // The step with two commands is listed between markers, the step with one stands bare.
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 1,1", "BEGIN UNDO", "TO 2,2", "TO 3,3", "END UNDO"}));
  EXPECT_EQ(m.Restore((dir / "a.log").string(), &line), 1);
  EXPECT_EQ(d.listed(), (Lines{"FROM 0,0 TO 100,0", "TO 100,50"}));
  std::filesystem::remove_all(dir);
}

TEST(CmdLogModel, Parameters) {
  Logged d;
  CCmdLogModel m(&d.doc, &d.view);
  znumexpr records[kMaxNumExprs] = {};
  const int n = m.FindParameters("FROM 0,0 TO 100,50", 'D', records);
  ASSERT_GE(n, 4);
  std::vector<std::string> labels;
  for (int i = 0; i < n; ++i) labels.push_back(ParameterLabel(static_cast<uint32_t>(records[i].keyword)));
  // Records follow the order of the text: the two FROM coordinates share one label, the two TO
  // coordinates are told apart as X and Y.
  EXPECT_EQ(labels[0], "从点:");
  EXPECT_EQ(labels[1], "从点:");
  EXPECT_EQ(labels[2], "X:");
  EXPECT_EQ(labels[3], "Y:");
  std::string out;
  ASSERT_EQ(m.FindParameters("TO 100,50", 'D', records), 2);
  // Record 1 is the 50, and it belongs to the text it was found in, so the same text is passed
  // again.
  ASSERT_TRUE(m.ReplaceParameter("TO 100,50", records[1], "80", &out));
  EXPECT_EQ(out.rfind("TO 100,80", 0), 0u) << out;
  EXPECT_EQ(ParameterLabel(167), "分割的数量:");
  EXPECT_EQ(ParameterLabel(6), "角度:");
  EXPECT_EQ(ParameterLabel(9999), "未知的关键词 (9999)");
  // The number 2 and the operators are passed over, while the digit inside L1X stays part of the
  // name.
  EXPECT_EQ(m.UndefinedNames("QQA+QQB*2+L1X"), (std::vector<std::string>{"QQA", "QQB", "L1X"}));
  EXPECT_EQ(QuotedNames({"A", "B"}), "'A','B'");
  std::string error;
  EXPECT_TRUE(m.Evaluate("2*3", &error));
  EXPECT_FALSE(m.Evaluate("QQA+1", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
