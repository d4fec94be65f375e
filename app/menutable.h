// Menu tables: text files of named menus and their entries (the font
// table, the special-rule and style catalogues, ...), read forgivingly into
// a tree; problems become warnings with their line numbers. Texts are kept
// as the bytes of the file; the warnings are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAMenu;
class CEntry;
class CTableLineReader;

class CMenuEntry {
 public:
  virtual ~CMenuEntry() = default;
  virtual bool IsEntry() const = 0;
  // The entry's detail lines read from the table; 0 for a sub-menu.
  virtual int ReadDetails(CTableLineReader& reader) = 0;
  virtual std::string GetLabel() const = 0;
  virtual const CEntry* GetEntry() const = 0;
  virtual const CAMenu* GetSubMenu() const = 0;
  virtual const std::vector<std::string>* GetDetailLines() const = 0;
  virtual std::string GetKey() const = 0;
};

class CEntry : public CMenuEntry {
 public:
  CEntry(std::string key, std::string label, std::string value)
      : key_(std::move(key)), label_(std::move(label)), value_(std::move(value)) {}
  bool IsEntry() const override { return true; }
  int ReadDetails(CTableLineReader& reader) override;
  std::string GetLabel() const override { return label_; }
  const CEntry* GetEntry() const override { return this; }
  const CAMenu* GetSubMenu() const override { return nullptr; }
  const std::vector<std::string>* GetDetailLines() const override { return &details_; }
  std::string GetKey() const override { return key_; }
  const std::string& Value() const { return value_; }
  // The detail lines after "Defaults:".
  const std::vector<std::string>& Defaults() const { return defaults_; }

 private:
  std::string key_, label_, value_;
  std::vector<std::string> details_, defaults_;
};

class CSubMenu : public CMenuEntry {
 public:
  explicit CSubMenu(CAMenu* menu) : menu_(menu) {}
  bool IsEntry() const override { return false; }
  int ReadDetails(CTableLineReader&) override { return 0; }
  std::string GetLabel() const override;
  const CEntry* GetEntry() const override { return nullptr; }
  const CAMenu* GetSubMenu() const override { return menu_; }
  const std::vector<std::string>* GetDetailLines() const override { return nullptr; }
  std::string GetKey() const override { return std::string(); }

 private:
  CAMenu* menu_;  // owned by the table's menu list
};

class CAMenu {
 public:
  CAMenu(std::string name, CAMenu* parent) : name_(std::move(name)), parent_(parent) {}
  const std::string& Name() const { return name_; }
  // The menu whose entry referred to this one (null for a top-level menu).
  const CAMenu* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<CMenuEntry>>& Entries() const { return entries_; }
  void Append(std::unique_ptr<CMenuEntry> entry) { entries_.push_back(std::move(entry)); }

 private:
  std::string name_;
  CAMenu* parent_;
  std::vector<std::unique_ptr<CMenuEntry>> entries_;
};

// The lines of a table as the reader takes them: at most 133 characters
// at a time, the line feed dropped; an empty line ends the table.
class CTableLineReader {
 public:
  explicit CTableLineReader(const std::string& text) : text_(text) {}
  // False at the end (nothing more is read after it).
  bool Next(std::string* line);
  int LineNumber() const { return count_; }
  void Warn(const std::string& text) { warnings_.push_back(text); }
  // "<line>  " before a warning's text.
  std::string At() const { return std::to_string(count_) + "  "; }
  std::vector<std::string>& Warnings() { return warnings_; }

 private:
  const std::string& text_;
  size_t at_ = 0;
  int count_ = 0;
  bool ended_ = false;
  std::vector<std::string> warnings_;
};

class CTable {
 public:
  // Evaluates a real expression quietly; false when it is none.
  using Evaluator = std::function<bool(const std::string& text, float* value)>;

  // Reads the file (looked up on the text-file search path first): true
  // when its header was accepted. With messages shown, an open failure or
  // a second-version table is reported in a box and the warnings in the
  // table warning dialog; fileerror receives the cause of an open failure
  // (1 to 14).
  bool Read(const std::string& name, bool showmessages, int* fileerror = nullptr);
  // The reading itself: false (nothing read) for a table of the second
  // version. Warnings receives the line-numbered warnings.
  bool Parse(const std::string& text, const Evaluator& evaluate);

  // Header lines 1 and 3 to 9 by their number ("" for 2 and others).
  const std::string& HeaderLine(int n) const;
  const std::string& Version() const { return version_; }
  int MenuLimit() const { return menulimit_; }
  const std::vector<std::unique_ptr<CAMenu>>& Menus() const { return menus_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // The first entry of any menu whose label or key is the text.
  const CMenuEntry* FindEntry(const std::string& text) const;

 private:
  void clear();
  std::string header_[10];
  std::string version_;
  std::string spare_;
  int menulimit_ = 0;
  std::vector<std::unique_ptr<CAMenu>> menus_;
  std::vector<std::string> warnings_;
};

const CMenuEntry* FindTableEntry(const CTable* table, const std::string& text);

// The first word of a line (a run of characters other than the blank).
std::string FirstWord(const std::string& line);
