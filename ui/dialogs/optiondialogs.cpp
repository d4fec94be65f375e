/*
 * Runs two option dialogs, one for units and number format and one for snapping. In both,
 * oninitdialog reads the stored settings into the dialog's own group and shows them, oncommand
 * keeps dependent controls in step, and onok reads the controls back, writes the group out and
 * closes with kAnswerOk. The unit dialog holds the settings of one unit at a time in its fields,
 * and SwitchUnit parks them in the group before it brings up those of the other. The snap dialog
 * evaluates the typed lengths and angles before it changes its group, then passes the result to
 * the application's drawing flags and snap record.
 */
#include "ui/dialogs/optiondialogs.h"

#include <cmath>
#include <string>

#include "app/companions.h"
#include "app/designsettings.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "core/lang/message.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr uint32_t kInch = 1081, kMillimetre = 1082, kPlaces0 = 1076, kZeros = 2456, kBaseList = 2460;
// The format radios by choice: decimal, fraction, the hidden small
// fraction, and the one in front of the base list.
constexpr uint32_t kFormatRadios[4] = {2642, 2643, 2645, 2644};

// Three radios show the decimal places, so a stored -1 becomes 0 and a stored 5 becomes 2; a value
// outside 0 to 2 would leave them all unchecked.
int clampplaces(int places) { return places < 0 ? 0 : places > 2 ? 2 : places; }

// The result is null when the control is not a combo box, so callers test it before use.
qb::desk::ComboBox* combo(qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(d->getdlgitem(id));
}

}  // namespace

// ---------------------------------------------------------------- units

COptUnitFormDlg::COptUnitFormDlg(qb::desk::Window* parent) : qb::desk::Dialog(172), parent_(parent) {}

// Fills only the fields; the controls follow when showcontrols runs. The stored format and zeros
// flag are packed into a format code and unpacked again, the same round trip onok makes, so the
// fields hold what that code can carry.
void COptUnitFormDlg::loadunit(int which) {
  const char* in = which == 0 ? "In" : "MM";
  places = clampplaces(group_.GetInt(std::string("DecimalPlaces") + in));
  const int32_t code = EncodeUnitFormat(group_.GetInt(std::string("Fractions") + in),
                                        group_.GetBool(std::string("UseTrailingZeros") + in), 'D');
  int32_t fractions = 0;
  DecodeUnitFormat(code, &fractions, &zeros);
  // A stored small fraction shows as fraction: no control chooses it.
  format = fractions == 2 ? 1 : fractions;
}

// Changes the group alone; the settings are written out by WriteAppSettings in onok.
void COptUnitFormDlg::storeunit(int which) {
  const char* in = which == 0 ? "In" : "MM";
  group_.SetNumber(std::string("DecimalPlaces") + in, places);
  group_.SetNumber(std::string("Fractions") + in, format);
  group_.SetNumber(std::string("UseTrailingZeros") + in, zeros ? 1 : 0);
}

void COptUnitFormDlg::showcontrols() {
  checkdlgbutton(kInch, unit == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kMillimetre, unit == 1 ? qb::kChecked : qb::kUnchecked);
  for (int k = 0; k < 3; ++k)
    checkdlgbutton(kPlaces0 + static_cast<uint32_t>(k), places == k ? qb::kChecked : qb::kUnchecked);
  // The loop index is the format number, so the order of kFormatRadios matters: format 3 checks
  // 2644, not 2645.
  for (int k = 0; k < 4; ++k) checkdlgbutton(kFormatRadios[k], format == k ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kZeros, zeros ? qb::kChecked : qb::kUnchecked);
  if (qb::desk::ComboBox* c = combo(this, kBaseList)) c->setcursel(base);
}

// A radio set with nothing checked leaves places or format at its former value. The unit field is
// overwritten as well, so a caller that still needs the old unit must save it first.
void COptUnitFormDlg::readcontrols() {
  unit = isdlgbuttonchecked(kMillimetre) == qb::kChecked ? 1 : 0;
  for (int k = 0; k < 3; ++k)
    if (isdlgbuttonchecked(kPlaces0 + static_cast<uint32_t>(k)) == qb::kChecked) places = k;
  for (int k = 0; k < 4; ++k)
    if (isdlgbuttonchecked(kFormatRadios[k]) == qb::kChecked) format = k;
  zeros = isdlgbuttonchecked(kZeros) == qb::kChecked;
  // A list without a selection counts as sixteenths.
  if (qb::desk::ComboBox* c = combo(this, kBaseList)) base = c->getcursel() < 0 ? 0 : c->getcursel();
}

bool COptUnitFormDlg::oninitdialog() {
  group_.ReadAppSettings();
  unit = IsInchFactor(group_.GetFloat("Units")) ? 0 : 1;
  // The unit must be known by now, because it decides whether the value names end in In or MM.
  loadunit(unit);
  // The base is one setting for both units, which is why SwitchUnit does not reload it.
  base = group_.GetInt("UseTwentieths") != 0 ? 1 : 0;
  if (qb::desk::ComboBox* c = combo(this, kBaseList)) {
    c->resetcontent();
    c->addstring("十六分之一");
    c->addstring("二十分之一");
  }
  // The small fraction is kept for stored settings only.
  if (qb::desk::Window* w = getdlgitem(kFormatRadios[2])) {
    w->showwindow(qb::kShowHide);
    w->enablewindow(false);
  }
  // Comes after the base list is filled, since setcursel needs its entries.
  showcontrols();
  return true;
}

void COptUnitFormDlg::SwitchUnit(int newunit) {
  // The radios may already show the new unit when readcontrols runs, and it sets unit from them.
  // Without this copy, a change from inch to millimetre would store the inch settings under the MM
  // names.
  const int was = unit;
  readcontrols();
  storeunit(was);
  unit = newunit;
  group_.SetNumber("Units", newunit == 1 ? 1.0 : 25.4);
  loadunit(newunit);
  showcontrols();
}

bool COptUnitFormDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  if ((id == kInch || id == kMillimetre) && code == qb::kNotifyButtonClicked) {
    const int now = id == kMillimetre ? 1 : 0;
    // A click on the unit already in force is consumed without storing or reloading anything.
    if (now != unit) SwitchUnit(now);
    return true;
  }
  if (id == kBaseList && code == qb::kNotifyComboSelChange) {
    // Choosing a base also selects format 3; the format field itself follows at the next
    // readcontrols.
    for (int k = 0; k < 4; ++k) checkdlgbutton(kFormatRadios[k], k == 3 ? qb::kChecked : qb::kUnchecked);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void COptUnitFormDlg::onok() {
  readcontrols();
  unitfactor = unit == 1 ? 1.0f : 25.4f;
  formatcode = EncodeUnitFormat(format, zeros, 'D');
  decimalplaces = places;
  int32_t fractions = 0;
  bool z = false;
  DecodeUnitFormat(formatcode, &fractions, &z);
  group_.SetNumber("Units", unitfactor);
  // Only the chosen unit is stored here. The other one's settings are in the group already, as
  // read at the start or as SwitchUnit left them.
  const char* in = unit == 0 ? "In" : "MM";
  group_.SetNumber(std::string("DecimalPlaces") + in, places);
  group_.SetNumber(std::string("Fractions") + in, fractions == 2 ? 1 : fractions);
  group_.SetNumber(std::string("UseTrailingZeros") + in, z ? 1 : 0);
  group_.SetNumber("UseTwentieths", base == 1 ? 1 : 0);
  group_.WriteAppSettings();
  Usage::Recorder::Instance().AddRecord("UNITSWITCH", std::fabs(unitfactor - 1.0f) < 0.005f ? "mm" : "inch");
  enddialog(qb::kAnswerOk);
}

// ---------------------------------------------------------------- snapping

namespace {

struct snapcheck {
  uint32_t id;
  const char* value;
};
// Each row ties a check box to the group value it shows. oninitdialog and onok both walk the
// table, so a new row is loaded and saved without further code, but its visibility in design and
// 3D views is set separately in oninitdialog.
const snapcheck kSnapChecks[] = {
    {1092, "UseSnap"},       {2640, "AngleRefAllAxes"}, {1055, "SnapEndPoint"},  {6135, "SnapMiddlePoint"},
    {2458, "AutoExtend"},    {1192, "SnapIntersect"},   {1196, "SnapFreeCoord"}, {1197, "SnapAnnPos"},
    {3491, "FreeHandGeom"},  {3492, "FreeHandAnno"},    {2456, "SnapToSolids"},  {2457, "SnapToCartons"},
};
// Control ids count within one dialog only: 1082 is the tolerance field here and the millimetre
// radio in the units dialog.
constexpr uint32_t kTolerance = 1082, kUseSnap = 1092, kAlign = 6180;
constexpr uint32_t kLengthMain = 1046, kLengthZoom = 1047, kAngleMain = 1049, kAngleZoom = 1050;

}  // namespace

// A factor of zero or less becomes 1, which keeps the divisions in oninitdialog valid and makes
// the dialog work in millimetres.
CSnapOptsDlg::CSnapOptsDlg(float unitfactor, bool view3d, qb::desk::Window* parent)
    : qb::desk::Dialog(232), parent_(parent), unitfactor_(unitfactor > 0 ? unitfactor : 1.0f), view3d_(view3d) {}

// Only the four length and angle lists follow the snap box; the tolerance and the other check
// boxes are left as they are.
void CSnapOptsDlg::enablelists() {
  const bool on = isdlgbuttonchecked(kUseSnap) == qb::kChecked;
  for (uint32_t id : {kLengthMain, kLengthZoom, kAngleMain, kAngleZoom})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

bool CSnapOptsDlg::oninitdialog() {
  group_.ReadAppSettings();
  const bool inch = Inch();
  const char* unitname = inch ? "英寸" : "毫米";
  for (uint32_t id : {kLengthMain, kLengthZoom})
    if (qb::desk::ComboBox* c = combo(this, id)) {
      c->resetcontent();
      if (inch) {
        for (const char* t : {"1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "0"}) c->addstring(t);
      } else {
        for (const char* t : {"10", "5", "2", "1", "1/2", "1/4", "0"}) c->addstring(t);
      }
    }
  for (uint32_t id : {kAngleMain, kAngleZoom})
    if (qb::desk::ComboBox* c = combo(this, id)) {
      c->resetcontent();
      for (const char* t : {"15", "5", "1", "0"}) c->addstring(t);
    }
  setdlgitemtext(1222, unitname);
  setdlgitemtext(1224, unitname);
  setdlgitemtext(1223, "度数");
  setdlgitemtext(1225, "度数");
  const char* suffix = inch ? "Inch" : "MM";
  // Lengths are stored in millimetres and divided by the factor for display: at 25.4 a stored 12.7
  // shows as half an inch. Angles have no unit factor.
  setdlgitemtext(kLengthMain, FormatLengthForUnits(group_.GetFloat(std::string("LengthMain") + suffix) / unitfactor_, -1));
  setdlgitemtext(kLengthZoom, FormatLengthForUnits(group_.GetFloat(std::string("LengthZoom") + suffix) / unitfactor_, -1));
  setdlgitemtext(kAngleMain, FormatLengthForUnits(group_.GetFloat("AngleMain"), -1));
  setdlgitemtext(kAngleZoom, FormatLengthForUnits(group_.GetFloat("AngleZoom"), -1));
  setdlgitemtext(kTolerance, std::to_string(group_.GetInt("SnapTolerance")));
  for (const snapcheck& c : kSnapChecks) checkdlgbutton(c.id, group_.GetBool(c.value) ? qb::kChecked : qb::kUnchecked);
  // In a 3D view the box is unchecked whatever is stored, and onok then skips AutoHorizVert so
  // that the design view's choice survives.
  checkdlgbutton(kAlign, !view3d_ && group_.GetBool("AutoHorizVert") ? qb::kChecked : qb::kUnchecked);
  // A 3D view snaps to solids and cartons; a design view to the drawing.
  for (uint32_t id : {6072u, 6074u, 1055u, 1197u, 6135u, 2458u, 1192u, 1196u, 3491u, 3492u})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(view3d_ ? qb::kShowHide : qb::kShowNormal);
  for (uint32_t id : {2456u, 2457u})
    if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(view3d_ ? qb::kShowNormal : qb::kShowHide);
  // Reads the snap box, so it has to follow the loop that checks the boxes.
  enablelists();
  if (qb::desk::Window* w = getdlgitem(kAlign)) w->enablewindow(!view3d_);
  return true;
}

bool CSnapOptsDlg::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (id == kUseSnap && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    enablelists();
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void CSnapOptsDlg::onok() {
  const char* suffix = Inch() ? "Inch" : "MM";
  struct entry {
    uint32_t id;
    std::string value;
    bool length;
  };
  const entry entries[4] = {{kLengthMain, std::string("LengthMain") + suffix, true},
                            {kLengthZoom, std::string("LengthZoom") + suffix, true},
                            {kAngleMain, "AngleMain", false},
                            {kAngleZoom, "AngleZoom", false}};
  float values[4] = {};
  // All four entries are evaluated before one is stored, so a bad entry leaves the group unchanged
  // and the dialog open with the focus on that field. In inches, an entry of 1/4 becomes 0.25 *
  // 25.4 = 6.35.
  for (int k = 0; k < 4; ++k) {
    int failed = 0;
    const float v = EvalRealExpr(nullptr, nullptr, getdlgitemtext(entries[k].id), &failed);
    if (failed != 0) {
      clearmsg();
      ShowAppMessageBox(std::string(qb::res::string(21654)), qb::kBoxOk | qb::kBoxIconInformation, handle());
      if (qb::desk::Window* w = getdlgitem(entries[k].id)) w->setfocus();
      return;
    }
    values[k] = entries[k].length ? v * unitfactor_ : v;
  }
  // When stoi throws, on text without a leading number or on one too large for int, the tolerance
  // from the group stays in force.
  int tolerance = group_.GetInt("SnapTolerance");
  try {
    tolerance = std::stoi(getdlgitemtext(kTolerance));
  } catch (...) {
  }
  for (int k = 0; k < 4; ++k) group_.SetNumber(entries[k].value, values[k]);
  group_.SetNumber("SnapTolerance", tolerance);
  // Boxes hidden in this view are written too; they still carry the values oninitdialog gave them.
  for (const snapcheck& c : kSnapChecks) group_.SetNumber(c.value, isdlgbuttonchecked(c.id) == qb::kChecked ? 1 : 0);
  if (!view3d_) group_.SetNumber("AutoHorizVert", isdlgbuttonchecked(kAlign) == qb::kChecked ? 1 : 0);
  if (CKMApp* app = GetKMApp()) {
    // The six snap bits are cleared first so that unchecked targets go off while the other drawing
    // flags stay. The new bits come from the group, so this must follow the SetNumber calls above.
    uint32_t flags = app->GetDrawingFlags() & ~(kDrawSnapFreeCoord | kDrawSnapIntersect | kDrawSnapEndPoint |
                                                kDrawSnapMiddlePoint | kDrawAutoExtend | kDrawSnapAnnPos);
    if (group_.GetBool("SnapFreeCoord")) flags |= kDrawSnapFreeCoord;
    if (group_.GetBool("SnapIntersect")) flags |= kDrawSnapIntersect;
    if (group_.GetBool("SnapEndPoint")) flags |= kDrawSnapEndPoint;
    if (group_.GetBool("SnapMiddlePoint")) flags |= kDrawSnapMiddlePoint;
    if (group_.GetBool("AutoExtend")) flags |= kDrawAutoExtend;
    if (group_.GetBool("SnapAnnPos")) flags |= kDrawSnapAnnPos;
    app->SetDrawingFlags(flags);
    if (!view3d_) app->SetAutoHorizVert(group_.GetBool("AutoHorizVert") ? 1 : 0);
    SnapGroupToRecord(group_, *app->GetSnapSettings());
  }
  group_.WriteAppSettings();
  enddialog(qb::kAnswerOk);
}
