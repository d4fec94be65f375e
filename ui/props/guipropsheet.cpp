/*
 * Shows the properties of a view's selection on tabbed pages and applies or takes back what the
 * user changes there. Refill reads the selection into one record; the page adders hand each page
 * its part, and pages that no longer fit are removed. Removing a page hides it and drops it from
 * pages_, while the object stays for later use. active_ is the page on show, and activePageKind
 * remembers which kind to prefer at the next refill. OK and the close box end in CloseSheet;
 * Cancel first undoes changeCount steps. One sheet serves the program, and closing hides it.
 */
#include "ui/props/guipropsheet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QAbstractButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/mainframe.h"
#include "app/splash.h"
#include "app/stagebar.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/undo.h"
#include "core/ws/cmdlogoptimise.h"
#include "iface/evaluation.h"
#include "iface/images.h"
#include "iface/selectionqueries.h"
#include "iface/annotations.h"
#include "iface/selectionrecords.h"
#include "iface/selections.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/props/geompage.h"
#include "ui/props/hatchpage.h"
#include "ui/props/imagepage.h"
#include "ui/props/printgraphicspages.h"
#include "ui/props/rulemfgpage.h"
#include "ui/props/specialruleattrs.h"
#include "tools/dimpage.h"
#include "ui/props/arrowpages.h"
#include "tools/ltlabelpages.h"
#include "tools/textpage.h"
#include "tools/detailpage.h"
#include "ui/common/files/filepagewnd.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The sheet's client size before its pages set it.
constexpr int kSheetWidth = 560;
constexpr int kSheetHeight = 250;

// The control is made first, then attached to its wrapper, and notifications are connected last,
// when there is a window to receive them. False means that the button has no usable control.
bool makebutton(qb::desk::Button& b, qb::desk::Window* parent, uint32_t id, const std::string& text) {
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop;
  QWidget* w = qb::desk::makecontrol("BUTTON", style, text, parent->widget());
  if (w == nullptr || !b.attach(w, parent, id)) return false;
  qb::desk::connectnotifications(&b, "BUTTON", style);
  b.settext(text);
  b.showwindow(qb::kShowNormal);
  return true;
}

// Returned by reference so that ReleaseSelectionSheet can set the one shared pointer back to null,
// after which GetSelectionSheet makes a new sheet.
CGuiPropSheet*& sheetslot() {
  static CGuiPropSheet* sheet = nullptr;
  return sheet;
}

}  // namespace

// ---------------------------------------------------------------- pages

CKMView* CGuiPropPage::OwnerView() const {
  // A view still pointed to but without a window counts as no view, so callers test for null
  // alone.
  CKMView* view = sheet_ != nullptr ? sheet_->View() : nullptr;
  return view != nullptr && view->exists() ? view : nullptr;
}

// Moves the page by the whole margin when it starts left of it. A page at x 0 lands exactly on the
// margin, and a second call then leaves it there.
void CGuiPropPage::KeepRightOfMargin() {
  if (sheet_ == nullptr || !exists() || widget() == nullptr) return;
  const QWidget* w = widget();
  if (w->x() < sheet_->pageMargin) movewindow(w->x() + sheet_->pageMargin, w->y(), w->width(), w->height());
}

// Records this page's kind as the one to return to. The last test holds for calls from
// ActivatePage, which sets the active page before it calls here; a page that becomes active behind
// a hidden one is not recorded.
void CGuiPropPage::OnSetActive() {
  if (sheet_ != nullptr && (sheet_->ActivePage() == nullptr || sheet_->ActivePage()->isvisible() ||
                            sheet_->ActivePage() == this))
    sheet_->activePageKind = Kind();
}

bool CEmptyPage::oninitdialog() {
  setdlgitemtext(5826, res(text_));
  return true;
}

// The id is stored even without a window, and oninitdialog puts the text in once the dialog is
// made.
void CEmptyPage::SetTextId(uint32_t stringid) {
  text_ = stringid;
  if (exists()) setdlgitemtext(5826, res(stringid));
}

// The active tab is the checked, bold one. A checkable button flips its own state when clicked, so
// the state must be set again after every click, even one that changes no page.
void ShowSheetTab(qb::desk::Button* tab, bool active) {
  if (tab == nullptr) return;
  tab->enablewindow(true);
  auto* b = qobject_cast<QAbstractButton*>(tab->widget());
  if (b == nullptr) return;
  b->setCheckable(true);
  b->setChecked(active);
  QFont f = b->font();
  f.setBold(active);
  b->setFont(f);
}

// ---------------------------------------------------------------- the sheet

CGuiPropSheet::CGuiPropSheet() {
  qb::desk::createparams p;
  p.text = res(21661);
  p.style = qb::kStylePopup | qb::kStyleCaption | qb::kStyleSysMenu;
  p.exstyle = qb::kExStyleTopmost;
  // Wider by the page margin and taller by the tabs and the buttons' row.
  p.rect = {100, 100, 100 + kSheetWidth + pageMargin + 1, 100 + kTabHeight + kSheetHeight + 34};
  p.parent = nullptr;
  create(p);
  // The sheet's own face shows between and below its pages.
  if (QWidget* w = widget()) w->setAutoFillBackground(true);
  // The message page has to exist before ShowMessagePage adds it. As the first page it also
  // becomes the active one, so a new sheet is not blank.
  message_ = std::make_unique<CEmptyPage>(this);
  ShowMessagePage(24456);
  if (makebutton(ok_, this, kOkId, res(21834))) ok_.sheet = this;
  makebutton(cancel_, this, kCancelId, res(22611));
  PlaceButtons();
}

CGuiPropSheet::~CGuiPropSheet() {
  // pages_ and active_ are plain pointers to pages owned by other members, so they are emptied
  // before any page goes.
  pages_.clear();
  active_ = nullptr;
  // The parameter page's panel refers to the geometry page's rule.
  ruleattrs_.reset();
  rulemfg_.reset();
  // These windows are ended while the page objects and the sheet's window still exist. The sheet's
  // own window goes last, since it is the parent the pages were created in.
  if (geometry_ != nullptr) geometry_->destroywindow();
  if (text_ != nullptr) text_->destroywindow();
  if (labels_ != nullptr) labels_->destroywindow();
  if (conlines_ != nullptr) conlines_->destroywindow();
  if (message_ != nullptr) message_->destroywindow();
  // The file page holds group windows of its own inside its window.
  if (file_ != nullptr) file_->destroywindow();
  destroywindow();
}

// In an area of 640 by 480 at 0, 0, a window of 560 by 300 goes to 40, 90. One wider than the area
// starts left of it: a width of 700 gives -30.
qb::winpoint CGuiPropSheet::CentredIn(const qb::winrect& area, int width, int height) {
  return qb::winpoint{area.left + (area.width() - width) / 2, area.top + (area.height() - height) / 2};
}

void CGuiPropSheet::CentreOnMonitor(qb::desk::Window* over) {
  // Without a screen to ask (the box says so) a plain 640 by 480 area.
  MonitorInfo info;
  if (!GetWindowMonitorInfo(over, &info)) info.work = qb::winrect{0, 0, 640, 480};
  const qb::winrect own = windowrect();
  const int w = own.width(), h = own.height();
  const qb::winpoint at = CentredIn(info.work, w, h);
  movewindow(at.x, at.y, w, h);
}

void CGuiPropSheet::PlaceButtons() {
  // Resizing can reach this before the buttons are made, in which case there is nothing to place
  // yet.
  if (!ok_.exists()) return;
  const qb::winrect c = clientrect();
  const int w = c.right - c.left, h = c.bottom - c.top;
  const qb::winrect o = OkRect(w, h), k = CancelRect(w, h);
  ok_.movewindow(o.left, o.top, o.right - o.left, o.bottom - o.top);
  cancel_.movewindow(k.left, k.top, k.right - k.left, k.bottom - k.top);
}

// Takes the page's right and bottom edge in client coordinates and adds 1 across and 34 down for
// the row of buttons. A right edge of pageMargin + 560 and a bottom of kTabHeight + 250 give the
// same size as the constructor. The top left corner stays where the user put it.
void CGuiPropSheet::FitFrameToPage(int right, int bottom) {
  if (!exists()) return;
  const qb::winrect c = clientrect(), own = windowrect();
  if (c.right - c.left == right + 1 && c.bottom - c.top == bottom + 34) return;
  // A top-level window is placed by its frame and sized by its client area.
  movewindow(own.left, own.top, right + 1, bottom + 34);
  PlaceButtons();
}

// AddPage refuses null, so null is never found here. That lets the removal methods pass pages that
// were never made.
bool CGuiPropSheet::HasPage(const CGuiPropPage* page) const {
  for (const CGuiPropPage* p : pages_)
    if (p == page) return true;
  return false;
}

// Adding a page twice changes nothing, so the adders call this at every refill. The window is
// created at the first adding and stays hidden until the page is activated; in a sheet without an
// active page that happens at once.
void CGuiPropSheet::AddPage(CGuiPropPage* page) {
  if (page == nullptr || HasPage(page)) return;
  if (!page->exists()) {
    page->createmodeless(this);
    page->movewindow(pageMargin, kTabHeight, kSheetWidth, kSheetHeight);
  }
  page->showwindow(qb::kShowHide);
  pages_.push_back(page);
  LayoutTabs();
  if (active_ == nullptr) ActivatePage(page);
}

// Tab i belongs to pages_[i] and has the id kFirstTabId + i, which oncommand relies on. Buttons
// are made as needed and not destroyed here: with fewer pages the surplus is hidden. The third tab
// has the id kFirstTabId + 2 and starts at pageMargin + 2 * kTabWidth.
void CGuiPropSheet::LayoutTabs() {
  if (!exists()) return;
  while (tabs_.size() < pages_.size()) {
    auto tab = std::make_unique<qb::desk::Button>();
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop;
    QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), widget());
    const uint32_t id = kFirstTabId + static_cast<uint32_t>(tabs_.size());
    if (w == nullptr || !tab->attach(w, this, id)) break;
    qb::desk::connectnotifications(tab.get(), "BUTTON", style);
    tabs_.push_back(std::move(tab));
  }
  // One row of tabs along the top, from the page margin.
  for (size_t i = 0; i < tabs_.size(); ++i) {
    qb::desk::Button* tab = tabs_[i].get();
    if (i >= pages_.size()) {
      tab->showwindow(qb::kShowHide);
      continue;
    }
    CGuiPropPage* page = pages_[i];
    tab->settext(!page->title.empty() ? page->title : page->text());
    tab->movewindow(pageMargin + static_cast<int>(i) * kTabWidth, 0, kTabWidth, kTabHeight);
    ShowSheetTab(tab, page == active_);
    tab->showwindow(qb::kShowNormal);
  }
}

// The way for a user's click: the page on show is asked through OnKillActive and may refuse to be
// left. ActivatePage and RemovePage do not ask.
bool CGuiPropSheet::SelectTab(CGuiPropPage* page) {
  if (page == nullptr || !HasPage(page)) return false;
  if (active_ != nullptr && active_ != page && !active_->OnKillActive()) {
    // The clicked tab has checked itself by now, so the tabs are set again to mark the page that
    // stays.
    LayoutTabs();
    return false;
  }
  ActivatePage(page);
  return true;
}

// The page object and its window are kept. If it was the active page, the first one left takes
// over, and with no page left active_ stays null until the next AddPage.
void CGuiPropSheet::RemovePage(CGuiPropPage* page) {
  if (!HasPage(page)) return;
  pages_.erase(std::find(pages_.begin(), pages_.end(), page));
  if (page->exists()) page->showwindow(qb::kShowHide);
  if (active_ == page) {
    active_ = nullptr;
    if (!pages_.empty()) ActivatePage(pages_.front());
  }
  LayoutTabs();
}

void CGuiPropSheet::ActivatePage(CGuiPropPage* page) {
  if (page == nullptr || !HasPage(page)) return;
  if (active_ != nullptr && active_ != page && active_->exists()) active_->showwindow(qb::kShowHide);
  // Set before OnSetActive is called, because the page compares itself with the sheet's active
  // page there.
  active_ = page;
  if (page->exists()) page->showwindow(qb::kShowNormal);
  // A page that sized the frame for itself may have left without being
  // asked (removed with its selection): each page starts from the usual size.
  FitFrameToPage(pageMargin + kSheetWidth, kTabHeight + kSheetHeight);
  // Comes after the frame was put back to its usual size, so a size the page sets for itself here
  // is not overwritten.
  page->OnSetActive();
  LayoutTabs();
}

// The page is added first so that its window exists for the text. Beside another active page it
// gets a tab but does not come to the front; callers that want that activate it themselves.
void CGuiPropSheet::ShowMessagePage(uint32_t stringid) {
  AddPage(message_.get());
  message_->SetTextId(stringid);
}

// Neither the message page nor the two special-rule pages count as item pages here.
bool CGuiPropSheet::HasItemPage() const {
  const CGuiPropPage* pages[] = {geometry_.get(), text_.get(),  dims_.get(),   arrows_.get(), labels_.get(),
                                 conlines_.get(), hatch_.get(), image_.get(),  printarea_.get(), dynart_.get(),
                                 channel_.get(),  detail_.get(), file_.get()};
  for (const CGuiPropPage* page : pages)
    if (page != nullptr && HasPage(page)) return true;
  return false;
}

void CGuiPropSheet::RemoveGeometryPages() {
  RemovePage(geometry_.get());
  RemoveRuleManufacturingPage();
  RemoveSpecialRuleAttributesPage();
}

// When the active page goes, the first remaining one is activated, which can also change
// activePageKind. The message page is not touched.
void CGuiPropSheet::RemoveItemPages() {
  RemovePage(geometry_.get());
  RemoveRuleManufacturingPage();
  RemovePage(text_.get());
  RemovePage(dims_.get());
  RemovePage(arrows_.get());
  RemovePage(labels_.get());
  RemovePage(conlines_.get());
  RemovePage(hatch_.get());
  RemovePage(image_.get());
  RemovePage(printarea_.get());
  RemovePage(dynart_.get());
  RemovePage(channel_.get());
  RemovePage(detail_.get());
  RemovePage(file_.get());
  RemoveSpecialRuleAttributesPage();
}

// Fills the page and returns it without calling AddPage. The geometry page keeps the pointer to
// read the manufacturing texts when a definition is applied.
CRuleManufacturingPage* CGuiPropSheet::ShowRuleManufacturingPage(CSpecialRuleTableItem* item) {
  if (rulemfg_ == nullptr) rulemfg_ = std::make_unique<CRuleManufacturingPage>(this);
  rulemfg_->SetProperties(view_, item);
  return rulemfg_.get();
}

void CGuiPropSheet::ShowSpecialRuleAttributesPage(CSpecialRuleTableItem* item) {
  if (ruleattrs_ == nullptr) ruleattrs_ = std::make_unique<CSpecialRuleAttributesPage>(this, item);
  // Needed on an existing page too, since the geometry page may have replaced its row and the one
  // held from the last call would be gone.
  ruleattrs_->SetViewAndItem(view_, item);
  AddPage(ruleattrs_.get());
  // Last, when the page has its window and the current row to build the editor from.
  ruleattrs_->RebuildEditor();
}

// The page leaves the sheet and is hidden before its editor is released. Without a place in the
// sheet nothing is done, so repeated calls do no harm.
void CGuiPropSheet::RemoveSpecialRuleAttributesPage() {
  if (ruleattrs_ == nullptr || !HasPage(ruleattrs_.get())) return;
  RemovePage(ruleattrs_.get());
  ruleattrs_->ReleaseEditor();
}

void CGuiPropSheet::RemoveRuleManufacturingPage() {
  if (rulemfg_ != nullptr) RemovePage(rulemfg_.get());
}

CTextPage* CGuiPropSheet::TextPage() const { return static_cast<CTextPage*>(text_.get()); }

namespace {
// Stored but not owned. While it is null, a 3D view goes through the same steps as any other view.
CSheet3DBranch* gbranch3d = nullptr;
}  // namespace

void SetSheet3DBranch(CSheet3DBranch* branch) { gbranch3d = branch; }
CSheet3DBranch* GetSheet3DBranch() { return gbranch3d; }

// Clears the sheet's pointer if it is this view, after which OwnerView gives the pages null. Other
// views are ignored, so this can be called for any of them.
void CGuiPropSheet::ForgetView(const CKMView* view) {
  if (view == nullptr || view_ != view) return;
  view_ = nullptr;
  if (gbranch3d != nullptr) gbranch3d->ForgetView(view);
}

// Matches the pages to the view's selection. A 3D view with a branch set and a view without a
// document are settled early and return. Otherwise the kind of the selection decides, and the end
// makes sure that at least one page is held and that the preferred one is on top.
void CGuiPropSheet::Refill(CKMView* view) {
  view_ = view;
  if (gbranch3d != nullptr) {
    if (view != nullptr && view->Is3DView()) {
      RemoveItemPages();
      gbranch3d->Update(this, view);
      return;
    }
    gbranch3d->Remove(this);
  }
  if (view == nullptr || view->GetZDoc() == nullptr) {
    RemoveItemPages();
    ShowMessagePage(24456);
    return;
  }
  CViewSelection* selection = view->GetViewSelection();
  if (selection->IsEmpty() || selection->Kind() != 1) {
    if (HasItemPage()) {
      ShowMessagePage(24456);
      // Brought to the front before the item pages go, so that their removal does not activate one
      // leftover page after another.
      ActivatePage(message_.get());
      RemovePage(hatch_.get());
      RemoveGeometryPages();
      RemovePage(dims_.get());
      RemovePage(file_.get());
      RemovePage(text_.get());
      RemovePage(arrows_.get());
      // A picture still loading keeps its page and the pages after it.
      if (image_ != nullptr && HasPage(image_.get()) && !static_cast<CImagePage*>(image_.get())->IsIdle()) return;
      RemovePage(image_.get());
      RemovePage(detail_.get());
      RemovePage(conlines_.get());
      RemovePage(labels_.get());
      RemovePage(printarea_.get());
      RemovePage(dynart_.get());
      RemovePage(channel_.get());
    } else {
      ShowMessagePage(24456);
    }
    if (selection->Kind() == 5 && !selection->IsEmpty() && selection->Record()->refs != nullptr) {
      // The properties of the first entry alone.
      zselitemref first = *selection->Record()->refs;
      first.next = nullptr;
      zitemproperties record{};
      igetallproperties(view->GetZDoc(), view->GetZView(), &first, &record);
      clearmsg();
      if (record.kindcount[SELF_CONSTRUCT] > 0) {
        ShowConlinePage();
      } else {
        RemovePage(conlines_.get());
      }
    }
  } else {
    // Zeroed, so a query that fills nothing leaves every count at 0 and no page is shown for it.
    zitemproperties record{};
    igetallproperties(view->GetZDoc(), view->GetZView(), selection->Record()->refs, &record);
    clearmsg();
    // Line-type labels are sections of their own class.
    char labels[kSecClassSelText + 1] = {};
    const int labellength =
        igetSecClassSelText(view->GetZDoc(), view->GetZView(), selection->Record(), 906, labels);
    clearmsg();
    const bool lines = record.kindcount[SELF_STRAIGHT] + record.kindcount[SELF_ARC] + record.kindcount[SELF_BEZIER] > 0;
    const bool rulepath = record.rulepathitems + record.rulepathsections > 0;
    if (rulepath) {
      // The rule path's cutting paths have no page; beside other items the
      // sheet says it cannot show such a mixture.
      const bool others = record.count > record.rulepathitems || record.hatchcount > 0 || labellength > 0 ||
                          record.printareacount > 0 || record.dynartcount > 0 || record.channelcount > 0 ||
                          record.detailcount > 0;
      // Three items that all belong to the rule path are not a mixture. A fourth item, or a hatch,
      // label, print area or other counted part beside them, brings up the message.
      if (others) {
        ShowMessagePage(24457);
        ActivatePage(message_.get());
      }
      RemoveItemPages();
    } else {
      // Pages are appended: the order here is the order of new tabs.
      if (record.hatchcount > 0) ShowHatchPage(record);
      if (lines) ShowGeometryPage(record);
      if (record.kindcount[SELF_DIMENSION] > 0) ShowDimensionPage(record);
      if (record.filewincount > 0) ShowFilePage(record);
      if (record.kindcount[SELF_ARROW] > 0) ShowArrowPage(record);
      if (record.kindcount[SELF_IMAGE] > 0) ShowImagePage();
      if (record.detailcount > 0) ShowDetailPage(record);
      if (record.kindcount[SELF_TEXT] > 0) ShowTextPage(record);
      if (labellength > 0) ShowLineTypeLabelPage();
      if (record.printareacount > 0) ShowPrintAreaPage(record);
      if (record.dynartcount > 0) ShowDynamicArtPage(record);
      if (record.channelcount > 0) ShowChannelPage(record);
      if (record.kindcount[SELF_CONSTRUCT] > 0) ShowConlinePage();
      // Pages without matching items go after the new ones were added. Those still needed keep
      // their place and their tab, and the sheet does not run empty in between when the selection
      // has any page at all.
      if (record.hatchcount == 0) RemovePage(hatch_.get());
      if (!lines) RemoveGeometryPages();
      if (record.kindcount[SELF_DIMENSION] == 0) RemovePage(dims_.get());
      if (record.filewincount == 0) RemovePage(file_.get());
      if (record.kindcount[SELF_TEXT] == 0) RemovePage(text_.get());
      if (record.kindcount[SELF_ARROW] == 0) RemovePage(arrows_.get());
      if (record.kindcount[SELF_IMAGE] == 0) RemovePage(image_.get());
      if (record.detailcount == 0) RemovePage(detail_.get());
      if (record.kindcount[SELF_CONSTRUCT] == 0) RemovePage(conlines_.get());
      if (labellength == 0) RemovePage(labels_.get());
      if (record.printareacount == 0) RemovePage(printarea_.get());
      if (record.dynartcount == 0) RemovePage(dynart_.get());
      if (record.channelcount == 0) RemovePage(channel_.get());
    }
  }
  // The message page only stands alone.
  if (pages_.size() > 1) RemovePage(message_.get());
  // An empty sheet would have nothing to show, and the adding of the message page is followed by
  // an explicit activation to bring it to the front.
  if (pages_.empty()) {
    ShowMessagePage(24456);
    ActivatePage(message_.get());
  }
  ActivatePreferredPage();
  // Counting starts anew with each full refill, so Cancel takes back just the changes made since
  // then.
  changeCount = 0;
}

// ---------------------------------------------------------------- the page adders
// Each makes its page on first use, appends it when the sheet does not hold
// it and hands it its part of the selection's record.

void CGuiPropSheet::ShowHatchPage(const zitemproperties& record) {
  if (hatch_ == nullptr) hatch_ = std::make_unique<CHatchPage>(this);
  AddPage(hatch_.get());
  // The pointer leads into the record local to Refill, which ends with that call. This page, like
  // the others filled this way, has to take what it needs before it returns.
  static_cast<CHatchPage*>(hatch_.get())->SetProperties(&record.hatch);
}

void CGuiPropSheet::ShowGeometryPage(const zitemproperties& record) {
  if (geometry_ == nullptr) geometry_ = std::make_unique<CGeomPage>(this);
  AddPage(geometry_.get());
  geometry_->SetProperties(&record);
  // Lines of one special rule: its pages too.
  if (record.ruletype >= 41 && record.ruletype <= 79) {
    // The empty name makes the geometry page look the name up from the type. It must have its
    // properties by now, since it then fills and shows the rule pages itself.
    geometry_->ShowSpecialRulePages(record.ruletype, std::string());
  } else {
    RemoveRuleManufacturingPage();
    RemoveSpecialRuleAttributesPage();
  }
}

void CGuiPropSheet::ShowDimensionPage(const zitemproperties& record) {
  if (dims_ == nullptr) dims_ = std::make_unique<CGuiDimPage>(this);
  AddPage(dims_.get());
  static_cast<CGuiDimPage*>(dims_.get())->LoadProperties(&record.dimension);
}

void CGuiPropSheet::ShowFilePage(const zitemproperties& record) {
  if (view_ == nullptr) return;
  // A scale within 0.005 of 25.4 means inches, which allows for float rounding: 25.4 gives inch
  // rows, 1.0 gives metric ones.
  const float unitscale = view_->GetUnitScale();
  // Inch documents measure the bill-of-material rows in inches.
  const bool metric = std::fabs(unitscale - 25.4f) >= 0.005f;
  if (file_ == nullptr) file_ = std::make_unique<CFilePage>(this, metric);
  CFilePage* page = static_cast<CFilePage*>(file_.get());
  // The constructor argument counts at the first use alone, so a kept page is told the unit again
  // for the document now shown.
  page->SetMetric(metric);
  AddPage(page);
  page->SetData(FileWindowPropertiesFrom(record.filewin, unitscale), view_->GetZDoc());
}

void CGuiPropSheet::ShowArrowPage(const zitemproperties& record) {
  if (arrows_ == nullptr) arrows_ = std::make_unique<CArrowPage>(this);
  AddPage(arrows_.get());
  static_cast<CArrowPage*>(arrows_.get())->SetProperties(&record.arrow);
}

// The record holds no part for this page, so the picture is looked up in the selection itself. If
// none is found, the page is refreshed with a zeroed record.
void CGuiPropSheet::ShowImagePage() {
  if (view_ == nullptr) return;
  if (image_ == nullptr) image_ = std::make_unique<CImagePage>(this);
  AddPage(image_.get());
  zitem* image = nullptr;
  char reference[1024] = {};
  zimageinfo info{};
  if (ifindimageinselection(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record()->refs, "",
                            &image, reference) > 0)
    igetimageproperties(view_->GetZDoc(), view_->GetZView(), image, &info);
  clearmsg();
  static_cast<CImagePage*>(image_.get())->Refresh(&info);
}

void CGuiPropSheet::ShowDetailPage(const zitemproperties& record) {
  if (detail_ == nullptr) detail_ = std::make_unique<CDetailPage>(this);
  AddPage(detail_.get());
  static_cast<CDetailPage*>(detail_.get())->SetProperties(&record.detail);
}

void CGuiPropSheet::ShowTextPage(const zitemproperties& record) {
  if (text_ == nullptr) text_ = std::make_unique<CTextPage>(this);
  AddPage(text_.get());
  TextPage()->LoadProperties(&record.text);
}

void CGuiPropSheet::ShowLineTypeLabelPage() {
  if (view_ == nullptr) return;
  // The caption is read again each time, in the language now in use.
  labelcaption_ = res(18369);
  if (labels_ == nullptr) {
    labels_ = std::make_unique<CLineTypeLabelPage>(this);
    labels_->title = labelcaption_;
  }
  AddPage(labels_.get());
  // Starts zeroed and ends with this method, so the page must not hold on to the pointer.
  auto shared = std::make_unique<zselltlabelprops>();
  igetltlabelselprops(view_->GetZDoc(), view_->GetZView(), view_->GetViewSelection()->Record()->refs, shared.get());
  clearmsg();
  static_cast<CLineTypeLabelPage*>(labels_.get())->ShowProperties(shared.get());
}

void CGuiPropSheet::ShowPrintAreaPage(const zitemproperties& record) {
  if (printarea_ == nullptr) printarea_ = std::make_unique<CPrintAreaPropPage>(this);
  AddPage(printarea_.get());
  static_cast<CPrintAreaPropPage*>(printarea_.get())->SetProperties(&record.printarea);
}

void CGuiPropSheet::ShowDynamicArtPage(const zitemproperties& record) {
  if (dynart_ == nullptr) dynart_ = std::make_unique<CDynamicArtPropPage>(this);
  AddPage(dynart_.get());
  static_cast<CDynamicArtPropPage*>(dynart_.get())->SetProperties(&record.dynart);
}

void CGuiPropSheet::ShowChannelPage(const zitemproperties& record) {
  if (channel_ == nullptr) channel_ = std::make_unique<CChannelPropPage>(this);
  AddPage(channel_.get());
  static_cast<CChannelPropPage*>(channel_.get())->SetProperties(&record.channel);
}

void CGuiPropSheet::ShowConlinePage() {
  if (view_ == nullptr) return;
  if (conlines_ == nullptr) conlines_ = std::make_unique<CConlinePage>(this);
  AddPage(conlines_.get());
  // The page receives these defaults, not the same and type 0, unless the query below overwrites
  // them.
  bool same = false;
  int type = 0;
  ReadSelectedConlineType(view_, &same, &type);
  static_cast<CConlinePage*>(conlines_.get())->SetProperties(&same, &type);
}

// ---------------------------------------------------------------- helpers for the pages

CKMView* GetPageOwnerView(const qb::desk::Window* page) {
  // Finds the sheet through the parent window, so it also serves windows that are not derived from
  // CGuiPropPage. Under any other parent the cast gives null and so does the result.
  auto* sheet = page != nullptr ? dynamic_cast<CGuiPropSheet*>(page->parent()) : nullptr;
  CKMView* view = sheet != nullptr ? sheet->View() : nullptr;
  return view != nullptr && view->exists() ? view : nullptr;
}

void RestoreSelectionHighlight(const qb::desk::Window* page) {
  if (CKMView* view = GetPageOwnerView(page)) view->SetSelectionFlag(1);
}

void CGuiPropSheet::RealizeViewPalette(qb::desk::Window* window) {
  if (view_ == nullptr || window == nullptr || !window->exists()) return;
  // The desktop draws in true colour: what the frame's palette changed is
  // shown by painting the window again with it.
  CMainFrame* frame = view_->exists() ? view_->GetMainFrame() : nullptr;
  if (frame != nullptr && frame->GetScreenPalette() != nullptr) window->invalidate(true);
}

void CGuiPropSheet::ActivatePreferredPage() {
  // Indexed by page kind, with null for kinds that have no page in this list. The array and the
  // case labels below must be changed together, or a kind would bring up the wrong page.
  CGuiPropPage* bykind[] = {nullptr, geometry_.get(), dims_.get(), hatch_.get(), text_.get(), arrows_.get(),
                            image_.get(), detail_.get(), nullptr, file_.get(), nullptr, nullptr,
                            rulemfg_.get(), ruleattrs_.get(), conlines_.get(), nullptr, labels_.get(),
                            nullptr, nullptr, printarea_.get(), dynart_.get(), channel_.get()};
  // With kind 4 the text page comes up if the sheet holds it; if not, the search below starts at
  // the geometry page. Kind 0 goes straight to that search, and kind 8 leaves the active page as
  // it is.
  switch (activePageKind) {
    case 0: break;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 12: case 13: case 14: case 16:
    case 19: case 20: case 21:
      if (bykind[activePageKind] != nullptr && HasPage(bykind[activePageKind]))
        return ActivatePage(bykind[activePageKind]);
      break;
    // Kinds no page writes activate nothing.
    default: return;
  }
  // The first page held in the sheet's order of kinds.
  for (CGuiPropPage* p : {static_cast<CGuiPropPage*>(geometry_.get()), dims_.get(), hatch_.get(), file_.get(),
                          text_.get(), arrows_.get(), image_.get(), detail_.get(),
                          static_cast<CGuiPropPage*>(rulemfg_.get()),
                          static_cast<CGuiPropPage*>(ruleattrs_.get()), conlines_.get(), labels_.get(),
                          printarea_.get(), dynart_.get(), channel_.get()})
    if (p != nullptr && HasPage(p)) return ActivatePage(p);
}

void CGuiPropSheet::CloseSheet() {
  // A page that refuses its values keeps the sheet open, and nothing further is done.
  if (active_ != nullptr && !active_->ValidateAndApply()) return;
  // A picture chosen on the picture page is put in place when the sheet
  // closes, whichever page is showing.
  if (image_ != nullptr && image_.get() != active_ && HasPage(image_.get()) && !image_->ValidateAndApply()) return;
  // The sheet is hidden and not destroyed, so its pages are ready for the next selection. The
  // steps after this need a living view and are skipped without one.
  showwindow(qb::kShowHide);
  CKMView* view = view_ != nullptr && view_->exists() ? view_ : nullptr;
  if (view == nullptr) return;
  // Rule types changed on the geometry page reach the stage bar; with the
  // page on top the view takes the keys again.
  if (geometry_ != nullptr && HasPage(geometry_.get())) {
    if (active_ == geometry_.get()) {
      // The geometry page is told here, before the view takes the focus. The general call further
      // down leaves it out so that it is not told twice.
      geometry_->OnSheetHidden();
      view->setfocus();
    } else if (CMainFrame* frame = view->GetMainFrame()) {
      if (CStageBar* bar = frame->GetStageBar()) bar->FillTypes(view);
    }
  }
  if (active_ != nullptr && (active_ == dims_.get() || active_ == text_.get() || active_ == conlines_.get()))
    RestoreSelectionHighlight(active_);
  if (active_ != nullptr && active_ != geometry_.get()) active_->OnSheetHidden();
  view->SetSelectionFlag(1);
  CViewSelection* selection = view->GetViewSelection();
  if (!selection->IsEmpty()) {
    CKMPlotHint hint(view);
    // The hint gets its own copy of the selected references, which lets the views update just
    // these items.
    icopyselitems(view->GetZDoc(), view->GetZView(), selection->Record()->refs, &hint.GetHintRecord()->selitems);
    clearmsg();
    view->UpdateAllViews(&hint);
  }
  // The commands run from the pages are merged in the design's log now
  // that the user is done with them.
  if (CCadApp* app = GetCadApp()) app->BeginWaitCursor();
  ioptimiselogfile(view->GetZDoc(), view->GetZView());
  clearmsg();
  if (CCadApp* app = GetCadApp()) app->EndWaitCursor();
}

void CGuiPropSheet::CloseIfVisible() {
  if (isvisible() && valuesAccepted == 1) CloseSheet();
}

void CGuiPropSheet::CancelChanges() {
  CKMView* view = view_ != nullptr && view_->exists() ? view_ : nullptr;
  // With no counted change or nothing to undo there is nothing to take back, and the sheet closes
  // as it does for OK.
  if (view == nullptr || changeCount == 0 || view->GetZDoc() == nullptr || igetnumundos(view->GetZDoc()) == 0) {
    CloseSheet();
    return;
  }
  zdoc_tag* doc = view->GetZDoc();
  CViewSelection* selection = view->GetViewSelection();
  CSelCommand saved(view);
  // The selection is saved before it is cleared below, because the redo text is written from it
  // after the undo steps.
  if (!selection->IsEmpty()) saved.Collect(selection, 0, 0, 0, false, false);
  idel_extend_sel(doc, view->GetZView(), nullptr);
  clearmsg();
  CGeometryMgr* g = view->GetGeometryMgr();
  // Each step keeps what was selected before it: the last one undone, what
  // was selected before the first counted change.
  std::vector<std::string> texts;
  // The selection kept with a step is read before that step is undone. With three changes the
  // texts of the first two rounds are overwritten, and those of the third, the oldest change,
  // remain.
  for (int i = 0; i < changeCount; ++i) {
    texts = GetTextItemStrings(igetUndoSelection(doc));
    CKMPlotHint hint(view);
    g->RunHintedCommand(&hint, "undo");
  }
  clearmsg();
  // Reset before CloseSheet runs, so the changes just undone are not counted again by a later
  // Cancel.
  changeCount = 0;
  // A redo selects again what was selected when the changes were dropped.
  idelredoseltext(doc);
  saved.Rewind();
  std::string chunk;
  while (saved.NextChunk(chunk)) isetRedoSelection1(doc, chunk.c_str());
  selection->Clear(false);
  // A step may keep a reference twice (its bracket and its command).
  std::vector<std::string> once;
  for (const std::string& t : texts)
    if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
  for (const std::string& t : once) selection->SelectByText(t, false);
  selection->SelectByText(std::string(), true);
  CKMPlotHint hint(view);
  // The extended selection dropped before the undo steps is built again from what is selected now;
  // an empty selection needs none.
  if (!selection->IsEmpty()) iadd_extend_sel(doc, view->GetZView(), hint.GetHintRecord(), selection->Record());
  clearmsg();
  view->RebuildPalette(0);
  view->UpdateAllViews(&hint);
  // Whether one dimension is selected follows the selection taken back.
  selection->UpdateContentFlags();
  CloseSheet();
}

intptr_t CGuiPropSheet::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    // Handled without the base class, so closing hides the sheet and the shared object stays
    // usable.
    case qb::kMsgClose:
      CloseSheet();
      return 0;
    case qb::kMsgSysCommand:
      // A click on the caption's system-menu box applies like OK; every
      // other system command keeps its own handling.
      if ((wparam & 0xFFFF) == 0xF093) {
        CloseSheet();
        return 0;
      }
      break;
    case qb::kMsgSize: {
      // The base class goes first, so that the buttons are placed by the new client size.
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      PlaceButtons();
      return r;
    }
    case qb::kMsgActivate: {
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      // Above the other windows only while the user works in it.
      const bool active = (wparam & 0xFFFF) != 0;
      // Set on both activation and loss of it, so the sheet does not stay above other programs'
      // windows while the user is elsewhere.
      SetTopmost(this, active);
      // The view's selection went while the sheet was away: show that.
      if (active && view_ != nullptr && view_->exists() && view_->GetViewSelection()->IsEmpty()) Refill(view_);
      return r;
    }
    default: break;
  }
  return qb::desk::Window::windowproc(message, wparam, lparam);
}

bool CGuiPropSheet::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  // The bound is the number of pages and not of tabs, so a hidden surplus tab matches no page.
  // With three pages, kFirstTabId + 2 selects pages_[2]; with two it falls through to the switch.
  if (id >= kFirstTabId && id < kFirstTabId + pages_.size() && (wparam >> 16) == qb::kNotifyButtonClicked) {
    SelectTab(pages_[id - kFirstTabId]);
    return true;
  }
  switch (wparam & 0xFFFF) {
    case kOkId: CloseSheet(); return true;
    case kCancelId: CancelChanges(); return true;
    default: return qb::desk::Window::oncommand(wparam, lparam);
  }
}

void SetTopmost(qb::desk::Window* window, bool topmost) {
  if (window != nullptr && window->isvisible()) window->settopmost(topmost);
}

CGuiPropSheet* GetSelectionSheet() {
  CGuiPropSheet*& sheet = sheetslot();
  if (sheet == nullptr) sheet = new CGuiPropSheet();
  return sheet;
}

// Does not create a sheet, so the result can be null; for callers that want to act on an existing
// one.
CGuiPropSheet* FindSelectionSheet() { return sheetslot(); }

// Deleting null is harmless, and clearing the slot lets a later GetSelectionSheet start afresh
// instead of returning a dead pointer.
void ReleaseSelectionSheet() {
  CGuiPropSheet*& sheet = sheetslot();
  delete sheet;
  sheet = nullptr;
}

bool ShowSelectionPropertySheet(CKMView* view) {
  CGuiPropSheet* sheet = GetSelectionSheet();
  if (sheet == nullptr) return false;
  // Filled before it is shown, so a hidden sheet does not appear with the pages of an earlier
  // selection. One that is already visible is refilled in place.
  sheet->Refill(view);
  if (!sheet->isvisible()) sheet->showwindow(qb::kShowNormal);
  return true;
}
