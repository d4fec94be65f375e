/*
 * Keeps a view's selection of drawing items as a linked list of references, each with its item
 * ranges, and changes, reads and paints that list through the core's functions. Changes by text,
 * pick or window go into the one shared record. When a redraw is wanted, the areas to repaint are
 * gathered in a plot hint, the views are updated from it and the hint is then cleared. Text
 * additions come as a run: non-empty strings add, and an empty one ends the run and does the
 * drawing. The free functions at the end cut selection text into command-sized pieces and run
 * commands on a selection.
 */
#include "app/viewselection.h"

#include "iface/pointdrags.h"

#include <algorithm>
#include <cstring>

#include "app/cadview.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/selectionlists.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/undo.h"
#include "iface/selectionqueries.h"
#include "core/func/sizecmds.h"
#include "iface/stdmenus.h"
#include "iface/undo.h"
#include "iface/items.h"
#include "iface/references.h"
#include "iface/selectionrecords.h"
#include "iface/viewpaint.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "platform/base/resources.h"

namespace {

// Selection texts the core writes; longer ones are refused as too long.
constexpr int kSelectionTextBuffer = 65536;
// The item-text and plain forms of a selection are cut at this length.
constexpr int kSelectionItemTextLimit = 1600;

}  // namespace

// The record owns its reference list, so a list still held when the object dies is freed here,
// with no redraw.
CViewSelection::~CViewSelection() {
  if (selection_.refs != nullptr) endselection(&selection_, nullptr);
}

// Counts reference nodes, not items: one reference with three ranges adds 1. The count is stored,
// not computed on reading, so code that changes the list must call this afterwards.
void CViewSelection::Recount() {
  int n = 0;
  for (const zselitemref* r = selection_.refs; r != nullptr; r = r->next) ++n;
  count = n;
}

// True for exactly one reference with one range that names a single number. A range 7 to 7 passes
// and 7 to 8 fails. The last test keeps out a range whose two ends both equal the whole-section
// marker, which would otherwise look like one item.
bool CViewSelection::HoldsOneItem() const {
  const zselitemref* r = selection_.refs;
  if (r == nullptr || r->next != nullptr || r->ranges == nullptr || r->ranges->next != nullptr) return false;
  const zitemrangenode* range = r->ranges;
  return range->from == range->to && range->to != kWholeSectionTo;
}

// Without a view or document there is nothing to repaint, so the list is simply freed. Otherwise
// the core clears it and notes the affected areas in the hint's record. A null hint is allowed and
// means a clear without such notes.
void CViewSelection::ClearInto(CKMPlotHint* hint) {
  count = 0;
  if (selection_.refs == nullptr) return;
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) {
    endselection(&selection_, nullptr);
  } else {
    zplothints* record = hint != nullptr ? hint->GetHintRecord() : nullptr;
    iselect_clear(owner_->GetZDoc(), owner_->GetZView(), &selection_, record);
  }
  count = 0;
}

void CViewSelection::Clear(bool redraw) {
  if (owner_ == nullptr) {
    ClearInto(nullptr);
    return;
  }
  // These flags describe the contents, so they must drop together with the list; a later
  // UpdateContentFlags sets them again.
  SetHasDimensions(0);
  SetHasText(0);
  SetHasSpecialRules(0);
  SetIsSingleGroup(0);
  // The marks shown for a selection of items go with it.
  zdoc_tag* doc = owner_->GetZDoc();
  const bool marks = KeepsMarks() && doc != nullptr;
  if (!redraw) {
    if (marks) idel_extend_sel(doc, owner_->GetZView(), nullptr);
    ClearInto(nullptr);
    return;
  }
  CKMPlotHint hint(owner_);
  ClearInto(&hint);
  // The marks go into the same record that ClearInto just filled, so the one view update below
  // covers both the old highlight and the marks.
  if (marks) idel_extend_sel(doc, owner_->GetZView(), hint.GetHintRecord());
  owner_->UpdateAllViews(&hint);
  hint.ClearHints();
}

// Non-empty text is added and counted but never drawn here, even with redraw set; only the empty
// call that ends the run updates the views. The content flags are not touched.
void CViewSelection::SelectByText(const std::string& text, bool redraw) {
  if (owner_ == nullptr) return;
  if (!text.empty()) {
    iaddselreftext(owner_->GetZDoc(), owner_->GetZView(), &selection_, text.c_str());
    Recount();
    return;
  }
  // The end of a run: the highlight shown for what was added.
  if (redraw) owner_->UpdateAllViews(nullptr);
}

void CViewSelection::SelectLastItemRef(bool redraw) {
  if (owner_ == nullptr) return;
  std::string text(kLastItemRefsSize + 1, '\0');
  // The buffer is longer than the text and padded with zeros. Passing c_str() stops at the first
  // zero, so the padding does not travel along as part of the string.
  if (igetlastitemrefs(owner_->GetZDoc(), text.data()) > 0 && text[0] != '\0') SelectByText(text.c_str(), false);
  SelectByText(std::string(), redraw);
}

int CViewSelection::SelectLastPaste() {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return 0;
  zselsummary summary{};
  const int r = iselectlastoneuppaste(&selection_, &summary);
  clearmsg();
  CKMPlotHint hint(owner_);
  // The hints are worked out from the new selection, so this has to follow the select call above.
  icalchints1(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), &selection_);
  owner_->UpdateAllViews(&hint);
  hint.ClearHints();
  Recount();
  return r;
}

// Returns 0 with the text filled, or with it empty when nothing is selected. A return of 4 leaves
// the text empty, so callers must check the result before taking empty text to mean an empty
// selection.
int CViewSelection::GetText(std::string* text) {
  text->clear();
  if (owner_ == nullptr || IsEmpty()) return 0;
  if ((owner_->GetToolFlag() & 1) == 0) return GetWholeText(text);
  // While the transforms copy, the selection is named item by item, in one
  // command line's length.
  std::string buffer(kSelectionItemTextLimit + 8, '\0');
  const int r = igetselitemtext(owner_->GetZDoc(), owner_->GetZView(), &selection_, 0, 0, kSelectionItemTextLimit,
                                buffer.data(), 1);
  clearmsg();
  if (r == 4) return 4;
  // The zero-filled buffer is cut to what was written: "(1)" in 1,608 bytes becomes a string of
  // length 3.
  buffer.resize(strnlen(buffer.c_str(), buffer.size()));
  *text = buffer;
  return 0;
}

int CViewSelection::GetWholeText(std::string* text) {
  text->clear();
  if (owner_ == nullptr || IsEmpty()) return 0;
  std::string buffer(kSelectionTextBuffer, '\0');
  const int r = igetseltext3(owner_->GetZDoc(), owner_->GetZView(), &selection_, buffer.data(), kSelectionTextBuffer);
  if (r == 4) return 4;
  buffer.resize(strnlen(buffer.c_str(), buffer.size()));
  *text = buffer;
  return 0;
}

std::vector<std::string> CViewSelection::GetTexts() {
  // An undo step keeps the selection as it stands, whatever a tool is
  // doing with it, and may keep more than one command line of it.
  std::string text;
  // The result code is not needed: a refused text stays empty, and an empty text splits into an
  // empty list.
  GetWholeText(&text);
  return SplitSelectionText(text);
}

// Call it with each piece of text, then once with an empty string. Only that last call computes
// hints, adds marks and refreshes the content flags. If the caller supplies a hint, it is filled
// but the views are not updated, so that drawing is left to the caller.
void CViewSelection::AddFromText(const std::string& text, CKMPlotHint* hint) {
  if (owner_ == nullptr) return;
  if (!text.empty()) {
    iaddselreftext(owner_->GetZDoc(), owner_->GetZView(), &selection_, text.c_str());
    Recount();
    return;
  }
  CKMPlotHint local(owner_);
  CKMPlotHint* h = hint != nullptr ? hint : &local;
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  icalchints1(owner_->GetZDoc(), owner_->GetZView(), h->GetHintRecord(), &selection_);
  if (app != nullptr) app->EndWaitCursor();
  if (KeepsMarks()) iadd_extend_sel(owner_->GetZDoc(), owner_->GetZView(), h->GetHintRecord(), &selection_);
  if (hint == nullptr) {
    owner_->UpdateAllViews(&local);
    local.ClearHints();
  }
  Recount();
  UpdateContentFlags();
}

void CViewSelection::AddRefText(const std::string& text, CKMPlotHint* hint) {
  if (owner_ == nullptr) return;
  AddFromText(text, hint);
  // The empty call has already refreshed the flags inside AddFromText, so only the non-empty case
  // needs it here.
  if (!text.empty()) UpdateContentFlags();
}

bool CViewSelection::HasItemsInOneUp() const {
  // Only the low byte of the core's answer counts.
  return selection_.refs != nullptr && (static_cast<int>(ihasinconeupitems(selection_.refs)) & 0xFF) != 0;
}

// Replaces the selection in one call, unlike AddFromText. Empty text is no end-of-run signal here;
// it goes to the core like any other text.
void CViewSelection::SetFromText(const std::string& text, CKMPlotHint* hint) {
  if (owner_ == nullptr) return;
  CKMPlotHint local(owner_);
  CKMPlotHint* h = hint != nullptr ? hint : &local;
  // The old marks must be taken away before the selection changes; the new ones are added to the
  // same hint further down, so one update shows both.
  if (KeepsMarks()) idel_extend_sel(owner_->GetZDoc(), owner_->GetZView(), h->GetHintRecord());
  isetselreftext(owner_->GetZDoc(), owner_->GetZView(), &selection_, text.c_str());
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  icalchints1(owner_->GetZDoc(), owner_->GetZView(), h->GetHintRecord(), &selection_);
  if (app != nullptr) app->EndWaitCursor();
  if (KeepsMarks()) iadd_extend_sel(owner_->GetZDoc(), owner_->GetZView(), h->GetHintRecord(), &selection_);
  if (hint == nullptr) {
    owner_->UpdateAllViews(&local);
    local.ClearHints();
  }
  Recount();
  UpdateContentFlags();
}

// The shared last step of the picking calls. A null hint skips the drawing, yet the count is still
// refreshed and a result of 4 still shows the message. The owner is not tested here, so callers
// must have checked it first.
void CViewSelection::RedrawAfterPick(CKMPlotHint* hint, int result) {
  if (hint != nullptr) {
    if (KeepsMarks()) iadd_extend_sel(owner_->GetZDoc(), owner_->GetZView(), hint->GetHintRecord(), &selection_);
    owner_->UpdateAllViews(hint);
    hint->ClearHints();
  }
  Recount();
  // The core keeps what it could select of a selection too long to hold.
  if (result == 4) ShowAppMessageBox(std::string(qb::res::string(24328)), 0, owner_->GetHwnd());
}

// Returns the core's result code, or 0 without a view or document. With redraw off the core gets
// no hint record, and RedrawAfterPick only counts and reports.
int CViewSelection::SelectAtPoint(float x, float y, float tolerance, int pickmode, int picktype,
                                  const uint8_t* kinds, int extra, bool redraw) {
  (void)extra;
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return 0;
  CKMPlotHint hint(owner_);
  const int r = iselect_item(owner_->GetZDoc(), owner_->GetZView(), kinds, x, y, tolerance, pickmode, picktype,
                             &selection_, redraw ? hint.GetHintRecord() : nullptr, nullptr);
  RedrawAfterPick(redraw ? &hint : nullptr, r);
  return r;
}

int CViewSelection::SelectInWindow(float x1, float y1, float x2, float y2, zitem* lasso, int pickmode, int picktype,
                                   int inside, const uint8_t* kinds, int extra, bool redraw) {
  (void)extra;
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return 0;
  CKMPlotHint hint(owner_);
  const int r = iselect_window(owner_->GetZDoc(), owner_->GetZView(), kinds, x1, y1, x2, y2, lasso, pickmode,
                               picktype, inside, &selection_, redraw ? hint.GetHintRecord() : nullptr, nullptr);
  RedrawAfterPick(redraw ? &hint : nullptr, r);
  return r;
}

// Unlike GetText, the core's result code is not looked at, so the caller gets whatever was
// written, even if it was cut short, and is not told so.
std::string CViewSelection::GetItemText(int kind, int filter) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr || IsEmpty()) return std::string();
  std::string buffer(kSelectionItemTextLimit + 8, '\0');
  igetselitemtext(owner_->GetZDoc(), owner_->GetZView(), &selection_, kind, filter, kSelectionItemTextLimit,
                  buffer.data(), 1);
  clearmsg();
  buffer.resize(strnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

std::string CViewSelection::GetPlainText() {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr || IsEmpty()) return std::string();
  // The core writes at most 1,600 characters into this form.
  std::string buffer(kSelectionItemTextLimit + 8, '\0');
  igetseltext1(owner_->GetZDoc(), owner_->GetZView(), &selection_, buffer.data());
  clearmsg();
  buffer.resize(strnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

// The list is built for the caller, who must free it with idelitemlist, as GetExtent and Paint do.
// Null means there was nothing to fetch.
zitem* CViewSelection::GetItems() {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr || IsEmpty()) return nullptr;
  zitem* items = nullptr;
  igetselitems(owner_->GetZDoc(), owner_->GetZView(), &selection_, &items);
  clearmsg();
  return items;
}

CFRect CViewSelection::GetExtent() {
  zitem* items = GetItems();
  if (items == nullptr) return CFRect();
  zsize_tag all{};
  bool any = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zsize_tag e{};
    iitemextent(i, &e);
    if (!any) {
      // The first item sets the box outright. Items spanning x 5 to 9 and 7 to 12 give 5 to 12;
      // merging them into the zeroed box instead would give 0 to 12.
      all = e;
    } else {
      all.xmin = std::min(all.xmin, e.xmin);
      all.xmax = std::max(all.xmax, e.xmax);
      all.ymin = std::min(all.ymin, e.ymin);
      all.ymax = std::max(all.ymax, e.ymax);
    }
    any = true;
  }
  idelitemlist(&items);
  clearmsg();
  return CFRect(all);
}

void CViewSelection::SelectLastItem(bool redraw) {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  // Redraw is off here so that the views are updated once, by RedrawAfterPick below, and with
  // proper hints.
  SelectLastItemRef(false);
  if (!redraw) return;
  CKMPlotHint hint(owner_);
  icalchints1(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), &selection_);
  RedrawAfterPick(&hint, 0);
}

void CViewSelection::UpdateContentFlags() {
  if (owner_ == nullptr || owner_->GetZDoc() == nullptr) return;
  float value[2] = {};
  int dims = 0, texts = 0, special = 0, groups = 0;
  iisonedimselected(owner_->GetZDoc(), owner_->GetZView(), &selection_, value, &dims, &texts, &special, &groups);
  SetHasDimensions(dims > 0);
  SetHasText(texts > 0);
  SetHasSpecialRules(special > 0);
  // Exactly one group is required, while the other flags need at least one match; two selected
  // groups leave this one off.
  SetIsSingleGroup(groups == 1);
}

void CViewSelection::Paint(CGWnd* window, qb::DeviceContext* dc) {
  if (owner_ == nullptr || window == nullptr || dc == nullptr || IsEmpty() || window->GetZDoc() == nullptr) return;
  qb::dcrect clip{};
  if (dc->getclipbox(&clip) == qb::kRegionNull) return;
  zwnddata_tag* data = window->GetWndData();
  const CCoord origin = window->WorldToDevice(CCoord(0.0f, 0.0f));
  // The order is left, right, top, bottom, not the corner-by-corner order of a usual rectangle.
  const float area[4] = {static_cast<float>(clip.left), static_cast<float>(clip.right), static_cast<float>(clip.top),
                         static_cast<float>(clip.bottom)};
  data->originx = origin.x;
  data->originy = origin.y;
  qb::DeviceContext* saved = data->dc;
  // The window's data is shared, so the given device context is only lent to it for the paint
  // call. The saved one must be put back before returning, or later drawing would go to the wrong
  // context.
  data->dc = dc;
  zitem* items = nullptr;
  igetselitems(window->GetZDoc(), window->GetZView(), &selection_, &items);
  ipaintarea(window->GetZDoc(), window->GetZView(), data, selection_.mode, area, items, nullptr, 1, 0);
  idelitemlist(&items);
  data->dc = saved;
}

// Collects the outermost parenthesised groups and drops text between them. Depth counting keeps
// nested pairs together: "a(1(2))b(3)" gives "(1(2))" and "(3)". A group that never closes ends
// the search, so "(1)(2" gives only "(1)".
std::vector<std::string> SelectionGroups(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('(', i);
    if (open == std::string::npos) break;
    int depth = 0;
    size_t close = std::string::npos;
    for (size_t j = open; j < text.size(); ++j) {
      if (text[j] == '(') ++depth;
      else if (text[j] == ')' && --depth == 0) {
        close = j;
        break;
      }
    }
    if (close == std::string::npos) break;
    out.push_back(text.substr(open, close - open + 1));
    i = close + 1;
  }
  return out;
}

// Packs whole groups in order, joined by a space, into strings always shorter than the limit. With
// limit 10, "(aa)(bb)(c)" first makes "(aa) (bb)", as 4+1+4 is 9; adding "(c)" would make 13, so
// it starts a second string.
std::vector<std::string> SplitSelectionText(const std::string& text, size_t limit) {
  std::vector<std::string> out;
  std::string pack;
  for (const std::string& group : SelectionGroups(text)) {
    // A group no step can hold is left out rather than cut into another.
    if (group.size() >= limit) continue;
    if (!pack.empty() && pack.size() + 1 + group.size() >= limit) {
      out.push_back(pack);
      pack.clear();
    }
    if (!pack.empty()) pack += ' ';
    pack += group;
  }
  if (!pack.empty()) out.push_back(pack);
  return out;
}

// Empty texts and failed copies are skipped, so the result can be shorter than the list and its
// positions need not match the nodes.
std::vector<std::string> GetTextItemStrings(const zundosel* list) {
  std::vector<std::string> out;
  for (const zundosel* s = list; s != nullptr; s = s->next) {
    const int n = longstrlen(s->text);
    if (n <= 0) continue;
    // One extra byte holds the terminating zero during the copy; the resize below takes it off
    // again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    if (copylongtext(s->text, text.data(), n + 1) < 0) continue;
    text.resize(static_cast<size_t>(n));
    out.push_back(text);
  }
  return out;
}

bool IsSelectionTooLong(CCadView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  // The one-command form of the text: the core cuts it at 1,600 characters
  // and answers 4 when it had to, whatever longer form the view keeps.
  CViewSelection copy;
  copy.SetOwner(view);
  copy.SetKind(view->GetViewSelection()->Kind());
  // The items are copied into a separate record, so the view's own selection is not the one handed
  // to the text call. The copy's destructor frees its list.
  icopyselitems(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record()->refs, &copy.Record()->refs);
  std::string buffer(4096, '\0');
  const int r = igetseltext(view->GetZDoc(), view->GetZView(), copy.Record(), buffer.data());
  clearmsg();
  return r == 4;
}

// Returns 0 without a view, otherwise the builder's result. The last three arguments are all bool
// and endundo comes before beginundo, so a swapped pair would compile without complaint.
int RunOnSelection(CKMView* view, const std::string& command, const std::string& filter, bool refresh,
                   bool endundo, bool beginundo) {
  if (view == nullptr) return 0;
  // Chunk by chunk: a selection longer than one command line changes whole.
  CSelCommandBuilder builder;
  return builder.RunOnCurrentSelection(view, command, 1, filter, refresh, endundo, beginundo);
}
