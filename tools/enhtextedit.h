// The edit in which design text is typed (text items, dimension texts,
// paragraph texts, line-type labels): a one-step undo of its own that
// swaps with the current text, the Ctrl shortcuts, a context menu of its
// own, accented letters composed as in the accent edits (Ctrl with an
// accent key, then the letter), and the design text's "{nl}" line breaks
// both ways.
#pragma once

#include <string>

#include "platform/qt/controls.h"

class CEnhTextEdit : public qb::desk::Edit {
 public:
  // Takes over a template's edit and puts its own menu in place of the
  // toolkit's.
  bool Attach(uint32_t id, qb::desk::Window* parent);

  // The text with the line ends of all lines but the last kept.
  std::string GetEditText() const;
  // Each line end as "{nl}", none after the last line.
  std::string GetTextWithNl() const;
  void SetTextWithNl(const std::string& text);
  // False for an empty text (silently) and for one over the limit, each
  // line after the first counting two more: then a box on the owner, and
  // the whole text selected in the focused edit.
  bool CheckTextLength(qb::desk::Window* owner, int limit);

  void SwapUndo();
  void CutWithUndo();
  void PasteWithUndo();
  // The selection, or the character at the caret (a CR LF or LF CR pair
  // counting as one), deleted.
  void DeleteWithUndo();
  // The menu at a screen point; true when a command was chosen and run.
  bool ShowContextMenu(qb::winpoint screen, qb::desk::Window* owner);

  void GetSelection(int* start, int* end) const;
  void SetSelection(int start, int end);
  bool UndoAvailable() const { return undoavailable_; }
  const std::string& UndoText() const { return undotext_; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void saveundo(const std::string& text, int start, int end);
  bool canpaste() const;
  std::string undotext_;
  int undostart_ = 0, undoend_ = 0;
  bool undoavailable_ = false;
  // The caret at the first press since the last key, and after the latest
  // release: a click that moved the caret starts a new undo step.
  int clickmark_ = -1, releasemark_ = -1;
  char accent_ = 0;
};

// The same check for a plain multi-line edit: the limit is 131 with the
// short limit, else 3,000.
bool CheckEditTextLength(qb::desk::Window* parent, qb::desk::Edit* edit, bool shortlimit);
