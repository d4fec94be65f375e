// The command-log editor on a view: listing, changing commands and their
// parameters, free form, files, and cancel putting the design back.
#include "buildpaths.h"
#include "ui/param/editlogfiledlg.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "iface/cmdlogs.h"
#include "iface/documents.h"
#include "iface/undo.h"
#include "platform/qt/hooks.h"
#include "../../platform/qt/layoutcheck.h"

namespace fs = std::filesystem;

namespace {

// A design view whose log holds the rectangle of the box example, one step
// per command.
struct BoxView {
  // With logged set to false the design stays empty, for the tests that need a log without steps.
  explicit BoxView(bool logged = true) {
    design = inewtemporarydesign();
    view.SetCoreDocument(design);
    if (!logged) return;
    std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
    for (std::string line; std::getline(in, line);) {
      // Runs only lines that begin with TO or FROM; rfind with position 0 is a test for a prefix.
      // Empty lines and those starting with "!" are passed over.
      if (line.empty() || line[0] == '!' || (line.rfind("TO", 0) != 0 && line.rfind("FROM", 0) != 0)) continue;
      // As the desktop runs a command: its step opened with its text first,
      // so that what it draws is recorded in that step.
      iaddundocmd(view.GetZDoc(), view.GetZView(), 3, line.c_str());
      // EXPECT, because a fatal ASSERT cannot be used in a constructor.
      EXPECT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    }
  }
  // The order matters: the selection is emptied and the view detached before the design closes, so
  // the view, which is destroyed after this body, no longer refers to it.
  ~BoxView() {
    view.GetViewSelection()->ClearInto(nullptr);
    view.SetCoreDocument(nullptr);
    iclosetemporarydesign(design);
  }
  // Saves through the core and not through the editor, so the text shows what the design holds
  // whatever the dialog displays.
  std::string savedlog(const fs::path& path) {
    EXPECT_EQ(isavecmdlogfile(view.GetZDoc(), view.GetZView(), path.string().c_str()), 1);
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  zdoc_tag* design = nullptr;
  CKMView view;
};

// Runs the editor with the script as the user; the boxes it shows are kept.
struct EditorRun {
  // Runs a whole session in the constructor. Every message box gets the same reply, and its text
  // is kept in the order of appearance.
  EditorRun(BoxView& box, std::function<void(CEditLogFileDlg&)> script, int reply = qb::kAnswerOk) : answer(reply) {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return answer;
    });
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      // Each modal dialog is taken for the editor, so a script must not open another one.
      auto& e = static_cast<CEditLogFileDlg&>(d);
      script(e);
      if (!e.ended()) e.oncancel();
      return e.result();
    });
    CEditLogFileDlg dialog(&box.view);
    result = dialog.domodal(nullptr);
    qb::desk::setmodalhook(nullptr);
    // A script may have set a file answer; it is dropped here so that the next run does not
    // inherit it.
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  int answer;
  int result = 0;
  std::vector<std::string> boxes;
};

// Gives the same path to each file dialog, for saving and for restoring alike. The path is
// captured by value because the hook is used after this function has returned.
void answerfile(const fs::path& path) {
  qb::desk::setfiledialoghook([path](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {path.string()};
    return r;
  });
}

// Reads the rows the dialog shows, markers included, not the design behind them.
std::vector<std::string> lines(CEditLogFileDlg& e) {
  std::vector<std::string> out;
  for (int i = 0; i < e.LineCount(); ++i) out.push_back(e.LineText(i));
  return out;
}

// Naming the folder does not create it; the tests that write logs there create it first.
const fs::path kOut = QB_TEST_OUTPUT_DIR;

TEST(EditLogFile, WithoutALogTheListIsEmpty) {
  CKMApp app;
  BoxView box(false);
  // Nothing is selected in an empty list, so the command edit is disabled and empty and there are
  // no parameter rows.
  EditorRun run(box, [](CEditLogFileDlg& e) {
    EXPECT_EQ(e.LineCount(), 0);
    EXPECT_FALSE(e.CommandEnabled());
    EXPECT_EQ(e.CommandText(), "");
    EXPECT_EQ(e.ParameterRows(), 0);
    e.onok();
  });
  EXPECT_EQ(run.result, qb::kAnswerOk);
}

TEST(EditLogFile, EveryCommandAndTheFreeTextShowTheirControlsWhole) {
  CKMApp app;
  BoxView box;
  EditorRun run(box, [](CEditLogFileDlg& e) {
    for (int line = 0; line < e.LineCount(); ++line) {
      e.SelectLine(line);
      // Called after each selection so that the rows read next belong to the line just selected.
      e.RefreshFields();
      EXPECT_GT(e.ParameterRows(), 0) << e.LineText(line);
      for (const std::string& fault : qbtest::layoutfaults(e.widget())) ADD_FAILURE() << e.LineText(line) << ": " << fault;
    }
    // Four rows of a line, each keypad button showing its picture.
    e.SelectLine(0);
    e.RefreshFields();
    const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
    // The picture is for looking at; whether it was saved is not checked.
    e.widget()->grab().save(QString::fromStdString((out / "editlogfile.png").string()));
    e.SetFreeForm(true);
    for (const std::string& fault : qbtest::layoutfaults(e.widget())) ADD_FAILURE() << "free text: " << fault;
    e.oncancel();
  });
}

TEST(EditLogFile, CommandsAreChangedOrRefused) {
  CKMApp app;
  BoxView box;
  EditorRun run(box, [](CEditLogFileDlg& e) {
    ASSERT_EQ(lines(e), (std::vector<std::string>{"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}));
    EXPECT_EQ(e.SelectedLine(), 3) << "the last command of the undo history";
    // Ctrl+C copies the selected line.
    if (QWidget* list = e.getdlgitem(1743)->widget(); list != nullptr) {
      // Cleared first, so the text found afterwards can only come from this key press.
      QGuiApplication::clipboard()->clear();
      QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "TO 0,0");
    }
    EXPECT_TRUE(e.CommandEnabled());
    EXPECT_EQ(e.ParameterRows(), 2);
    EXPECT_EQ(e.ParameterLabelText(0), "X:");
    EXPECT_EQ(e.ParameterLabelText(1), "Y:");
    // Emptied: the command comes back.
    e.SetCommandText("");
    e.CommandEditLeft();
    EXPECT_EQ(e.CommandText(), "TO 0,0");
    // Invalid: kept in the edit, the log unchanged.
    e.SetCommandText("TO 0,,");
    e.CommandEditLeft();
    EXPECT_EQ(e.LineText(3), "TO 0,0");
    EXPECT_EQ(e.CommandText(), "TO 0,,");
    // The refused text would still be in the edit; the logged command is put back before free form
    // begins.
    e.SetCommandText("TO 0,0");
    // Free form with a bad line: the box stays checked, the line selected.
    e.SetFreeForm(true);
    e.SetFreeFormText("FROM 0,0 TO 100,0\r\nTO 100,,\r\nTO 0,0");
    // Switching free form off is what applies the text. A bad line keeps the mode on, so the typed
    // text is not lost.
    e.SetFreeForm(false);
    EXPECT_TRUE(e.IsFreeForm());
    int a = -1, b = -1;
    e.FreeFormSelection(&a, &b);
    // The first line has 17 characters and its line end counts as one position, so the second
    // starts at 18; "TO 100,," has 8 characters and ends at 26.
    EXPECT_EQ(a, 18);
    EXPECT_EQ(b, 26);
    e.SetFreeFormText("FROM 0,0 TO 100,0\r\nTO 100,50\r\nTO 0,50\r\nTO 0,0");
    e.SetFreeForm(false);
    EXPECT_FALSE(e.IsFreeForm());
    // A restore that fails names its line and changes nothing.
    const fs::path bad = kOut / "bad-restore.log";
    fs::create_directories(kOut);
    std::ofstream(bad) << "!BEGINUNDO\nTO 1,1\n!BEGINUNDO\nTO 1,,\n!EOF\n";
    answerfile(bad);
    e.Restore();
    // The first step of the file is valid, yet it is not taken over either: the four lines are
    // still the old ones.
    EXPECT_EQ(e.LineCount(), 4);
    e.onok();
  });
  // In order: the emptied command, the invalid command, the bad free-form line and the failed
  // restore. In the file "TO 1,," is the fourth line, counted from 1 with the "!" lines.
  ASSERT_EQ(run.boxes.size(), 4u);
  EXPECT_NE(run.boxes[0].find("使用自由形式编辑模式删除命令."), std::string::npos);
  EXPECT_NE(run.boxes[1].find("PlenorCAD 命令错误: "), std::string::npos);
  EXPECT_NE(run.boxes[2].find("PlenorCAD 命令错误: "), std::string::npos);
  EXPECT_NE(run.boxes[3].find("行数4"), std::string::npos) << run.boxes[3];
}

// The free text's markers make the undo steps; the list read back from the
// design shows the steps the core holds.
TEST(EditLogFile, FreeFormMarkersMakeTheSteps) {
  CKMApp app;
  const struct {
    const char* text;
    std::vector<std::string> listed;
  } cases[] = {
      // A group of one command is a step of its own, not joined to the one before.
      {"FROM 0,0 TO 100,0\r\nBEGIN UNDO\r\nTO 100,50\r\nEND UNDO\r\nTO 0,50\r\nTO 0,0",
       {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}},
      {"FROM 0,0 TO 100,0\r\nBEGIN UNDO\r\nTO 100,50\r\nTO 0,50\r\nEND UNDO\r\nTO 0,0",
       {"FROM 0,0 TO 100,0", "BEGIN UNDO", "TO 100,50", "TO 0,50", "END UNDO", "TO 0,0"}},
      // A stray end closes nothing.
      {"FROM 0,0 TO 100,0\r\nEND UNDO\r\nTO 100,50", {"FROM 0,0 TO 100,0", "TO 100,50"}},
  };
  for (const auto& c : cases) {
    // A new design for each case, so no case starts from the steps of the one before.
    BoxView box;
    EditorRun run(box, [&](CEditLogFileDlg& e) {
      e.SetFreeForm(true);
      e.SetFreeFormText(c.text);
      e.SetFreeForm(false);
      EXPECT_FALSE(e.IsFreeForm());
      EXPECT_EQ(lines(e), c.listed) << c.text;
      e.onok();
    });
    // None of the texts raises a message, not even the one with the stray end.
    EXPECT_TRUE(run.boxes.empty());
  }
}

TEST(EditLogFile, ParametersRefuseReservedWordsAndUnknownNames) {
  CKMApp app;
  BoxView box;
  EditorRun run(box, [](CEditLogFileDlg& e) {
    e.SelectLine(1);
    e.RefreshFields();
    ASSERT_EQ(e.ParameterRows(), 2);
    // A reserved word is refused as a value. The next call uses a name the design does not know;
    // its box is answered with No, and the line stays as it was.
    e.ApplyParameter(1, "TO");
    e.ApplyParameter(1, "QQZ+1");
    EXPECT_EQ(e.LineText(1), "TO 100,50");
    // More parameters than rows: the first four.
    e.SetCommandText("FROM 0,0 TO 100,0 BYX 5");
    e.CommandEditLeft();
    EXPECT_EQ(e.LineText(1), "FROM 0,0 TO 100,0 BYX 5");
    // The command holds five numbers, 0, 0, 100, 0 and 5. The fourth row shows the 0 of "100,0"
    // and the 5 has no row.
    EXPECT_EQ(e.ParameterRows(), 4);
    EXPECT_EQ(e.ParameterText(3), "0");
    // The labels share the widest one's width; each edit runs from just
    // after its label to its keypad button.
    const int width = e.getdlgitem(4764)->windowrect().width();
    // The ids run in blocks of four, one for each row: labels from 4764, edits from 4768, keypad
    // buttons from 4772.
    for (uint32_t row = 0; row < 4; ++row) {
      const qb::winrect label = e.getdlgitem(4764 + row)->windowrect();
      const qb::winrect edit = e.getdlgitem(4768 + row)->windowrect();
      EXPECT_EQ(label.width(), width) << row;
      EXPECT_EQ(edit.left, label.right + 5) << row;
      EXPECT_EQ(edit.right, e.getdlgitem(4772 + row)->windowrect().left) << row;
    }
    e.onok();
  }, qb::kAnswerNo);
  ASSERT_EQ(run.boxes.size(), 3u);
  EXPECT_NE(run.boxes[0].find("是一个保留关键词"), std::string::npos) << run.boxes[0];
  EXPECT_NE(run.boxes[1].find("'QQZ'"), std::string::npos) << run.boxes[1];
}

TEST(EditLogFileShowcase, EditGroupSaveAndCancel) {
  CKMApp app;
  fs::create_directories(kOut);
  {
    BoxView box;
    const fs::path edited = kOut / "edited.log";
    // Removed so that the file read at the end must have been written by this run.
    fs::remove(edited);
    EditorRun run(box, [&](CEditLogFileDlg& e) {
      e.SelectLine(1);
      e.RefreshFields();
      ASSERT_EQ(e.ParameterRows(), 2);
      e.SetParameterText(1, "80");
      e.ParameterEditLeft(1);
      // Only the beginning is compared, so text that follows the replaced parameter does not
      // matter.
      EXPECT_EQ(e.LineText(1).rfind("TO 100,80", 0), 0u) << e.LineText(1);
      e.SelectLine(2);
      e.RefreshFields();
      e.SetCommandText("TO 0,80");
      e.CommandEditLeft();
      EXPECT_EQ(e.LineText(2), "TO 0,80");
      e.SetFreeForm(true);
      std::vector<std::string> l = lines(e);
      // Built from the listed lines, so the group carries the commands exactly as the edits above
      // left them.
      e.SetFreeFormText(l[0] + "\r\nBEGIN UNDO\r\n" + l[1] + "\r\n" + l[2] + "\r\nEND UNDO\r\n" + l[3]);
      e.SetFreeForm(false);
      ASSERT_EQ(e.LineCount(), 6);
      EXPECT_EQ(e.LineText(1), "BEGIN UNDO");
      EXPECT_EQ(e.LineText(4), "END UNDO");
      // The two markers have moved the last command from index 3 to 5.
      e.SelectLine(5);
      e.RefreshFields();
      ASSERT_EQ(e.ParameterRows(), 2);
      e.SetParameterText(1, "10");
      e.ParameterEditLeft(1);
      EXPECT_EQ(e.LineText(5).rfind("TO 0,10", 0), 0u) << e.LineText(5);
      // The answer has to be in place before Save asks for a file.
      answerfile(edited);
      e.Save();
      e.onok();
    });
    EXPECT_EQ(run.result, qb::kAnswerOk);
    EXPECT_TRUE(run.boxes.empty());
    std::ifstream f(edited);
    std::vector<std::string> saved;
    for (std::string line; std::getline(f, line);) saved.push_back(line);
    // Three step openings, four commands and the closing !EOF. The file has no end marker for a
    // group: a step runs until the next !BEGINUNDO, so both commands of the group follow one
    // opening.
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[7], "!EOF");
    EXPECT_EQ(saved[0], "!BEGINUNDO");
    EXPECT_EQ(saved[1], "FROM 0,0 TO 100,0");
    EXPECT_EQ(saved[2], "!BEGINUNDO");
    EXPECT_EQ(saved[3].rfind("TO 100,80", 0), 0u);
    EXPECT_EQ(saved[4], "TO 0,80");
    EXPECT_EQ(saved[5], "!BEGINUNDO");
    EXPECT_EQ(saved[6].rfind("TO 0,10", 0), 0u);
  }
  {
    BoxView box;
    // Saved before the editor opens, as the state that the cancel has to bring back.
    const std::string before = box.savedlog(kOut / "before-cancel.log");
    // One step for each of the four commands, each opening with its command.
    std::istringstream log(before);
    std::vector<std::string> l;
    for (std::string line; std::getline(log, line);) l.push_back(line);
    int steps = 0;
    for (size_t i = 0; i < l.size(); ++i) {
      if (l[i] != "!BEGINUNDO") continue;
      // Counted before the next line is looked at; an opening at the very end of the file would
      // have no command after it.
      ++steps;
      ASSERT_LT(i + 1, l.size());
      EXPECT_TRUE(l[i + 1].rfind("FROM", 0) == 0 || l[i + 1].rfind("TO", 0) == 0) << before;
    }
    EXPECT_EQ(steps, 4) << before;
    EditorRun run(box, [&](CEditLogFileDlg& e) {
      e.SelectLine(1);
      e.RefreshFields();
      e.SetCommandText("TO 100,70");
      e.CommandEditLeft();
      // The change has been taken by now, so the cancel really has something to undo.
      EXPECT_EQ(e.LineText(1), "TO 100,70");
      e.oncancel();
    });
    EXPECT_EQ(run.result, qb::kAnswerCancel);
    // Comparing the whole saved text covers the commands, their order and their division into
    // steps.
    EXPECT_EQ(box.savedlog(kOut / "cancelled.log"), before);
  }
}

}  // namespace
