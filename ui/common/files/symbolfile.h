// The symbol file of a file window: the core expression that names the
// file the window shows, in one of three forms (one file, a library
// function, or conditions each with its file and a final default), the
// text sent as the window's CALCEXP keyword, and the reading of such a
// text back into its form. Texts are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct zdoc_tag;

enum SymbolFileMode { kSymbolNone = -1, kSymbolSingle = 0, kSymbolLibrary = 1, kSymbolConditional = 2 };

struct SymbolRow {
  std::string condition;
  std::string file;
};

// The forms. A name or condition holding a backquote would end the
// command's expression early: it is refused (false, expr untouched).
// File names go between double quotes with inner quotes doubled.
bool SymbolSingleForm(const std::string& file, std::string* expr);
bool SymbolLibraryForm(const std::string& name, std::string* expr);
// rows: the conditional rows, the last one being the default (its
// condition is not used). With only the default, its file alone.
bool SymbolConditionalForm(const std::vector<SymbolRow>& rows, std::string* expr);
// " CALCEXP `" expression "`".
std::string SymbolCalcExpKeyword(const std::string& expr);

struct SymbolText {
  int mode = kSymbolNone;
  std::string single;
  std::string library;
  // Conditional rows, the default last.
  std::vector<SymbolRow> rows;
};

// Reads a file window's text; a conditional text is checked by the core's
// expression scanner on doc, and one it cannot read becomes a single
// default row holding the whole text.
SymbolText ParseSymbolText(zdoc_tag* doc, const std::string& text);

// The editing behind the symbol group of the file-window page: the mode,
// the single file, the library name and the condition list, each change
// sent as a CALCEXP keyword through send. The file-number rule is told
// through filenumber (forced to 1 and locked in the single-file mode).
class SymbolFileEditor {
 public:
  using Sender = std::function<void(const std::string& keyword)>;
  using FileNumber = std::function<void(bool forceone)>;

  SymbolFileEditor(Sender send, FileNumber filenumber);

  void SetText(zdoc_tag* doc, const std::string& text);
  int Mode() const { return mode_; }
  const std::vector<SymbolRow>& Rows() const { return rows_; }
  const std::string& SingleFile() const { return single_; }
  const std::string& Library() const { return library_; }
  int Selected() const { return selected_; }
  bool IsDefaultRow(int row) const { return row == static_cast<int>(rows_.size()) - 1; }

  void ChooseMode(int mode);
  void EditSingleFile(const std::string& file);
  void EditLibrary(const std::string& name);
  void SelectRow(int row);
  // The selected row's condition (never the default row's).
  void EditCondition(const std::string& condition);
  // The selected row's file (the default row's too).
  void EditRowFile(const std::string& file);
  void AddCondition();
  void DeleteCondition();
  // Whether the last form was refused (a backquote in a name or condition).
  bool LastRefused() const { return refused_; }

 private:
  void sendform();
  void ensuredefault();

  Sender send_;
  FileNumber filenumber_;
  int mode_ = kSymbolNone;
  std::string single_;
  std::string library_;
  std::vector<SymbolRow> rows_;
  int selected_ = -1;
  bool refused_ = false;
};
