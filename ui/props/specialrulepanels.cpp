/*
 * Runs the panel of one special rule, keeping the window's controls and the rule object's panel
 * state in step. PushToControls copies the state into the controls and PullFromControls reads it
 * back. A change by the user arrives as a message or click, is sorted by the rule's code, and goes
 * through NotifyRuleChanged, which pulls the controls and asks the owner; a refusal loads the rule
 * again and pushes its values back. The pushing flag keeps texts set by the panel itself from
 * being taken for such changes. The rule isn't owned and has to outlive the panel.
 */
#include "ui/props/specialrulepanels.h"

#include <QColorDialog>
#include <QLineEdit>

#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/filerules.h"
#include "app/options.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/catalogue/startup.h"
#include "ui/common/files/filedlg.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"

namespace {

// Every control a panel may carry.
constexpr uint32_t kAll[] = {kRulePitch, kRuleWidth, kRuleAngle, kRuleOffset, kRuleLength, kRuleWsName, kRuleReverse,
                             kRuleGroup, kRuleLeft, kRuleRight, kRulePicture, kRuleNick, kRuleBase, kRuleRun,
                             kRuleRun2, kRuleWidth2, kRuleTopNotch, kRulePartialCut, kRuleBothSides, kPerfCut,
                             kPerfGap, kPerfLand, kPerfStartCut, kPerfBoth, kPerfStart, kPerfEnd, kPerfEnds,
                             5028, 5029, 5031, 5032, 5033, 5036, 5037, 5038, 5039, 5040, 5041, 5042, 7733};

// Tells which controls carry a check mark instead of a text. kRuleReverse is absent because it
// depends on the panel: it is a check mark except on template 796, and push and pull test for that
// themselves.
bool isbutton(uint32_t id) {
  switch (id) {
    case kRuleLeft: case kRuleRight: case kRuleTopNotch: case kRulePartialCut: case kRuleBothSides:
    case kPerfStartCut: case kPerfBoth: case kPerfStart: case kPerfEnd: case kPerfEnds:
      return true;
    default:
      return false;
  }
}

bool isperf(const CSpecialRuleBase* r) { return r->PanelTemplate() == 796; }

// The numeric entries of the panels (1513 is one only on the perforation-
// style panel, where it is the end nick length).
constexpr uint32_t kNumeric[] = {kRulePitch, kRuleWidth, kRuleAngle, kRuleOffset, kRuleLength, kRuleNick,
                                 kRuleBase,  kRuleRun,   kRuleRun2,  kRuleWidth2, kPerfCut,    kPerfGap,
                                 kPerfLand,  kPerfEndNick};

}  // namespace

// The rule picks the dialog template, and without a rule 796 is used. Either callback may be
// empty; the methods test them before calling.
CSpecialRuleCtrlDlg::CSpecialRuleCtrlDlg(CSpecialRuleBase* rule, ownerfn owner, std::function<void()> modified)
    : qb::desk::Dialog(rule != nullptr ? rule->PanelTemplate() : 796),
      rule_(rule),
      owner_(std::move(owner)),
      modified_(std::move(modified)) {}

bool CSpecialRuleCtrlDlg::Create(qb::desk::Window* parent) {
  if (!createmodeless(parent)) return false;
  const qb::winrect r = windowrect();
  movewindow(0, 0, r.right - r.left, r.bottom - r.top);
  showwindow(qb::kShowNormal);
  return true;
}

bool CSpecialRuleCtrlDlg::oninitdialog() {
  // For code -1 the second side counts as present when the row's "Len8" is above 0. This is
  // settled before the push below, which copies the enabled flags into the controls.
  if (rule_ != nullptr && rule_->Code() == -1 && rule_->Row() != nullptr) {
    bothsides_ = rule_->Row()->GetFloat("Len8") > 0;
    rule_->Panel().SetCheck(kRuleBothSides, bothsides_);
    enablesecondside();
  }
  // The value edits must be attached before the push, so that each edit and its keypad button are
  // shown and enabled together.
  attachvalueedits();
  if (const uint32_t picture = PictureId(); picture != 0 && picture_.subclassdlgitem(kRulePicture, this))
    picture_.setimage(picture);
  PushToControls();
  return true;
}

// Each template has its own picture; 0 means that there is none and leaves the picture control
// alone.
uint32_t CSpecialRuleCtrlDlg::PictureId() const {
  switch (rule_ != nullptr ? rule_->PanelTemplate() : 0) {
    case 795: return 787;
    case 796: return 788;
    case 797: return 789;
    case 798: return 790;
    case 799: return 791;
    case 800: return 792;
    case 801: return 793;
    case 802: return 794;
    case 810: return 809;
    case 28050: return 28049;
    case 29545: return 29544;
    default: return 0;
  }
}

void CSpecialRuleCtrlDlg::attachvalueedits() {
  if (rule_ == nullptr) return;
  for (uint32_t id : kNumeric) {
    // Skips edits already attached, so the method can be called again, and entries that this
    // rule's panel state doesn't have.
    if (edits_.count(id) != 0 || !rule_->Panel().Has(id)) continue;
    qb::desk::Window* w = getdlgitem(id);
    // The control must really be a line edit; an id that belongs to another kind of control on
    // this template is passed over.
    if (w == nullptr || qobject_cast<QLineEdit*>(w->widget()) == nullptr) continue;
    auto edit = std::make_unique<CValueEdit>();
    if (!edit->subclassdlgitem(id, this)) continue;
    // The object formats the texts itself (and reads them back as
    // expressions): the edit evaluates and reports, it does not reformat.
    edit->SetReformat(false);
    edit->SetDirty(0);
    // The entries and the keypad work in the view's document.
    edit->SetCadView(rule_->View());
    edit->AttachKeypadButton(this, 1, false);
    edits_[id] = std::move(edit);
  }
}

void CSpecialRuleCtrlDlg::SetEditFlag(int flag) {
  for (auto& [id, edit] : edits_)
    if (edit != nullptr) edit->SetDirty(flag);
}

// Null for a control without a value edit, in which case the callers work on the plain window.
CValueEdit* CSpecialRuleCtrlDlg::ValueEdit(uint32_t id) const {
  auto it = edits_.find(id);
  return it != edits_.end() ? it->second.get() : nullptr;
}

void CSpecialRuleCtrlDlg::PushToControls() {
  if (rule_ == nullptr) return;
  // The former value is put back at the end, so a push inside another push doesn't end the outer
  // one's protection early.
  const bool was = pushing_;
  pushing_ = true;
  const CRulePanelState& p = rule_->Panel();
  for (uint32_t id : kAll) {
    qb::desk::Window* w = getdlgitem(id);
    if (w == nullptr || !p.Has(id)) continue;
    const RulePanelControl& c = p.Get(id);
    // The same test stands in PullFromControls; if the two differed, a check mark would be written
    // as text or the other way round.
    if (isbutton(id) || (id == kRuleReverse && !isperf(rule_))) checkdlgbutton(id, c.checked ? qb::kChecked : qb::kUnchecked);
    else if (id != kRuleGroup && id != kRulePicture) w->settext(c.text);
    // The plain show and enable calls at the end of the loop are skipped for these, as they would
    // reach the edit but not its keypad button.
    if (CValueEdit* e = ValueEdit(id)) {
      // The edit and its keypad button together; what was put in is no
      // pending change.
      e->SetDirty(0);
      e->ShowWindow(c.shown ? qb::kShowNormal : qb::kShowHide);
      e->EnableWindow(c.enabled);
      continue;
    }
    w->showwindow(c.shown ? qb::kShowNormal : qb::kShowHide);
    w->enablewindow(c.enabled);
  }
  pushing_ = was;
}

// Reads check marks and texts back into the rule's state. Whether a control is shown or enabled
// isn't read, since the state is what decides that.
void CSpecialRuleCtrlDlg::PullFromControls() {
  if (rule_ == nullptr) return;
  CRulePanelState& p = rule_->Panel();
  for (uint32_t id : kAll) {
    qb::desk::Window* w = getdlgitem(id);
    if (w == nullptr || !p.Has(id) || id == kRuleGroup || id == kRulePicture) continue;
    if (isbutton(id) || (id == kRuleReverse && !isperf(rule_))) p.SetCheck(id, isdlgbuttonchecked(id) == qb::kChecked);
    else p.SetText(id, w->text());
  }
}

bool CSpecialRuleCtrlDlg::NotifyRuleChanged(int flag) {
  if (rule_ == nullptr || !owner_) return false;
  // The owner may look at the rule's state, so it has to match the controls before the call.
  PullFromControls();
  const bool ok = owner_(flag);
  // The window is checked after the owner has run, because there must be controls left to put the
  // restored values into.
  if (!ok && exists()) {
    rule_->LoadFromRow(nullptr, 0);
    PushToControls();
  }
  return ok;
}

bool CSpecialRuleCtrlDlg::ValidateEntries() {
  if (rule_ == nullptr) return true;
  PullFromControls();
  uint32_t message = 0;
  // The rule judges its own state, which was just filled from the controls. A refusal with message
  // 0 shows no box but still returns false.
  if (rule_->Validate(&message)) return true;
  if (message != 0) ShowAppMessageBoxById(message, qb::kBoxOk | qb::kBoxIconWarning, handle());
  // The state names the entry to go back to; it is selected so that it can be typed over.
  if (auto* edit = dynamic_cast<qb::desk::Edit*>(getdlgitem(rule_->Panel().Focus()))) {
    edit->setsel(0, -1);
    edit->setfocus();
  }
  return false;
}

// Sets the state and the control alike. If the state were left out, the next PushToControls would
// bring back the old enabling.
void CSpecialRuleCtrlDlg::enablesecondside() {
  if (rule_ == nullptr) return;
  for (uint32_t id : {5040u, 5033u, kRuleRun2, kRuleWidth2}) {
    rule_->Panel().Enable(id, bothsides_);
    if (CValueEdit* e = ValueEdit(id)) e->EnableWindow(bothsides_);
    else if (auto* w = getdlgitem(id)) w->enablewindow(bothsides_);
  }
}

void CSpecialRuleCtrlDlg::Clicked(uint32_t id) {
  if (rule_ == nullptr) return;
  const int code = rule_->Code();
  if (isperf(rule_)) {
    if (id == kPerfBoth || id == kPerfStart || id == kPerfEnd || id == kPerfEnds || id == kPerfStartCut) {
      NotifyRuleChanged(0);
      if (exists()) {
        // The end nick entry belongs to the choice kPerfEnds and is hidden for the others. State
        // and control are both set, so a later push keeps it so.
        const bool ends = isdlgbuttonchecked(kPerfEnds) == qb::kChecked;
        rule_->Panel().Show(kPerfEndNick, ends);
        if (auto* w = getdlgitem(kPerfEndNick)) w->showwindow(ends ? qb::kShowNormal : qb::kShowHide);
      }
    }
    return;
  }
  if (id == kRuleLeft || id == kRuleRight) {
    NotifyRuleChanged(0);
  } else if ((code == -2 && (id == kRuleTopNotch || id == kRulePartialCut)) || (code == -3 && id == kRuleTopNotch)) {
    NotifyRuleChanged(0);
  } else if ((code == -9 || code == -10 || code == -14) && (id == kRuleReverse || id == kRuleAngle)) {
    NotifyRuleChanged(0);
  } else if (code == -1 && id == kRuleBothSides) {
    bothsides_ = isdlgbuttonchecked(kRuleBothSides) == qb::kChecked;
    rule_->Panel().SetCheck(kRuleBothSides, bothsides_);
    enablesecondside();
    // The entries are pulled before the rule switches sides, so that typed values aren't lost, and
    // pushed afterwards to show what the switch changed.
    PullFromControls();
    SetZipperBothSides(rule_, bothsides_);
    PushToControls();
    if (owner_) owner_(1);
  } else if (id == 1004 && (code == -11 || code == -13)) {
    ChooseWorkspaceFile();
  } else if (id == 1198 && (code == -12 || code == -13) && rule_->Row() != nullptr) {
    // The colour is kept as a number in "Len3", red in the lowest byte, then green, then blue. Red
    // 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. At most 24 bits are used, which a
    // float holds exactly.
    const uint32_t initial = static_cast<uint32_t>(rule_->Row()->GetFloat("Len3"));
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start);
    // Cancelling the colour dialog gives an invalid colour, and the row keeps the one it has.
    if (!chosen.isValid()) return;
    const uint32_t ref = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
                         static_cast<uint32_t>(chosen.blue()) << 16;
    rule_->Row()->SetNumber("Len3", static_cast<double>(static_cast<float>(ref)));
    if (code == -13) NotifyRuleChanged(0);
  }
}

// Decides for a changed entry whether the owner is told 1 or 0; CSpecialRulePage turns this into
// its mainsizechanged argument. For code -2 a new width or pitch reports 1, another entry 0. Codes
// not listed report nothing.
void CSpecialRuleCtrlDlg::OptionChanged(uint32_t id) {
  if (rule_ == nullptr || !exists()) return;
  const int code = rule_->Code();
  // For the kinds that use this, a refused entry is shown to the user and the owner isn't told of
  // the change.
  auto validated = [&](int flag) {
    if (ValidateEntries()) NotifyRuleChanged(flag);
  };
  if (isperf(rule_)) {
    NotifyRuleChanged(id == kPerfCut || id == kPerfGap ? 1 : 0);
    return;
  }
  switch (code) {
    case -1:
      NotifyRuleChanged(id == kRuleWidth || id == kRuleWidth2 || id == kRuleBase || id == kRuleRun ||
                                id == kRuleRun2 || id == kRulePitch
                            ? 1
                            : 0);
      return;
    case -2: case -3: case -7: NotifyRuleChanged(id == kRuleWidth || id == kRulePitch ? 1 : 0); return;
    case -6: NotifyRuleChanged(id == kRuleWidth || id == kRulePitch || id == kRuleLength ? 1 : 0); return;
    case -4: case -5: case -8: NotifyRuleChanged(1); return;
    case -9: case -10: case -14: case -12: validated(1); return;
    case -11: case -13: validated(0); return;
    default: return;
  }
}

void CSpecialRuleCtrlDlg::ChooseWorkspaceFile() {
  if (rule_ == nullptr || !owner_) return;
  const std::string title(qb::res::string(26754));
  FileFilter filter;
  AddFileTypeFilter(filter, 16);
  AddAllFilesFilter(filter);
  // Without the options the choice goes on with their factory values.
  CStartupDatabaseOptions database;
  if (database.Load(kOptionSystemThenUser, true) != 0)
    if (CCadApp* app = GetCadApp(); app != nullptr)
      if (CMessageHandler* h = app->GetMessageHandler(true))
        h->ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  CFileDlg dialog(filter.codes, database.GetBool("DefResViewFileDlg") ? 1 : 0, true, std::string(), std::string(), std::string(),
                  qb::kFileMustExist | qb::kFilePathMustExist | qb::kFileHideReadOnly | qb::kFileOverwritePrompt,
                  false);
  dialog.Call().owner = handle();
  dialog.Call().title = title;
  dialog.Call().filter = filter.text;
  dialog.Call().filterindex = 1;
  // A cancelled dialog leaves the entry and the modified state alone.
  if (!dialog.DoModal() || dialog.Paths().empty()) return;
  const std::string name = WorkspaceEntryName(dialog.Paths().front());
  if (name.empty()) return;
  // The name goes into the control and the state together, so WorkspaceEditLeft later sees no
  // difference and doesn't report the same choice again.
  setdlgitemtext(kRuleWsName, name);
  rule_->Panel().SetText(kRuleWsName, name);
  if (modified_) modified_();
  NotifyRuleChanged(rule_->Code() == -11 ? 1 : 0);
}

void CSpecialRuleCtrlDlg::WorkspaceEditLeft() {
  if (rule_ == nullptr || !owner_) return;
  const std::string text = getdlgitemtext(kRuleWsName);
  // Leaving the edit counts as a change when the text differs from the state and isn't empty.
  // NotifyRuleChanged pulls the text into the state, so leaving again without typing stays silent.
  if (text == rule_->Panel().Text(kRuleWsName) || text.empty()) return;
  if (modified_) modified_();
  NotifyRuleChanged(rule_->Code() == -11 ? 1 : 0);
}

intptr_t CSpecialRuleCtrlDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // An option control's change, or a value edit's entry evaluated on Enter
  // or when it was left (the same message); what the object put into the
  // controls is no change of the user's.
  static_assert(WM_VALUEEDIT_CHANGED == kMsgOptionChanged);
  if (message == kMsgOptionChanged) {
    // The message is taken in either case, but during a push it isn't passed on; otherwise filling
    // the panel would report changes and start further pushes.
    if (!pushing_) OptionChanged(static_cast<uint32_t>(wparam));
    return 0;
  }
  if (message == qb::kMsgCommand) {
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
    // Clicks on the workspace name are kept out of here because they are handled by rule code
    // below, not by Clicked.
    if (code == qb::kNotifyButtonClicked && id != kRuleWsName) {
      Clicked(id);
      return 0;
    }
    if (id == kRuleWsName && code == qb::kNotifyButtonClicked) {
      if (rule_ != nullptr && (rule_->Code() == -11 || rule_->Code() == -13))
        NotifyRuleChanged(rule_->Code() == -11 ? 1 : 0);
      return 0;
    }
    // The name is judged when the edit loses the focus and not at each key, so a half typed name
    // isn't reported.
    if (id == kRuleWsName && code == qb::kNotifyEditKillFocus) {
      WorkspaceEditLeft();
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
