// The design size: the extent and area of the box of the examples, inch
// designs, and length edits that refuse negative values.
#include "buildpaths.h"
#include "ui/common/designsize.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "core/model/doc.h"
#include "iface/documents.h"
#include "platform/base/resources.h"
#include "platform/base/windowhost.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "../platform/qt/layoutcheck.h"

namespace {

struct Design {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  explicit Design(const std::vector<std::string>& lines) {
    view.SetCoreDocument(design);
    for (const std::string& line : lines) RunCommandLine(view.GetZDoc(), view.GetZView(), line);
  }
  ~Design() {
    qb::desk::setmodalhook(nullptr);
    iclosetemporarydesign(design);
  }
};

std::vector<std::string> rectangle(float w, float h) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  return {"FROM 0,0 TO " + W + ",0", "TO " + W + "," + H, "TO 0," + H, "TO 0,0"};
}

TEST(DesignSize, TheBoxOfTheExamples) {
  std::vector<std::string> lines;
  std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '!' && line.rfind("PRINT", 0) != 0) lines.push_back(line);
  Design d(lines);
  std::string texts[4];
  bool hidden = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dlg) -> int {
    auto& b = static_cast<CBlankSizeDlg&>(dlg);
    texts[0] = b.XText();
    texts[1] = b.YText();
    texts[2] = b.AreaText();
    texts[3] = b.UnitText();
    hidden = dlg.getdlgitem(3530)->widget()->isHidden() && dlg.getdlgitem(3531)->widget()->isHidden();
    // Closed up over the hidden rows, the dialog still shows every text
    // whole, the OK button under the area and its unit.
    for (const std::string& fault : qbtest::layoutfaults(dlg.widget())) ADD_FAILURE() << fault;
    QWidget* area = dlg.getdlgitem(1892)->widget();
    QWidget* ok = dlg.getdlgitem(1)->widget();
    EXPECT_GT(ok->y(), area->geometry().bottom());
    const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(out);
    dlg.widget()->grab().save(QString::fromStdString((out / "designsize.png").string()));
    return qb::kAnswerOk;
  });
  CBlankSizeDlg dialog(&d.view);
  dialog.DoModal();
  EXPECT_EQ(texts[0], "100.00");
  EXPECT_EQ(texts[1], "50.00");
  EXPECT_EQ(texts[2], "50.000");
  EXPECT_EQ(texts[3], "平方厘米");
  EXPECT_TRUE(hidden) << "the layout-size rows stay hidden";
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(out);
  std::ofstream f(out / "designsize.txt");
  f << "X\t" << texts[0] << "\nY\t" << texts[1] << "\nArea\t" << texts[2] << "\nUnit\t" << texts[3] << "\n";
  EXPECT_TRUE(f.good());
}

TEST(DesignSize, MillimetreAndInchDesigns) {
  Design mm(rectangle(200, 100));
  const designsize a = MeasureDesignSize(mm.view.GetZDoc(), mm.view.GetZView(), 1.0f);
  EXPECT_FLOAT_EQ(a.x, 200);
  EXPECT_FLOAT_EQ(a.area, 200) << "square centimetres";
  EXPECT_FALSE(a.inches);
  Design inch(rectangle(254, 127));
  inch.design->unitscale = 25.4f;
  const designsize b = MeasureDesignSize(inch.view.GetZDoc(), inch.view.GetZView(), 25.4f);
  EXPECT_FLOAT_EQ(b.x, 10);
  EXPECT_FLOAT_EQ(b.y, 5);
  EXPECT_FLOAT_EQ(b.area, 50) << "square inches";
  EXPECT_TRUE(b.inches);
  Design empty({});
  const designsize c = MeasureDesignSize(empty.view.GetZDoc(), empty.view.GetZView(), 1.0f);
  EXPECT_EQ(c.area, 0) << "an empty design measures nothing";
}

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 200, 100};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

TEST(DesignSize, LengthEditsRefuseNegativeValues) {
  CKMApp app;
  Owner owner;
  qb::desk::Edit edit;
  QWidget* w = qb::desk::makecontrol("EDIT", qb::kStyleChild | qb::kStyleVisible, "", owner.widget());
  ASSERT_TRUE(edit.attach(w, &owner, 100));
  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text + "|" + c.caption);
    return qb::kAnswerOk;
  });
  struct {
    const char* text;
    float factor;
    int answer;
    float value;
    bool changed;
    size_t boxes;
  } cases[] = {
      {"-0.004", 1, 1, -0.004f, true, 0}, {"-0.006", 1, 0, 7, false, 1}, {"2", 25.4f, 1, 50.8f, true, 0},
      {"7.003", 1, 1, 7.003f, false, 0},  {"7+", 1, 0, 7, false, 0},
  };
  for (const auto& c : cases) {
    boxes.clear();
    float value = 7;
    bool changed = false;
    edit.settext(c.text);
    EXPECT_EQ(ReadLengthEdit(&edit, &value, &changed, c.factor), c.answer) << c.text;
    EXPECT_NEAR(value, c.value, 1e-4) << c.text;
    EXPECT_EQ(changed, c.changed) << c.text;
    ASSERT_EQ(boxes.size(), c.boxes) << c.text;
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0], "不可使用负值|尺寸错误");
    }
  }
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  ShowLengthEdit(&edit, 50.8f, 25.4f);
  EXPECT_EQ(edit.text(), "2");
}

}  // namespace

namespace {

// The design window's menu reaches the design size, the area and material
// reports, the command-log editor and the click recorder, each under its
// own popup.
TEST(DesignMenu, OffersTheReportsTheLogEditorAndTheClickRecorder) {
  const qb::menubar* menu = qb::res::menu(130);
  ASSERT_NE(menu, nullptr);
  // The item of the id and text inside the popup of that title, at any depth.
  std::function<bool(const std::vector<qb::menuitem>&, const std::string&, bool, uint32_t, const std::string&)> find =
      [&](const std::vector<qb::menuitem>& items, const std::string& popup, bool inside, uint32_t id,
          const std::string& text) {
        for (const qb::menuitem& i : items) {
          if (i.kind == qb::menuitemkind::popup) {
            if (find(i.items, popup, inside || i.text == popup, id, text)) return true;
          } else if (inside && i.id == id && i.text == text) {
            return true;
          }
        }
        return false;
      };
  const struct {
    const char* popup;
    uint32_t id;
    const char* text;
  } entries[] = {
      {"(&I)信息", 26116, "(&B)设计尺寸"},         {"(&I)信息", 26117, "(&A)面积"},
      {"(&I)信息", 26115, "(&U)嵌线长度"},         {"(&T)工具", 26115, "(&M)材料信息"},
      {"(&D)诊断", 26109, "(&E)编辑记录文件"},     {"(&D)诊断", 27718, "(&M)开始鼠标点击记录"},
      {"(&D)诊断", 27717, "(&C)模拟鼠标点击"},
  };
  for (const auto& e : entries) EXPECT_TRUE(find(menu->items, e.popup, false, e.id, e.text)) << e.popup << " " << e.text;
}

}  // namespace
