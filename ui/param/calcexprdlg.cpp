#include "ui/param/calcexprdlg.h"

#include <QTreeWidget>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/options.h"
#include "core/func/tokensubst.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/ruletypes.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr uint32_t kTree = 2549;
constexpr uint32_t kParamTitle = 4812;
constexpr uint32_t kLabels[5] = {4808, 4809, 4813, 4815, 4818};
constexpr uint32_t kEdits[5] = {4810, 4811, 4814, 4816, 4819};
constexpr uint32_t kLineLabel = 3458, kLineTree = 4817;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

QTreeWidget* treeof(const qb::desk::Window* dialog, uint32_t id) {
  qb::desk::Window* w = dialog->getdlgitem(id);
  return w != nullptr ? qobject_cast<QTreeWidget*>(w->widget()) : nullptr;
}

// The desktop's message for a whole number outside its range.
std::string rangemessage(int lo, int hi) {
  std::string text = str(61713);
  for (const auto& [mark, value] : {std::pair<const char*, int>{"%1", lo}, {"%2", hi}})
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

}  // namespace

bool CalcTokenRow(int type, uint32_t* label, int* minimum, int* maximum) {
  struct row {
    int type;
    uint32_t label;
    int lo, hi;
  };
  static const row rows[] = {{1, 23978, 1, 100}, {2, 23979, 1, 100},  {3, 23980, 1, 20},   {5, 23981, 0, 10},
                             {6, 23999, -100, 100}, {7, 24095, 1, 100}, {8, 18326, 1, 299}, {9, 28090, 1, 199},
                             {10, 28091, 1, 9999}, {11, 28092, 1, 199}, {12, 28097, 1, 199}, {13, 28098, 1, 199}};
  for (const row& r : rows) {
    if (r.type != type) continue;
    *label = r.label;
    *minimum = r.lo;
    *maximum = r.hi;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- catalogue

CCalcExpressionDlg::CCalcExpressionDlg(CCadView* view, std::string current, qb::desk::Window* parent)
    : qb::desk::Dialog(501), view_(view), current_(std::move(current)) {
  (void)parent;
}

CCalcExpressionDlg::~CCalcExpressionDlg() = default;

bool CCalcExpressionDlg::oninitdialog() {
  table_ = std::make_unique<CCalcExpTable>(nullptr, "");
  table_->Load(kOptionSystemThenUser);
  if (QTreeWidget* t = treeof(this, kTree); t != nullptr) {
    t->setHeaderHidden(true);
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem*, int) { onok(); });
  }
  Refill();
  return false;
}

void CCalcExpressionDlg::Refill() {
  QTreeWidget* t = treeof(this, kTree);
  if (t == nullptr || table_ == nullptr) return;
  t->clear();
  auto* top = new QTreeWidgetItem(t);
  top->setText(0, QString::fromStdString(table_->GetDisplayName()));
  top->setData(0, Qt::UserRole, -1);
  for (size_t k = 0; k < table_->Count(); ++k) {
    auto* row = dynamic_cast<CCalcExpItem*>(table_->Child(k));
    if (row == nullptr) continue;
    auto* item = new QTreeWidgetItem(top);
    item->setText(0, QString::fromStdString(row->GetLabel()));
    item->setData(0, Qt::UserRole, static_cast<int>(k));
  }
  top->setExpanded(true);
}

void CCalcExpressionDlg::SelectRow(int row) {
  QTreeWidget* t = treeof(this, kTree);
  if (t == nullptr || t->topLevelItemCount() == 0) return;
  QTreeWidgetItem* top = t->topLevelItem(0);
  if (row < 0) {
    t->setCurrentItem(nullptr);
    t->clearSelection();
    return;
  }
  for (int i = 0; i < top->childCount(); ++i)
    if (top->child(i)->data(0, Qt::UserRole).toInt() == row) t->setCurrentItem(top->child(i));
}

void CCalcExpressionDlg::onok() {
  QTreeWidget* t = treeof(this, kTree);
  QTreeWidgetItem* item = t != nullptr ? t->currentItem() : nullptr;
  if (item == nullptr) {
    ShowAppMessageBox(str(22706), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  const int k = item->data(0, Qt::UserRole).toInt();
  auto* row = k >= 0 ? dynamic_cast<CCalcExpItem*>(table_->Child(static_cast<size_t>(k))) : nullptr;
  std::string expression = row != nullptr ? row->GetText("CalcExp") : "";
  const std::string title = row != nullptr ? row->GetText("Title") : "";
  const std::string sample = row != nullptr ? row->GetText("SampleText") : "";
  if (expression.empty()) {
    ShowAppMessageBox(str(22944), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  zexprtoken tokens[kExprTokenCount] = {};
  const std::string core = qb::fromutf8(expression);
  int n = ifindtokensinexpr(core.c_str(), tokens);
  if (n > kCalcTokens) n = kCalcTokens;
  if (n > 0) {
    zexprtoken now[kExprTokenCount * 4] = {};
    int found = 0;
    const bool match = !current_.empty() &&
                       imatchtokensinexpr(core.c_str(), qb::fromutf8(current_).c_str(), now, &found) == 1 &&
                       found == n;
    for (int i = 0; i < n; ++i) {
      tokens[i].value = tokens[i].number == 5 ? 0 : 1;
      if (!match) continue;
      for (int j = 0; j < found; ++j) {
        if (now[j].number != tokens[i].number) continue;
        tokens[i].value = now[j].value;
        break;
      }
    }
    CCalcExprParamDlg params(view_, n, tokens, nullptr);
    if (params.domodal(nullptr) != qb::kAnswerOk) return;
    char out[kTokenSubstOut];
    SubstituteTokenValues(core.c_str(), n, tokens, out);
    expression = qb::toutf8(out);
  }
  expression_ = expression;
  sample_ = sample.empty() ? expression_ : sample;
  title_ = title.empty() ? sample_ : title;
  table_.reset();
  enddialog(qb::kAnswerOk);
}

void CCalcExpressionDlg::oncancel() {
  table_.reset();
  enddialog(qb::kAnswerCancel);
}

// ---------------------------------------------------------------- parameters

CCalcExprParamDlg::CCalcExprParamDlg(CCadView* view, int count, zexprtoken* tokens, qb::desk::Window* parent)
    : qb::desk::Dialog(12081), view_(view), count_(count), tokens_(tokens) {
  (void)parent;
  if (count_ == 1) {
    title_ = str(23976);
  } else {
    char buf[256];
    std::snprintf(buf, sizeof buf, str(23977).c_str(), count_);
    title_ = buf;
  }
}

CCalcExprParamDlg::~CCalcExprParamDlg() = default;

bool CCalcExprParamDlg::oninitdialog() {
  setdlgitemtext(kParamTitle, title_);
  rows_ = 0;
  linetype_ = -1;
  for (int i = 0; i < count_; ++i) {
    if (tokens_[i].number == 4) {
      linetype_ = i;
      continue;
    }
    uint32_t label = 0;
    int lo = 0, hi = 0;
    if (rows_ >= 5 || !CalcTokenRow(tokens_[i].number, &label, &lo, &hi)) continue;
    setdlgitemtext(kLabels[rows_], str(label));
    setdlgitemtext(kEdits[rows_], std::to_string(tokens_[i].value));
    min_[static_cast<size_t>(rows_)] = lo;
    max_[static_cast<size_t>(rows_)] = hi;
    ++rows_;
  }
  // Each hidden row and the hidden tree give their height back.
  auto height = [&](uint32_t id) {
    qb::desk::Window* w = getdlgitem(id);
    if (w == nullptr) return 0;
    const qb::winrect r = w->windowrect();
    return static_cast<int>(r.bottom - r.top);
  };
  int total = 0;
  for (int r = rows_; r < 5; ++r) {
    if (auto* w = getdlgitem(kLabels[r])) w->showwindow(qb::kShowHide);
    if (auto* w = getdlgitem(kEdits[r])) w->showwindow(qb::kShowHide);
    total += height(kEdits[r]) + 5;
  }
  QTreeWidget* t = treeof(this, kLineTree);
  if (linetype_ < 0) {
    if (auto* w = getdlgitem(kLineLabel)) w->showwindow(qb::kShowHide);
    if (auto* w = getdlgitem(kLineTree)) w->showwindow(qb::kShowHide);
    total += height(kLineLabel) + height(kLineTree) + 5;
  } else if (t != nullptr) {
    if (total > 0)
      for (uint32_t id : {kLineLabel, kLineTree}) moveup(id, total);
    t->setHeaderHidden(true);
    t->clear();
    if (CCadApp* app = GetCadApp(); app != nullptr)
      for (const std::string& name : app->LineTypeNames()) new QTreeWidgetItem(t, {QString::fromStdString(name)});
    rules_ = std::make_unique<CSpecialRuleTable>(nullptr, "");
    rules_->Load(kOptionSystemThenUser);
    for (size_t k = 0; k < rules_->Count(); ++k)
      if (auto* row = dynamic_cast<CSpecialRuleTableItem*>(rules_->Child(k)); row != nullptr)
        new QTreeWidgetItem(t, {QString::fromStdString(row->GetLabel())});
    zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
    zview_tag* view = view_ != nullptr ? view_->GetZView() : nullptr;
    SelectLineType(GetRuleTypeName(doc, view, tokens_[linetype_].value));
  }
  if (total > 0) {
    moveup(1, total);
    moveup(2, total);
    // The size a window takes is that of its inside; the frame stays.
    const qb::winrect r = windowrect();
    const qb::winrect c = clientrect();
    movewindow(r.left, r.top, c.right, c.bottom - total);
    shrunk_ = total;
  }
  return true;
}

void CCalcExprParamDlg::moveup(uint32_t id, int by) {
  qb::desk::Window* w = getdlgitem(id);
  if (w == nullptr) return;
  const qb::winrect r = w->windowrect();
  const qb::winpoint p = screentoclient(qb::winpoint{r.left, r.top});
  w->movewindow(p.x, p.y - by, r.right - r.left, r.bottom - r.top);
}

std::string CCalcExprParamDlg::RowLabel(int row) const {
  return row >= 0 && row < rows_ ? getdlgitemtext(kLabels[row]) : std::string();
}

int CCalcExprParamDlg::RowValue(int row) const {
  if (row < 0 || row >= rows_) return 0;
  int v = 0;
  std::sscanf(getdlgitemtext(kEdits[row]).c_str(), "%d", &v);
  return v;
}

void CCalcExprParamDlg::SetRowValue(int row, int value) {
  if (row >= 0 && row < rows_) setdlgitemtext(kEdits[row], std::to_string(value));
}

void CCalcExprParamDlg::SelectLineType(const std::string& name) {
  QTreeWidget* t = treeof(this, kLineTree);
  if (t == nullptr) return;
  const auto found = t->findItems(QString::fromStdString(name), Qt::MatchExactly);
  if (!found.isEmpty()) t->setCurrentItem(found.front());
}

int CCalcExprParamDlg::LineTypeCode(const std::string& name) const {
  if (CCadApp* app = GetCadApp(); app != nullptr) {
    const auto& codes = app->LineTypeNumbers();
    const int at = FindInStringList(name, app->LineTypeNames());
    if (at >= 0 && static_cast<size_t>(at) < codes.size()) return codes[static_cast<size_t>(at)];
  }
  if (rules_ != nullptr)
    for (size_t k = 0; k < rules_->Count(); ++k)
      if (auto* row = dynamic_cast<CSpecialRuleTableItem*>(rules_->Child(k)); row != nullptr && row->GetLabel() == name)
        return row->GetInt("Type");
  return 0;
}

void CCalcExprParamDlg::onok() {
  for (int r = 0; r < rows_; ++r) {
    int v = 0;
    const std::string text = getdlgitemtext(kEdits[r]);
    if (std::sscanf(text.c_str(), "%d", &v) != 1 || v < min_[static_cast<size_t>(r)] ||
        v > max_[static_cast<size_t>(r)]) {
      ShowAppMessageBox(rangemessage(min_[static_cast<size_t>(r)], max_[static_cast<size_t>(r)]),
                        qb::kBoxOk | qb::kBoxIconWarning, handle());
      if (auto* w = getdlgitem(kEdits[r])) w->setfocus();
      return;
    }
  }
  int row = 0;
  for (int i = 0; i < count_; ++i) {
    if (tokens_[i].number == 4) {
      QTreeWidget* t = treeof(this, kLineTree);
      QTreeWidgetItem* item = t != nullptr ? t->currentItem() : nullptr;
      if (item != nullptr && item->childCount() == 0 && !item->text(0).isEmpty())
        tokens_[i].value = LineTypeCode(item->text(0).toStdString());
      continue;
    }
    uint32_t label = 0;
    int lo = 0, hi = 0;
    if (row < rows_ && CalcTokenRow(tokens_[i].number, &label, &lo, &hi)) tokens_[i].value = RowValue(row++);
  }
  enddialog(qb::kAnswerOk);
}
