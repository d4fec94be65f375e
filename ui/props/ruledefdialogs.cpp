/*
 * Runs two small dialogs whose controls are looked up by resource id. The warning reports its
 * extra button by closing with that button's id as the answer. The name dialog stays open until
 * the entry passes three checks, and only then writes its public name member, so a caller reads
 * name after OK alone.
 */
#include "ui/props/ruledefdialogs.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/props/specialrules.h"

namespace {
std::string res(uint32_t id) { return std::string(qb::res::string(id)); }
}  // namespace

CChangeRuleDefWarnDlg::CChangeRuleDefWarnDlg(std::string name, bool showhint)
    : qb::desk::Dialog(739), name_(std::move(name)), showhint_(showhint) {}

bool CChangeRuleDefWarnDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (qb::desk::Window* label = getdlgitem(4787)) {
    label->settext(name_);
    // As wide as the name in the label's font.
    if (QWidget* w = label->widget()) {
      const int width = QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(name_));
      // An empty name measures 0 pixels; the label then keeps a width of 1.
      w->resize(std::max(width, 1), w->height());
    }
  }
  if (qb::desk::Window* hint = getdlgitem(6074)) hint->showwindow(showhint_ ? qb::kShowNormal : qb::kShowHide);
  return true;
}

bool CChangeRuleDefWarnDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  if (qb::loword(wparam) == kMakeNewRule && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    enddialog(kMakeNewRule);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

CCustomNameDlg::CCustomNameDlg(std::string proposed, CDefaultContainer* table, std::vector<std::string> inuse,
                               bool explain)
    : qb::desk::Dialog(341), proposed_(std::move(proposed)), table_(table), inuse_(std::move(inuse)), explain_(explain) {}

bool CCustomNameDlg::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  if (auto* edit = dynamic_cast<qb::desk::Edit*>(getdlgitem(1876))) edit->limittext(38);
  qb::desk::Window* explanation = getdlgitem(4857);
  // The explanation takes the lines of its place.
  if (auto* label = explanation != nullptr ? qobject_cast<QLabel*>(explanation->widget()) : nullptr)
    label->setWordWrap(true);
  if (!explain_ && explanation != nullptr) {
    // The rest moves up into the explanation's place.
    explanation->showwindow(qb::kShowHide);
    // windowrect gives screen coordinates and movewindow takes client ones, hence the conversion
    // below. With an explanation 40 high, a control at y 90 goes to 50 and the dialog becomes 40
    // shorter.
    const int shift = explanation->windowrect().height();
    for (uint32_t id : {4858u, 1876u, 1u, 2u}) {
      qb::desk::Window* c = getdlgitem(id);
      if (c == nullptr) continue;
      const qb::winrect r = c->windowrect();
      const qb::winpoint at = screentoclient({r.left, r.top});
      c->movewindow(at.x, at.y - shift, r.width(), r.height());
    }
    if (QWidget* w = widget()) w->resize(w->width(), w->height() - shift);
  }
  setdlgitemtext(1876, name);
  if (qb::desk::Window* edit = getdlgitem(1876)) edit->setfocus();
  // False follows the Windows dialog convention for a handler that has set the focus itself.
  return false;
}

void CCustomNameDlg::onok() {
  const std::string entered = getdlgitemtext(1876);
  uint32_t refusal = 0;
  SpecialRuleMatch match;
  // The first match decides the message: a name that is both the proposed one and in use gets
  // 24044, not 21937. Without a table the last check is skipped.
  if (entered == proposed_) refusal = 24044;
  else if (std::find(inuse_.begin(), inuse_.end(), entered) != inuse_.end()) refusal = 21937;
  else if (table_ != nullptr && FindSpecialRule(table_, entered, nullptr, &match)) refusal = 24045;
  clearmsg();
  if (refusal != 0) {
    ShowMessageBox(res(refusal), res(22101), qb::kBoxOk | qb::kBoxIconWarning, handle());
    if (auto* edit = dynamic_cast<qb::desk::Edit*>(getdlgitem(1876))) {
      // The whole refused text is selected, so that typing replaces it; name stays unchanged.
      edit->setsel(0, -1);
      edit->setfocus();
    }
    return;
  }
  name = entered;
  qb::desk::Dialog::onok();
}
