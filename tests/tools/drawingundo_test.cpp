// Undo and redo of what the drawing tools of a design view draw, on the
// example carton opened from the file the console saved: each tool draws
// once, Edit > Undo gives back the design as it was (every item, its number
// and its section) and Edit > Redo the drawing; twice over. A redo the core
// refuses names the core's reason.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "app/kmdoc.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/lang/longstr.h"
#include "iface/frame.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "tests/core/model/designtree.h"
#include "tests/tools/toolsfixture.h"
#include "tools/arc3pts.h"
#include "tools/contools.h"
#include "tools/dimtools.h"
#include "tools/linetool.h"
#include "tools/paragraphtext.h"
#include "tools/paragraphtextdlg.h"
#include "tools/shapetools.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;

class DrawingUndo : public TrimToolsBase {
 protected:
  void SetUp() override {
    TrimToolsBase::SetUp();
    if (HasFatalFailure()) return;
    const fs::path out = fs::path(QB_TEST_OUTPUT_DIR);
    fs::create_directories(out);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path carton = out / ("undo-" + name + ".QRD");
    fs::remove(carton);
    fs::remove(fs::path(carton.string() + ".alck"));
    const std::string cmd = "cd '" + out.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            carton.string() + "' '" + QB_SOURCE_DIR + "/examples/carton.cmd' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    CKMDoc* doc = app_->OpenDocumentFile(carton.string());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->views().size(), 1u);
    view_ = dynamic_cast<CKMView*>(doc->views()[0]);
    ASSERT_NE(view_, nullptr);
    view_->SetWindowSize(800, 600);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    opened_ = design();
    // The carton as the console drew it: 48 items of the root, no sub-section.
    ASSERT_NE(opened_.find("\n 4800 type 1 "), std::string::npos) << opened_;
    ASSERT_EQ(opened_.find(" section "), std::string::npos) << opened_;
  }
  std::string design() { return designtree(view_->GetZDoc()); }
  std::string everything() const {
    std::string all;
    for (const std::string& r : ran_) all += r + "\n";
    return all;
  }
  std::string opened_;
};

struct DrawingTool {
  const char* name;
  int id;
  const char* sent;  // how the command that draws begins
  std::function<void(DrawingUndo*)> draw;
};

// The carton's back panel lies between x 0 and 80.4 and y 0 and 120.4; the
// glue flap left of it, the side panel right of it.
class DrawingUndoTable : public DrawingUndo {
 public:
  void line() {
    auto* t = dynamic_cast<CLineTool*>(current());
    ASSERT_NE(t, nullptr);
    clickat(20.0f, 60.0f);
    ASSERT_TRUE(t->HasStartPoint());
    ASSERT_TRUE(t->EnterValue("10"));
    t->SetCurrentPrompt(CLineTool::kLength);
    ASSERT_TRUE(t->EnterValue("40"));
  }
  void arc() {
    clickat(20.0f, 40.0f);
    clickat(60.0f, 40.0f);
    clickat(40.0f, 50.0f);
  }
  void rectangle() {
    // A shape starts on a point of the design: here on the bottom cut.
    clickat(20.0f, 0.0f);
    auto* t = dynamic_cast<CRectHVTool*>(current());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HasStart()) << everything() << pane(0);
    t->TypeValue(&t->Horizontal(), "30");
    t->TypeValue(&t->Vertical(), "20");
  }
  void circle() {
    clickat(40.0f, 0.0f);
    auto* t = dynamic_cast<CCircleRadTool*>(current());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HasStart()) << everything() << pane(0);
    t->TypeValue(&t->Radius(), "15");
  }
  void text() {
    auto* t = dynamic_cast<CParagraphTextTool*>(current());
    ASSERT_NE(t, nullptr);
    clickat(30.0f, 90.0f);
    CParagraphTextDlg* d = t->Dialog();
    ASSERT_NE(d, nullptr);
    // The dialog tells of the font table this installation lacks; that is
    // no part of the drawing.
    if (!boxes_.empty() && boxes_.back().find("TBLFONT") != std::string::npos) boxes_.pop_back();
    d->setdlgitemtext(2241, "BACK");
    d->OnTextChanged();
    d->onok();
  }
  void dimension() {
    auto* t = dynamic_cast<CDimDistTool*>(current());
    ASSERT_NE(t, nullptr);
    // The two ends of the back panel's bottom cut, then the text's place.
    clickat(0.0f, 0.0f);
    clickat(80.4f, 0.0f);
    ASSERT_EQ(t->Stage(), 3);
    clickat(40.0f, 30.0f);
  }
  void construction() {
    auto* t = dynamic_cast<CConLine*>(current());
    ASSERT_NE(t, nullptr);
    clickat(30.0f, 30.0f);
    ASSERT_EQ(t->Mode(), 1);
    t->TypeValue("30");
  }
};

TEST_F(DrawingUndoTable, EachToolsDrawingIsUndoneToTheOpenedDesignAndRedone) {
  const DrawingTool tools[] = {
      {"rectangle", 25536, "loggeom 'rect by ",
       [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->rectangle(); }},
      {"line", 25528, "loggeom 'at 10 len 40", [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->line(); }},
      {"arc", 25696, "loggeom 'arc through ", [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->arc(); }},
      {"circle", 25534, "loggeom 'cen ", [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->circle(); }},
      {"text", 25560, "loggeom 'TEXT ", [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->text(); }},
      {"dimension", 25541, "loggeom 'distance ",
       [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->dimension(); }},
      {"construction line", 25502, "loggeom 'con from ",
       [](DrawingUndo* t) { static_cast<DrawingUndoTable*>(t)->construction(); }},
  };
  for (const DrawingTool& tool : tools) {
    SCOPED_TRACE(tool.name);
    ASSERT_TRUE(RunFrameCommand(tool.id));
    ASSERT_NE(current(), nullptr);
    ASSERT_EQ(current()->GetId(), tool.id);
    // Choosing a text or dimension tool may make a layer of its kind: the
    // design the drawing starts from is the one after that.
    const std::string before = design();
    const size_t boxes = boxes_.size();
    ran_.clear();
    tool.draw(this);
    if (HasFatalFailure()) return;
    ASSERT_EQ(runs(tool.sent).size(), 1u) << everything();
    ASSERT_EQ(boxes_.size(), boxes) << boxes_.back();
    const std::string drawn = design();
    ASSERT_NE(drawn, before);
    // The new items lie in the numbered sub-section the reference named:
    // construction in a construction section.
    const bool construction = tool.id == 25502 || tool.id == 25504;
    EXPECT_NE(drawn.find(construction ? " section 'C1" : " section 'U1"), std::string::npos) << drawn;
    for (int pair = 1; pair <= 2; ++pair) {
      SCOPED_TRACE(pair);
      ASSERT_TRUE(RunFrameCommand(kEditUndo));
      EXPECT_EQ(design(), before) << "undo";
      ASSERT_TRUE(RunFrameCommand(kEditRedo));
      EXPECT_EQ(design(), drawn) << "redo";
      EXPECT_EQ(boxes_.size(), boxes) << boxes_.back();
    }
    // Back to the carton for the next tool.
    ASSERT_TRUE(RunFrameCommand(kEditUndo));
    ASSERT_EQ(design(), before);
    key(qb::kKeyEscape);
  }
  // Nothing of the carton changed on the way; what the text and dimension
  // tools added when they were chosen are their layers' empty sections.
  const std::string now = design();
  const std::string items = opened_.substr(0, opened_.find("\nWorkspace:"));
  EXPECT_EQ(now.substr(0, items.size()), items);
  const std::string added = now.substr(items.size(), now.find("\nWorkspace:") - items.size());
  EXPECT_EQ(added.find(" type "), std::string::npos) << added;
  EXPECT_NE(added.find(" section 'O"), std::string::npos) << added;
}

// An undo or a redo the core refuses shows the core's reason in the error
// box and leaves its step where it was: the undo when the sections its step
// names are gone, the redo when the line's place was taken meanwhile by an
// item the history knows nothing of.
TEST_F(DrawingUndo, ARefusedUndoOrRedoNamesTheCoresReason) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* t = dynamic_cast<CLineTool*>(current());
  ASSERT_NE(t, nullptr);
  clickat(20.0f, 60.0f);
  ASSERT_TRUE(t->EnterValue("10"));
  t->SetCurrentPrompt(CLineTool::kLength);
  ASSERT_TRUE(t->EnterValue("40"));
  ASSERT_EQ(runs("loggeom 'at 10 len 40").size(), 1u) << everything();
  zdoc_tag* doc = view_->GetZDoc();
  const int undos = igetnumundos(doc);
  // The code the core left when the command-error dialog came up, and the
  // error it shows (kept for the dialogs the program's end may show).
  static std::vector<std::pair<std::string, std::string>> shown;
  shown.clear();
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    if (d.templateid() == 614) shown.emplace_back(std::string(igetlasterror(), 6), d.getdlgitemtext(3030));
    return qb::kAnswerOk;
  });
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    shown.emplace_back(std::string(igetlasterror(), 6), c.text);
    return qb::kAnswerOk;
  });
  auto reasonshown = [&](const char* want) {
    ASSERT_EQ(shown.size(), 1u);
    const std::string code = shown[0].first;
    if (want != nullptr) {
      EXPECT_EQ(code, want);
    }
    ASSERT_NE(code[0], ' ');
    const std::string reason = qb::toutf8(igeterrormsgshort(code.c_str()));
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(shown[0].second.find(reason), std::string::npos) << shown[0].second;
    shown.clear();
  };

  std::vector<std::pair<zundosnap*, std::string>> paths;
  for (zundocmd* rec = doc->undo.undolist->commands; rec != nullptr; rec = rec->next)
    for (zundosnap* n = rec->after; n != nullptr; n = n->next) {
      char text[256];
      int16_t length = 0;
      igettextstr_impl(n->path, text, &length);
      paths.emplace_back(n, std::string(text, static_cast<size_t>(length)));
      setlongstr(&n->path, ":GONE", 5);
    }
  ASSERT_FALSE(paths.empty());
  ASSERT_TRUE(RunFrameCommand(kEditUndo));
  reasonshown(nullptr);
  EXPECT_EQ(igetnumundos(doc), undos);
  for (auto& [snap, path] : paths) setlongstr(&snap->path, path.data(), static_cast<int>(path.size()));

  ASSERT_TRUE(RunFrameCommand(kEditUndo));
  ASSERT_EQ(design(), opened_);
  zitemtree* taken = newtreenode();
  taken->kind = TREE_INNER;
  addsectionnode(taken, "U1", 15000, doc->rootsection);
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->itemnum = 100;
  asline(line)->geom.startx = 0.0f;
  asline(line)->geom.endx = 1.0f;
  asline(line)->geom.radius = -1.0f;
  additemnode(doc, line, taken, nullptr);
  ASSERT_TRUE(RunFrameCommand(kEditRedo));
  reasonshown("UILEXT");
  EXPECT_EQ(igetnumredos(doc), 1);
}

}  // namespace
