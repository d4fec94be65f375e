// The file dialog: names following the type, long paths refused, the
// preview beside an open dialog and its place remembered.
#include "buildpaths.h"
#include "ui/common/files/filedlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace fs = std::filesystem;

TEST(FileDialog, SaveNamesFollowTheType) {
  CKMApp app;
  // The design template, DXF (7) and a type without extension (1).
  CFileDlg dlg({0, 7, 1}, 0, false, "Save", ".QRD", "BOX.QRD", 0, false);
  const struct {
    const char* typed;
    int index;
    const char* shown;
  } cases[] = {
      {"BOX.QRD", 2, "BOX.DXF"}, {"box.qrd", 2, "box.DXF"}, {"BOX.", 2, "BOX."},
      {"BOX.XYZ", 2, "BOX.XYZ"}, {"BOX", 2, "BOX.DXF"},     {"BOX.DXF", 1, "BOX.QRD"},
  };
  for (const auto& c : cases) EXPECT_EQ(dlg.OnTypeChange(c.index, c.typed), c.shown) << c.typed;
  EXPECT_EQ(dlg.FileTypeCode(), 0);
  EXPECT_EQ(NameForFileType("a.b.QRD", ".DXF", {".QRD"}), "a.b.DXF");
}

TEST(FileDialog, LongPathsAreRefused) {
  CKMApp app;
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerOk;
  });
  CFileDlg dlg({0}, 0, true, "Open", ".QRD", "", 0, false);
  const std::string at250 = "/" + std::string(245, 'a') + ".QRD";
  ASSERT_EQ(at250.size(), 250u);
  EXPECT_TRUE(dlg.OnFileNameOK({at250}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(dlg.OnFileNameOK({"/x.QRD", at250 + "D"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "错误 - 文件路径名太长.");
  qb::desk::setmessageboxhook(nullptr);
}

TEST(FileDialog, ThePreviewShowsBesideAndReopensWhereLeft) {
  CKMApp app;
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "filedlg";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.QRD") << "x";
  std::ofstream(dir / "b.step") << "x";
  const int none[4] = {-1, -1, -1, -1};
  qb::winrect left{};
  app.SetPreviewPlacement(none);
  {
    CFileDlg dlg({0}, 0, true, "Open", ".QRD", "", 0, false);
    dlg.OnInitDone(qb::winrect{10, 10, 510, 410});
    dlg.OnSelectionChanged((dir / "sub").string());
    dlg.OnSelectionChanged((dir / "b.step").string());
    dlg.OnSelectionChanged("\"a.QRD\" \"b.QRD\"");
    EXPECT_EQ(dlg.Preview(), nullptr);
    dlg.OnSelectionChanged((dir / "a.QRD").string());
    ASSERT_NE(dlg.Preview(), nullptr);
    EXPECT_EQ(dlg.Preview()->text(), "a.QRD");
    // A folder now blanks the preview, a missing name leaves it.
    dlg.OnSelectionChanged((dir / "sub").string());
    EXPECT_FALSE(dlg.Preview()->Plot().Running());
    dlg.OnSelectionChanged((dir / "gone.QRD").string());
    ASSERT_NE(dlg.Preview(), nullptr);
    dlg.Preview()->movewindow(600, 50, 300, 200);
    left = dlg.Preview()->StoredRect();
    dlg.OnDestroy(qb::winrect{10, 10, 510, 410});
    EXPECT_EQ(dlg.Preview(), nullptr);
  }
  const int* kept = app.PreviewPlacement();
  EXPECT_EQ(kept[0], left.left);
  EXPECT_EQ(kept[2], left.right - left.left);
  EXPECT_EQ(kept[3], left.bottom - left.top);
  // The next dialog opens its preview in the same place.
  CFileDlg again({0}, 0, true, "Open", ".QRD", "", 0, false);
  again.OnInitDone(qb::winrect{10, 10, 510, 410});
  again.OnSelectionChanged((dir / "a.QRD").string());
  ASSERT_NE(again.Preview(), nullptr);
  const qb::winrect r = again.Preview()->StoredRect();
  EXPECT_EQ(r.left, left.left);
  EXPECT_EQ(r.top, left.top);
  EXPECT_EQ(r.right - r.left, left.right - left.left);
}

// Entering another folder closes the preview of the file left behind; the
// next file previewed opens it again where it was.
TEST(FileDialog, AnotherFolderClosesThePreview) {
  CKMApp app;
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "filedlg-folder";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.QRD") << "x";
  CFileDlg dlg({0}, 0, true, "Open", ".QRD", "", 0, false);
  dlg.OnInitDone(qb::winrect{10, 10, 510, 410});
  dlg.OnSelectionChanged((dir / "a.QRD").string());
  ASSERT_NE(dlg.Preview(), nullptr);
  dlg.Preview()->movewindow(620, 40, 300, 200);
  const qb::winrect left = dlg.Preview()->StoredRect();
  ASSERT_TRUE(static_cast<bool>(dlg.Call().onfolder));
  dlg.Call().onfolder((dir / "sub").string());
  EXPECT_EQ(dlg.Preview(), nullptr);
  dlg.OnSelectionChanged((dir / "a.QRD").string());
  ASSERT_NE(dlg.Preview(), nullptr);
  EXPECT_EQ(dlg.Preview()->StoredRect().left, left.left);
  // A save dialog has no preview to close.
  CFileDlg save({0}, 0, false, "Save", ".QRD", "", 0, false);
  EXPECT_FALSE(static_cast<bool>(save.Call().onfolder));
}

TEST(FileDialog, AnOpenDialogGoesWhereItWasLeft) {
  CKMApp app;
  const qb::winrect shown{200, 200, 700, 600};
  CFileDlg open({0}, 0, true, "Open", ".QRD", "", 0, false);
  const int left[4] = {40, 30, 500, 400};
  app.SetOpenDialogPlacement(left);
  qb::winpoint at = open.PlaceFrame(shown);
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(at.y, 30);
  // A place off every monitor brings the dialog back onto one.
  const int gone[4] = {-20000, -20000, 500, 400};
  app.SetOpenDialogPlacement(gone);
  at = open.PlaceFrame(shown);
  EXPECT_GT(at.x, -500);
  EXPECT_GT(at.y, -400);
  // Nothing remembered: it stays where it came up; a save dialog always does.
  const int none[4] = {-1, -1, -1, -1};
  app.SetOpenDialogPlacement(none);
  at = open.PlaceFrame(shown);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 200);
  app.SetOpenDialogPlacement(left);
  CFileDlg save({0}, 0, false, "Save", ".QRD", "", 0, false);
  at = save.PlaceFrame(shown);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 200);
}

// The file dialog runs modally: a preview of its own must still take the
// pointer, or it could not be moved where it is to reopen.
TEST(FileDialog, ThePreviewTakesInputWhileTheDialogIsModal) {
  CKMApp app;
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR) / "filedlg-modal";
  fs::create_directories(dir);
  std::ofstream(dir / "a.QRD") << "x";
  QDialog modal;
  modal.setModal(true);
  modal.setGeometry(10, 10, 300, 200);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  CFileDlg dlg({0}, 0, true, "Open", ".QRD", "", 0, false);
  dlg.OnInitDone(qb::winrect{10, 10, 310, 210});
  dlg.OnSelectionChanged((dir / "a.QRD").string());
  ASSERT_NE(dlg.Preview(), nullptr);
  QWidget* preview = dlg.Preview()->widget();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(preview->isWindow());
  // A press on any part of it (the plot covers its top).
  struct Counter : QObject {
    QWidget* window = nullptr;
    int presses = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      presses += e->type() == QEvent::MouseButtonPress && w != nullptr && w->window() == window;
      return false;
    }
  } counter;
  counter.window = preview;
  qApp->installEventFilter(&counter);
  ASSERT_NE(preview->windowHandle(), nullptr);
  QTest::mouseClick(preview->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(counter.presses, 1);
  qApp->removeEventFilter(&counter);
  dlg.ClosePreview();
  modal.hide();
}
