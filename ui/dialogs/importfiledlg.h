// The import dialog: an exchange file previewed under the import tuning
// chosen from a tree of the format's tunings, with its file units, design
// units and scale, before it becomes a document of its own. The small
// dialogs of an import live here too: the PostScript options, the PDF
// mode and the bad lines of a DDES3 file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "ui/controls/docplotctrl.h"

struct zdoc_tag;
struct zimporttune;
struct zimpattr;
struct zimpattrlist;
class CImportTuningFileTable;
class QTreeWidget;

// The message of the tuning tree: the chosen tuning changed.
constexpr uint32_t kMsgImportTuningChanged = qb::kMsgUser + 123;

// The tunings of one format as a tree: the format's word over one leaf a
// tuning; each leaf holds the tuning's lines written to a file of its own
// (removed with the tree).
class CImportTuningTableTreeCtrl : public qb::desk::Window {
 public:
  ~CImportTuningTableTreeCtrl() override;
  QTreeWidget* tree() const;
  // Lists the rows of the table of that import kind (the table stays the
  // caller's; it is loaded here).
  void Fill(CImportTuningFileTable* table, int kind, const std::string& caption);
  // Adds a tuning given by its file (tests and tunings kept as files).
  void AddTuningFile(const std::string& name, const std::string& path);
  bool SelectByName(const std::string& name);
  bool SelectFirst();
  // The file of the selected tuning; empty when none is selected.
  std::string SelectedFile() const;
  std::string SelectedName() const;

 private:
  void connect();
  bool connected_ = false;
  std::vector<std::string> temps_;
};

class CImportFileDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 594;
  enum : uint32_t {
    kScaleEdit = 2992, kScaleLabel = 2993, kSizeLabel = 2994, kSizeValue = 2995, kFileName = 2996,
    kPreview = 2998, kTuningTree = 2990, kFileUnitsGroup = 2991, kFileInch = 2987, kFileMm = 2988,
    kFileCm = 2989, kDesignUnitsGroup = 2997, kDesignInch = 3002, kDesignMm = 3003, kScaleGroup = 3001,
    kAttributes = 3005,
  };

  CImportFileDlg(int kind, std::string path, bool newdocumentonly, int epsfmode, bool inwindow,
                 qb::desk::Window* parent = nullptr);
  ~CImportFileDlg() override;

  int DoModal();
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // What the import flow reads after OK.
  struct Parameters {
    std::string format;
    int mode = 0;
    float steps = 1.0f;
    float fileunits = 1.0f;
    bool usefileunits = false;
    float designunits = 1.0f;
    bool usedesignunits = false;
    bool failed = false;
    zdoc_tag* document = nullptr;
    zimpattrlist* attrs = nullptr;
  };
  Parameters GetImportParameters() const;
  zimporttune* Table() const { return table_.get(); }
  float Scale() const { return scale_; }
  bool Failed() const { return failed_; }
  // The file units (0 inch, 1 mm, 2 cm) and design units (0 inch, 1 mm).
  int FileUnits() const { return fileunits_; }
  int DesignUnits() const { return designunits_; }
  void SetFileUnits(int units);
  void SetDesignUnits(int units);
  // The typed scale taken as when the edit loses the focus.
  void TypeScale(const std::string& text);
  const std::string& SizeText() const { return sizetext_; }
  const std::string& SizeLabel() const { return sizelabel_; }
  zsize_tag Extent() const { return extent_; }
  CDocPlotCtrl& Preview() { return preview_; }
  CImportTuningTableTreeCtrl& Tree() { return tree_; }
  // The tuning chosen in the tree is read and applied.
  void OnTuningChanged();
  // The drawing's attributes given rule types by hand; the preview shows
  // the result.
  void OnAttributes(const zimpattr* picked = nullptr);
  // A click in the preview: the attribute of the item under it, chosen in
  // the attributes dialog.
  void OnPreviewClick(int x, int y);
  // The settings written into the imported document; false keeps the
  // dialog open (or does nothing once it failed).
  bool ApplySettings();

 private:
  void resettable();
  void freetunedoc();
  bool loadpreview(int page, bool graphics);
  void applytuningflags();
  void refreshscale(const float* given);
  void showsize(double factor);
  void showscale();
  void ondesignunits();
  void report(const std::string& text);
  std::string formatname() const;
  int attrcount() const;

  int kind_;
  std::string path_;
  bool newonly_;
  int epsfmode_;
  bool inwindow_;
  qb::desk::Window* parent_;
  int first_ = -1, second_ = -1, third_ = -1;
  int mode_ = -1;
  int fileunits_ = -1;
  int designunits_ = -1;
  float scale_ = 1.0f;
  std::unique_ptr<zimporttune> table_;
  std::unique_ptr<zimpattrlist> attrs_;
  bool haveattrs_ = false;
  bool tunedoc_ = false;
  zsize_tag extent_{0, 0, 0, 0};
  bool failed_ = false;
  double layoutscale_ = 1.0;
  std::unique_ptr<CImportTuningFileTable> tunings_;
  CDocPlotCtrl preview_;
  CImportTuningTableTreeCtrl tree_;
  std::string sizetext_, sizelabel_;
  std::string tuningname_;
  // The file the chosen tuning's lines were written to: the reader of the
  // drawing reads the tuning from it, not from a file named by the label.
  std::string tuningfile_;
};

// "导入EPSF选项": as graphics, or strokes and fills to lines.
class CImportEPSFOpt : public qb::desk::Dialog {
 public:
  enum : uint32_t { kAsGraphics = 3018, kStrokes = 3016, kFills = 3017 };
  CImportEPSFOpt() : Dialog(597) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void onok() override;
  bool graphics = true, strokes = false, fills = false;
};

// "PDF 导入模式": 0 as a picture, 1 through the tuning.
class CPDFImportMode : public qb::desk::Dialog {
 public:
  CPDFImportMode() : Dialog(12475) {}
  bool oninitdialog() override;
  void onok() override;
  int mode = 0;
};

// "导入文件警告": 1 go on, 2 cancel the import, 3 show the bad lines.
class CImportBadLinesMsg : public qb::desk::Dialog {
 public:
  CImportBadLinesMsg() : Dialog(12006) {}
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
};

// "导入文件: 劣质线": at most 100 bad lines with their codes and texts.
class CImportBadLines : public qb::desk::Dialog {
 public:
  static constexpr int kMaxLines = 100;
  static constexpr int kTextSize = 128;
  CImportBadLines(int count, std::string path, zimporttune* table) : Dialog(12007), count_(count), path_(std::move(path)), table_(table) {}
  bool oninitdialog() override;
  // The rows listed: line number, code, text.
  struct Row {
    int line;
    int code;
    std::string text;
  };
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  int count_;
  std::string path_;
  zimporttune* table_;
  std::vector<Row> rows_;
};

// Mode 1 (strokes only) or 0 (strokes and fills) with true when the file
// is to be converted; false with mode 2 (fills only) or -1 (as graphics,
// or cancelled).
bool AskEpsfImportOptions(int* mode);
