// Files dropped on the main window: designs and DXF drawings open, any
// other file or a folder in the drop refuses all of it.
#include "buildpaths.h"
#include "ui/common/files/filedrop.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/corecalls.h"
#include "app/designwindow.h"
#include "app/docimport.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "korvid/settings.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "tools/dimtools.h"
#include "ui/dialogs/importfiledlg.h"

namespace fs = std::filesystem;

namespace {

class FileDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    // The import dialog takes what it shows; every other dialog is cancelled.
    qb::desk::setmodalhook([](qb::desk::Dialog& d) {
      if (d.templateid() != CImportFileDlg::kTemplate) return int(qb::kAnswerCancel);
      d.onok();
      return d.result();
    });
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    dir_ = doctest_helpers::freshoutputfolder("drops");
    {
      CKMDoc doc;
      doc.settitle("Design1");
      ASSERT_TRUE(doc.OnNewDocument());
      int failed = 0;
      doc.RunDocCommand("FROM 0,0 TO 100,0", &failed);
      ASSERT_TRUE(doc.OnSaveDocument((dir_ / "BOX.QRD").string()));
    }
    fs::copy_file(QB_SOURCE_DIR "/tests/korvid/data/PLAN.DXF", dir_ / "PLAN.dxf");
    std::ofstream(dir_ / "notes.txt") << "x\n";
    fs::create_directories(dir_ / "folder.qrd");
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    resetcorestart();
    clearsettingoverrides();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
  }

  // The drop delivered to the frame's widget as the desktop delivers it.
  bool drop(const std::vector<std::string>& names, bool* entered) {
    QList<QUrl> urls;
    for (const auto& n : names) urls.push_back(QUrl::fromLocalFile(QString::fromStdString((dir_ / n).string())));
    QMimeData data;
    data.setUrls(urls);
    QWidget* w = app_->mainwindow()->widget();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    *entered = enter.isAccepted();
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dropped);
    return dropped.isAccepted();
  }

  std::vector<std::string> boxes_;
  std::unique_ptr<CKMApp> app_;
  fs::path dir_;
};

}  // namespace

TEST_F(FileDrops, DesignsAndDrawingsOpenOthersRefuseTheDrop) {
  const struct {
    std::vector<std::string> names;
    bool welcome;
  } refused[] = {
      {{"BOX.QRD", "notes.txt"}, false},
      {{"BOX.QRD", "folder.qrd"}, false},
      {{"GONE.QRD"}, false},
  };
  for (const auto& c : refused) {
    bool entered = true;
    EXPECT_FALSE(drop(c.names, &entered)) << c.names.back();
    EXPECT_FALSE(entered) << c.names.back();
  }
  EXPECT_TRUE(app_->OpenWindows().empty());

  bool entered = false;
  ASSERT_TRUE(drop({"BOX.QRD", "PLAN.dxf"}, &entered));
  EXPECT_TRUE(entered);
  ASSERT_EQ(app_->OpenWindows().size(), 2u) << (boxes_.empty() ? "" : boxes_.back());
  // The drawing came in through its importer: its rectangle is there.
  zdoc_tag* plan = app_->OpenWindows()[1]->Document()->GetZDoc();
  float x2 = 0;
  EXPECT_EQ(igetirealvar(plan, "DXF.NATTR", &x2), 1);
  EXPECT_FLOAT_EQ(x2, 1.0f);
}

// A drawing brought in as a design turns the dimension tools' switch on
// for its session; a native design opened afterwards leaves it as it is.
TEST_F(FileDrops, AnImportedDrawingTurnsTheDimensionToolsSwitchOn) {
  CDimTool::GlobalSwitch() = false;
  CKMDoc* plan = app_->OpenDocumentFile((dir_ / "PLAN.dxf").string());
  ASSERT_NE(plan, nullptr) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_TRUE(CDimTool::GlobalSwitch());
  SetDimToolsFlag(nullptr);
  EXPECT_FALSE(CDimTool::GlobalSwitch());
  // An open that brings no document leaves the switch off, whatever the
  // session before it had.
  CDimTool::GlobalSwitch() = true;
  EXPECT_EQ(app_->OpenDocumentFile((dir_ / "MISSING.QRD").string()), nullptr);
  EXPECT_FALSE(CDimTool::GlobalSwitch());
  CDimTool::GlobalSwitch() = false;
}

TEST(FileDropLists, UriListsBecomeLocalPaths) {
  std::vector<std::string> paths;
  EXPECT_FALSE(DroppedFilePaths("", &paths));
  EXPECT_FALSE(DroppedFilePaths("# only a comment\r\n", &paths));
  ASSERT_TRUE(DroppedFilePaths("file:///tmp/a%20b.QRD\r\n# c\r\nhttp://host/x.qrd\r\nfile:///tmp/c.dxf", &paths));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/tmp/a b.QRD");
  EXPECT_EQ(paths[1], "");
  EXPECT_EQ(paths[2], "/tmp/c.dxf");
  COpenFileDropHandler handler;
  EXPECT_TRUE(handler.Accept({}));
  EXPECT_FALSE(handler.Accept(paths));
}

TEST_F(FileDrops, ADamagedDrawingLeavesNoDocument) {
  // The reasons are the installation's, as the program reads them.
  setsettingoverride("ERRORFILE", QB_DATA_DIR "/messages.txt");
  const std::string full = doctest_helpers::readall(dir_ / "PLAN.dxf");
  for (size_t cut : {full.size() / 2, full.size() / 5}) {
    std::ofstream(dir_ / "CUT.DXF", std::ios::binary | std::ios::trunc) << full.substr(0, cut);
    int type = 0, result = 0;
    boxes_.clear();
    auto doc = ImportExchangeFile((dir_ / "CUT.DXF").string(), &type, &result, true);
    if (doc != nullptr) {
      // What a cut file still holds may be read; it is a whole design then.
      EXPECT_NE(doc->GetZDoc()->rootsection, nullptr);
      continue;
    }
    EXPECT_EQ(result, 1) << cut;
    ASSERT_EQ(boxes_.size(), 1u) << cut;
    // The box names the drawing on a line of its own, then the reader's
    // reason, as every other file that cannot be opened is reported.
    const std::string named = (dir_ / "CUT.DXF").string() + "\n";
    ASSERT_EQ(boxes_[0].rfind(named, 0), 0u) << boxes_[0];
    const std::string reason = boxes_[0].substr(named.size());
    EXPECT_TRUE(reason == "图纸文件不完整或已损坏" || reason == "图纸文件没有 ENTITIES 段") << cut << ": " << reason;
  }
}
