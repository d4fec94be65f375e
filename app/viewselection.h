// The view selection: the items a view has selected, kept as the core's
// selection record, with what undo, redo and the commands need of it: its
// text, selection from texts, clearing with or without a redraw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/worldtypes.h"
#include "core/model/selitems.h"

class CCadView;
class CGWnd;
struct zitem;
namespace qb {
class DeviceContext;
}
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
  // Exactly one item: one section's reference naming one item number. Looks
  // at the first nodes only, however long the selection.
  bool HoldsOneItem() const;
  // Deselects everything, with the content flags and, for a selection of
  // items, the extended-selection marks; with redraw the highlight goes at
  // once.
  void Clear(bool redraw);
  // Clears into the hint (the caller draws it).
  void ClearInto(CKMPlotHint* hint);
  // Adds the items the text names; an empty text ends a run of additions
  // (with redraw the views are brought up to date).
  void SelectByText(const std::string& text, bool redraw);
  // The items the last command made.
  void SelectLastItemRef(bool redraw);
  // The one-up pasted last, the views brought up to date; the core's
  // answer (2: the sheet holds as many as it may), 0 when unbound.
  int SelectLastPaste();
  // The selection as item references for a command line; 4 when it is too
  // long to be built whole (text then empty), else 0. While the tool
  // manager's copy mode is on, every item is named on its own (at most
  // 1,600 characters).
  int GetText(std::string* text);
  // The selection's references by sections, whatever the copy mode; 4 when
  // too long (text then empty), else 0.
  int GetWholeText(std::string* text);
  // The selection as texts for an undo step, whole groups each under the
  // step's limit.
  std::vector<std::string> GetTexts();

  // The selected items of one kind and rule filter as references, at
  // most 1,600 characters (the core's item-text form).
  std::string GetItemText(int kind, int filter);
  // The selection in the core's plain text form, at most 1,600 characters.
  std::string GetPlainText();
  // Copies of the selected items as a core list the caller frees
  // (idelitemlist); null when nothing is selected or there is no view.
  zitem* GetItems();
  // The union of the selected items' extents; all zero when none.
  CFRect GetExtent();
  // Adds the items a reference text names (nothing redrawn); an empty text
  // ends a run of additions: the hints of the whole selection, its marks,
  // one redraw when no hint was given, and the content flags.
  void AddFromText(const std::string& text, CKMPlotHint* hint);
  // The same, and the content flags follow every addition.
  void AddRefText(const std::string& text, CKMPlotHint* hint);
  // Whether a selected item lies inside a one-up (commands on those are
  // refused).
  bool HasItemsInOneUp() const;
  // Replaces the selection by the items the text names.
  void SetFromText(const std::string& text, CKMPlotHint* hint);
  // Picks at a world point (kinds: the 13 item-kind flags, null the
  // view's own) and answers the core's result; 4 (cut short) is told in a
  // message box. With redraw the change is drawn at once.
  int SelectAtPoint(float x, float y, float tolerance, int pickmode = 0, int picktype = 0,
                    const uint8_t* kinds = nullptr, int extra = 0, bool redraw = true);
  int SelectInWindow(float x1, float y1, float x2, float y2, zitem* lasso = nullptr, int pickmode = 0,
                     int picktype = 0, int inside = 0, const uint8_t* kinds = nullptr, int extra = 0,
                     bool redraw = true);
  bool SelectInRect(float x1, float y1, float x2, float y2, bool redraw) {
    return SelectInWindow(x1, y1, x2, y2, nullptr, 0, 0, 0, nullptr, 0, redraw) != 0;
  }
  // The last item the core made, selected.
  void SelectLastItem(bool redraw);
  // The selected items drawn into the window's context.
  void Paint(CGWnd* window, qb::DeviceContext* dc);
  void PaintHighlight(CGWnd* window, qb::DeviceContext* dc) { Paint(window, dc); }
  // What the selection holds, from the core's count of its items.
  void UpdateContentFlags();
  bool HasDimensions() const { return hasdimensions_ != 0; }
  bool HasText() const { return hastext_ != 0; }
  bool HasSpecialRules() const { return hasspecialrules_ != 0; }
  bool IsSingleGroup() const { return issinglegroup_ != 0; }
  void SetHasDimensions(int v) { hasdimensions_ = static_cast<uint8_t>(v & 0xFF); }
  void SetHasText(int v) { hastext_ = static_cast<uint8_t>(v & 0xFF); }
  void SetHasSpecialRules(int v) { hasspecialrules_ = static_cast<uint8_t>(v & 0xFF); }
  void SetIsSingleGroup(int v) { issinglegroup_ = static_cast<uint8_t>(v & 0xFF); }

 private:
  void Recount();
  // The selection's extended marks go with a kind that selects items.
  bool KeepsMarks() const { return selection_.mode < kItemSelectionKinds; }
  void RedrawAfterPick(CKMPlotHint* hint, int result);
  CCadView* owner_ = nullptr;
  zselection selection_{};
  uint8_t hasdimensions_ = 0, hastext_ = 0, hasspecialrules_ = 0, issinglegroup_ = 0;
};

// Runs a command on the lines of the view's selection ("cha " chunk
// command, one per command-sized chunk of its text) through its geometry
// manager, inside an undo step (opened here with beginundo, closed with
// endundo), and selects the changed lines again. 1 when every chunk ran,
// 0 when one failed (the rest not run) or the text could not be built.
int RunOnSelection(CKMView* view, const std::string& command, const std::string& filter, bool refresh,
                   bool endundo, bool beginundo);

// The complete "(" ... ")" groups of a selection text, in order.
std::vector<std::string> SelectionGroups(const std::string& text);
// The texts of a selection kept with an undo or redo step, in order.
std::vector<std::string> GetTextItemStrings(const zundosel* list);
// Splits a selection text into its "(" ... ")" groups, packed into texts
// under the limit; a group cut short at the end is left out.
std::vector<std::string> SplitSelectionText(const std::string& text, size_t limit = kSelectionTextLimit);
// Whether the view's selection does not fit one command line (its text
// longer than the core writes in one).
bool IsSelectionTooLong(CCadView* view);
