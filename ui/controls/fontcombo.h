// Font choice of text pages: one list joining the system's TrueType
// families and the stroke fonts of the core's font table ("TBLFONT"), with
// the helpers that tie such a list to a page's bold and italic buttons and
// its text size combo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"

class CTable;
class CEntry;

// One TrueType family. A family with only a bold or only an italic face has
// anystyle 0.
struct ztruetype_tag {
  std::string name;
  int anystyle = 0;
  int boldface = 0;
  int italicface = 0;
  int present = 1;
  int priority = 4;  // sort key, higher first
};

// A combo of the selectable entries of a menu table.
class CTableCombo : public qb::desk::ComboBox {
 public:
  ~CTableCombo() override;
  // Loads the named table (flag 1 reports problems in boxes) and lists its
  // selectable entries; selected (when not empty) becomes the current one.
  // False, with the cause in error, when the table does not load.
  virtual bool LoadTable(const std::string& name, const std::string& selected, int flag, int* error);
  // The current item's entry; null when nothing is current.
  virtual const CEntry* GetSelectedEntry() const;
  const CTable* Table() const { return table_.get(); }

 protected:
  // A fresh table read from name; null (cause in error) when it fails.
  bool ReadTable(const std::string& name, int flag, int* error);
  std::unique_ptr<CTable> table_;
  std::vector<const CEntry*> entries_;  // item data of a plain table combo
};

class CFontCombo : public CTableCombo {
 public:
  // Item data of a table font.
  static constexpr uintptr_t kTableFont = static_cast<uintptr_t>(-1);
  // Icons drawn before a name: table font, TrueType font of a non-zero
  // priority, any other.
  static constexpr uint32_t kTableIcon = 414, kTrueTypeIcon = 413, kOtherIcon = 642;

  // Every item is 14 pixels high; the control never sorts.
  static int MeasureItem() { return 14; }
  static int CompareItem() { return 0; }

  // Instead of listing the entries, keeps them as table fonts.
  bool LoadTable(const std::string& name, const std::string& selected, int flag, int* error) override;

  void AddFont(const ztruetype_tag& record);
  bool FindFont(const std::string& name) const;
  // Joins the record's style flags into the one of the same name.
  void MergeFont(const ztruetype_tag& record);
  void AddTableFont(const std::string& name) { tablefonts_.push_back(name); }
  void ClearFonts();

  // Sorts both lists and lists them again.
  void Fill(bool truetype, bool tablefonts);

  const std::vector<std::unique_ptr<ztruetype_tag>>& TrueTypeFonts() const { return truetype_; }
  const std::vector<std::string>& TableFonts() const { return tablefonts_; }
  // The record of an item, null for a table font or no item.
  const ztruetype_tag* FontAt(int index) const;
  // The icon drawn before an item.
  uint32_t IconAt(int index) const;

 private:
  std::vector<std::unique_ptr<ztruetype_tag>> truetype_;
  std::vector<std::string> tablefonts_;
  bool filledtruetype_ = true, filledtable_ = true;

  friend bool ShowCurrentFont(CFontCombo* combo, const std::string& name);
};

// The code page the program's texts are in; the font table's stroke fonts
// are offered only where it is 1252. Tests set it.
int FontComboCodePage();
void SetFontComboCodePage(int codepage);

// One face of the system's font enumeration: the family's record is added
// or its style flags joined.
void EnumTrueTypeFontsProc(CFontCombo* combo, const std::string& family, bool bold, bool italic);
// Every TrueType face the system has, through the callback.
void EnumTrueTypeFonts(CFontCombo* combo);

// Lists the system's fonts and the font table's; a table that does not load
// is reported in a box and leaves the list without table fonts.
bool InitFontCombo(qb::desk::Window* window, CFontCombo* combo, bool truetype, bool tablefonts);
void FillFontCombo(CFontCombo* combo, bool truetype, bool tablefonts);

// The buttons follow the chosen font: a table font or none disables both;
// a family with only a bold (italic) face forces that button down. name
// receives the chosen item's text.
bool OnFontSelected(CFontCombo* combo, qb::desk::Button* bold, qb::desk::Button* italic, std::string* name);
// "TTF R", "TTF B", "TTF I", "TTF BI"; any other word releases both.
void SetStyleButtons(qb::desk::Button* bold, qb::desk::Button* italic, const std::string& style);
// The chosen font's name and style word; false (with a box) when none is
// chosen.
bool BuildFontSpec(CFontCombo* combo, qb::desk::Button* bold, qb::desk::Button* italic, std::string* name,
                   std::string* style);
// Shows a font as the box's choice: the entry of that name (letter case
// aside), else the first that begins with it; a face the system does not
// list (a design made elsewhere names it, and the desktop draws it in the
// family standing in for it) is added as an entry of its own, so the box
// always shows the current font. False for an empty name (no choice).
bool ShowCurrentFont(CFontCombo* combo, const std::string& name);
// The first item beginning with name, letter case aside; -1 when none does
// or the name is empty.
int FindFontBeginning(const CFontCombo* combo, const std::string& name);
// Chooses the first item beginning with name, letter case aside, the first
// item when none does; an empty name chooses nothing (and gives false).
bool SelectFontByName(CFontCombo* combo, const std::string& name);

struct zdoc_tag;

// What a text page gives the size check: its own evaluation and the core
// document its sizes are converted for.
class CTextSizePage {
 public:
  virtual ~CTextSizePage() = default;
  // False when the text is no value.
  virtual bool EvaluateSize(const std::string& text, float* value) = 0;
  virtual zdoc_tag* SizeDocument() = 0;
};

// The size in the combo, in points, must lie above 1 and at most 800; it is
// stored in millimetres (changed set when it moved by more than 0.005).
// Otherwise a box, the text selected, stored unchanged, false.
bool ValidateTextSize(CTextSizePage* page, qb::desk::ComboBox* combo, float* stored, bool* changed);
// Shows a stored size in points, choosing the item that begins with it.
void ShowTextSize(qb::desk::ComboBox* combo, float stored);
