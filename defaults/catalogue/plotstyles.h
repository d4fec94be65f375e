// Plot options, the start-up output options and the plotting styles with
// their line types.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/group.h"

QB_GROUP(CPlotOptionsDef, CDefaultData, "Plot Options", 18254)
QB_GROUP(COutputScaleTable, CDefaultData, "Output Scale Table", 24029)

class CPDFStartupOptions : public CDefaultData {
  QB_GROUP_NAMES(CPDFStartupOptions, "PDF Options", 18574)
  void ReadAppSettings() override {}
  // Hands HonorAcrobatRotate to the core's PDF option.
  void WriteAppSettings() override;
};

// How one line type of a plotting style is drawn. LineAttr carries the
// pen, width, style and tool numbers as one text.
class CPlottingStyleLineType : public CTableData {
 public:
  CPlottingStyleLineType(CDefaultContainer* style, std::string name);
  const char* ClassName() const override { return "CPlottingStyleLineType"; }
  // LineAttr from the four numbers.
  void WriteLineAttr();
  // The four numbers from LineAttr when it holds any; false when it is
  // empty or damaged (the numbers are then kept).
  bool ReadLineAttr();
};

// The plotting defaults of the entry's rule type: pen, width and style
// numbers; tool 0.
void SetTypeDefaults(CLineTypeEntry& entry);

// The rule types a new plotting style lists: names and numbers.
struct qbruletypes {
  std::vector<std::string> names;
  std::vector<int32_t> numbers;
};
// The rule types of the string table (ids 32000 to 32299 with a text),
// read on first use.
const qbruletypes& StringTableRuleTypes();

class CPlottingStyleTableItem : public CTableData {
 public:
  CPlottingStyleTableItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CPlottingStyleTableItem"; }

  CPlottingStyleLineType* AddLineType(const std::string& name, const CLineTypeEntry& entry);
  // Removes the line types at the end of the child list.
  void RemoveLineTypes();
  // One line type per named rule type, with its plotting defaults.
  void FillLineTypes(const std::vector<std::string>& names, const std::vector<int32_t>& numbers);
  // count "(Remainder)" line types, for an advanced style.
  void AddRemainderLineTypes(int32_t count);
};

// The process's plotting styles: its rows are the system styles, read from
// the system style file; the user part holds the user's own styles, read
// from and written to the user style file. One style is current.
class CPlottingStyleTable : public CTableDefaults {
  QB_GROUP_NAMES(CPlottingStyleTable, "Plotting Style Catalog", 22831)
  ~CPlottingStyleTable() override;
  CTableData* CreateRow(const std::string& name) override;

  const std::string& GetCurrentStyleName() const { return current_; }
  static std::string GetDefaultStyleName() { return "Quorbyx Default"; }
  static std::string GetStyleName(const CTableData* row);
  // The first system row of exactly that name, else the first user row.
  CTableData* FindStyle(const std::string& name) const;
  size_t GetSystemStyleCount() const;
  size_t GetUserStyleCount() const;
  // Out of range throws std::out_of_range.
  CTableData* GetSystemStyle(size_t index) const;
  CTableData* GetUserStyle(size_t index) const;
  CPlottingStyleTable* UserPart() { return user_.get(); }
  // A new user row with its line types, marked changed; appended when add.
  CTableData* AddUserStyle(const std::string& name, bool add);
  // Removes the row from its part and deletes it.
  void RemoveStyle(CTableData* row);
  // Stores the name and hands a merged copy to the applier (when one is set).
  void SetCurrentStyle(const std::string& name);
  // Copies of the system rows, then of the user rows; the caller owns it.
  CPlottingStyleTable* MakeMergedCopy() const;
  // Writes the user part to the user style file and remembers the current
  // name in the user options.
  bool SaveUserStyles();
  static std::string GetSystemStylePath();
  static std::string GetUserStylePath();
  static std::string GetStyleFileExtension() { return ".pst"; }
  // Reads a style file into the part, emptied first; false (the part left
  // empty) when the file is missing, foreign or damaged.
  static bool LoadStyleFile(const std::string& path, CPlottingStyleTable* part);
  // The parts' files read again and the current name taken from the
  // start-up options (first use does this).
  void Reload();

 private:
  std::unique_ptr<CPlottingStyleTable> user_;
  std::string current_;
};

// The process's table, made on first use.
CPlottingStyleTable* GetPlottingStyleTable();
// Drops the process's table: the next use reads the files again.
void ResetPlottingStyleTable();
// Who turns the styles into the core's pen maps (the application); the
// table it gets is a merged copy, valid only during the call.
void SetPlottingStyleApplier(void (*apply)(CPlottingStyleTable* merged));
// The style file text of a part and its reader (false: foreign or damaged,
// the part then left empty).
std::string WriteStyleFileText(CPlottingStyleTable* part);
bool ReadStyleFileText(const std::string& text, CPlottingStyleTable* part);
// Remembers the name as the start-up plotting style in the user options.
bool StoreCurrentStyleName(const std::string& name);

QB_GROUP(CStartupDefaultBoard, CDefaultData, "Default Board", 22879)

// The rule types the application lists, when it has set them (null: the
// string table's).
void SetAppRuleTypes(const qbruletypes* types);
