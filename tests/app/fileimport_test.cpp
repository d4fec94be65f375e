// Exchange files brought in through the import dialog: the preview and
// its size under the units chosen, the tuning read, a damaged or cancelled
// import that leaves nothing behind, the PostScript options and the view
// helpers of imported layouts.
#include "buildpaths.h"
#include "app/docimport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/corecalls.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "core/mfg/layoutmodel.h"
#include "iface/documents.h"
#include "iface/expressions.h"
#include "iface/frame.h"
#include "iface/workspace.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "ui/dialogs/importattrsdlg.h"
#include "ui/dialogs/importdlgs.h"
#include "ui/dialogs/importfiledlg.h"

namespace fs = std::filesystem;

namespace {

class FileImport : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    dir_ = doctest_helpers::freshoutputfolder("import");
    fs::copy_file(QB_SOURCE_DIR "/tests/korvid/data/PLAN.DXF", dir_ / "PLAN.DXF");
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
    std::memcpy(gwork->messagecode, "      ", 6);
  }
  // Every dialog answered by fn; the import dialog gets its OK run.
  void answer(std::function<int(qb::desk::Dialog&)> fn) { qb::desk::setmodalhook(std::move(fn)); }

  std::vector<std::string> boxes_;
  fs::path dir_;
};

std::string corefilename(CKMDoc& doc) { return qb::toutf8(doc.GetZDoc()->docfilename); }

}  // namespace

TEST_F(FileImport, ADrawingBecomesADesignAtTheScaleOfItsUnits) {
  std::string shown, centimetres, label;
  bool grabbed = false;
  int ink = 0;
  std::vector<int> sides;
  int width = 0;
  answer([&](qb::desk::Dialog& d) {
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    EXPECT_EQ(dlg->FileUnits(), 1);  // millimetres, as the drawing's header says
    shown = dlg->SizeText();
    label = dlg->SizeLabel();
    dlg->Preview().invalidate(true);
    dlg->Preview().updatewindow();
    const QImage plot = dlg->Preview().picture();
    width = plot.width();
    for (int y = 0; y < plot.height(); ++y)
      for (int x = 0; x < plot.width(); ++x) ink += (plot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    // Both upright sides of the rectangle are drawn, inside the picture.
    for (int x = 0; x < plot.width(); ++x) {
      int column = 0;
      for (int y = 0; y < plot.height(); ++y) column += (plot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      if (column > plot.height() / 4) sides.push_back(x);
    }
    const QImage shot = d.widget()->grab().toImage();
    grabbed = shot.save(QString::fromStdString((fs::path(QB_TEST_OUTPUT_DIR) / "importdialog.png").string()));
    // Centimetres make the drawing ten times as large, millimetres again
    // bring it back.
    dlg->SetFileUnits(2);
    centimetres = dlg->SizeText();
    dlg->SetFileUnits(1);
    d.onok();
    return d.result();
  });
  int mode = -1, error = -1;
  ImportedFileSetup setup;
  std::unique_ptr<CKMDoc> doc = ImportFile((dir_ / "PLAN.DXF").string(), &mode, &error, false, &setup);
  ASSERT_NE(doc, nullptr) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_TRUE(grabbed);
  EXPECT_GT(ink, 100);  // the rectangle is drawn in the preview
  ASSERT_GE(sides.size(), 2u) << ::testing::PrintToString(sides);
  EXPECT_GT(sides.front(), 0);
  EXPECT_LT(sides.back(), width - 1);
  EXPECT_GT(sides.back() - sides.front(), width / 2);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(label, "总尺寸在 毫米");
  EXPECT_EQ(shown, "100.00 x 50.00");
  EXPECT_EQ(centimetres, "1000.00 x 500.00");
  EXPECT_NE(doc->GetZDoc()->rootsection, nullptr);
  EXPECT_EQ(doc->GetFileType(), 7);
  EXPECT_EQ(setup.kind, 4);
  EXPECT_FALSE(setup.layout);
  // The design saves beside the drawing under its own extension.
  const std::string name = corefilename(*doc);
  ASSERT_GE(name.size(), 8u);
  EXPECT_EQ(name.substr(name.size() - 8), "PLAN.QRD");
  // Saving never writes the design over the drawing it came from: the
  // name is asked for (and here refused).
  const std::string drawing = doctest_helpers::readall(dir_ / "PLAN.DXF");
  int asked = 0;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    ++asked;
    return qb::desk::filedialogresult{};
  });
  EXPECT_FALSE(doc->FileSave());
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(doctest_helpers::readall(dir_ / "PLAN.DXF"), drawing);
  const zsize_tag box = doc->GetZDoc()->rootsection->extent;
  EXPECT_NEAR(box.xmax - box.xmin, 100.0f, 0.01f);
  EXPECT_NEAR(box.ymax - box.ymin, 50.0f, 0.01f);
}

TEST_F(FileImport, CancelledOrUnreadableImportsLeaveNothing) {
  std::ofstream(dir_ / "CUT.DXF", std::ios::binary) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nCUT\n 10\n";
  std::ofstream(dir_ / "PART.PLT") << "IN;SP1;PU0,0;PD100,0;PU;\n";
  std::ofstream(dir_ / "NOTES.TXT") << "nothing to import\n";
  std::ofstream(dir_ / "EMPTY.DXF");
  answer([](qb::desk::Dialog&) { return int(qb::kAnswerCancel); });
  const struct {
    const char* name;
    int mode;   // what the EPSF mode ends as
    int error;
    size_t boxes;
  } cases[] = {
      {"PLAN.DXF", 9, 1, 0},   // cancelled in the dialog
      {"CUT.DXF", 9, 1, 1},    // a drawing its reader cannot finish: said so
      {"PART.PLT", 9, 1, 1},   // a format whose reader the core lacks: said so
      {"NOTES.TXT", -1, 0, 0}, // not an exchange file: nothing asked
      {"EMPTY.DXF", -1, 0, 0},
      {"MISSING.DXF", -1, 0, 0},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    int mode = -1, error = -1;
    EXPECT_EQ(ImportFile((dir_ / c.name).string(), &mode, &error, false), nullptr) << c.name;
    EXPECT_EQ(mode, c.mode) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(boxes_.size(), c.boxes) << c.name << (boxes_.empty() ? "" : ": " + boxes_.back());
    EXPECT_EQ(gwork->messagecode[0], ' ') << c.name;
  }
}

TEST_F(FileImport, TuningsThatCannotBeReadKeepThePreview) {
  std::ofstream(dir_ / "EMPTY.ITUNE");
  std::string sizebefore, sizeafter;
  bool open = false;
  answer([&](qb::desk::Dialog& d) {
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    sizebefore = dlg->SizeText();
    boxes_.clear();
    dlg->Tree().AddTuningFile("empty", (dir_ / "EMPTY.ITUNE").string());
    // Choosing a tuning in the tree reads it.
    EXPECT_TRUE(dlg->Tree().SelectByName("empty"));
    dlg->Tree().AddTuningFile("gone", (dir_ / "GONE.ITUNE").string());
    EXPECT_TRUE(dlg->Tree().SelectByName("gone"));
    open = dlg->Preview().IsOpen();
    sizeafter = dlg->SizeText();
    return int(qb::kAnswerCancel);
  });
  int mode = -1, error = 0;
  EXPECT_EQ(ImportFile((dir_ / "PLAN.DXF").string(), &mode, &error, false), nullptr);
  ASSERT_EQ(boxes_.size(), 2u) << ::testing::PrintToString(boxes_);
  EXPECT_EQ(boxes_[0], "配置文件是空的");
  EXPECT_EQ(boxes_[1], "不能打开文件:") << "the tuning's name is not part of it";
  EXPECT_TRUE(open);
  EXPECT_EQ(sizeafter, sizebefore);
  EXPECT_EQ(mode, 9);
}

TEST_F(FileImport, TheCloseBoxAppliesTheSettingsAndCancels) {
  std::vector<std::string> seen;
  answer([&](qb::desk::Dialog& d) {
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    boxes_.clear();
    d.sendmessage(qb::kMsgClose, 0, 0);
    seen = boxes_;
    return d.result();
  });
  int mode = -1, error = 0;
  EXPECT_EQ(ImportFile((dir_ / "PLAN.DXF").string(), &mode, &error, false), nullptr);
  EXPECT_EQ(mode, 9) << "closed is cancelled";
  EXPECT_EQ(error, 1);
  // The settings were applied: without a tuning read, the default one is
  // announced as for OK.
  ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], "没有指定的有效配置文件, \n默认的导入调整将被使用.\n它将在新的层中放入每个属性.");
}

TEST_F(FileImport, PostScriptOptionsChooseBetweenGraphicsAndLines) {
  // Each case: the boxes clicked in order, then OK (or Cancel).
  const struct {
    std::vector<uint32_t> clicks;
    bool ok;
    bool convert;
    int mode;
  } cases[] = {
      {{}, true, false, -1},                   // kept as graphics
      {{3018}, true, true, 1},                 // clearing graphics converts the strokes
      {{3016}, true, true, 1},                 // strokes only
      {{3016, 3017}, true, true, 0},           // strokes and fills
      {{3017}, true, false, 2},                // fills only
      {{3016, 3018}, true, false, -1},         // graphics again clears both
      {{3016}, false, false, -1},              // cancelled
  };
  for (const auto& c : cases) {
    bool graphicsafter = false;
    answer([&](qb::desk::Dialog& d) {
      for (uint32_t id : c.clicks) {
        d.checkdlgbutton(id, d.isdlgbuttonchecked(id) == qb::kChecked ? qb::kUnchecked : qb::kChecked);
        d.oncommand(id, 0);
      }
      graphicsafter = d.isdlgbuttonchecked(CImportEPSFOpt::kAsGraphics) == qb::kChecked;
      if (!c.ok) return int(qb::kAnswerCancel);
      d.onok();
      return d.result();
    });
    int mode = 5;
    EXPECT_EQ(AskEpsfImportOptions(&mode), c.convert) << c.clicks.size();
    EXPECT_EQ(mode, c.mode) << c.clicks.size();
    if (c.clicks.size() == 1 && c.clicks[0] == 3016) {
      EXPECT_FALSE(graphicsafter);
    }
  }
  // A PostScript file kept as graphics is not imported here.
  std::ofstream(dir_ / "LOGO.EPS") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnewpath 0 0 moveto 10 10 lineto stroke\n";
  answer([](qb::desk::Dialog& d) {
    d.onok();
    return d.result();
  });
  int mode = -1, error = -1;
  EXPECT_EQ(ImportFile((dir_ / "LOGO.EPS").string(), &mode, &error, false), nullptr);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(error, 0);
}

TEST_F(FileImport, PdfModeStartsAsAPicture) {
  int seen = -1;
  answer([&](qb::desk::Dialog& d) {
    seen = d.isdlgbuttonchecked(2426) == qb::kChecked ? 0 : 1;
    d.checkdlgbutton(2426, qb::kUnchecked);
    d.checkdlgbutton(2427, qb::kChecked);
    d.onok();
    return d.result();
  });
  int mode = -1;
  EXPECT_EQ(AskPdfImportMode(nullptr, "x.pdf", &mode), qb::kAnswerOk);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(mode, 1);
}

TEST_F(FileImport, OneUpOverlaysNeedAView) {
  EXPECT_FALSE(CheckOneUpOverlays(nullptr, false));
  EXPECT_FALSE(CheckOneUpOverlays(nullptr, true));
}

TEST_F(FileImport, BadLinesOfADdes3FileListTheFirstHundred) {
  std::string text = "DDES3.0\nM\nSIZE 0 0 100 100\nDESIGN D O U Y\n";
  for (int i = 0; i < 150; ++i) text += "ZORK\n";
  text += "END\nEOF\n";
  const fs::path file = dir_ / "BAD.DS3";
  std::ofstream(file, std::ios::binary) << text;
  std::vector<CImportBadLines::Row> rows;
  answer([&](qb::desk::Dialog& d) {
    if (auto* list = dynamic_cast<CImportBadLines*>(&d)) rows = list->Rows();
    return int(qb::kAnswerOk);
  });
  CImportBadLines dialog(150, file.string(), nullptr);
  EXPECT_EQ(dialog.domodal(), qb::kAnswerOk);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows.front().line, 5);
  EXPECT_EQ(rows.front().code, 1);
  EXPECT_EQ(rows.front().text, "ZORK");
  EXPECT_EQ(rows.back().line, 104);
  // The warning's third button ends it with its own answer.
  answer([](qb::desk::Dialog& d) {
    d.oncommand(6137, 0);
    return int(qb::kAnswerOk);
  });
  CImportBadLinesMsg ask;
  EXPECT_EQ(ask.domodal(), 3);
}

TEST_F(FileImport, TheSheetFitsAroundTheLayoutAndItsMargins) {
  {
    CKMDoc box;
    box.settitle("Box");
    ASSERT_TRUE(box.OnNewDocument());
    int failed = 0;
    for (const char* line : {"FROM 0,0 TO 500,0", "FROM 500,0 TO 500,300", "FROM 500,300 TO 0,300", "FROM 0,300 TO 0,0"}) {
      box.RunDocCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    ASSERT_TRUE(box.OnSaveDocument((dir_ / "BOX.QRD").string()));
  }
  CKMDoc layout;
  layout.settitle("Layout");
  ASSERT_TRUE(layout.OnNewDocument());
  zdoc_tag* core = layout.GetZDoc();
  // An empty sheet layout, made as the core makes one for its own document.
  frlocked([&] { frbracket(core, nullptr, [&] { newlayoutdoc(core); }); });
  if (zview_tag* view = layout.GetCoreView()) irebinddocview(core, view);
  int failed = 0;
  for (const std::string& line : {"LINCLUDE \"" + (dir_ / "BOX.QRD").string() + "\""}) {
    RunCommandLine(core, layout.GetCoreView(), line, &failed);
    ASSERT_EQ(failed, 0) << line << " " << std::string(gwork->messagecode, 6);
  }
  zsize_tag before{};
  ASSERT_NE(igetl1size(core, &before), 0) << std::string(gwork->messagecode, 6);
  EXPECT_NEAR(before.xmax - before.xmin, 500.0f, 0.01f);
  FitSheetToLayout(core, &layout, 1, 1, 1, 1, nullptr);
  float x = 0, y = 0;
  ASSERT_NE(igetirealvar(core, "LAY.SHT1.SIZEX", &x), 0) << std::string(gwork->messagecode, 6);
  ASSERT_NE(igetirealvar(core, "LAY.SHT1.SIZEY", &y), 0);
  EXPECT_NEAR(x, 502.0f, 0.01f);
  EXPECT_NEAR(y, 302.0f, 0.01f);
  zsize_tag box{};
  ASSERT_NE(igetl1size(core, &box), 0);
  clearmsg();
  EXPECT_NEAR((box.xmin + box.xmax) / 2, 251.0f, 0.01f);
  EXPECT_NEAR(box.ymin, 1.0f, 0.01f);
}

namespace {

// The rule types of the lines of a document, by the layer text of the
// attribute section that holds them.
void ruletypes(zitemtree* section, std::vector<int>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(asline(n->item)->typecode);
      return;
    }
    if (n->header != nullptr && n->header->placement == nullptr) ruletypes(n, out);
  });
}

std::string twolayers() {
  std::string d = "  0\nSECTION\n  2\nENTITIES\n";
  auto line = [&](const char* layer, float x0, float y0, float x1, float y1) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "  0\nLINE\n  8\n%s\n 10\n%g\n 20\n%g\n 30\n0.0\n 11\n%g\n 21\n%g\n 31\n0.0\n", layer, x0,
                  y0, x1, y1);
    d += buf;
  };
  line("CUT", 0, 0, 100, 0);
  line("CUT", 100, 0, 100, 50);
  line("CREASE", 0, 25, 100, 25);
  d += "  0\nENDSEC\n  0\nEOF\n";
  return d;
}

}  // namespace

// The attributes of the drawing given rule types by hand from the import
// dialog: the lines start plain, the chosen attribute takes the typed rule
// type and the attributes not kept lose their lines to rule type 99.
TEST_F(FileImport, AttributesGetRuleTypesByHand) {
  std::ofstream(dir_ / "TWO.DXF", std::ios::binary) << twolayers();
  std::vector<std::string> rows;
  std::vector<int> opened, typed, kept;
  int sections = -1, both = -1, refused = 0;
  bool changed = false;
  answer([&](qb::desk::Dialog& d) {
    if (auto* attrs = dynamic_cast<CImportAttrsDlg*>(&d)) {
      rows = attrs->RowTexts();
      int cut = -1, crease = -1;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].rfind("CUT", 0) == 0) cut = static_cast<int>(i);
        if (rows[i].rfind("CREASE", 0) == 0) crease = static_cast<int>(i);
      }
      if (cut < 0 || crease < 0) return int(qb::kAnswerCancel);
      attrs->Select({crease, cut});
      both = attrs->SectionsOfChoice();
      d.widget()->grab().toImage().save(
          QString::fromStdString((fs::path(QB_TEST_OUTPUT_DIR) / "importattributes.png").string()));
      attrs->Select({cut});
      sections = attrs->SectionsOfChoice();
      const size_t before = boxes_.size();
      d.setdlgitemtext(CImportAttrsDlg::kRuleType, "x3");
      d.oncommand(CImportAttrsDlg::kSetType, 0);
      refused = static_cast<int>(boxes_.size() - before);
      d.setdlgitemtext(CImportAttrsDlg::kRuleType, "3");
      d.oncommand(CImportAttrsDlg::kSetType, 0);
      d.oncommand(CImportAttrsDlg::kKeepOnly, 0);
      changed = attrs->Changed();
      d.oncancel();
      return d.result();
    }
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    zdoc_tag* doc = dlg->Preview().Document();
    if (doc == nullptr) return int(qb::kAnswerCancel);
    ruletypes(doc->rootsection, &opened);
    d.oncommand(CImportFileDlg::kAttributes, 0);
    ruletypes(doc->rootsection, &typed);
    d.oncancel();
    return d.result();
  });
  int mode = -1, error = -1;
  EXPECT_EQ(ImportFile((dir_ / "TWO.DXF").string(), &mode, &error, false, nullptr), nullptr);
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  EXPECT_EQ(both, 2);
  EXPECT_EQ(sections, 1);
  EXPECT_EQ(refused, 1) << "a rule type that is no number is refused";
  EXPECT_TRUE(changed);
  ASSERT_EQ(opened.size(), 3u);
  std::sort(typed.begin(), typed.end());
  EXPECT_EQ(typed, (std::vector<int>{3, 3, 99}));
}

// The attributes under a chosen tuning: each row names the entry it
// matched, and only looked at and closed they leave the lines with the
// rule types the tuning gave them.
TEST_F(FileImport, AttributesShowTheirEntriesAndLeaveTheRuleTypes) {
  std::ofstream(dir_ / "TWO.DXF", std::ios::binary) << twolayers();
  std::ofstream(dir_ / "CUT.ITUNE") << "0\nCUT * *\nOUTER 2 *\n";
  std::vector<std::string> rows;
  std::vector<int> opened, closed;
  answer([&](qb::desk::Dialog& d) {
    if (auto* attrs = dynamic_cast<CImportAttrsDlg*>(&d)) {
      rows = attrs->RowTexts();
      d.widget()->grab().toImage().save(
          QString::fromStdString((fs::path(QB_TEST_OUTPUT_DIR) / "importattributes-tuned.png").string()));
      d.oncancel();
      return d.result();
    }
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    dlg->Tree().AddTuningFile("cut", (dir_ / "CUT.ITUNE").string());
    if (!dlg->Tree().SelectByName("cut")) return int(qb::kAnswerCancel);
    zdoc_tag* doc = dlg->Preview().Document();
    if (doc == nullptr) return int(qb::kAnswerCancel);
    ruletypes(doc->rootsection, &opened);
    d.oncommand(CImportFileDlg::kAttributes, 0);
    ruletypes(doc->rootsection, &closed);
    d.oncancel();
    return d.result();
  });
  int mode = -1, error = -1;
  EXPECT_EQ(ImportFile((dir_ / "TWO.DXF").string(), &mode, &error, false, nullptr), nullptr);
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(boxes_);
  for (const std::string& row : rows) {
    const std::string tail = row.rfind("CUT", 0) == 0 ? "  → 第 1 条: 层 OUTER, 线型 2" : "  → 调整文件中无匹配";
    ASSERT_GE(row.size(), tail.size()) << row;
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << row;
  }
  std::vector<int> sorted = opened;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{2, 2, 14}));
  EXPECT_EQ(closed, opened);
}

// A click on a line in the preview opens the attributes with the line's
// own attribute chosen; a click on nothing opens nothing. The lines are
// found where the preview draws them.
TEST_F(FileImport, APickInThePreviewChoosesTheLinesAttribute) {
  std::ofstream(dir_ / "TWO.DXF", std::ios::binary) << twolayers();
  std::vector<std::string> chosen;
  int opened = 0, inked = 0;
  answer([&](qb::desk::Dialog& d) {
    if (auto* attrs = dynamic_cast<CImportAttrsDlg*>(&d)) {
      ++opened;
      const std::vector<std::string> rows = attrs->RowTexts();
      for (int r : attrs->Selected()) chosen.push_back(rows[static_cast<size_t>(r)]);
      d.oncancel();
      return d.result();
    }
    auto* dlg = dynamic_cast<CImportFileDlg*>(&d);
    if (dlg == nullptr) return int(qb::kAnswerCancel);
    CDocPlotCtrl& preview = dlg->Preview();
    preview.invalidate(true);
    preview.updatewindow();
    const QImage plot = preview.picture();
    // The horizontal lines cross the middle column: the crease half way
    // up, the cut at the bottom.
    const int x = plot.width() / 2;
    std::vector<int> rows;
    for (int y = 0; y < plot.height(); ++y)
      if ((plot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF && (rows.empty() || rows.back() != y - 1)) rows.push_back(y);
    inked = static_cast<int>(rows.size());
    if (rows.size() != 2) return int(qb::kAnswerCancel);
    preview.sendmessage(qb::kMsgLButtonDown, 0, qb::makelparam(x, rows[0]));
    preview.sendmessage(qb::kMsgLButtonDown, 0, qb::makelparam(x, rows[1]));
    // Far from every line: nothing is picked.
    preview.sendmessage(qb::kMsgLButtonDown, 0, qb::makelparam(x, (rows[0] + rows[1]) / 2));
    d.oncancel();
    return d.result();
  });
  int mode = -1, error = -1;
  EXPECT_EQ(ImportFile((dir_ / "TWO.DXF").string(), &mode, &error, false, nullptr), nullptr);
  EXPECT_EQ(inked, 2);
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].rfind("CREASE", 0), 0u) << chosen[0];
  EXPECT_EQ(chosen[1].rfind("CUT", 0), 0u) << chosen[1];
}
