/*
 * Runs the two panels that edit calculated texts: a record is shown in the controls, the user's
 * edits are marked as dirty, and leaving a field turns it into a text command that the text page
 * runs. The smart-text panel shows an expression without its unit and format wrapping and wraps it
 * again from the controls just before sending. The controls hold the truth: readcontrols
 * overwrites the fields from them, so a field set in code has to reach its control through
 * showfields or setdlgitemtext first. While loading_ is set, oncommand swallows every
 * notification, so that filling the controls does not count as editing. Both panels need a
 * non-empty change prefix from the page, otherwise nothing is sent.
 */
#include "tools/textcalcpanels.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/cadview.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/item.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "iface/exprtexts.h"
#include "iface/items.h"
#include "iface/selectionqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "tools/enhtextedit.h"
#include "tools/textcommands.h"
#include "tools/textpage.h"
#include "ui/common/util/texthelpers.h"
#include "ui/param/calcexprdlg.h"
#include "ui/param/editexptreedlg.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

constexpr uint32_t kDesc = 3503, kSample = 3505, kExpression = 3507, kCatalogue = 3501, kTree = 3508, kType = 4790,
                   kTypeLabel = 4807, kUnitGroup = 4803, kFormatGroup = 4804, kZeros = 4795, kDigitsGroup = 4805,
                   kDigits = 4806, kDigitsSpin = 4802;
// The position in this table is the unit number kept in unit_ and handed to isetunitsandformat, so
// the order matters. Entry 0 is the current unit; the five after it pair with unitlabels_[0] to
// unitlabels_[4].
constexpr uint32_t kUnits[6] = {4796, 4797, 4798, 4799, 4800, 4801};
// The position is the format number, not the id: 4818 stands fourth and so means format 3, and
// 4794 means format 4. Sorting the ids would change the format written into expressions.
constexpr uint32_t kFormats[5] = {4791, 4792, 4793, 4818, 4794};
constexpr uint32_t kFileRadio = 3496, kPrintRadio = 3497, kNumberLabel = 3498, kNumber = 3499;

// A control the dialog does not have is passed over silently.
void enable(qb::desk::Dialog* d, uint32_t id, bool on) {
  if (qb::desk::Window* w = d->getdlgitem(id)) w->enablewindow(on);
}

bool checked(const qb::desk::Dialog* d, uint32_t id) { return d->isdlgbuttonchecked(id) == qb::kChecked; }

void selectall(qb::desk::Dialog* d, uint32_t id) {
  if (auto* e = dynamic_cast<qb::desk::Edit*>(d->getdlgitem(id))) {
    e->setfocus();
    e->setsel(0, -1);
  }
}

}  // namespace

// Files take 1 to 100 and print items 101 to 200. Dividing by 101 rather than 100 keeps 100 among
// the files: 100 gives kind 0 and number 100, 101 gives kind 1 and number 1, 200 gives kind 1 and
// number 100. On false the outputs are left untouched.
bool SplitCalcLink(int link, int* kind, int* number) {
  if (link > 200 || link < 0) return false;
  // No link is presented as file 1; a caller that has to tell the two apart must look at the link
  // itself, as CTextCalcExpDlg::Load does.
  if (link == 0) {
    *kind = 0;
    *number = 1;
    return true;
  }
  *kind = link / 101;
  *number = link - 100 * *kind;
  return true;
}

// The part begins with a blank because callers append it directly to the change prefix. An empty
// text still sends its keyword, as in: desc "".
std::string CalcFieldPart(const std::string& keyword, const std::string& text) {
  return " " + keyword + " " + (text.empty() ? std::string("\"\"") : QuoteText(text, '"'));
}

std::string GetEditTextWithNl(const qb::desk::Edit* edit) {
  if (edit == nullptr) return std::string();
  const std::string all = edit->text();
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t lf = all.find('\n', start);
    std::string line = all.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // Both kinds of line end give the same result, since a carriage return before the line feed is
    // dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line is read into a buffer of 4,095 bytes; longer ones in part.
    if (line.size() > 4095) line.resize(4095);
    out += line;
    // The end is tested before the marker is added, so markers stand only where a line feed was:
    // "a\r\nb" gives "a{nl}b", and "a\n" gives "a{nl}".
    if (lf == std::string::npos) break;
    out += "{nl}";
    start = lf + 1;
  }
  return out;
}

void SetEditTextWithNl(qb::desk::Edit* edit, const std::string& text) {
  if (edit != nullptr) edit->settext(TextFromNl(text));
}

// ---------------------------------------------------------------- smart text

CTextCalcDlg::CTextCalcDlg(CTextPage* page) : CCtrlGroupDlg(648, page), page_(page) {}

CTextCalcExpDlg::CTextCalcExpDlg(CTextPage* page) : CCtrlGroupDlg(649, page), page_(page) {}

// The exists() tests keep a control from being subclassed twice should the initialisation run
// again; the list is emptied first for the same reason.
bool CTextCalcDlg::oninitdialog() {
  if (!descedit_.exists()) descedit_.subclassdlgitem(kDesc, this);
  if (!sampleedit_.exists()) sampleedit_.subclassdlgitem(kSample, this);
  if (!expedit_.exists()) expedit_.subclassdlgitem(kExpression, this);
  if ((treebutton_.exists() || treebutton_.subclassdlgitem(kTree, this)) && treebutton_.LoadExpressionBitmaps())
    treebutton_.sizetocontent();
  if (qb::desk::ComboBox* types = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kType))) {
    types->resetcontent();
    // The order of the entries is the value type: readcontrols takes the selected position as
    // type_, and the interface calls use that position plus 1.
    for (const char* t : {"距离", "面积", "角度或数量", "文本"}) types->addstring(t);
  }
  // The plain labels are kept here because enablegroups later writes a prefix in front of them for
  // areas.
  for (int i = 0; i < 5; ++i) unitlabels_[i] = getdlgitemtext(kUnits[i + 1]);
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kDigitsSpin))) spin->setrange(0, 10);
  return true;
}

// The controls are read first so that a number just typed is the one that moves: 9 typed and a
// delta of 3 gives 12, clamped to 10. The result has to be in the edit before ValueTypeChanged,
// which reads the digits from there again.
void CTextCalcDlg::OnDigitsSpin(int delta) {
  readcontrols();
  digits_ = std::clamp(digits_ + delta, 0, 10);
  setdlgitemtext(kDigits, std::to_string(digits_));
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kDigitsSpin))) spin->setpos(digits_);
  ValueTypeChanged(true);
}

intptr_t CTextCalcDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgNotify && lparam != 0) {
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    // The panel keeps the number of digits itself: the spin does not move.
    if (n->code == qb::desk::kNotifyUpDownDeltaPos && n->id == kDigitsSpin) {
      if (!loading_) OnDigitsSpin(n->delta);
      return 1;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// With no button of a group checked, format_ or unit_ becomes -1. Digits that are empty or not a
// number count as 0, and others are clamped to 0 to 10. Without a window the fields keep their
// values.
void CTextCalcDlg::readcontrols() {
  if (!exists()) return;
  if (auto* types = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kType))) type_ = types->getcursel();
  format_ = -1;
  for (int i = 0; i < 5; ++i)
    if (checked(this, kFormats[i])) format_ = i;
  unit_ = -1;
  for (int i = 0; i < 6; ++i)
    if (checked(this, kUnits[i])) unit_ = i;
  zeros_ = checked(this, kZeros);
  const std::string digits = getdlgitemtext(kDigits);
  digits_ = digits.empty() ? 0 : std::atoi(digits.c_str());
  if (digits_ < 0) digits_ = 0;
  if (digits_ > 10) digits_ = 10;
}

void CTextCalcDlg::showfields() {
  if (!exists()) return;
  if (auto* types = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kType))) types->setcursel(type_);
  for (int i = 0; i < 5; ++i) checkdlgbutton(kFormats[i], i == format_ ? qb::kChecked : qb::kUnchecked);
  for (int i = 0; i < 6; ++i) checkdlgbutton(kUnits[i], i == unit_ ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kZeros, zeros_ ? qb::kChecked : qb::kUnchecked);
  setdlgitemtext(kDigits, std::to_string(digits_));
  if (auto* spin = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(kDigitsSpin))) spin->setpos(digits_);
}

// Splits a stored expression into the bare text for the edit and the fields for type, unit,
// format, digits and zeros. It fills the fields but not their controls, so showfields must follow
// before anything calls readcontrols.
void CTextCalcDlg::unwrap(const std::string& expression) {
  // These values stand when the expression carries no unit and format: it is then shown unchanged
  // as a text, and the type list stays enabled so that another type can be chosen.
  type_ = 3, format_ = 0, unit_ = 0, digits_ = 0, zeros_ = false;
  enable(this, kTypeLabel, true);
  enable(this, kType, true);
  std::string shown = expression;
  const std::string bytes = qb::fromutf8(expression);
  std::vector<char> inner(8192);
  int kind = 0, unit = 0, style = 0, places = 0, flag = 0;
  if (igetunitsandformat(bytes.c_str(), inner.data(), &kind, &unit, &style, &places, &flag) != 0) {
    shown = qb::toutf8(inner.data());
    // The interface counts kinds from 1, the list from 0: kind 2 becomes type 1, an area.
    // BuildExpression adds the 1 again.
    type_ = kind - 1;
    // An expression whose wrapping itself says text has its type locked.
    if (type_ == 3) {
      enable(this, kTypeLabel, false);
      enable(this, kType, false);
    }
    unit_ = unit, format_ = style, digits_ = places, zeros_ = flag != 0;
  }
  clearmsg();
  setdlgitemtext(kExpression, shown);
}

void CTextCalcDlg::Load(const CalcTextRecord& r) {
  // Parts of the record that are not valid are shown empty. The dirty flags are not touched here.
  if (!exists()) return;
  // Showing the record is no edit of the user's.
  struct guard {
    bool& flag;
    explicit guard(bool& f) : flag(f) { flag = true; }
    ~guard() { flag = false; }
  } loading(loading_);
  setdlgitemtext(kDesc, r.descvalid ? r.desc : std::string());
  SetEditTextWithNl(dynamic_cast<qb::desk::Edit*>(getdlgitem(kSample)), r.textvalid ? r.text : std::string());
  if (r.expvalid) {
    unwrap(r.expression);
    showfields();
    enablegroups();
  } else {
    setdlgitemtext(kExpression, std::string());
    // With -1, showfields leaves every unit and format button unchecked.
    type_ = format_ = unit_ = -1;
    zeros_ = false;
    enable(this, kTypeLabel, false);
    enable(this, kType, false);
    for (uint32_t id : kUnits) enable(this, id, false);
    for (uint32_t id : kFormats) enable(this, id, false);
    for (uint32_t id : {kUnitGroup, kFormatGroup, kZeros, kDigitsGroup, kDigits, kDigitsSpin}) enable(this, id, false);
    // enablegroups does not run on this path, so the prefix an area may have left on the labels is
    // removed here.
    for (int i = 0; i < 5; ++i) setdlgitemtext(kUnits[i + 1], unitlabels_[i]);
  }
  showfields();
}

// Wraps the expression as it stands in the edit with the current type, unit and format. An empty
// expression stays empty instead of becoming a wrapping around nothing.
std::string CTextCalcDlg::BuildExpression() {
  readcontrols();
  const std::string expression = getdlgitemtext(kExpression);
  if (expression.empty()) return std::string();
  std::vector<char> out(8192);
  const std::string bytes = qb::fromutf8(expression);
  isetunitsandformat(bytes.c_str(), type_ + 1, unit_, format_, digits_, zeros_ ? 1 : 0, out.data());
  clearmsg();
  return qb::toutf8(out.data());
}

// Distances and areas have units; angles and numbers have only format, zeros and digits; a text
// has none of these. With type -1 all of them are disabled.
void CTextCalcDlg::enablegroups() {
  const bool text = type_ == 3;
  const bool numbers = type_ >= 0 && type_ <= 2;
  for (uint32_t id : kFormats) enable(this, id, numbers);
  enable(this, kFormatGroup, numbers);
  enable(this, kZeros, numbers);
  // Format 0 takes no number of digits, so those controls are off even for numeric types.
  const bool digits = numbers && format_ != 0;
  enable(this, kDigitsGroup, digits);
  enable(this, kDigits, digits);
  enable(this, kDigitsSpin, digits);
  const bool units = type_ == 0 || type_ == 1;
  for (uint32_t id : kUnits) enable(this, id, units && !text);
  enable(this, kUnitGroup, units && !text);
  // An area's units are square ones; the current unit's label stays.
  for (int i = 0; i < 5; ++i)
    setdlgitemtext(kUnits[i + 1], type_ == 1 ? res(23975) + " " + unitlabels_[i] : unitlabels_[i]);
}

// Without apply, only the fields and the enabled state follow the controls. With it, the
// expression is marked as edited, because ApplyCalcField passes over a clean field although the
// wrapping has changed.
void CTextCalcDlg::ValueTypeChanged(bool apply) {
  readcontrols();
  enablegroups();
  if (!apply) return;
  expdirty_ = true;
  ApplyExpression();
}

void CTextCalcDlg::SetSampleText(const std::string& text) {
  loading_ = true;
  SetEditTextWithNl(dynamic_cast<qb::desk::Edit*>(getdlgitem(kSample)), text);
  loading_ = false;
}

void CTextCalcDlg::MarkDirty(uint32_t id) {
  if (id == kDesc) descdirty_ = true;
  else if (id == kSample) textdirty_ = true;
  else if (id == kExpression) expdirty_ = true;
}

// Sends one field as prefix, keyword and quoted text. It returns false without running a command
// when the field is clean, there is no page or prefix, or the length check refuses the text. An
// emptied field is sent as well, which sets an empty value.
bool CTextCalcDlg::ApplyCalcField(uint32_t id) {
  const bool dirty = id == kDesc ? descdirty_ : id == kSample ? textdirty_ : expdirty_;
  if (!dirty || page_ == nullptr) return false;
  readcontrols();
  const std::string prefix = page_->GetChangePrefix();
  if (prefix.empty()) return false;
  auto* edit = dynamic_cast<qb::desk::Edit*>(getdlgitem(id));
  const std::string typed = getdlgitemtext(id);
  if (!typed.empty() && !CheckEditTextLength(this, edit, false)) return false;
  const char* keyword = id == kDesc ? "desc" : id == kSample ? "text" : "calcexp";
  // The flag stays: each later focus loss sends the field again.
  return page_->RunTextCommand(prefix + CalcFieldPart(keyword, typed.empty() ? std::string() : GetEditTextWithNl(edit)),
                               false, false, false);
}

// Checks the bare expression, then sends the wrapped one. A refused expression is reported and
// selected for correction, and nothing is sent. An empty expression, or a page without a view,
// skips the check.
void CTextCalcDlg::ApplyExpression() {
  const std::string typed = getdlgitemtext(kExpression);
  CKMView* view = page_ != nullptr ? page_->OwnerView() : nullptr;
  if (!typed.empty() && view != nullptr) {
    char message[kMsgTextSize + 1] = {};
    const std::string bytes = qb::fromutf8(typed);
    const int ok = ichecktextexp(view->GetZDoc(), view->GetZView(), bytes.c_str(), message);
    clearmsg();
    if (ok == 0) {
      ShowAppMessageBox(qb::toutf8(message), qb::kBoxOk | qb::kBoxIconWarning, handle());
      selectall(this, kExpression);
      return;
    }
  }
  // The wrapped expression is what the text stores; the user keeps seeing
  // what was typed.
  setdlgitemtext(kExpression, BuildExpression());
  ApplyCalcField(kExpression);
  setdlgitemtext(kExpression, typed);
}

bool CTextCalcDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits carry the control's id, the high 16 bits the notification.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (loading_) return true;
  switch (id) {
    case kDesc:
    case kSample:
    case kExpression:
      // Typing only marks the field; the command waits until the focus leaves.
      if (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange) return MarkDirty(id), true;
      if (code == qb::kNotifyEditKillFocus) {
        if (id == kExpression) ApplyExpression();
        else ApplyCalcField(id);
        return true;
      }
      break;
    case kType:
      if (code == qb::kNotifyComboSelChange) return ValueTypeChanged(true), true;
      break;
    case kDigits:
      if (code == qb::kNotifyEditKillFocus) {
        readcontrols();
        // The digits are part of the wrapped expression, so leaving their field sends the
        // expression.
        expdirty_ = true;
        ApplyExpression();
        return true;
      }
      break;
    case kCatalogue:
      if (code == qb::kNotifyButtonClicked) return OpenCatalogue(), true;
      break;
    case kTree:
      if (code == qb::kNotifyButtonClicked) return OpenExpressionTree(), true;
      break;
    default:
      for (uint32_t radio : kUnits)
        if (id == radio && code == qb::kNotifyButtonClicked) return ValueTypeChanged(true), true;
      for (uint32_t radio : kFormats)
        if (id == radio && code == qb::kNotifyButtonClicked) return ValueTypeChanged(true), true;
      break;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

// Takes description, sample text and expression from the catalogue; cancelling changes nothing.
// showfields has to come between unwrap and ValueTypeChanged, otherwise the old control states
// would overwrite the values just unwrapped.
void CTextCalcDlg::OpenCatalogue() {
  CKMView* view = page_ != nullptr ? page_->OwnerView() : nullptr;
  if (view == nullptr) return;
  CCalcExpressionDlg dlg(view, BuildExpression(), this);
  if (dlg.domodal(this) != qb::kAnswerOk) return;
  setdlgitemtext(kDesc, dlg.Title());
  SetEditTextWithNl(dynamic_cast<qb::desk::Edit*>(getdlgitem(kSample)), dlg.SampleText());
  unwrap(dlg.Expression());
  showfields();
  ValueTypeChanged(true);
  for (uint32_t id : {kDesc, kSample}) {
    // A field that is not marked would be skipped by ApplyCalcField, so both are marked before
    // sending.
    MarkDirty(id);
    ApplyCalcField(id);
  }
  MarkDirty(kExpression);
  ApplyExpression();
}

void CTextCalcDlg::OpenExpressionTree() {
  CKMView* view = page_ != nullptr ? page_->OwnerView() : nullptr;
  if (view == nullptr) return;
  CDesDocEditTextExpTreeCustParams params(view->GetDocument());
  CEditExpTreeDlg dlg(std::string(), BuildExpression(), kExprKindText, &params, 0, this);
  // The panel and its edit are tested again because they may have gone while the dialog was open.
  if (dlg.domodal(this) != qb::kAnswerOk || !exists() || getdlgitem(kExpression) == nullptr) return;
  unwrap(dlg.ExpressionText());
  showfields();
  // The value type's change sends the expression; the controls read again,
  // it goes once more as edited.
  ValueTypeChanged(true);
  readcontrols();
  expdirty_ = true;
  ApplyExpression();
}

// ---------------------------------------------------------------- link

void CTextCalcExpDlg::updatelabel() {
  setdlgitemtext(kNumberLabel, res(kind_ == 1 ? 21861 : 21838));
  enable(this, kNumberLabel, true);
  enable(this, kNumber, true);
}

// Shows the link as a radio button and a number. This can also run a command: a valid record with
// link 0 is given a link at once. loading_ is cleared by hand on each way out, so a new return
// needs the same.
void CTextCalcExpDlg::Load(const CalcTextRecord& r) {
  if (!exists()) return;
  loading_ = true;
  if (!r.linkvalid) {
    kind_ = -1;
    setdlgitemtext(kNumber, std::string());
    enable(this, kNumberLabel, false);
    enable(this, kNumber, false);
  } else {
    int kind = 0, number = 0;
    // A link out of range leaves the kind and the controls as they were.
    if (!SplitCalcLink(r.link, &kind, &number)) {
      loading_ = false;
      return;
    }
    kind_ = kind;
    setdlgitemtext(kNumber, std::to_string(number));
    updatelabel();
    checkdlgbutton(kFileRadio, kind == 0 ? qb::kChecked : qb::kUnchecked);
    checkdlgbutton(kPrintRadio, kind == 1 ? qb::kChecked : qb::kUnchecked);
    if (r.link == 0) {
      // A calculated text without a link gets the first file's.
      kind_ = -1;
      loading_ = false;
      KindChanged();
    }
  }
  checkdlgbutton(kFileRadio, kind_ == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kPrintRadio, kind_ == 1 ? qb::kChecked : qb::kUnchecked);
  loading_ = false;
}

// Clicking the kind already chosen sends nothing. A real change sends the number in the edit under
// the new kind: 5 goes from file link 5 to print item link 105.
void CTextCalcExpDlg::KindChanged() {
  const int kind = checked(this, kPrintRadio) ? 1 : checked(this, kFileRadio) ? 0 : -1;
  if (kind == kind_) return;
  kind_ = kind;
  updatelabel();
  dirty_ = true;
  ApplyNumber();
}

bool CTextCalcExpDlg::ApplyNumber() {
  const std::string text = getdlgitemtext(kNumber);
  if (text.empty() || !dirty_) return false;
  // Cleared before the checks, so a focus loss while the message box is up does not report the
  // same number again. After a refusal the number must be edited, or the kind changed, before it
  // is tried again.
  dirty_ = false;
  const int number = std::atoi(text.c_str());
  if (number < 1 || number > 100) {
    ShowAppMessageBox(res(18167), qb::kBoxOk | qb::kBoxIconWarning, handle());
    selectall(this, kNumber);
    return false;
  }
  // The reverse of SplitCalcLink: print item 100 gives 200, file 100 stays 100. Any kind other
  // than 1 counts as a file.
  const int link = number + (kind_ == 1 ? 100 : 0);
  const std::string prefix = page_ != nullptr ? page_->GetChangePrefix() : std::string();
  if (prefix.empty()) return false;
  return page_->RunTextCommand(prefix + " filenum " + std::to_string(link), false, false, false);
}

bool CTextCalcExpDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (loading_) return true;
  if ((id == kFileRadio || id == kPrintRadio) && code == qb::kNotifyButtonClicked) return KindChanged(), true;
  if (id == kNumber && (code == qb::kNotifyEditUpdate || code == qb::kNotifyEditChange)) return dirty_ = true, true;
  if (id == kNumber && code == qb::kNotifyEditKillFocus) return ApplyNumber(), true;
  return qb::desk::Dialog::oncommand(wparam, lparam);
}
