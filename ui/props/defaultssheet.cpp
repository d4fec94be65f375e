/*
 * Shows groups of default values as a tabbed sheet of option pages and takes the edited values
 * back on OK. A group adds its pages to the sheet; a generic page lets each value create its own
 * controls through MakeControl and remembers which value owns which control. Edits reach the page
 * as one common message that marks it modified, but the values themselves are read from the
 * controls in onok. The sheet's OK runs the onok of each page that has a window, and a modified
 * page then marks its group for saving. Page windows are made in layout, so a sheet can be filled
 * before it is shown.
 */
#include "ui/props/defaultssheet.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "ui/controls/valueedit.h"
#include "ui/common/util/evaluation.h"
#include "ui/dialogs/smalldialogs.h"
#include "ui/props/specialrulepages.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Marks the group with everything below it, and its ancestors, as changed
// and to be saved: a page may have written into values of its subgroups.
void markgroup(CDefaultContainer* group) {
  group->SetSavePending(true);
  group->PromoteModified();
  group->SetModifiedTree();
  group->UpdateAncestorsModified();
}

}  // namespace

// ---------------------------------------------------------------- base

bool CCADDefaultsPropertyPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  // This reaches the controls that exist by now. The generic page builds its own after this call
  // and therefore disables them itself in BuildControls.
  EnableAllControls(editable);
  if (group != nullptr) group->EnsureLoaded();
  return true;
}

// Identifiers 1 and 2 are the standard OK and Cancel buttons; they keep their state, so a page
// that cannot be edited can still be closed.
void CCADDefaultsPropertyPage::EnableAllControls(bool enable) {
  for (qb::desk::Window* w : children())
    if (w != nullptr && w->dlgctrlid() != 1 && w->dlgctrlid() != 2) w->enablewindow(enable);
}

intptr_t CCADDefaultsPropertyPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The first paint marks the end of the setup: SetModified ignores calls before it, so that
  // filling the controls does not count as an edit.
  if (message == qb::kMsgPaint) painted = true;
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CCADDefaultsPropertyPage::SetModified(bool flag) {
  // A call with false changes nothing; modified stays set once it is set.
  if (painted && flag) modified = true;
}

std::string CCADDefaultsPropertyPage::GetDesignFileExtension() const { return std::string(qb::res::string(22298)); }

std::string CCADDefaultsPropertyPage::GetDesignFileFilter() const { return std::string(qb::res::string(22911)); }

bool CCADDefaultsPropertyPage::SetUnitFactor(float value) {
  // Two factors are accepted, 25.4 and 1, each within 0.005. 25.398 is 0.002 away and is stored as
  // given; 10 is refused and the earlier factor stays.
  if (std::fabs(value - 25.4f) > 0.005f && std::fabs(value - 1.0f) > 0.005f) return false;
  unitFactor = value;
  return true;
}

void CCADDefaultsPropertyPage::onok() {
  // Derived pages bring modified up to date before they call this, since it alone decides whether
  // the group is marked.
  if (group != nullptr && modified) markgroup(group);
  qb::desk::Dialog::onok();
}

// ---------------------------------------------------------------- generic page

namespace {
// The same message that a value edit sends on commit, so the reports of the other editors, sent
// from oncommand, arrive on the same path.
constexpr uint32_t kMsgValueEdited = WM_VALUEEDIT_CHANGED;
constexpr uint32_t kMsgValueChanged = qb::kMsgUser + 255;

// A number's editor: the keypad value edit, which reports each committed
// text (Enter, the keypad, leaving the field) to the page. The page judges
// the text and says why it refuses it, so the edit shows no box of its own
// and keeps what was typed.
class COptionValueEdit : public CValueEdit {
 public:
  COptionValueEdit() { SetReformat(false); }
  bool Commit() override {
    // An unchanged or hidden field has nothing to report and counts as committed.
    if (dirty_ == 0 || !isvisible()) return true;
    // Cleared before the message goes out: the page may show a box while handling it, and a second
    // Commit caused by the lost focus then returns at once. An answer of 2 means refused, and the
    // text counts as uncommitted again.
    dirty_ = 0;
    lastread_ = text();
    if (qb::desk::Window* p = GetNotifyParent())
      if (p->sendmessage(WM_VALUEEDIT_CHANGED, dlgctrlid(), 0) == 2) {
        dirty_ = 1;
        return false;
      }
    return true;
  }
};
}  // namespace

CGenericDefaultsPropertyPage::~CGenericDefaultsPropertyPage() { release(); }

void CGenericDefaultsPropertyPage::release() {
  // The values must not reach controls that go with the page.
  for (CCADDefault* v : values_) v->ReleaseEditor();
  values_.clear();
  firsteditor_.clear();
}

bool CGenericDefaultsPropertyPage::oninitdialog() {
  CCADDefaultsPropertyPage::oninitdialog();
  BuildControls();
  return true;
}

bool CGenericDefaultsPropertyPage::BuildControls() {
  release();
  // A page shown again (a row keeps its sheet) builds its controls anew.
  controls_.clear();
  controlcount_ = 0;
  if (group == nullptr) return true;
  // Filling the editors is not the user's doing.
  building_ = true;
  DefaultEditorPos pos;
  // For each value, CreateEditor calls back into MakeControl, which appends to controls_ and notes
  // placing_ as the owner. values_ and firsteditor_ grow in step, one entry per value that is not
  // null. With four controls present, a value that adds a label and an edit gets them at 4 and 5,
  // and its first editor is 5.
  for (size_t k = 0; k < group->Count(); ++k) {
    auto* v = group->At<CCADDefault>(k);
    if (v == nullptr) continue;
    const size_t before = controls_.size();
    placing_ = v;
    v->CreateEditor(pos, this, controlcount_);
    placing_ = nullptr;
    int first = -1;
    for (size_t i = before; i < controls_.size() && first < 0; ++i)
      if (controls_[i].kind != CDefaultEditorSite::control::label) first = static_cast<int>(i);
    values_.push_back(v);
    firsteditor_.push_back(first);
    // false moves the value into its controls, true in onok moves it back. building_ is still set
    // here, so the change notices this causes are not reported as edits.
    v->TransferValue(false, unitFactor);
  }
  building_ = false;
  if (!editable) {
    for (int i = 0; i < controlcount_; ++i)
      if (qb::desk::Window* w = getdlgitem(kFirstControl + static_cast<uint32_t>(i))) w->enablewindow(false);
    // A value edit's keypad button lies outside the counter's identifiers.
    for (control& c : controls_)
      if (auto* edit = dynamic_cast<CDispKeypadEdit*>(c.window.get())) edit->EnableWindow(false);
  }
  return true;
}

qb::desk::Window* CGenericDefaultsPropertyPage::Editor(int index) {
  // The index counts values, not controls. A value that made nothing but labels has -1 in
  // firsteditor_ and gives null, as does an index out of range.
  if (index < 0 || index >= static_cast<int>(firsteditor_.size()) || firsteditor_[index] < 0) return nullptr;
  return controls_[firsteditor_[index]].window.get();
}

// Makes one control at the given place and returns its window as the handle that the other site
// methods take. The identifier is kFirstControl plus the index, which is how find gets back from a
// notification to the control. On failure the result is null and nothing is recorded. The page
// owns the window through controls_.
void* CGenericDefaultsPropertyPage::MakeControl(CDefaultEditorSite::control kind, int index, const std::string& text,
                                                int x, int y, int w, int h) {
  using ctl = CDefaultEditorSite::control;
  uint32_t style = qb::kStyleChild | qb::kStyleVisible;
  std::unique_ptr<qb::desk::Window> window;
  const char* cls = "STATIC";
  switch (kind) {
    case ctl::label:
      window = std::make_unique<qb::desk::Static>();
      break;
    case ctl::textedit:
    case ctl::passwordedit:
      window = std::make_unique<qb::desk::Edit>();
      cls = "EDIT";
      style |= 0x80;  // horizontal scrolling
      if (kind == ctl::passwordedit) style |= qb::kEditPassword;
      break;
    // A value edit creates its own window together with the keypad button, so it is recorded here
    // and skips the common makecontrol and attach steps below.
    case ctl::valueedit: {
      auto edit = std::make_unique<COptionValueEdit>();
      const uint32_t id = kFirstControl + static_cast<uint32_t>(index);
      // The keypad button takes the right end of the field.
      if (!edit->Create(style | qb::kStyleGroup | 0x80, qb::winrect{x, y, x + w, y + h}, this, id, 1, 0, true))
        return nullptr;
      edit->settext(text);
      controls_.push_back(control{std::move(edit), kind, placing_});
      return controls_.back().window.get();
    }
    case ctl::spin:
      window = std::make_unique<qb::desk::SpinButton>();
      cls = "msctls_updown32";
      break;
    case ctl::checkbox:
      window = std::make_unique<qb::desk::Button>();
      cls = "BUTTON";
      style |= qb::kButtonAutoCheckBox;
      break;
    case ctl::radiobutton:
      window = std::make_unique<qb::desk::Button>();
      cls = "BUTTON";
      style |= qb::kButtonAutoRadio;
      break;
    case ctl::browsebutton:
      window = std::make_unique<qb::desk::Button>();
      cls = "BUTTON";
      break;
  }
  // A run of radio buttons is one group; any other control ends it.
  if (kind != ctl::radiobutton || controls_.empty() || controls_.back().kind != ctl::radiobutton)
    style |= qb::kStyleGroup;
  // Captioned kinds get their text when the widget is made; the others are created empty and
  // filled after they have been placed.
  const bool captioned = kind == ctl::label || kind == ctl::checkbox || kind == ctl::radiobutton || kind == ctl::browsebutton;
  QWidget* widgetmade = qb::desk::makecontrol(cls, style, captioned ? text : std::string(), widget());
  const uint32_t id = kFirstControl + static_cast<uint32_t>(index);
  if (widgetmade == nullptr || !window->attach(widgetmade, this, id)) return nullptr;
  window->movewindow(x, y, w, h);
  if (!captioned) window->settext(text);
  controls_.push_back(control{std::move(window), kind, placing_});
  return controls_.back().window.get();
}

bool CGenericDefaultsPropertyPage::HasWindow(void* handle) const {
  // The handle is compared but not followed until it matches, so a value may ask about a control
  // that is already gone.
  for (const control& c : controls_)
    if (c.window.get() == handle) return c.window->exists();
  return false;
}

std::string CGenericDefaultsPropertyPage::GetControlText(void* handle) const {
  // The handle must come from MakeControl and its control must still exist, as the cast checks
  // nothing; HasWindow answers that beforehand. The check methods below also need it to be a check
  // box or radio button.
  return static_cast<qb::desk::Window*>(handle)->text();
}

void CGenericDefaultsPropertyPage::SetControlText(void* handle, const std::string& text) {
  static_cast<qb::desk::Window*>(handle)->settext(text);
}

bool CGenericDefaultsPropertyPage::GetCheck(void* handle) const {
  return static_cast<qb::desk::Button*>(handle)->getcheck() == qb::kChecked;
}

void CGenericDefaultsPropertyPage::SetCheck(void* handle, bool on) {
  static_cast<qb::desk::Button*>(handle)->setcheck(on ? qb::kChecked : qb::kUnchecked);
}

bool CGenericDefaultsPropertyPage::Evaluate(const std::string& text, float* value) {
  int failed = 0;
  // The expression is evaluated without a document or a view. On failure *value keeps what it had.
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  clearmsg();
  if (failed != 0) return false;
  *value = v;
  return true;
}

bool CGenericDefaultsPropertyPage::BrowseFile(const std::string& extension, std::string& name) {
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.filename = name;
  call.defaultext = extension;
  // The filter lists one pattern as both its label and its mask: "txt" gives "*.txt|*.txt||", and
  // an empty extension gives "*.*|*.*||". If the user cancels, name stays as it was.
  const std::string pattern = extension.empty() ? std::string("*.*") : "*." + extension;
  call.filter = pattern + "|" + pattern + "||";
  const qb::desk::filedialogresult got = qb::desk::filedialog(call);
  if (!got.ok || got.paths.empty()) return false;
  // A file outside the search list may be kept by its name alone.
  name = CheckFileInSearchList(this, got.paths.front());
  return true;
}

// Null for identifiers that are not the page's own; those messages go on to the base page.
const CGenericDefaultsPropertyPage::control* CGenericDefaultsPropertyPage::find(uint32_t id) const {
  for (const control& c : controls_)
    if (c.window->dlgctrlid() == id) return &c;
  return nullptr;
}

void CGenericDefaultsPropertyPage::OnValueEdited(uint32_t id) {
  const control* c = find(id);
  // Only number fields are judged. The result is thrown away because the value itself reads the
  // text later, in onok. A text that cannot be evaluated brings up the box and does not mark the
  // page modified.
  if (c != nullptr && c->kind == CDefaultEditorSite::control::valueedit) {
    float ignored = 0.0f;
    if (!Evaluate(c->window->text(), &ignored)) {
      ShowAppMessageBox(res(21654), qb::kBoxOk | qb::kBoxIconInformation, qb::kNoWindow);
      return;
    }
  }
  SetModified(true);
}

void CGenericDefaultsPropertyPage::OnValueChanged() { SetModified(true); }

intptr_t CGenericDefaultsPropertyPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgValueEdited) {
    OnValueEdited(static_cast<uint32_t>(wparam));
    return 0;
  }
  if (message == kMsgValueChanged) {
    OnValueChanged();
    return 0;
  }
  if (message == qb::kMsgNotify && lparam != 0) {
    // Before a spin button moves, it sends this notice with the step. The step goes to the value
    // that owns the control, and if the value takes it the page reports an edit under the spin's
    // identifier. Returning 1 stops the button from moving its own position.
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    const control* c = n->code == qb::desk::kNotifyUpDownDeltaPos ? find(n->id) : nullptr;
    if (c != nullptr && c->kind == CDefaultEditorSite::control::spin) {
      // The value counts itself: the spin's own position stays.
      if (!building_ && c->owner != nullptr && c->owner->OnEditorSpin(c->window.get(), n->delta))
        sendmessage(kMsgValueEdited, n->id);
      return 1;
    }
  }
  return CCADDefaultsPropertyPage::windowproc(message, wparam, lparam);
}

bool CGenericDefaultsPropertyPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  using ctl = CDefaultEditorSite::control;
  // A command carries the control's identifier in the low word and the notification code in the
  // high word.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (const control* c = find(id)) {
    // The editors' own reports: a text at every change of its text (Tab,
    // Enter and Esc change none), a button when it is pressed. A number's
    // value edit sends its own report when it commits.
    const bool edited = (c->kind == ctl::textedit && code == qb::kNotifyEditChange) ||
                        ((c->kind == ctl::checkbox || c->kind == ctl::radiobutton) && code == qb::kNotifyButtonClicked);
    if (c->kind == ctl::browsebutton && code == qb::kNotifyButtonClicked && c->owner != nullptr)
      c->owner->OnEditorButton(c->window.get());
    const bool report = edited || (c->kind == ctl::browsebutton && code == qb::kNotifyButtonClicked);
    if (report && !building_) sendmessage(kMsgValueEdited, id);
    return true;
  }
  return CCADDefaultsPropertyPage::oncommand(wparam, lparam);
}

void CGenericDefaultsPropertyPage::onok() {
  // Each value is asked in turn, even after one has reported a change, because TransferValue also
  // stores the value. modified is set directly here, past the painted test in SetModified, and
  // must be settled before the base onok looks at it.
  for (CCADDefault* v : values_)
    if (v->TransferValue(true, unitFactor)) modified = true;
  CCADDefaultsPropertyPage::onok();
}

// ---------------------------------------------------------------- sheet

namespace {
constexpr int kTabHeight = 22, kTabWidth = 90, kMargin = 6;
}  // namespace

std::string DefaultsSheetCaption(CDefaultContainer* group) {
  if (group == nullptr) return std::string();
  const std::string own = group->GetDisplayName();
  // A row of a table is shown with the table's name in front: row "Board" in table "Materials"
  // gives "Materials - Board". Other groups show their own name.
  auto* table = dynamic_cast<CTableDefaults*>(group->GetParent());
  return table != nullptr ? table->GetDisplayName() + " - " + own : own;
}

CCADDefaultsPropSheet::CCADDefaultsPropSheet(std::string caption) : qb::desk::Dialog(30401), caption_(std::move(caption)) {}

CCADDefaultsPropSheet::~CCADDefaultsPropSheet() {
  // The pages' windows go before the sheet's, first page first.
  while (!pages_.empty()) RemovePage(pages_.front().page.get());
  for (auto& tab : tabs_)
    if (tab->exists()) tab->destroywindow();
  if (exists()) destroywindow();
}

CCADDefaultsPropertyPage* CCADDefaultsPropSheet::AddPage(std::unique_ptr<CCADDefaultsPropertyPage> page,
                                                         std::string title) {
  // The sheet takes over the page; the pointer returned is valid until RemovePage or the end of
  // the sheet. Pages added while the sheet is open are laid out at once, earlier ones wait for
  // oninitdialog.
  if (page == nullptr) return nullptr;
  // Option pages show the units group's factory unit, millimetres: the
  // group here takes the application's unit when it is made, so its
  // current value would follow the user's drawing unit instead.
  CUnitsFormatDefaults units(nullptr, "");
  const CCADDefault* unit = units.Find("Units");
  page->SetUnitFactor(unit != nullptr ? unit->GetFactoryFloat() : 1.0f);
  CCADDefaultsPropertyPage* added = page.get();
  pages_.push_back(entry{std::move(page), std::move(title)});
  if (exists()) layout();
  return added;
}

void CCADDefaultsPropSheet::RemovePage(CCADDefaultsPropertyPage* page) {
  auto at = std::find_if(pages_.begin(), pages_.end(), [page](const entry& e) { return e.page.get() == page; });
  if (at == pages_.end()) return;
  // Forgotten before the page goes, so that layout brings up the first remaining page and does not
  // ask a deleted one whether it can be left.
  if (active_ == page) active_ = nullptr;
  // The page leaves the list before its window is destroyed, so nothing that runs meanwhile finds
  // it in pages_. Tabs belong to positions and not to pages: after the second of three pages is
  // removed, the second tab takes the third page's title and the third tab is hidden.
  std::unique_ptr<CCADDefaultsPropertyPage> gone = std::move(at->page);
  pages_.erase(at);
  if (gone->exists()) gone->destroywindow();
  gone.reset();
  if (exists()) layout();
}

bool CCADDefaultsPropSheet::ActivatePage(CCADDefaultsPropertyPage* page) {
  auto at = std::find_if(pages_.begin(), pages_.end(), [page](const entry& e) { return e.page.get() == page; });
  if (at == pages_.end()) return false;
  // The page on top may refuse to be left. The tabs are then set back to it, since the click may
  // have changed their look, and the sheet stays as it is. Without an active page, or when the
  // same page is asked for again, nobody is asked.
  if (active_ != nullptr && active_ != page && (!active_->CanLeave() || !active_->OnKillActive())) {
    for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
      tabs_[i]->setcheck(pages_[i].page.get() == active_ ? qb::kChecked : qb::kUnchecked);
    return false;
  }
  for (const entry& e : pages_)
    if (e.page.get() != page && e.page->exists()) e.page->showwindow(qb::kShowHide);
  active_ = page;
  if (page->exists()) page->showwindow(qb::kShowNormal);
  for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
    tabs_[i]->setcheck(pages_[i].page.get() == page ? qb::kChecked : qb::kUnchecked);
  return true;
}

// Makes the windows and tabs that are still missing, sizes the sheet to its pages and brings one
// page to the top. It can run again at any time while the sheet exists, after pages were added or
// removed, and reuses what is there.
void CCADDefaultsPropSheet::layout() {
  for (const entry& e : pages_) {
    if (e.page->exists()) continue;
    // This runs the page's oninitdialog, which builds its controls and so settles its size. The
    // change of window flags that follows hides the widget in Qt; ActivatePage at the end shows
    // the chosen one.
    e.page->createmodeless(this);
    // A page lives inside the sheet, not in a window of its own.
    if (QWidget* w = e.page->widget()) w->setWindowFlags(Qt::Widget);
  }
  // Tabs of an earlier run went with its window.
  tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(), [](const auto& t) { return !t->exists(); }), tabs_.end());
  // A tab's identifier comes from its position, which oncommand turns back into a page index. If a
  // tab cannot be made the loop ends with fewer tabs than pages, so code that walks both checks
  // both sizes.
  while (tabs_.size() < pages_.size()) {
    auto tab = std::make_unique<qb::desk::Button>();
    // A push button that stays down while its page is on top.
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible;
    QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), widget());
    const uint32_t id = kFirstTabId + static_cast<uint32_t>(tabs_.size());
    if (w == nullptr || !tab->attach(w, this, id)) break;
    qb::desk::connectnotifications(tab.get(), "BUTTON", style);
    tabs_.push_back(std::move(tab));
  }
  int width = 0, height = 0;
  for (const entry& e : pages_) {
    if (!e.page->exists()) continue;
    const qb::winrect r = e.page->windowrect();
    width = std::max(width, r.width());
    height = std::max(height, r.height());
    e.page->movewindow(kMargin, kMargin + kTabHeight, r.width(), r.height());
  }
  for (size_t i = 0; i < tabs_.size(); ++i) {
    qb::desk::Button* tab = tabs_[i].get();
    // Tabs left over after a page was removed are hidden and kept for the next page that is added.
    if (i >= pages_.size()) {
      tab->showwindow(qb::kShowHide);
      continue;
    }
    const entry& e = pages_[i];
    tab->settext(!e.title.empty() ? e.title : e.page->text());
    tab->movewindow(kMargin + static_cast<int>(i) * kTabWidth, kMargin, kTabWidth, kTabHeight);
    tab->showwindow(qb::kShowNormal);
  }
  // The sheet takes the largest page, the buttons below it at the right.
  width = std::max(width + 2 * kMargin, kMargin + static_cast<int>(pages_.size()) * kTabWidth + kMargin);
  qb::desk::Window* ok = getdlgitem(qb::kAnswerOk);
  qb::desk::Window* cancel = getdlgitem(qb::kAnswerCancel);
  const int bw = ok != nullptr ? ok->windowrect().width() : 75;
  const int bh = ok != nullptr ? ok->windowrect().height() : 23;
  width = std::max(width, 2 * bw + 3 * kMargin);
  const int top = kMargin + kTabHeight + height + kMargin;
  if (cancel != nullptr) cancel->movewindow(width - kMargin - bw, top, bw, bh);
  if (ok != nullptr) ok->movewindow(width - 2 * (kMargin + bw), top, bw, bh);
  if (QWidget* w = widget()) w->resize(width, top + bh + kMargin);
  // With active_ cleared, ActivatePage does not ask the page whether it can be left; arranging the
  // sheet anew is not a change of page.
  CCADDefaultsPropertyPage* shown = active_;
  active_ = nullptr;
  if (shown == nullptr && !pages_.empty()) shown = pages_.front().page.get();
  if (shown != nullptr) ActivatePage(shown);
}

bool CCADDefaultsPropSheet::oninitdialog() {
  settext(caption_);
  // A sheet that is run again starts with its first page.
  active_ = nullptr;
  layout();
  if (group != nullptr) group->SetPageCaptions(this);
  return true;
}

void CCADDefaultsPropSheet::onok() {
  // A field refused on the page on top keeps the sheet open.
  if (active_ != nullptr && active_->exists() && !active_->OnKillActive()) return;
  // Pages never shown in this run have no window and write nothing.
  for (size_t i = 0; i < pages_.size(); ++i) {
    CCADDefaultsPropertyPage* page = pages_[i].page.get();
    if (page->exists()) page->onok();
  }
  qb::desk::Dialog::onok();
}

bool CCADDefaultsPropSheet::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  if (id >= kFirstTabId && id < kFirstTabId + tabs_.size() && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    // Identifier kFirstTabId + 2 stands for the third page. A click on a tab without a page is
    // used up without effect.
    if (id - kFirstTabId < pages_.size()) ActivatePage(pages_[id - kFirstTabId].page.get());
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- runner

CCADDefaultsPropSheet::CCADDefaultsPropSheet(CDefaultContainer* group, bool editable)
    : qb::desk::Dialog(30401), group(group), caption_(DefaultsSheetCaption(group)) {
  // The group brings its own pages, so the groups that show lengths as
  // plain numbers set their values up first.
  if (group != nullptr) group->AddPropertyPages(this, editable);
}

int CCADDefaultsPropSheet::AddGenericPage(CDefaultData* page, bool editable) {
  // The result is the number of pages added, 1 or 0, as in AddSpecialRulePages.
  return page != nullptr && AddPage(std::make_unique<CGenericDefaultsPropertyPage>(page, editable)) != nullptr ? 1 : 0;
}

int CCADDefaultsPropSheet::AddSpecialRulePages(CTableData* row, bool editable) {
  // A rule's pages always edit: the table's rows are the user's own.
  (void)editable;
  // A row that is not a special rule adds no page. The manufacturing page comes first; the second
  // page depends on whether the rule's type has attribute parameters, so the result is at most 2.
  auto* item = dynamic_cast<CSpecialRuleTableItem*>(row);
  if (item == nullptr) return 0;
  int added = AddPage(std::make_unique<CSpecialRuleManufacturingPage>(item, true)) != nullptr ? 1 : 0;
  if (HasAttributeParameters(item->GetInt("Type")) && AddPage(std::make_unique<CSpecialRulePage>(item, true)) != nullptr)
    ++added;
  return added;
}

void CCADDefaultsPropSheet::SetPageCaption(size_t index, const std::string& text) {
  if (index >= pages_.size()) return;
  // The title is kept with the page as well as written to the tab, so that the next layout does
  // not bring the old text back.
  pages_[index].title = text;
  if (index < tabs_.size() && tabs_[index]->exists()) tabs_[index]->settext(text);
}

int RunDefaultsSheetEditable(CDefaultContainer* group, bool editable) {
  // 1 means OK; 2 stands for cancel and also for a missing group or one without pages, so callers
  // treat these as nothing changed.
  if (group == nullptr) return 2;
  CCADDefaultsPropSheet sheet(group, editable);
  // A group without pages is not shown.
  if (sheet.PageCount() == 0) return 2;
  return sheet.domodal() == qb::kAnswerOk ? 1 : 2;
}

int RunDefaultsSheet(CDefaultContainer* group, void* parent) {
  (void)parent;
  return RunDefaultsSheetEditable(group, true);
}

MSpecialRuleSheet* MakeSpecialRuleSheet(CTableData* row) {
  auto* item = dynamic_cast<CSpecialRuleTableItem*>(row);
  // The sheet is made with new and handed to the caller; a row of another kind gives null.
  return item != nullptr ? new CSpecialRulePages(item) : nullptr;
}
