// Adding a flat design to a 3D document: the gap tolerances a design
// carries, the switches handed to the fold, the result codes with their
// texts, and the add-design command on files (a failed add tells why on
// the status line and leaves the model as it was).
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "3d/frontend/addunfolded.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "3d/render/basefaceplot.h"
#include "app/desdoc.h"
#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/viewgroups.h"
#include "iface/docvars.h"
#include "iface/fold3d.h"
#include "iface/select3d.h"
#include "platform/qt/hooks.h"
#include "tests/3d/foldedbox.h"

#ifndef QB_TEST_OUTPUT_DIR
// Used only when the build gives no folder of its own. The path is relative, so the files then
// land under the directory the tests are started from.
#define QB_TEST_OUTPUT_DIR "test-output/3d"
#endif

namespace {

namespace fs = std::filesystem;

// A real variable of a document, its group made first.
void putreal(zdoc_tag* z, const char* name, float v) {
  // The name must hold a dot. For "FOLDA.FIXGAP" find answers 5, so substr(0, 6) yields the group
  // "FOLDA." with its dot; without one, npos + 1 wraps to 0 and the group name is empty.
  const std::string path = name;
  idefinevariable(z, path.substr(0, path.find('.') + 1).c_str());
  // Defined only when absent, so a test may set the same variable again and again, as the IGNCON
  // rows do.
  if (icheckvarexists(z, name) == 0) idefinevariable(z, name);
  isetirealvar(z, name, v);
  clearmsg();
}

// A message code that starts with a space or a NUL counts as no message. Tests end with this check
// to show that nothing was left pending.
bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

// A 3D view that keeps what it puts on the status line.
class StatusView : public C3DView {
 public:
  // Each text is kept with its pane and in order, so tests can tell the first from the last and
  // count them.
  void SetFrameText(const std::string& text, int pane) override { status.emplace_back(pane, text); }
  std::vector<std::pair<int, std::string>> status;
};

// One call of the scripted base-face fold. Document, view and face are dropped, since no test
// looks at them.
struct basefacecall {
  zfolddesign* design;
  int first, previous, creases, placement, mode;
};

// Runs the real dialog and view over two scripted core calls, the conversion and the fold from the
// base face. A test sets nextcode_, makes_ and foldresult_ before the add, then reads what the
// calls recorded.
class AddUnfolded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    view_.SetWindowSize(800, 600);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 800, 600);
    ASSERT_TRUE(design_.OnNewDocument());
    clearmsg();
    // Message boxes are answered OK at once, so no test waits for a user, and their texts are kept
    // for counting.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    // The conversion as scripted: the code and whether a design comes out.
    addunfoldedcore().add = [this](zdoc_tag*, zview_tag*, zview_tag*, zdoc_tag* design, int mode, float real,
                                   zunfoldgaps* gaps, int* code, zitem**, zitem**, zitem**) {
      ++adds_;
      addmode_ = mode;
      addreal_ = real;
      // Copied by value, because the test reads the tolerances after the dialog that passed the
      // pointer is gone.
      gaps_ = *gaps;
      source_ = design;
      *code = nextcode_;
      // The design handed out is a member of the fixture, so a test can recognise it by address in
      // the fold call that follows.
      return makes_ ? &made_ : nullptr;
    };
    addunfoldedcore().setbaseface = [this](zdoc_tag*, zview_tag*, zfolddesign* design, zfoldface*, int first,
                                           int previous, int creases, int placement, int mode) {
      // Result 0 lets the add succeed; the refusal rows use 1 and 2 to make it fail after a design
      // was made.
      folds_.push_back({design, first, previous, creases, placement, mode});
      return foldresult_;
    };
  }
  void TearDown() override {
    // The scripted calls and the message box hook capture this fixture, so they must be gone
    // before it is destroyed.
    resetaddunfoldedcore();
    qb::desk::setmessageboxhook(nullptr);
    // The view lets go of both the document and its core document before they are closed, so it
    // keeps no pointer to a closed one.
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    design_.OnCloseDocument();
    clearmsg();
  }
  int run(std::string* text = nullptr, int keeplink = 1) {
    // The 2 and the -1.0f reach the scripted conversion as its mode and real value, which one test
    // checks. A keeplink of 0 asks for the treatment of a temporary design.
    CAddUnfoldedDesDlg dialog(&view_, &design_, nullptr, 0, 2, keeplink, -1.0f);
    const int r = dialog.DoModal();
    if (text != nullptr) *text = dialog.GetResultText();
    return r;
  }
  void setvar(const char* name, float v) {
    putreal(design_.GetZDoc(), name, v);
  }
  std::vector<std::string> boxes_;
  C3DDoc doc_;
  StatusView view_;
  CDesDoc design_;
  zfolddesign made_;
  int nextcode_ = 0;
  // Kept apart from nextcode_, so that a conversion can report code 0 and still yield no design.
  bool makes_ = true;
  int foldresult_ = 0;
  int adds_ = 0, addmode_ = -1;
  float addreal_ = 0.0f;
  zunfoldgaps gaps_;
  zdoc_tag* source_ = nullptr;
  std::vector<basefacecall> folds_;
};

// Out-of-range values go to the nearest bound: a FIXGAP of 12 becomes 10 and -3 becomes 0.005,
// while EXTCR may reach 20. Zero and NaN are not bounded but give way to the option's 0.5.
TEST_F(AddUnfolded, StoredTolerancesAreBoundedAndFallBackToTheOptions) {
  CToolDefaults3D options(nullptr, "");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float value;
    float fixgap, extcrease;
  } rows[] = {
      {"FOLDA.FIXGAP", 0.0f, 0.5f, 8.0f},   {"FOLDA.FIXGAP", 12.0f, 10.0f, 8.0f},
      {"FOLDA.FIXGAP", -3.0f, 0.005f, 8.0f}, {"FOLDA.FIXGAP", 1e30f, 10.0f, 8.0f},
      {"FOLDA.FIXGAP", nan, 0.5f, 8.0f},     {"FOLDA.FIXGAP", 2.5f, 2.5f, 8.0f},
      {"FOLDA.EXTCR", 25.0f, 0.5f, 20.0f},   {"FOLDA.EXTCR", -1.0f, 0.5f, 0.005f},
  };
  for (const auto& r : rows) {
    // A fresh document for each row, so a tolerance stored by one row cannot show up in the next.
    CDesDoc d;
    ASSERT_TRUE(d.OnNewDocument());
    putreal(d.GetZDoc(), r.name, r.value);
    const zunfoldgaps g = designgaptolerances(d.GetZDoc(), options);
    EXPECT_FLOAT_EQ(g.fixgap, r.fixgap) << r.name << " " << r.value;
    EXPECT_FLOAT_EQ(g.extcrease, r.extcrease) << r.name << " " << r.value;
    EXPECT_FLOAT_EQ(g.showgap, 1.5f);
    EXPECT_FLOAT_EQ(g.density, 0.5f);
    d.OnCloseDocument();
  }
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(AddUnfolded, AGoodConversionIsFoldedAtOnceWithTheDesignsSwitches) {
  const struct {
    float igncon;  // NaN: none
    int creases;
  } rows[] = {{std::numeric_limits<float>::quiet_NaN(), 1}, {1.0f, 2}, {1.7f, 2}, {0.5f, 1}, {2.0f, 1}};
  for (const auto& r : rows) {
    // The row without the variable has to come first: all rows share design_, and nothing removes
    // IGNCON once it is set. The values act as if cut to a whole number and compared with 1, so
    // 1.7 gives creases 2 while 0.5 and 2.0 give 1.
    if (!std::isnan(r.igncon)) setvar("FOLDA.IGNCON", r.igncon);
    folds_.clear();
    std::string text;
    EXPECT_EQ(run(&text), qb::kAnswerOk) << r.igncon;
    ASSERT_EQ(folds_.size(), 1u);
    EXPECT_EQ(folds_[0].design, &made_);
    EXPECT_EQ(folds_[0].creases, r.creases) << r.igncon;
    EXPECT_EQ(folds_[0].mode, 1);
    EXPECT_EQ(folds_[0].placement, 0);
  }
  // What the add was handed.
  EXPECT_EQ(addmode_, 2);
  EXPECT_FLOAT_EQ(addreal_, -1.0f);
  EXPECT_EQ(source_, design_.GetZDoc());
  EXPECT_FLOAT_EQ(gaps_.showgap, 1.5f);
  EXPECT_TRUE(boxes_.empty());
  clearmsg();
  EXPECT_TRUE(blank());
}

// The fold count shows how far each add came: it is 1 only in the rows where a design was made.
// Code 99 and fold result 2 raise a message box as well, and code 12 ends without any text.
TEST_F(AddUnfolded, RefusedConversionsEndWithTheirText) {
  const struct {
    int code;
    bool makes;
    int foldresult;
    const char* text;
    size_t folds, boxes;
  } rows[] = {
      {8, false, 0, "请分离再面板上有交叉的折线", 0, 0},
      {14, false, 0, "3D 不支持一个面板中超过 500 个孔、350 条折线，或一个设计中超过 16000 根线条", 0, 0},
      {99, false, 0, "找不到正面, 可能因为间隙", 0, 1},
      // No design made although the core says nothing went wrong.
      {0, false, 0, "无法检测到底面。", 0, 0},
      // The fold from the base face refused, or failed inside the core.
      {0, true, 1, "无法检测到底面。", 1, 0},
      {0, true, 2, "无法检测到底面。", 1, 1},
      {12, false, 0, "", 0, 0},
  };
  for (const auto& r : rows) {
    nextcode_ = r.code;
    makes_ = r.makes;
    foldresult_ = r.foldresult;
    folds_.clear();
    boxes_.clear();
    std::string text;
    // The base-face step of a refused add ends with the dialog.
    setbasefacedialoglist(&made_);
    EXPECT_EQ(run(&text), qb::kAnswerCancel) << r.code;
    // The list was set to a design just before the run, so a null here proves that the refused add
    // emptied it.
    EXPECT_EQ(basefacedialoglist(), nullptr) << r.code;
    EXPECT_EQ(text, r.text) << r.code;
    EXPECT_EQ(folds_.size(), r.folds) << r.code;
    EXPECT_EQ(boxes_.size(), r.boxes) << r.code;
  }
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(AddUnfolded, TheSourceLinkIsKeptForATemporaryDesign) {
  z3dstate* s = foldstate(doc_.GetZDoc());
  ASSERT_NE(s, nullptr);
  CDesDoc other;
  ASSERT_TRUE(other.OnNewDocument());
  s->sourcedocument = other.GetZDoc();
  // Replaces the conversion from SetUp for this test, so adds_ and the other records stay
  // untouched. It overwrites the state's source document, which the dialog has to put back when
  // keeplink is 0.
  addunfoldedcore().add = [&](zdoc_tag* doc3d, zview_tag*, zview_tag*, zdoc_tag* design, int, float, zunfoldgaps*,
                              int* code, zitem**, zitem**, zitem**) {
    // The conversion points the state at what it converts.
    foldstate(doc3d)->sourcedocument = design;
    *code = 0;
    return &made_;
  };
  EXPECT_EQ(run(nullptr, 0), qb::kAnswerOk);
  EXPECT_EQ(s->sourcedocument, other.GetZDoc());
  other.OnCloseDocument();
  clearmsg();
}

TEST_F(AddUnfolded, AFailedFlatAddTellsWhyAndChangesNothing) {
  const fs::path folder = fs::path(QB_TEST_OUTPUT_DIR) / "addunfolded";
  fs::create_directories(folder);
  const fs::path file = folder / "CROSSED.QRD";
  {
    // The file is written and its document closed in a scope of its own, so the add has only the
    // file on disk to work from.
    CDesDoc flat;
    flat.settitle("Crossed");
    ASSERT_TRUE(flat.OnNewDocument());
    flat.RunDocCommand("FROM 0,0 TO 10,0", nullptr);
    ASSERT_TRUE(flat.OnSaveDocument(file.string()));
    flat.OnCloseDocument();
  }
  clearmsg();
  nextcode_ = 8;
  makes_ = false;
  // Cleared first, so that a modified flag seen afterwards can only come from the add.
  doc_.setmodified(false);
  const int before = iget3dNumberDes(doc_.GetZDoc());
  EXPECT_FALSE(view_.AddDesignFile(file.string()));
  EXPECT_EQ(adds_, 1);
  ASSERT_EQ(view_.status.size(), 1u);
  EXPECT_EQ(view_.status[0].first, 0);
  EXPECT_EQ(view_.status[0].second, "请分离再面板上有交叉的折线");
  EXPECT_EQ(iget3dNumberDes(doc_.GetZDoc()), before);
  EXPECT_FALSE(doc_.modified());
  // A 3D model file is not added at all.
  EXPECT_FALSE(view_.AddDesignFile((folder / "part.STEP").string()));
  EXPECT_FALSE(view_.AddDesignFile((folder / "part.stp").string()));
  EXPECT_EQ(adds_, 1);
  EXPECT_FALSE(doc_.modified());
  clearmsg();
  EXPECT_TRUE(blank());
}

}  // namespace

namespace {

// A design file of one line in the test folder.
fs::path designfile(const char* name) {
  const fs::path folder = fs::path(QB_TEST_OUTPUT_DIR) / "addunfolded";
  fs::create_directories(folder);
  const fs::path file = folder / name;
  CDesDoc flat;
  flat.settitle("Flat");
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a path.
  EXPECT_TRUE(flat.OnNewDocument());
  flat.RunDocCommand("FROM 0,0 TO 10,0", nullptr);
  EXPECT_TRUE(flat.OnSaveDocument(file.string()));
  flat.OnCloseDocument();
  clearmsg();
  return file;
}

TEST_F(AddUnfolded, AnAddToAnAnimatedModelWarnsThatFramesComeAfter) {
  const fs::path file = designfile("ANIMATED.QRD");
  // The frame has to exist before the add, since the warning depends on the model being animated
  // already. The add still succeeds and marks the document modified.
  iaddFrame(doc_.GetZDoc(), view_.GetZView());
  int records = 0;
  ASSERT_GT(igetNumberFrames(doc_.GetZDoc(), &records), 0);
  clearmsg();
  doc_.setmodified(false);
  EXPECT_TRUE(view_.AddDesignFile(file.string()));
  EXPECT_EQ(adds_, 1);
  ASSERT_EQ(folds_.size(), 1u);
  EXPECT_TRUE(doc_.modified());
  // Only the last status text is checked, so earlier ones from the same add do not matter.
  ASSERT_FALSE(view_.status.empty());
  EXPECT_EQ(view_.status.back().first, 0);
  EXPECT_EQ(view_.status.back().second, "在制作动画前添加设计");
  clearmsg();
}

TEST_F(AddUnfolded, AnAddMakesTheAutomaticSaveDue) {
  const fs::path file = designfile("AUTOSAVE.QRD");
  CAutoSaveOptions options(nullptr, "");
  ASSERT_EQ(options.Load(7), 0);
  ASSERT_TRUE(options.GetBool("AutoSaveOn"));
  const int64_t interval = options.GetInt("AutoSaveInterval");
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  // A new document's stamp is the time it was made, here within the last minute, so the automatic
  // save is not yet due.
  EXPECT_LE(doc_.LastAutoSave(), before);
  EXPECT_GT(doc_.LastAutoSave(), before - 60);
  EXPECT_TRUE(view_.AddDesignFile(file.string()));
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  // The add moves the stamp back by the interval in minutes plus one second: an interval of 10
  // would put it 601 seconds before now. The clock may tick during the add, so the times taken
  // before and after it bound the result.
  EXPECT_GE(doc_.LastAutoSave(), before - interval * 60 - 1);
  EXPECT_LE(doc_.LastAutoSave(), after - interval * 60 - 1);
  // A failed add leaves it.
  const int64_t due = doc_.LastAutoSave();
  nextcode_ = 8;
  makes_ = false;
  EXPECT_FALSE(view_.AddDesignFile(file.string()));
  EXPECT_EQ(doc_.LastAutoSave(), due);
  clearmsg();
  EXPECT_TRUE(blank());
}

// The fixture box as a 3D document, added as folded
// designs: it comes in posed, one undo step, the file untouched.
TEST_F(AddUnfolded, AFoldedFileAddsItsDesignsInTheirPoses) {
  std::string why;
  const fs::path box =
      qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "frontend-box" / "addunfolded", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  // Taken before the add and compared at the end, to show that adding only reads the file.
  const auto stamp = fs::last_write_time(box);
  ASSERT_TRUE(AddFoldedDesignFile(&view_, box.string()));
  const z3dstate* s = doc_.GetZDoc()->foldmodel;
  ASSERT_NE(s, nullptr);
  const zfolddesign* d = s->designlist;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  int faces = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
  // The base and its four walls. The folds joining them must still stand at 90 degrees, 1.5707964
  // in radians.
  EXPECT_EQ(faces, 5);
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_NEAR(f->angle, 1.5707964f, 1e-5f);
  EXPECT_NE(d->facesection, nullptr);
  EXPECT_NE(s->undohead, nullptr);
  EXPECT_EQ(fs::last_write_time(box), stamp);
  EXPECT_TRUE(blank());
}

}  // namespace
