// The detail page of the selection sheet: the scale, shape, border and
// label of the selected detail windows, each change sent at once as one
// detail command on the selection in its own undo step, counted for the
// sheet's Cancel.
#pragma once

#include <string>

#include "core/model/seldetailprops.h"
#include "ui/controls/valueedit.h"
#include "ui/props/guipropsheet.h"

class CDetailPage : public CGuiPropPage {
 public:
  explicit CDetailPage(CGuiPropSheet* sheet) : CGuiPropPage(268, sheet) {}
  int Kind() const override { return 7; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  // A scale typed and not yet sent goes first; false keeps the sheet open.
  bool ValidateAndApply() override;

  // Keeps the block of the selected details when one is given and shows
  // the kept one: a value they do not share is left unset.
  void SetProperties(const zseldetailprops* block);
  const zseldetailprops& Properties() const { return block_; }
  int ShapeIndex() const { return shape_; }
  int BorderIndex() const { return border_; }

  // The scale edit's text as the user typed it.
  void SetScaleText(const std::string& text);
  // Sends a changed scale text; a text that does not evaluate or a
  // negative value is refused (with a box for a negative value once the
  // focus has left the edit) and the page stays invalid.
  bool ApplyScale(bool focusleft);
  // The shape chosen, 1 to 4.
  bool ChooseShape(int shape);
  // The show-border box or a border type changed.
  bool ApplyOption();
  // The use-text box: 1 adds the label, 0 deletes it, 2 does nothing.
  bool ApplyUseText(int check);
  // Hands the selection to the adjust tool.
  void OpenAdjustTool();

 private:
  std::string Reference();
  std::string LayerText();
  bool RunPageCommand(const std::string& text);
  void refuse(uint32_t message);
  zseldetailprops block_{};
  int shape_ = -1, border_ = -1, bordercopy_ = -1;
  bool scaledirty_ = false;
  bool filling_ = false;
  // Guards the edit's own report while the page refuses its text.
  bool refusing_ = false;
  CScaleEdit scaleedit_;
};
