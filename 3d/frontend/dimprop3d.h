// The 3D dimension page of the selection property sheet: font and style,
// text size, line thickness, arrow size and width, text position, number
// format, decimal places, the text and its automatic rotation of the
// selected 3D dimensions. Every change goes to the core at once, alone.
#pragma once

#include <cstdint>
#include <string>

#include "app/menutable.h"  // the font list keeps its table
#include "ui/common/controls/picturecombos.h"
#include "ui/controls/fontcombo.h"
#include "ui/props/guipropsheet.h"

class C3DView;
struct zdimrec3d;

class C3DDimProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 176;
  static constexpr uint32_t kFont = 1018, kStyle = 5498, kSize = 21606, kThickness = 7014, kArrowSize = 7015,
                            kArrowWidth = 7016, kTextPos = 7017, kDecimal = 1185, kSmallFraction = 1186,
                            kLargeFraction = 7018, kSixteenths = 1187, kDecimals = 2436, kSpin = 4825,
                            kText = 21607, kAutoRotate = 2456;
  // Style codes of ApplyFont; a table font sends its table key.
  static constexpr int kTableStyle = -1;

  explicit C3DDimProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  int Kind() const override { return 36; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void ApplySize(const std::string& text);
  void ApplyFormat(int index);
  void ApplyFont(const std::string& face, int style);
  void ApplyText(const std::string& text);
  void ApplyDecimals();
  void Refresh();
  bool ValidateSize(const std::string& text, float* out, bool messages);
  void ShowMessage(const std::string& text, const std::string& caption);
  bool CanClose();
  C3DView* GetView() const;

  // The system's families and the table's fonts the font list shows; tests
  // add families of their own and list them again.
  CFontCombo& Fonts() { return fonts_; }
  void ListFonts();
  void FillStyleList(int fontindex);

  // The handlers.
  void OnFontChosen();
  void OnStyleChosen();
  void OnSizeLeft();
  void OnPictureChosen(uint32_t id);
  void OnFormatClicked();
  void OnSpin(int code);
  void OnTextEnterReleased();
  void OnTextLeft();
  void OnAutoRotate();

  std::string faceText, textValue;
  int formatIndex = -1;
  bool autoRotate = false;
  bool sizeEdited = false, textEdited = false, decimalsEdited = false, sizeValid = true;

 private:
  void Send(zdimrec3d& record);
  void WatchTextEdit();
  int FormatIndexOfButtons() const;
  void ShowFormatButtons();
  CFontCombo fonts_;
  C3DThicknessComboBox thickness_;
  C3DArrowSizeComboBox arrowsize_;
  C3DArrowWidthComboBox arrowwidth_;
  CDimTextPosComboBox textpos_;
};

// The key the font table gives a face (its entry's key, looked up by label
// or key), "NONE" when the table cannot be read or lacks the face.
std::string GetTableFontKey(const std::string& face);
