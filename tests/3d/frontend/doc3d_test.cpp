// The folded-design document and its 3D view: units of stored files, the
// dimension text size, a preview closing without a prompt, the fold angles written
// back, the camera history with its previous and next commands, the tool
// every tool command makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewangletool.h"
#include "3d/frontend/viewmodepanel.h"
#include "app/desdoc.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/appservices.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/designgroups.h"
#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionpath.h"
#include "core/lang/varstore.h"
#include "iface/display3d.h"
#include "iface/docvars.h"
#include "iface/fold3d.h"
#include "iface/items.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "ui/dialogs/registrysettings.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/hooks.h"
#include "tests/3d/foldedbox.h"
#include "tests/core/fold/foldfixture.h"

namespace {

namespace fs = std::filesystem;

// The cast through unsigned char is needed because std::toupper is undefined for a negative char.
// The text is taken by value, so the caller's string keeps its case.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Stands in the document's place for message boxes: each text goes to the caller's list and the
// answer is OK, so the code under test runs on without a person. The list is not owned and must
// outlive the document that holds the handler.
struct recorder : CMessageHandler {
  std::vector<std::string>* texts;
  explicit recorder(std::vector<std::string>* t) : texts(t) {}
  int ShowMessage(const std::string& text, int, qb::windowid) override {
    texts->push_back(text);
    return qb::kAnswerOk;
  }
};

// The core keeps one current message in gwork, shared by the whole process. A space or a NUL as
// the first character of its code means that no message is waiting, so the rest of the code is not
// looked at.
bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

// The unit letter is read without regard to case but stored as it was written: "i" gives the
// factor 25.4 and stays "i". No text at all becomes "M", while an unknown "X" is kept and gets the
// factor 1.
TEST(Units3D, StoredTextDecidesTheUnit) {
  struct row {
    const char* text;
    float factor;
    const char* stored;
  };
  const row rows[] = {{nullptr, 1.0f, "M"}, {"M", 1.0f, "M"}, {"I", 25.4f, "I"}, {"i", 25.4f, "i"}, {"X", 1.0f, "X"}};
  for (const row& r : rows) {
    const units3d u = unitsof3dfile(r.text);
    EXPECT_FLOAT_EQ(u.factor, r.factor) << (r.text ? r.text : "none");
    // The tolerance is divided by the factor, so it stays the same length whatever the unit: 0.005
    // for "M" and 0.005 / 25.4, about 0.0002, for "I".
    EXPECT_FLOAT_EQ(u.tolerance, 0.005f / r.factor);
    EXPECT_EQ(u.stored, r.stored);
  }
}

// The first size wins if it is usable, then the second, then 5.08. Usable means more than
// non-zero: 0.01 as the second size and 0.049 as the first are both passed over as too small.
TEST(Units3D, DimensionTextSizeFallsBack) {
  EXPECT_FLOAT_EQ(dimtextsize3d(3.0f, 7.0f), 3.0f);
  EXPECT_FLOAT_EQ(dimtextsize3d(0.0f, 7.0f), 7.0f);
  EXPECT_FLOAT_EQ(dimtextsize3d(0.0f, 0.01f), 5.08f);
  EXPECT_FLOAT_EQ(dimtextsize3d(0.049f, 0.0f), 5.08f);
}

// Gives each test a new 3D document with a view attached to it, without creating a window.
// Messages are collected in shown_, so a test can claim that nothing was shown.
class Doc3D : public ::testing::Test {
 protected:
  // The handler goes in before OnNewDocument so that a message from the creation itself is
  // recorded. The view needs the document, its core document and a size before iinitialupdate3D
  // runs; the last clearmsg lets tests begin with blank() true.
  void SetUp() override {
    doc_.SetHandler(std::make_unique<recorder>(&shown_));
    ASSERT_TRUE(doc_.OnNewDocument());
    ASSERT_NE(doc_.GetZDoc()->foldmodel, nullptr);
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    view_.SetWindowSize(800, 600);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 800, 600);
    clearmsg();
  }
  // The view lets go of both pointers before the document closes. A test may have closed doc_
  // already, as ClosingMarksThePreviewedDesignAndDropsItsLink does, so closing must also work a
  // second time.
  void TearDown() override {
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    clearmsg();
  }
  // Moves the camera in the core without touching the view's history; a test that wants the camera
  // remembered calls PushView afterwards.
  void turn(float azimuth, float elevation) {
    isetviewangles(doc_.GetZDoc(), view_.GetZView(), azimuth, elevation);
    clearmsg();
  }
  // Reads the angle back from the core's camera, not from the history, so it shows where a step
  // command really took the view. The elevation is fetched because the call returns both.
  float azimuth() {
    float a = 0, e = 0;
    igetviewangles(doc_.GetZDoc(), view_.GetZView(), &a, &e);
    clearmsg();
    return a;
  }
  // Members are destroyed in reverse order, so the view goes first, then the document with its
  // recorder, and last this list that the recorder points to. Keep the three in this order.
  std::vector<std::string> shown_;
  C3DDoc doc_;
  C3DView view_;
};

TEST_F(Doc3D, NewDocumentIsThreeDAndAsAPreviewClosesWithoutAsking) {
  EXPECT_EQ(doc_.KindCode(), kKind3D);
  EXPECT_EQ(doc_.GetCoreKind(), kKind3D);
  char units[64] = {};
  ASSERT_NE(igetitextvar(doc_.GetZDoc(), "UNI$", units), 0);
  EXPECT_STREQ(units, "M");
  std::vector<std::string> boxes;
  // The hook answers Cancel, which would make SaveModified fail if a prompt appeared. Success with
  // the modified flag set therefore shows that the design link alone suppressed the question.
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerCancel;
  });
  CDesDoc design;
  doc_.SetDesignDocument(&design);
  doc_.setmodified(true);
  EXPECT_TRUE(doc_.SaveModified());
  // The design is a local that dies before the fixture's document, so the link is taken off here.
  // The hook goes next because it refers to the local list of boxes.
  doc_.SetDesignDocument(nullptr);
  qb::desk::setmessageboxhook(nullptr);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(blank());
}

// A model's title is marked " - q3d" only when its file is one of ours; the
// name proposed for Save As loses a model format's extension.
TEST_F(Doc3D, TitlesAndSaveNamesOfModelFiles) {
  // The folder ends the title in both forms. For a .Q3D file the extension is replaced by the
  // mark, while LID.dat keeps its full name and gets no mark.
  doc_.setpathname("/D/LID.Q3D");
  doc_.UpdateTitle(0, "");
  EXPECT_EQ(doc_.title(), "LID - q3d /D/");
  doc_.setpathname("/D/LID.dat");
  doc_.UpdateTitle(0, "");
  EXPECT_EQ(doc_.title(), "LID.dat - /D/");
  doc_.setpathname("/D/LID.STEP");
  // The title carries the extension and the folder as well as the path does, yet the proposed name
  // must come out as plain LID.
  doc_.settitle("LID.STEP - /D/");
  EXPECT_EQ(doc_.MakeFileName(2), "LID");
  doc_.setpathname("");
}

// The flag is cleared first, so a modified design afterwards can only come from the closing of its
// preview. Both links must be gone too: the design dies at the end of this test, while TearDown
// still closes doc_ once more.
TEST_F(Doc3D, ClosingMarksThePreviewedDesignAndDropsItsLink) {
  CDesDoc design;
  design.SetPreviewDocument(&doc_);
  doc_.SetDesignDocument(&design);
  design.setmodified(false);
  doc_.OnCloseDocument();
  EXPECT_TRUE(design.modified());
  EXPECT_EQ(design.GetPreviewDocument(), nullptr);
  EXPECT_EQ(doc_.GetDesignDocument(), nullptr);
  EXPECT_TRUE(shown_.empty());
  clearmsg();
}

// The same pair closed from the other side: the design drops both links, and the 3D document stays
// open for TearDown to close.
TEST_F(Doc3D, AClosedDesignLeavesItsPreviewWithoutADesign) {
  CDesDoc design;
  design.SetPreviewDocument(&doc_);
  doc_.SetDesignDocument(&design);
  design.OnCloseDocument();
  EXPECT_EQ(doc_.GetDesignDocument(), nullptr);
  EXPECT_EQ(design.GetPreviewDocument(), nullptr);
  clearmsg();
}

// A 3D view that notes, as its own set-up starts, whether the
// installation's post-restore file has run yet.
class OrderView : public C3DView {
 public:
  // Serves as a probe inside oninitialupdate: RAN exists only once the post-restore file has run,
  // so its absence here proves the order. The message is cleared so that the question does not
  // disturb the set-up that follows.
  int ApplyStartupPlottingStyle() override {
    postbefore = icheckvarexists(GetZDoc(), "RAN") != 0;
    clearmsg();
    return C3DView::ApplyStartupPlottingStyle();
  }
  // Starts as true so that the test fails if the view's set-up never calls the override.
  bool postbefore = true;
};

TEST(View3DFirstUpdate, ThePostRestoreFileRunsAfterTheViewsOwnSetUp) {
  const fs::path folder = fs::path(QB_TEST_OUTPUT_DIR) / "frontend-postrestore";
  // A folder left by an earlier run is emptied, so the one file written below is the only one
  // found there.
  fs::remove_all(folder);
  fs::create_directories(folder);
  { std::ofstream(folder / "QORVELPOSTRESTORE") << "SET RAN = 1\n"; }
  const std::string path = folder.string();
  // Ahead of the installation's own.
  for (int list = 0; list < 3; ++list) iaddsearch(path.c_str(), "", list, true);
  {
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    OrderView view;
    view.setdocument(&doc);
    // Within this one call the override must see no RAN, and after it RAN must exist. Together the
    // two checks show that the file did run and that it ran late.
    view.oninitialupdate();
    EXPECT_FALSE(view.postbefore);
    EXPECT_NE(icheckvarexists(doc.GetZDoc(), "RAN"), 0);
    clearmsg();
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  // The search lists belong to the process, so the folder is taken out of all three again;
  // otherwise later tests would run this file as well.
  for (int list = 0; list < 3; ++list) iremovesearch(path.c_str(), list);
  clearmsg();
}

// Asked as any view, the 3D view answers with its folded designs.
TEST_F(Doc3D, TheSelectionFilterIsTheFoldedDesigns) {
  // Asked through the base class to make sure the 3D view's answer is a virtual override and is
  // reached by code that knows only CKMView.
  CKMView& base = view_;
  EXPECT_EQ(base.GetDefaultSelectionFilter(), "sec :FOLDED");
  const std::string text = view_.GetSelectionText();
  // Just the last 12 characters are compared, the length of " sec :FOLDED", because what comes
  // before them is not this test's concern. The text must be at least that long for the cut to be
  // valid.
  EXPECT_EQ(text.substr(text.size() - std::string(" sec :FOLDED").size()), " sec :FOLDED");
  clearmsg();
}

// Four different command numbers must all end in the same tool; the number is printed on failure
// to tell which one did not.
TEST_F(Doc3D, EveryToolCommandStartsTheViewAngleTool) {
  for (int id : {25570, 25583, 25866, 25574}) {
    view_.SelectTool(id);
    EXPECT_EQ(view_.GetCurrentToolId(), kToolViewAngle) << id;
  }
  clearmsg();
}

TEST_F(Doc3D, HistoryKeepsEightAndStepsBackAndForth) {
  // Nine different cameras: the ninth takes the oldest entry's place.
  for (int k = 0; k < 9; ++k) {
    // The cameras get azimuths 10, 20 and so on to 90 at one elevation, so each push differs from
    // the one before. With eight places the camera at 90 overwrites the one at 10.
    turn(10.0f * static_cast<float>(k + 1), 20.0f);
    view_.PushView();
  }
  EXPECT_EQ(view_.CountViews(), 8);
  // The lookup by camera must give the slot the history calls current, which shows that the newest
  // entry was written there and the position moved with it.
  EXPECT_EQ(view_.FindView(view_.GetZView()->camera), view_.History().current());
  // The same camera again adds nothing.
  view_.PushView();
  EXPECT_EQ(view_.CountViews(), 8);
  EXPECT_TRUE(view_.CanStepViews());

  // Previous view goes back one camera, next view forward again.
  EXPECT_NEAR(azimuth(), 90.0f, 0.01f);
  // Starting at 90, two steps back pass 80 and reach 70, and one step forward returns to 80. The
  // steps walk the stored cameras and do not push new ones, or the forward step would not find 80.
  EXPECT_TRUE(view_.oncommand(kCmdPreviousView, 0));
  EXPECT_NEAR(azimuth(), 80.0f, 0.01f);
  EXPECT_TRUE(view_.oncommand(kCmdPreviousView, 0));
  EXPECT_NEAR(azimuth(), 70.0f, 0.01f);
  EXPECT_TRUE(view_.oncommand(kCmdNextView, 0));
  EXPECT_NEAR(azimuth(), 80.0f, 0.01f);
  // The command moved the camera, not the tool.
  EXPECT_NE(view_.GetCurrentToolId(), kToolViewAngle);
  EXPECT_TRUE(blank());
}

// Stepping needs a camera other than the present one. With one entry equal to the live camera
// there is none; turning to 60 without a push is enough to enable it, since the stored 30 can then
// be returned to.
TEST_F(Doc3D, OneCameraLeavesTheStepCommandsDisabled) {
  turn(30.0f, 30.0f);
  view_.PushView();
  EXPECT_FALSE(view_.CanStepViews());
  // Either return value is accepted, provided the camera stays at 30. The restore runs first
  // because && evaluates its left side before azimuth() is read.
  EXPECT_FALSE(view_.RestorePreviousView() && std::fabs(azimuth() - 30.0f) > 0.01f);
  turn(60.0f, 30.0f);
  EXPECT_TRUE(view_.CanStepViews());
  view_.PushView();
  EXPECT_TRUE(view_.CanStepViews());
  // Lined up with a background picture the steps are off, but only while
  // the picture is shown.
  zdoc_tag* z = view_.GetZDoc();
  // Both conditions are needed to block stepping. Background mode 1 with no picture shown leaves
  // it on, mode 1 with the flag set turns it off, and mode 0 with the flag still set turns it on
  // again.
  iSetBackGrdMode(z, 1);
  viewmode3d m = getviewmode3d(z, view_.GetZView());
  m.backgroundimage = 0;
  setviewmode3d(z, view_.GetZView(), m);
  EXPECT_TRUE(view_.CanStepViews());
  z->foldmodel->backgroundflag = 1;
  EXPECT_FALSE(view_.CanStepViews());
  iSetBackGrdMode(z, 0);
  EXPECT_TRUE(view_.CanStepViews());
  z->foldmodel->backgroundflag = 0;
}

TEST_F(Doc3D, RenderModeIsWrittenAndMarksTheDocument) {
  // Cleared first so that the flag seen below can come only from SetRenderMode.
  doc_.setmodified(false);
  view_.SetRenderMode(1);
  EXPECT_EQ(getviewmode3d(doc_.GetZDoc(), view_.GetZView()).rendermode, 1);
  EXPECT_TRUE(doc_.modified());
  view_.SetRenderMode(0);
  const int before = getviewmode3d(doc_.GetZDoc(), view_.GetZView()).transparent;
  view_.ToggleDisplayOption(27773);
  // Any value but 1 counts as off and toggles to 1. The second toggle must give back the first
  // value, for example 0, 1, 0.
  EXPECT_EQ(getviewmode3d(doc_.GetZDoc(), view_.GetZView()).transparent, before != 1 ? 1 : 0);
  view_.ToggleDisplayOption(27773);
  EXPECT_EQ(getviewmode3d(doc_.GetZDoc(), view_.GetZView()).transparent, before);
  clearmsg();
}

// The fixture box as a 3D document.
TEST(Doc3DFile, FixtureBoxOpensFoldedAndSavesAgain) {
  std::string why;
  // The box is made by running another program; an empty path means that it failed, and the reason
  // is then in why.
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "doc3d", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  std::vector<std::string> shown;
  {
    C3DDoc doc;
    doc.SetHandler(std::make_unique<recorder>(&shown));
    ASSERT_TRUE(doc.OnOpenDocument(box.string())) << (shown.empty() ? "" : shown[0]);
    ASSERT_NE(doc.GetZDoc()->foldmodel, nullptr);
    // The box comes back folded: one design of five faces, its walls at
    // 90 degrees.
    const zfolddesign* d = doc.GetZDoc()->foldmodel->designlist;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->next, nullptr);
    int faces = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
    EXPECT_EQ(faces, 5);
    // Folds are chained through masterlink, unlike faces and designs, which use next. Angles are
    // in radians, so 1.5707964 is the 90 degrees of a standing wall.
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_NEAR(f->angle, 1.5707964f, 1e-5f);
    // The transforms are copied by value because the faces belong to a document that is closed
    // before the second one is compared with them.
    std::vector<zmatrix3d> poses;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) poses.push_back(f->facetransform);
    EXPECT_FLOAT_EQ(doc.GetZDoc()->unitscale, 1.0f);
    char units[64] = {};
    ASSERT_NE(igetitextvar(doc.GetZDoc(), "UNI$", units), 0);
    EXPECT_STREQ(units, "M");
    // The process number in the name keeps test runs that share the temporary folder from
    // overwriting each other's copy.
    const fs::path copy = fs::temp_directory_path() / ("box-copy-" + std::to_string(::getpid()) + ".Q3D");
    EXPECT_TRUE(doc.OnSaveDocument(copy.string()));
    EXPECT_TRUE(shown.empty()) << shown[0];
    doc.OnCloseDocument();
    C3DDoc again;
    again.SetHandler(std::make_unique<recorder>(&shown));
    EXPECT_TRUE(again.OnOpenDocument(copy.string()));
    const zfolddesign* e = again.GetZDoc()->foldmodel->designlist;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->next, nullptr);
    // The walls stand where they stood in the first file.
    size_t i = 0;
    for (const zfoldface* b = e->facelist; b != nullptr; b = b->next, ++i) {
      // Faces are matched by position, so saving must keep their order. This check stops a longer
      // list from reading past poses, and the count after the loop catches a shorter one.
      ASSERT_LT(i, poses.size());
      for (int k = 0; k < 12; ++k) EXPECT_NEAR(poses[i].m[k], b->facetransform.m[k], 1e-3f);
    }
    EXPECT_EQ(i, poses.size());
    again.OnCloseDocument();
    fs::remove(copy);
  }
  clearmsg();
}

TEST_F(Doc3D, SavesOfferTheThreeDTypeAndACopyLeavesTheDocumentAsItWas) {
  CKMApp app;
  std::vector<qb::desk::filedialogcall> asked;
  fs::path answer;
  // An empty answer plays the user who cancels, and a path plays the user who picks it. Each call
  // is recorded either way, so asked also tells whether a dialog appeared at all.
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    asked.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = !answer.empty();
    if (r.ok) r.paths = {answer.string()};
    return r;
  });
  const std::string readonly(qb::res::string(18497));
  // Read-only is told before anything is asked, whatever the path.
  doc_.SetReadOnly(true);
  EXPECT_FALSE(doc_.FileSave());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find(readonly), std::string::npos);
  EXPECT_TRUE(asked.empty());
  doc_.SetReadOnly(false);
  shown_.clear();
  // Without a path of its own the document asks, offering only 3D files.
  EXPECT_FALSE(doc_.FileSave());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_EQ(asked[0].title, std::string(qb::res::string(61441)));
  EXPECT_NE(upper(asked[0].filter).find("Q3D"), std::string::npos);
  EXPECT_EQ(upper(asked[0].filter).find("QRD"), std::string::npos);
  // A copy is written where asked; the document keeps its name and changes.
  answer = fs::temp_directory_path() / ("copy3d-" + std::to_string(::getpid()) + ".Q3D");
  // Set before the copy because an ordinary save would clear it. Still being modified afterwards
  // shows that the copy did not count as a save of this document.
  doc_.setmodified(true);
  const std::string path = doc_.pathname(), title = doc_.title();
  EXPECT_TRUE(doc_.OnFileSaveCopyAs());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].title, "Save Copy As");
  EXPECT_TRUE(fs::exists(answer));
  EXPECT_TRUE(doc_.modified());
  EXPECT_EQ(doc_.pathname(), path);
  EXPECT_EQ(doc_.title(), title);
  const std::vector<std::string>& recent = app.RecentFiles();
  // The copy's path does enter the list of recent files, although the document does not take that
  // path over.
  EXPECT_NE(std::find(recent.begin(), recent.end(), answer.string()), recent.end());
  EXPECT_TRUE(shown_.empty()) << shown_[0];
  // The hook holds references to asked and answer, so it is removed before they go out of scope.
  qb::desk::setfiledialoghook(nullptr);
  fs::remove(answer);
  clearmsg();
}

TEST(NewDoc3D, TakesTheStoredDimensionDefaults) {
  // Options are kept under both registry roots, so both are cleared, before the application starts
  // and again at the end, to keep stored values from reaching other tests.
  auto clearoptions = [] {
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
    qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
  };
  clearoptions();
  CKMApp app;
  // AppDimensionDefaults returns the program's own record by reference and new documents change
  // it, so a copy is kept and put back at the end.
  const zdimdefs3d kepttext = AppDimensionDefaults();
  struct row {
    const char* font;
    float size, expected;
    int decimals, arrowsize, direction;
  };
  // A stored size of none stands for the program's 5.08.
  for (const row& r : {row{"Courier", 3.5f, 3.5f, 4, 5, 0}, row{"Helvetica", 0.0f, 5.08f, 2, 3, 1}}) {
    CDimensionDefaults dims;
    dims.SetText("FontNameSD", r.font);
    dims.SetText("FontWorkspaceSD", "COURIER.FT");
    dims.SetNumber("SizeSD", r.size);
    dims.SetNumber("DecimalsSD", r.decimals);
    // The options must be saved before the document is made, since OnNewDocument takes its
    // defaults from the store.
    ASSERT_TRUE(dims.MarkModifiedAndSave());
    CDimensionDefaults3D look;
    look.SetNumber("ArrowSize", r.arrowsize);
    look.SetNumber("SetDirection", r.direction);
    ASSERT_TRUE(look.MarkModifiedAndSave());
    C3DDoc doc;
    std::vector<std::string> shown;
    doc.SetHandler(std::make_unique<recorder>(&shown));
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(shown.empty()) << shown[0];
    zdimdefs3d got{};
    ASSERT_NE(iget3ddimdefs(doc.GetZDoc(), &got), 0);
    EXPECT_STREQ(got.fontname, r.font);
    EXPECT_STREQ(got.wsfont, "COURIER.FT");
    EXPECT_FLOAT_EQ(got.size, r.expected);
    EXPECT_EQ(got.decimals, r.decimals);
    // The document's new dimensions take the group's look too.
    EXPECT_EQ(got.hsize, r.arrowsize);
    // The width and autor were not stored above, so these are the values a document gets when the
    // options leave them alone.
    EXPECT_EQ(got.width, 3);
    EXPECT_EQ(got.autor, 1);
    EXPECT_FLOAT_EQ(AppDimensionDefaults().size, r.expected) << "the program's record follows";
    dim3ddefaults record;
    // With 1 as its second argument the call fills the record from the program's defaults, which
    // must agree with what the new document took.
    app.Transfer3DDimensionDefaults(&record, 1);
    EXPECT_FLOAT_EQ(record.textsize, r.expected);
    EXPECT_EQ(record.arrowsize, r.arrowsize);
    EXPECT_EQ(record.thickness, 3);
    EXPECT_EQ(record.setdirection, r.direction);
    doc.OnCloseDocument();
  }
  AppDimensionDefaults() = kepttext;
  clearoptions();
  clearmsg();
}

// The stored view mode options: the view type picks the render mode (an
// unknown type keeps it), and the background follows the stored colour
// unless the Windows colour is asked for.
TEST_F(Doc3D, TheViewModeOptionsSetTheModeAndTheBackground) {
  auto clearoptions = [] {
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
    qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
  };
  clearoptions();
  // The background holds red in its lowest byte, then green, then blue: 10, 20 and 30 are 0x0A,
  // 0x14 and 0x1E, which gives 0x001E140A. Rows that ask for the Windows colour keep 0x00123456.
  const struct {
    int viewtype, windowscolour, expectedmode;
    uint32_t expectedbackground;
  } rows[] = {{4, 1, 1, 0x00123456u}, {1, 0, 2, 0x001E140Au}, {7, 0, 3, 0x001E140Au}, {3, 1, 4, 0x00123456u}};
  for (const auto& r : rows) {
    viewmode3d m = getviewmode3d(doc_.GetZDoc(), view_.GetZView());
    // Every row begins from the same mode and background, so no result carries over. Mode 3 is
    // expected only for the unknown type 7, where it shows that the mode was left alone.
    m.rendermode = 3;
    m.background = 0x00123456;
    setviewmode3d(doc_.GetZDoc(), view_.GetZView(), m);
    C3DViewMode options(nullptr, "");
    options.SetNumber("ViewType", r.viewtype);
    options.SetNumber("WindowsColor", r.windowscolour);
    options.SetNumber("ColorRed", 10);
    options.SetNumber("ColorGreen", 20);
    options.SetNumber("ColorBlue", 30);
    ASSERT_TRUE(options.MarkModifiedAndSave());
    view_.ApplyViewModeDefaults(1, 0);
    const viewmode3d now = getviewmode3d(doc_.GetZDoc(), view_.GetZView());
    EXPECT_EQ(now.rendermode, r.expectedmode) << r.viewtype;
    EXPECT_EQ(static_cast<uint32_t>(now.background), r.expectedbackground) << r.viewtype;
  }
  clearoptions();
  clearmsg();
}

// A new 3D document takes the view mode options' advanced switch, which
// the view options then open with.
TEST(NewDoc3D, TheAdvancedQualitySwitchComesFromTheViewModeOptions) {
  auto clearoptions = [] {
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
    qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
  };
  clearoptions();
  // Both values are tried so that a fixed default could not pass. The value travels from the saved
  // option to the document on creation, and from there to the panel through the view.
  for (int advanced : {1, 0}) {
    C3DViewMode options(nullptr, "");
    options.SetNumber("Advanced", advanced);
    ASSERT_TRUE(options.MarkModifiedAndSave());
    C3DDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.AdvancedQuality(), advanced == 1);
    C3DView view;
    view.setdocument(&doc);
    view.SetCoreDocument(doc.GetZDoc());
    C3DViewModeCtrl panel;
    panel.FillFromView(&view);
    EXPECT_EQ(panel.values.advanced, advanced == 1);
    view.setdocument(nullptr);
    view.SetCoreDocument(nullptr);
    doc.OnCloseDocument();
  }
  clearoptions();
  clearmsg();
}

TEST_F(Doc3D, AStoredDimensionTextSizeOfNoneTakesTheProgramsOwn) {
  // The document's own record is read first and one member changed, so the file differs from a
  // normal one in the text size alone.
  zdimdefs3d defs{};
  ASSERT_NE(iget3ddimdefs(doc_.GetZDoc(), &defs), 0);
  defs.size = 0.0f;
  iset3ddimdefs(doc_.GetZDoc(), &defs);
  clearmsg();
  const fs::path file = fs::temp_directory_path() / ("dims3d-" + std::to_string(::getpid()) + ".Q3D");
  ASSERT_TRUE(doc_.OnSaveDocument(file.string()));
  const float kept = AppDimensionDefaults().size;
  struct row {
    float app, opened;
  };
  // The file stores 0, so the program's size decides at opening: 7 is taken as it is, while 0.01
  // is too small and gives 5.08.
  for (const row& r : {row{7.0f, 7.0f}, row{0.01f, 5.08f}}) {
    // Set before the file is opened, because the size is settled during OnOpenDocument.
    AppDimensionDefaults().size = r.app;
    C3DDoc again;
    std::vector<std::string> shown;
    again.SetHandler(std::make_unique<recorder>(&shown));
    ASSERT_TRUE(again.OnOpenDocument(file.string()));
    zdimdefs3d got{};
    ASSERT_NE(iget3ddimdefs(again.GetZDoc(), &got), 0);
    EXPECT_FLOAT_EQ(got.size, r.opened) << r.app;
    again.OnCloseDocument();
  }
  AppDimensionDefaults().size = kept;
  fs::remove(file);
  clearmsg();
}

TEST(Doc3DFile, DamagedFileFailsWithAMessage) {
  const fs::path bad = fs::temp_directory_path() / ("damaged-" + std::to_string(::getpid()) + ".Q3D");
  {
    std::FILE* f = std::fopen(bad.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const char junk[] = "QORVEL3D\x01\x02 not a workspace at all";
    // sizeof counts the closing NUL, so that byte is written too. Binary mode keeps the control
    // bytes as they are.
    std::fwrite(junk, 1, sizeof junk, f);
    std::fclose(f);
  }
  std::vector<std::string> shown;
  C3DDoc doc;
  doc.SetHandler(std::make_unique<recorder>(&shown));
  EXPECT_FALSE(doc.OnOpenDocument(bad.string()));
  // A message is required but its wording is left open. The document is then closed as usual,
  // which must work after a failed opening.
  EXPECT_FALSE(shown.empty());
  doc.OnCloseDocument();
  fs::remove(bad);
  clearmsg();
}

// A design file of the older layout whose first fold lacks the x of its
// start opens with its design, that x 0 and the fold's other members read,
// and no message.
TEST(Doc3DFile, AnOlderLayoutFileLackingAFoldMemberOpensWithItsDesign) {
  const fs::path file = fs::temp_directory_path() / ("olderlayout-" + std::to_string(::getpid()) + ".Q3D");
  {
    // The source document is built by hand from zeroed memory. It needs initdoc before use, and
    // destroydoc and then free at the end, since destroydoc is given the contents and free the
    // block itself.
    zdoc_tag* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(src);
    newfolddocument(src, false);
    zitemtree* u = findunfoldedsec(src);
    clearmsg();
    ASSERT_NE(u, nullptr);
    zitemtree* sec = newnamedtreenode("D1");
    addsectionnode(sec, "D1", 10, u);
    sec->header->parentnode = u;
    zitem* line = foldtest::outline({{0, 0}, {10, 0}});
    // What follows the first item of the outline is deleted, so that a single line with item
    // number 1 is added to the design.
    idelitemlist_impl(&line->next);
    static_cast<zitemhdr*>(line)->itemnum = 1;
    additemnode(src, line, sec, nullptr);
    auto set = [&](const std::string& n, float v) { setrealvarbyname(src, n.c_str(), v); };
    // Each group is defined before its members are set: FOLD., then FOLD.BS1., then one group for
    // each fold.
    definevarbyname(src, "FOLD.");
    set("FOLD.NBASES", 1);
    definevarbyname(src, "FOLD.BS1.");
    set("FOLD.BS1.NFACES", 3);
    set("FOLD.BS1.NFOLDS", 2);
    set("FOLD.BS1.FACE1", 1);
    // X1, Y2 and Z3 are 1 and the other axis members and shifts 0, so the base face lies unturned
    // and unmoved.
    for (const char* c : {"X1", "Y2", "Z3"}) set(std::string("FOLD.BS1.") + c, 1);
    for (const char* c : {"Y1", "Z1", "X2", "Z2", "X3", "Y3", "SHIFTX", "SHIFTY", "SHIFTZ"})
      set(std::string("FOLD.BS1.") + c, 0);
    for (int k = 1; k <= 2; ++k) {
      const std::string f = "FOLD.BS1.FD" + std::to_string(k) + ".";
      definevarbyname(src, f.c_str());
      // Fold 1 gets no STX; fold 2 gets 20. The folds run up to (10,10) and (20,10), and fold k
      // joins faces k and k + 1, which makes the three faces announced above.
      if (k == 2) set(f + "STX", 10.0f * k);
      set(f + "STY", 0);
      set(f + "ENX", 10.0f * k);
      set(f + "ENY", 10);
      set(f + "ANGLE", 1.5707964f);
      set(f + "BROKEN", 0);
      set(f + "FACE1", static_cast<float>(k));
      set(f + "FACE2", static_cast<float>(k + 1));
    }
    clearmsg();
    ASSERT_EQ(savedesignfile(src, file.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    destroydoc(src);
    std::free(src);
  }
  std::vector<std::string> shown;
  C3DDoc doc;
  doc.SetHandler(std::make_unique<recorder>(&shown));
  ASSERT_TRUE(doc.OnOpenDocument(file.string())) << (shown.empty() ? "" : shown[0]);
  EXPECT_TRUE(shown.empty()) << shown[0];
  const z3dstate* s = doc.GetZDoc()->foldmodel;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->designlist, nullptr);
  EXPECT_EQ(s->designlist->next, nullptr);
  const zfold* a = s->designlist->foldlist;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->masterlink, nullptr);
  // The missing start reads as 0, while the end of 10 and the angle show that reading went on past
  // the gap. The second fold is checked for the same reason.
  EXPECT_FLOAT_EQ(a->start[0], 0.0f);
  EXPECT_FLOAT_EQ(a->end[0], 10.0f);
  EXPECT_NEAR(a->angle, 1.5707964f, 1e-5f);
  EXPECT_EQ(a->excluded, 0);
  EXPECT_NEAR(a->masterlink->angle, 1.5707964f, 1e-5f);
  doc.OnCloseDocument();
  fs::remove(file);
  clearmsg();
}

}  // namespace
