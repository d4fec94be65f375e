#include "ui/dialogs/importattrsdlg.h"

#include <QListWidget>

#include <algorithm>
#include <map>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "iface/editing.h"
#include "iface/importtuning.h"
#include "iface/mfgtooling.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

QListWidget* listwidget(const qb::desk::Dialog* d) {
  qb::desk::Window* w = d->getdlgitem(CImportAttrsDlg::kList);
  return w != nullptr ? qobject_cast<QListWidget*>(w->widget()) : nullptr;
}

// Every attribute: the pattern the chosen ones are found by, all others
// being excluded.
zimpattr anyattribute() {
  zimpattr any;
  std::memset(&any, 0, sizeof any);
  for (char* a : any.attrs) std::strcpy(a, "*");
  any.matched = any.assigned = -1;
  return any;
}

// The lines and curves loading makes plain, with their rule types.
void ruletypesof(zitemtree* section, std::vector<std::pair<zitem*, int16_t>>* out) {
  if (section == nullptr) return;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      zitem* item = n->item;
      if (item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER))
        out->emplace_back(item, ashdr(item)->typecode);
      return;
    }
    if (n->header != nullptr && n->header->placement == nullptr) ruletypesof(n, out);
  });
}

// The rule types the lines had before loading, found again in the tree as
// it is now: an item no longer in it is left alone. A rule type moves no
// extent, so the edit is marked by hand, as loading marked it.
void restorerulesin(zitemtree* section, const std::map<const zitem*, int16_t>& rules) {
  if (section == nullptr) return;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr) return;
      const auto it = rules.find(n->item);
      if (it == rules.end() || ashdr(n->item)->typecode == it->second) return;
      ashdr(n->item)->typecode = it->second;
      touchtreenode(n);
      return;
    }
    if (n->header != nullptr && n->header->placement == nullptr) restorerulesin(n, rules);
  });
}

int countrefs(zselitemref* list) {
  int n = 0;
  for (zselitemref* r = list; r != nullptr; r = r->next) ++n;
  return n;
}

}  // namespace

CImportAttrsDlg::CImportAttrsDlg(zdoc_tag* doc, const zimpattr* picked, const zimporttune* tune,
                                 const zimpattrlist* matched)
    : qb::desk::Dialog(kTemplate), doc_(doc), tune_(tune), matched_(matched), haspicked_(picked != nullptr) {
  std::memset(&picked_, 0, sizeof picked_);
  if (picked != nullptr) picked_ = *picked;
}

CImportAttrsDlg::~CImportAttrsDlg() {
  // Only looked at: the tuning's rule types come back.
  if (loaded_ && !changed_ && doc_ != nullptr) restorerules(doc_->rootsection);
  if (loaded_) iFreeImpAttrs(&records_);
}

void CImportAttrsDlg::restorerules(zitemtree* root) {
  std::map<const zitem*, int16_t> rules;
  for (const auto& [item, rule] : before_) rules.emplace(item, rule);
  restorerulesin(root, rules);
}

bool CImportAttrsDlg::oninitdialog() {
  if (doc_ != nullptr) ruletypesof(doc_->rootsection, &before_);
  int count = 0;
  loaded_ = doc_ != nullptr && iload_impattrs(doc_, nullptr, nullptr, &records_, &count) != 0;
  clearmsg();
  // Loading starts the drawing over from plain lines; what the user gives
  // is the change.
  changed_ = false;
  if (QListWidget* list = listwidget(this)) {
    for (const std::string& row : RowTexts()) list->addItem(QString::fromStdString(row));
  }
  setdlgitemtext(kRuleType, "0");
  if (haspicked_) {
    std::vector<int> rows;
    for (int i = 0; i < records_.count; ++i) {
      bool same = true;
      for (int a = 0; a < 4; ++a) same = same && std::strcmp(records_.records[i].attrs[a], picked_.attrs[a]) == 0;
      if (same) rows.push_back(i);
    }
    Select(rows);
  }
  showcount();
  return true;
}

std::vector<std::string> CImportAttrsDlg::RowTexts() const {
  std::vector<std::string> rows;
  for (int i = 0; i < records_.count; ++i) {
    std::string row;
    for (const char* a : records_.records[i].attrs) {
      if (a[0] == '\0') continue;
      if (!row.empty()) row += " | ";
      row += a;
    }
    rows.push_back(qb::toutf8(row) + matchtext(i));
  }
  return rows;
}

void CImportAttrsDlg::Select(const std::vector<int>& rows) {
  QListWidget* list = listwidget(this);
  if (list == nullptr) return;
  list->clearSelection();
  for (int r : rows)
    if (QListWidgetItem* item = list->item(r)) item->setSelected(true);
  showcount();
}

std::vector<int> CImportAttrsDlg::Selected() const {
  std::vector<int> rows;
  if (QListWidget* list = listwidget(this))
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// The tuning entry the record was matched to, as the import dialog applied
// it; nothing without a tuning.
std::string CImportAttrsDlg::matchtext(int i) const {
  if (tune_ == nullptr || matched_ == nullptr || matched_->records == nullptr || i >= matched_->count) return {};
  const int m = matched_->records[i].matched;
  if (m < 0 || m >= tune_->entrycount || m >= kTuneEntries) return str(31993);
  const zimptunerule& e = tune_->rules[m];
  const std::string rule = e.ruletype == -1 ? std::string("*") : std::to_string(e.ruletype + (e.special != 0 ? 40 : 0));
  char text[256];
  std::snprintf(text, sizeof text, str(31992).c_str(), m + 1, qb::toutf8(e.layer).c_str(), rule.c_str());
  return text;
}

std::vector<zimpattr> CImportAttrsDlg::unchosen() const {
  std::vector<zimpattr> out;
  const std::vector<int> chosen = Selected();
  for (int i = 0; i < records_.count; ++i)
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) out.push_back(records_.records[i]);
  return out;
}

int CImportAttrsDlg::SectionsOfChoice() {
  const std::vector<int> chosen = Selected();
  if (!loaded_ || chosen.empty()) return 0;
  zselitemref* refs = nullptr;
  if (chosen.size() == 1) {
    iget_sameattr_itemref(doc_, &records_.records[chosen[0]], nullptr, nullptr, &refs);
  } else {
    const zimpattr any = anyattribute();
    const std::vector<zimpattr> others = unchosen();
    iget_inputattr_itemref(doc_, nullptr, nullptr, &any, others.data(), static_cast<int>(others.size()), &refs);
  }
  clearmsg();
  const int n = countrefs(refs);
  idelselitemlst(&refs);
  clearmsg();
  return n;
}

bool CImportAttrsDlg::SetRuleType(int type) {
  if (!loaded_ || Selected().empty()) return false;
  const zimpattr any = anyattribute();
  const std::vector<zimpattr> others = unchosen();
  const int done = ichange_attr_linetype(doc_, nullptr, nullptr, &any, others.data(), static_cast<int>(others.size()),
                                         type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  clearmsg();
  changed_ = changed_ || done != 0;
  return done != 0;
}

bool CImportAttrsDlg::KeepChosen() {
  const std::vector<int> chosen = Selected();
  if (!loaded_ || chosen.empty()) return false;
  std::vector<zimpattr> kept;
  for (int i : chosen) kept.push_back(records_.records[i]);
  const int done = idelete_defaultattr(doc_, nullptr, nullptr, kept.data(), static_cast<int>(kept.size()));
  clearmsg();
  changed_ = changed_ || done != 0;
  return done != 0;
}

void CImportAttrsDlg::showcount() {
  char text[128];
  std::snprintf(text, sizeof text, str(31990).c_str(), SectionsOfChoice());
  setdlgitemtext(kCount, text);
}

void CImportAttrsDlg::settypefromedit() {
  const std::string text = getdlgitemtext(kRuleType);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || end == text.c_str() || (end != nullptr && *end != '\0') || errno != 0 || v < 0 || v > 32767) {
    ShowAppMessageBox(str(31991), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  SetRuleType(static_cast<int>(v));
}

bool CImportAttrsDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  switch (id) {
    case kList:
      if (code == qb::kNotifyListSelChange) showcount();
      return true;
    case kSetType:
      if (code == qb::kNotifyButtonClicked) settypefromedit();
      return true;
    case kKeepOnly:
      if (code == qb::kNotifyButtonClicked) KeepChosen();
      return true;
    default:
      return Dialog::oncommand(wparam, lparam);
  }
}
