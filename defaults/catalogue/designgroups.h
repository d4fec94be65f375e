// Dimension styles and the dimension format override, the design side's
// shortcut table, design checks and detail tool defaults, and the default
// owner, designer and salesperson records of new designs.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/viewgroups.h"

// The application's default dimension style, as the dimension group
// exchanges it; texts are cut to their fields.
struct DimensionStyleRecord {
  char fontname[52] = {};  // at most 51 bytes and a terminator
  char fontfile[21] = {};  // at most 20 bytes and a terminator
  float size = 0;
  float rotate = 0;
  uint8_t format = 0;  // the number format letter
  int32_t decimals = 0;
  float width = 0;
  int32_t headtype = 0;
  int32_t headsize = 0;
  int32_t mmdecimals = 0;
  int32_t trailzeros = 0;
  int32_t positiontype = 0;
  int32_t unittype = 0;
  uint32_t rounding = 0;
  int32_t radiusstyle = 0;
  int32_t diameterstyle = 0;
  float maxextlength = 0;
  int32_t scaleuponrebuild = 0;
  int32_t forcehortext = 0;
  float minextgap = 0;
  float sizeforlength = 0;
  int32_t drawclose = 0;
};

struct zdimdefs3d;

// Where the application keeps its default dimension style, its transfer:
// toCaller 1 fills the record, 0 takes it (null: no application).
void SetAppDimensionTransfer(void (*transfer)(DimensionStyleRecord* record, int toCaller));

class CDimensionDefaults : public CDefaultData {
  QB_GROUP_NAMES(CDimensionDefaults, "Dimensioning", 22595)
  // The application's default dimension style into the current values,
  // and back; nothing without an application.
  void ReadAppSettings() override;
  void WriteAppSettings() override;
  void ToRecord(DimensionStyleRecord* record) const;
  void FromRecord(const DimensionStyleRecord& record);
  // The text part new 3D dimensions take: font, font file, size, number
  // format and decimals; the rest of the record is left as it is.
  void To3DRecord(zdimdefs3d* record) const;
};

class CDimensionFormatDefaults : public CDefaultData {
  QB_GROUP_NAMES(CDimensionFormatDefaults, "Dimension Format Table", 24308)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CDesShortcutTable : public CShortcutTable {
 public:
  explicit CDesShortcutTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CDesShortcutTable"; }
  std::string FixedKeyName() const override { return "Design Shortcuts"; }
  uint32_t GetLabelId() const override { return 22634; }
  virtual uint32_t GetTableLabelId() const { return 22634; }
};

class CDesignChecks : public CDefaultData {
  QB_GROUP_NAMES(CDesignChecks, "Design Checks", 18431)
  // The page edits the two tolerances as plain numbers.
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
};

// The application's detail property defaults.
struct DetailSettingsRecord {
  int32_t shape = 0;
  int32_t edgetype = 0;
  int32_t usetext = 0;
  int32_t showedge = 0;
  char text[200] = {};
};
// The application hands its record while it exists (null: none).
void SetAppDetailSettings(DetailSettingsRecord* settings);
// Or, where the application keeps the record in a form of its own, its
// transfer: toCaller 1 fills the record, 0 takes it (null: none).
void SetAppDetailTransfer(void (*transfer)(DetailSettingsRecord* record, int toCaller));

class CDetailDefaults : public CDefaultData {
  QB_GROUP_NAMES(CDetailDefaults, "Detail", 22551)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

QB_GROUP(CDefaultDBCompany, CDefaultData, "Default Company", 24531)
QB_GROUP(CDefaultDBPerson, CDefaultData, "Default Person", 24532)
QB_GROUP(CDefaultDBOwner, CDefaultData, "Default Owner", 24533)
QB_GROUP(CDefaultDBDesigner, CDefaultData, "Default Designer", 24534)
QB_GROUP(CDefaultDBSalesperson, CDefaultData, "Default Salesperson", 24535)

// Copies text into a fixed field of size bytes, cut so that it ends with a
// terminator and no double-byte character is split.
void CopyToField(const std::string& text, char* field, size_t size);
