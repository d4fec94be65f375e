// The material window over the box of the examples.
#include "buildpaths.h"
#include "ui/common/materialdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/model/doc.h"
#include "defaults/catalogue/designsets.h"
#include "iface/documents.h"
#include "platform/base/winmsg.h"

namespace {

// Two tests run draw commands into a temporary design, open the material window without a modal
// loop and compare the texts that FillMaterialInfo puts into its controls. loadbox replays the
// example script into a view, while the inch test gives its square line by line. Controls 7816 and
// 7817 hold lengths, the second following the selection, and 7821 to 7823 hold areas. The window
// reads the design through the view, so drawing, unit and selection must be in place before a
// fill.
void loadbox(CKMView& view) {
  std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
  // A script that does not open gives no lines, so the design stays empty and the length checks in
  // the caller fail.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
      // ASSERT_TRUE returns from loadbox alone; the calling test goes on with whatever was drawn
      // so far.
      ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    }
}

TEST(MaterialWindow, TheBoxsLengthsAndAreas) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  loadbox(view);
  CMaterialDlg dialog(&view);
  ASSERT_TRUE(dialog.createmodeless(nullptr));
  dialog.FillMaterialInfo(&view);
  const std::string values[] = {dialog.getdlgitemtext(7816), dialog.getdlgitemtext(7817),
                                dialog.getdlgitemtext(7821), dialog.getdlgitemtext(7822),
                                dialog.getdlgitemtext(7823)};
  // The box is 100 by 50 mm, so its sides add up to 2 * (100 + 50) = 300.
  EXPECT_EQ(values[0], "300.00 mm");
  EXPECT_EQ(values[1], "0.00 mm");
  // 100 * 50 = 5000 square millimetres, shown as 50 square centimetres.
  EXPECT_EQ(values[2], "50.00 sq.cm");
  EXPECT_EQ(values[3], "50.00 sq.cm");
  EXPECT_EQ(values[4], "0.00 sq.cm");
  EXPECT_FALSE(dialog.ListRows().empty()) << "the box's rule types are listed";
  for (const auto& row : dialog.ListRows()) EXPECT_NE(row.first, "");
  // The refresh button fills the window again.
  dialog.setdlgitemtext(7816, "");
  // The control was emptied first, so a command that did nothing would fail the check below.
  dialog.sendmessage(qb::kMsgCommand, 7805, 0);
  EXPECT_EQ(dialog.getdlgitemtext(7816), "300.00 mm");
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  std::ofstream file(out / "material.txt");
  for (const auto& v : values) file << v << '\n';
  // Shown it is remembered as shown; the close box hides it, remembered
  // as closed, and it can be shown again.
  dialog.showwindow(qb::kShowNormal);
  EXPECT_TRUE(dialog.Placement()->GetBool("DlgVisible"));
  dialog.sendmessage(qb::kMsgClose);
  EXPECT_TRUE(dialog.exists());
  EXPECT_FALSE(dialog.isvisible());
  EXPECT_FALSE(dialog.Placement()->GetBool("DlgVisible"));
  dialog.showwindow(qb::kShowNormal);
  EXPECT_TRUE(dialog.isvisible());
  dialog.destroywindow();
  iclosetemporarydesign(design);
}

TEST(MaterialWindow, AnInchDesignInSquareInches) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  {
    // The view goes before its design: its selection names the design's items.
    CKMView view;
    view.SetCoreDocument(design);
    for (const char* line : {"FROM 0,0 TO 25.4,0", "TO 25.4,25.4", "TO 0,25.4", "TO 0,0"})
      ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    // Set after drawing: the sides stay 25.4 long, and 25.4 / 25.4 makes each of them one inch.
    design->unitscale = 25.4f;
    CMaterialDlg dialog(&view);
    ASSERT_TRUE(dialog.createmodeless(nullptr));
    dialog.FillMaterialInfo(&view);
    EXPECT_EQ(dialog.getdlgitemtext(7821), "1.00 sq.in.");
    EXPECT_EQ(dialog.getdlgitemtext(7823), "0.00 sq.in.");
    EXPECT_NE(dialog.getdlgitemtext(7816).find(" in."), std::string::npos);
    EXPECT_EQ(dialog.getdlgitemtext(7817), "0.00 in.") << "nothing selected";
    // The whole square selected.
    CViewSelection* selection = view.GetViewSelection();
    selection->SetKind(1);
    selection->SetFromText("(:,1..30000)", nullptr);
    dialog.FillMaterialInfo(&view);
    // Four sides of one inch; the selected length needed a second fill to appear.
    EXPECT_EQ(dialog.getdlgitemtext(7817), "4.00 in.");
    dialog.destroywindow();
  }
  iclosetemporarydesign(design);
}

}  // namespace
