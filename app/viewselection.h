// The view selection: the items a view has selected, kept as the core's
// selection record, with what undo, redo and the commands need of it: its
// text, selection from texts, clearing with or without a redraw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/selitems.h"

class CCadView;
class CKMPlotHint;
class CKMView;
struct zundosel;

// Selection kinds below this one select items (above: sections, one-ups).
constexpr int kItemSelectionKinds = 51;
constexpr int kLayoutSelectionKind = 20;
// A selection text kept with an undo step is shorter than this.
constexpr size_t kSelectionTextLimit = 3800;

class CViewSelection {
 public:
  CViewSelection() = default;
  ~CViewSelection();
  CViewSelection(const CViewSelection&) = delete;
  CViewSelection& operator=(const CViewSelection&) = delete;

  void SetOwner(CCadView* owner) { owner_ = owner; }
  CCadView* Owner() const { return owner_; }
  zselection* Record() { return &selection_; }

  // What kind of thing is selected (the selection level) and how many
  // groups (0 when nothing is).
  int Kind() const { return selection_.mode; }
  void SetKind(int kind) { selection_.mode = kind; }
  int count = 0;
  int filter = 0;

  bool IsEmpty() const { return selection_.refs == nullptr; }
  // Deselects everything; with redraw the highlight goes at once.
  void Clear(bool redraw);
  // Clears into the hint (the caller draws it).
  void ClearInto(CKMPlotHint* hint);
  // Adds the items the text names; an empty text ends a run of additions
  // (with redraw the views are brought up to date).
  void SelectByText(const std::string& text, bool redraw);
  // The items the last command made.
  void SelectLastItemRef(bool redraw);
  // The selection as item references for a command line; 4 when it is too
  // long to be built whole (text then empty), else 0.
  int GetText(std::string* text);
  // The selection as texts for an undo step, whole groups each under the
  // step's limit.
  std::vector<std::string> GetTexts();

  // Rectangle and point picking, and drawing the highlight, belong to the
  // selection tools ("NOTIMP").
  bool SelectInRect(float x1, float y1, float x2, float y2, bool redraw);
  bool SelectAtPoint(float x, float y, float tolerance, bool redraw);
  void PaintHighlight();

 private:
  void Recount();
  CCadView* owner_ = nullptr;
  zselection selection_{};
};

// A view's selection recorded as texts, to be given back one by one.
class CSelCommand {
 public:
  explicit CSelCommand(CCadView* view);
  size_t Count() const { return texts_.size(); }
  const std::string& Text(size_t index) const { return texts_[index]; }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// Runs a command on every group of the view's selection ("cha " group
// command) through its geometry manager, inside an undo step (opened
// here with beginundo, closed with endundo) that keeps the selection.
// 1 when every group ran, 0 when one failed (the rest not run), -1 when
// the selection is too long to be written.
int RunOnSelection(CKMView* view, const std::string& command, const std::string& filter, bool refresh,
                   bool endundo, bool beginundo);

// The complete "(" ... ")" groups of a selection text, in order.
std::vector<std::string> SelectionGroups(const std::string& text);
// The texts of a selection kept with an undo or redo step, in order.
std::vector<std::string> GetTextItemStrings(const zundosel* list);
// Splits a selection text into its "(" ... ")" groups, packed into texts
// under the limit; a group cut short at the end is left out.
std::vector<std::string> SplitSelectionText(const std::string& text, size_t limit = kSelectionTextLimit);
// Whether the view's selection text cannot be built.
bool IsSelectionTooLong(CCadView* view);
