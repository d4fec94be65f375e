/*
 * Runs two modal dialogs and links value edits to the application's shared pads. In the modal
 * keypad, keys and picked variable lines go through one insert routine that also refreshes the
 * displayed value, and OK closes only once the text evaluates. The step function dialog splits an
 * argument list into a variable, limits and values, lets the user edit them as rows, and joins
 * them into a step(...) expression. Its rows are rebuilt from the limits and values after each
 * change, so those two tables are the real state. The last functions bind an edit to the pads and
 * release it again.
 */
#include "ui/param/modalkeypad.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "app/cadview.h"
#include "app/msgboxes.h"
#include "iface/evaluation.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/controls/keypadedit.h"
#include "ui/controls/valueedit.h"
#include "ui/param/padrules.h"

namespace {

// These ids must match the controls of the dialog template. The key ids lie between 2083 and 2113
// except kModalDel, which is why oncommand tests for that one separately.
constexpr uint32_t kModalTemplate = 373;
constexpr uint32_t kModalList = 2114;
constexpr uint32_t kModalEdit = 2082;
constexpr uint32_t kModalValue = 7271;
constexpr uint32_t kModalDel = 2116;
constexpr uint32_t kModalSlash = 2098;
constexpr uint32_t kSysClose = 61587;

// One key with two meanings: n is handed to PadFractionText, while angle becomes the key's
// caption, and so its typed text, when the keypad kind is 1 or 2.
struct fraction {
  uint32_t id;
  int n;
  const char* angle;
};
constexpr std::array<fraction, 6> kModalFractions{{
    {2103, 2, "10"}, {2104, 4, "15"}, {2105, 8, "30"}, {2108, 16, "45"}, {2109, 32, "60"}, {2110, 64, "75"},
}};
// Keys that type their own caption.
constexpr std::array<uint32_t, 16> kModalPlain{
    {2083, 2088, 2093, 2084, 2089, 2094, 2085, 2090, 2095, 2086, 2096, 2099, 2100, 2101, 2106, 2111}};

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Strips spaces and tabs only. For an all-blank string both ends meet at its length, so the result
// is empty.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

void warn(uint32_t textid, qb::windowid owner) {
  ShowMessageBox(str(textid), str(22101), qb::kBoxOk | qb::kBoxIconWarning, owner);
}

}  // namespace

// ---------------------------------------------------------------- modal keypad

CModalKeypadDlg::CModalKeypadDlg(CCadView* view, int condition, std::string start, int keypadkind,
                                 qb::desk::Window* parent)
    : qb::desk::Dialog(kModalTemplate),
      view_(view),
      condition_(condition),
      start_(std::move(start)),
      kind_(static_cast<int16_t>(keypadkind)),
      parent_(parent) {}

int CModalKeypadDlg::DoModal() { return domodal(parent_); }

// Fills the list, widens the dialog to fit it, sets the starting text and relabels the fraction
// keys. The list needs its view or document before Fill, since Fill reads the variables from
// there.
bool CModalKeypadDlg::oninitdialog() {
  list_.subclassdlgitem(kModalList, this);
  edit_.subclassdlgitem(kModalEdit, this);
  for (uint32_t id : {2106u, 2111u, 2101u, 2096u, 2100u, 2099u, 2098u})
    if (Window* key = getdlgitem(id); key != nullptr && key->widget() != nullptr) key->widget()->setFont(CreateKeyFont());
  list_.SetContext(view_);
  // The document is only a substitute for a missing view; with a view present it is not used for
  // the list.
  if (view_ == nullptr && doc_ != nullptr) list_.SetDocument(doc_);
  const int width = list_.Fill();
  const int32_t inside = list_.clientrect().right;
  // Grows the list and the dialog by the same amount so the longest line fits. With a widest line
  // of 260 pixels and 200 inside the list, both become 60 wider. A list already wide enough keeps
  // its size.
  if (width > inside) {
    const int32_t delta = width - inside;
    const qb::winrect r = list_.windowrect();
    // windowrect gives screen coordinates, while the list is placed relative to the dialog, so its
    // corner is converted first.
    const qb::winpoint tl = screentoclient({r.left, r.top});
    list_.movewindow(tl.x, tl.y, (r.right - r.left) + delta, r.bottom - r.top);
    const qb::winrect w = windowrect();
    movewindow(w.left, w.top, clientrect().right + delta, clientrect().bottom);
  }
  if (!start_.empty()) edit_.settext(start_);
  // Changing the caption also changes what the key types, because PressKey reads the caption back
  // for these two kinds. Key 2108, for example, then shows and types 45.
  if (kind_ == 1 || kind_ == 2)
    for (const fraction& f : kModalFractions)
      if (Window* key = getdlgitem(f.id)) key->settext(f.angle);
  updatevalue();
  qb::desk::Dialog::oninitdialog();
  // The focus is placed by hand on the edit; the false result goes with that, by the usual dialog
  // convention.
  edit_.setfocus();
  return false;
}

std::string CModalKeypadDlg::ValueText() const { return getdlgitemtext(kModalValue); }

// Shows 0.0 for an empty text, the formatted length for a valid one and ERR otherwise. Without a
// view or document a non-empty text leaves the display blank.
void CModalKeypadDlg::updatevalue() {
  const std::string text = edit_.text();
  std::string shown;
  if (text.empty()) {
    shown = "0.0";
  } else if (view_ != nullptr) {
    int failed = 0;
    const float value = EvalRealExpr(view_->GetZDoc(), view_->GetZView(), text, &failed);
    shown = failed != 0 ? "ERR" : FormatLengthForUnits(value, -1);
  } else if (doc_ != nullptr) {
    float value = 0.0f;
    // The result reads the other way round from the branch above: ievalreal reports success with a
    // nonzero return, whereas EvalRealExpr reports failure through a nonzero flag. The text is
    // also converted from UTF-8 here before the call.
    shown = ievalreal(doc_, nullptr, qb::fromutf8(text).c_str(), &value) != 0 ? FormatLengthForUnits(value, -1)
                                                                               : "ERR";
  }
  setdlgitemtext(kModalValue, shown);
}

// The single way by which keys and list lines change the edit. With removal set, text is ignored
// and PadRemoveText works out the remaining text and caret from the selection; otherwise text
// replaces the selection.
void CModalKeypadDlg::insert(const std::string& text, bool removal) {
  edit_.setfocus();
  if (removal) {
    int start = -1, end = -1;
    edit_.getsel(&start, &end);
    int caret = -1;
    const std::string left = PadRemoveText(edit_.text(), start, end, &caret);
    // A negative caret means there was nothing to remove, so the edit is left alone. Otherwise the
    // whole text is replaced, and the caret must be put back afterwards for the next key to act at
    // the right place.
    if (caret >= 0) {
      edit_.settext(left);
      edit_.setsel(caret, caret);
    }
  } else {
    edit_.replacesel(text);
  }
  updatevalue();
}

// Tries the delete key, the slash, the fraction keys and the plain keys in that order. Text and
// caret are read before anything is inserted, because the rules for fraction keys depend on what
// is already there. An id in none of the groups, such as 2087, does nothing.
void CModalKeypadDlg::PressKey(uint32_t id) {
  Window* key = getdlgitem(id);
  if (key == nullptr) return;
  const std::string text = edit_.text();
  const int caret = GetCaretCharIndex(&edit_, nullptr);
  if (id == kModalDel) {
    insert(std::string(), true);
    return;
  }
  if (id == kModalSlash) {
    // With no caret index (-1) the key begins a reciprocal and types 1/ ; at any other index it
    // types just the slash.
    insert(caret == -1 ? "1/" : "/", false);
    return;
  }
  for (const fraction& f : kModalFractions) {
    if (f.id != id) continue;
    insert(kind_ == 1 || kind_ == 2 ? PadAppendText(key->text(), text, caret) : PadFractionText(f.n, text, caret),
           false);
    return;
  }
  for (uint32_t plain : kModalPlain)
    if (plain == id) {
      insert(key->text(), false);
      return;
    }
}

// Types the variable's name by the same append rule as the angle keys. A line that yields no name
// is ignored.
void CModalKeypadDlg::PickLine(int line) {
  const std::string name = list_.NameFromLine(line);
  if (name.empty()) return;
  insert(PadAppendText(name, edit_.text(), GetCaretCharIndex(&edit_, nullptr)), false);
}

// Evaluates the text once more and closes only on success; on failure the message appears, the
// edit gets the focus and the dialog stays open. With a view, a nonzero condition_ asks for a
// boolean expression, zero for a real one.
void CModalKeypadDlg::onok() {
  text_ = edit_.text();
  bool ok = false;
  std::string message;
  if (view_ != nullptr) {
    char error[1024] = {};
    const std::string core = qb::fromutf8(text_);
    if (condition_ != 0) {
      int value = 0;
      ok = ievalboolexperr(view_->GetZDoc(), view_->GetZView(), core.c_str(), &value, error) != 0;
    } else {
      float value = 0.0f;
      ok = ievalrealexperr(view_->GetZDoc(), view_->GetZView(), core.c_str(), &value, error) != 0;
    }
    // Ends the buffer by force, so that the conversion below stops inside it even if the message
    // filled all 1024 bytes.
    error[sizeof error - 1] = 0;
    message = qb::toutf8(error);
  } else {
    int failed = 0;
    EvalRealExpr(nullptr, nullptr, text_, &failed);
    ok = failed == 0;
    // This path yields no error text of its own, so the general message, which is also the box's
    // caption, stands in for it.
    message = str(21466);
  }
  if (!ok) {
    ShowMessageBox(message, str(21466), qb::kBoxOk | qb::kBoxIconInformation, handle());
    edit_.setfocus();
    return;
  }
  qb::desk::Dialog::onok();
}

bool CModalKeypadDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  const uint32_t code = qb::hiword(wparam);
  if (id == kModalList) {
    if (code == qb::kNotifyListSelChange) PickLine(list_.getcursel());
    else if (code == qb::kNotifyListDoubleClick) list_.EditLineValue(this);
    return true;
  }
  if (id == kModalEdit) {
    // Typing by hand arrives here, so the shown value follows the keyboard as well as the keys.
    if (code == qb::kNotifyEditChange) updatevalue();
    return true;
  }
  // Every notification from this id range is taken as handled, but only a click presses the key.
  if ((id >= 2083 && id <= 2113) || id == kModalDel) {
    if (code == qb::kNotifyButtonClicked) PressKey(id);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

intptr_t CModalKeypadDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- step function

namespace {
constexpr uint32_t kStepTemplate = 235;
constexpr uint32_t kStepVariable = 1213;
constexpr uint32_t kStepList = 1215;
constexpr uint32_t kStepLimit = 1216;
constexpr uint32_t kStepValue = 1219;
constexpr uint32_t kStepNew = 1217;
constexpr uint32_t kStepDelete = 1218;
constexpr uint32_t kStepLimitLabel = 1777;
constexpr uint32_t kStepValueLabel = 1779;
constexpr uint32_t kStepUpdate = 1739;
constexpr uint32_t kStepCancel = 1740;
constexpr uint32_t kStepPicture = 1214, kStepPictureImage = 317;
}  // namespace

namespace {
// Null when the control is missing or is not a tree widget. Callers test for that, and the limits
// and values are kept up to date without the list.
QTreeWidget* steplist(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(kStepList);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}
}  // namespace

CStepFunDlg::CStepFunDlg(std::string input) : qb::desk::Dialog(kStepTemplate), input_(std::move(input)) {}

void CStepFunDlg::enable(uint32_t id, bool on) {
  if (Window* w = getdlgitem(id)) w->enablewindow(on);
}

// Takes the three fields as they stand, without trimming or checking. Update and onok both call it
// first, so a variable renamed in the dialog is picked up.
void CStepFunDlg::readdata() {
  variable_ = getdlgitemtext(kStepVariable);
  limit_ = getdlgitemtext(kStepLimit);
  value_ = getdlgitemtext(kStepValue);
}

// Expects the arguments without the surrounding step( ). From "x, 1, 10, 2, 20, 3" it takes the
// variable x, the values 1, 2, 3 and the limits 10, 20. Without a comma there is no variable and
// the table starts empty.
bool CStepFunDlg::oninitdialog() {
  const size_t comma = input_.find(',');
  variable_ = comma == std::string::npos ? std::string() : trim(input_.substr(0, comma));
  if (!variable_.empty()) {
    const std::string rest = input_.substr(comma + 1);
    size_t from = 0;
    bool value = true;
    while (true) {
      const size_t next = rest.find(',', from);
      const std::string entry = trim(rest.substr(from, next == std::string::npos ? std::string::npos : next - from));
      // Values and limits take turns, beginning with a value. An empty entry is not stored but
      // still uses up its turn.
      if (!entry.empty()) (value ? values_ : limits_).push_back(entry);
      value = !value;
      if (next == std::string::npos) break;
      from = next + 1;
    }
  }
  qb::desk::Dialog::oninitdialog();
  if (Window* w = getdlgitem(kStepCancel)) w->showwindow(qb::kShowHide);
  if (picture_.subclassdlgitem(kStepPicture, this)) picture_.setimage(kStepPictureImage);
  if (QTreeWidget* t = steplist(this)) {
    t->setColumnCount(2);
    t->setHeaderLabels({QString::fromStdString(str(21823)), QString::fromStdString(str(21824))});
    t->setRootIsDecorated(false);
    // Rows must stay in the order of rows_, as a clicked item's position is used directly as an
    // index; hence no sorting and no clickable headers.
    t->setSortingEnabled(false);
    t->header()->setSectionsClickable(false);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setColumnWidth(0, 150);
    // The list's width in pixels taken once more as dialog units.
    const qb::winrect units = mapdialogrect({0, 0, t->width(), 0});
    t->setColumnWidth(1, std::max(0, static_cast<int>(units.right - units.left) - 100));
    // Every click reports its row, also a second one on the same row.
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this, t](QTreeWidgetItem* item, int) {
      if (item != nullptr) SelectRow(t->indexOfTopLevelItem(item));
    });
  }
  if (!variable_.empty()) {
    refreshlist();
    enable(kStepNew, true);
  }
  setdlgitemtext(kStepVariable, variable_);
  return true;
}

// Rebuilds the rows and the list from limits_ and values_. There is one row more than there are
// limits: x with 10 and 20 gives "if x < 10", "if 10 <= x < 20" and "if x >= 20". With a value but
// no limit, the single row carries a fixed text instead. A row lacking a value is shown blank.
void CStepFunDlg::refreshlist() {
  QTreeWidget* list = steplist(this);
  rows_.clear();
  if (list != nullptr) list->clear();
  if (limits_.empty() && values_.empty()) return;
  for (size_t i = 0; i < limits_.size(); ++i)
    rows_.push_back({i == 0 ? "if " + variable_ + " < " + limits_[i]
                            : "if " + limits_[i - 1] + " <= " + variable_ + " < " + limits_[i],
                     std::string()});
  rows_.push_back({limits_.empty() ? str(21813) : "if " + variable_ + " >= " + limits_.back(), std::string()});
  for (size_t j = 0; j < rows_.size(); ++j)
    if (j < values_.size()) rows_[j].value = values_[j];
  if (list != nullptr) {
    for (const row& r : rows_)
      list->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(r.condition), QString::fromStdString(r.value)}));
    list->clearSelection();
    list->setCurrentItem(nullptr);
  }
  enable(kStepDelete, true);
}

// Prepares the fields for a new entry. The first value needs no limit, so the limit field is
// enabled here, and gets the focus, only when a value exists. The list is disabled meanwhile and
// the selection dropped, so Update inserts rather than replaces.
void CStepFunDlg::NewLimit() {
  enable(kStepValueLabel, true);
  enable(kStepValue, true);
  if (!values_.empty()) {
    enable(kStepLimitLabel, true);
    enable(kStepLimit, true);
  }
  setdlgitemtext(kStepLimit, "");
  setdlgitemtext(kStepValue, "");
  if (Window* w = getdlgitem(values_.empty() ? kStepValue : kStepLimit)) w->setfocus();
  enable(kStepUpdate, true);
  setdlgitemtext(kStepUpdate, str(21826));
  if (Window* w = getdlgitem(kStepCancel)) w->showwindow(qb::kShowNormal);
  editing_ = false;
  enable(kStepNew, false);
  enable(kStepDelete, false);
  enable(kStepList, false);
  selected_ = -1;
}

void CStepFunDlg::CancelEntry() {
  setdlgitemtext(kStepLimit, "");
  setdlgitemtext(kStepValue, "");
  enable(kStepNew, true);
  enable(kStepDelete, true);
  enable(kStepList, true);
}

// Loads a row for editing. Row 0 shows the limit above it, later rows the limit they start from,
// so with 10 and 20 rows 0 and 1 both show 10 and row 2 shows 20. removeentry uses the same
// pairing.
void CStepFunDlg::SelectRow(int r) {
  if (r < 0 || r >= static_cast<int>(rows_.size())) return;
  const int l = r == 0 ? 0 : r - 1;
  setdlgitemtext(kStepLimit, l < static_cast<int>(limits_.size()) ? limits_[l] : std::string());
  setdlgitemtext(kStepValue, r < static_cast<int>(values_.size()) ? values_[r] : std::string());
  if (Window* w = getdlgitem(kStepValue)) w->setfocus();
  setdlgitemtext(kStepUpdate, str(21827));
  if (Window* w = getdlgitem(kStepCancel)) w->showwindow(qb::kShowNormal);
  enable(kStepDelete, true);
  editing_ = true;
  selected_ = r;
  // Unselected again, so that another click on the same row reports it.
  if (QTreeWidget* list = steplist(this)) {
    list->setFocus();
    list->clearSelection();
    list->setCurrentItem(nullptr);
  }
}

// Removes a row's value with the limit SelectRow showed for it, and a neighbour takes over the
// range. From limits 10, 20 and values a, b, c, removing row 1 leaves 20 and a, c, so a now holds
// below 20. Indexes outside a table are ignored.
void CStepFunDlg::removeentry(int r) {
  if (r > 0 && r - 1 < static_cast<int>(limits_.size())) limits_.erase(limits_.begin() + (r - 1));
  else if (r == 0 && !limits_.empty()) limits_.erase(limits_.begin());
  if (r >= 0 && r < static_cast<int>(values_.size())) values_.erase(values_.begin() + r);
}

void CStepFunDlg::DeleteLimit() {
  if (selected_ < 0) {
    warn(21810, handle());
    return;
  }
  removeentry(selected_);
  refreshlist();
  // With the last row gone there is nothing left to edit, so the fields and the button's caption
  // return to the state for a new entry.
  if (limits_.empty() && values_.empty()) {
    editing_ = false;
    setdlgitemtext(kStepLimit, "");
    setdlgitemtext(kStepValue, "");
    enable(kStepUpdate, true);
    setdlgitemtext(kStepUpdate, str(21826));
  }
}

// Evaluates without a design or view, the same way findinsertposition does later, so a limit
// accepted here can also be ordered there. The limit flag only chooses the name shown in the
// message.
bool CStepFunDlg::checknumber(const std::string& text, bool limit) {
  int failed = 0;
  EvalRealExpr(nullptr, nullptr, text, &failed);
  if (failed == 0) return true;
  ShowMessageBox(str(limit ? 21823 : 21824) + " - " + str(21466), str(21466), qb::kBoxOk | qb::kBoxIconInformation,
                 handle());
  return false;
}

// True means that Update still has to insert the entry. False means either that it was refused,
// after a message, or that it was the very first value and has been stored here. A limit is
// demanded only once the table has rows.
bool CStepFunDlg::validateentry() {
  const size_t n = rows_.size();
  if (limit_.empty() && n > 0) {
    warn(1719, handle());
    if (Window* w = getdlgitem(kStepLimit)) w->setfocus();
    return false;
  }
  if (!limit_.empty() && n > 0 && !checknumber(limit_, true)) return false;
  if (value_.empty()) {
    warn(21809, handle());
    if (Window* w = getdlgitem(kStepValue)) w->setfocus();
    return false;
  }
  if (!checknumber(value_, false)) return false;
  if (!values_.empty()) return true;
  // The first value holds everywhere until a limit comes.
  values_.push_back(value_);
  refreshlist();
  return false;
}

// Finds the index of the first limit not below the new one. For limits 10 and 20, 15 gives 1 and
// 25 gives 3; anything at or past the size means append. present compares the texts, not the
// numbers. Both sides are multiplied by 1000, which leaves their order alone.
int CStepFunDlg::findinsertposition(const std::string& limit, bool* present) {
  *present = false;
  if (limits_.empty()) return 0;
  for (const std::string& l : limits_)
    if (l == limit) *present = true;
  int failed = 0;
  const float scaled = EvalRealExpr(nullptr, nullptr, limit, &failed) * 1000.0f;
  for (size_t i = 0; i < limits_.size(); ++i) {
    const float other = EvalRealExpr(nullptr, nullptr, limits_[i], &failed) * 1000.0f;
    if (!(other < scaled)) return static_cast<int>(i);
  }
  return static_cast<int>(limits_.size()) + 1;
}

// Adds the entry, or replaces the selected row by removing it and inserting it afresh, so a
// changed limit moves to its sorted place. A new entry whose limit text already exists changes
// nothing.
void CStepFunDlg::Update() {
  readdata();
  if (variable_.empty()) {
    if (Window* w = getdlgitem(kStepVariable)) w->setfocus();
    return;
  }
  if (validateentry()) {
    int removed = -1;
    if (editing_ && selected_ >= 0) {
      removeentry(selected_);
      removed = selected_;
    }
    bool present = false;
    const int p = findinsertposition(limit_, &present);
    if (!present) {
      if (p >= static_cast<int>(limits_.size())) {
        limits_.push_back(limit_);
        // The first row edited in a table of two: the value left over
        // holds above the limit, so the edited one goes below it.
        if (limits_.size() == 1 && editing_ && removed == 0) values_.insert(values_.begin(), value_);
        else values_.push_back(value_);
      } else {
        limits_.insert(limits_.begin() + p, limit_);
        // A value normally holds from its limit upwards, one place after it: adding 15 to limits
        // 10, 20 with values a, b, c gives a, b, new, c. Before the first limit the value goes in
        // front and holds below it. An edited row 1 is the exception: its limit returns to the
        // front, but its value belongs second.
        size_t at = 0;
        if (p > 0) at = static_cast<size_t>(p) + 1;
        else if (removed == 1 && editing_) at = 1;
        values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(std::min(at, values_.size())), value_);
      }
    } else if (editing_ && p < static_cast<int>(values_.size())) {
      values_[p] = value_;
    }
    refreshlist();
  }
  // NewLimit switched these off; they come back whether or not the entry was accepted.
  enable(kStepNew, true);
  enable(kStepDelete, true);
  enable(kStepList, true);
}

// Joins values and limits in turn, as oninitdialog splits them: x with values 1, 2, 3 and limits
// 10, 20 becomes step(x,1,10,2,20,3). The last comma is overwritten by the closing bracket. An
// empty variable gives an empty result, and the dialog still closes.
void CStepFunDlg::onok() {
  readdata();
  if (variable_.empty()) {
    result_.clear();
    qb::desk::Dialog::onok();
    return;
  }
  std::string r = "step(" + variable_ + ",";
  for (size_t i = 0; i < values_.size(); ++i) {
    r += values_[i] + ",";
    if (i < limits_.size()) r += limits_[i] + ",";
  }
  r.back() = ')';
  result_ = r;
  qb::desk::Dialog::onok();
}

bool CStepFunDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  const uint32_t code = qb::hiword(wparam);
  switch (id) {
    case kStepVariable:
      if (code == qb::kNotifyEditChange) enable(kStepNew, true);
      return true;
    case kStepValue:
      if (code == qb::kNotifyEditChange) {
        enable(kStepLimit, true);
        enable(kStepLimitLabel, true);
      }
      return true;
    case kStepNew:
      if (code == qb::kNotifyButtonClicked) NewLimit();
      return true;
    case kStepDelete:
      if (code == qb::kNotifyButtonClicked) DeleteLimit();
      return true;
    case kStepUpdate:
      if (code == qb::kNotifyButtonClicked) Update();
      return true;
    case kStepCancel:
      if (code == qb::kNotifyButtonClicked) CancelEntry();
      return true;
    default:
      return qb::desk::Dialog::oncommand(wparam, lparam);
  }
}

// The system command equal to kSysClose takes the cancel path and goes no further; all other
// messages reach the base class.
intptr_t CStepFunDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgSysCommand && wparam == kSysClose) {
    oncancel();
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- the value edits' way to the pads

bool ShowApplicationPads(CCadView* view, CDispKeypadEdit* edit, MPadValueOwner* owner) {
  MAppPads* pads = GetAppPads();
  if (pads == nullptr) return false;
  pads->GetKeypad()->SetValueTarget(view, edit, owner);
  pads->GetVarpad()->SetEditTarget(view, edit);
  pads->ShowPadsAtCursor();
  // The edit's dialog must not cover the pads that type into it.
  pads->GetKeypad()->settopmost(true);
  pads->GetVarpad()->settopmost(true);
  return true;
}

// Asks for existing pads only, so a mere query does not create them; null when there are none.
qb::desk::Window* GetKeypadPromptEdit() {
  MAppPads* pads = ExistingAppPads();
  return pads != nullptr ? pads->GetKeypadEdit() : nullptr;
}

// Points the keypad's edit at the given one and copies its text over, so both start out equal.
// Without pads, a keypad edit or an edit to bind, nothing happens.
void BindKeypadPromptEdit(CDispKeypadEdit* edit) {
  MAppPads* pads = ExistingAppPads();
  CGuiEditExp* keypadedit = pads != nullptr ? pads->GetKeypadEdit() : nullptr;
  if (keypadedit == nullptr || edit == nullptr) return;
  keypadedit->SetTextWindow(edit);
  keypadedit->settext(edit->text());
}

void UnbindKeypadPromptEdit(CDispKeypadEdit* edit) {
  // Also while the keypad is hidden: its edit must not keep a gone edit.
  MAppPads* pads = ExistingAppPads();
  if (pads == nullptr) return;
  CGuiEditExp& keypadedit = pads->GetKeypad()->KeypadEdit();
  // Lets go only if this edit is the one bound; a binding made since then for another edit stays
  // in place.
  if (keypadedit.GetTextWindow() == edit) keypadedit.SetTextWindow(nullptr);
}
