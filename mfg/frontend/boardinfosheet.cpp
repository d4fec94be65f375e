/*
 * Shows one board record as a sheet of tabbed pages and writes edits back to it. The record holds
 * metric values, and each page converts them to the user's units when it loads and back when it
 * stores. The sheet keeps a list of its current pages, creates their windows in layout, and adds
 * or drops the papers and texture pages to suit the board. Just the active page is loaded when the
 * board changes; the others reload when they are activated. Unit factors therefore have to be set
 * before the sheet is created.
 */
#include "mfg/frontend/boardinfosheet.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/controls/colourcontrols.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }
// A record's text, which may fill its field to the last byte.
template <size_t N>
std::string shown(const char (&field)[N]) {
  return qb::toutf8(std::string(field, strnlen(field, N)));
}

constexpr int kTabHeight = 22, kTabWidth = 70, kMargin = 4;

// Multiplying by one of these three goes from imperial to metric, dividing goes back. A board of
// 26 lb per 1000 square feet becomes about 126943 g per 1000 square metres.
constexpr float kWeightPerPound = 4882.4277f;     // lb per 1000 sq ft -> g per 1000 sq m
constexpr float kSquareFeetPerMetre = 10.76391f;  // per 1000 sq ft -> per 1000 sq m
constexpr float kTonPerTonne = 1.1023114f;        // per 2000 lb -> per 1000 kg

// Cal page boxes.
constexpr uint32_t kCaliper = 1022, kInsideLoss = 1024, kOutsideGain = 1025, kCrrv = 1026;
// Cost page boxes and labels.
constexpr uint32_t kCostPerWeight = 1851, kCostPerArea = 1852, kWeight = 1853;
constexpr uint32_t kWeightLabel = 3400, kCostPerAreaLabel = 3399, kCostPerWeightLabel = 3401;
// Test page.
constexpr uint32_t kBoardCode = 1857, kBoardGrade = 1855, kTestCode = 1853, kTestValue = 1854;
constexpr uint32_t kTestCodeLabel = 1856, kTestValueLabel = 1858;
// Papers page.
constexpr uint32_t kBoardFlute = 2436, kPapersButton = 7126;

}  // namespace

// ---- record units

void ConvertBoardUnits(zidbboard* rec, bool torecord, float scale) {
  // A scale close to 1 means the values are already metric, and the record is left alone.
  // Otherwise it is scaled in place, so each call must match one real change of units. The test
  // value and the texts are not touched.
  if (rec == nullptr || scale - 1.0f <= 0.005f) return;
  // A caliper of 0.125 inch becomes 3.175 mm on the way into the record; the other factor of each
  // pair is its reciprocal.
  const float length = torecord ? 25.4f : 0.03937008f;
  const float weight = torecord ? kWeightPerPound : 0.00020481614f;
  const float cost = torecord ? kSquareFeetPerMetre : 0.09290304f;
  rec->caliper *= length;
  rec->insideLoss *= length;
  rec->outsideGain *= length;
  rec->crrv *= length;
  rec->weightPerArea *= weight;
  rec->costPerArea *= cost;
}

// Takes a cost per tonne and grams per 1000 square metres, and gives the cost per 1000 square
// metres. At 500 per tonne and 127000 g the result is 63.5.
float CostPerArea(float costperweight, float weight) { return costperweight * weight / 1000.0f / 1000.0f; }

float CostPerWeight(float costperarea, float weight) {
  // A board without weight has no meaningful cost per weight; returning 0 avoids the division by
  // zero.
  if (weight <= 0.00001f) return 0.0f;
  return costperarea / weight * 1000.0f * 1000.0f;
}

// Each box shows the record's value divided by its factor and stores what is typed multiplied by
// it. In metric units the weight factor of 1000 turns grams per 1000 square metres into grams per
// square metre.
BoardCostFactors CostFactors(float unitfactor) {
  if (IsMetricFactor(unitfactor)) return {1000.0f, 1.0f, 1.0f};
  return {kWeightPerPound, kSquareFeetPerMetre, kTonPerTonne};
}

std::string FormatTestValue(float value) {
  char text[64];
  // The largest float needs 39 digits before the point, so 64 bytes are enough. The fixed decimals
  // mean that trailing zeros can be stripped without harming whole numbers: 32.50000 becomes 32.5,
  // and 100.00000 first 100. and then 100.
  std::snprintf(text, sizeof text, "%.5f", static_cast<double>(value));
  std::string t = text;
  while (!t.empty() && t.back() == '0') t.pop_back();
  while (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// Converts the text to the record's code page and cuts it to fit. The room counts the terminator,
// so it must be at least 1.
void CopyBoardText(char* field, int room, const std::string& text) {
  const std::string bytes = qb::fromutf8(text);
  size_t n = std::min(bytes.size(), static_cast<size_t>(room - 1));
  // Never half a double-byte character at the end.
  size_t i = 0;
  // A byte from 0x81 up is taken to start a pair. With room 5 and three plain letters before a
  // pair, the pair would end at byte 5, past the limit of 4, so three bytes are copied.
  while (i < n) {
    const size_t width = static_cast<unsigned char>(bytes[i]) >= 0x81 ? 2 : 1;
    if (i + width > n) break;
    i += width;
  }
  std::memcpy(field, bytes.data(), i);
  field[i] = '\0';
}

// ---- the page base

bool CBoardPropertyPage::oninitdialog() {
  // Fills the boxes, so derived pages attach and format their controls first and call this last.
  ExchangeBoard(record_, 0);
  return true;
}

bool CBoardPropertyPage::OnSetActive() {
  // The flag is fetched from the sheet on each activation, because SetSheetEditable passes a
  // change straight on to the active page alone. A page without a sheet counts as editable.
  SetEditable(sheet_ != nullptr ? sheet_->Editable() : 1);
  ExchangeBoard(record_, 0);
  return true;
}

void CBoardPropertyPage::onok() {
  ExchangeBoard(record_, 1);
  qb::desk::Dialog::onok();
}

void CBoardPropertyPage::SetEditable(int flag) {
  for (qb::desk::Window* c : children()) c->enablewindow(flag != 0);
}

intptr_t CBoardPropertyPage::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Value boxes report a change with their control id in wparam. The page is marked as modified
  // before the derived page works the change into the record.
  if (message == WM_VALUE_CHANGED) {
    SetModified();
    return OnValueChanged(static_cast<uint32_t>(wparam));
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---- caliper

bool CBoardCalPage::oninitdialog() {
  caliper.subclassdlgitem(kCaliper, this);
  insideloss.subclassdlgitem(kInsideLoss, this);
  outsidegain.subclassdlgitem(kOutsideGain, this);
  crrv.subclassdlgitem(kCrrv, this);
  return CBoardPropertyPage::oninitdialog();
}

// Together with box, ties each control id to its place in the record, so that loading, storing and
// single changes share one mapping. Gives null for other ids or when there is no record.
float* CBoardCalPage::field(uint32_t id) {
  if (record_ == nullptr) return nullptr;
  switch (id) {
    case kCaliper: return &record_->caliper;
    case kInsideLoss: return &record_->insideLoss;
    case kOutsideGain: return &record_->outsideGain;
    case kCrrv: return &record_->crrv;
    default: return nullptr;
  }
}

CValueEdit* CBoardCalPage::box(uint32_t id) {
  switch (id) {
    case kCaliper: return &caliper;
    case kInsideLoss: return &insideloss;
    case kOutsideGain: return &outsidegain;
    case kCrrv: return &crrv;
    default: return nullptr;
  }
}

void CBoardCalPage::ExchangeBoard(zidbboard* record, int save) {
  if (record == nullptr) return;
  // Must come before the loop, since field returns addresses inside record_.
  record_ = record;
  const float u = unitfactor_ != 0.0f ? unitfactor_ : 1.0f;
  for (uint32_t id : {kCaliper, kInsideLoss, kOutsideGain, kCrrv}) {
    float* f = field(id);
    CValueEdit* b = box(id);
    if (save == 0) {
      // The record is in millimetres: with a factor of 25.4, a caliper of 3 mm shows as about
      // 0.118 inch, and storing multiplies it back.
      b->SetValue(*f / u);
    } else {
      int error = 0;
      *f = b->GetValue(&error) * u;
    }
  }
}

intptr_t CBoardCalPage::OnValueChanged(uint32_t id) {
  float* f = field(id);
  CValueEdit* b = box(id);
  if (f == nullptr || b == nullptr) return 0;
  int error = 0;
  // Each change goes straight into the record, and text that cannot be read as a number counts as
  // 0.
  const float v = b->GetValue(&error);
  *f = error != 0 ? 0.0f : v * unitfactor_;
  return 0;
}

// ---- cost

bool CBoardCostPage::oninitdialog() {
  costperweight.subclassdlgitem(kCostPerWeight, this);
  costperarea.subclassdlgitem(kCostPerArea, this);
  weight.subclassdlgitem(kWeight, this);
  costperarea.SetFormat('D', 2);
  costperweight.SetFormat('D', 2);
  weight.SetFormat('D', 4);
  // The labels are replaced for metric units; otherwise those of the template stay.
  if (IsMetricFactor(unitfactor_)) {
    setdlgitemtext(kWeightLabel, res(23559));
    setdlgitemtext(kCostPerAreaLabel, res(23560));
    setdlgitemtext(kCostPerWeightLabel, res(23561));
  }
  return CBoardPropertyPage::oninitdialog();
}

float CBoardCostPage::read(CValueEdit& box) {
  int error = 0;
  const float v = box.GetValue(&error);
  return error != 0 ? 0.0f : v;
}

void CBoardCostPage::ExchangeBoard(zidbboard* record, int save) {
  if (record == nullptr) return;
  record_ = record;
  const BoardCostFactors f = CostFactors(unitfactor_);
  if (save == 0) {
    weight.SetValue(record->weightPerArea / f.weight);
    costperarea.SetValue(record->costPerArea / f.costperarea);
    // The cost per weight has no field in the record. It is worked out from the other two values
    // here, and the storing branch leaves it out.
    costperweight.SetValue(CostPerWeight(record->costPerArea, record->weightPerArea) / f.costperweight);
  } else {
    record->costPerArea = read(costperarea) * f.costperarea;
    record->weightPerArea = read(weight) * f.weight;
  }
}

// Keeps the three linked boxes in step. A new cost per weight changes the cost per area; a new
// cost per area or a new weight changes the cost per weight. The cost per area thus stays fixed
// when the weight is edited.
intptr_t CBoardCostPage::OnValueChanged(uint32_t id) {
  const BoardCostFactors f = CostFactors(unitfactor_);
  const float w = read(weight) * f.weight;
  if (id == kCostPerWeight) {
    // In imperial units, 26 lb and 600 per ton give about 126943 g and 661.39 per tonne, so the
    // area cost is about 83.96 in the record and 7.80 in the box, the same as 600 / 2000 * 26.
    const float area = CostPerArea(read(costperweight) * f.costperweight, w);
    costperarea.SetValue(area / f.costperarea);
    if (record_ != nullptr) record_->costPerArea = area;
  } else if (id == kCostPerArea) {
    const float area = read(costperarea) * f.costperarea;
    if (record_ != nullptr) record_->costPerArea = area;
    costperweight.SetValue(CostPerWeight(area, w) / f.costperweight);
  } else if (id == kWeight) {
    if (record_ != nullptr) record_->weightPerArea = w;
    costperweight.SetValue(CostPerWeight(read(costperarea) * f.costperarea, w) / f.costperweight);
  }
  return 0;
}

// ---- test

bool CBoardTestPage::oninitdialog() {
  testvalue.subclassdlgitem(kTestValue, this);
  // Leaving the test code box stores it at once.
  if (!testcode_.subclassdlgitem(kTestCode, this)) testcode_.destroywindow();
  testvalue.SetFormat('D', 5);
  testvalue.SetEmptyIsZero(true);
  // One byte of the field is kept for the terminator. CopyBoardText still measures the converted
  // bytes when the text is stored.
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kBoardCode))) e->limittext(kDbBoardCodeSize - 1);
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kBoardGrade))) e->limittext(kDbBoardCodeSize - 1);
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kTestCode))) e->limittext(kDbBoardTestSize - 1);
  return CBoardPropertyPage::oninitdialog();
}

void CBoardTestPage::ExchangeBoard(zidbboard* record, int save) {
  if (record == nullptr) return;
  record_ = record;
  if (save == 0) {
    setdlgitemtext(kTestCode, shown(record->test));
    setdlgitemtext(kBoardGrade, shown(record->code));
    setdlgitemtext(kBoardCode, shown(record->code));
    // Decided on loading and relied on by the storing branch and the change handlers, so a record
    // has to be loaded before it is stored.
    corrugated_ = iIDBIsBoardCorrugated(record);
    if (corrugated_) testvalue.settext(FormatTestValue(record->testValue));
    UpdateControls();
    return;
  }
  CopyBoardText(record->test, kDbBoardTestSize, getdlgitemtext(kTestCode));
  CopyBoardText(record->code, kDbBoardCodeSize, getdlgitemtext(kBoardCode));
  if (corrugated_) {
    int error = 0;
    const float v = testvalue.GetValue(&error);
    record->testValue = error != 0 ? 0.0f : v;
  } else {
    // Other boards carry no test value, so 0 is stored whatever the hidden box contains.
    record->testValue = 0.0f;
  }
}

// Test code and test value, with their labels, are visible for corrugated boards alone. The sheet
// calls this again after loading another board.
void CBoardTestPage::UpdateControls() {
  for (uint32_t id : {kTestCodeLabel, kTestValueLabel, kTestCode, kTestValue})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(corrugated_ ? qb::kShowNormal : qb::kShowHide);
}

intptr_t CBoardTestPage::OnValueChanged(uint32_t id) {
  if (id != kTestValue || record_ == nullptr) return 0;
  int error = 0;
  const float v = testvalue.GetValue(&error);
  // An unreadable entry, or a board that is not corrugated, stores 0.
  record_->testValue = corrugated_ && error == 0 ? v : 0.0f;
  return 0;
}

bool CBoardTestPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  // This box sends no value message of the kind OnValueChanged handles, so its text is stored when
  // it loses the focus. For a board that is not corrugated, an empty code is stored instead.
  if (qb::loword(wparam) == kTestCode && qb::hiword(wparam) == qb::kNotifyEditKillFocus) {
    if (record_ != nullptr)
      CopyBoardText(record_->test, kDbBoardTestSize, corrugated_ ? getdlgitemtext(kTestCode) : std::string());
    return true;
  }
  return CBoardPropertyPage::oncommand(wparam, lparam);
}

// ---- papers page

bool CBoardPapersPage::oninitdialog() {
  if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(kBoardFlute))) e->limittext(kDbBoardFluteSize - 1);
  return CBoardPropertyPage::oninitdialog();
}

void CBoardPapersPage::ExchangeBoard(zidbboard* record, int save) {
  if (record == nullptr) return;
  record_ = record;
  if (save == 0) setdlgitemtext(kBoardFlute, shown(record->flute));
  else CopyBoardText(record->flute, kDbBoardFluteSize, getdlgitemtext(kBoardFlute));
}

void CBoardPapersPage::SetEditable(int flag) {
  // The base call switches every child on or off, the papers button included, so the button's own
  // rule has to be applied after it. On an editable board it appears just when the first layer has
  // a paper code.
  CBoardPropertyPage::SetEditable(flag);
  qb::desk::Window* button = getdlgitem(kPapersButton);
  if (button == nullptr) return;
  // The papers of a read-only board can always be looked at.
  const bool show = flag == 0 || (record_ != nullptr && record_->layers[0].code[0] != '\0');
  button->showwindow(show ? qb::kShowNormal : qb::kShowHide);
  button->enablewindow(show);
}

bool CBoardPapersPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  if (qb::loword(wparam) == kPapersButton && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    CPapersInfoDlg dialog(record_);
    // The sheet is preferred as owner, so that the dialog belongs to the whole sheet and not to
    // one page within it.
    dialog.domodal(sheet_ != nullptr ? static_cast<qb::desk::Window*>(sheet_) : this);
    return true;
  }
  return CBoardPropertyPage::oncommand(wparam, lparam);
}

// ---- texture page

CBoardTexturePage::~CBoardTexturePage() {
  if (texture.exists()) texture.destroywindow();
}

bool CBoardTexturePage::oninitdialog() {
  // The control is created once, even if the page is initialised again. Its inputs are switched
  // off because the page just displays textures.
  if (!texture.exists() && CreateChildControl(texture, this, 10, 6)) texture.SetAllTextureControlsEnabled(0);
  return CBoardPropertyPage::oninitdialog();
}

void CBoardTexturePage::ExchangeBoard(zidbboard* record, int save) {
  // Storing does nothing here, so the record's texture data stays as it was loaded.
  if (record == nullptr || save != 0) return;
  record_ = record;
  texture.LoadRecord(record, unitfactor_);
}

// ---- the sheet

CBoardInfoSheet::CBoardInfoSheet(const std::string& caption, qb::desk::Window* parent, zidbboard* record,
                                 int firstpage, int papersallowed, int textureallowed)
    : cal(record),
      cost(record),
      papers(record),
      texture(record),
      test(record),
      caption_(caption),
      record_(record),
      firstpage_(firstpage),
      papersallowed_(papersallowed),
      textureallowed_(textureallowed) {
  (void)parent;
  // All five pages learn their sheet, even those not listed yet, since a later board may bring
  // them in.
  for (CBoardPropertyPage* p : std::initializer_list<CBoardPropertyPage*>{&cal, &cost, &papers, &texture, &test})
    p->SetSheet(this);
  // The order of this list is the order of the tabs. These three pages suit any board; the other
  // two depend on the record.
  pages_ = {&cal, &cost, &test};
  if (WantsPapers(record)) pages_.push_back(&papers);
  if (WantsTexture(record)) pages_.push_back(&texture);
}

CBoardInfoSheet::~CBoardInfoSheet() {
  for (auto& tab : tabs_)
    if (tab->exists()) tab->destroywindow();
  // Goes through the five members and not the page list, because a page that was removed from the
  // list may still have a hidden window.
  for (CBoardPropertyPage* p : std::initializer_list<CBoardPropertyPage*>{&cal, &cost, &papers, &texture, &test})
    if (p->exists()) p->destroywindow();
  if (exists()) destroywindow();
}

bool CBoardInfoSheet::WantsPapers(const zidbboard* record) const {
  return papersallowed_ != 0 && record != nullptr && iIDBIsBoardCorrugated(record);
}

bool CBoardInfoSheet::WantsTexture(const zidbboard* record) const {
  // One named image, whether outside, inside or edge, is enough for the page to appear.
  return textureallowed_ != 0 && record != nullptr &&
         (record->outsideImage[0] != '\0' || record->insideImage[0] != '\0' || record->edgeImage[0] != '\0');
}

bool CBoardInfoSheet::HasPage(const CBoardPropertyPage* page) const {
  return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

bool CBoardInfoSheet::Create(qb::desk::Window* parent) {
  if (parent == nullptr) return false;
  qb::desk::createparams p;
  p.text = caption_;
  p.style = qb::kStyleChild;
  p.parent = parent;
  // A provisional size; layout fits the sheet to its pages straight afterwards.
  p.rect = {0, 0, 100, 100};
  if (!create(p)) return false;
  layout();
  // A negative index becomes 0 and one past the end falls back to the first page.
  const size_t first = static_cast<size_t>(std::max(0, firstpage_));
  ActivatePage(first < pages_.size() ? pages_[first] : pages_.front());
  return true;
}

void CBoardInfoSheet::AddPage(CBoardPropertyPage* page) {
  if (HasPage(page)) return;
  // New pages go to the end, so their tabs follow the existing ones. Before the sheet has a window
  // just the list changes, and Create lays it out later.
  pages_.push_back(page);
  if (exists()) layout();
}

void CBoardInfoSheet::RemovePage(CBoardPropertyPage* page) {
  auto at = std::find(pages_.begin(), pages_.end(), page);
  if (at == pages_.end()) return;
  pages_.erase(at);
  // The window is hidden, not destroyed, so the page can be added again without being rebuilt.
  if (page->exists()) page->showwindow(qb::kShowHide);
  if (active_ == page) active_ = nullptr;
  if (exists()) layout();
}

void CBoardInfoSheet::ActivatePage(CBoardPropertyPage* page) {
  if (page == nullptr || !HasPage(page) || !exists()) return;
  for (CBoardPropertyPage* p : pages_)
    if (p != page && p->exists()) p->showwindow(qb::kShowHide);
  // Set before layout, which marks the tab of the active page.
  active_ = page;
  if (!page->exists()) layout();
  // The page is refreshed before it is shown, so the previous board's values do not appear first.
  page->OnSetActive();
  if (page->exists()) page->showwindow(qb::kShowNormal);
  // The tabs are check boxes that toggle themselves when clicked. Setting all of them again keeps
  // the active one pressed even if it is clicked twice.
  for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
    tabs_[i]->setcheck(pages_[i] == page ? qb::kChecked : qb::kUnchecked);
}

// Encloses the tab row and the largest page. Three tabs need 210, so with pages of 260 by 180 the
// width is 260, and the rectangle runs from 4, 4 to 264, 206.
qb::winrect CBoardInfoSheet::TabRect() const {
  int width = static_cast<int>(pages_.size()) * kTabWidth, height = 0;
  for (CBoardPropertyPage* p : pages_) {
    if (!p->exists()) continue;
    const qb::winrect r = p->windowrect();
    width = std::max(width, r.width());
    height = std::max(height, r.height());
  }
  return {kMargin, kMargin, kMargin + width, kMargin + kTabHeight + height};
}

// Brings windows and tabs into line with the page list. It can be repeated at will: existing
// windows are reused and just the missing ones are created.
void CBoardInfoSheet::layout() {
  if (!exists()) return;
  for (CBoardPropertyPage* page : pages_) {
    if (page->exists()) continue;
    page->createmodeless(this);
    // A page lives inside the sheet, not in a window of its own.
    if (QWidget* w = page->widget()) w->setWindowFlags(Qt::Widget);
    // Every new page starts hidden; ActivatePage shows the chosen one.
    page->showwindow(qb::kShowHide);
  }
  while (tabs_.size() < pages_.size()) {
    auto tab = std::make_unique<qb::desk::Button>();
    const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonPushLike | qb::kButtonAutoCheckBox;
    QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), widget());
    // The id encodes the tab's position, which oncommand turns back into an index into the page
    // list.
    const uint32_t id = kFirstTabId + static_cast<uint32_t>(tabs_.size());
    // Without this break a failed creation would repeat for ever, as the loop waits for the number
    // of tabs to grow.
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
      // Tabs left over after a page was removed are hidden and kept for later use.
      tab->showwindow(qb::kShowHide);
    }
  }
  for (CBoardPropertyPage* page : pages_) {
    if (!page->exists()) continue;
    const qb::winrect r = page->windowrect();
    page->movewindow(kMargin, kMargin + kTabHeight, r.width(), r.height());
  }
  const qb::winrect all = TabRect();
  const qb::winrect me = windowrect();
  // movewindow wants a child's position in its parent's client units, while windowrect is in
  // screen units. Converting it keeps the sheet in place as its size changes.
  const qb::winpoint at = parent() != nullptr ? parent()->screentoclient({me.left, me.top}) : qb::winpoint{0, 0};
  movewindow(at.x, at.y, all.right + kMargin, all.bottom + kMargin);
  for (size_t i = 0; i < tabs_.size() && i < pages_.size(); ++i)
    tabs_[i]->setcheck(pages_[i] == active_ ? qb::kChecked : qb::kUnchecked);
}

void CBoardInfoSheet::SetBoard(zidbboard* record, int save) {
  if (record == nullptr) return;
  // Storing collects the boxes of all listed pages into the given record and leaves the set of
  // pages unchanged.
  if (save != 0) {
    for (CBoardPropertyPage* p : pages_) p->ExchangeBoard(record, 1);
    return;
  }
  const bool papers_ = WantsPapers(record), texture_ = WantsTexture(record);
  if (papers_ && !HasPage(&papers)) AddPage(&papers);
  if (!papers_ && HasPage(&papers)) RemovePage(&papers);
  if (texture_ && !HasPage(&texture)) AddPage(&texture);
  if (!texture_ && HasPage(&texture)) RemovePage(&texture);
  // Runs after pages were added, so a new page also leaves the previous record behind.
  for (CBoardPropertyPage* p : pages_) p->SetRecord(record);
  record_ = record;
  // The active page may just have been removed, for example papers when a board that is not
  // corrugated is chosen; the first page then takes over.
  if (active_ == nullptr && exists() && !pages_.empty()) ActivatePage(pages_.front());
  if (active_ != nullptr) {
    active_->ExchangeBoard(record, 0);
    active_->UpdateControls();
  }
}

bool CBoardInfoSheet::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  // The range is limited by the number of pages, not tabs, so a hidden leftover tab cannot index
  // past the list.
  if (id >= kFirstTabId && id < kFirstTabId + pages_.size() && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    ActivatePage(pages_[id - kFirstTabId]);
    return true;
  }
  return qb::desk::Window::oncommand(wparam, lparam);
}

// Reaches all five pages, listed or not, so that one added later already converts with the right
// factor.
void SetSheetUnitFactor(CBoardInfoSheet* sheet, float factor) {
  if (sheet == nullptr) return;
  for (CBoardPropertyPage* p : std::initializer_list<CBoardPropertyPage*>{&sheet->cal, &sheet->cost, &sheet->papers,
                                                                         &sheet->texture, &sheet->test})
    p->SetUnitFactor(factor);
}

void SetSheetEditable(CBoardInfoSheet* sheet, int flag) {
  if (sheet == nullptr) return;
  // The flag is stored for pages activated later, while the active page is switched at once.
  sheet->StoreEditable(flag);
  if (CBoardPropertyPage* p = sheet->ActivePage()) p->SetEditable(flag);
}
