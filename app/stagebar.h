// The stage bar along the top of a design window: file and undo buttons,
// the current layer, the current rule type with its pointage, the view
// style, feedback, and the grain, side and unit switches. Changes to the
// design go through command lines on the view's selection.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/controlbars.h"

class CKMView;
class CMainFrame;
class CKMPlotHint;
class CLineTypeComboBox;
namespace qb::desk {
class ComboBox;
}
struct zoverlayuse;

// The shown button of the switches: grain 227 (vertical) for code 1, else
// 224; side 280 (inside) for code 1, else 279; units 2412 (inches) when
// the factor exceeds 1 by more than 0.005, else 2411.
int GrainButtonFor(int grain);
int SideButtonFor(int side);
int UnitButtonFor(float unitfactor);
// The rule-type change of the selected lines: "lev 0 lines bezier to
// type <type>", then the pointage suffix (leaving a special rule for a
// plain one without a suffix takes the default pointage), " BNUMDEF" when
// the user took the default bridges, " bridge 0" for a type that is no
// rule, " nickwidth 0" for a type that is not a plain rule.
std::string RuleTypeCommand(int previous, int type, const std::string& suffix, int defaultpointage,
                            int newisrule, bool defaultbridges);
// " pointage 1.5" for 255, else " pointage <n>".
std::string PointageSuffix(int pointage);
// "lev 0 lines bezier to poi " and "1.5" or the number.
std::string PointageCommand(int pointage);
// The name of the current layer in a layer table, "主设计" for the main
// design and for an index beyond the table.
std::string LayerNameOf(const zoverlayuse& table, float curol);

// The dynamic-drawing button's tip: "动态绘图", then " (<text>)" for a
// text that is not empty.
std::string DrawingTipText(const std::string& text);
// The tool to select again after the layers dialog, 0 for none: the tool
// noted with the dialog's opening when the current layer changed under a
// layer-bound tool, else the current one when the current layer's lock
// changed.
int ToolAfterLayers(bool layerchanged, bool layerbound, bool lockchanged, int notedtool, int currenttool);
// The rule-type change command of an entry chosen by name: the pointage
// (left out while none is known) and the subtype.
std::string NamedRuleSuffix(const std::string& pointage, int subtype);
// The layers dialog of the layer button for the view, again for as long
// as it or the layer properties ask; after each the tool in use is
// selected again where the current layer or its lock changed.
void RunLayerButton(CKMView* view);

// The pointage list: "0", "1", "1.5" (255) and "2" to "9".
void FillPointageCombo(qb::desk::ComboBox* combo);
// Shows a pointage, added to the list when it lacks it.
void SelectPointage(int pointage, qb::desk::ComboBox* combo);

class CStageBar : public CFlyOutToolBar {
 public:
  CStageBar();
  ~CStageBar() override;
  bool CreateStageBar(qb::desk::Window* frame);
  // The rule-type and pointage lists over the bar (null before the bar is
  // made).
  CLineTypeComboBox* GetTypeCombo() const { return types_.get(); }
  qb::desk::ComboBox* GetPointageCombo() const { return pointages_.get(); }
  // The element list of a layout view, in front of the rule-type list: the
  // current layer's elements with the current one chosen, shown only when
  // the layer offers more than one. An element that draws with a rule type
  // of its own hides the rule-type list; any other shows it, filled for
  // the view. Outside layouts the list is hidden and the rule types shown.
  qb::desk::ComboBox* GetElementCombo() const { return elements_.get(); }
  void RefreshElementCombo();
  // A choice in the element list becomes the layout's current element.
  void OnElementSelChange();
  // The user's default set (numbers, and names the special-rule catalogue
  // knows), the types the view's design uses ("类型 <n>" for one without a
  // name, 99 never), the design's recent types and rule names, the default
  // type when the list lacks it, "其它..." last; then the design's pending
  // special rule, else the entry remembered for the view.
  void FillTypes(CKMView* view);
  // The first entry of the type, added before "其它..." when missing.
  void SelectType(CKMView* view, int type);
  // Selects the entry and keeps it as the view's choice.
  void RememberSelection(CKMView* view, int index);
  // The views gone: their remembered entries go too.
  void ForgetView(CKMView* view);
  // The pointage list for the chosen type: a special rule's pointage, 0 for
  // a type without one (both fixed), else the default pointage to change;
  // 1 when the list is open to changes.
  int UpdatePointageState();
  // A choice made in the rule-type list by the user.
  void OnTypeSelChange();
  // Millimetres and inches: the design's unit, its parametric values and
  // dimensions follow.
  void OnUnitSwitch();
  CKMView* View() const { return view_; }
  // Takes the view: the layer button's text, the unit and the switches.
  bool AttachView(CKMView* view);
  void UpdateSideGrainButtons();
  void UpdateUnitButton();
  void UpdateLayerButton();
  // The bottom-left corner of the layers button on the screen, where the
  // layer dialogs open; false when the bar shows no such button.
  bool LayerButtonCorner(qb::winpoint* corner) const;
  // In a layout view the buttons between the element list and the
  // switches (view style, feedback) are separators; any other view has
  // them back as buttons. A separator before them is widened so that the
  // switches end 12 pixels before the right end of the frame's bar row.
  // The frame places its bars again afterwards.
  void ArrangeButtonsForView();
  // The same, with the bar placed again in the frame when its length
  // changed (a new layer or print item name, the frame resized).
  void LayoutButtons();
  const std::string& LayerText() const { return layertext_; }
  // The current type and pointage of a single selected item.
  void SyncWithView(CKMView* view);
  int CurrentType() const { return currenttype_; }
  const std::string& CurrentPointage() const { return currentpointage_; }
  // The rule type of the selected lines changed; false when nothing ran.
  // ruletext: a rule definition run before the change, in its undo step.
  bool ApplyRuleType(int type, const std::string& suffix, const std::string& ruletext = std::string());
  // The type goes to the front of a design's recent rule types.
  void NoteCurrentType(int type);
  // Closes the change's undo step, the views redrawn with the hint.
  void FinishTypeChange(CKMPlotHint* hint);
  // The view's selection drawn again, when it has one.
  void RefreshSelection();
  // A pointage typed or chosen: the default pointage without lines
  // selected, else the selected lines' pointage. False for a text that is
  // no pointage (refused with its message).
  bool OnPointageEntered(const std::string& text);
  // An entry chosen by name: a rule of the special-rule catalogue (with
  // lookupcode its code in the design, else defined there from the row;
  // without, the given type) with the row's pointage and
  // subtype; else the rule of that name among the design's used types,
  // its own list and the core's rule types; false when no rule has that
  // name or nothing ran.
  bool ApplyNamedRule(const std::string& name, bool lookupcode, int type);
  // The print-item button shows the name of the design's current print
  // item, nothing without one.
  void UpdatePrintItemButton();
  // A button that shows a text beside its image is as wide as both.
  void FitButtonToText(uint32_t command, const std::string& text);
  const std::string& PrintItemText() const { return printitemtext_; }
  void SetDrawingTipText(const std::string& text);
  // The dynamic-drawing button, where the bar has one, tells what
  // SetDrawingTipText gave it.
  std::string ToolTipText(uint32_t command) const override;
  // The pointage list drops down as high as PointageDropDownLines says.
  void SizePointageDropDown();
  // The feedback button stays down while the feedback dialog is open.
  void SetFeedbackButtonState(bool open);
  const std::string& DrawingTip() const { return drawingtip_; }
  // The layer button (1007).
  void OnLayerButton();
  void OnPrintItems();
  // The switches.
  void OnGrainSwitch();
  void OnSideSwitch();
  // The design turned to the other grain, the switch showing it; the
  // selection is left as it is.
  void ToggleGrain();
  // The button of a pair shown now (224/227, 279/280, 2411/2412).
  uint32_t ShownOfPair(uint32_t either) const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void showpair(uint32_t command);
  void placecombos();
  CKMView* view_ = nullptr;
  std::unique_ptr<CLineTypeComboBox> types_;
  std::unique_ptr<qb::desk::ComboBox> pointages_;
  std::unique_ptr<qb::desk::ComboBox> elements_;
  bool elementsshown_ = false;
  std::string layertext_;
  std::string printitemtext_;
  std::string drawingtip_;
  int currenttype_ = -1;
  int currentsubtype_ = -1;
  std::string currentpointage_;
};

// Moves the window, keeping its size, so that its top-left corner is the
// bottom-left corner of the frame's layers button; nothing without a frame
// or a bar showing the button.
void PlaceUnderLayerButton(qb::desk::Window* window, CMainFrame* frame);
