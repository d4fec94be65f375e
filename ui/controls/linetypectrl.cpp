/*
 * Fills and searches a list of rule types and reads the user's choice back, on top of whatever
 * window supplies the list primitives. FillTypes gathers names and numbers from several sources,
 * and AddEntryByName turns one into a row unless it is already there. Rows hold bare pointers to
 * entries that entries_ owns, so entries change through SetEntry, ForgetEntry and ResetEntries.
 * style_ is a copied plotting style, taken before the first entry made by name and again on a
 * style change. A choice made in the dialog refills the list, so an index taken before that no
 * longer holds.
 */
#include "ui/controls/linetypectrl.h"

#include <algorithm>
#include <cstring>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/eventregistry.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "core/lang/message.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/plotstyles.h"
#include "iface/selectionrecords.h"
#include "platform/base/resources.h"
#include "ui/common/util/ruletypelist.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"
#include "ui/dialogs/setlinetypedlg.h"
#include "ui/props/specialrules.h"

void CTextRowIndex::Clear() {
  texts_.clear();
  rows_.clear();
}

// Inserting X at 0 into A, A gives X, A, A: at k = 2 A's first is 0, not 1, and stays; at k = 1 it
// is 0 and becomes 1. Walking downwards would set it to 1 and then, at k = 2, wrongly to 2. A row
// outside 0 to Rows() is ignored.
void CTextRowIndex::Insert(int row, std::string text) {
  if (row < 0 || row > Rows()) return;
  Node& node = *texts_.try_emplace(std::move(text)).first;
  rows_.insert(rows_.begin() + row, &node);
  // A text whose first row moved down is met just below where it was;
  // walking upwards meets each text's old first row before any other.
  for (int k = Rows() - 1; k > row; --k)
    if (Slot& slot = rows_[k]->second; slot.first == k - 1) slot.first = k;
  // A new text still has first -1 here; a known one may start below row, as the loop has already
  // moved it, and the new row then becomes its first.
  Slot& slot = node.second;
  ++slot.count;
  if (slot.first < 0 || slot.first > row) slot.first = row;
}

// The mirror of Insert, so this walk goes downwards: a first row that was k + 1 is now k. The
// removed text's own first row is never changed by it, since that is at or above row.
void CTextRowIndex::Remove(int row) {
  if (row < 0 || row >= Rows()) return;
  Node* node = rows_[row];
  rows_.erase(rows_.begin() + row);
  for (int k = row; k < Rows(); ++k)
    if (Slot& slot = rows_[k]->second; slot.first == k + 1) slot.first = k;
  Slot& slot = node->second;
  // The node is gone after the erase, so nothing may read slot or node past this block.
  if (--slot.count == 0) {
    texts_.erase(texts_.find(node->first));
    return;
  }
  // The text lives on and has lost its first row, so its next one is sought from row down.
  // Comparing node pointers is enough, because each text has a single node.
  if (slot.first != row) return;
  for (int k = row; k < Rows(); ++k)
    if (rows_[k] == node) {
      slot.first = k;
      return;
    }
}

// Removing first leaves row at most equal to Rows(), which Insert still accepts, so the last row
// can be replaced too.
void CTextRowIndex::Replace(int row, std::string text) {
  if (row < 0 || row >= Rows() || rows_[row]->first == text) return;
  Remove(row);
  Insert(row, std::move(text));
}

int CTextRowIndex::First(const std::string& text) const {
  const auto it = texts_.find(text);
  return it != texts_.end() ? it->second.first : -1;
}

std::string RuleTypeListName(CKMView* view, int type) {
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  zview_tag* zview = view != nullptr ? view->GetZView() : nullptr;
  const std::string name = GetRuleTypeName(doc, zview, type);
  clearmsg();
  return UsedTypeListText(type, name);
}

// The handler captures this, so the subscription is held by the object itself and ends with it; a
// copy of the list would leave the handler pointing at the wrong one, which is why copying is
// deleted.
CLineTypeCtrl::CLineTypeCtrl()
    : stylesubscriber_(MakeEventSubscriber(kPlottingStyleChangedEvent, [this](intptr_t) { OnPlottingStyleChanged(); })) {}

// Defined here because the header only declares BasicEventSubscriber, and the unique_ptr needs the
// full type to delete it.
CLineTypeCtrl::~CLineTypeCtrl() = default;

void CLineTypeCtrl::takestyle(CTableData* style) {
  style_.clear();
  // A null style leaves the flag false, so the next FetchPlottingStyle tries again.
  stylefetched_ = style != nullptr;
  if (style == nullptr) return;
  for (CDefault* child : style->Children())
    if (auto* lt = dynamic_cast<CPlottingStyleLineType*>(child)) {
      // The first row of a type holds, as in the pen maps.
      style_.emplace(lt->GetInt("LineTypeID"), StyleLook{lt->GetInt("PenNum"), lt->GetInt("PenWidth"),
                                                          lt->GetInt("StyleNum")});
    }
}

namespace {

CTableData* currentstyle() {
  CPlottingStyleTable* table = GetPlottingStyleTable();
  return table != nullptr ? table->FindStyle(table->GetCurrentStyleName()) : nullptr;
}

CDesDoc* designof(CKMView* view) { return view != nullptr ? dynamic_cast<CDesDoc*>(view->GetDocument()) : nullptr; }

// The text the other rule types' dialog chose, and its pointage; false on
// Cancel or without a choice.
bool runotherdialog(CKMView* view, std::string* text, int* pointage) {
  CSetLineTypeDlg dialog(view);
  if (dialog.domodal(nullptr) != qb::kAnswerOk) return false;
  *text = dialog.Text();
  *pointage = dialog.Pointage();
  return !text->empty();
}

}  // namespace

void CLineTypeCtrl::FetchPlottingStyle() {
  if (!stylefetched_) takestyle(currentstyle());
}

// Unlike FetchPlottingStyle this reads the style even when one is already held. The copy has to be
// replaced before ApplyPlottingStyle, or the entries would be restyled from the old one.
void CLineTypeCtrl::OnPlottingStyleChanged() {
  takestyle(currentstyle());
  ApplyPlottingStyle();
}

void CLineTypeCtrl::ApplyStyleTo(CLineTypeEntry& entry) const {
  // "其它..." and rules by their name have no rule type of a style.
  if (entry.linetype < 0 || entry.linetype >= kNamed) return;
  const auto it = style_.find(entry.linetype);
  if (it == style_.end()) return;
  entry.pen = it->second.pen;
  entry.penwidth = it->second.width;
  entry.style = it->second.pattern;
}

// Every entry is restyled even after a change was found; only pen, width and pattern count as a
// change, as ApplyStyleTo touches nothing else.
bool CLineTypeCtrl::RestyleEntries() {
  bool changed = false;
  for (int k = 0; k < GetCount(); ++k)
    if (CLineTypeEntry* entry = GetItemPointer(k)) {
      const CLineTypeEntry before = *entry;
      ApplyStyleTo(*entry);
      changed = changed || before.pen != entry->pen || before.penwidth != entry->penwidth || before.style != entry->style;
    }
  return changed;
}

std::unique_ptr<CLineTypeEntry> CLineTypeCtrl::NewEntry(const std::string& name, int type) {
  // New entries: colour 1, pointage 4, the plain pattern.
  auto entry = std::make_unique<CLineTypeEntry>(type, name);
  entry->pen = 1;
  entry->penwidth = 4;
  entry->style = 0;
  return entry;
}

void CLineTypeCtrl::DecodeEntry(const CLineTypeEntry* entry, int* type, int* pointage) {
  if (type != nullptr) *type = entry != nullptr ? entry->linetype : -1;
  if (pointage != nullptr) *pointage = entry != nullptr ? entry->penwidth : 2;
}

// The old entry goes first, then the new one gets the style's look while it is still held here.
// The bare pointer is taken before the move, which empties the unique_ptr. With an index outside
// the list the entry is simply destroyed.
void CLineTypeCtrl::SetEntry(int index, std::unique_ptr<CLineTypeEntry> entry) {
  if (index < 0 || index >= GetCount()) return;
  ForgetEntry(index);
  if (entry != nullptr) ApplyStyleTo(*entry);
  CLineTypeEntry* kept = entry.get();
  entries_.push_back(std::move(entry));
  SetItemPointer(index, kept);
}

void CLineTypeCtrl::ForgetEntry(int index) {
  CLineTypeEntry* old = index >= 0 && index < GetCount() ? GetItemPointer(index) : nullptr;
  if (old == nullptr) return;
  // The item lets go of the pointer before the erase frees the entry, so the list never points at
  // a dead one.
  SetItemPointer(index, nullptr);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [old](const std::unique_ptr<CLineTypeEntry>& e) { return e.get() == old; }),
                 entries_.end());
}

// The rows go before the entries they point at, for the same reason as in ForgetEntry.
void CLineTypeCtrl::ResetEntries() {
  ResetList();
  entries_.clear();
}

void CLineTypeCtrl::MakeEntry(int index, const std::string& name, int type) { SetEntry(index, NewEntry(name, type)); }

// The entry is tied to the index AddString returns, not to the last row, so a window may place the
// text elsewhere; a negative index adds no entry.
int CLineTypeCtrl::AddWithEntry(const std::string& text, int type, const std::string& name) {
  const int at = AddString(text);
  if (at >= 0) SetEntry(at, NewEntry(name, type));
  return at;
}

const CLineTypeEntry* CLineTypeCtrl::EntryAt(int index) const {
  return index >= 0 && index < GetCount() ? GetItemPointer(index) : nullptr;
}

// The result -1 has two meanings: no entry, or the closing entry, whose type kMore is also -1.
// MoreIndex therefore looks at the entry itself.
int CLineTypeCtrl::TypeAt(int index) const {
  const CLineTypeEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->linetype : -1;
}

// Searched from the end, where a filled list has its closing entry, so the first step normally
// finds it.
int CLineTypeCtrl::MoreIndex() const {
  for (int k = GetCount() - 1; k >= 0; --k)
    if (const CLineTypeEntry* e = EntryAt(k); e != nullptr && e->linetype == kMore) return k;
  return -1;
}

int CLineTypeCtrl::InsertBeforeMore(const std::string& text, int type) {
  const int more = MoreIndex();
  const int at = more >= 0 ? InsertString(more, text) : AddString(text);
  if (at >= 0) SetEntry(at, NewEntry(text, type));
  return at;
}

int CLineTypeCtrl::FindItemText(const std::string& text) const {
  for (int k = 0; k < GetCount(); ++k)
    if (GetText(k) == text) return k;
  return -1;
}

// A rule may bear the same text as the closing entry; when the first match is that entry, the
// search goes on below it.
int CLineTypeCtrl::FindText(const std::string& text) const {
  const int first = FindItemText(text);
  if (first < 0 || TypeAt(first) != kMore) return first;
  for (int k = first + 1; k < GetCount(); ++k)
    if (TypeAt(k) != kMore && GetText(k) == text) return k;
  return -1;
}

// For a number the loop does not stop at a match, so the last of several entries of that type
// wins. A text search may return the closing entry, which FindText would pass over.
bool CLineTypeCtrl::FindEntry(const std::string& name, int* index) const {
  int found = -1;
  int number = 0;
  if (ParseIntAtLeast(name, 0, number)) {
    for (int k = 0; k < GetCount(); ++k)
      if (const CLineTypeEntry* e = EntryAt(k); e != nullptr && e->linetype == number) found = k;
  } else {
    found = FindItemText(name);
  }
  if (index != nullptr) *index = found;
  return found >= 0;
}

// With "12" and no entry of type 12, the type's display name is sought next, and a row already
// showing it is returned. Otherwise a row of type 12 is added, whatever type was passed.
int CLineTypeCtrl::AddEntryByName(CKMView* view, const std::string& given, CDefaultContainer* table, bool checktable,
                                  int type) {
  FetchPlottingStyle();
  int at = -1;
  if (FindEntry(given, &at)) return at;
  std::string name = given;
  int number = 0;
  if (ParseIntAtLeast(given, 0, number)) {
    // A number stands for its rule type, listed by its display name.
    zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
    name = GetRuleTypeName(doc, view != nullptr ? view->GetZView() : nullptr, number);
    clearmsg();
    if (!name.empty() && FindEntry(name, &at)) return at;
    name = UsedTypeListText(number, name);
    type = number;
  } else if (checktable && table != nullptr) {
    // A name the table knows becomes kNamed. An unknown one passed with type 5 is listed as type
    // 5, but passed with kNamed it is refused with -1.
    SpecialRuleMatch rule;
    const bool known = FindSpecialRule(table, given, view, &rule);
    clearmsg();
    if (known) type = kNamed;
    else if (type == kNamed) return -1;
  } else {
    // With no table to ask, the passed type is dropped and the entry counts as named.
    type = kNamed;
  }
  return AddWithEntry(name, type, name);
}

// The order of the sources decides the order of the rows, since a later source finds an earlier
// row and adds nothing. Without a document only the closing entry is added here.
void CLineTypeCtrl::FillTypes(CKMView* view) {
  ResetEntries();
  zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  zview_tag* zview = view != nullptr ? view->GetZView() : nullptr;
  CMainFrame* frame = CMainFrame::Get();
  CDefaultContainer* table = frame != nullptr ? frame->GetSpecialRuleTable() : nullptr;
  if (doc != nullptr) {
    // The user's default set: numbers and the names the catalogue knows.
    CDefLineTypeSet set(nullptr, "");
    // A failed load is reported, and the fill goes on with whatever the set holds.
    if (set.Load(kDefaultsSystemThenUser, 1) != 0)
      if (CMessageHandler* handler = view->GetMessageHandler(true))
        handler->ShowMessage(DefaultsErrorText(), kMessageError, view->GetHwnd());
    if (CCADDefault* names = set.At<CCADDefault>(0))
      for (const std::string& name : names->List())
        if (!name.empty()) AddEntryByName(view, name, table, true, kNamed);
    clearmsg();
    // The types the document's layers use, 99 never.
    auto attrs = std::make_unique<zattrsrecord>();
    // A zero count makes the loop below do nothing should the query fill in nothing.
    std::memset(attrs.get(), 0, sizeof *attrs);
    igetattrsused(doc, zview, nullptr, kAttrsTypes, attrs.get(), nullptr);
    clearmsg();
    std::vector<int> met;
    for (int k = 0; k < attrs->count && k < kAttrsUsedTypes; ++k) {
      const int type = attrs->types[k];
      if (!ListsUsedType(type)) continue;
      // Remembered so that the design's recent types below skip those the layers already brought
      // in.
      met.push_back(type);
      const std::string name = UsedTypeListText(type, GetRuleTypeName(attrs->documents[k], zview, type));
      clearmsg();
      AddEntryByName(view, name, table, true, type);
    }
    // A design's own recent types by their names, then the rules it named
    // lately.
    if (auto* design = dynamic_cast<CDesDoc*>(view->GetDocument())) {
      for (int16_t type : design->UsedRuleTypes()) {
        if (std::find(met.begin(), met.end(), type) != met.end()) continue;
        const std::string name = GetRuleTypeName(doc, zview, type);
        clearmsg();
        if (!name.empty()) AddEntryByName(view, name, table, true, type);
      }
      for (const std::string& name : design->RecentRuleNames())
        if (!name.empty()) AddEntryByName(view, name, nullptr, false, kNamed);
    }
  }
  // Chosen before the closing entry is added, so that entry cannot be picked as the current type.
  SelectCurrentType(view);
  const std::string more(qb::res::string(24038));
  AddWithEntry(more, kMore, more);
  SizeDropDown();
}

// Noting a text does not add a row: the result stays -1 until the list has been filled again.
int CLineTypeCtrl::FindOrNoteType(CKMView* view, int pointage, const std::string& text, bool setpointage) {
  if (setpointage) SetDefaultPointage(view, pointage);
  int index = -1;
  if (!FindEntry(text, &index))
    if (CDesDoc* design = designof(view)) design->NoteRecentRuleName(text);
  return index;
}

// pointage is set to -1 first, so each early return leaves it defined. Unlike GetSelectedType this
// never inserts a missing choice, and it ends by telling RememberSelection.
int CLineTypeCtrl::MakeSelectionDefault(CKMView* view, bool allowdialog, int* pointage) {
  if (pointage != nullptr) *pointage = -1;
  int index = GetCurSel();
  if (index < 0) return index;
  if (TypeAt(index) == kMore && allowdialog) {
    std::string text;
    int chosen = -1;
    if (!runotherdialog(view, &text, &chosen)) return -1;
    if (pointage != nullptr) *pointage = chosen;
    FindOrNoteType(view, chosen, text, false);
    // The refill lets the name just noted appear and makes the old index stale, hence the new
    // search.
    AttachView(view);
    // Sought in the list as filled now: by the text, else by the name the
    // list shows for it.
    if (!FindEntry(text, &index)) {
      // A choice such as "12" can be listed under its display name by an entry of another type,
      // which the search by number misses.
      int number = 0;
      const std::string shown = ParseIntAtLeast(text, 0, number) ? RuleTypeListName(view, number) : text;
      index = FindText(shown);
      if (index < 0) return index;
    }
    SetCurSel(index);
  }
  RememberSelection(view, index);
  return index;
}

// Reads the choice without remembering it. An ordinary entry of type 5 with pointage 4 gives type
// 5 and pointage -1, while a named one gives 65535 and 4; a choice from the dialog always gives
// the dialog's pointage.
int CLineTypeCtrl::GetSelectedType(CKMView* view, bool allowdialog, int* pointage, int* type) {
  if (pointage != nullptr) *pointage = -1;
  if (type != nullptr) *type = -1;
  int index = GetCurSel();
  if (index < 0) return index;
  if (TypeAt(index) == kMore && allowdialog) {
    std::string text;
    int chosen = -1;
    if (!runotherdialog(view, &text, &chosen)) return -1;
    if (pointage != nullptr) *pointage = chosen;
    // A choice the list lacks is kept with the design's recent rule names,
    // so that the list filled again offers it.
    FindOrNoteType(view, chosen, text, false);
    AttachView(view);
    // Called a second time for its index, as the refill has replaced the rows the first call
    // searched.
    index = FindOrNoteType(view, chosen, text, false);
    if (index < 0) {
      // Without a design to keep it the choice joins the list here.
      int number = 0;
      index = ParseIntAtLeast(text, 0, number) ? InsertBeforeMore(RuleTypeListName(view, number), number)
                                               : InsertBeforeMore(text, kNamed);
    }
    if (index < 0) return -1;
    SetCurSel(index);
    int decoded = -1;
    DecodeEntry(EntryAt(index), &decoded, nullptr);
    if (type != nullptr) *type = decoded;
    return index;
  }
  int decoded = -1, carried = -1;
  DecodeEntry(EntryAt(index), &decoded, &carried);
  if (type != nullptr) *type = decoded;
  // Only a named entry reports its pointage.
  if (pointage != nullptr && decoded >= kNamed) *pointage = carried;
  return index;
}
