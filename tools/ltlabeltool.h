// The line-type label: a click on a rule and a click where the text goes
// attach a label naming the rule's line type. The text is proposed from
// the hovered rule or typed in the tool's bar; one "LTLABEL" command.
#pragma once

#include <string>

#include "app/viewtools.h"
#include "core/model/propdefaults.h"
#include "platform/qt/controls.h"
#include "tools/freepoint.h"
#include "ui/common/controls/controlstrip.h"
#include "ui/controls/valueedit.h"

// The proposed text of a source: 0 the type's name, 1 the name and the
// special rule's name, 2 the special rule's name (the type's name when it
// has none).
std::string ProposedLabelText(int source, const std::string& rulename, const std::string& rulelabel);
// A label size in points: 0 accepted, else the message (21711 outside
// (0, 800]).
uint32_t LabelSizeCheck(float points);
// The command of a label; unit the document's unit factor.
std::string LtLabelText(const std::string& text, const std::string& position, const std::string& rule,
                        const zltlabeldefaults& def, float unit);

class CLinetypeLabelTool;

// The tool's strip: the size, the properties dialog, the defaults button,
// the text and the choice of the proposed text. Its controls report to it,
// and it hands each change to the tool.
class CLinetypeLabelCtrl : public CControlsWindow {
 public:
  bool Create(qb::desk::Window* parent, CCadView* view, CLinetypeLabelTool* tool);
  void ShowChildControls(bool show);
  // The tool's size in points (20 without a tool), its entry chosen or the
  // text written into the combo's edit.
  void ShowSize();
  // The edit shows the text; the proposal is offered only while it is empty.
  void ShowText(const std::string& text);
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  qb::desk::Edit& TextEdit() { return textedit_; }
  qb::desk::ComboBox& SizeCombo() { return sizecombo_; }
  qb::desk::ComboBox& SourceCombo() { return sourcecombo_; }
  qb::desk::Button& PropertiesButton() { return propbutton_; }
  qb::desk::Button& DefaultsButton() { return defaultsbutton_; }
  const std::string& Text() const { return text_; }

 private:
  void takesize(const std::string& text);
  void taketext();
  CLinetypeLabelTool* tool_ = nullptr;
  qb::desk::Static sizelabel_, textlabel_, sourcelabel_;
  qb::desk::ComboBox sizecombo_, sourcecombo_;
  qb::desk::Button propbutton_, defaultsbutton_;
  qb::desk::Edit textedit_;
  std::string text_;
  // The program's own writes into the edit are not the user's typing.
  bool writing_ = false;
};

class CLinetypeLabelTool : public CFreePointPick<CDragTool> {
 public:
  CLinetypeLabelTool() : CFreePointPick<CDragTool>(25862, 0) {}
  ~CLinetypeLabelTool() override;
  int GetId() const override { return 25862; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return droptool_; }
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return true; }
  bool IsSnapOn() override { return state_ == 1; }
  bool EndPickStep() override;
  void OnPointMoved() override {}
  bool Initialize() override;
  // Picking the rule follows both guides; the text position none.
  void ResetAlignMode() override { SetAlignMode(state_ == 0 ? 1536 : 0); }
  uint32_t GetMarkerFlags() const override { return CFreePointPick<CDragTool>::GetMarkerFlags() | 1; }

  void SetState(int state);
  virtual bool ExecuteLabel();
  virtual std::string GetLabelPointText(CCoord point, const std::string& text);
  virtual bool CheckLabelLayer();
  zltlabeldefaults& GetLabelDef() { return def_; }
  void SetLabelText(const std::string& text);
  // The record back into the application's line-type label settings.
  void SaveLabelDefaults();
  bool IsLayerCheckOn() const { return layercheckon_; }
  void SetLayerCheckOn(int on) { layercheckon_ = on != 0; }
  void SetTextSource(int source) { source_ = source; }
  void ChangeTextSource(int source);
  // The label's properties and text in their dialog; on OK the tool takes
  // the text (when it changed) and the defaults record as edited.
  bool EditProperties();
  // The size typed or chosen in the bar (points); false and the message
  // when it is refused.
  bool ApplySize(const std::string& text);
  int State() const { return state_; }
  const std::string& LabelText() const { return labeltext_; }
  const std::string& LastCommand() const { return lastcommand_; }
  // The core's preview of the label as last drawn (null before a draw).
  const zitem* PreviewItems() const { return dragitems_; }
  qb::desk::Edit& TextEdit() { return controls_.TextEdit(); }
  CLinetypeLabelCtrl& Controls() { return controls_; }

 private:
  void Propose();
  void FreePreview();
  int droptool_ = 0;
  int state_ = 0;
  std::string positiontext_, ruletext_;
  zltlabeldefaults def_{};
  std::string labeltext_;
  bool typed_ = false;
  CCoord rulepoint_;
  bool haverulepoint_ = false;
  bool layercheckpending_ = true, layercheckon_ = true;
  int source_ = 0;
  std::string rulename_, rulelabel_;
  std::string lastcommand_;
  // The preview is built again only when the cursor moved, so the erase
  // draws the very items the last draw put up.
  CCoord lastdrawn_{1e-10f, 1e-10f};
  zitem* dragitems_ = nullptr;
  CLinetypeLabelCtrl controls_;
};
