// The layer dialogs on a copy of the box: two "Print" layers, a long name
// refused the second time, the rectangle moved, the design saved and read
// back by the console program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "iface/documents.h"
#include "iface/workspace.h"
#include "platform/qt/hooks.h"
#include "ui/props/createovldlg.h"
#include "ui/props/movetolayerdlg.h"

namespace fs = std::filesystem;

namespace {

// Opens the create dialog with the modal hook playing the user. The row is found by its class, so
// the helper does not depend on the order of the list.
int create(CKMView& view, int layerclass, const std::string& name) {
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& c = static_cast<CCreateOvlDlg&>(d);
    for (size_t r = 0; r < c.RowClasses().size(); ++r)
      if (c.RowClasses()[r] == layerclass) c.SelectRow(static_cast<int>(r));
    c.SetName(name);
    c.onok();
    // onok can refuse the name and leave the dialog open; that is reported as cancel, which lets
    // the caller tell a refusal from success.
    return c.ended() ? c.result() : qb::kAnswerCancel;
  });
  CCreateOvlDlg dialog(&view, 0, 0, nullptr, nullptr);
  const int answer = dialog.domodal(nullptr);
  // The hook holds references to this call's arguments, so it has to go before the function
  // returns.
  qb::desk::setmodalhook(nullptr);
  return answer;
}

TEST(LayersShowcase, CreateMoveSaveAndReadBack) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
      ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    }
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
  EXPECT_EQ(create(view, 8, "Print"), qb::kAnswerOk);
  EXPECT_EQ(create(view, 8, "Print"), qb::kAnswerOk);
  const std::string longname(127, 'P');
  EXPECT_EQ(create(view, 8, longname), qb::kAnswerOk);
  // The name fits once, but a second copy would need " (2)", 127 + 4 = 131 characters, one over
  // the limit of 130.
  EXPECT_NE(create(view, 8, longname), qb::kAnswerOk);
  qb::desk::setmessageboxhook(nullptr);

  CViewSelection* selection = view.GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  // The points are the middles of the four sides of a 100 by 50 rectangle, so one side is picked
  // at each.
  for (auto [x, y] : {std::pair{50.0f, 0.0f}, {100.0f, 25.0f}, {50.0f, 50.0f}, {0.0f, 25.0f}})
    ASSERT_NE(selection->SelectAtPoint(x, y, 1.0f), 0);
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& m = static_cast<CMoveToLayerSDDlg&>(d);
    // Layers are numbered from 1 in order of creation, so this is the first "Print".
    m.SelectLayer(1);
    m.onok();
    return m.result();
  });
  {
    CMoveToLayerSDDlg dialog(&view);
    EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerOk);
  }
  qb::desk::setmodalhook(nullptr);

  const fs::path out = QB_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  const fs::path saved = out / "layers.QRD";
  // A file left by an earlier run would satisfy the exists check below even if this save wrote
  // nothing.
  fs::remove(saved);
  isetfilename(design, saved.string().c_str());
  ASSERT_TRUE(isavedesign(design, nullptr, 0, nullptr));
  iclosetemporarydesign(design);
  ASSERT_TRUE(fs::exists(saved));
#ifdef QB_KORVID_PROGRAM
  const fs::path check = out / "layers-check.cmd";
  // The conditions are written the wrong way round on purpose: a mismatch runs the SET FAIL line,
  // and the exit code must be 0. Three layers were created, the refused one adding none, so ZNOL
  // and CUROL are both 3. "Print", which received the rectangle, must answer 2 and the empty
  // "Print (2)" 1.
  std::ofstream(check) << "IF ZNOL<>3\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF CUROL<>3\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF LAYEREXIST(\"Print\")<>2\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF LAYEREXIST(\"Print (2)\")<>1\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF VAREXIST(O4N$)\n  SET FAIL = ZZQ\nENDIF\n";
  // Both output streams go to layers-check.txt, where the console program's messages can be read
  // after a failure.
  EXPECT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --open " + saved.string() + " " + check.string() +
                         " >" + (out / "layers-check.txt").string() + " 2>&1")
                            .c_str()),
            0);
#endif
}

}  // namespace
