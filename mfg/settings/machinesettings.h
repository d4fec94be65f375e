// What a manufacturing document receives from its parameter set, die press
// and printing press: the two setters that overwrite or only fill in, the
// built-in factory values used when no set exists, the application of a
// chosen set, the design's own parameters taken over, the adjustments made
// last and the press-limit check. The machine selection dialog is built on
// this; everything the user must see goes through the virtual hooks, so the
// rules run headless.
#pragma once

#include <string>

class CDefaultContainer;
class CParameterSetTableData;
struct zdoc_tag;
struct zview_tag;

// The sheet-layout record that accompanies a parameter set.
struct MfgLayoutDefaults {
  float unit = 25.4f;  // millimetres per document unit
  int side = -1;
  int dieside = -1;
  int grain = 1;
  float bleed = 0;  // lengths in millimetres
  float bleedy = 0;
  float gutx2 = 0;
  float guty2 = 0;
  float bleed1 = 3.175f;
  float bleed2 = 6.35f;
  float bleed3 = 9.525f;
  int usebleed = 0;
  int usegutters = 1;
};

// Value, restore choice and flag of one of side, grain and die side.
struct MfgSideTriple {
  int value;
  int restore;
  int flag;
};

void ReadDesignLayoutDefaults(zdoc_tag* design, MfgLayoutDefaults* record);
void WriteLayoutDefaults(const MfgLayoutDefaults& record, zdoc_tag* doc, bool full);

class CMachineSettings {
 public:
  // mode: below 0 only fills in what is missing; 0 all three kinds; 1, 2, 3
  // only the parameter set, the die press, the printing press.
  CMachineSettings(zdoc_tag* doc, int mode) : doc_(doc), mode_(mode) {}
  virtual ~CMachineSettings() = default;

  zdoc_tag* CoreDoc() const { return doc_; }
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }
  // The design the manufacturing document was made from (may be null).
  void SetDesign(zdoc_tag* design) { design_ = design; }
  zdoc_tag* Design() const { return design_; }
  void SetRecheck(bool on) { recheck_ = on; }

  // ---- setters and factory values
  void SetRealValue(const char* name, float value);
  void SetTextValue(const char* name, const char* text);
  float FromInches(float value) const;
  float FromMillimetres(float value) const;
  void DefineFamilies();
  void SetDieFactoryValues();
  void SetManFactoryValues();
  void SetPrintingFactoryValues();

  // ---- sets; a null set writes the factory values. False only when a
  // chosen set could not be written at all.
  void ApplyParamSet(CParameterSetTableData* set);
  void ApplyDiePress(CParameterSetTableData* set);
  void ApplyPrintingPress(CParameterSetTableData* set);
  void ConvertPressUnits(const char* prefix);
  void AdjustAfterApply();
  // The design's own parameters: each step after the matching apply.
  void TakeDesignParamSet();
  void TakeDesignDiePress();
  void TakeDesignPrintingPress();
  // kind 1 the die press, 2 the printing press; whether the user accepts.
  bool CheckPressLimits(int kind, CParameterSetTableData* set);
  // The macro run and its answer, for kind 1, 2 or 3.
  bool RunPressCheck(int kind);

  MfgLayoutDefaults layout;
  MfgSideTriple side{-1, 0, 1};
  MfgSideTriple grain{1, 0, 1};
  MfgSideTriple dieside{-1, 0, 1};
  // Take the design's parameter set, die press, printing press.
  bool usedesignset = false;
  bool usedesigndiepress = false;
  bool usedesignprintpress = false;

  // The message of a press-check result code with its two sizes (empty for
  // codes outside 1 to 5).
  static std::string PressCheckMessage(int code, const std::string& first, const std::string& second);

 protected:
  // The manufacturing document changed (none here).
  virtual void MarkModified() {}
  // A length shown in the application's current unit format.
  virtual std::string FormatLength(float value);
  // The options framework's error text after a failed load.
  virtual void ShowError(const std::string& text) { (void)text; }
  // OK/Cancel with Cancel the default: true for OK.
  virtual bool AskOkCancel(const std::string& text) { (void)text; return false; }
  // The view the core's expressions and commands run with (may be null).
  virtual zview_tag* CommandView() { return nullptr; }

 private:
  void loadset(CParameterSetTableData* set);
  void writeset(CParameterSetTableData* set);
  void resetlayout();
  void adjustpins(const char* count, const char* pin);

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* design_ = nullptr;
  int mode_ = 0;
  bool recheck_ = false;
  bool layouttaken_ = false;
};
