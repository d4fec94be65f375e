// The dimension format override of a design view ("尺寸格式"): while it is
// on the view shows every dimension in one unit type, inch format, number
// of decimals, trailing-zero mode and rounding; and the program-wide switch
// for consistent rounded dimensions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;

#pragma pack(push, 1)
// The override as the core keeps it beside the view's override flag.
struct zdimformat {
  int16_t unittype;
  char format;      // 'D', 'Q', 'F' or '`' (sixteenths)
  int32_t mmdec;
  int32_t inchdec;
  uint8_t trailzeros;
  int32_t rounding;  // denominator; 0 or less: none
};
#pragma pack(pop)
static_assert(sizeof(zdimformat) == 16, "the view keeps the override in 16 bytes");

// The nine texts of the unit choice.
std::vector<std::string> DimensionUnitTexts();
// The rounding entries, "1/4" to "1/64".
const std::vector<std::string>& RoundingTexts();
// The radio of a format letter (lower case and the apostrophe read as
// their forms) and the letter of a radio.
int FormatIndexOf(char letter);
char FormatLetterOf(int index);
// The rounding entry for a denominator (-1 none within 0.005), and the
// denominator of an entry (0 for none).
int RoundingIndexOf(int rounding);
int RoundingOfIndex(int index);
// A decimal field's text as a count of 0 to 6.
int DecimalsOf(const std::string& text);

class CDimFormatOvrrdDlg : public qb::desk::Dialog {
 public:
  CDimFormatOvrrdDlg(int overrideon, zdimformat* format, bool metric, int consistent, bool twentieths = false);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The millimetre (5429) or inch (5437) decimals spin moved by delta; the
  // new number of decimals.
  int StepDecimals(uint32_t spin, int delta);

  int overrideon;
  int consistent;
  int unitindex = 0;
  int formatindex = -1;
  int roundingindex = -1;
  int roundingon = 0;
  int trailingzeros = 0;

  void OverrideToggled();
  void EnableMillimetreControls(int type);
  void EnableInchControls(int type);
  void EnableFormatControls(int format);
  bool IsEnabled(uint32_t id) const;

 private:
  void takecontrols();
  void setcontrols();
  void enable(std::initializer_list<uint32_t> ids, bool on);
  zdimformat* record_;
  bool metric_;
  bool twentieths_;
};

// The view's dimension format override asked and applied (the design
// view's command "(&F)尺寸格式").
void RunDimensionFormatDialog(CKMView* view);
