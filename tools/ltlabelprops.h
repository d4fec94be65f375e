// The properties of a line-type label in one control, embedded by the
// defaults page, the selection page and the label tool's dialog. The
// control does not know what a change means: it tells its manager, and
// each host installs its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/propdefaults.h"
#include "core/model/selltlabelprops.h"
#include "platform/qt/dialog.h"
#include "tools/enhtextedit.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"

class CCadView;
class CKMView;
class CGuiPropSheet;
class CLineTypeLabelDefPage;


class CLinetypeLabelPropMgr {
 public:
  virtual ~CLinetypeLabelPropMgr() = default;
  virtual void Hook() {}
  virtual void KernChanged(float v) { (void)v, Changed(); }
  virtual void ScaleChanged(float v) { (void)v, Changed(); }
  virtual void ColourChanged(int c, int m, int y, int k, int usedefault) {
    (void)c, (void)m, (void)y, (void)k, (void)usedefault, Changed();
  }
  virtual void StyleChanged(int bold, int italic) { (void)bold, (void)italic, Changed(); }
  virtual void SizeChanged(float v) { (void)v, Changed(); }
  virtual void ExtensionChanged(int with, float length) { (void)with, (void)length, Changed(); }
  virtual float Evaluate(const std::string& text, int* error);
  virtual void FontChanged(const std::string& name, const std::string& workspace) { (void)name, (void)workspace, Changed(); }
  virtual void TextChanged(const std::string& text) { (void)text, Changed(); }
  virtual void RotationChanged(float v) { (void)v, Changed(); }
  virtual void ArrowTypeChanged(int index) { (void)index, Changed(); }
  virtual void ArrowSizeChanged(int index) { (void)index, Changed(); }
  virtual void BorderChanged(int flag) { (void)flag, Changed(); }
  virtual void FillChanged(int c, int m, int y, int k, int fill) { (void)c, (void)m, (void)y, (void)k, (void)fill, Changed(); }
  virtual void ExtensionLengthChanged(int with, float length) { (void)with, (void)length, Changed(); }
  virtual void ArrowWidthChanged(float w) { (void)w, Changed(); }
  virtual void StoreDefaults(const zltlabeldefaults& record) { (void)record; }
  virtual void Changed() {}
};

// Every change stored at once by the defaults page.
class CLinetypeLabelPropPageMgr : public CLinetypeLabelPropMgr {
 public:
  void SetPage(CLineTypeLabelDefPage* page) { page_ = page; }
  void Changed() override;

 private:
  CLineTypeLabelDefPage* page_ = nullptr;
};

// The tool's dialog: a record is stored only when asked.
class CLinetypeLabelDlgMgr : public CLinetypeLabelPropMgr {
 public:
  void Set(CKMView* view, zltlabeldefaults* destination) { view_ = view, destination_ = destination; }
  void StoreDefaults(const zltlabeldefaults& record) override;

 private:
  CKMView* view_ = nullptr;
  zltlabeldefaults* destination_ = nullptr;
};

// The selection page: each change one command on the selected labels.
class CLTLabelItemPropMgr : public CLinetypeLabelPropMgr {
 public:
  void Set(CKMView* view, CGuiPropSheet* sheet, qb::desk::Window* page = nullptr) {
    view_ = view, sheet_ = sheet, page_ = page;
  }
  float Evaluate(const std::string& text, int* error) override;
  void StoreDefaults(const zltlabeldefaults& record) override;
  void KernChanged(float v) override;
  void ScaleChanged(float v) override;
  void ColourChanged(int c, int m, int y, int k, int usedefault) override;
  void StyleChanged(int bold, int italic) override;
  void SizeChanged(float v) override;
  void FontChanged(const std::string& name, const std::string& workspace) override;
  void TextChanged(const std::string& text) override;
  void RotationChanged(float v) override;
  void ArrowTypeChanged(int index) override;
  void ArrowSizeChanged(int index) override;
  void ArrowWidthChanged(float w) override;
  // "CHA " + the selected labels + " LEVEL 0 TO ", "" without labels.
  std::string Prefix();
  bool Apply(const std::string& part, bool keepselection, bool recolor, bool refresh);

 private:
  CKMView* view_ = nullptr;
  CGuiPropSheet* sheet_ = nullptr;
  qb::desk::Window* page_ = nullptr;
};

// The attribute parts of the label changes; unitsperinch the document's
// units in an inch.
std::string LtLabelSizePart(float hundredths, float unitsperinch);
std::string LtLabelArrowWidthPart(float points, float unitsperinch);
std::string LtLabelFontPart(const std::string& name, const std::string& workspace);
std::string LtLabelColourPart(int c, int m, int y, int k, bool usedefault);

class CLinetypeLabelPropCtrl : public qb::desk::Dialog {
 public:
  CLinetypeLabelPropCtrl();
  ~CLinetypeLabelPropCtrl() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void onok() override {}
  void oncancel() override {}

  void SetManager(CLinetypeLabelPropMgr* manager) { manager_ = manager; }
  CLinetypeLabelPropMgr* Manager() const { return manager_; }
  void FromDefaults(const zltlabeldefaults& record);
  void ToDefaults(zltlabeldefaults* record);
  void ShowProperties(const zselltlabelprops* record);
  // The rotation box (and the control's own checks) evaluate in the view.
  void BindValueEdits(CCadView* view);
  void SetText(const std::string& text);
  std::string GetText();
  void ShowTextEdit(bool show);
  void ShowUpdateDefaults(bool show);
  // The colour of the list's default row; a shown list takes it at once.
  void SetDefaultTextColour(uint32_t colour);

  // The fields as the user leaves them: false and the message on a refusal.
  bool ApplySize(const std::string& text);
  bool ApplyKern(const std::string& text);
  bool ApplyScale(const std::string& text);
  bool ApplyRotation(const std::string& text);
  bool ApplyArrowWidth(const std::string& text);
  bool ApplyText(const std::string& edittext);
  void ApplyColourRow(int row);
  void ApplyFont(int index);
  void ToggleStyle(bool bold);
  // The spacing (7226) or width-scale (7227) spin moved by delta
  // hundredths; false for a spacing it refuses.
  bool OnSpin(uint32_t id, int delta);
  CFontCombo& FontCombo() { return fonts_; }
  CDropDownButton& ColourButton() { return colour_; }

  float lengthFactor = 1.0f;
  float sizeFactor = 1.0f;
  float Size() const { return size_; }
  float Kern() const { return kern_; }
  float Scale() const { return scale_; }
  float Rotation() const { return rotation_; }

 private:
  void refocus(uint32_t id);
  int refusing_ = 0;
  bool evaluate(const std::string& text, float* value);
  bool checked(uint32_t id, const std::string& text, float low, float high, uint32_t message, float* value);
  // The value edit of a field (spacing, width scale, arrow width, extension
  // length), else none.
  CValueEdit* valueedit(uint32_t id);
  void showstyle(bool enabled);
  void showcolour();
  void showfill(bool blank);
  void showextension(bool blank);
  std::string workspacetext() const;
  CLinetypeLabelPropMgr* manager_ = nullptr;
  CCadView* view_ = nullptr;
  uint32_t defaultcolour_ = 0xFF0000;
  std::string fontname_;
  int bold_ = 0, italic_ = 0;
  bool tablefont_ = false;
  std::string tableworkspace_;
  float size_ = 32.0f, rotation_ = 0.0f, scale_ = 1.0f, kern_ = 0.0f;
  std::string text_;
  int usedefaultcolour_ = 1;
  int cmyk_[4] = {0, 0, 0, 0};
  int arrowtype_ = 0;
  float arrowwidth_ = 0.0f;
  int arrowsize_ = 0;
  int withextension_ = 1;
  float extensionlength_ = 2.2f;
  int border_ = 0, fill_ = 0;
  int fillcmyk_[4] = {0, 0, 0, 0};
  CEnhTextEdit textedit_;
  CFontCombo fonts_;
  CDropDownButton colour_;
  CNoKillFocusButton boldbutton_, italicbutton_;
  CArrowComboBox heads_;
  CArrowSizeComboBox headsizes_;
  // Checked by the control when they are left, each evaluating its own
  // expression.
  CValueEdit kernedit_, scaleedit_, arrowwidthedit_, extensionedit_;
  // The text box's fill colour and the two extension buttons: hidden, they
  // show the values that travel through the control.
  CDropDownButton fillcolour_;
  CNoKillFocusButton withextension_button_, withoutextension_button_;
  // An angle with the keypad and a list of presets; a typed value is
  // committed on Enter or when the box is left.
  CValueComboBox rotationbox_;
};
