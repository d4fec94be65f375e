#include "ui/dialogs/verwarnsheet.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kText1 = 3524, kText2 = 3525, kText3 = 3526;
constexpr uint32_t kListFrame = 3530, kList = 3527;
constexpr uint32_t kExplanation = 3528, kLogEdit = 3529;
constexpr int kTabHeight = 22, kTabWidth = 90, kMargin = 6;

// The version × 100 with two places, whatever the number locale is.
std::string hundredths(int v) {
  std::string sign = v < 0 ? "-" : "";
  const long a = std::labs(static_cast<long>(v));
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  return sign + std::to_string(a / 100) + "." + frac;
}

std::string replacefirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::string VersionLogStatusText(int logstatus, bool logpage) {
  if (logstatus < 4) {
    if (!logpage) return res(23440);
    return res(logstatus == 3 ? 23668 : 23667);
  }
  if (logstatus == 4) return res(23719);
  if (logstatus == 5) return res(23721);
  return res(23720);
}

// ---- pages

bool CVerWarnGeneralPage::oninitdialog() {
  text1 = res(23663);
  std::string t2 = res(23666);
  t2 = replacefirst(t2, "%s", res(22907));
  text2 = replacefirst(t2, "%.2f", hundredths(savedversion));
  text3 = VersionLogStatusText(logstatus, false);
  setdlgitemtext(kText1, text1);
  setdlgitemtext(kText2, text2);
  setdlgitemtext(kText3, text3);
  qb::desk::Window* w1 = getdlgitem(kText1);
  qb::desk::Window* w2 = getdlgitem(kText2);
  qb::desk::Window* w3 = getdlgitem(kText3);
  if (kind == 1 && w3 != nullptr) {
    w3->showwindow(qb::kShowHide);
  } else if (kind == 2 && w1 != nullptr && w3 != nullptr) {
    const qb::winrect r1 = w1->windowrect();
    const qb::winrect r3 = w3->windowrect();
    const qb::winpoint at = screentoclient({r1.left, r1.top});
    w3->movewindow(at.x, at.y, r3.width(), r3.height());
    w1->showwindow(qb::kShowHide);
    if (w2 != nullptr) w2->showwindow(qb::kShowHide);
  }
  return true;
}

void CVerWarnAttrDetailPage::SetRecords(int count, const zverwarnattr_tag* records) {
  count_ = records != nullptr ? std::clamp(count, 0, kMaxRecords) : 0;
  for (int i = 0; i < count_; ++i) {
    records_[i] = records[i];
    records_[i].description[sizeof(records_[i].description) - 1] = '\0';
  }
}

bool CVerWarnAttrDetailPage::oninitdialog() {
  qb::winrect r{kMargin, kMargin, 380, 240};
  if (qb::desk::Window* frame = getdlgitem(kListFrame)) {
    const qb::winrect f = frame->windowrect();
    const qb::winpoint at = screentoclient({f.left, f.top});
    r = {at.x, at.y, at.x + f.width(), at.y + f.height()};
    frame->showwindow(qb::kShowHide);
  }
  if (!list_.exists() && !list_.createlist(r, this, kList)) return true;
  const int unit = list_.windowrect().width() / 7;
  list_.insertcolumn(0, res(23325), unit);
  list_.insertcolumn(1, res(23465), 4 * unit - 2);
  list_.insertcolumn(2, res(23672), 2 * unit);
  for (int i = 0; i < count_; ++i) {
    const int row = list_.insertitem(i, std::to_string(records_[i].id));
    if (row < 0) break;
    list_.setitemtext(row, 1, qb::toutf8(records_[i].description));
    list_.setitemtext(row, 2, std::to_string(records_[i].count));
  }
  return true;
}

intptr_t CVerWarnAttrDetailPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgDestroy && list_.exists()) list_.destroywindow();
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

bool CVerWarnLogFileDetailPage::oninitdialog() {
  explanation = VersionLogStatusText(logstatus, true);
  setdlgitemtext(kExplanation, explanation);
  setdlgitemtext(kLogEdit, qb::toutf8(logtext));
  return true;
}

// ---- the sheet

CVerWarnSheet::CVerWarnSheet() : qb::desk::Dialog(638) {}

CVerWarnSheet::~CVerWarnSheet() {
  for (auto& tab : tabs_)
    if (tab->exists()) tab->destroywindow();
  for (qb::desk::Dialog* page : {static_cast<qb::desk::Dialog*>(&general), static_cast<qb::desk::Dialog*>(&attributes),
                                 static_cast<qb::desk::Dialog*>(&log)})
    if (page->exists()) page->destroywindow();
  if (exists()) destroywindow();
}

void CVerWarnSheet::AddPage(qb::desk::Dialog* page) {
  if (page == nullptr || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  if (exists()) layout();
}

void CVerWarnSheet::RemovePage(qb::desk::Dialog* page) {
  auto at = std::find(pages_.begin(), pages_.end(), page);
  if (at == pages_.end()) return;
  pages_.erase(at);
  if (page->exists()) page->showwindow(qb::kShowHide);
  if (active_ == page) active_ = nullptr;
  if (exists()) layout();
}

void CVerWarnSheet::ActivatePage(qb::desk::Dialog* page) {
  if (std::find(pages_.begin(), pages_.end(), page) == pages_.end()) return;
  for (qb::desk::Dialog* p : pages_)
    if (p != page && p->exists()) p->showwindow(qb::kShowHide);
  active_ = page;
  if (page->exists()) page->showwindow(qb::kShowNormal);
  for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
    tabs_[i]->setcheck(pages_[i] == page ? qb::kChecked : qb::kUnchecked);
}

void CVerWarnSheet::layout() {
  for (qb::desk::Dialog* page : pages_) {
    if (page->exists()) continue;
    page->createmodeless(this);
    // A page lives inside the sheet, not in a window of its own.
    if (QWidget* w = page->widget()) w->setWindowFlags(Qt::Widget);
  }
  while (tabs_.size() < pages_.size()) {
    auto tab = std::make_unique<qb::desk::Button>();
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonPushLike | qb::kButtonAutoCheckBox;
    QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), widget());
    const uint32_t id = kFirstTabId + static_cast<uint32_t>(tabs_.size());
    if (w == nullptr || !tab->attach(w, this, id)) break;
    qb::desk::connectnotifications(tab.get(), "BUTTON", style);
    tabs_.push_back(std::move(tab));
  }
  for (size_t i = 0; i < tabs_.size(); ++i) {
    qb::desk::Button* tab = tabs_[i].get();
    if (i < pages_.size()) {
      tab->settext(pages_[i]->text());
      tab->movewindow(kMargin + static_cast<int>(i) * kTabWidth, kMargin, kTabWidth, kTabHeight);
      tab->showwindow(qb::kShowNormal);
    } else {
      tab->showwindow(qb::kShowHide);
    }
  }
  for (qb::desk::Dialog* page : pages_) {
    if (!page->exists()) continue;
    const qb::winrect r = page->windowrect();
    page->movewindow(kMargin, kMargin + kTabHeight, r.width(), r.height());
  }
  if (active_ == nullptr && !pages_.empty()) ActivatePage(pages_.front());
  else if (active_ != nullptr) ActivatePage(active_);
}

bool CVerWarnSheet::oninitdialog() {
  settext(res(23669));
  layout();
  if (qb::desk::Window* b = getdlgitem(qb::kAnswerCancel)) b->showwindow(qb::kShowHide);
  if (qb::desk::Window* b = getdlgitem(kApplyId)) b->showwindow(qb::kShowHide);
  qb::desk::Window* help = getdlgitem(kHelpId);
  qb::desk::Window* ok = getdlgitem(qb::kAnswerOk);
  if (help != nullptr) {
    help->showwindow(qb::kShowHide);
    if (ok != nullptr) {
      const qb::winrect h = help->windowrect();
      const qb::winpoint at = screentoclient({h.left, h.top});
      ok->movewindow(at.x, at.y, h.width(), h.height());
    }
  }
  return true;
}

bool CVerWarnSheet::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  if (id >= kFirstTabId && id < kFirstTabId + pages_.size() && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    ActivatePage(pages_[id - kFirstTabId]);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

int ShowVersionWarning(int kind, int savedversion, int attrcount, const zverwarnattr_tag* attrs, int logstatus,
                       const char* logtext) {
  CVerWarnSheet sheet;
  sheet.AddPage(&sheet.general);
  sheet.AddPage(&sheet.attributes);
  sheet.AddPage(&sheet.log);
  sheet.general.kind = kind;
  sheet.general.logstatus = logstatus;
  sheet.general.savedversion = savedversion;
  sheet.attributes.SetRecords(attrcount, attrs);
  sheet.log.logstatus = logstatus;
  sheet.log.logtext = logtext != nullptr ? logtext : "";
  if (kind == 1) sheet.RemovePage(&sheet.log);
  if (kind == 2) sheet.RemovePage(&sheet.attributes);
  return sheet.domodal(nullptr);
}
