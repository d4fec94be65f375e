/*
 * Lets the user edit a formula as a tree: the text is loaded into a tree of items, one item is
 * shown in a panel, and each change is written back to the formula line. The selected item and the
 * item the panel was last filled for are kept apart, and edits are committed only while the two
 * agree. Flags separate the dialog's own updates of its controls from the user's. Typing in the
 * formula line locks the tree until it is rebuilt. Small modal dialogs collect the parts of new
 * branches, and customisation objects supply document, view and validation.
 */
#include "ui/param/editexptreedlg.h"

#include <QComboBox>
#include <QScrollBar>
#include <QWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "core/lang/msgfile.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "iface/records.h"
#include "iface/stdmenus.h"
#include "core/func/designparams.h"
#include "core/func/stdmenus.h"
#include <cstring>
#include <vector>
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

// Template and control ids. Besides these the code uses the plain ids 1 for the OK button and 2
// for the cancel button.
constexpr uint32_t kTemplate = 357;
constexpr uint32_t kTree = 1947;
constexpr uint32_t kValue = 1961, kValueLabel = 1962, kVarLabel = 2421, kVarCombo = 2412, kTextValue = 1963;
constexpr uint32_t kFormatLabel = 2422, kFormat = 2414, kDecimalsLabel = 2417, kDecimals = 2418, kTrailing = 1055;
constexpr uint32_t kSpin = 2416;
// Shared by the up-down control's range and the clamp in SpinDecimals; SetFormat repeats the same
// limit of 5 as a literal, so change them together.
constexpr int kMaxDecimals = 5;
constexpr uint32_t kStepLabel = 2423, kLess = 3532, kLessEqual = 3533;
constexpr uint32_t kLimitLabel = 1959, kLimit = 1020, kVarEditLabel = 1960, kVarEdit = 2161;
constexpr uint32_t kUnits = 1741, kIf = 1742, kStatement = 1738, kStep = 1743, kReplace = 1745, kRound = 1748;
constexpr uint32_t kText = 1746, kMinMax = 1747, kLibrary = 1744, kDelete = 1739, kRebuild = 3, kCurrent = 1949;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

void boxres(uint32_t id, qb::windowid owner) { ShowAppMessageBox(str(id), qb::kBoxOk | qb::kBoxIconWarning, owner); }

// Set while a validation runs. One flag serves all dialogs here, so a check started from within
// another one passes at once.
bool gchecking = false;

}  // namespace

// ---------------------------------------------------------------- variables

std::vector<std::string> ListFormulaVariables(zdoc_tag* doc, bool textonly) {
  // Collects names from two sources, a fixed list that is tested against the document and the
  // document's own menus. A null document gives an empty list. Names are returned in UTF-8.
  std::vector<std::string> out;
  if (doc == nullptr) return out;
  char names[32][kParamNameSize] = {};
  // The count is capped at the 32 rows of the buffer; a count of zero or less simply skips the
  // loop.
  const int count = std::min(igetkmvarlist(1, names), 32);
  std::vector<std::string> first;
  for (int i = 0; i < count; ++i) {
    // strnlen keeps the read inside the field even when a name fills it without a terminating
    // zero.
    const std::string name(names[i], strnlen(names[i], kParamNameSize));
    // Remembered before the existence test, so a listed name that the document lacks is not
    // brought back by the menu pass below.
    first.push_back(name);
    if (name.empty() || icheckvarexists(doc, name.c_str()) == 0) continue;
    // In this list a trailing $ marks a text variable: with textonly set, "A$" is kept and "A" is
    // dropped.
    if (name.back() == '$' || !textonly) out.push_back(qb::toutf8(name));
  }
  // Compares the names as they came, before their conversion to UTF-8, since first holds them
  // unconverted.
  auto listed = [&](const std::string& n) { return std::find(first.begin(), first.end(), n) != first.end(); };
  const int menus = inumbervqmenus(doc);
  for (int m = 1; m <= menus; ++m) {
    const int radios = inumbervqradiovars(doc, 0, m);
    // A menu with radio variables contributes only those, and none of them when just text
    // variables are wanted.
    if (radios > 0) {
      if (textonly) continue;
      for (int i = 1; i <= radios; ++i) {
        zstdradioinfo rec{};
        if (igetvqradiovardata(doc, 0, m, i, &rec) == 0) continue;
        const std::string name(rec.name, strnlen(rec.name, sizeof rec.name));
        if (!name.empty() && !listed(name)) out.push_back(qb::toutf8(name));
      }
      continue;
    }
    const int n = inumbervqvars(doc, 0, m);
    if (n <= 0) continue;
    std::vector<zstdvarvalue> list(static_cast<size_t>(n));
    // The result is capped at the n entries allocated, so the loop cannot run past the list if
    // more are reported.
    const int got = std::min(igetvqvarnames(doc, 0, m, n, list.data()), n);
    for (int i = 0; i < got; ++i) {
      const std::string name(list[static_cast<size_t>(i)].name, strnlen(list[static_cast<size_t>(i)].name, 20));
      if (name.empty() || listed(name)) continue;
      // Menu variables are judged by their type, not by a trailing $; type 3 is the one accepted
      // for a text-only list.
      if (!textonly || igetvqvartype2(doc, name.c_str()) == 3) out.push_back(qb::toutf8(name));
    }
  }
  // Ordered by UTF-8 byte value, so capitals come before small letters whatever the locale.
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- customisation

zdoc_tag* CEditExpTreeCustParams::GetCoreDoc() const {
  // An attached document wins; otherwise the application's current one is used, and without an
  // application the choice falls to ExprTreeDocument.
  if (doc_ != nullptr) return doc_->GetZDoc();
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetCoreDoc() : ExprTreeDocument(nullptr);
}

zview_tag* CEditExpTreeCustParams::GetCoreView() const {
  // Follows the same order as GetCoreDoc, so that document and view come from the same source; the
  // result may be null when there is no application.
  if (doc_ != nullptr) return doc_->GetCoreView();
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetCoreView() : nullptr;
}

CCadView* CEditExpTreeCustParams::GetActiveView() const {
  // Has no fallback to the application, unlike the two getters above. The null result matters:
  // attachexpredit then gives the edit no view.
  return doc_ != nullptr ? doc_->GetActiveKMView() : nullptr;
}

bool CDesDocEditTextExpTreeCustParams::Validate(const std::string& text, const std::string&, int) {
  char message[kMsgTextSize + 64] = {};
  // The check works on text in the program's code page, so the UTF-8 text is converted on the way
  // in and the message on the way out. A nonzero result means the text is accepted.
  if (ichecktextexp(GetCoreDoc(), GetCoreView(), qb::fromutf8(text).c_str(), message) != 0) return true;
  ShowAppMessageBox(qb::toutf8(message), qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
  return false;
}

bool ValidateExprText(CEditExpTreeCustParams* cust, const std::string& text, const std::string& name, int kind) {
  // Empty text, a nested call and a missing customisation all count as valid, so callers that must
  // refuse empty text have to test for it themselves.
  if (text.empty() || gchecking || cust == nullptr) return true;
  // Validate may show a message box, which takes the focus from the edit being checked; leaving an
  // edit can ask for validation again, and the flag stops that second round.
  gchecking = true;
  const bool ok = cust->Validate(text, name, kind);
  gchecking = false;
  return ok;
}

// ---------------------------------------------------------------- editor

CEditExpTreeDlg::CEditExpTreeDlg(std::string name, std::string text, int kind, CEditExpTreeCustParams* cust,
                                 int editword, qb::desk::Window* parent)
    : qb::desk::Dialog(kTemplate),
      name_(std::move(name)),
      text_(std::move(text)),
      kind_(kind),
      cust_(cust),
      editword_(editword),
      parent_(parent) {
  // An empty text formula becomes a pair of quotes, the form of an empty string literal, before it
  // is loaded into the tree.
  if (kind_ == kExprKindText && text_.empty()) text_ = "\"\"";
  editor_ = std::make_unique<CExprTreeEditor>(cust_ != nullptr ? cust_->GetCoreDoc() : nullptr,
                                              cust_ != nullptr ? cust_->GetCoreView() : nullptr, name_);
}

namespace {

// The formula dialogs' edits: upper case, the user's text kept; with the
// design's view they evaluate there, without one they only check the
// text, so a variable name is never judged in an unrelated context.
bool attachexpredit(CExprEdit& edit, qb::desk::Dialog* dialog, uint32_t id, CEditExpTreeCustParams* cust,
                    int editword, bool keypad) {
  // On failure the edit stays unattached. The helpers below test exists() and pass over such an
  // edit, so callers may ignore this result.
  if (!edit.subclassdlgitem(id, dialog)) return false;
  if (cust != nullptr && cust->GetActiveView() != nullptr) edit.SetCadView(cust->GetActiveView());
  edit.SetExprSettings(0, "", editword);
  if (keypad) {
    // An edit gets either a keypad button or text mode, never both. Fields that may hold text,
    // such as case values, are attached with keypad false.
    edit.AttachKeypadButton(dialog, 1, false);
  } else {
    edit.SetTextMode(true);
  }
  return true;
}

// The edit's text as typed, checked as the edit checks it; false when the
// check failed (the edit has shown why and holds the focus).
bool checkedtext(CExprEdit& edit, std::string& out) {
  // An unattached edit counts as passed and leaves out untouched, which is why commitpending fills
  // the string from the plain control first.
  if (!edit.exists()) return true;
  edit.SetDirty(1);
  int error = 0;
  std::string t = edit.GetText(&error);
  if (error != 0) return false;
  out = std::move(t);
  return true;
}

void focusall(CExprEdit& edit) {
  if (!edit.exists()) return;
  edit.setsel(0, static_cast<int>(edit.text().size()));
  edit.setfocus();
}

}  // namespace

// Yields null when the control is missing or is not a tree widget; callers then skip the tree and
// keep working on the model.
static QTreeWidget* treeof(const qb::desk::Window* dialog) {
  qb::desk::Window* w = dialog->getdlgitem(kTree);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

bool CEditExpTreeDlg::oninitdialog() {
  // No item has been shown in the panel yet, so commitpending and EditLeft have nothing they could
  // write to until UpdateNodePanel sets this.
  remembered_ = kNoItem;
  value_.subclassdlgitem(kValue, this);
  currentedit_.subclassdlgitem(kCurrent, this);
  // Leaving an edit for "取消" commits and checks nothing (the expression
  // edits see to that themselves).
  value_.SetPartner(getdlgitem(2));
  attachexpredit(textvalue_, this, kTextValue, cust_, editword_, false);
  attachexpredit(limit_, this, kLimit, cust_, editword_, true);
  attachexpredit(stepvar_, this, kVarEdit, cust_, editword_, true);
  show(kRebuild, false);
  // The decimals' up-down control, right of its buddy edit over its height.
  if (qb::desk::Window* buddy = getdlgitem(kDecimals); buddy != nullptr && !spin_.exists()) {
    auto* bar = new QScrollBar(Qt::Vertical, widget());
    bar->setRange(0, kMaxDecimals);
    bar->setPageStep(1);
    // Up counts up.
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    const QRect g = buddy->widget()->geometry();
    bar->setGeometry(g.right() + 1, g.top(), 13, g.height());
    if (spin_.attach(bar, this, kSpin)) {
      // The bar reports an absolute position, but SpinDecimals wants a step, so the difference
      // from the number in the edit is passed. With 2 in the edit and the bar moved to 3, the step
      // is 1. Unreadable text counts as 0.
      QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int v) {
        if (transferring_) return;
        int d = 0;
        if (std::sscanf(getdlgitemtext(kDecimals).c_str(), "%d", &d) != 1) d = 0;
        if (v != d) SpinDecimals(v - d);
      });
      // The bar is created here and not by the template, so it takes over its buddy's visible and
      // enabled state once.
      spin_.showwindow(buddy->widget()->isVisibleTo(widget()) ? qb::kShowNormal : qb::kShowHide);
      spin_.enablewindow(buddy->isenabled());
    } else {
      delete bar;
    }
  }
  // The order of the entries is the format number: the combo's index goes straight to SetFormat
  // and n.format is set back as the index. New entries need the upper limit of 4 there raised as
  // well.
  if (auto* combo = getdlgitem(kFormat); combo != nullptr)
    if (auto* c = qobject_cast<QComboBox*>(combo->widget()); c != nullptr)
      for (const char* f : {"默认", "十进位", "分数", "小分数", "十六分之一"}) c->addItem(QString::fromUtf8(f));
  if (auto* w = getdlgitem(kVarCombo); w != nullptr)
    if (auto* c = qobject_cast<QComboBox*>(w->widget()); c != nullptr)
      for (const std::string& v : ListFormulaVariables(editor_->Doc(), true)) c->addItem(QString::fromStdString(v));
  if (QTreeWidget* t = treeof(this); t != nullptr) {
    t->setHeaderHidden(true);
    // Each widget item carries its ExprItem as user data. The flags filter out changes of the
    // current item that come from refilling or rebuilding the tree.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
      if (rebuilding_ || transferring_ || now == nullptr) return;
      SelectItem(now->data(0, Qt::UserRole).toInt());
    });
  }
  // The tree must be loaded before its root can be selected, and the selection must be set before
  // filltree marks it as current. The panel comes last because it sets remembered_ and the focus.
  current_ = text_;
  editor_->Load(text_);
  selected_ = editor_->Tree().Root();
  editor_->Tree().SetExpanded(selected_, true);
  UpdateExpression();
  filltree();
  UpdateNodePanel();
  return true;
}

// Throws the widget's items away and rebuilds them from the model, including labels, expansion and
// current item. Widget item pointers therefore do not survive a call; only ExprItem values may be
// kept.
void CEditExpTreeDlg::filltree() {
  QTreeWidget* t = treeof(this);
  if (t == nullptr) return;
  // clear() and setCurrentItem() change the current item, which would otherwise run SelectItem and
  // so come back here in the middle of the refill.
  transferring_ = true;
  t->clear();
  const CExprTree& tree = editor_->Tree();
  std::function<void(ExprItem, QTreeWidgetItem*)> add = [&](ExprItem item, QTreeWidgetItem* parent) {
    auto* q = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
    q->setText(0, QString::fromStdString(tree.Label(item)));
    q->setData(0, Qt::UserRole, item);
    for (ExprItem c : tree.Children(item)) add(c, q);
    q->setExpanded(tree.Expanded(item));
    if (item == selected_) t->setCurrentItem(q);
  };
  // Children of kNoItem are the top-level items; each call of add then descends through its own
  // children.
  for (ExprItem top : tree.Children(kNoItem)) add(top, nullptr);
  transferring_ = false;
}

// Brings the formula line and the tree widget in step with the model. The panel is not refilled,
// so callers that change the selected item's kind or role also call UpdateNodePanel.
void CEditExpTreeDlg::refresh() {
  UpdateExpression();
  filltree();
}

// The expression edits carry their keypad buttons along.
CExprEdit* CEditExpTreeDlg::expredit(uint32_t id) {
  // Null for any other id, and also for one of the three whose edit was not attached; show and
  // enable then treat it as a plain control.
  CExprEdit* e = id == kTextValue ? &textvalue_ : id == kLimit ? &limit_ : id == kVarEdit ? &stepvar_ : nullptr;
  return e != nullptr && e->exists() ? e : nullptr;
}

void CEditExpTreeDlg::show(uint32_t id, bool on) {
  if (CExprEdit* e = expredit(id)) {
    e->ShowWindow(on ? qb::kShowNormal : qb::kShowHide);
    return;
  }
  if (auto* w = getdlgitem(id)) w->showwindow(on ? qb::kShowNormal : qb::kShowHide);
}

void CEditExpTreeDlg::enable(uint32_t id, bool on) {
  if (CExprEdit* e = expredit(id)) {
    e->EnableWindow(on);
    return;
  }
  if (auto* w = getdlgitem(id)) w->enablewindow(on);
}

// Example: with 4 in the edit and a step of 3 the sum 7 is held at 5; text that is not a number is
// taken as 0.
void CEditExpTreeDlg::SpinDecimals(int delta) {
  int d = 0;
  if (std::sscanf(getdlgitemtext(kDecimals).c_str(), "%d", &d) != 1) d = 0;
  // Held within the control's range; the step itself is always allowed.
  const int next = std::clamp(d + delta, 0, kMaxDecimals);
  // Both the edit and the bar report the change made here. The flag keeps those reports from
  // calling SetFormat or SpinDecimals again; the one SetFormat below does the work.
  transferring_ = true;
  setdlgitemtext(kDecimals, std::to_string(next));
  if (auto* bar = qobject_cast<QScrollBar*>(spin_.widget())) bar->setValue(next);
  transferring_ = false;
  SetFormat(-1, next, -1);
}

bool CEditExpTreeDlg::TreeEnabled() const {
  auto* w = getdlgitem(kTree);
  return w != nullptr && w->isenabled();
}

// Shown as far as the dialog goes (the dialog itself may not be on screen).
static bool shownin(const qb::desk::Window* dialog, uint32_t id) {
  auto* w = dialog->getdlgitem(id);
  return w != nullptr && w->widget() != nullptr && dialog->widget() != nullptr &&
         w->widget()->isVisibleTo(dialog->widget());
}

bool CEditExpTreeDlg::IsRebuildShown() const { return shownin(this, kRebuild); }

bool CEditExpTreeDlg::IsOkShown() const { return shownin(this, 1); }

// Writes the tree out as text, shows it and returns 0 when it can be accepted. Write codes 1 to 6
// map to messages 22183 to 22188, so code 3 shows 22185. The text is taken over even when a code
// is returned.
int CEditExpTreeDlg::UpdateExpression() {
  std::string out;
  const int code = editor_->Write(&out);
  if (code >= 1 && code <= 6) boxres(22182 + static_cast<uint32_t>(code), handle());
  current_ = out;
  // Without the flag the edit's change notice would reach TypeExpression and lock the dialog as if
  // the user had typed.
  transferring_ = true;
  currentedit_.settext(current_);
  transferring_ = false;
  if (FormulaTextLength(current_) <= kMaxFormulaText) {
    toolong_ = false;
    return code;
  }
  // The warning is shown once per overlong spell: the flag stays set until the text fits again or
  // onok clears it. The result 13 replaces Write's code and is nonzero, so onok refuses the text.
  if (!toolong_) boxres(22243, handle());
  toolong_ = true;
  return 13;
}

// Stores what the panel's edits hold into the item being left, and returns the item to go on with.
// That differs from the argument when a step limit changed, because ReplaceStepLimit may hand back
// a new item.
ExprItem CEditExpTreeDlg::commitpending(ExprItem leaving) {
  CExprTree& tree = editor_->Tree();
  // The edits belong to remembered_. Committing them to any other item would write one node's text
  // into another.
  if (leaving != remembered_ || !tree.Valid(leaving)) return leaving;
  CExprTreeNode& n = tree.Node(leaving);
  if ((n.role >= 4 && n.role <= 6) || n.role == kRoleStepNext || n.role == kRoleStepFirst) {
    // A text the edit's own check refuses is not committed.
    std::string limit = getdlgitemtext(kLimit);
    if (checkedtext(limit_, limit) && limit != n.condition) {
      ExprItem now = leaving;
      if (n.role == kRoleStepNext || n.role == kRoleStepFirst) {
        now = editor_->ReplaceStepLimit(leaving, limit);
      } else {
        n.SetCondition(limit);
        tree.Relabel(leaving);
      }
      // Returns at once after a limit change, since n refers to the item as it was before a
      // possible replacement.
      UpdateExpression();
      return now;
    }
  }
  if (n.role >= kRoleStepNext && n.role <= kRoleStepOtherwise) {
    std::string var = getdlgitemtext(kVarEdit);
    const ExprItem step = tree.Parent(leaving);
    // The step variable is stored in the parent step item and not in the branch, so it is set
    // there and the branches are renumbered afterwards. An empty name is ignored.
    if (tree.Valid(step) && checkedtext(stepvar_, var) && var != n.stepvar && !var.empty()) {
      tree.Node(step).SetContent(kExprStep, var);
      editor_->RenumberStepBranches(step);
      UpdateExpression();
      return leaving;
    }
  }
  if (n.kind == kExprNumber) {
    const std::string v = value_.text();
    if (v != n.value) n.value = v;
  } else if (n.kind == kExprText) {
    std::string v = getdlgitemtext(kTextValue);
    if (checkedtext(textvalue_, v) && v != n.value) n.value = v;
  }
  tree.Relabel(leaving);
  UpdateExpression();
  return leaving;
}

void CEditExpTreeDlg::SelectItem(ExprItem item) {
  if (rebuilding_) return;
  // The old item is committed before the selection moves, because commitpending reads edits that
  // UpdateNodePanel is about to refill.
  const ExprItem leaving = selected_;
  commitpending(leaving);
  // A replaced step branch leaves the old item behind.
  selected_ = editor_->Tree().Valid(item) ? item : editor_->Tree().Root();
  filltree();
  UpdateNodePanel();
}

// Switches the insert buttons and value controls off first and then turns on what the selected
// item's role and kind allow. An invalid selection leaves them in the state set at the top, with
// remembered_ unchanged.
void CEditExpTreeDlg::UpdateNodePanel() {
  for (uint32_t id : {kIf, kStep, kRound, kMinMax, kLibrary, kStatement, kText, kReplace}) enable(id, false);
  enable(kUnits, true);
  enable(kDelete, true);
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(selected_)) return;
  // From here on the edits stand for this item, which is what lets commitpending and EditLeft
  // write to it.
  remembered_ = selected_;
  const CExprTreeNode& n = tree.Node(selected_);
  // One button serves two purposes: its caption is replaced for roles 4 to 9 and for roles 10 to
  // 12, and InsertStatement splits on the same ranges.
  if (n.role >= 4 && n.role <= 9) {
    enable(kStatement, true);
    setdlgitemtext(kStatement, str(22181));
  } else if (n.role >= 10 && n.role <= 12) {
    enable(kStatement, true);
    setdlgitemtext(kStatement, str(22182));
  }
  const bool number = n.kind == kExprNumber;
  // The two button sets are shown in turn: a number item offers one, any other kind the other.
  // Being shown does not make a button usable; that is decided by the enable calls.
  for (uint32_t id : {kLibrary, kStep, kRound, kMinMax}) show(id, number);
  for (uint32_t id : {kText, kReplace}) show(id, !number);
  if (number) {
    enable(kIf, true);
    enable(kLibrary, true);
    enable(kStep, true);
  }
  if (n.kind == 5 || n.kind == 6 || n.kind == 9 || (n.kind >= 13 && n.kind <= 19)) {
    enable(kRound, true);
    enable(kMinMax, true);
  }
  if (n.role == kRolePart) {
    enable(kText, true);
    enable(kReplace, true);
  }
  if (n.kind == kExprText) {
    enable(kIf, true);
    enable(kReplace, true);
  }
  if (n.kind >= 0 && n.kind <= 3) enable(kReplace, true);
  if (n.kind == kExprFormat) enable(kUnits, false);
  // Items in these roles cannot be deleted from the dialog.
  if (n.role == 0 || n.role == 14 || n.role == 15 || n.role == 20) enable(kDelete, false);
  for (uint32_t id : {kVarLabel, kVarCombo, kTextValue, kTrailing, kDecimals, kSpin, kDecimalsLabel, kFormatLabel,
                      kFormat, kValueLabel, kValue, kLess, kLessEqual, kStepLabel})
    show(id, false);
  for (uint32_t id : {kVarEditLabel, kVarEdit, kLimitLabel, kLimit}) enable(id, false);
  // Filling the controls below raises the same notices as user input; with the flag set, they are
  // not written back to the item.
  transferring_ = true;
  if (n.role >= 10 && n.role <= 12) {
    enable(kVarEditLabel, true);
    enable(kVarEdit, true);
    const ExprItem step = tree.Parent(selected_);
    const bool isstep = tree.Valid(step) && tree.Node(step).kind == kExprStep;
    setdlgitemtext(kVarEdit, isstep ? tree.Node(step).value : "");
    for (uint32_t id : {kStepLabel, kLess, kLessEqual}) show(id, true);
    // The two buttons are shown as opposites: stepup 1 checks kLessEqual, anything else checks
    // kLess, also when the parent is not a step.
    const bool up = isstep && tree.Node(step).stepup == 1;
    checkdlgbutton(kLessEqual, up ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kLess, up ? qb::kUnchecked : qb::kChecked);
  }
  // Role 12 is left out: it shows the step variable but has no limit to edit.
  if ((n.role >= 4 && n.role <= 6) || n.role == 10 || n.role == 11) {
    enable(kLimitLabel, true);
    enable(kLimit, true);
    setdlgitemtext(kLimit, n.condition);
    focusall(limit_);
  }
  // The node's own value edit takes the focus last, its text selected, so
  // that typing replaces it.
  if (number) {
    for (uint32_t id : {kValueLabel, kValue}) {
      show(id, true);
      enable(id, true);
    }
    value_.settext(n.value);
    value_.setsel(0, -1);
    value_.setfocus();
  } else if (n.kind == kExprText) {
    for (uint32_t id : {kValueLabel, kTextValue}) {
      show(id, true);
      enable(id, true);
    }
    setdlgitemtext(kTextValue, n.value);
    focusall(textvalue_);
  } else if (n.kind == kExprTextVar) {
    for (uint32_t id : {kVarLabel, kVarCombo}) {
      show(id, true);
      enable(id, true);
    }
    if (auto* w = getdlgitem(kVarCombo); w != nullptr)
      if (auto* c = qobject_cast<QComboBox*>(w->widget()); c != nullptr) {
        const QSignalBlocker block(c);
        // A variable missing from the list gives index -1, which leaves the combo without a
        // selection while n.value stays as it is.
        c->setCurrentIndex(c->findText(QString::fromStdString(n.value)));
      }
  } else if (n.kind == kExprFormat) {
    for (uint32_t id : {kTrailing, kDecimals, kSpin, kDecimalsLabel, kFormatLabel, kFormat}) show(id, true);
    if (auto* w = getdlgitem(kFormat); w != nullptr)
      if (auto* c = qobject_cast<QComboBox*>(w->widget()); c != nullptr) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(n.format);
      }
    setdlgitemtext(kDecimals, std::to_string(n.decimals));
    if (auto* bar = qobject_cast<QScrollBar*>(spin_.widget())) bar->setValue(n.decimals);
    checkdlgbutton(kTrailing, n.trailing != 0 ? qb::kChecked : qb::kUnchecked);
    // Format 0 takes no decimals or trailing setting, so those controls remain visible but cannot
    // be changed.
    for (uint32_t id : {kTrailing, kDecimals, kSpin, kDecimalsLabel}) enable(id, n.format != 0);
  }
  transferring_ = false;
}

// Puts the text into the edit first and into the item only after it passes validation. When
// refused, the item keeps its old value and the edit gets the focus back with the new text still
// in it.
void CEditExpTreeDlg::SetValueText(const std::string& text) {
  value_.settext(text);
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(selected_) || selected_ != remembered_) return;
  if (!ValidateExprText(cust_, text, name_, 1)) {
    value_.setfocus();
    return;
  }
  tree.Node(selected_).value = text;
  tree.Relabel(selected_);
  refresh();
}

// A negative argument means keep the current setting. For an item with format 1 and 2 decimals,
// SetFormat(-1, 7, -1) leaves the format alone and stores 5 decimals.
void CEditExpTreeDlg::SetFormat(int format, int decimals, int trailing) {
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(selected_) || tree.Node(selected_).kind != kExprFormat) return;
  CExprTreeNode& n = tree.Node(selected_);
  const int f = format >= 0 ? std::min(format, 4) : n.format;
  const int d = decimals >= 0 ? std::min(decimals, 5) : n.decimals;
  const int t = trailing >= 0 ? trailing : n.trailing;
  n.SetFormat(f, d, t);
  tree.Relabel(selected_);
  refresh();
  // Only a change of format alters which controls are usable. Refilling the panel for decimals too
  // would overwrite the edit while the user is typing in it.
  if (format >= 0) UpdateNodePanel();
}

// Commits one edit when it is left or reports an accepted text. It does nothing while the dialog
// fills its own controls, during a rebuild, or when the panel does not show the selected item;
// unchanged text is dropped so that no needless refresh follows.
void CEditExpTreeDlg::EditLeft(uint32_t id) {
  CExprTree& tree = editor_->Tree();
  if (rebuilding_ || transferring_ || !tree.Valid(selected_) || selected_ != remembered_) return;
  CExprTreeNode& n = tree.Node(selected_);
  if (id == kValue) {
    if (n.kind == kExprNumber && value_.text() != n.value) SetValueText(value_.text());
    return;
  }
  if (id == kTextValue) {
    const std::string v = textvalue_.text();
    if (n.kind != kExprText || v == n.value) return;
    n.value = v;
    tree.Relabel(selected_);
    refresh();
    return;
  }
  if (id == kLimit) {
    const std::string v = limit_.text();
    if (v == n.condition) return;
    // A limit means different things by role: for a step branch it is checked as kind 1 and may
    // replace the item, for roles 4 to 6 it is a condition, checked as kind 3 and stored in place.
    if (n.role == kRoleStepNext || n.role == kRoleStepFirst) {
      if (!ValidateExprText(cust_, v, name_, 1)) {
        limit_.setfocus();
        return;
      }
      // Both ids must follow the returned item; if only one did, the test at the top would reject
      // every later edit.
      selected_ = editor_->ReplaceStepLimit(selected_, v);
      remembered_ = selected_;
      refresh();
    } else if (n.role >= 4 && n.role <= 6) {
      if (!ValidateExprText(cust_, v, name_, 3)) {
        limit_.setfocus();
        return;
      }
      n.SetCondition(v);
      tree.Relabel(selected_);
      refresh();
    }
    return;
  }
  if (id == kVarEdit && n.role >= kRoleStepNext && n.role <= kRoleStepOtherwise) {
    const std::string v = stepvar_.text();
    const ExprItem step = tree.Parent(selected_);
    if (!tree.Valid(step) || v.empty() || v == tree.Node(step).value) return;
    if (!ValidateExprText(cust_, v, name_, 1)) {
      stepvar_.setfocus();
      return;
    }
    tree.Node(step).SetContent(kExprStep, v);
    editor_->RenumberStepBranches(step);
    refresh();
  }
}

// Enters the typed state: the text no longer matches the tree, so the tree and the item controls
// are locked, and the OK button is hidden in favour of the rebuild button. Rebuild is the way
// back; until then onok refuses to close.
void CEditExpTreeDlg::TypeExpression(const std::string& text) {
  currentedit_.settext(text);
  if (transferring_) return;
  current_ = text;
  typed_ = true;
  show(kRebuild, true);
  show(1, false);
  enable(kTree, false);
  for (uint32_t id : {kLess, kLessEqual, kVarLabel, kVarCombo, kTextValue, kTrailing, kFormatLabel, kFormat, kDecimals,
                      kSpin, kDecimalsLabel})
    show(id, false);
  for (uint32_t id : {kValueLabel, kValue, kLimitLabel, kLimit, kVarEditLabel, kStepLabel, kRound, kMinMax, kDelete,
                      kUnits, kReplace, kText, kVarEdit, kStatement, kIf, kStep})
    enable(id, false);
  enable(kLibrary, true);
}

// Parses the typed text into a fresh tree and unlocks the dialog. remembered_ is cleared before
// the old items go, so no pending edit is written to a deleted one, and rebuilding_ makes
// SelectItem and EditLeft ignore events raised during the deletion.
void CEditExpTreeDlg::Rebuild() {
  enable(kTree, true);
  show(1, true);
  remembered_ = kNoItem;
  rebuilding_ = true;
  editor_->Tree().DeleteAll();
  rebuilding_ = false;
  show(kRebuild, false);
  typed_ = false;
  editor_->Load(current_);
  selected_ = editor_->Tree().Root();
  editor_->Tree().SetExpanded(selected_, true);
  refresh();
  UpdateNodePanel();
}

void CEditExpTreeDlg::InsertUnits() {
  // A step branch whose limit was changed is a new item by now.
  selected_ = commitpending(selected_);
  uint32_t message = 0;
  std::string detail;
  const ExprItem made = editor_->InsertUnits(selected_, &message, &detail);
  // The message just about to be shown is the one for an overlong text, so the flag is set to keep
  // UpdateExpression from showing it a second time.
  if (message == 22243) toolong_ = true;
  if (message != 0)
    ShowAppMessageBox(str(message) + detail, qb::kBoxOk | qb::kBoxIconWarning, handle());
  // kNoItem means nothing was inserted; selection and panel stay as they are.
  if (made == kNoItem) return;
  selected_ = made;
  refresh();
  UpdateNodePanel();
}

void CEditExpTreeDlg::InsertIf() {
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(selected_)) return;
  // Taken as a copy, so the value does not depend on the tree's storage while the modal dialog
  // runs.
  const CExprTreeNode n = tree.Node(selected_);
  if (n.kind != kExprNumber && n.kind != kExprText) return;
  // The present value is offered for both the if and the else field, so accepting the defaults
  // keeps the formula's result whatever the condition.
  CExprTreeAddCaseDlg d(cust_, true, "0", n.value, name_, editword_);
  if (d.domodal(this) != qb::kAnswerOk) return;
  editor_->InsertIf(selected_, d.ifexpr, d.ifvalue, d.elsevalue);
  UpdateNodePanel();
  refresh();
}

// Adds another branch next to the shown one, using remembered_ because the caption on the button
// was chosen for that item. Other roles leave made at kNoItem and nothing happens.
void CEditExpTreeDlg::InsertStatement() {
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(remembered_)) return;
  const CExprTreeNode n = tree.Node(remembered_);
  ExprItem made = kNoItem;
  if (n.role >= 4 && n.role <= 9) {
    // Roles 6 and 9 hold text, so their new branch starts with an empty string literal instead of
    // 0.
    const bool text = n.role == 6 || n.role == 9;
    CExprTreeAddCaseDlg d(cust_, false, "0", text ? "\"\"" : "0", name_, editword_);
    if (d.domodal(this) != qb::kAnswerOk) return;
    made = editor_->InsertCaseEntry(remembered_, d.ifexpr, d.ifvalue);
  } else if (n.role >= 10 && n.role <= 12) {
    // The branch belongs to an existing step, so the dialog gets that step's variable and keeps it
    // locked.
    CExprTreeAddStepDlg d(cust_, false, n.stepvar, "0", "0", name_, editword_);
    if (d.domodal(this) != qb::kAnswerOk) return;
    made = editor_->InsertStepEntry(remembered_, d.var, d.limit, d.value);
  }
  if (made == kNoItem) return;
  selected_ = made;
  refresh();
  UpdateNodePanel();
}

void CEditExpTreeDlg::InsertStep() {
  CExprTree& tree = editor_->Tree();
  if (!tree.Valid(selected_) || tree.Node(selected_).kind != kExprNumber) return;
  // The number being replaced is offered both as the value up to the limit and as the value
  // otherwise.
  CExprTreeAddStepDlg d(cust_, true, "0", "0", tree.Node(selected_).value, name_, editword_);
  if (d.domodal(this) != qb::kAnswerOk) return;
  editor_->InsertStep(selected_, d.var, d.limit, d.value, d.otherwise);
  UpdateNodePanel();
  refresh();
}

void CEditExpTreeDlg::InsertMinMax() {
  if (!editor_->Tree().Valid(selected_)) return;
  CEditExpTreeAddMinMaxDlg d;
  if (d.domodal(this) != qb::kAnswerOk) return;
  // The selection moves to the item InsertMinMax returns; InsertRound below is handled the same
  // way.
  selected_ = editor_->InsertMinMax(selected_, d.radio);
  refresh();
  UpdateNodePanel();
}

void CEditExpTreeDlg::InsertRound() {
  if (!editor_->Tree().Valid(selected_)) return;
  CEditExpTreeAddRoundDlg d(cust_, editword_);
  if (d.domodal(this) != qb::kAnswerOk) return;
  selected_ = editor_->InsertRound(selected_, d.radio, d.limit);
  refresh();
  UpdateNodePanel();
}

// A message number from the editor means the deletion was refused, so the selection is kept.
// Otherwise the selection moves to the returned parent, since the old id no longer names an item.
void CEditExpTreeDlg::Delete() {
  uint32_t message = 0;
  const ExprItem parent = editor_->Delete(selected_, &message);
  if (message != 0) {
    boxres(message, handle());
    return;
  }
  if (parent != kNoItem) selected_ = parent;
  UpdateNodePanel();
  refresh();
}

void CEditExpTreeDlg::onok() {
  // Cleared so that each press of OK on an overlong formula shows the warning again rather than
  // doing nothing visible.
  toolong_ = false;
  if (typed_) return;
  if (UpdateExpression() != 0) return;
  // The one place after construction where text_ changes, so a cancelled dialog still holds the
  // formula it was opened with.
  text_ = current_;
  enddialog(qb::kAnswerOk);
}

void CEditExpTreeDlg::oncancel() {
  // Leaving the value edit on the way out (Esc, the close box) must not
  // check or take what it holds.
  value_.SuppressKillFocus();
  enddialog(qb::kAnswerCancel);
}

intptr_t CEditExpTreeDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // An expression edit accepted a typed text.
  if (message == WM_VALUEEDIT_CHANGED) {
    // The low word is the control id and the high word the notification code: 0x020007A9 gives id
    // 1961, which is kValue, and code 0x200.
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    if (id == kTextValue || id == kLimit || id == kVarEdit) EditLeft(id);
    return 0;
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
    if (id == kCurrent && code == qb::kNotifyEditChange) {
      // Only real typing locks the tree; text written by UpdateExpression arrives with
      // transferring_ set.
      if (!transferring_) TypeExpression(currentedit_.text());
      return 0;
    }
    if (id == kFormat && code == qb::kNotifyComboSelChange) {
      if (auto* w = getdlgitem(kFormat); w != nullptr)
        if (auto* c = qobject_cast<QComboBox*>(w->widget()); c != nullptr) SetFormat(c->currentIndex(), -1, -1);
      return 0;
    }
    if (code == qb::kNotifyEditKillFocus && id == kValue) {
      EditLeft(id);
      return 0;
    }
    if (id == kVarCombo && code == qb::kNotifyComboSelChange) {
      CExprTree& tree = editor_->Tree();
      const std::string v = getdlgitemtext(kVarCombo);
      // The selection may no longer be a text variable when the notice arrives, so the kind is
      // tested before its value is replaced.
      if (tree.Valid(selected_) && tree.Node(selected_).kind == kExprTextVar && !v.empty()) {
        tree.Node(selected_).value = v;
        tree.Relabel(selected_);
        filltree();
      }
      return 0;
    }
    if (id == kDecimals && code == qb::kNotifyEditChange && !transferring_) {
      // A half-typed or empty number does not parse and is ignored, leaving the item's decimals as
      // they were.
      int d = -1;
      if (std::sscanf(getdlgitemtext(kDecimals).c_str(), "%d", &d) == 1) {
        if (auto* bar = qobject_cast<QScrollBar*>(spin_.widget())) {
          // Without the blocker the bar's change would run SpinDecimals, which rewrites the edit
          // the user is typing in.
          const QSignalBlocker block(bar);
          bar->setValue(std::clamp(d, 0, kMaxDecimals));
        }
        SetFormat(-1, d, -1);
      }
      return 0;
    }
    if (code == qb::kNotifyButtonClicked) {
      switch (id) {
        case kTrailing: SetFormat(-1, -1, isdlgbuttonchecked(kTrailing) == qb::kChecked ? 1 : 0); return 0;
        case kUnits: InsertUnits(); return 0;
        case kIf: InsertIf(); return 0;
        case kStatement: InsertStatement(); return 0;
        case kStep: InsertStep(); return 0;
        case kMinMax: InsertMinMax(); return 0;
        case kRound: InsertRound(); return 0;
        case kDelete: Delete(); return 0;
        case kRebuild: Rebuild(); return 0;
        case kLess:
        case kLessEqual: {
          CExprTree& tree = editor_->Tree();
          // The roles 10 to 12 guarantee that the selected item is a step branch, so its parent
          // can be used as the step item whose direction is set.
          if (selected_ == remembered_ && tree.Valid(selected_) && tree.Node(selected_).role >= 10 &&
              tree.Node(selected_).role <= 12) {
            const ExprItem step = tree.Parent(selected_);
            tree.Node(step).stepup = id == kLessEqual ? 1 : 0;
            editor_->RenumberStepBranches(step);
            refresh();
          }
          return 0;
        }
        default: break;
      }
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- small dialogs


CExprTreeAddCaseDlg::CExprTreeAddCaseDlg(CEditExpTreeCustParams* cust, bool askelse, std::string e, std::string v,
                                         std::string name, int editword)
    : qb::desk::Dialog(358), ifexpr(std::move(e)), ifvalue(v), elsevalue(std::move(v)), cust_(cust),
      askelse_(askelse), name_(std::move(name)), editword_(editword) {}

bool CExprTreeAddCaseDlg::oninitdialog() {
  attachexpredit(ifexpr_, this, 2155, cust_, editword_, true);
  attachexpredit(ifvalue_, this, 2157, cust_, editword_, false);
  attachexpredit(elsevalue_, this, 2159, cust_, editword_, false);
  // Without an else part the third edit and its label are disabled, and onok skips them.
  if (askelse_) {
    setdlgitemtext(2159, elsevalue);
  } else {
    if (auto* w = getdlgitem(2159)) w->enablewindow(false);
    if (auto* w = getdlgitem(1950)) w->enablewindow(false);
  }
  setdlgitemtext(2155, ifexpr);
  setdlgitemtext(2157, ifvalue);
  focusall(ifexpr_);
  return false;
}

void CExprTreeAddCaseDlg::onok() {
  struct check {
    CExprEdit& edit;
    int kind;
    std::string text;
  };
  // Checked in this order, stopping at the first failure: the condition as kind 3, the values as
  // kind 5. The texts are gathered here so that the public members change only after all checks
  // have passed.
  check checks[] = {{ifexpr_, 3, {}}, {ifvalue_, 5, {}}, {elsevalue_, 5, {}}};
  for (check& c : checks) {
    // The edit is recognised by its address, so the entry stays in the table and the fixed indexes
    // below remain right.
    if (&c.edit == &elsevalue_ && !askelse_) continue;
    if (!checkedtext(c.edit, c.text)) return;
    if (!ValidateExprText(cust_, c.text, name_, c.kind)) {
      c.edit.setfocus();
      return;
    }
  }
  ifexpr = checks[0].text, ifvalue = checks[1].text;
  if (askelse_) elsevalue = checks[2].text;
  enddialog(qb::kAnswerOk);
}

CExprTreeAddStepDlg::CExprTreeAddStepDlg(CEditExpTreeCustParams* cust, bool first, std::string v, std::string l,
                                         std::string value, std::string name, int editword)
    : qb::desk::Dialog(353), var(std::move(v)), limit(std::move(l)), value(value), otherwise(std::move(value)),
      cust_(cust), first_(first), name_(std::move(name)), editword_(editword) {}

bool CExprTreeAddStepDlg::oninitdialog() {
  attachexpredit(var_, this, 2161, cust_, editword_, true);
  attachexpredit(limit_, this, 2163, cust_, editword_, true);
  attachexpredit(value_, this, 2165, cust_, editword_, true);
  attachexpredit(otherwise_, this, 2167, cust_, editword_, true);
  // A new step asks for all four fields. For a further branch the variable and the otherwise value
  // are fixed by the existing step, so both are disabled and only limit and value can be entered.
  if (first_) {
    setdlgitemtext(2167, otherwise);
  } else {
    otherwise_.EnableWindow(false);
    var_.EnableWindow(false);
    for (uint32_t id : {1956u, 1960u})
      if (auto* w = getdlgitem(id)) w->enablewindow(false);
  }
  setdlgitemtext(2165, value);
  setdlgitemtext(2163, limit);
  setdlgitemtext(2161, var);
  // The cursor starts in the variable for a new step, and in the value when the variable is
  // locked.
  focusall(first_ ? var_ : value_);
  return false;
}

void CExprTreeAddStepDlg::onok() {
  struct check {
    CExprEdit& edit;
    std::string text;
  };
  check checks[] = {{value_, {}}, {limit_, {}}, {otherwise_, {}}, {var_, {}}};
  for (check& c : checks) {
    // Locked fields are not checked, and the caller's var and otherwise are returned unchanged.
    if (!first_ && (&c.edit == &otherwise_ || &c.edit == &var_)) continue;
    if (!checkedtext(c.edit, c.text)) return;
    if (!ValidateExprText(cust_, c.text, name_, 1)) {
      c.edit.setfocus();
      return;
    }
  }
  value = checks[0].text, limit = checks[1].text;
  if (first_) otherwise = checks[2].text, var = checks[3].text;
  enddialog(qb::kAnswerOk);
}

bool CEditExpTreeAddRoundDlg::oninitdialog() {
  attachexpredit(limit_, this, 2564, cust_, editword_, true);
  // The three buttons have consecutive ids, so radio 0, 1 or 2 selects 2462, 2463 or 2464; onok
  // reverses this, with 0 when neither of the last two is checked.
  checkdlgbutton(2462 + static_cast<uint32_t>(radio), qb::kChecked);
  setdlgitemtext(2564, limit);
  return true;
}

void CEditExpTreeAddRoundDlg::onok() {
  radio = isdlgbuttonchecked(2463) == qb::kChecked ? 1 : isdlgbuttonchecked(2464) == qb::kChecked ? 2 : 0;
  std::string t;
  if (!checkedtext(limit_, t)) return;
  // An empty field is returned as "0", so InsertRound does not receive an empty expression from
  // this dialog.
  limit = t.empty() ? "0" : t;
  enddialog(qb::kAnswerOk);
}

bool CEditExpTreeAddMinMaxDlg::oninitdialog() {
  // Works like the rounding dialog: radio 0 to 2 stands for buttons 2465 to 2467, and the value
  // preset in radio is the one checked at the start.
  checkdlgbutton(2465 + static_cast<uint32_t>(radio), qb::kChecked);
  return true;
}

void CEditExpTreeAddMinMaxDlg::onok() {
  radio = isdlgbuttonchecked(2466) == qb::kChecked ? 1 : isdlgbuttonchecked(2467) == qb::kChecked ? 2 : 0;
  enddialog(qb::kAnswerOk);
}
