// The area report over the box of the examples.
#include "buildpaths.h"
#include "ui/common/areadlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "ui/common/util/viewitemstore.h"
#include "iface/documents.h"
#include "platform/qt/hooks.h"

namespace {

// The hook stands in for the user and runs while the dialog is open. It copies what it sees into
// local variables, and the checks follow once the dialog has gone, so the highlight can be
// compared between the open and the closed state.
TEST(AreaReport, TheBoxsAreasAndTheHighlightWhileItIsOpen) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
  // Blank lines, lines starting with ! and PRINT commands are skipped; the rest are run in file
  // order to build the box.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) {
      ASSERT_TRUE(RunCommandLine(view.GetZDoc(), view.GetZView(), line)) << line;
    }
  // Marker groups go when the report opens; plain markers stay.
  view.GetItemStore()->AddMarker(1, CCoord{1, 1}, 3);
  view.GetItemStore()->AddMarker(0, CCoord{2, 2}, 0);
  std::vector<std::string> shown;
  bool highlighted = false, groupsgone = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // The cast holds because CAreaDlg is the dialog this test opens while the hook is set.
    auto& a = static_cast<CAreaDlg&>(d);
    for (const auto& f : a.Fields()) shown.push_back(f->text());
    shown.push_back(a.UnitText());
    highlighted = view.GetItemList(2, 0) != nullptr;
    groupsgone = view.GetItemStore()->GetMarkerGroups(1)->empty();
    a.oncancel();
    return qb::kAnswerCancel;
  });
  {
    // The inner block destroys the dialog before the highlight is checked again.
    CAreaDlg dialog(&view, nullptr);
    dialog.domodal(nullptr);
  }
  // The hook refers to this test's locals and must be removed before they go out of scope.
  qb::desk::setmodalhook(nullptr);
  // Five fields and the unit text; the count is asserted first because the lines below index the
  // vector.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "50.0000");    // total, square centimetres
  EXPECT_EQ(shown[1], "50.0000");    // without the holes
  EXPECT_EQ(shown[2], "0.000000");   // the holes
  EXPECT_EQ(shown[5], "平方厘米");
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(groupsgone);
  EXPECT_EQ(view.GetItemStore()->GetMarkers(0)->size(), 1u);
  EXPECT_EQ(view.GetItemList(2, 0), nullptr) << "closing removes the highlight";
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  // Written as total, holes, area without holes and unit, which differs from the order of the
  // fields.
  std::ofstream(out / "area.txt") << shown[0] << '\n' << shown[2] << '\n' << shown[1] << '\n' << shown[5] << '\n';
  iclosetemporarydesign(design);
}

}  // namespace
