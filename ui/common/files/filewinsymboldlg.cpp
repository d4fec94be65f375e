/*
 * Shows a symbol editor's state as a group with three modes: a single file, a library, or a list
 * of conditions each with its file. The controls hold no state of their own: each handler passes
 * the text or choice to editor_ and then calls refresh, which repaints every field and the list
 * from it. The editor sends the keywords and the file-number rule through the two functions given
 * to the constructor. A text set before the window exists is kept in text_ and loaded by
 * oninitdialog. filling_ marks the time in which the list is rebuilt by code and not used by the
 * user.
 */
#include "ui/common/files/filewinsymboldlg.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>

#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/hooks.h"
#include "ui/common/files/folderhelpers.h"
#include "ui/common/util/filepaths.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Changes only the letters a to z, so the bytes of a UTF-8 name outside ASCII stay intact.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Gives the extension in capitals with its dot, after dropping closing quotes and blanks: a quoted
// plan.tif gives ".TIF".
std::string extensionof(const std::string& file) {
  std::string f = file;
  while (!f.empty() && (f.back() == '"' || f.back() == ' ')) f.pop_back();
  const size_t dot = f.find_last_of('.');
  const size_t slash = f.find_last_of("\\/");
  // A dot before the last slash belongs to a folder, so C:\a.b\part has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return upper(f.substr(dot));
}

std::string allfiles() { return str(61442) + "|*.*"; }

}  // namespace

// The result counts the pairs of the filter string in OnBrowseSingle from 1, so the two must be
// kept in the same order: plan.pdf gives 3, the third pair. 0 means that no pair fits and the
// dialog's own default stays.
int SymbolFileFilterIndex(const std::string& file) {
  const std::string ext = extensionof(file);
  if (ext == ".QRD") return 1;
  for (const char* e : {".JPG", ".TIF", ".PNG", ".BMP", ".DIB"})
    if (ext == e) return 2;
  if (ext == ".PDF" || ext == ".AI") return 3;
  return 0;
}

CFileWinSymbolDlg::CFileWinSymbolDlg(qb::desk::Window* page, SymbolFileEditor::Sender send,
                                     SymbolFileEditor::FileNumber filenumber)
    : CCtrlGroupDlg(kTemplate, page), editor_(std::move(send), std::move(filenumber)) {}

// Null when the control is missing or is not a tree, so callers test it before use.
QTreeWidget* CFileWinSymbolDlg::list() const {
  qb::desk::Window* w = getdlgitem(kList);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

void CFileWinSymbolDlg::enable(uint32_t id, bool on) {
  if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

bool CFileWinSymbolDlg::oninitdialog() {
  if (QTreeWidget* l = list()) {
    l->setColumnCount(2);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHeaderLabels({QString::fromStdString(str(24079)), QString::fromStdString(str(24078))});
    l->setColumnWidth(0, 160);
    l->header()->setStretchLastSection(true);
    // Tied to the tree as its context object, so the connection ends with the tree. Without the
    // test of filling_, the rebuild in fillrows would select a row, which would call refresh and
    // rebuild the list again.
    QObject::connect(l, &QTreeWidget::currentItemChanged, l, [this, l](QTreeWidgetItem* item, QTreeWidgetItem*) {
      if (!filling_ && item != nullptr) OnSelectRow(l->indexOfTopLevelItem(item));
    });
  }
  // Loads the text that SetText may have stored before there was a window.
  editor_.SetText(doc_, text_);
  refresh();
  return true;
}

void CFileWinSymbolDlg::SetText(zdoc_tag* doc, const std::string& text) {
  doc_ = doc;
  text_ = text;
  if (!exists()) return;
  editor_.SetText(doc, text);
  refresh();
}

// Rebuilds the whole list from the editor, so row numbers in the tree and in the editor always
// agree; OnSelectRow passes them on unchanged. The tree owns the items, and clear deletes them.
void CFileWinSymbolDlg::fillrows() {
  QTreeWidget* l = list();
  if (l == nullptr) return;
  filling_ = true;
  l->clear();
  const auto& rows = editor_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // The default row has no condition to show, so a fixed text takes its place in the first
    // column.
    const bool last = editor_.IsDefaultRow(static_cast<int>(i));
    l->addTopLevelItem(new QTreeWidgetItem(
        {QString::fromStdString(last ? str(22228) : rows[i].condition), QString::fromStdString(rows[i].file)}));
  }
  const int sel = editor_.Selected();
  // Without a selected row, or with one beyond the list, nothing is marked.
  if (sel >= 0 && sel < l->topLevelItemCount()) {
    l->setCurrentItem(l->topLevelItem(sel));
    l->topLevelItem(sel)->setSelected(true);
  }
  filling_ = false;
}

// Overwrites every field with the editor's values, so text still only in a control is lost unless
// it was passed to the editor first.
void CFileWinSymbolDlg::refresh() {
  if (!exists()) return;
  const int mode = editor_.Mode();
  checkdlgbutton(kSingleMode, mode == kSymbolSingle ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kLibraryMode, mode == kSymbolLibrary ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kConditionalMode, mode == kSymbolConditional ? qb::kChecked : qb::kUnchecked);
  setdlgitemtext(kSingleFile, editor_.SingleFile());
  setdlgitemtext(kLibrary, editor_.Library());
  const bool single = mode == kSymbolSingle, library = mode == kSymbolLibrary, cond = mode == kSymbolConditional;
  enable(kSingleFile, single);
  enable(kSingleBrowse, single);
  for (uint32_t id : {kLibrary, kLibraryOpen, kLibraryClose}) enable(id, library);
  for (uint32_t id : {kList, kAddCondition, kGroup}) enable(id, cond);
  fillrows();
  // The row fields follow the selected row: the default row's file can
  // change, its condition never.
  const int sel = editor_.Selected();
  // The row fields are live only in conditional mode with a valid selected row; in any other case
  // they are emptied and disabled, which also covers a list without rows.
  const bool row = cond && sel >= 0 && sel < static_cast<int>(editor_.Rows().size());
  const bool defaultrow = row && editor_.IsDefaultRow(sel);
  for (uint32_t id : {kRowFile, kRowFileLabel, kRowBrowse}) enable(id, row);
  for (uint32_t id : {kCondition, kConditionLabel, kDeleteCondition}) enable(id, row && !defaultrow);
  setdlgitemtext(kRowFile, row ? editor_.Rows()[static_cast<size_t>(sel)].file : std::string());
  setdlgitemtext(kCondition, !row ? std::string() : defaultrow ? str(22228) : editor_.Rows()[static_cast<size_t>(sel)].condition);
}

// Handles the three mode buttons; a button that is neither the single nor the library one counts
// as conditional.
void CFileWinSymbolDlg::OnMode(uint32_t button) {
  // What was typed counts before the mode changes.
  if (editor_.Mode() == kSymbolSingle) editor_.EditSingleFile(getdlgitemtext(kSingleFile));
  if (editor_.Mode() == kSymbolLibrary) editor_.EditLibrary(getdlgitemtext(kLibrary));
  const int mode = button == kSingleMode ? kSymbolSingle : button == kLibraryMode ? kSymbolLibrary : kSymbolConditional;
  editor_.ChooseMode(mode);
  // Also puts the mode buttons and the enabled fields in line with the mode the editor now holds.
  refresh();
}

void CFileWinSymbolDlg::OnSelectRow(int row) {
  editor_.SelectRow(row);
  refresh();
}

// Takes over the text of a field once it is finished, whether typed or put there by a browse
// button.
void CFileWinSymbolDlg::OnEditDone(uint32_t edit) {
  const std::string text = getdlgitemtext(edit);
  switch (edit) {
    case kSingleFile: editor_.EditSingleFile(text); break;
    case kLibrary: editor_.EditLibrary(text); break;
    case kCondition:
      // The default row's condition field holds only the fixed display text, which must not be
      // stored as a real condition.
      if (editor_.Selected() < 0 || editor_.IsDefaultRow(editor_.Selected())) return;
      editor_.EditCondition(text);
      break;
    case kRowFile: editor_.EditRowFile(text); break;
    default: return;
  }
  refresh();
}

void CFileWinSymbolDlg::OnAddCondition() {
  if (QTreeWidget* l = list()) {
    // Before row 0 unless exactly one row is selected.
    const auto picked = l->selectedItems();
    // Takes the row from the list and not from the editor, and has to come before AddCondition,
    // which works from the editor's selected row.
    editor_.SelectRow(picked.size() == 1 ? l->indexOfTopLevelItem(picked[0]) : 0);
  }
  editor_.AddCondition();
  refresh();
}

void CFileWinSymbolDlg::OnDeleteCondition() {
  editor_.DeleteCondition();
  refresh();
}

void CFileWinSymbolDlg::OnBrowseSingle() {
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.filename = editor_.SingleFile();
  call.flags = qb::kFilePathMustExist | qb::kFileHideReadOnly;
  call.filter = str(22297) + "|*.QRD|" + str(9606) + "|" + str(9607) + "|" + str(26929) + "|" + str(26930) + "|" +
                allfiles();
  // Opens the dialog on the kind of file already named; for an empty or unknown name filterindex
  // is not touched.
  const int index = SymbolFileFilterIndex(editor_.SingleFile());
  if (index > 0) call.filterindex = index;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  // Cancelling leaves both the field and the editor unchanged.
  if (!r.ok || r.paths.empty()) return;
  // The chosen name goes through the field, because OnEditDone reads the text back from there; the
  // order of the two calls matters.
  setdlgitemtext(kSingleFile, ResolveOnSearchPath(r.paths[0]));
  OnEditDone(kSingleFile);
}

void CFileWinSymbolDlg::OnBrowseRow() {
  const int sel = editor_.Selected();
  // Without a valid row there is no file to replace, and Rows() must not be read at that position.
  if (sel < 0 || sel >= static_cast<int>(editor_.Rows().size())) return;
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.filename = editor_.Rows()[static_cast<size_t>(sel)].file;
  call.flags = qb::kFilePathMustExist | qb::kFileHideReadOnly;
  call.filter = str(22297) + "|*.QRD|" + allfiles();
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return;
  // Unlike the single file, only the name part goes into the search, so the folder picked in the
  // dialog is not handed on.
  setdlgitemtext(kRowFile, ResolveOnSearchPath(GetFileNamePart(r.paths[0])));
  OnEditDone(kRowFile);
}

bool CFileWinSymbolDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  // An edit is taken over when it loses the focus, not at each key, so a change sends no command
  // for half a name.
  if (code == qb::kNotifyEditKillFocus) {
    if (id == kSingleFile || id == kLibrary || id == kCondition || id == kRowFile) {
      OnEditDone(id);
      return true;
    }
  }
  if (code == qb::kNotifyButtonClicked) {
    switch (id) {
      case kSingleMode:
      case kLibraryMode:
      case kConditionalMode: OnMode(id); return true;
      case kAddCondition: OnAddCondition(); return true;
      case kDeleteCondition: OnDeleteCondition(); return true;
      case kSingleBrowse: OnBrowseSingle(); return true;
      case kRowBrowse: OnBrowseRow(); return true;
      default: break;
    }
  }
  // Reached by any notice not handled above, including clicks on other buttons and other edits
  // losing the focus.
  return CCtrlGroupDlg::oncommand(wparam, lparam);
}
