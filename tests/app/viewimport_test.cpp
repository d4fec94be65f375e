// Export and import by file type in a design window: the types offered,
// pictures by extension, PostScript by contents, Add image on a locked
// layer.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/controlbars.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "app/viewimport.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/designvars.h"
#include "iface/editing.h"
#include "iface/frame.h"
#include "platform/base/codepage.h"
#include "app/docimport.h"
#include "core/mfg/loops.h"
#include "iface/overlays.h"
#include "iface/plothelpers.h"
#include "platform/base/resources.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "ui/dialogs/importfiledlg.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a started application in which hooks answer the message boxes and file dialogs,
// so no test waits for a user. The hooks store what they were called with in boxes_ and dialogs_,
// and answer_ decides how a file dialog ends. Tests set answer_, call newview, run a command on
// the view and then read those records. The hooks and the companion trace refer to members of the
// fixture, so TearDown must remove them before the fixture is destroyed.
class ViewImport : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setfiledialoghook([this](const qb::desk::filedialogcall& c) {
      // answer_ is read when a dialog opens, not when the hook is installed, so a test can change
      // it between two commands. Empty means the user cancelled; any other text comes back as the
      // one chosen path.
      dialogs_.push_back(c);
      qb::desk::filedialogresult r;
      r.ok = !answer_.empty();
      if (r.ok) r.paths = {answer_};
      return r;
    });
    // The trace, the replaced core start functions and the cleared stage records have to be in
    // place before InitInstance runs below.
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    // A fatal failure in SetUp skips the test body, yet TearDown still runs, with app_ set and
    // work_ still empty.
    ASSERT_TRUE(app_->InitInstance());
    work_ = doctest_helpers::freshoutputfolder("viewimport");
  }
  void TearDown() override {
    // The application ends while the hooks are still installed, so a box or file dialog raised
    // during shutdown is answered instead of waiting for a user.
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result is
  // null when no document was made or when its first view is of another class, so each caller has
  // to assert it before use.
  CKMView* newview() {
    CKMDoc* doc = app_->NewDocumentFile();
    EXPECT_NE(doc, nullptr);
    return doc != nullptr ? dynamic_cast<CKMView*>(doc->views()[0]) : nullptr;
  }
  // Passing the format separately lets the file name carry an extension in unusual case, such as
  // RED.PnG, while Qt still writes a real PNG. The image is 20 by 10 pixels whatever the format,
  // which makes the widths of two imports comparable.
  std::string picture(const std::string& name, const char* format) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string path = (work_ / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
  }
  // Measures what is selected now, so a test has to clear the selection before an import if it
  // wants the width of the new item alone. The extents start at zero, and a measurement that fills
  // in nothing gives a width of 0.
  static float width(CKMView* v) {
    zsize_tag e{};
    icalcselitemsize(&e, v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record());
    clearmsg();
    return e.xmax - e.xmin;
  }
  std::vector<std::string> boxes_, trace_;
  std::vector<qb::desk::filedialogcall> dialogs_;
  std::string answer_;
  std::unique_ptr<CKMApp> app_;
  fs::path work_;
};

// The same .ai extension goes to Pdf with type 13 and to Classified with type 3, so the extension
// alone does not settle the route. The last two rows cover paths without an extension: the dot in
// k.dir belongs to the folder, and png has no dot at all.
TEST(ImportRoutes, ByExtensionInAnyCaseAndIllustratorByContents) {
  const struct {
    const char* path;
    int wsptype;
    ImportRoute route;
  } cases[] = {
      {"/a/B.PNG", 0, ImportRoute::Picture},      {"/a/b.pNg", 0, ImportRoute::Picture},
      {"c.tif", 0, ImportRoute::Picture},         {"d.Jpg", 0, ImportRoute::Picture},
      {"e.bmp", 0, ImportRoute::PixelPicture},    {"f.DIB", 0, ImportRoute::PixelPicture},
      {"g.pdf", 13, ImportRoute::Pdf},            {"h.ai", 13, ImportRoute::Pdf},
      {"i.AI", 3, ImportRoute::Classified},       {"j.qrd", 1, ImportRoute::Classified},
      {"k.dir/noext", 1, ImportRoute::Classified}, {"png", 0, ImportRoute::Classified},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportRouteFor(c.path, c.wsptype), c.route) << c.path;
  EXPECT_EQ(FileExtensionOf("x/y.z/w"), "");
  // Just the part from the last dot counts, and it comes back in upper case with its dot: x.tar.gz
  // gives .GZ, not .TAR.GZ.
  EXPECT_EQ(FileExtensionOf("x.tar.gz"), ".GZ");
}

// Comparing vectors checks the order of the types as well as their values. For 27721 the flag
// replaces the whole list, {33, 70} becoming {34}. An empty list is the expected answer for 26037,
// the command of the free export tested below.
TEST(ExportTypes, LayoutViewsOfferTheLayoutTypes) {
  EXPECT_EQ(ExportTypesFor(27721, false), (std::vector<int>{33, 70}));
  EXPECT_EQ(ExportTypesFor(27721, true), (std::vector<int>{34}));
  EXPECT_EQ(ExportTypesFor(27720, true), (std::vector<int>{37}));
  EXPECT_EQ(ExportTypesFor(29504, false), (std::vector<int>{70}));
  EXPECT_EQ(ExportTypesFor(26895, false), (std::vector<int>{24}));
  EXPECT_TRUE(ExportTypesFor(26037, false).empty());
}

TEST_F(ViewImport, ExportOffersItsTypesAndCancelLeavesTheDocument) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  const std::string before = view->GetDocument()->pathname();
  // answer_ is still empty here, so the hook cancels the dialog and the command must report false.
  EXPECT_FALSE(view->OnExportCommand(27721));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_FALSE(dialogs_[0].open);
  EXPECT_EQ(dialogs_[0].title, std::string(qb::res::string(21552)));
  // Two entries, text and pattern each.
  size_t bars = 0;
  // Adds one for each separator. Two entries written as text|pattern|text|pattern contain three
  // bars, so a fourth would mean a trailing bar or a further entry.
  for (char c : dialogs_[0].filter) bars += c == '|';
  EXPECT_EQ(bars, 3u) << dialogs_[0].filter;
  EXPECT_EQ(view->GetDocument()->pathname(), before);
}

// The free export writes what its name asks for: a name ending in .DXF a
// drawing exchange file that holds the design's line, any other name the
// design itself.
TEST_F(ViewImport, FreeExportWritesTheFileItsNameAsksFor) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  int failed = 0;
  view->GetDocument()->RunDocCommand("FROM 0,0 TO 50,0", &failed);
  ASSERT_EQ(failed, 0);
  // The file's text with its line ends as plain line feeds.
  const auto text = [](const fs::path& p) {
    // Binary mode keeps the bytes as written on any platform. Removing the carriage returns
    // afterwards lets the searches below match files with either kind of line end.
    std::ifstream in(p, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::erase(t, '\r');
    return t;
  };
  CKMDoc* doc = view->GetDocument();
  const std::string name = doc->pathname(), corename = doc->GetZDoc()->docfilename;
  // The flag is set by hand so that the check after the export can tell whether writing the copy
  // cleared it.
  doc->setmodified(true);  // as the drawing of the line leaves it
  // The extension is in lower case on purpose: the choice of exchange format must not depend on
  // the case of the typed name.
  answer_ = (work_ / "PLAN.dxf").string();
  ASSERT_TRUE(view->OnExportCommand(26037));
  ASSERT_EQ(dialogs_.size(), 1u);
  // The exchange file is a copy: the design keeps its name and its change.
  EXPECT_EQ(doc->pathname(), name);
  EXPECT_EQ(std::string(doc->GetZDoc()->docfilename), corename);
  EXPECT_TRUE(doc->modified()) << "an exit now would drop the line without asking";
  EXPECT_NE(dialogs_[0].filter.find("*.DXF"), std::string::npos) << dialogs_[0].filter;
  const std::string dxf = text(answer_);
  // A reverse search limited to position 0 can match at the very start alone, so this tests that
  // the file begins with the section header.
  EXPECT_EQ(dxf.rfind("  0\nSECTION\n", 0), 0u) << dxf.substr(0, 200);
  EXPECT_NE(dxf.find("\nLINE\n"), std::string::npos);
  // In a DXF file group code 11 holds the X of a line's end point, here the 50 from TO 50,0. The
  // surrounding line feeds make the match cover whole lines, so a 150 or 500 would not pass.
  EXPECT_NE(dxf.find("\n 11\n50\n"), std::string::npos) << "the line's end";
  // View and command stay the same and just the name changes, so a missing SECTION shows that the
  // name decided the format.
  answer_ = (work_ / "PLAN.QRD").string();
  ASSERT_TRUE(view->OnExportCommand(26037));
  EXPECT_EQ(text(answer_).find("SECTION"), std::string::npos);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ViewImport, PicturesComeInAtTheirScaleWithTheMoveTool) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->ImportFileByType(picture("RED.PnG", "PNG"), false));
  EXPECT_EQ(view->GetCurrentToolId(), 25526);
  ASSERT_FALSE(view->GetViewSelection()->IsEmpty());
  const float png = width(view);
  // Without this the second width could take in the first picture as well.
  view->ClearSelection(false);
  ASSERT_TRUE(view->ImportFileByType(picture("red.bmp", "BMP"), false));
  const float bmp = width(view);
  // Guards the division below. Both pictures are 20 pixels wide, so the quotient of their widths
  // is the quotient of the scales used for the two routes, .bmp being PixelPicture and .png
  // Picture.
  ASSERT_GT(png, 0.0f);
  // The extents carry the items' outline, hence the percent.
  EXPECT_NEAR(bmp / png, view->DeviceToWorldLength(1.0), 0.01 * bmp / png);
  EXPECT_TRUE(boxes_.empty());
  // A picture the core cannot read: the message, nothing pasted.
  const fs::path bad = work_ / "bad.png";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // import opens it. The .png extension still selects the picture route, which then fails on the
  // contents.
  std::ofstream(bad) << "not a picture";
  view->ClearSelection(false);
  EXPECT_FALSE(view->ImportFileByType(bad.string(), false));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(view->GetViewSelection()->IsEmpty());
}

TEST_F(ViewImport, TheImportDialogOffersDesignsAndDrawingsFromTheFirstFilter) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  // An open dialog that ended on its second filter.
  answer_ = (work_ / "ANY.QRD").string();
  // Replaces the fixture's hook by one that also reports the second filter as the one in use when
  // the dialog closed.
  qb::desk::setfiledialoghook([this](const qb::desk::filedialogcall& c) {
    dialogs_.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = !answer_.empty();
    if (r.ok) r.paths = {answer_};
    r.filterindex = 2;
    return r;
  });
  std::string path;
  int type = 0;
  ASSERT_TRUE(app_->PromptFileName(&path, &type, true, std::string()));
  // Cancels the next dialog: the test is about what the import offers, not about reading a file.
  answer_.clear();
  view->OnImportFile();
  // The first recorded call is the prompt above, the second the import, which is why back() is
  // examined.
  ASSERT_EQ(dialogs_.size(), 2u);
  const qb::desk::filedialogcall& c = dialogs_.back();
  EXPECT_TRUE(c.open);
  EXPECT_EQ(c.title, std::string(qb::res::string(22336)));
  EXPECT_EQ(c.filterindex, 1);
  // Masking first requires each of these bits to be set while leaving the other flags free.
  EXPECT_EQ(c.flags & 0x1806u, 0x1806u);
  EXPECT_NE(c.filter.find(".QRD"), std::string::npos) << c.filter;
  EXPECT_NE(c.filter.find(".DXF"), std::string::npos) << c.filter;
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ViewImport, IllustratorPostScriptGoesThePostScriptWay) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  const fs::path ai = work_ / "LOGO.AI";
  std::ofstream(ai) << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nnewpath 0 0 moveto 10 10 lineto stroke\n";
  clearmsg();
  // The PostScript options come before anything is read; cancelled, the
  // file is pasted as a workspace, which this one is not.
  std::vector<uint32_t> asked;
  // Cancels each modal dialog and notes its template. The comparison with a one-element list below
  // therefore also proves that no second dialog followed the first.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    asked.push_back(d.templateid());
    return int(qb::kAnswerCancel);
  });
  EXPECT_FALSE(view->ImportFileByType(ai.string(), false));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(asked, std::vector<uint32_t>{597});
  EXPECT_TRUE(view->GetViewSelection()->IsEmpty());
  // The one box comes from the workspace paste that fails after the cancel.
  EXPECT_EQ(boxes_.size(), 1u);
  clearmsg();
}

TEST_F(ViewImport, AddImageOnALockedLayerOnlySaysSo) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  uint8_t locked[120] = {};
  locked[0] = 1;
  ASSERT_GE(isetlockedlayers(view->GetZDoc(), locked), 0);
  // Starts from no tool, so that SelectTool makes a real change with the lock already in place.
  view->GetToolMgr()->SetCurrentTool(nullptr);
  view->SelectTool(25534);
  ASSERT_TRUE(view->IsInputBlocked());
  // The tool's button is shown pressed on the bar that holds it.
  CFlyOutToolBar* bar = nullptr;
  // Stops at the first bar that has the command in one of its groups; a negative group means the
  // bar lacks it, and an index without a bar is skipped.
  for (int k = 0; k < CMainFrame::kToolBarCount && bar == nullptr; ++k)
    if (CFlyOutToolBar* b = app_->MainFrame()->GetBarByIndex(k); b != nullptr && b->GroupOfCommand(25534) >= 0) bar = b;
  ASSERT_NE(bar, nullptr);
  // Pressed by hand, so that the state 0 found after the command can come from nothing but a
  // release.
  bar->SetButtonState(25534, CFlyOutToolBar::kButtonChecked);
  // The command must end before its file dialog opens. The reason appears in the first status
  // pane, not in a box.
  view->oncmdmsg(25668, 0, nullptr);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(app_->MainFrame()->panetext(0), std::string(qb::res::string(24567)));
  EXPECT_EQ(bar->ButtonState(25534), 0) << "the suspended tool's button is released first";
  locked[0] = 0;
  isetlockedlayers(view->GetZDoc(), locked);
}

// An exchange file goes through the import dialog and is pasted with the
// Move tool at the size the units chosen there give it.
TEST_F(ViewImport, AnExchangeFileComesInAtTheUnitsChosenInTheDialog) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  const fs::path dxf = work_ / "PLAN.DXF";
  // Works on a copy in the test's own folder, which leaves the shared data file untouched.
  fs::copy_file(QB_SOURCE_DIR "/tests/korvid/data/PLAN.DXF", dxf);
  float widths[2] = {};
  for (int units : {1, 2}) {
    int shown = 0;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
      // Any other dialog is cancelled and not counted, so shown equal to 1 means the import dialog
      // itself came up exactly once.
      if (dlg == nullptr) return int(qb::kAnswerCancel);
      ++shown;
      // The units have to be set before onok, which closes the dialog with the values it holds at
      // that moment.
      dlg->SetFileUnits(units);
      d.onok();
      return d.result();
    });
    view->ClearSelection(false);
    ASSERT_TRUE(view->ImportFileByType(dxf.string(), false)) << units;
    qb::desk::setmodalhook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->GetCurrentToolId(), 25526);
    // Units 1 and 2 fill entries 0 and 1.
    widths[units - 1] = width(view);
  }
  // Millimetres keep the drawing's 100, centimetres make it ten times as wide.
  EXPECT_NEAR(widths[0], 100.0f, 1.0f);
  EXPECT_NEAR(widths[1], 1000.0f, 10.0f);
}

// The drawing pasted into a design keeps its own sections: a tuning whose
// rows name none of its layers does not leave it out, and no message is
// shown for layers it was never given.
TEST_F(ViewImport, APastedDrawingKeepsItsSectionsWhateverTheTuningPlaces) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  const fs::path dxf = work_ / "PLAN.DXF";
  fs::copy_file(QB_SOURCE_DIR "/tests/korvid/data/PLAN.DXF", dxf);
  std::ofstream(work_ / "other.lines") << "0 0 0 0 0 0 0\nCREASE * *\n0 * *\n";
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    // The tuning must be added to the tree before it can be selected by name, and both must happen
    // before onok.
    dlg->Tree().AddTuningFile("other", (work_ / "other.lines").string());
    EXPECT_TRUE(dlg->Tree().SelectByName("other"));
    d.onok();
    return d.result();
  });
  boxes_.clear();
  // Remembers the last paste item before the import; a different value afterwards shows that
  // something was pasted.
  const int pastes = igetlastpasteitem(view->GetZDoc(), view->GetZView());
  clearmsg();
  EXPECT_TRUE(view->ImportFileByType(dxf.string(), false));
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
  EXPECT_NE(igetlastpasteitem(view->GetZDoc(), view->GetZView()), pastes);
  clearmsg();
  EXPECT_EQ(view->GetCurrentToolId(), 25526);
  // No units are chosen here, and the width agrees with that of units 1 in the test before.
  EXPECT_NEAR(width(view), 100.0f, 1.0f);
}

}  // namespace

namespace {

TEST_F(ViewImport, AnImportedDesignWithoutSideOrGrainIsAsked) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  // The question is asked only for a design that lacks these variables, so the test first makes
  // sure that the side is undefined.
  ASSERT_EQ(iIsSideVarDef(view->GetZDoc()), 0);
  int asked = 0;
  bool startsoutside = false, startsvertical = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    ++asked;
    EXPECT_EQ(d.templateid(), 473u);
    // The initial buttons are read before the hook changes them, since they show what the dialog
    // proposes.
    startsoutside = d.isdlgbuttonchecked(2475) == qb::kChecked;
    startsvertical = d.isdlgbuttonchecked(2476) == qb::kChecked;
    d.checkdlgbutton(2476, qb::kUnchecked);
    d.checkdlgbutton(2477, qb::kChecked);  // horizontal
    d.onok();
    return d.result();
  });
  EXPECT_TRUE(view->AskSideAndGrain());
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(startsoutside);
  EXPECT_TRUE(startsvertical);
  EXPECT_EQ(iGetDesGrain(view->GetZDoc()), 2);
  EXPECT_NE(iIsSideVarDef(view->GetZDoc()), 0);
  EXPECT_NE(iIsGrainVarDef(view->GetZDoc()), 0);
  // The hook left the side button alone, so the proposed outside is what gets stored, as a
  // negative value.
  EXPECT_LT(iGetDesSide(view->GetZDoc()), 0);
  // Now it says both: not asked again.
  EXPECT_FALSE(view->AskSideAndGrain());
  EXPECT_EQ(asked, 1);
}

}  // namespace

namespace {

TEST_F(ViewImport, EmptyImportedLayersStayAsTheyWere) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* zv = view->GetZView();
  // The returned numbers start at 1, so A and B are found at entries 1 and 2 of the table read
  // below.
  ASSERT_GE(icreateoverlay(doc, zv, "A", 1, 0), 1);
  ASSERT_GE(icreateoverlay(doc, zv, "B", 1, 0), 2);
  clearmsg();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, zv, table.get());
  clearmsg();
  // Copied out because the same table is filled again after the check.
  const uint8_t before[2] = {table->shown[1], table->shown[2]};
  // No layer holds items: the view is told, and the layers stay as they
  // were shown.
  EXPECT_TRUE(CheckOneUpOverlays(view, false));
  igetoverlaysused(doc, zv, table.get());
  clearmsg();
  EXPECT_EQ(table->shown[1], before[0]);
  EXPECT_EQ(table->shown[2], before[1]);
  EXPECT_FALSE(CheckOneUpOverlays(nullptr, false));
}

}  // namespace
