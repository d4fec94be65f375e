// Die press parameter sets, the die board groups of die press and
// manufacturing sets, the press's sheet and die size limits, the side of
// the die a design is laid on, and the bridging and tack-bridge formulae
// new designs use.
#pragma once

#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/group.h"
#include "defaults/catalogue/woodgroups.h"

struct zbritune;
struct zdoc_tag;

#define QB_DIE_GROUP(cls, base, key, label)          \
  class cls : public base {                          \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };

QB_DIE_GROUP(CDieBoardDiePressDefaults, CDefaultSet, "Die board", 22573)
QB_DIE_GROUP(CDieBoardManDefaults, CDefaultSet, "Die board", 22573)
QB_DIE_GROUP(CDiePressSheetDefaults, CDefaultSet, "Die press sheet defaults", 26614)
QB_DIE_GROUP(CDieSizeDefaults, CDefaultData, "Die size", 26617)
QB_DIE_GROUP(CDefaultTackBridgeFormula, CDefaultData, "Tack Bridge Formula", 24104)
// Groups of a die press set whose items are declared with the stripping
// boards, press sheet and reference point groups.
QB_DIE_GROUP(CLowerStripDiePressDefaults, CDefaultSet, "Lower stripping board", 26605)
QB_DIE_GROUP(CSheetSize, CDefaultData, "Sheet size", 26596)
#undef QB_DIE_GROUP
// The press, its reference point, stretch factors and sheet edges are
// plain groups: they show their own pictures, not their row's.
QB_GROUP(CPressDefaults, CDefaultSet, "Die press", 26608)
QB_GROUP(CRotaryStretchFactor, CDefaultData, "Rotary Stretch Factor", 24130)
QB_GROUP(CReferencePt, CDefaultData, "Reference point", 26585)
QB_GROUP(CSheetEdge, CDefaultData, "Sheet edge", 26613)

// The data of one die press parameter set, always stored as "Parameters".
class CDiePressDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CDiePressDefaults, "Parameters", 26607)
  std::string GetKeyName() const override { return "Parameters"; }
  // The set's name goes into "dprs.name2$" before the values.
  int WriteToDocument(zdoc_tag* doc, int force) override;
};

class CDiePressParamSetItem : public CParameterSetTableData {
 public:
  CDiePressParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CDiePressParamSetItem"; }
  int RowTreeImage(const CDefaultContainer* group, int state) const override;
};

class CDiePressParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CDiePressParamSets, "Die press parameter sets", 26609)
  // A new row holding a copy of the start-up die press set (the set the
  // parameter sets' "DiePress" names), not appended.
  CTableData* CreateRow(const std::string& name) override;
  // A new row with factory values, appended (loads make their rows so).
  CTableData* AddRow(const std::string& name) override;
};

class CDieSideDefaults : public CGenericRestoreOptions {
 public:
  explicit CDieSideDefaults(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CDieSideDefaults"; }
  std::string FixedKeyName() const override { return "Die side defaults"; }
  uint32_t GetLabelId() const override { return 26768; }
  uint32_t GetValueTextId(int value) const override { return value == 1 ? 26539 : 26540; }
};

// The application's receiver of a bridging formula (null: no application).
void SetAppBridgingReceiver(void (*receive)(const zbritune& record));

class CDefaultBridging : public CDefaultData {
  QB_GROUP_NAMES(CDefaultBridging, "Bridging formulae", 23237)
  bool IsInTable() const override { return true; }
  void ReadAppSettings() override {}
  // Hands the named formula to the application: 0 when there is no
  // application or no such formula.
  virtual int ApplyFormula();
  // Puts the named formula into the document's bridging settings, when
  // asked as its saved formula or as its bridging defaults; nothing when
  // there is no such formula.
  void ApplyToDocument(zdoc_tag* doc, bool assaved, bool asdefaults);

 private:
  // The named formula's record; false when there is no such row.
  bool findformula(zbritune* record);
};
