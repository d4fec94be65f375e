/*
 * Asks for a view's dimension format and writes the answer back to the core.
 * RunDimensionFormatDialog loads the stored record, the dialog edits it through plain index
 * members, and onok turns those back into the record, which is stored only after OK. takecontrols
 * copies the controls into the members and setcontrols copies them back. The enable methods start
 * with takecontrols, so a member changed in code is lost unless setcontrols follows. They cascade
 * from the override box to the unit type and then to the inch format.
 */
#include "tools/dimformatdlg.h"

#include <algorithm>

#include <cmath>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "platform/qt/controls.h"
#include "iface/appsettings.h"
#include "iface/viewsettings.h"
#include "platform/base/cnum.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The four format radios have consecutive ids, 5432 to 5435, so a radio's offset from kRadio0 is
// its formatindex. takecontrols, setcontrols and the range test in windowproc rely on that.
constexpr uint32_t kOverride = 5423, kGroup = 5424, kUnitLabel = 5425, kUnits = 5426, kMmLabel = 5427,
                   kMmEdit = 5428, kMmSpin = 5429, kTrail = 5430, kInchGroup = 5431, kRadio0 = 5432,
                   kInchLabel = 5422, kInchEdit = 5436, kInchSpin = 5437, kRoundOn = 5420, kRounding = 5421,
                   kConsistent = 5797, kWarnRounded = 5987;

// Used to disable the inch side in one go. Enabling is done in parts, because the format and the
// rounding box decide which of these stay grey.
const std::initializer_list<uint32_t> kInchControls = {kRounding, kRoundOn, kInchSpin, kInchEdit, kInchLabel,
                                                       kRadio0, kRadio0 + 1, kRadio0 + 2, kRadio0 + 3, kInchGroup};

// A failure reads as 0.0, which RoundingOfIndex takes as no rounding before it divides.
double entryvalue(const std::string& text) {
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  return failed != 0 ? 0.0 : v;
}

}  // namespace

// The position of a text is the unittype kept in the record, so the order is fixed. Entry 0
// follows the view's own unit, 1 and 5 show inches alone, 2 and 6 millimetres alone, and the other
// four show both; the enable methods test these numbers.
std::vector<std::string> DimensionUnitTexts() {
  const std::string inch = res(22142), mm = res(22143);
  const std::string t5 = inch + ":" + res(23594), t6 = mm + ":" + res(23593);
  return {res(23660), inch, mm, inch + "/[" + mm + "]", mm + "/[" + inch + "]", t5, t6, t5 + "/" + t6, t6 + "/" + t5};
}

// EnableFormatControls selects entries 2 and 3 by number, so a change of order here has to be made
// there too.
const std::vector<std::string>& RoundingTexts() {
  static const std::vector<std::string> texts{"1/4", "1/8", "1/16", "1/20", "1/32", "1/64"};
  return texts;
}

// Any letter not listed, 'D' included, reads as radio 0, so even a zeroed record checks a radio.
int FormatIndexOf(char letter) {
  switch (letter) {
    case '`':
    case '\'': return 3;
    case 'F':
    case 'f': return 2;
    case 'Q':
    case 'q': return 1;
    default: return 0;
  }
}

char FormatLetterOf(int index) { return index == 1 ? 'Q' : index == 2 ? 'F' : index == 3 ? '`' : 'D'; }

// The denominator is compared as a fraction with each entry. For 16 it seeks 0.0625 and stops at
// entry 2; 60 gives about 0.0167, near enough to 1/64 to take entry 5. Zero or less gives entry 0,
// so the list still shows something while roundingon tells that it does not apply.
int RoundingIndexOf(int rounding) {
  if (rounding <= 0) return 0;
  const double want = 1.0 / rounding;
  const auto& texts = RoundingTexts();
  for (size_t i = 0; i < texts.size(); ++i)
    if (std::fabs(entryvalue(texts[i]) - want) <= 0.005) return static_cast<int>(i);
  return -1;
}

int RoundingOfIndex(int index) {
  const auto& texts = RoundingTexts();
  if (index < 0 || index >= static_cast<int>(texts.size())) return 0;
  const double v = entryvalue(texts[static_cast<size_t>(index)]);
  // The half makes the cast round to the nearest. 1/20 held as a float is slightly above 0.05, so
  // its inverse is slightly under 20 and a bare cast would give 19.
  return v > 0.0 ? static_cast<int>(1.0 / v + 0.5) : 0;
}

int DecimalsOf(const std::string& text) {
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  // std::lround has no defined result for a NaN or an infinity, so those leave first as 0. A
  // finite value is rounded, then clamped: 2.5 gives 3, 9 gives 6 and -1 gives 0.
  if (failed != 0 || !std::isfinite(v)) return 0;
  const long n = std::lround(v);
  return n < 0 ? 0 : n > 6 ? 6 : static_cast<int>(n);
}

// ---------------------------------------------------------------- dialog

CDimFormatOvrrdDlg::CDimFormatOvrrdDlg(int on, zdimformat* format, bool metric, int consistentflag, bool twentieths)
    : qb::desk::Dialog(12114),
      overrideon(on),
      consistent(consistentflag),
      record_(format),
      metric_(metric),
      twentieths_(twentieths) {}

bool CDimFormatOvrrdDlg::IsEnabled(uint32_t id) const {
  qb::desk::Window* w = getdlgitem(id);
  return w != nullptr && w->isenabled();
}

void CDimFormatOvrrdDlg::enable(std::initializer_list<uint32_t> ids, bool on) {
  for (uint32_t id : ids)
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

void CDimFormatOvrrdDlg::takecontrols() {
  overrideon = isdlgbuttonchecked(kOverride) == qb::kChecked ? 1 : 0;
  trailingzeros = isdlgbuttonchecked(kTrail) == qb::kChecked ? 1 : 0;
  roundingon = isdlgbuttonchecked(kRoundOn) == qb::kChecked ? 1 : 0;
  consistent = isdlgbuttonchecked(kConsistent) == qb::kChecked ? 1 : 0;
  // With no radio checked formatindex keeps its value, which starts at -1. The two decimals fields
  // are not read here; onok and StepDecimals take them straight from their text.
  for (int i = 0; i < 4; ++i)
    if (isdlgbuttonchecked(kRadio0 + static_cast<uint32_t>(i)) == qb::kChecked) formatindex = i;
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kUnits))) unitindex = c->getcursel();
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kRounding))) roundingindex = c->getcursel();
}

void CDimFormatOvrrdDlg::setcontrols() {
  checkdlgbutton(kOverride, overrideon != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kTrail, trailingzeros != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kRoundOn, roundingon != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kConsistent, consistent != 0 ? qb::kChecked : qb::kUnchecked);
  for (int i = 0; i < 4; ++i)
    checkdlgbutton(kRadio0 + static_cast<uint32_t>(i), i == formatindex ? qb::kChecked : qb::kUnchecked);
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kUnits))) c->setcursel(unitindex);
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kRounding))) c->setcursel(roundingindex);
}

// The field's text is the value and the spin only follows it, so a number typed by hand is stepped
// from as typed. A 6 with delta 1 stays 6.
int CDimFormatOvrrdDlg::StepDecimals(uint32_t spin, int delta) {
  const uint32_t field = spin == kMmSpin ? kMmEdit : kInchEdit;
  const int value = std::clamp(DecimalsOf(getdlgitemtext(field)) + delta, 0, 6);
  setdlgitemtext(field, std::to_string(value));
  if (auto* s = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(spin))) s->setpos(value);
  return value;
}

bool CDimFormatOvrrdDlg::oninitdialog() {
  if (GetCadApp() != nullptr) setdlgitemtext(kRadio0 + 3, res(twentieths_ ? 23617 : 23616));
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kUnits))) {
    c->resetcontent();
    for (const std::string& t : DimensionUnitTexts()) c->addstring(t);
  }
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kRounding))) {
    c->resetcontent();
    for (const std::string& t : RoundingTexts()) c->addstring(t);
  }
  for (uint32_t id : {kMmSpin, kInchSpin})
    if (auto* s = dynamic_cast<qb::desk::SpinButton*>(getdlgitem(id))) s->setrange(0, 6);
  if (record_ != nullptr) {
    unitindex = record_->unittype >= 0 && record_->unittype <= 8 ? record_->unittype : 0;
    trailingzeros = record_->trailzeros != 0 ? 1 : 0;
    formatindex = FormatIndexOf(record_->format);
    setdlgitemtext(kMmEdit, std::to_string(record_->mmdec < 0 ? 0 : record_->mmdec > 6 ? 6 : record_->mmdec));
    setdlgitemtext(kInchEdit,
                   std::to_string(record_->inchdec < 0 ? 0 : record_->inchdec > 6 ? 6 : record_->inchdec));
    // The record holds switch and denominator in one number. The dialog keeps them apart as
    // roundingon and roundingindex, and onok joins them again.
    roundingon = record_->rounding > 0 ? 1 : 0;
    roundingindex = RoundingIndexOf(record_->rounding);
  }
  // The controls must be filled first: OverrideToggled begins by reading them, and would otherwise
  // overwrite the values just loaded from the record.
  setcontrols();
  if (qb::desk::Window* w = getdlgitem(kWarnRounded)) w->showwindow(qb::kShowHide);
  OverrideToggled();
  return true;
}

void CDimFormatOvrrdDlg::OverrideToggled() {
  takecontrols();
  if (overrideon != 0) {
    enable({kGroup, kUnitLabel, kUnits, kTrail}, true);
    EnableMillimetreControls(unitindex);
    EnableInchControls(unitindex);
  } else {
    enable({kGroup, kUnitLabel, kUnits, kTrail, kMmLabel, kMmEdit, kMmSpin}, false);
    enable(kInchControls, false);
  }
  // The consistent switch is stored apart from the override record, so it stays usable with the
  // override off.
  enable({kConsistent}, true);
}

void CDimFormatOvrrdDlg::EnableMillimetreControls(int type) {
  takecontrols();
  // Type 0 shows the view's own unit, so in an inch view it has no use for millimetre decimals.
  const bool off = type == 1 || type == 5 || (type == 0 && !metric_);
  enable({kMmLabel, kMmEdit, kMmSpin}, !off);
}

void CDimFormatOvrrdDlg::EnableInchControls(int type) {
  takecontrols();
  if (type == 2 || type == 6 || (type == 0 && metric_)) {
    enable(kInchControls, false);
    return;
  }
  // The decimals, the rounding box and the rounding list are left to EnableFormatControls, since
  // they depend on the chosen radio.
  enable({kInchGroup, kRadio0, kRadio0 + 1, kRadio0 + 2, kRadio0 + 3}, true);
  EnableFormatControls(formatindex);
}

void CDimFormatOvrrdDlg::EnableFormatControls(int format) {
  takecontrols();
  enable({kInchSpin, kInchEdit, kInchLabel}, true);
  if (format >= 0 && format <= 2) {
    enable({kRoundOn}, true);
    if (roundingon == 0) {
      enable({kRounding}, false);
    } else {
      // With rounding on, formats 1 and 2 lose the decimals field, while format 0 keeps it beside
      // the rounding list.
      if (format == 1 || format == 2) enable({kInchSpin, kInchEdit, kInchLabel}, false);
      enable({kRounding}, true);
    }
    return;
  }
  if (format != 3) return;
  if (twentieths_) {
    enable({kRoundOn}, false);
    // In twentieths the rounding cannot be switched off: its box is greyed and the switch forced
    // on. In sixteenths the box stays free and only the entry is fixed.
    roundingon = 1;
    enable({kInchSpin, kInchEdit, kInchLabel}, false);
    roundingindex = 3;  // "1/20"
  } else {
    enable({kRoundOn}, true);
    if (roundingon != 0) enable({kInchSpin, kInchEdit, kInchLabel}, false);
    roundingindex = 2;  // "1/16"
  }
  enable({kRounding}, false);
  // Puts the forced switch and entry into the controls. Without this the next takecontrols, the
  // one in onok included, would read the old choice back.
  setcontrols();
}

void CDimFormatOvrrdDlg::onok() {
  takecontrols();
  if (record_ != nullptr) {
    record_->unittype = static_cast<int16_t>(unitindex < 0 ? 0 : unitindex);
    record_->format = FormatLetterOf(formatindex);
    record_->inchdec = DecimalsOf(getdlgitemtext(kInchEdit));
    record_->mmdec = DecimalsOf(getdlgitemtext(kMmEdit));
    record_->trailzeros = static_cast<uint8_t>(trailingzeros);
    // Box on with entry 2 stores 16; box off, or no entry selected, stores 0.
    record_->rounding = roundingon != 0 && roundingindex >= 0 ? RoundingOfIndex(roundingindex) : 0;
  }
  qb::desk::Dialog::onok();
}

intptr_t CDimFormatOvrrdDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgNotify && lparam != 0) {
    const auto* n = reinterpret_cast<const qb::desk::UpDownNotice*>(lparam);
    // Each spin steps the whole number of its decimals field, 0 to 6.
    if (n->code == qb::desk::kNotifyUpDownDeltaPos && (n->id == kMmSpin || n->id == kInchSpin)) {
      StepDecimals(n->id, n->delta);
      // StepDecimals has already set the spin's position. In the Windows up-down protocol a
      // non-zero answer keeps the control from moving by itself as well.
      return 1;
    }
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    const uint32_t code = static_cast<uint32_t>(wparam >> 16);
    if (id == kOverride && code == 0) {
      OverrideToggled();
      return 0;
    }
    if (id == kUnits && code == qb::kNotifyComboSelChange) {
      // The argument unitindex is evaluated before the called method runs its own takecontrols, so
      // the new selection must be read here first.
      takecontrols();
      EnableMillimetreControls(unitindex);
      EnableInchControls(unitindex);
      return 0;
    }
    if ((id == kRoundOn || (id >= kRadio0 && id <= kRadio0 + 3)) && code == 0) {
      takecontrols();
      EnableFormatControls(formatindex);
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void RunDimensionFormatDialog(CKMView* view) {
  if (view == nullptr || view->GetZView() == nullptr) return;
  // A scale within 0.005 of 1 counts as metric and any other as inches, which settles what unit
  // type 0 means in the dialog.
  const bool metric = std::fabs(view->GetUnitScale() - 1.0f) <= 0.005f;
  zdimformat record{};
  // The struct crosses to the core as raw bytes, so its packed layout is part of this call.
  const int on = igetplotdimformat(view->GetZView(), reinterpret_cast<uint8_t*>(&record));
  const int consistent = igetroundovdims(view->GetZDoc());
  CCadApp* app = GetCadApp();
  CDimFormatOvrrdDlg dialog(on, &record, metric, consistent, app != nullptr && app->IsTwentieths() != 0);
  if (dialog.domodal(view) != qb::kAnswerOk) return;
  isetplotdimformat(view->GetZView(), dialog.overrideon, reinterpret_cast<const uint8_t*>(&record));
  isetroundovdims(view->GetZDoc(), dialog.consistent);
  clearmsg();
  if (CKMDoc* doc = view->GetDocument()) doc->updateallviews(nullptr);
}
