#include "ui/props/layerwarningdlg.h"

#include <QFontInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/references.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "platform/qt/qtdc.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layerclasses.h"

namespace {
constexpr uint32_t kWarningTemplate = 12240;
constexpr uint32_t kLinetypeTemplate = 12242;
constexpr uint32_t kSelectTemplate = 935;
constexpr uint32_t kMessage = 6072;
constexpr uint32_t kRadioFirst = 2426;
constexpr uint32_t kRadioChange = 2428;
constexpr uint32_t kNoMore = 2456;
constexpr uint32_t kPrompt = 5856;
constexpr uint32_t kList = 2914;
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kUse = 1004;
constexpr uint32_t kDeleteItems = 1198;
constexpr uint32_t kLayerListChanged = 1169;
constexpr int kDeletedClass = 99;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string formatted(uint32_t format, const std::string& value) {
  std::string text = str(format);
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}

std::string rulename(CKMView* view, int linetype) {
  return view != nullptr ? GetRuleTypeName(view->GetZDoc(), view->GetZView(), linetype) : "";
}

std::string layername(const zoverlayuse& table, int n) {
  const std::string name(table.names[n], strnlen(table.names[n], kOverlayNameSize));
  if (n == 0 || name == "S") return str(22128);
  return qb::toutf8(name);
}

int roundedcurol(zdoc_tag* doc) {
  float curol = 0.0f;
  if (doc == nullptr || igetirealvar(doc, "CUROL", &curol) == 0) {
    clearmsg();
    return 0;
  }
  return static_cast<int>(curol + 0.5f);
}

}  // namespace

// ---------------------------------------------------------------- warning

CLayerWarningDlg::CLayerWarningDlg(CKMView* view, int linetype, int suggested, qb::desk::Window* parent)
    : qb::desk::Dialog(kWarningTemplate), linetype_(linetype), suggested_(suggested), view_(view) {
  (void)parent;
}

bool CLayerWarningDlg::oninitdialog() {
  setdlgitemtext(kMessage, formatted(20196, rulename(view_, linetype_)));
  const std::string suggestion = GetLineTypeDisplayName(view_, suggested_);
  suggestion_ = !suggestion.empty();
  if (qb::desk::Window* radio = getdlgitem(kRadioChange)) {
    if (suggestion.empty()) radio->showwindow(qb::kShowHide);
    else radio->settext(formatted(20197, suggestion));
  }
  setdlgitemtext(kNoMore, str(20201));
  SetChoice(choice_);
  checkdlgbutton(kNoMore, nomore_ != 0 ? qb::kChecked : qb::kUnchecked);
  return true;
}

bool CLayerWarningDlg::SuggestionShown() const { return suggestion_; }

void CLayerWarningDlg::SetChoice(int choice) {
  choice_ = choice < 0 || choice > 2 ? 0 : choice;
  for (uint32_t k = 0; k < 3; ++k)
    checkdlgbutton(kRadioFirst + k, static_cast<int>(k) == choice_ ? qb::kChecked : qb::kUnchecked);
}

void CLayerWarningDlg::SetNoMoreWarnings(bool on) { checkdlgbutton(kNoMore, on ? qb::kChecked : qb::kUnchecked); }

void CLayerWarningDlg::store() {
  for (uint32_t k = 0; k < 3; ++k)
    if (isdlgbuttonchecked(kRadioFirst + k) == qb::kChecked) choice_ = static_cast<int>(k);
  // A hidden suggestion cannot be the choice.
  if (choice_ == 2 && !SuggestionShown()) choice_ = 0;
  nomore_ = isdlgbuttonchecked(kNoMore) == qb::kChecked ? 1 : 0;
}

void CLayerWarningDlg::onok() {
  store();
  enddialog(qb::kAnswerOk);
}

// A ticked box counts even when the dialog is cancelled.
void CLayerWarningDlg::oncancel() {
  store();
  enddialog(qb::kAnswerCancel);
}

// ---------------------------------------------------------------- line type warning

CLinetypeWarningDlg::CLinetypeWarningDlg(CKMView* view, int linetype, qb::desk::Window* parent)
    : qb::desk::Dialog(kLinetypeTemplate), linetype_(linetype), view_(view) {
  (void)parent;
  (void)mode_;
}

bool CLinetypeWarningDlg::oninitdialog() {
  setdlgitemtext(kMessage, formatted(20202, rulename(view_, linetype_)));
  if (qb::desk::Window* box = getdlgitem(kNoMore)) {
    box->settext(str(20201));
    box->showwindow(qb::kShowNormal);
  }
  settext(str(22101));
  checkdlgbutton(kNoMore, nomore_ != 0 ? qb::kChecked : qb::kUnchecked);
  return true;
}

void CLinetypeWarningDlg::SetNoMoreWarnings(bool on) {
  checkdlgbutton(kNoMore, on ? qb::kChecked : qb::kUnchecked);
}

void CLinetypeWarningDlg::store() {
  nomore_ = isdlgbuttonchecked(kNoMore) == qb::kChecked ? 1 : 0;
  if (nomore_ != 0)
    if (CKMApp* app = GetKMApp()) app->SetLayerWarningOn(false);
}

void CLinetypeWarningDlg::onok() {
  store();
  enddialog(qb::kAnswerOk);
}

void CLinetypeWarningDlg::oncancel() {
  store();
  enddialog(qb::kAnswerCancel);
}

int CLinetypeWarningDlg::RunModal(qb::desk::Window* parent) {
  const int answer = domodal(parent);
  return nomore_ != 0 ? qb::kAnswerOk : answer;
}

// ---------------------------------------------------------------- list with disabled rows

namespace {

// The mouse over the rows of an enable list (its viewport): presses,
// releases and drags go to the list first.
class EnableListMouse : public QObject {
 public:
  EnableListMouse(CEnableItemListBox* owner, QWidget* viewport) : QObject(viewport), owner_(owner) {
    viewport->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
      return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (type != QEvent::MouseMove && e->button() != Qt::LeftButton) return false;
    const QPoint at = e->position().toPoint();
    const int kind = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    return owner_->Mouse(kind, {at.x(), at.y()}, (e->buttons() & Qt::LeftButton) != 0);
  }

 private:
  CEnableItemListBox* owner_;
};

}  // namespace

bool CEnableItemListBox::Attach(uint32_t id, qb::desk::Window* parent) {
  if (!subclasslist(id, parent)) return false;
  list_ = this;
  if (auto* w = qobject_cast<QListWidget*>(widget())) new EnableListMouse(this, w->viewport());
  setitemheight(kRowHeight);
  if (QWidget* w = widget()) w->setFont(CreateFontLike(parent));
  return true;
}

void CEnableItemListBox::drawitem(qb::desk::listdrawitem& item) {
  if (item.index < 0 || item.dc == nullptr) return;
  using qb::desk::getsyscolour;
  using qb::desk::syscolour;
  const bool enabled = IsEnabled(item.index);
  const bool selected = enabled && (item.state & qb::desk::kItemSelected) != 0;
  const qb::winrect& r = item.rect;
  item.dc->fillrect(qb::dcrect{r.left, r.top, r.right, r.bottom},
                    getsyscolour(selected ? syscolour::highlight : syscolour::window));
  item.dc->settextcolor(getsyscolour(selected  ? syscolour::highlighttext
                                     : enabled ? syscolour::windowtext
                                               : syscolour::graytext));
  item.dc->setbkmode(qb::dcbkmode::transparent);
  if (const QWidget* w = widget()) {
    // The row is drawn in the list's own font.
    qb::dcfont font;
    font.face = qb::fromutf8(w->font().family().toStdString());
    font.height = -QFontInfo(w->font()).pixelSize();
    font.weight = w->font().weight() >= QFont::Bold ? 700 : 400;
    item.dc->selectfont(font);
  }
  // The text sits on the row's bottom edge.
  int32_t width = 0, height = 0;
  const std::string text = Text(item.index);
  item.dc->textextentutf8(text.empty() ? std::string(" ") : text, &width, &height);
  item.dc->settextalign(qb::dcalign::top);
  const qb::dcrect clip{r.left, r.top, r.right, r.bottom};
  item.dc->setcliprect(&clip);
  item.dc->textoututf8(r.left, r.bottom - height, text);
  item.dc->setcliprect(nullptr);
}

int CEnableItemListBox::AddItem(const std::string& text, bool enabled) {
  enabled_.push_back(enabled ? 1 : 0);
  const std::string shown = enabled ? text : text + " " + str(24557);
  if (list_ != nullptr) return list_->addstring(shown);
  return Count() - 1;
}

bool CEnableItemListBox::IsEnabled(int row) const {
  return row >= 0 && row < Count() && enabled_[static_cast<size_t>(row)] != 0;
}

int CEnableItemListBox::GetCurSel() const { return list_ != nullptr ? list_->getcursel() : -1; }

bool CEnableItemListBox::GetCurSelEnabled() const { return IsEnabled(GetCurSel()); }

void CEnableItemListBox::SetCurSel(int row) {
  if (list_ != nullptr) list_->setcursel(row);
  saved_ = GetCurSel();
}

std::string CEnableItemListBox::Text(int row) const { return list_ != nullptr ? list_->gettext(row) : ""; }

void CEnableItemListBox::KeyDown(int key) {
  saved_ = GetCurSel();
  int step = 0;
  if (key == qb::kKeyLeft || key == qb::kKeyUp) step = -1;
  if (key == qb::kKeyRight || key == qb::kKeyDown) step = 1;
  if (step == 0) return;
  for (int r = saved_ + step; r >= 0 && r < Count(); r += step)
    if (IsEnabled(r)) {
      SetCurSel(r);
      return;
    }
}

void CEnableItemListBox::Click(int row) {
  if (row < 0 || row >= Count()) return;
  SetCurSel(IsEnabled(row) ? row : saved_);
}

int CEnableItemListBox::rowat(qb::winpoint p) const {
  auto* w = qobject_cast<QListWidget*>(widget());
  if (w == nullptr) return -1;
  QListWidgetItem* item = w->itemAt(QPoint(p.x, p.y));
  const int row = item != nullptr ? w->row(item) : -1;
  return row >= 0 && row < Count() ? row : -1;
}

void CEnableItemListBox::tellparent() {
  if (qb::desk::Window* p = parent()) p->sendmessage(kLayerListChanged, 0, 0);
}

intptr_t CEnableItemListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Enter, Esc and Tab belong to the dialog; every other key is the list's
  // own, and only the arrows move it.
  if (message == qb::kMsgKeyDown && wparam != qb::kKeyReturn && wparam != qb::kKeyEscape && wparam != qb::kKeyTab) {
    KeyDown(static_cast<int>(wparam));
    tellparent();
    return 0;
  }
  return qb::desk::OwnerDrawListBox::windowproc(message, wparam, lparam);
}

bool CEnableItemListBox::Mouse(int kind, qb::winpoint p, bool leftheld) {
  const int row = rowat(p);
  switch (kind) {
    case 0:
      saved_ = GetCurSel();
      return false;
    case 1:
      if (row >= 0) {
        Click(row);
        tellparent();
        click_ = p;
      }
      setfocus();
      return false;
    default:
      if (!leftheld) return false;
      if (row >= 0 && IsEnabled(row) && row != GetCurSel()) SetCurSel(row);
      // The list's own drag would pass over disabled rows.
      return true;
  }
}

void CEnableItemListBox::SelectionChanged() {
  const int row = GetCurSel();
  if (row == saved_) return;
  if (row >= 0 && !IsEnabled(row)) {
    // A key moved onto a disabled row: on to the nearest enabled one that
    // way, else back.
    const int step = row > saved_ ? 1 : -1;
    int next = saved_;
    if (saved_ >= 0 && (row == saved_ + 1 || row == saved_ - 1))
      for (int r = row; r >= 0 && r < Count(); r += step)
        if (IsEnabled(r)) {
          next = r;
          break;
        }
    if (list_ != nullptr) list_->setcursel(next);
    saved_ = GetCurSel();
    return;
  }
  saved_ = row;
}

// ---------------------------------------------------------------- layer selection

CLayerSelectDlg::CLayerSelectDlg(CKMView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(kSelectTemplate), view_(view) {
  (void)parent;
}

void CLayerSelectDlg::fill() {
  rows_.clear();
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  int flags[kLayerClassCount];
  GetLayerClassesForLineType(linetype_, flags, 0);
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  int order[kOverlaySlots + 1] = {};
  const int last = igetoverlayorder(doc, order);
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(doc, locked);
  clearmsg();
  const int count = table->count < 0 ? 0 : (table->count >= kOverlaySlots ? kOverlaySlots - 1 : table->count);
  if (last < count)
    for (int n = 0; n <= count; ++n) order[n] = n;
  layersbefore_ = count + 1;
  for (int p = 0; p <= count; ++p) {
    const int n = order[p];
    if (n < 0 || n > count) continue;
    const int c = table->kinds[n];
    if (c < 0 || c >= kLayerClassCount || flags[c] == 0) continue;
    list_.AddItem(layername(*table, n), locked[n] == 0);
    rows_.push_back(n);
  }
}

bool CLayerSelectDlg::oninitdialog() {
  list_.Attach(kList, this);
  linetype_ = CurrentLineType(view_);
  fill();
  settext(str(20198));
  prompt_ = formatted(20199, rulename(view_, linetype_));
  setdlgitemtext(kPrompt, prompt_);
  int initial = list_.Count() - 1;
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc != nullptr && igetnprintitems(doc) > 0 && igetcurrentprintitemid(doc) != -1) {
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(doc, view_->GetZView(), table.get());
    uint8_t candidate[kOverlaySlots] = {};
    for (int n = 0; n < kOverlaySlots; ++n) candidate[n] = table->shown[n];
    zprintitem* items = nullptr;
    igetprintitems(doc, &items);
    if (zprintitem* item = items != nullptr ? ifindprintitemid(items, igetcurrentprintitemid(doc)) : nullptr) {
      // The print item's list names drawing-order positions plus one.
      int order[kOverlaySlots + 1] = {};
      igetoverlayorder(doc, order);
      std::memset(candidate, 0, sizeof candidate);
      const std::string text(item->overlay, strnlen(item->overlay, sizeof item->overlay));
      const char* p = text.c_str();
      while (*p != '\0') {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) {
          ++p;
          continue;
        }
        p = end;
        if (v >= 1 && v <= kOverlaySlots) {
          const int layer = order[v - 1];
          if (layer >= 0 && layer < kOverlaySlots) candidate[layer] = 1;
        }
      }
    }
    idelpritem(&items);
    for (int r = list_.Count() - 1; r >= 0; --r)
      if (candidate[rows_[static_cast<size_t>(r)]] != 0 && list_.IsEnabled(r)) {
        initial = r;
        break;
      }
  }
  clearmsg();
  list_.SetCurSel(initial);
  updatebuttons();
  if (qb::desk::Window* b = getdlgitem(kDeleteItems)) b->showwindow(qb::kShowHide);
  if (qb::desk::Window* b = getdlgitem(kCreateNew)) b->showwindow(qb::kShowHide);
  if (automatic_ && list_.Count() == 1 && list_.IsEnabled(0)) {
    list_.SetCurSel(0);
    UseSelected();
    return false;
  }
  if (list_.Count() == 0) return true;
  if (UseEnabled()) {
    if (qb::desk::Window* b = getdlgitem(kUse)) b->setfocus();
    return false;
  }
  return true;
}

bool CLayerSelectDlg::UseEnabled() const {
  const qb::desk::Window* b = getdlgitem(kUse);
  return b != nullptr && b->isenabled();
}

void CLayerSelectDlg::updatebuttons() {
  qb::desk::Window* use = getdlgitem(kUse);
  if (use == nullptr) return;
  const int row = list_.GetCurSel();
  const bool enabled = row >= 0 && list_.GetCurSelEnabled();
  use->enablewindow(enabled);
  if (!enabled || view_ == nullptr || view_->GetZDoc() == nullptr) return;
  // The delete button follows whether the chosen layer holds items. The
  // main layer's items may sit at the top of the design rather than in its
  // section, so it counts as holding some, as in the layers list.
  if (qb::desk::Window* del = getdlgitem(kDeleteItems)) {
    const int layer = rows_[static_cast<size_t>(row)];
    char section[16];
    std::snprintf(section, sizeof section, ":O%d", layer);
    del->enablewindow(layer == 0 || iemptysec(view_->GetZDoc(), section) != 1);
    clearmsg();
  }
}

void CLayerSelectDlg::UseSelected() {
  const int row = list_.GetCurSel();
  if (!list_.IsEnabled(row) || view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const int layer = rows_[static_cast<size_t>(row)];
  zdoc_tag* doc = view_->GetZDoc();
  view_->OnLayerSwitch(roundedcurol(doc), layer);
  SetCurrentLayer(view_, layer, 1);
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  if (layer >= 0 && layer < kOverlaySlots) table->shown[layer] = 1;
  isetoverlaysused(doc, view_->GetZView(), table.get());
  clearmsg();
  enddialog(qb::kAnswerOk);
}

void CLayerSelectDlg::CreateNew() {
  if (view_ == nullptr) return;
  const qb::desk::Window* b = getdlgitem(kCreateNew);
  const qb::winrect r = b != nullptr ? b->windowrect() : qb::winrect{};
  if (view_->CreateLayer(r.left, r.bottom, 3) == qb::kAnswerOk) {
    view_->AddLayerToPrintItems(layersbefore_);
    enddialog(qb::kAnswerOk);
  }
}

// Enter while "确定" is disabled lands on the hidden default button.
void CLayerSelectDlg::onok() {
  if (UseEnabled()) UseSelected();
  else CreateNew();
}

intptr_t CLayerSelectDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (id == kList && code == qb::kNotifyListSelChange) {
      list_.SelectionChanged();
      sendmessage(kLayerListChanged, 0, 0);
      return 0;
    }
    if (id == kList && code == qb::kNotifyListDoubleClick) {
      UseSelected();
      return 0;
    }
    if (id == kUse && code == qb::kNotifyButtonClicked) {
      UseSelected();
      return 0;
    }
  }
  if (message == kLayerListChanged) {
    if (list_.GetCurSel() >= 0) updatebuttons();
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
