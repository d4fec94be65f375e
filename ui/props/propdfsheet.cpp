#include "ui/props/propdfsheet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app/cadview.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/defaultspages.h"
#include "tools/detaildfpage.h"
#include "tools/dimdfpage.h"
#include "tools/textdfpage.h"
#include "ui/props/arrowpages.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/propdefaultspage.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr int kTabHeight = 22;
constexpr int kTabWidth = 80;
constexpr uint32_t kSysCaptionClick = 0xF093;

CPropDfSheet*& sheetslot() {
  static CPropDfSheet* sheet = nullptr;
  return sheet;
}

}  // namespace

CPropDfSheet::CPropDfSheet(const std::string& caption) {
  qb::desk::createparams p;
  p.text = caption;
  p.style = qb::kStylePopup | qb::kStyleCaption | qb::kStyleSysMenu;
  p.exstyle = qb::kExStyleTopmost | qb::kExStyleDialogModalFrame;
  // One pixel wider than the pages, so that the tabs sit one pixel right.
  p.rect = {100, 100, 100 + 400 + 1, 100 + 300};
  p.parent = nullptr;
  create(p);
  // The sheet's own face shows between and below its pages.
  if (QWidget* w = widget()) w->setAutoFillBackground(true);
  // The empty page lets the sheet exist before it is bound to a view.
  placeholder_ = std::make_unique<CEmptyPage>(nullptr);
  AddPage(placeholder_.get(), std::string());
}

CPropDfSheet::~CPropDfSheet() {
  pages_.clear();
  active_ = nullptr;
  for (qb::desk::Dialog* page : std::initializer_list<qb::desk::Dialog*>{
           dims_.get(), text_.get(), arrows_.get(), details_.get(), labels_.get(), placeholder_.get()})
    if (page != nullptr && page->exists()) page->destroywindow();
  for (auto& tab : tabs_)
    if (tab->exists()) tab->destroywindow();
  destroywindow();
}

bool CPropDfSheet::SheetHasPage(const qb::desk::Dialog* page) const {
  return page != nullptr && std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

bool SheetHasPage(const CPropDfSheet* sheet, const qb::desk::Dialog* page) {
  return sheet != nullptr && sheet->SheetHasPage(page);
}

CPropertyDefaultsPage* CPropDfSheet::ActiveDefaultsPage() const {
  if (active_ == nullptr || active_ == placeholder_.get()) return nullptr;
  return dynamic_cast<CPropertyDefaultsPage*>(active_);
}

void CPropDfSheet::AddPage(qb::desk::Dialog* page, const std::string& title) {
  if (page == nullptr || SheetHasPage(page)) return;
  if (!page->exists()) page->createmodeless(this);
  page->showwindow(qb::kShowHide);
  pages_.push_back(page);
  titles_.push_back(!title.empty() ? title : page->text());
  LayoutTabs();
  if (active_ == nullptr) ActivatePage(page);
}

void CPropDfSheet::RemovePage(qb::desk::Dialog* page) {
  auto at = std::find(pages_.begin(), pages_.end(), page);
  if (at == pages_.end()) return;
  titles_.erase(titles_.begin() + (at - pages_.begin()));
  pages_.erase(at);
  if (page->exists()) page->showwindow(qb::kShowHide);
  if (active_ == page) {
    active_ = nullptr;
    if (!pages_.empty()) ActivatePage(pages_.front());
  }
  LayoutTabs();
}

void CPropDfSheet::LayoutTabs() {
  if (!exists()) return;
  // One row of tabs, the pages below it; the sheet fits the largest page.
  int width = 0, height = 0;
  for (qb::desk::Dialog* page : pages_) {
    if (!page->exists()) continue;
    const qb::winrect r = page->windowrect();
    width = std::max(width, r.right - r.left);
    height = std::max(height, r.bottom - r.top);
  }
  width = std::max(width, kTabWidth * static_cast<int>(pages_.size()));
  while (tabs_.size() < pages_.size()) {
    auto tab = std::make_unique<qb::desk::Button>();
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop;
    QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), widget());
    const uint32_t id = kFirstTabId + static_cast<uint32_t>(tabs_.size());
    if (w == nullptr || !tab->attach(w, this, id)) break;
    qb::desk::connectnotifications(tab.get(), "BUTTON", style);
    tabs_.push_back(std::move(tab));
  }
  for (size_t i = 0; i < tabs_.size(); ++i) {
    qb::desk::Button* tab = tabs_[i].get();
    // A lone page (the placeholder) shows no tab.
    if (i < pages_.size() && pages_.size() > 1) {
      tab->settext(titles_[i]);
      tab->movewindow(1 + static_cast<int>(i) * kTabWidth, 0, kTabWidth, kTabHeight);
      ShowSheetTab(tab, pages_[i] == active_);
      tab->showwindow(qb::kShowNormal);
    } else {
      tab->showwindow(qb::kShowHide);
    }
  }
  for (qb::desk::Dialog* page : pages_)
    if (page->exists()) {
      const qb::winrect r = page->windowrect();
      page->movewindow(1, kTabHeight, r.right - r.left, r.bottom - r.top);
    }
  const qb::winrect outer = windowrect(), client = clientrect();
  const int framew = (outer.right - outer.left) - (client.right - client.left);
  const int frameh = (outer.bottom - outer.top) - (client.bottom - client.top);
  setwindowpos(0, 0, width + 1 + framew, height + kTabHeight + frameh,
               qb::kPlaceNoMove | qb::kPlaceNoActivate | qb::kPlaceNoZOrder);
}

void CPropDfSheet::ActivatePage(qb::desk::Dialog* page) {
  if (!SheetHasPage(page)) return;
  if (active_ != nullptr && active_ != page) {
    // A page with a refused value is not left.
    if (auto* leaving = dynamic_cast<CPropertyDefaultsPage*>(active_))
      if (leaving->exists() && !leaving->OnKillActive()) {
        // The click pressed the tab in: the page on top keeps the pressed tab.
        for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
          ShowSheetTab(tabs_[i].get(), pages_[i] == active_);
        return;
      }
    if (active_->exists()) active_->showwindow(qb::kShowHide);
  }
  active_ = page;
  if (page->exists()) page->showwindow(qb::kShowNormal);
  for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i) ShowSheetTab(tabs_[i].get(), pages_[i] == active_);
}

void CPropDfSheet::OpenForView(CKMView* view) {
  view_ = view;
  AddDefaultsPages();
  if (view_ != nullptr && SheetHasPage(placeholder_.get())) RemovePage(placeholder_.get());
  if (!placed_ && view_ != nullptr) {
    // The first showing: centred over the window the view lives in, so the
    // sheet covers neither the menus nor the tool bars of a roomy frame.
    placed_ = true;
    CentreOver(view_->widget() != nullptr ? view_->widget()->window() : nullptr);
  }
}

void CPropDfSheet::CentreOver(QWidget* owner) {
  QWidget* w = widget();
  if (w == nullptr) return;
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
  const QRect around = owner != nullptr && owner->isVisible() ? owner->frameGeometry() : work;
  if (around.isEmpty()) return;
  const QSize size = w->frameGeometry().size();
  int x = around.center().x() + 1 - size.width() / 2, y = around.center().y() + 1 - size.height() / 2;
  if (!work.isEmpty()) {
    x = std::max(work.left(), std::min(x, work.right() + 1 - size.width()));
    y = std::max(work.top(), std::min(y, work.bottom() + 1 - size.height()));
  }
  w->move(x, y);
}

void CPropDfSheet::AddDefaultsPages() {
  if (view_ == nullptr) return;
  auto addandfill = [this](CPropertyDefaultsPage* page, const std::string& title) {
    if (!SheetHasPage(page)) AddPage(page, title);
    page->RefreshUnitFactor();
    page->FillControls();
  };
  if (dims_ == nullptr) dims_ = std::make_unique<CDimDfPage>();
  addandfill(dims_.get(), std::string());
  if (text_ == nullptr) text_ = std::make_unique<CTextDfPage>();
  addandfill(text_.get(), std::string());
  if (arrows_ == nullptr) arrows_ = std::make_unique<CArrowDfPage>();
  addandfill(arrows_.get(), std::string());
  if (details_ == nullptr) details_ = std::make_unique<CDetailDfPage>();
  addandfill(details_.get(), std::string());
  if (labels_ == nullptr) labels_ = std::make_unique<CLineTypeLabelDefPage>();
  addandfill(labels_.get(), res(18369));
}

void CPropDfSheet::ApplyAndHideOnViewClick() {
  if (!isvisible()) return;
  CPropertyDefaultsPage* page = ActiveDefaultsPage();
  if (page != nullptr && !page->valid) return;
  CloseSheet();
}

void CPropDfSheet::CloseSheet() {
  CPropertyDefaultsPage* page = ActiveDefaultsPage();
  if (page != nullptr) {
    page->ValidateAndApply();
    if (!page->valid) return;
  }
  showwindow(qb::kShowHide);
}

void CPropDfSheet::SetTopMost(bool on) {
  topmost_ = on;
  // Only a shown sheet changes its stacking; a hidden one keeps its state.
  SetTopmost(this, on);
}

void UpdateTopMost(CPropDfSheet* sheet, bool active) {
  if (sheet != nullptr && sheet->isvisible()) sheet->SetTopMost(active);
}

intptr_t CPropDfSheet::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgClose:
      // Closing only hides: the sheet lives as long as the application.
      CloseSheet();
      return 0;
    case qb::kMsgSysCommand:
      if ((wparam & 0xFFFF) == kSysCaptionClick) {
        CloseSheet();
        return 0;
      }
      break;
    case qb::kMsgActivate: {
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      UpdateTopMost(this, (wparam & 0xFFFF) != 0);
      return r;
    }
    default: break;
  }
  return qb::desk::Window::windowproc(message, wparam, lparam);
}

bool CPropDfSheet::pretranslatemessage(qb::winmsg& msg) {
  // A desktop without a window manager draws no close box, and the pages
  // are embedded, so their own Esc handling never reaches the sheet.
  if (msg.message == qb::kMsgKeyDown && msg.wparam == qb::kKeyEscape && isvisible()) {
    CloseSheet();
    return true;
  }
  return qb::desk::Window::pretranslatemessage(msg);
}

bool CPropDfSheet::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id >= kFirstTabId && id < kFirstTabId + pages_.size() && (wparam >> 16) == qb::kNotifyButtonClicked) {
    ActivatePage(pages_[id - kFirstTabId]);
    return true;
  }
  return qb::desk::Window::oncommand(wparam, lparam);
}

CPropDfSheet* GetDefaultsSheet() {
  CPropDfSheet*& sheet = sheetslot();
  if (sheet == nullptr) sheet = new CPropDfSheet(res(21854));
  return sheet;
}

CPropDfSheet* FindDefaultsSheet() { return sheetslot(); }

void ReleaseDefaultsSheet() {
  CPropDfSheet*& sheet = sheetslot();
  delete sheet;
  sheet = nullptr;
}
