// The arrow pages: the arrow defaults new arrows get (head size in
// hundredths of an inch, stroke width in points, head type), and the page
// of the selection sheet that changes the selected arrows.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "iface/selectionrecords.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/controls/valueedit.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/propdefaultspage.h"

class CPictureComboBox;

// Millimetres per shown unit.
constexpr float kHeadSizeUnit = 0.254f;
constexpr float kStrokeWidthUnit = 0.35277778f;

// What the defaults accept: a head size above 1 up to 800, a stroke width
// from 0 to 144; the refusal's message and caption (0 for accepted).
struct ArrowCheck {
  uint32_t message = 0, caption = 0;
};
ArrowCheck CheckDefaultHeadSize(float value);
ArrowCheck CheckStrokeWidth(float value);
// "ASIZE 800.000000*#I/100": the document's default arrow size.
std::string DefaultArrowSizeCommand(float value);
// The selection page's parts, for a view whose inch is inch document units.
std::string ArrowSizePart(float value, float inch);
std::string ArrowWidthPart(float value, float inch);
std::string ArrowHeadPart(int head);
// The head size of a combo's text in millimetres (without a view: 1 <
// value <= 800); changed is set when it differs by more than 0.005.
bool ReadHeadSize(const std::string& text, float* sizemm, int* changed);
// The view form: the selected entry's text (else the combo's text)
// evaluated in the view's document, accepted above the document's default
// head size of 1 up to that of 800 (without a view 1 < value <= 800). The
// combo's edited flag is cleared; a refusal of an edited text is told in a
// box owned by the combo, which gets the focus with its text selected.
bool ReadHeadSize(CKMView* view, CArrowSizePtComboBox* combo, float* sizemm, int* changed);
// Selects the type when it is above 0.
bool SelectArrowTypeIfSet(CPictureComboBox* combo, int type);
// A head size in millimetres shown in hundredths of an inch: the first
// entry beginning with its text, else the text in the edit field.
bool ShowHeadSize(qb::desk::ComboBox* combo, float sizemm);
// A stroke width in millimetres shown in points.
bool ShowStrokeWidth(qb::desk::Window* edit, float widthmm);
// The selected entry (-1 none) into type; changed set when it differs.
bool ReadArrowType(qb::desk::ComboBox* combo, int* type, int* changed);

class CArrowPage;

// The arrow page's colour panel: the colour table and the four CMYK edits
// in the page's own columns; a colour chosen or typed goes to the page.
class CArrowColorCtrl : public CColorCtrl {
 public:
  void SetOwner(CArrowPage* page) { owner_ = page; }
  int GetEditWidth() const override;
  int GetEditHeight() const override;
  int GetEditColumnX() const override;
  int GetNameColumnX() const override;
  uint32_t GetCtrlId() const override { return 1518; }
  uint32_t GetComboId() const override { return 1519; }
  uint32_t GetCyanEditId() const override { return 1520; }
  uint32_t GetMagentaEditId() const override { return 1521; }
  uint32_t GetYellowEditId() const override { return 1522; }
  uint32_t GetBlackEditId() const override { return 1523; }
  void OnColorChanged(int c, int m, int y, int k) override;

 private:
  CArrowPage* owner_ = nullptr;
};

class CArrowPage : public CGuiPropPage {
 public:
  explicit CArrowPage(CGuiPropSheet* sheet) : CGuiPropPage(260, sheet) {}
  ~CArrowPage() override;
  int Kind() const override { return 5; }
  // Right of the sheet's margin; the sheet keeps this page's kind on top.
  void OnSetActive() override {
    KeepRightOfMargin();
    if (sheet_ != nullptr) sheet_->activePageKind = Kind();
    CGuiPropPage::OnSetActive();
  }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override;
  bool OnKillActive() override;
  void OnSheetHidden() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // The values the selected arrows share (the kept block without one).
  void SetProperties(const zselarrowprops* block = nullptr);
  // The edited size and stroke width applied, the panel's colour read:
  // false keeps the page and the sheet open.
  bool ValidateAll();
  std::string GetChangePrefix();
  bool RunPageCommand(const std::string& text, bool hideselection, bool palette);
  bool ApplySize(const std::string& text);
  bool ApplyThickness(bool showerrors);
  bool ApplyHead(int head);
  void TogglePanel();
  bool PanelExpanded() const { return expanded_ != 0; }
  // A colour chosen or typed in the panel: one command on the selected
  // arrows, its name and swatch shown.
  void OnColourPicked(int c, int m, int y, int k);
  // The colour the panel starts from (-1 each: none).
  void SetColour(int c, int m, int y, int k);
  CArrowColorCtrl& Panel() { return panel_; }
  int ValueEditWidth() const { return editwidth_; }
  void SetSizeText(const std::string& text);
  void SetThicknessText(const std::string& text);

 private:
  bool checkvalue(const std::string& text, float low, float high, uint32_t message, uint32_t caption,
                  bool showerrors, float* value);
  float InchLength();
  void showcolour();
  CArrowColorCtrl panel_;
  CArrowComboBox heads_;
  CColorStatic swatch_;
  CTextSizeEdit thickedit_;
  zselarrowprops block_{};
  int colour_[4] = {-1, -1, -1, -1};
  int editwidth_ = 0;
  int expanded_ = 0;
  int created_ = 0;
  int sizeedited_ = 0;
  int thicknessedited_ = 0;
};

// The arrow page of the defaults sheet: the head size in hundredths of an
// inch, the head type and the stroke width in points new arrows get.
class CArrowDfPage : public CPropertyDefaultsPage {
 public:
  CArrowDfPage() : CPropertyDefaultsPage(391) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void LoadSettings() override;
  void StoreSettings() override;
  void FillControls() override;

  // Kind 1 the head size, 2 the stroke width; a refused stroke width is
  // reported whatever show says.
  bool ValidateValue(const std::string& text, int kind, float* value, bool show);
  void ApplySize(const std::string& text, bool show);
  void ApplySizeIfPending();
  void ApplyThickness(const std::string& text, bool show);
  void ApplyThicknessField(bool show);
  const zarrowprops& Record() const { return record_; }
  int SizePending() const { return sizepending_; }

 private:
  void focuson(uint32_t id);
  std::string sizetext_;
  int sizepending_ = 0;
  // The head types as pictures; each entry's value is its index.
  CArrowComboBox heads_;
  CTextSizeEdit thickedit_;
  zarrowprops record_{};
};
