// Chop knives of a die press set, carrier rules of the female stripping
// tool, calculated-text rows and the palletising programs' options.
#pragma once

#include <utility>
#include <vector>

#include "defaults/catalogue/group.h"

// The application's chop-knife settings: 32-bit fields in a fixed order
// that the chop-knife groups copy their values to and from.
struct ChopKnifeSettings {
  uint32_t fields[33] = {};
};
// The application hands its record while it exists (null: none).
void SetAppChopKnifeSettings(ChopKnifeSettings* settings);
ChopKnifeSettings* AppChopKnifeSettings();

QB_RADIO_KIND(CDieSideOption, 26778, 26779)
QB_RADIO_KIND(CDesignFileSide, 27730, 27731)

class CChopKnivesDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CChopKnivesDefaults, "Chop knives", 22569)
  bool IsInTable() const override { return true; }
};

// A chop-knife group whose values each own a field of the settings record.
class CChopKnivesGroup : public CDefaultData {
 public:
  using CDefaultData::CDefaultData;
  bool IsInTable() const override { return true; }
  void ReadAppSettings() override;
  void WriteAppSettings() override;

 protected:
  void addfield(CCADDefault* value, int field);

 private:
  std::vector<std::pair<CCADDefault*, int>> fields_;
};

class CChopKnivesSizeDefaults : public CChopKnivesGroup {
  QB_GROUP_NAMES(CChopKnivesSizeDefaults, "Size", 22852)
};
class CChopKnivesOtherDefaults : public CChopKnivesGroup {
  QB_GROUP_NAMES(CChopKnivesOtherDefaults, "Other", 22853)
};
class CChopKnivesStandardDefaults : public CChopKnivesGroup {
  QB_GROUP_NAMES(CChopKnivesStandardDefaults, "StandardRules", 19401)
};

class CCarrierRules : public CDefaultData {
  QB_GROUP_NAMES(CCarrierRules, "Carrier rules", 26626)
  bool IsInTable() const override { return true; }
};

class CCalcExpItem : public CTableData {
 public:
  CCalcExpItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CCalcExpItem"; }
  // The options tree's image of the row.
  int GetTreeImage(int flag) const { return flag == 0 ? 42 : 41; }
};

class CCalcExpTable : public CTableDefaults {
  QB_GROUP_NAMES(CCalcExpTable, "Calculated text", 22710)
  // The label text, or the table's fixed name while it has none.
  std::string GetDisplayName() override;
  CDefaultContainer* CreateSibling(const std::string& keyname) override;
  CTableData* CreateRow(const std::string& name) override { return new CCalcExpItem(this, name); }
};

// Options of a palletising program; the common values are declared with
// the pallet groups, each program answering which one it is.
class CPalletOptions : public CDefaultData {
  QB_GROUP_NAMES(CPalletOptions, "Pallet Options", 18789)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
  // The palletising program: 0 the first, 1 the second.
  virtual int GetProgramId() const { return 0; }
};

class CKOVAOptions : public CPalletOptions {
 public:
  explicit CKOVAOptions(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CKOVAOptions"; }
  std::string GetKeyName() const override { return "KOVA Options"; }
  int GetProgramId() const override { return 0; }
};

class CTOPSOptions : public CPalletOptions {
 public:
  explicit CTOPSOptions(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CTOPSOptions"; }
  std::string FixedKeyName() const override { return "TOPS Options"; }
  std::string GetKeyName() const override { return "TOPS Options"; }
  uint32_t GetLabelId() const override { return 18906; }
  int GetProgramId() const override { return 1; }
};

class CPalletizationDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CPalletizationDefaults, "Pallet Defaults", 18784)
};
