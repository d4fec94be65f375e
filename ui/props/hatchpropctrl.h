// The hatch property control: every property of a hatched area in one
// child dialog (the hatch lines, the line that draws them, the pattern
// source, outline, background, name, catalogue entry or custom values,
// the area placement options and a live preview on a sample square). It
// owns no design data: it shows what its host hands it, tells its manager
// of every change after storing it, and gives its values back as a hatch
// property record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/controls/linetypecombo.h"
#include "ui/controls/subtypecombo.h"
#include "ui/controls/valueedit.h"
#include "ui/props/hatchcatalogtree.h"
#include "ui/props/hatchpreview.h"
#include "ui/props/hatchprops.h"

class CCadView;
class CHatchCatalog;

class CHatchPropCtrl : public qb::desk::Dialog {
 public:
  explicit CHatchPropCtrl(qb::desk::Window* parent = nullptr);
  ~CHatchPropCtrl() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A child dialog: Enter and Esc end nothing.
  void onok() override {}
  void oncancel() override {}

  // Created in the host from the template, 10 pixels in from its corner.
  bool CreateIn(qb::desk::Window* host);

  void ShowCatalogChoice(bool on);
  void ShowAreaOptions(bool on);
  void ShowPreview(bool on);
  void ShowUpdateDefaults(bool on);
  // A non-zero word goes to the value edits.
  void SetValueFormat(int word);
  // The value edits work in the view's drawing window (its pads).
  void BindValueEdits(CCadView* view);
  void ShowSelectionProps(const HatchSelProps& sel);
  // 1: the control's values into the record; 0: the record shown.
  void ExchangeProps(HatchProps* record, int direction);

  // Lengths in millimetres, angles in degrees, stroke widths in
  // millimetres; the edits show display units and points.
  float Width();
  void SetWidth(float mm);
  float AngleLine();
  void SetAngleLine(float degrees);
  float AngleCross();
  void SetAngleCross(float degrees);
  float Scale();
  void SetScale(float scale);
  float StrokeWidth();
  void SetStrokeWidth(float mm);
  int CrossHatch();
  void SetCrossHatch(int value);
  int BkOption();
  void SetBkOption(int value);
  int HatchType();
  void SetHatchType(int value);
  int StrokeJoin();
  void SetStrokeJoin(int value);
  int StrokeCap();
  void SetStrokeCap(int value);
  int Custom();
  void SetCustom(int value);
  int PreviewOption();
  void SetPreviewOption(int value);
  int PatternOption();
  void SetPatternOption(int value);
  int ShowOutline();
  // Takes the outline-off flag.
  void SetShowOutline(int off);
  int NoHatch();
  void SetNoHatch(int nohatch);
  std::string Name();
  void SetName(const std::string& name);
  std::string PatternFile();
  void SetPatternFile(const std::string& path);
  int Pointage() const { return pointage_; }
  void SetPointage(int pointage);
  int SubType() const { return subtype_; }
  void SetSubType(int subtype);
  std::string LineType();
  void SetLineType(const std::string& text, int pointsize);
  void GetStrokeColor(int32_t out[4]) const;
  void SetStrokeColor(const int32_t cmyk[4]);
  void GetFillColor(int32_t out[4]) const;
  void SetFillColor(const int32_t cmyk[4]);

  // What the handlers do; the message handlers call them.
  // A value edit left: checked, stored, reported; false on a refusal.
  bool OnValueEditDone(uint32_t id);
  // The points combo's text, typed or chosen.
  bool OnPointageText(const std::string& text);
  void OnSubTypeChosen();
  void OnButton(uint32_t id);
  // A colour button's choice (a palette row index).
  void OnColourChosen(uint32_t button, int index);
  void OnPatternFileEntered();
  void OnBrowsePatternFile();
  void OnCatalogSelChanged();
  void OnAreaOptions();
  void OnUpdateDefaults();
  void UpdatePreview();

  float unitFactor = 1.0f;
  CHatchPropMgr* manager = nullptr;
  bool checkPatternExists = false;
  bool allowLayerOptions = true;

  CHatchCatTableTreeCtrl& Tree() { return tree_; }
  CHatchPreview& Preview() { return preview_; }
  CLineTypeComboBox& LineTypes() { return linetypes_; }
  CDropDownButton& StrokeButton() { return strokebutton_; }
  CDropDownButton& FillButton() { return fillbutton_; }
  HatchLayerOptions& LayerOptions() { return layer_; }
  HatchOffsetOptions& OffsetOptions() { return offset_; }
  // Whether the area-options mark is shown.
  bool AreaOptionsMarked() const;
  bool CatalogChoice() const { return catalogchoice_; }

 private:
  void readdialog();
  void writedialog();
  void layout();
  void enabling();
  void areaoptionsbutton();
  void showswitches();
  bool evaluate(uint32_t id, float* value);
  void refuse(uint32_t id, uint32_t message);
  void showcolour(CDropDownButton& button, const int32_t cmyk[4]);
  void fillcatalog();
  // The value edit of a control id (a keypad button beside it), or null.
  CValueEdit* valueedit(uint32_t id);
  void showedit(uint32_t id, const std::string& text);
  qb::desk::Window* item(uint32_t id) const { return getdlgitem(id); }

  qb::desk::Window* parent_;
  // The dialog's exchange values; -1 in a radio: no button checked.
  int bk_ = 0, pattern_ = 0, linekind_ = 0, join_ = 0, cap_ = 0, custom_ = 1, previewsize_ = 0;
  int cross_ = 0, outline_ = 1, fill_ = 1;
  std::string name_;
  // The last accepted values, in display units and points.
  float width_ = 0, angle_ = 0, crossangle_ = 0, scale_ = 1, strokepoints_ = 0;
  int pointage_ = 0, subtype_ = 0, ruletypecode_ = -1;
  std::string ruletype_ = "0";
  std::string patternfile_;
  int32_t stroke_[4] = {0, 0, 0, 0};
  int32_t fillcolour_[4] = {0, 0, 0, 0};
  int valueformat_ = 0;
  bool catalogchoice_ = true, previewon_ = false, updatedefaults_ = false, areaoptions_ = true;
  HatchLayerOptions layer_;
  HatchOffsetOptions offset_;
  std::unique_ptr<CHatchCatalog> catalog_;

  CLineTypeComboBox linetypes_;
  CSubtypeComboBox subtypes_;
  CTextSizeEdit strokeedit_;
  CValueEdit spacing_, angleedit_, crossedit_, scaleedit_;
  // The pattern file's path: a text, reported when its entry is finished.
  CValueEdit patternedit_;
  CDropDownButton strokebutton_, fillbutton_;
  CHatchCatTableTreeCtrl tree_;
  qb::desk::Static mark_;
  CHatchPreview preview_;
};
