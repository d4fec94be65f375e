/*
 * Turns a special rule row into panel fields and definition texts, and back again.
 * CreateSpecialRule picks a class by the row's "Type"; LoadFromRow then fills panel_ from the
 * numbers Len0 to Len8, and SaveToRow writes the entries back. A definition can be built from the
 * row alone or from the panel's present entries, and both ways must put the words in the same
 * order, because SetSpecialRuleFromDefinition finds each value by its word position. What a Len
 * slot means depends on the kind, so a changed slot or word has to change in loading, saving, both
 * text builders and that reader together. FindSpecialRule takes the row way, with no panel loaded.
 */
#include "ui/props/specialrules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "defaults/catalogue/specialrules.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/props/rulemfgpage.h"
#include "app/cadview.h"

// ---------------------------------------------------------------- panel state

const RulePanelControl& CRulePanelState::Get(uint32_t id) const {
  // Static because a reference is returned: an id the panel lacks yields this empty, unchecked,
  // hidden and disabled control, which outlives the call.
  static const RulePanelControl none{std::string(), false, false, false};
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second : none;
}

// An id the panel lacks is ignored here and in the three setters below, so shared code can name
// controls that only some kinds have.
void CRulePanelState::SetText(uint32_t id, const std::string& text) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.text = text;
}

void CRulePanelState::SetCheck(uint32_t id, bool on) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.checked = on;
}

void CRulePanelState::Show(uint32_t id, bool on) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.shown = on;
}

void CRulePanelState::Enable(uint32_t id, bool on) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.enabled = on;
}

// ---------------------------------------------------------------- base

namespace {

std::string F(float v) { return FormatValue(v, 'D', 3); }

// Strips blanks only, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// A stored number that is no number (a damaged row) counts as 0.
float sane(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// The row may be null: the name then stays unset and the len helpers read 0 and write nothing. The
// object keeps the view and row pointers without owning them, so both must outlive it.
CSpecialRuleBase::CSpecialRuleBase(CCadView* view, CSpecialRuleTableItem* row, int code, uint32_t panel)
    : code_(code), view_(view), row_(row), template_(panel) {
  if (row_ != nullptr) name_ = row_->GetLabel();
}

// Names the controls of several kinds at once; Show passes over those this panel did not add.
void CSpecialRuleBase::ShowPanel(bool show) {
  for (uint32_t id : {kRulePitch, kRuleWidth, kRuleAngle, kRuleOffset, kRuleLength, kRuleWsName, kRuleReverse,
                      kRuleGroup, kRuleLeft, kRuleRight, kRulePicture, kRuleNick, kRuleBase, kRuleRun, kRuleRun2,
                      kRuleWidth2, kRuleTopNotch, kRulePartialCut, kRuleBothSides})
    panel_.Show(id, show);
}

// The number of stored units in one unit of the panel. It is above 0 and finite whatever the view
// reports, with 1 as the fallback, so callers divide by it without a check and a sign survives the
// division.
float CSpecialRuleBase::GetUnitFactor() const {
  if (view_ == nullptr) return 1.0f;
  const float f = view_->GetUnitScale();
  return f > 0 && std::isfinite(f) ? f : 1.0f;
}

// Gives the text back unchanged when there is no view or it does not evaluate, so a half-typed
// entry is kept. With a factor of 25.4, a text worth 1 becomes "25.400000" when multiplying, and
// one worth 25.4 becomes "1.000000" when dividing; the blank that pads the latter to nine places
// is trimmed off.
std::string CSpecialRuleBase::ConvertPanelText(CCadView* view, const std::string& text, bool divide) {
  if (view == nullptr) return text;
  int failed = 0;
  const float v = view->EvaluateReal(text, &failed);
  if (failed != 0) return text;
  float f = view->GetUnitScale();
  if (!(f > 0) || !std::isfinite(f)) f = 1.0f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.6f", static_cast<double>(divide ? v / f : v * f));
  return trimmed(buf);
}

// Entries may be expressions, so the view evaluates them; without a view the plain evaluator does.
// A failed or non-finite result comes back as 0, which looks like an entered 0: a caller that must
// tell them apart passes failed.
float CSpecialRuleBase::value(uint32_t id, int* failed) const {
  int f = 0;
  const std::string text = panel_.Text(id);
  const float v = view_ != nullptr ? view_->EvaluateReal(text, &f) : EvalRealExpr(nullptr, nullptr, text, &f);
  if (failed != nullptr) *failed = f;
  return f == 0 && std::isfinite(v) ? v : 0.0f;
}

// A control the panel does not have counts as good, which lets one Validate loop list the ids of
// several kinds.
bool CSpecialRuleBase::evaluates(uint32_t id) const {
  if (!panel_.Has(id)) return true;
  int failed = 0;
  value(id, &failed);
  return failed == 0;
}

void CSpecialRuleBase::showvalue(uint32_t id, float v, int places) {
  panel_.SetText(id, FormatValue(sane(v), 'D', places));
}

// No row, or a stored value that is not finite, reads as 0, so the sums and texts built on it stay
// finite.
float CSpecialRuleBase::len(int k) const {
  return row_ != nullptr ? sane(row_->GetFloat("Len" + std::to_string(k))) : 0.0f;
}

// Does nothing without a row. The value is expected in stored units: callers have already
// multiplied by the unit factor where the field needs it.
void CSpecialRuleBase::setlen(int k, float v) {
  if (row_ != nullptr) row_->SetNumber("Len" + std::to_string(k), static_cast<double>(sane(v)));
}

// ---------------------------------------------------------------- perforation style

CSpecialPerfRule::CSpecialPerfRule(CCadView* view, CSpecialRuleTableItem* row, int code)
    : CSpecialRuleBase(view, row, code, 796) {
  for (uint32_t id : {5039u, 5040u, 5041u, 5042u, kPerfCut, kPerfGap, kPerfLand, kPerfEndNick, kPerfStartCut, kPerfBoth,
                      kPerfStart, kPerfEnd, kPerfEnds, kRulePicture})
    panel_.Add(id);
}

// The fourth word of the first text. It carries its own blanks, so the panel builder joins it
// without adding any; the row builder adds more, which does no harm to a reader that skips runs of
// blanks.
std::string CSpecialPerfRule::nickcode() const {
  switch (code_) {
    case 4: case 5: case 6: case 253: return " 2 ";
    case 254: case 255: return " 223 ";
    case 256: return " 8 ";
    default: return " 0 ";
  }
}

void CSpecialPerfRule::LoadFromRow(CSpecialRuleTableItem* row, int side) {
  if (row != nullptr) row_ = row;
  side_ = side;
  const float f = GetUnitFactor();
  showvalue(kPerfCut, len(2) / f);
  showvalue(kPerfGap, len(0) / f);
  showvalue(kPerfLand, std::fabs(len(1)) / f);
  showvalue(kPerfEndNick, std::fabs(len(3)) / f);
  panel_.SetCheck(kPerfStartCut, len(1) < 0);
  const int land = row_ != nullptr ? row_->GetInt("LandOption") : 0;
  // All four radios are cleared first so that exactly one ends up checked. A "LandOption" other
  // than 1, 2 or 3 falls to kPerfBoth, which is option 0.
  for (uint32_t id : {kPerfBoth, kPerfStart, kPerfEnd, kPerfEnds}) panel_.SetCheck(id, false);
  panel_.SetCheck(land == 1 ? kPerfStart : land == 2 ? kPerfEnd : land == 3 ? kPerfEnds : kPerfBoth, true);
  panel_.Show(kPerfEndNick, land == 3);
}

// Reads from the given row without making it the object's own. The texts stay in stored units,
// with no unit factor applied. The word order is Len2, Len0, Len1, the nick code, the land option
// and Len3, and Len1 keeps its sign.
void CSpecialPerfRule::BuildTextsFromRow(int, std::string* first, std::string* second, CSpecialRuleTableItem* row) {
  CSpecialRuleTableItem* r = row != nullptr ? row : row_;
  auto l = [&](int k) { return r != nullptr ? sane(r->GetFloat("Len" + std::to_string(k))) : 0.0f; };
  const int land = r != nullptr ? r->GetInt("LandOption") : 0;
  *first = F(l(2)) + " " + F(l(0)) + " " + F(l(1)) + " " + nickcode() + " " + std::to_string(land) + " " + F(l(3));
  second->clear();
}

void CSpecialPerfRule::SaveToRow(CSpecialRuleTableItem* row) {
  if (row != nullptr) row_ = row;
  if (row_ == nullptr) return;
  const float f = GetUnitFactor();
  setlen(2, value(kPerfCut) * f);
  setlen(0, value(kPerfGap) * f);
  const float land = value(kPerfLand) * f;
  setlen(1, panel_.Checked(kPerfStartCut) ? -land : land);
  setlen(3, value(kPerfEndNick) * f);
  // The last option needs no test: 3 is stored whenever the first three radios are off. The digit
  // in BuildTextsFromPanel is chosen the same way and must stay in step.
  const int option = panel_.Checked(kPerfBoth) ? 0 : panel_.Checked(kPerfStart) ? 1 : panel_.Checked(kPerfEnd) ? 2 : 3;
  row_->SetNumber("LandOption", option);
  panel_.Show(kPerfEndNick, option == 3);
}

// Works from the entries as they stand, saved or not. The minus sign is put in front of the land
// text as a character, so the land entry itself is meant to be unsigned.
void CSpecialPerfRule::BuildTextsFromPanel(std::string* first, std::string* second) {
  const char* digit = panel_.Checked(kPerfBoth) ? "0" : panel_.Checked(kPerfStart) ? "1" : panel_.Checked(kPerfEnd) ? "2" : "3";
  *first = C(kPerfCut) + " " + C(kPerfGap) + " " + (panel_.Checked(kPerfStartCut) ? "-" : "") + C(kPerfLand) +
           nickcode() + digit + " " + C(kPerfEndNick);
  second->clear();
}

// Stops at the first entry that does not evaluate and marks it for the focus; message stays 0,
// since no text of its own goes with it. The end nick is checked even while hidden, because its
// text still goes into the definition.
bool CSpecialPerfRule::Validate(uint32_t* message) {
  if (message != nullptr) *message = 0;
  for (uint32_t id : {kPerfCut, kPerfGap, kPerfLand, kPerfEndNick}) {
    if (!evaluates(id)) {
      panel_.SetFocus(id);
      return false;
    }
  }
  return true;
}

// The end nick is left out of the loop because showing the panel must not reveal it unless
// kPerfEnds is checked.
void CSpecialPerfRule::ShowPanel(bool show) {
  for (uint32_t id : {5039u, 5040u, 5041u, 5042u, kPerfCut, kPerfGap, kPerfLand, kPerfStartCut, kPerfBoth, kPerfStart,
                      kPerfEnd, kPerfEnds, kRulePicture})
    panel_.Show(id, show);
  panel_.Show(kPerfEndNick, show && panel_.Checked(kPerfEnds));
}

// Does by hand what a radio group does: checks the given one and clears the other three. Only the
// panel state changes; the row keeps its option until SaveToRow.
void CSpecialPerfRule::ChoosePlacement(uint32_t radio) {
  for (uint32_t id : {kPerfBoth, kPerfStart, kPerfEnd, kPerfEnds}) panel_.SetCheck(id, id == radio);
  panel_.Show(kPerfEndNick, panel_.Checked(kPerfEnds));
}

// ---------------------------------------------------------------- generic set

CSpecialRule::CSpecialRule(CCadView* view, CSpecialRuleTableItem* row, int code, uint32_t panel)
    : CSpecialRuleBase(view, row, code, panel) {}

// Called from the constructors of the derived classes, not from this one's: during a base
// constructor the virtual Has... questions would still get the base answers, and the wrong
// controls would be added. A subclass that changes an answer after attach has run gets no control
// for it.
void CSpecialRule::attach() {
  if (HasPitch()) panel_.Add(kRulePitch);
  if (HasWidth()) panel_.Add(kRuleWidth);
  if (HasAngle()) panel_.Add(kRuleAngle);
  if (HasOffset()) panel_.Add(kRuleOffset);
  if (HasLength()) panel_.Add(kRuleLength);
  if (HasWorkspaceName()) panel_.Add(kRuleWsName);
  if (HasReverseSide()) panel_.Add(kRuleReverse);
  if (HasDirection()) {
    panel_.Add(kRuleGroup);
    panel_.Add(kRuleLeft);
    panel_.Add(kRuleRight);
  }
  panel_.Add(kRulePicture);
}

// With direction radios the panel decides; without them the only record of the direction is the
// sign of the stored Len1.
bool CSpecialRule::negativewidth() const {
  if (panel_.Has(kRuleRight)) return panel_.Checked(kRuleRight);
  return len(1) < 0;
}

// The fixed pitch word of kinds without a pitch entry. A default of 1 prints as " 1.0000" in seven
// places and is trimmed to "1.0000".
std::string CSpecialRule::pitchtext() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%7.4f", static_cast<double>(GetDefaultPitch()));
  return trimmed(buf);
}

// Fields the kind lacks are left alone. Slot 2 serves both the angle and the length, so a kind
// that answered yes to both would show one number twice and keep only the length on saving.
void CSpecialRule::LoadFromRow(CSpecialRuleTableItem* row, int side) {
  if (row != nullptr) row_ = row;
  const float f = GetUnitFactor();
  if (HasPitch()) showvalue(kRulePitch, len(0) / f);
  side_ = side;
  if (panel_.Has(kRuleLeft)) {
    panel_.SetCheck(kRuleLeft, false);
    panel_.SetCheck(kRuleRight, false);
  }
  if (HasWidth()) {
    const float w = len(1) / f;
    // The width's sign is the direction, and the entry shows the bare size: at a factor of 25.4,
    // Len1 of -25.4 checks right and shows 1. A width of 0 checks right as well.
    if (panel_.Has(kRuleLeft)) panel_.SetCheck(w > 0 ? kRuleLeft : kRuleRight, true);
    showvalue(kRuleWidth, std::fabs(w));
  }
  if (HasAngle()) showvalue(kRuleAngle, len(2) / f);
  if (HasLength()) showvalue(kRuleLength, len(2) / f);
  if (HasOffset()) showvalue(kRuleOffset, len(3) / f);
  if (HasWorkspaceName()) panel_.SetText(kRuleWsName, row_ != nullptr ? row_->GetText("WsName") : "");
  if (HasReverseSide()) panel_.SetCheck(kRuleReverse, len(8) > 0);
}

// Mirrors LoadFromRow slot by slot. The angle is multiplied by the unit factor like a length,
// matching the division on loading; dropping one of the two would change the angle on every round
// trip with a factor other than 1.
void CSpecialRule::SaveToRow(CSpecialRuleTableItem* row) {
  if (row != nullptr) row_ = row;
  if (row_ == nullptr) return;
  const float f = GetUnitFactor();
  // A kind without a pitch entry still stores its default in Len0, unscaled, since it is no length
  // the user typed.
  setlen(0, HasPitch() ? value(kRulePitch) * f : GetDefaultPitch());
  const float s = panel_.Has(kRuleRight) && panel_.Checked(kRuleRight) ? -1.0f : 1.0f;
  if (HasWidth()) setlen(1, value(kRuleWidth) * f * s);
  if (HasAngle()) setlen(2, value(kRuleAngle) * f);
  if (HasOffset()) setlen(3, value(kRuleOffset) * f);
  if (HasLength()) setlen(2, value(kRuleLength) * f);
  if (HasReverseSide()) setlen(8, panel_.Checked(kRuleReverse) ? 1.0f : 0.0f);
  if (HasWorkspaceName()) row_->SetText("WsName", panel_.Text(kRuleWsName));
}

// Builds the texts from the given row in stored units. The words of the second text follow the
// order angle or length, offset, reverse side.
void CSpecialRule::BuildTextsFromRow(int, std::string* first, std::string* second, CSpecialRuleTableItem* row) {
  // len() reads through row_, so the given row is put there for the time of the call and the
  // object's own is restored at the end. An early return in between would leave the object tied to
  // the wrong row.
  CSpecialRuleTableItem* keep = row_;
  if (row != nullptr) row_ = row;
  *first = HasPitch() ? F(len(0)) : pitchtext();
  if (HasWidth()) *first += " " + F(len(1));
  second->clear();
  auto add = [&](const std::string& t) {
    if (!second->empty()) *second += " ";
    *second += t;
  };
  if (HasAngle()) add(F(len(2)));
  if (HasLength()) add(F(len(2)));
  if (HasOffset()) add(F(len(3)));
  if (HasReverseSide()) *second += len(8) > 0 ? " 1" : " 0";
  row_ = keep;
}

// Must give the same words in the same order as the row builder above. There the stored width
// brings its own sign; here the sign comes from negativewidth and is set before the unsigned
// entry.
void CSpecialRule::BuildTextsFromPanel(std::string* first, std::string* second) {
  *first = HasPitch() ? C(kRulePitch) : pitchtext();
  if (HasWidth()) {
    if (!first->empty()) *first += " ";
    *first += (negativewidth() ? "-" : "") + C(kRuleWidth);
  }
  second->clear();
  auto add = [&](const std::string& t) {
    if (!second->empty()) *second += " ";
    *second += t;
  };
  if (HasAngle()) add(C(kRuleAngle));
  if (HasLength()) add(C(kRuleLength));
  if (HasOffset()) add(C(kRuleOffset));
  if (HasReverseSide()) *second += panel_.Checked(kRuleReverse) ? " 1" : " 0";
}

// Runs through the entries of all generic kinds; those not on this panel pass. Subclasses with
// further entries call this first and then test their own.
bool CSpecialRule::Validate(uint32_t* message) {
  if (message != nullptr) *message = 0;
  for (uint32_t id : {kRulePitch, kRuleWidth, kRuleAngle, kRuleOffset, kRuleLength}) {
    if (!evaluates(id)) {
      panel_.SetFocus(id);
      return false;
    }
  }
  return true;
}

// ShowPanel switches the controls together, so the first of these the panel has answers for all of
// them. A panel with none of them counts as not shown.
bool CSpecialRule::IsPanelShown() const {
  for (uint32_t id : {kRulePitch, kRuleWidth, kRuleOffset, kRuleAngle, kRuleLength, kRuleWsName})
    if (panel_.Has(id)) return panel_.Get(id).shown;
  return false;
}

// ---------------------------------------------------------------- the kinds

namespace {

class CZipperRule : public CSpecialRule {
 public:
  // attach() can run here because this class's own answers for angle and offset already apply in
  // its constructor.
  CZipperRule(CCadView* v, CSpecialRuleTableItem* r, int c) : CSpecialRule(v, r, c, 802) {
    attach();
    for (uint32_t id : {5036u, 5037u, 5038u, 5040u, 5033u, kRuleNick, kRuleBase, kRuleRun, kRuleRun2, kRuleWidth2,
                        kRuleBothSides})
      panel_.Add(id);
  }
  bool HasAngle() const override { return true; }
  bool HasOffset() const override { return true; }
  // Does not use the generic loader, since the zipper gives slots other meanings: Len8 is the
  // second width here, while the generic set keeps the reverse side flag there.
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override {
    if (row != nullptr) row_ = row;
    const float f = GetUnitFactor();
    showvalue(kRulePitch, len(0) / f);
    side_ = side;
    panel_.SetCheck(kRuleLeft, false);
    panel_.SetCheck(kRuleRight, false);
    const float w = len(1) / f;
    panel_.SetCheck(w > 0 ? kRuleLeft : kRuleRight, true);
    showvalue(kRuleWidth, std::fabs(w));
    showvalue(kRuleAngle, len(2) / f);
    showvalue(kRuleNick, len(4) / f);
    showvalue(kRuleRun, len(6) / f);
    showvalue(kRuleBase, len(5) / f);
    showvalue(kRuleOffset, len(3) / f);
    showvalue(kRuleRun2, len(7) / f);
    showvalue(kRuleWidth2, len(8) / f);
  }
  // Stores the slots LoadFromRow reads, with the width's sign taken from the right radio. The
  // entries of the second side are stored too, whether or not they are enabled.
  void SaveToRow(CSpecialRuleTableItem* row) override {
    if (row != nullptr) row_ = row;
    if (row_ == nullptr) return;
    const float f = GetUnitFactor();
    const float s = panel_.Checked(kRuleRight) ? -1.0f : 1.0f;
    setlen(0, value(kRulePitch) * f);
    setlen(1, value(kRuleWidth) * f * s);
    setlen(2, value(kRuleAngle) * f);
    setlen(4, value(kRuleNick) * f);
    setlen(6, value(kRuleRun) * f);
    setlen(5, value(kRuleBase) * f);
    setlen(3, value(kRuleOffset) * f);
    setlen(7, value(kRuleRun2) * f);
    setlen(8, value(kRuleWidth2) * f);
  }
  // The second text does not follow the slot numbers: its seven words are Len2, Len4, Len6, Len5,
  // Len3, Len7 and Len8. The zipper case of SetSpecialRuleFromDefinition undoes exactly this
  // order.
  void BuildTextsFromRow(int, std::string* first, std::string* second, CSpecialRuleTableItem* row) override {
    CSpecialRuleTableItem* keep = row_;
    if (row != nullptr) row_ = row;
    *first = F(len(0)) + " " + F(len(1));
    *second = F(len(2)) + " " + F(len(4)) + " " + F(len(6)) + " " + F(len(5)) + " " + F(len(3)) + " " + F(len(7)) +
              " " + F(len(8));
    row_ = keep;
  }
  void BuildTextsFromPanel(std::string* first, std::string* second) override {
    *first = C(kRulePitch) + (negativewidth() ? " -" : " ") + C(kRuleWidth);
    *second = C(kRuleAngle) + " " + C(kRuleNick) + " " + C(kRuleRun) + " " + C(kRuleBase) + " " + C(kRuleOffset) +
              " " + C(kRuleRun2) + " " + C(kRuleWidth2);
  }
  // The generic check covers pitch, width, angle and offset; the loop adds the entries only the
  // zipper has.
  bool Validate(uint32_t* message) override {
    if (!CSpecialRule::Validate(message)) return false;
    for (uint32_t id : {kRuleNick, kRuleBase, kRuleRun, kRuleRun2, kRuleWidth2}) {
      if (!evaluates(id)) {
        panel_.SetFocus(id);
        return false;
      }
    }
    return true;
  }
};

class CWaveRule : public CSpecialRule {
 public:
  CWaveRule(CCadView* v, CSpecialRuleTableItem* r, int c) : CSpecialRule(v, r, c, 800) {
    attach();
    for (uint32_t id : {5038u, kRuleRun2, kRuleTopNotch, kRulePartialCut}) panel_.Add(id);
  }
  // Len2 holds the notch and, in its sign, the top notch; Len7 above 0 is the partial cut. At a
  // factor of 1, a stored -0.125 shows 0.125 with kRuleTopNotch checked.
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override {
    CSpecialRule::LoadFromRow(row, side);
    const float n = len(2) / GetUnitFactor();
    showvalue(kRuleRun2, std::fabs(n));
    panel_.SetCheck(kRuleTopNotch, n < 0);
    panel_.SetCheck(kRulePartialCut, len(7) > 0);
  }
  // The generic save runs first, and the wave's own slots are written over its result.
  void SaveToRow(CSpecialRuleTableItem* row) override {
    CSpecialRule::SaveToRow(row);
    if (row_ == nullptr) return;
    const float n = value(kRuleRun2) * GetUnitFactor();
    setlen(2, panel_.Checked(kRuleTopNotch) ? -n : n);
    // A wave has no values for Len3 to Len6; zeroing them clears what the row held before.
    for (int k = 3; k <= 6; ++k) setlen(k, 0);
    setlen(7, panel_.Checked(kRulePartialCut) ? 1.0f : 0.0f);
  }
  // The generic builder supplies the first text; its second text is then replaced as a whole.
  void BuildTextsFromRow(int i, std::string* first, std::string* second, CSpecialRuleTableItem* row) override {
    CSpecialRule::BuildTextsFromRow(i, first, second, row);
    CSpecialRuleTableItem* r = row != nullptr ? row : row_;
    // From the row alone: the stored notch carries its sign and the
    // partial cut is stored too, whatever the panel shows.
    const float n = r != nullptr ? sane(r->GetFloat("Len2")) : 0.0f;
    const bool partial = r != nullptr && sane(r->GetFloat("Len7")) > 0;
    *second = F(n) + (partial ? " 1" : " 0");
  }
  void BuildTextsFromPanel(std::string* first, std::string* second) override {
    CSpecialRule::BuildTextsFromPanel(first, second);
    *second = text(C(kRuleRun2));
  }
  bool Validate(uint32_t* message) override {
    if (!CSpecialRule::Validate(message)) return false;
    if (!evaluates(kRuleRun2)) {
      panel_.SetFocus(kRuleRun2);
      return false;
    }
    return true;
  }

 private:
  // The notch with its sign, then the partial cut flag: "0.125" with both boxes checked gives
  // "-0.125 1", which reads back as Len2 and Len7.
  std::string text(const std::string& notch) const {
    return (panel_.Checked(kRuleTopNotch) ? "-" : "") + notch + " " + (panel_.Checked(kRulePartialCut) ? "1" : "0");
  }
};

class CZigzagRule : public CSpecialRule {
 public:
  CZigzagRule(CCadView* v, CSpecialRuleTableItem* r, int c) : CSpecialRule(v, r, c, 801) {
    attach();
    for (uint32_t id : {5038u, kRuleRun2, kRuleTopNotch}) panel_.Add(id);
  }
  bool HasAngle() const override { return true; }
  // The generic loader has already shown the angle with its stored sign; it is shown again here
  // without one. Len3 is the notch, with the top notch in its sign.
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override {
    CSpecialRule::LoadFromRow(row, side);
    const float f = GetUnitFactor();
    showvalue(kRuleAngle, std::fabs(len(2) / f));
    showvalue(kRuleRun2, std::fabs(len(3) / f));
    panel_.SetCheck(kRuleTopNotch, len(3) / f < 0);
  }
  // The angle goes into Len2 through the generic save, so only the signed notch in Len3 is left to
  // write here.
  void SaveToRow(CSpecialRuleTableItem* row) override {
    CSpecialRule::SaveToRow(row);
    if (row_ == nullptr) return;
    const float n = value(kRuleRun2) * GetUnitFactor();
    setlen(3, panel_.Checked(kRuleTopNotch) ? -n : n);
  }
  void BuildTextsFromRow(int i, std::string* first, std::string* second, CSpecialRuleTableItem* row) override {
    CSpecialRule::BuildTextsFromRow(i, first, second, row);
    CSpecialRuleTableItem* r = row != nullptr ? row : row_;
    auto l = [&](const char* k) { return r != nullptr ? sane(r->GetFloat(k)) : 0.0f; };
    // The stored notch carries its sign.
    *second = F(l("Len2")) + " " + F(l("Len3"));
  }
  // The sign belongs to the second word, the notch: an angle text of "90" and a notch of "0.1"
  // with the top notch checked give "90 -0.1".
  void BuildTextsFromPanel(std::string* first, std::string* second) override {
    CSpecialRule::BuildTextsFromPanel(first, second);
    *second = C(kRuleAngle) + (panel_.Checked(kRuleTopNotch) ? " -" : " ") + C(kRuleRun2);
  }
  bool Validate(uint32_t* message) override {
    if (!CSpecialRule::Validate(message)) return false;
    if (!evaluates(kRuleRun2)) {
      panel_.SetFocus(kRuleRun2);
      return false;
    }
    return true;
  }
};

// The kinds of the generic set with nothing of their own but the fields.
class CPlainRule : public CSpecialRule {
 public:
  // Filled by position in CreateSpecialRule and in the subclasses, so a new or moved member
  // silently shifts the meaning of those lists.
  struct fields {
    bool pitch, width, angle, length, offset, ws, reverse, direction;
    float defaultpitch;
  };
  // f_ must be set before attach() runs, because the Has... answers read it. Subclasses need not
  // call attach() again.
  CPlainRule(CCadView* v, CSpecialRuleTableItem* r, int c, uint32_t panel, fields f)
      : CSpecialRule(v, r, c, panel), f_(f) {
    attach();
  }
  bool HasOffset() const override { return f_.offset; }
  bool HasLength() const override { return f_.length; }
  bool HasAngle() const override { return f_.angle; }
  bool HasPitch() const override { return f_.pitch; }
  bool HasWidth() const override { return f_.width; }
  bool HasWorkspaceName() const override { return f_.ws; }
  bool HasReverseSide() const override { return f_.reverse; }
  bool HasDirection() const override { return f_.direction; }
  float GetDefaultPitch() const override { return f_.defaultpitch; }

 protected:
  fields f_;
};

// V-notch and H-notch: the angle in degrees (5 when none is stored), its
// sign the direction; reboard bend: the compression factor.
class CAngleRule : public CPlainRule {
 public:
  CAngleRule(CCadView* v, CSpecialRuleTableItem* r, int c, bool reboard)
      : CPlainRule(v, r, c, reboard ? 29545 : 28050,
                   fields{false, false, true, false, false, false, true, !reboard, 1.0f}),
        reboard_(reboard) {}
  // The angle is read from Len3, not from the generic slot 2, and without the unit factor, as it
  // is no length. For the notches a stored 0 means nothing was stored and shows as 5.
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override {
    if (row != nullptr) row_ = row;
    side_ = side;
    if (reboard_) {
      showvalue(kRuleAngle, std::fabs(len(3)), 3);
    } else {
      showvalue(kRuleAngle, len(3) == 0 ? 5.0f : std::fabs(len(3)), 2);
      panel_.SetCheck(kRuleLeft, false);
      panel_.SetCheck(kRuleRight, false);
      for (uint32_t id : {kRuleLeft, kRuleRight, kRuleGroup}) panel_.Show(id, false);
    }
    panel_.SetCheck(kRuleReverse, len(8) > 0);
  }
  void SaveToRow(CSpecialRuleTableItem* row) override {
    if (row != nullptr) row_ = row;
    if (row_ == nullptr) return;
    setlen(0, GetDefaultPitch());
    const float a = value(kRuleAngle);
    // The generic angle field keeps the entry as a length too.
    setlen(2, a * GetUnitFactor());
    setlen(3, !reboard_ && panel_.Checked(kRuleRight) ? -a : a);
    setlen(8, panel_.Checked(kRuleReverse) ? 1.0f : 0.0f);
  }
  // The first text is fixed, a pitch of 1 and a width of 0, so that it has the two words other
  // kinds have. A notch with Len3 of 0 is written as 5, the same as the panel shows; a reboard
  // bend keeps its 0.
  void BuildTextsFromRow(int, std::string* first, std::string* second, CSpecialRuleTableItem* row) override {
    CSpecialRuleTableItem* r = row != nullptr ? row : row_;
    auto l = [&](const char* k) { return r != nullptr ? sane(r->GetFloat(k)) : 0.0f; };
    *first = "1.0000 " + F(0);
    float a = l("Len3");
    if (!reboard_ && a == 0) a = 5;
    *second = F(a) + " " + std::to_string(static_cast<int>(l("Len8")));
  }
  void BuildTextsFromPanel(std::string* first, std::string* second) override {
    *first = "1.0000 " + F(0);
    const std::string a = panel_.Text(kRuleAngle);
    *second = (!reboard_ && panel_.Checked(kRuleRight) ? "-" : "") + a + " " + (panel_.Checked(kRuleReverse) ? "1" : "0");
  }
  // Replaces the generic check because the value has a range as well. The two refusals differ: an
  // entry that does not evaluate leaves message at 0, one out of range sets it.
  bool Validate(uint32_t* message) override {
    if (message != nullptr) *message = 0;
    int failed = 0;
    const float v = value(kRuleAngle, &failed);
    if (failed != 0) {
      // Not a number: refused like any entry, with no range message.
      panel_.SetFocus(kRuleAngle);
      return false;
    }
    // Both ends are allowed: 5 and 60 pass for a notch, 4.9 does not. The small margin above 0.8
    // lets a factor through that float rounding has put just over the limit, such as 0.8000005,
    // while 0.81 is refused.
    const bool ok = reboard_ ? v >= 0.0f && v <= 0.8f + 1e-6f : v >= 5.0f && v <= 60.0f;
    if (!ok) {
      panel_.SetFocus(kRuleAngle);
      if (message != nullptr) *message = reboard_ ? 19461 : 19170;
    }
    return ok;
  }

 private:
  bool reboard_;
};

// Multi-perf, tear tape and edge band: a "0" or the width after the pitch,
// the colour after the rest.
class CExtraRule : public CPlainRule {
 public:
  enum kind { kMPerf, kTearTape, kEdgeBand };
  CExtraRule(CCadView* v, CSpecialRuleTableItem* r, int c, kind k)
      : CPlainRule(v, r, c, k == kMPerf ? 28051 : k == kTearTape ? 28052 : 28053,
                   k == kMPerf     ? fields{true, false, false, false, false, true, false, false, 1.0f}
                   : k == kTearTape ? fields{false, true, false, false, false, false, false, false, 1.0f}
                                    : fields{false, false, false, false, false, true, false, false, 1.0f}),
        kind_(k) {}
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override {
    if (row != nullptr) row_ = row;
    if (kind_ == kTearTape) showvalue(kRuleWidth, len(1) / GetUnitFactor());
    CPlainRule::LoadFromRow(nullptr, side);
  }
  void BuildTextsFromRow(int i, std::string* first, std::string* second, CSpecialRuleTableItem* row) override {
    CPlainRule::BuildTextsFromRow(i, first, second, row);
    finish(first, second, row);
  }
  void BuildTextsFromPanel(std::string* first, std::string* second) override {
    CPlainRule::BuildTextsFromPanel(first, second);
    finish(first, second, nullptr);
  }
  bool Validate(uint32_t* message) override { return CPlainRule::Validate(message); }

 private:
  // Runs after the generic builder and only appends. For multi-perf and edge band the "0" stands
  // where other kinds have the width, which keeps the first text at two words. The colour has no
  // entry on the panel, so it comes from the row even when the rest comes from the entries; a
  // fraction is cut off and no row gives 0.
  void finish(std::string* first, std::string* second, CSpecialRuleTableItem* row) {
    CSpecialRuleTableItem* r = row != nullptr ? row : row_;
    const int colour = r != nullptr ? static_cast<int>(sane(r->GetFloat("Len3"))) : 0;
    if (kind_ == kTearTape) {
      *first += " " + panel_.Text(kRuleWidth);
      *second += " " + std::to_string(colour);
    } else {
      *first += " 0";
      if (kind_ == kEdgeBand) *second += " " + std::to_string(colour);
    }
  }
  kind kind_;
};

// The kinds a row is made with are the ones a rule is made for.
bool knowncode(int t) { return t != 0 && SpecialRuleKindCode(t) == t; }

}  // namespace

// No row, or a type that is not a known kind, is treated as code 0 and gets the perforation
// object, as do the codes above 0; the result is therefore not null. The caller owns the object,
// but the row stays with its table.
std::unique_ptr<CSpecialRuleBase> CreateSpecialRule(CCadView* view, CSpecialRuleTableItem* row) {
  int code = row != nullptr ? row->GetInt("Type") : 0;
  if (!knowncode(code)) code = 0;
  using P = CPlainRule::fields;
  // The lists in braces follow the member order of CPlainRule::fields. For -4 they mean pitch,
  // width, length and direction, with a default pitch of 0 that goes unused because the kind has a
  // pitch entry.
  switch (code) {
    case -1: return std::make_unique<CZipperRule>(view, row, code);
    case -2: return std::make_unique<CWaveRule>(view, row, code);
    case -3: return std::make_unique<CZigzagRule>(view, row, code);
    case -4: return std::make_unique<CPlainRule>(view, row, code, 798, P{true, true, false, true, false, false, false, true, 0});
    case -5: return std::make_unique<CPlainRule>(view, row, code, 799, P{true, true, false, true, false, false, false, true, 0});
    case -6: return std::make_unique<CPlainRule>(view, row, code, 795, P{true, true, false, true, true, false, false, true, 0});
    case -7: return std::make_unique<CPlainRule>(view, row, code, 797, P{true, true, true, false, false, false, false, true, 0});
    case -8: return std::make_unique<CPlainRule>(view, row, code, 810, P{false, true, false, false, false, false, false, true, 1});
    case -9: case -10: return std::make_unique<CAngleRule>(view, row, code, false);
    case -11: return std::make_unique<CExtraRule>(view, row, code, CExtraRule::kMPerf);
    case -12: return std::make_unique<CExtraRule>(view, row, code, CExtraRule::kTearTape);
    case -13: return std::make_unique<CExtraRule>(view, row, code, CExtraRule::kEdgeBand);
    case -14: return std::make_unique<CAngleRule>(view, row, code, true);
    default: return std::make_unique<CSpecialPerfRule>(view, row, code);
  }
}

// Keeps what follows the last slash, backslash or colon: "jobs/ws/part1" gives "part1". A path
// ending in a separator gives an empty name.
std::string WorkspaceEntryName(const std::string& path) {
  const size_t at = path.find_last_of("/\\:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Acts on zippers only. Switching off disables the second side and puts 0 in its two entries;
// switching on brings back the row's Len7 and Len8. The row itself is not touched, so the stored
// values can return until SaveToRow overwrites them.
void SetZipperBothSides(CSpecialRuleBase* zipper, bool both) {
  if (zipper == nullptr || zipper->Code() != -1) return;
  CRulePanelState& p = zipper->Panel();
  p.SetCheck(kRuleBothSides, both);
  for (uint32_t id : {5040u, 5033u, kRuleRun2, kRuleWidth2}) p.Enable(id, both);
  CSpecialRuleTableItem* row = zipper->Row();
  const float f = zipper->GetUnitFactor();
  const float run2 = both && row != nullptr ? row->GetFloat("Len7") / f : 0.0f;
  const float width2 = both && row != nullptr ? row->GetFloat("Len8") / f : 0.0f;
  p.SetText(kRuleRun2, FormatValue(std::isfinite(run2) ? run2 : 0.0f, 'D', 3));
  p.SetText(kRuleWidth2, FormatValue(std::isfinite(width2) ? width2 : 0.0f, 'D', 3));
}

namespace {

// Searches depth first in table order; with duplicate labels the first row found wins. The pointer
// returned still belongs to the table.
CSpecialRuleTableItem* findrow(CDefaultContainer* table, const std::string& name) {
  if (table == nullptr) return nullptr;
  for (CDefault* d : table->Children()) {
    // The row test has to come before the container test: a row is itself a container, and would
    // otherwise be searched for nested rows instead of being compared.
    if (auto* row = dynamic_cast<CSpecialRuleTableItem*>(d)) {
      if (row->GetLabel() == name) return row;
    } else if (auto* nested = dynamic_cast<CDefaultContainer*>(d)) {
      if (CSpecialRuleTableItem* found = findrow(nested, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace

namespace {

// Walks the table in the same order as findrow and keeps duplicates, so a name listed twice still
// finds only its first row.
void collectnames(CDefaultContainer* table, std::vector<std::string>* out) {
  if (table == nullptr) return;
  for (CDefault* d : table->Children()) {
    if (auto* row = dynamic_cast<CSpecialRuleTableItem*>(d)) out->push_back(row->GetLabel());
    else if (auto* nested = dynamic_cast<CDefaultContainer*>(d)) collectnames(nested, out);
  }
}

}  // namespace

std::vector<std::string> SpecialRuleTableNames(CDefaultContainer* table) {
  std::vector<std::string> names;
  collectnames(table, &names);
  return names;
}

// out must not be null and is reset first, so a failed search leaves defaults rather than an
// earlier match. An empty name finds nothing, even if a row has an empty label. out->row points
// into the table and is valid only as long as that row exists.
bool FindSpecialRule(CDefaultContainer* table, const std::string& name, CKMView* view, SpecialRuleMatch* out) {
  *out = SpecialRuleMatch{};
  CSpecialRuleTableItem* row = name.empty() ? nullptr : findrow(table, name);
  if (row == nullptr) return false;
  out->row = row;
  out->kind = row->GetInt("Type");
  if (CDefaultContainer* rotary = row->At<CDefaultContainer>(0)) {
    out->pointage = rotary->GetInt("Pointage");
    out->subtype = rotary->GetInt("SubType");
  }
  out->wsname = row->GetText("WsName");
  // The kind's own texts, then the manufacturing fields as the rule's
  // manufacturing page gives them without a window.
  std::unique_ptr<CSpecialRuleBase> rule = CreateSpecialRule(view, row);
  // Has to come before InsertRepresentation: the builder assigns both texts outright and would
  // wipe out anything inserted earlier.
  rule->BuildTextsFromRow(0, &out->first, &out->second, row);
  CRuleManufacturingPage page(nullptr);
  page.SetProperties(view, row);
  page.InsertRepresentation(out->kind, &out->first, &out->second);
  page.GetManufacturingTexts(&out->manufacturing, &out->label, rule->GetUnitFactor());
  return true;
}

namespace {

// Word n (1-based) as a number; false when the text has no such word or
// it is no number.
bool numberword(const std::string& text, int n, float* out) {
  // Words are parted by runs of blanks, so doubled blanks do not shift the count: in "12.5  -3 7"
  // word 2 is -3. The loop has no bound of its own; it ends at word n or at the end of the text.
  size_t at = 0;
  for (int k = 1;; ++k) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) return false;
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (k == n) {
      const std::string word = text.substr(at, end - at);
      char* stop = nullptr;
      const float v = std::strtof(word.c_str(), &stop);
      // The whole word must be a number: "3mm" is refused although it starts with one. out is
      // written only on success.
      if (stop == word.c_str() || *stop != '\0' || !std::isfinite(v)) return false;
      *out = v;
      return true;
    }
    at = end;
  }
}

// A missing or unreadable word leaves the stored value as it was, and a null group is skipped, so
// callers need not test for either.
void setword(CDefaultContainer* group, const char* name, const std::string& text, int n) {
  float v = 0.0f;
  if (group != nullptr && numberword(text, n, &v)) group->SetNumber(name, static_cast<double>(v));
}

void setlenword(CSpecialRuleTableItem* row, int k, const std::string& text, int n) {
  setword(row, ("Len" + std::to_string(k)).c_str(), text, n);
}

}  // namespace

// Takes the definition apart by word position and stores the numbers as they stand, with no unit
// factor. Slots the kind does not use keep their old values.
void SetSpecialRuleFromDefinition(CSpecialRuleTableItem* row, const SpecialRuleDefinition& def) {
  if (row == nullptr) return;
  const int kind = def.kind;
  row->SetNumber("Type", kind);
  CDefaultContainer* rotary = row->At<CDefaultContainer>(0);
  CDefaultContainer* burn = row->At<CDefaultContainer>(1);
  // The representation sits after the second parameter text's start for
  // the kinds above 0 and between the first text's first two words below.
  const std::string& reptext = kind > 0 ? def.second : def.first;
  // Below 0 the first text reads pitch, representation type, width, slot. "10 1 2 3" thus gives
  // Len0 10, the burn group's "Type" 1, Len1 2 and "Slot" 3, which is why the cases below take the
  // width from word 3. Above 0 the two representation words open the second text and the first
  // keeps its own count.
  const int repword = kind > 0 ? 1 : 2;
  const int widthword = kind > 0 ? 2 : 4;
  if (kind != 0) {
    setword(burn, "Type", reptext, repword);
    setword(burn, "Slot", reptext, widthword);
  }
  const std::string& f = def.first;
  const std::string& s = def.second;
  switch (kind) {
    case -1:  // zipper
      setlenword(row, 0, f, 1);
      setlenword(row, 1, f, 3);
      // Pairs of slot and word, the reverse of the zipper's row builder: word 2 goes to Len4 and
      // word 5 to Len3.
      for (auto [k, n] : {std::pair{2, 1}, std::pair{4, 2}, std::pair{6, 3}, std::pair{5, 4}, std::pair{3, 5},
                          std::pair{7, 6}, std::pair{8, 7}})
        setlenword(row, k, s, n);
      break;
    case -2:  // wave: the notch, its sign the top notch, and the partial cut
      setlenword(row, 0, f, 1);
      setlenword(row, 1, f, 3);
      setlenword(row, 2, s, 1);
      setlenword(row, 7, s, 2);
      break;
    case -3:  // zigzag: the angle and the signed notch
      setlenword(row, 0, f, 1);
      setlenword(row, 1, f, 3);
      setlenword(row, 2, s, 1);
      setlenword(row, 3, s, 2);
      break;
    case -4: case -5: case -7:
      setlenword(row, 0, f, 1);
      setlenword(row, 1, f, 3);
      setlenword(row, 2, s, 1);
      break;
    case -6:
      setlenword(row, 0, f, 1);
      setlenword(row, 1, f, 3);
      setlenword(row, 2, s, 1);
      setlenword(row, 3, s, 2);
      break;
    case -8:
      setlenword(row, 1, f, 3);
      break;
    // These kinds keep the angle in Len3, as CAngleRule does; the generic Len2 is not set here.
    case -9: case -10: case -14:  // the angle and the reverse side
      setlenword(row, 3, s, 1);
      setlenword(row, 8, s, 2);
      break;
    case -11:
      setlenword(row, 0, f, 1);
      break;
    case -12:  // tear tape: the width, the colour
      setlenword(row, 1, f, 3);
      setlenword(row, 3, s, 1);
      break;
    case -13:  // edge band: the colour
      setlenword(row, 3, s, 1);
      break;
    default:
      // The first text as CSpecialPerfRule builds it. Word 4, the nick code, is passed over
      // because it follows from the kind. "5 2 -1 2 3 0.5" gives Len2 5, Len0 2, Len1 -1,
      // "LandOption" 3 and Len3 0.5. Kind 0 sets none of these.
      if (kind > 0) {
        setlenword(row, 2, f, 1);
        setlenword(row, 0, f, 2);
        setlenword(row, 1, f, 3);
        setword(row, "LandOption", f, 5);
        setlenword(row, 3, f, 6);
      }
      break;
  }
  // The same seven positions for all kinds. A shorter text fills only the fields it reaches, and a
  // row without the rotary group skips them all.
  const std::string& m = def.manufacturing;
  setword(rotary, "RuleHeight", m, 1);
  setword(rotary, "RuleCost", m, 2);
  setword(rotary, "Rotary", m, 3);
  setword(rotary, "WithTeeth", m, 4);
  setword(rotary, "NomToothSpacing", m, 5);
  setword(rotary, "ActToothSpacing", m, 6);
  setword(rotary, "CylinderDiameter", m, 7);
  // Unlike the numbers, the two texts are stored even when empty, so a definition without a label
  // or workspace name clears the old one.
  if (rotary != nullptr) rotary->SetText("RuleLabel", def.label);
  row->SetText("WsName", def.wsname);
}
