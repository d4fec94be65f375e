// The symbol group of the file-window page: its three forms (one file, a
// library function, conditions each with its file and a default) shown in
// controls over the symbol file editor, which sends every change.
#pragma once

#include <cstdint>
#include <string>

#include "ui/common/controls/controlstrip.h"
#include "ui/common/files/symbolfile.h"

struct zdoc_tag;
class QTreeWidget;

class CFileWinSymbolDlg : public CCtrlGroupDlg {
 public:
  static constexpr uint32_t kTemplate = 12091;
  enum : uint32_t {
    kSingleMode = 4894, kConditionalMode = 4895, kLibraryMode = 4896,
    kAddCondition = 4897, kDeleteCondition = 4898, kSingleFile = 4899, kList = 4900,
    kRowFile = 4901, kRowBrowse = 4902, kGroup = 4903, kRowFileLabel = 4904, kConditionLabel = 4905,
    kSingleBrowse = 1200, kCondition = 2155, kLibraryOpen = 5615, kLibraryClose = 5616, kLibrary = 5617,
  };

  // page: the file-window page that holds the group; send and filenumber
  // as the editor takes them.
  CFileWinSymbolDlg(qb::desk::Window* page, SymbolFileEditor::Sender send, SymbolFileEditor::FileNumber filenumber);

  // The page's refresh: the text is kept, and read into the controls while
  // the window exists.
  void SetText(zdoc_tag* doc, const std::string& text);
  const std::string& Text() const { return text_; }
  SymbolFileEditor& Editor() { return editor_; }

  // What the controls do (also driven by tests).
  void OnMode(uint32_t button);
  void OnSelectRow(int row);
  void OnEditDone(uint32_t edit);
  void OnAddCondition();
  void OnDeleteCondition();
  void OnBrowseSingle();
  void OnBrowseRow();

  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  QTreeWidget* list() const;
  // The controls from the editor's state.
  void refresh();
  void fillrows();
  void enable(uint32_t id, bool on);

  SymbolFileEditor editor_;
  zdoc_tag* doc_ = nullptr;
  std::string text_;
  bool filling_ = false;
};

// The chooser filter index of a current file: 1 designs, 2 pictures, 3 PDF
// and AI, 0 (the dialog's default) otherwise.
int SymbolFileFilterIndex(const std::string& file);
