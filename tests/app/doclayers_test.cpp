// A design view making sure its tools draw on a layer of the right kind,
// and layers added to the print items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmdoc.h"
#include "core/mfg/loops.h"
#include "iface/docvars.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

// Notes the tools selected, so that a restart of the current tool shows.
struct ToolNotingView : CKMView {
  bool SelectTool(int id, bool layercheck = false) override {
    selected.push_back(id);
    return CKMView::SelectTool(id, layercheck);
  }
  std::vector<int> selected;
};

class DocLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
    doc_.settitle("Design1");
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.oninitialupdate();
  }
  void TearDown() override {
    view_.setdocument(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
  }
  int count() {
    float n = 0;
    if (icheckvarexists(doc_.GetZDoc(), "ZNOL") == 0) return 0;
    igetirealvar(doc_.GetZDoc(), "ZNOL", &n);
    return static_cast<int>(n);
  }
  int current() {
    float n = -1;
    igetirealvar(doc_.GetZDoc(), "CUROL", &n);
    return static_cast<int>(n);
  }
  std::string layername(int n) {
    char var[16], text[4097] = {};
    std::snprintf(var, sizeof var, "O%dN$", n);
    igetitextvar(doc_.GetZDoc(), var, text);
    return qb::toutf8(text);
  }
  void setprintitems(const std::vector<std::string>& lists) {
    zprintitem* head = nullptr;
    zprintitem** link = &head;
    int id = 1;
    for (const std::string& l : lists) {
      zprintitem* p = inewpritem();
      std::snprintf(p->name, sizeof p->name, "P%d", id);
      std::snprintf(p->overlay, sizeof p->overlay, "%s", l.c_str());
      p->id = id++;
      *link = p;
      link = &p->next;
    }
    ASSERT_NE(isetprintitems(doc_.GetZDoc(), head), 0);
    idelpritem(&head);
  }
  std::vector<std::string> printlists() {
    zprintitem* items = nullptr;
    igetprintitems(doc_.GetZDoc(), &items);
    std::vector<std::string> out;
    for (const zprintitem* p = items; p != nullptr; p = p->next) out.emplace_back(p->overlay);
    idelpritem(&items);
    return out;
  }

  CKMDoc doc_;
  ToolNotingView view_;
  std::vector<std::string> boxes_;
  int answer_ = qb::kAnswerYes;
};

TEST_F(DocLayers, ALayerOfTheKindIsMadeOnceAndAddedToThePrintItems) {
  setprintitems({"1", "1 3  "});
  const int dimensions[] = {3, 4};
  ASSERT_TRUE(view_.EnsureLayerKind(dimensions, 2, 0));
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(layername(1), "尺寸");
  EXPECT_EQ(igetoverlayclass(doc_.GetZDoc(), 1), 3);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(doc_.GetCurrentLayer(), 1);
  EXPECT_EQ(printlists(), (std::vector<std::string>{"1 2", "1 3 2"}));

  // Already on such a layer: nothing more.
  ASSERT_TRUE(view_.EnsureLayerKind(dimensions, 2, 0));
  EXPECT_EQ(count(), 1);
  // Elsewhere: the layer is made current again, not made anew.
  view_.SwitchToLayer(0);
  ASSERT_TRUE(view_.EnsureLayerKind(dimensions, 2, 0));
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(current(), 1);

  // A default name already in use is made unique.
  irenameoverlay(doc_.GetZDoc(), 1, qb::fromutf8("注释").c_str());
  const int notes[] = {5};
  ASSERT_TRUE(view_.EnsureLayerKind(notes, 1, 0));
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(layername(2), "注释 (2)");
  EXPECT_EQ(printlists(), (std::vector<std::string>{"1 2 3", "1 3 2 3"}));

  // Numbered above the highest number the name has, not in the first gap.
  irenameoverlay(doc_.GetZDoc(), 1, qb::fromutf8("图形").c_str());
  irenameoverlay(doc_.GetZDoc(), 2, qb::fromutf8("图形 (3)").c_str());
  const int graphics[] = {8};
  ASSERT_TRUE(view_.EnsureLayerKind(graphics, 1, 0));
  ASSERT_EQ(count(), 3);
  EXPECT_EQ(layername(3), "图形 (4)");
}

TEST_F(DocLayers, TheUserIsAskedAndTheLastLayerRefused) {
  const int graphics[] = {8};
  answer_ = qb::kAnswerNo;
  EXPECT_FALSE(view_.EnsureLayerKind(graphics, 1, 0, 22136));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "您当前的图层不是类型图形. 您想要创建一个这个类型的图层？");
  EXPECT_EQ(count(), 0);
  answer_ = qb::kAnswerYes;
  EXPECT_TRUE(view_.EnsureLayerKind(graphics, 1, 0, 22136));
  EXPECT_EQ(count(), 1);

  // 99 layers: no more, the user is told, the current layer stays.
  for (int n = 2; n <= 99; ++n) ASSERT_EQ(icreateoverlay(doc_.GetZDoc(), view_.GetZView(), "L", 1, 0), n);
  boxes_.clear();
  const int glue[] = {22};
  EXPECT_FALSE(view_.EnsureLayerKind(glue, 1, 0));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "您已经接近了图层的最大数目. 请使用图层属性删除或者重新使用图层.");
  EXPECT_EQ(count(), 99);
  EXPECT_EQ(current(), 1);
}

TEST_F(DocLayers, TheCurrentPrintItemAloneAndAListThatIsFull) {
  const std::string full(299, '7');
  setprintitems({"1", "2", full});
  isetcurrentprintitemid(doc_.GetZDoc(), 2);
  view_.AddLayerToCurrentPrintItem(4);
  EXPECT_EQ(printlists(), (std::vector<std::string>{"1", "2 5", full}));
  // A number that no longer fits is not cut into another layer's.
  view_.AddLayerToPrintItems(9);
  EXPECT_EQ(printlists(), (std::vector<std::string>{"1 10", "2 5 10", full}));
}

TEST_F(DocLayers, LeavingADiagramLayerGoesBackToWhereTheDrawingWas) {
  ASSERT_EQ(icreateoverlay(doc_.GetZDoc(), view_.GetZView(), "D", 11, 0), 1);
  std::vector<std::string> run;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { run.push_back(t); };
  view_.SetCursorPoint(CCoord(10, 5));
  view_.selected.clear();
  view_.OnLayerSwitch(0, 1);
  EXPECT_TRUE(run.empty());
  EXPECT_TRUE(view_.selected.empty());
  // Drawn elsewhere on the diagram layer: back on the design the position
  // is the one it was left at, as one undo step.
  view_.SetCursorPoint(CCoord(40, 30));
  view_.OnLayerSwitch(1, 0);
  CGeometryMgr::CommandObserver() = nullptr;
  ASSERT_EQ(run.size(), 4u);
  EXPECT_EQ(run[0], "beginundo");
  EXPECT_EQ(run[2], "loggeom 'MOVE TO 10.00000*#M,5.00000*#M'");
  EXPECT_EQ(run[3], "endundo");
  // and the current tool starts again from there.
  EXPECT_EQ(view_.selected, std::vector<int>{view_.GetCurrentToolId()});
  // Between two ordinary layers nothing runs.
  run.clear();
  view_.OnLayerSwitch(0, 0);
  view_.OnLayerSwitch(-3, 0);
  EXPECT_TRUE(run.empty());
}

}  // namespace
