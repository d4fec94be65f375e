/*
 * Keeps one snapshot of text and selection beside the edit and takes it just before a change: cut,
 * paste, delete and the first key of a typing run call saveundo, and undo exchanges it with the
 * current state. Messages reach windowproc first; shortcuts, the context menu and accent
 * composition are answered there, and the rest goes on to the base edit. The widget behind may be
 * a QPlainTextEdit or a QLineEdit, so the selection and clipboard steps branch on its type.
 * Selection positions count characters of the Qt text, while text() gives a byte string.
 */
#include "tools/enhtextedit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/menus.h"
#include "platform/qt/messages.h"
#include "tools/textcommands.h"
#include "ui/common/controls/accentedit.h"

namespace {

// These ids must match the items of the menu resource: ShowContextMenu greys items by them and
// switches on the one chosen.
constexpr uint32_t kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 26146, kSelectAll = 57642;
constexpr uint32_t kMenu = 7019;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

void greyitem(std::vector<qb::menuitem>& items, uint32_t id, bool grey) {
  if (qb::menuitem* m = qb::desk::findmenuitem(items, id)) m->enabled = !grey;
}

}  // namespace

bool CEnhTextEdit::Attach(uint32_t id, qb::desk::Window* parent) {
  if (!exists() && !subclassdlgitem(id, parent)) return false;
  if (QWidget* w = widget()) w->setContextMenuPolicy(Qt::NoContextMenu);
  return true;
}

std::string CEnhTextEdit::GetEditText() const {
  // Every line end stands between two lines: a text that ends in a line
  // break has an empty last line, which has no end of its own.
  return text();
}

std::string CEnhTextEdit::GetTextWithNl() const { return TextWithNl(text()); }

void CEnhTextEdit::SetTextWithNl(const std::string& text) {
  std::string out;
  // Only the exact four characters count, and any other brace is copied: "a{nl}b" matches at i =
  // 1, goes on at i = 5 and gives three characters with a line break in the middle.
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 4, "{nl}") == 0) {
      out += '\n';
      i += 4;
    } else {
      out += text[i++];
    }
  }
  settext(out);
}

bool CEnhTextEdit::CheckTextLength(qb::desk::Window* owner, int limit) {
  const std::string t = text();
  if (t.empty()) return false;
  if (TextLengthFits(t, limit)) return true;
  qb::desk::messagebox(owner, res(22823), res(22101), qb::kBoxOk);
  setfocus();
  SetSelection(0, -1);
  return false;
}

bool CheckEditTextLength(qb::desk::Window* parent, qb::desk::Edit* edit, bool shortlimit) {
  // A null edit and an empty text fail without a box, so a false result does not mean that the
  // user was told anything.
  if (edit == nullptr) return false;
  const std::string t = edit->text();
  if (t.empty()) return false;
  if (TextLengthFits(t, shortlimit ? 131 : 3000)) return true;
  qb::desk::messagebox(parent, res(22823), res(22101), qb::kBoxOk);
  edit->setfocus();
  // A multi-line edit is not reached by the edit's own selection call.
  if (auto* p = qobject_cast<QPlainTextEdit*>(edit->widget())) {
    p->selectAll();
    p->ensureCursorVisible();
  } else {
    edit->setsel(0, -1);
  }
  return false;
}

void CEnhTextEdit::GetSelection(int* start, int* end) const {
  int a = 0, b = 0;
  QWidget* w = const_cast<CEnhTextEdit*>(this)->widget();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    const QTextCursor c = p->textCursor();
    a = c.selectionStart();
    b = c.selectionEnd();
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Without a selection QLineEdit's selectionStart() is -1, so the caret stands for both ends.
    if (e->hasSelectedText()) {
      a = e->selectionStart();
      b = a + static_cast<int>(e->selectedText().size());
    } else {
      a = b = e->cursorPosition();
    }
  }
  if (start != nullptr) *start = a;
  if (end != nullptr) *end = b;
}

void CEnhTextEdit::SetSelection(int start, int end) {
  QWidget* w = widget();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    // characterCount() also counts the final paragraph separator: for "abc" it is 4, so the last
    // caret position n is 3. A negative end, as in SetSelection(0, -1), means that position.
    const int n = p->document()->characterCount() - 1;
    if (end < 0 || end > n) end = n;
    if (start < 0) start = 0;
    if (start > n) start = n;
    QTextCursor c(p->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    p->setTextCursor(c);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    const int n = static_cast<int>(e->text().size());
    if (end < 0 || end > n) end = n;
    e->setSelection(start, end - start);
  }
}

void CEnhTextEdit::saveundo(const std::string& text, int start, int end) {
  undotext_ = text;
  undostart_ = start;
  undoend_ = end;
}

void CEnhTextEdit::SwapUndo() {
  // Text and selection are read before settext replaces them; the saved selection is set after it,
  // since SetSelection clamps to the text then in the edit. With "ab" saved and "abc" shown, one
  // call shows "ab" and saves "abc", and the next one turns that round.
  int start = 0, end = 0;
  GetSelection(&start, &end);
  const std::string current = text();
  settext(undotext_);
  SetSelection(undostart_, undoend_);
  saveundo(current, start, end);
}

void CEnhTextEdit::CutWithUndo() {
  int start = 0, end = 0;
  GetSelection(&start, &end);
  saveundo(text(), start, end);
  undoavailable_ = true;
  QWidget* w = widget();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->cut();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->cut();
}

void CEnhTextEdit::PasteWithUndo() {
  int start = 0, end = 0;
  GetSelection(&start, &end);
  saveundo(text(), start, end);
  undoavailable_ = true;
  QWidget* w = widget();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->paste();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->paste();
}

void CEnhTextEdit::DeleteWithUndo() {
  int start = 0, end = 0;
  GetSelection(&start, &end);
  QWidget* w = widget();
  QString all;
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) all = p->toPlainText();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) all = e->text();
  const int n = static_cast<int>(all.size());
  // With the caret at the end of the text there is nothing to delete; returning before saveundo
  // keeps the earlier undo step.
  if (start >= n) return;
  saveundo(text(), start, end);
  if (start == end) {
    end = start + 1;
    // A CR LF (or LF CR) pair is one line break.
    if (end < n && ((all[start] == '\r' && all[end] == '\n') || (all[start] == '\n' && all[end] == '\r'))) ++end;
    SetSelection(start, end);
  }
  undoavailable_ = true;
  // textCursor() returns a copy, but removing through it edits the document they share.
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->textCursor().removeSelectedText();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->del();
}

bool CEnhTextEdit::canpaste() const {
  if (auto* p = qobject_cast<QPlainTextEdit*>(const_cast<CEnhTextEdit*>(this)->widget())) return p->canPaste();
  const QClipboard* c = QApplication::clipboard();
  return c != nullptr && !c->text().isEmpty();
}

bool CEnhTextEdit::ShowContextMenu(qb::winpoint screen, qb::desk::Window* owner) {
  const qb::menubar* resource = qb::res::menu(kMenu);
  if (resource == nullptr || resource->items.empty()) return false;
  // The resource serves every opening of the menu, so the greying is done on a copy.
  std::vector<qb::menuitem> items = resource->items[0].items;
  int start = 0, end = 0;
  GetSelection(&start, &end);
  greyitem(items, kUndo, !undoavailable_);
  for (uint32_t id : {kCut, kCopy, kDelete}) greyitem(items, id, start == end);
  greyitem(items, kPaste, !canpaste());
  const uint32_t chosen = qb::desk::trackpopupmenu(items, qb::kTrackReturnCmd | qb::kTrackNoNotify, screen,
                                                   owner != nullptr ? owner : this);
  QWidget* w = widget();
  switch (chosen) {
    case kUndo: SwapUndo(); break;
    case kCut: CutWithUndo(); break;
    case kCopy:
      if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->copy();
      else if (auto* e = qobject_cast<QLineEdit*>(w)) e->copy();
      break;
    case kPaste: PasteWithUndo(); break;
    case kDelete: DeleteWithUndo(); break;
    case kSelectAll: SetSelection(0, -1); break;
    default: return false;
  }
  return true;
}

intptr_t CEnhTextEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgKeyDown: {
      const bool ctrl = (qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0;
      const bool alt = (qb::desk::getkeystate(qb::kKeyMenu) & qb::kKeyStateDown) != 0;
      // Delete is the edit's own, whatever is held with it: the step can be
      // undone like any other.
      if (wparam == qb::kKeyDelete) {
        DeleteWithUndo();
        return 0;
      }
      // AltGr arrives as Ctrl with Alt on Windows keyboards, so its characters must count as
      // typing, not as shortcuts.
      if (ctrl && !alt) {
        // Ctrl with an accent key arms the accent for the next character;
        // with any other character key it disarms.
        const bool shift = (qb::desk::getkeystate(qb::kKeyShift) & qb::kKeyStateDown) != 0;
        if (KeyCharacter(static_cast<uint32_t>(wparam), shift) != 0)
          accent_ = AccentOfKey(static_cast<uint32_t>(wparam), shift);
        switch (wparam) {
          case 'A': SetSelection(0, -1); return 0;
          case 'C':
            if (auto* p = qobject_cast<QPlainTextEdit*>(widget())) p->copy();
            else if (auto* e = qobject_cast<QLineEdit*>(widget())) e->copy();
            return 0;
          case 'V': PasteWithUndo(); return 0;
          case 'X': CutWithUndo(); return 0;
          case 'Z': SwapUndo(); return 0;
          default: break;
        }
        break;
      }
      if ((wparam >= 32 && wparam <= 126) || wparam == qb::kKeyBack) {
        // A run of typed characters, or of backspaces, is one undo step;
        // typing after a selection or after a click that moved the caret
        // starts a new one.
        const std::string current = text();
        int start = 0, end = 0;
        GetSelection(&start, &end);
        if (wparam == qb::kKeyBack) {
          // The text is still the one before this backspace. With "abcd" in the edit and not in
          // the snapshot, the first backspace at its end saves it; at the next one "abc" is found
          // inside "abcd", so the snapshot stays and one undo restores the whole run.
          if (undotext_.find(current) == std::string::npos) saveundo(current, start, end);
        } else if (start != end || clickmark_ != releasemark_) {
          saveundo(current, start, end);
        }
        undoavailable_ = true;
        // Equal marks mean that no click moved the caret, so further typing joins this step until
        // the next click.
        clickmark_ = releasemark_ = -1;
      }
      break;
    }
    case qb::kMsgChar:
      if (accent_ != 0) {
        // The arming key's own character (Ctrl still down) never shows.
        if ((qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0) return 0;
        if (wparam >= 32) {
          const std::string letter = CombineAccent(accent_, static_cast<uint32_t>(wparam));
          // The accent is used up even when no combination exists; the empty letter then lets the
          // base edit insert the plain character.
          accent_ = 0;
          if (!letter.empty()) {
            replacesel(letter);
            return 0;
          }
        }
      }
      break;
    case qb::kMsgLButtonDown:
      // Read before the base edit moves the caret, and only at the first press, so several clicks
      // compare the original caret with the final one: from 5 to 2 starts a new step, back to 5
      // does not.
      if (clickmark_ == -1) GetSelection(&clickmark_, nullptr);
      break;
    case qb::kMsgLButtonUp: {
      // The base edit must finish the click or drag first, or the mark would hold the old caret.
      const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
      GetSelection(&releasemark_, nullptr);
      return r;
    }
    case qb::kMsgRButtonDown: {
      const qb::winpoint at = clienttoscreen({qb::xparam(lparam), qb::yparam(lparam)});
      if (ShowContextMenu(at, parent())) return 0;
      break;
    }
    default: break;
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}
