/*
 * Runs the choice of a parameter set, a die press and a printing press for a layout or design.
 * Mode 0 or below offers the three together, while 1, 2 and 3 offer just the set, the die press or
 * the printing press. oninitdialog fills and preselects the trees, hooks up their callbacks and
 * lets arrange reshape the window; onok then reads the check boxes, validates and applies. The
 * three usedesign flags are shared by these steps: a set flag means the design's own name is in
 * force, and picking another row clears it.
 */
#include "mfg/frontend/machinesdlg.h"

#include <QTreeWidget>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/msgboxes.h"
#include "core/lang/varstore.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "iface/docvars.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/formatting.h"

namespace {

constexpr uint32_t kParamGroup = 2863, kUseDesignSet = 2456, kParamTree = 2845, kMachineGroup = 2864,
                   kDieLabel = 2865, kUseDesignDie = 2457, kDieTree = 2846, kPrintLabel = 2866,
                   kUseDesignPrint = 2458, kPrintTree = 2847;

// Arguments 4 and 5 are the press choices 2 and 3 with rechecking, and 10 is the full choice taken
// from a design. The constructor notes these differences separately, because Mode() no longer
// shows them: 4 becomes mode 2 with the recheck on.
int workingmode(int argument) {
  switch (argument) {
    case 4: return 2;
    case 5: return 3;
    case 10: return 0;
    default: return argument;
  }
}

// The view's document comes first, then the layout's, then the one given. This is a free function
// because its result is needed for the base class, before the dialog's own members exist.
zdoc_tag* coreof(CKMView* view, CMfgDoc* mfgdoc, zdoc_tag* given) {
  if (view != nullptr && view->GetZDoc() != nullptr) return view->GetZDoc();
  if (mfgdoc != nullptr && mfgdoc->GetZDoc() != nullptr) return mfgdoc->GetZDoc();
  return given;
}

}  // namespace

CSelectMachinesDlg::CSelectMachinesDlg(CKMView* view, int mode, CMfgDoc* mfgdoc, zdoc_tag* coredoc,
                                       qb::desk::Window* parent)
    : Dialog(26183),
      CMachineSettings(coreof(view, mfgdoc, coredoc), workingmode(mode)),
      view_(view),
      mfgdoc_(mfgdoc),
      parent_(parent) {
  // A caller with only a view still gets its layout document; for a view of another kind the cast
  // gives null, and MarkModified then does nothing.
  if (mfgdoc_ == nullptr && view != nullptr) mfgdoc_ = dynamic_cast<CMfgDoc*>(view->GetDocument());
  SetRecheck(mode == 4 || mode == 5);
  fromdesign = mode == 10;
}

void CSelectMachinesDlg::MarkModified() {
  if (mfgdoc_ != nullptr) mfgdoc_->setmodified(true);
}

std::string CSelectMachinesDlg::FormatLength(float value) { return FormatLengthForUnits(value, -1); }

void CSelectMachinesDlg::ShowError(const std::string& text) {
  ShowAppMessageBox(text, qb::kBoxOk | qb::kBoxIconError, handle());
}

bool CSelectMachinesDlg::AskOkCancel(const std::string& text) {
  // The second button is the default, so a plain Enter means Cancel.
  return ShowAppMessageBox(text, qb::kBoxOkCancel | qb::kBoxDefButton2, handle()) == qb::kAnswerOk;
}

// The layout's own core view, else the application's.
zview_tag* CSelectMachinesDlg::CommandView() {
  // Once there is a layout document its answer is final; the application's view is asked only when
  // there is none.
  if (mfgdoc_ != nullptr) return mfgdoc_->GetCoreView();
  if (CKMApp* app = GetKMApp()) return app->GetCoreView();
  return nullptr;
}

std::string CSelectMachinesDlg::vartext(const char* name) {
  // The extra zeroed character keeps the text terminated, and without a document the result is
  // empty. Variables hold code page text, while the trees are searched in UTF-8.
  char buffer[kVarTextSize + 1] = {};
  if (CoreDoc() != nullptr) igetitextvar(CoreDoc(), name, buffer);
  return qb::toutf8(buffer);
}

void CSelectMachinesDlg::preselect(CShowSelectionTree& tree, bool byname, const char* variable) {
  // Does nothing unless the caller wants a choice by name and the document has the variable. The
  // focus moves only when a row was found.
  if (!byname || CoreDoc() == nullptr || icheckvarexists(CoreDoc(), variable) == 0) return;
  if (tree.SelectByName(vartext(variable)) && tree.Widget() != nullptr) tree.Widget()->setFocus();
}

void CSelectMachinesDlg::preselectparamset() {
  // The document's own set name counts when only the set is being chosen or the design's set is in
  // use; otherwise the startup defaults name the set.
  if (Mode() == 1 || usedesignset) {
    preselect(paramtree, true, "pset.name$");
    if (paramtree.Selected() != nullptr) OnParamSetChanged();
    return;
  }
  CStartupDesignDefaults startup(nullptr, "");
  // A failed load is reported but not fatal: with no entry found the name stays empty and the set
  // selection is cleared.
  if (startup.Load(kDefaultsSystemThenUser) != 0) ShowError(DefaultsErrorText());
  auto* sets = startup.At<CDefaultParameterSets>(2);
  const std::string name = sets != nullptr ? sets->GetText("Manufacturing") : std::string();
  if (name.empty()) {
    paramtree.ClearSelection();
  } else if (paramtree.SelectByName(name)) {
    if (paramtree.Widget() != nullptr) paramtree.Widget()->setFocus();
    // A set chosen for the user brings its presses along, as a set the user
    // picks does.
    OnParamSetChanged();
  }
}

void CSelectMachinesDlg::showflags() {
  checkdlgbutton(kUseDesignSet, usedesignset ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kUseDesignDie, usedesigndiepress ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kUseDesignPrint, usedesignprintpress ? qb::kChecked : qb::kUnchecked);
}

void CSelectMachinesDlg::readflags() {
  usedesignset = isdlgbuttonchecked(kUseDesignSet) == qb::kChecked;
  usedesigndiepress = isdlgbuttonchecked(kUseDesignDie) == qb::kChecked;
  usedesignprintpress = isdlgbuttonchecked(kUseDesignPrint) == qb::kChecked;
}

bool CSelectMachinesDlg::oninitdialog() {
  const int mode = Mode();
  zdoc_tag* doc = CoreDoc();
  // The design's names are copied before the trees are filled, because the preselection below
  // reads both the copied variables and the flags. A design with mfg.dprs.name$ "A" gives the
  // layout dprs.name$ "A" and sets usedesigndiepress; a missing or unreadable name leaves its flag
  // alone.
  if (fromdesign && Design() != nullptr && doc != nullptr) {
    const struct {
      const char* family;
      const char* source;
      const char* target;
      bool* flag;
    } names[] = {{"pset.", "mfg.pset.name$", "pset.name$", &usedesignset},
                 {"dprs.", "mfg.dprs.name$", "dprs.name$", &usedesigndiepress},
                 {"pprs.", "mfg.pprs.name$", "pprs.name$", &usedesignprintpress}};
    for (const auto& n : names) {
      char value[kVarTextSize + 1] = {};
      if (icheckvarexists(Design(), n.source) == 0 || igetitextvar(Design(), n.source, value) == 0) continue;
      // The family is defined before its member is set.
      idefinevariable(doc, n.family);
      isetitextvar(doc, n.target, value);
      *n.flag = true;
    }
  }
  paramtree.Attach(*this, kParamTree);
  dietree.Attach(*this, kDieTree);
  printtree.Attach(*this, kPrintTree);
  // Both press trees are filled before the parameter sets, since OnParamSetChanged selects the
  // set's presses in them and would find no rows otherwise.
  if (mode <= 0 || mode == 2) {
    if (!dietree.Fill(&diepresses)) ShowError(DefaultsErrorText());
    preselect(dietree, mode == 2 || usedesigndiepress, "dprs.name$");
  }
  if (mode <= 0 || mode == 3) {
    if (!printtree.Fill(&printpresses)) ShowError(DefaultsErrorText());
    preselect(printtree, mode == 3 || usedesignprintpress, "pprs.name$");
  }
  if (mode <= 0 || mode == 1) {
    if (!paramtree.Fill(&paramsets)) ShowError(DefaultsErrorText());
    // The set remembered from the last run is a choice like any other.
    OnParamSetChanged();
    preselectparamset();
  }
  // Remembered so that ValidateChoices does not demand a choice from an empty table.
  hasparamsets = paramtree.HasItems();
  hasdiepresses = dietree.HasItems();
  hasprintpresses = printtree.HasItems();
  // Drops a design flag once the user picks a row, and redraws the boxes only on a real change.
  // The callbacks using it are hooked up after the preselections above, so those cannot clear a
  // flag through them.
  const auto designflag = [this](bool* flag) {
    if (*flag) {
      *flag = false;
      showflags();
    }
  };
  // A set the user picks by mouse or keys replaces the design's.
  paramtree.onselect = [this, mode, designflag](bool) {
    designflag(&usedesignset);
    if (mode <= 0) OnParamSetChanged();
  };
  dietree.onselect = [this, designflag](bool) { designflag(&usedesigndiepress); };
  printtree.onselect = [this, designflag](bool) { designflag(&usedesignprintpress); };
  dietree.onclick = [this, designflag] { designflag(&usedesigndiepress); };
  printtree.onclick = [this, designflag] { designflag(&usedesignprintpress); };
  paramtree.onclick = [this, designflag] { designflag(&usedesignset); };
  arrange();
  // The titles of modes 1 to 3 are consecutive strings: mode 1 uses 23722, mode 3 uses 23724.
  if (mode == 1 || mode == 2 || mode == 3) settext(std::string(qb::res::string(23721 + static_cast<uint32_t>(mode))));
  showflags();
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) ok->setfocus();
  return false;
}

void CSelectMachinesDlg::arrange() {
  const int mode = Mode();
  const auto hide = [this](std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids)
      if (qb::desk::Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  };
  qb::desk::Window* group = getdlgitem(kParamGroup);
  qb::desk::Window* machines = getdlgitem(kMachineGroup);
  qb::desk::Window* first = getdlgitem(kParamTree);
  // Puts a press tree in the parameter tree's place and gives the group that press's label text.
  // The parameter tree is already hidden, but its rectangle still serves as the measure.
  // windowrect gives screen coordinates and movewindow on a child takes the dialog's, hence the
  // conversion here and below.
  const auto movetree = [&](uint32_t id, uint32_t label) {
    qb::desk::Window* tree = getdlgitem(id);
    qb::desk::Window* l = getdlgitem(label);
    if (group != nullptr && l != nullptr) group->settext(l->text());
    if (tree == nullptr || first == nullptr) return;
    const qb::winrect r = first->windowrect();
    const qb::winpoint p = screentoclient({r.left, r.top});
    tree->movewindow(p.x, p.y, r.right - r.left, r.bottom - r.top);
  };
  switch (mode) {
    case 1:
      hide({kMachineGroup, kDieLabel, kDieTree, kPrintLabel, kPrintTree});
      break;
    case 2:
      hide({kParamTree, kMachineGroup, kDieLabel, kPrintLabel, kPrintTree});
      movetree(kDieTree, kDieLabel);
      break;
    case 3:
      hide({kParamTree, kMachineGroup, kPrintLabel, kDieLabel, kDieTree});
      movetree(kPrintTree, kPrintLabel);
      break;
    default:
      // For a choice from a design the check boxes are shown, and one is enabled only if its name
      // was found there. The full dialog keeps its size, so this case returns before the
      // narrowing.
      if (fromdesign) {
        const struct {
          uint32_t id;
          bool on;
        } boxes[] = {{kUseDesignSet, usedesignset}, {kUseDesignDie, usedesigndiepress},
                     {kUseDesignPrint, usedesignprintpress}};
        for (const auto& b : boxes)
          if (qb::desk::Window* w = getdlgitem(b.id)) {
            w->showwindow(qb::kShowNormal);
            w->enablewindow(b.on);
          }
      }
      return;
  }
  // The single-choice modes lose the width of the machines group.
  if (machines == nullptr) return;
  const int32_t width = machines->windowrect().right - machines->windowrect().left;
  const qb::winrect frame = windowrect();
  movewindow(frame.left, frame.top, frame.right - frame.left - width, frame.bottom - frame.top);
  // The group reaches the OK button's new right edge; the tree grows with it.
  int32_t okright = 0;
  bool haveok = false;
  // Example: with a machines group 200 wide, an OK button at x 500 and 80 wide moves to 300, so
  // okright is 380.
  if (qb::desk::Window* ok = getdlgitem(qb::kAnswerOk)) {
    const qb::winrect r = ok->windowrect();
    const qb::winpoint p = screentoclient({r.left, r.top});
    ok->movewindow(p.x - width, p.y, r.right - r.left, r.bottom - r.top);
    okright = p.x - width + (r.right - r.left);
    haveok = true;
  }
  int32_t grown = 0;
  if (group != nullptr && haveok) {
    const qb::winrect r = group->windowrect();
    const qb::winpoint p = screentoclient({r.left, r.top});
    // Continuing that example, a group at x 10 and 250 wide must reach 380, so grown is 120 and
    // the group becomes 370 wide. The tree below gains the same 120, which keeps its margin inside
    // the group.
    grown = okright - p.x - (r.right - r.left);
    group->movewindow(p.x, p.y, okright - p.x, r.bottom - r.top);
  }
  qb::desk::Window* visible = mode == 1 ? first : getdlgitem(mode == 2 ? kDieTree : kPrintTree);
  if (visible != nullptr) {
    const qb::winrect r = visible->windowrect();
    const qb::winpoint p = screentoclient({r.left, r.top});
    visible->movewindow(p.x, p.y, r.right - r.left + grown, r.bottom - r.top);
  }
}

void CSelectMachinesDlg::OnParamSetChanged() {
  // In the single-choice modes the press trees are hidden and unfilled, so there is nothing to
  // carry over.
  if (Mode() > 0) return;
  auto* set = dynamic_cast<CManDefaultsParamSetItem*>(paramtree.Selected());
  if (set == nullptr) return;
  bool moved = false;
  // A press taken from the design is left alone. Otherwise the set decides, and a set that names
  // no die press clears the choice. The printing press follows the same rule.
  if (!usedesigndiepress) {
    const std::string name = set->GetText("DiePress");
    if (name.empty())
      dietree.ClearSelection();
    else
      moved = dietree.SelectByName(name) || moved;
  }
  if (!usedesignprintpress) {
    const std::string name = set->GetText("PrintPress");
    if (name.empty())
      printtree.ClearSelection();
    else
      moved = printtree.SelectByName(name) || moved;
  }
  // After a press was selected the focus returns to the set tree, so the user can go on moving
  // through the sets with the keys.
  if (moved && paramtree.Widget() != nullptr) paramtree.Widget()->setFocus();
}

intptr_t CSelectMachinesDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The low word of wparam is the control and the high word the notification: a low word of 0x0998
  // is 2456, the parameter set's box.
  if (message == qb::kMsgCommand && ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    const uint32_t id = wparam & 0xFFFF;
    if (id == kUseDesignSet || id == kUseDesignDie || id == kUseDesignPrint) {
      readflags();
      const char* source = id == kUseDesignSet ? "mfg.pset.name$" : id == kUseDesignDie ? "mfg.dprs.name$" : "mfg.pprs.name$";
      const char* target = id == kUseDesignSet ? "pset.name$" : id == kUseDesignDie ? "dprs.name$" : "pprs.name$";
      const bool on = id == kUseDesignSet ? usedesignset : id == kUseDesignDie ? usedesigndiepress : usedesignprintpress;
      char value[kVarTextSize + 1] = {};
      // Ticking a box writes the design's name into the document again, because preselect looks
      // the row up by that variable. Unticking writes nothing.
      if (on && Design() != nullptr && CoreDoc() != nullptr && icheckvarexists(Design(), source) != 0 &&
          igetitextvar(Design(), source, value) != 0)
        isetitextvar(CoreDoc(), target, value);
      if (id == kUseDesignSet) {
        preselectparamset();
      } else {
        // With the box ticked the design's press is selected. With it clear, preselect does
        // nothing in the full dialog, and OnParamSetChanged brings back the press of the chosen
        // set.
        preselect(id == kUseDesignDie ? dietree : printtree, Mode() == (id == kUseDesignDie ? 2 : 3) || on, target);
        OnParamSetChanged();
      }
      return 0;
    }
  }
  return Dialog::windowproc(message, wparam, lparam);
}

bool CSelectMachinesDlg::ValidateChoices() {
  const int mode = Mode();
  // Tells the reason and returns false, so only the first open choice is reported, in the order
  // set, die press, printing press.
  const auto refuse = [this](uint32_t id) {
    ShowAppMessageBox(std::string(qb::res::string(id)), qb::kBoxOk, handle());
    return false;
  };
  // A choice is required only if this mode offers it, its table has rows and the design's own is
  // not in use. The two press tests below follow the same rule.
  if ((mode <= 0 || mode == 1) && hasparamsets && !usedesignset && paramtree.Selected() == nullptr)
    return refuse(23222);
  if ((mode < 1 || mode == 2) && hasdiepresses && !usedesigndiepress && dietree.Selected() == nullptr)
    return refuse(23220);
  if ((mode < 1 || mode == 3) && hasprintpresses && !usedesignprintpress && printtree.Selected() == nullptr)
    return refuse(23221);
  return true;
}

bool CSelectMachinesDlg::ApplyChoices() {
  const int mode = Mode();
  // Only the full choice defines the variable families, and it does so before anything is applied.
  if (mode <= 0) DefineFamilies();
  if (mode <= 0 || mode == 1) {
    auto* p = dynamic_cast<CParameterSetTableData*>(paramtree.Selected());
    // A single choice with no row selected counts as done: true closes the dialog, and the
    // remaining steps are skipped. In the full choice a null row is passed on to the apply step.
    if (mode == 1 && p == nullptr) return true;
    ApplyParamSet(p);
  }
  if (mfgdoc_ != nullptr) TakeDesignParamSet();
  if (mode <= 0 || mode == 2) {
    auto* q = dynamic_cast<CParameterSetTableData*>(dietree.Selected());
    if (mode == 2 && q == nullptr) return true;
    // The limits are checked before the press is applied, so a refusal leaves the old press in
    // force and the dialog open. The first argument is 1 for the die press and 2 for the printing
    // press.
    if (mode == 2 && !CheckPressLimits(1, q)) return false;
    ApplyDiePress(q);
  }
  // Not tied to a mode: a lone parameter set or printing press choice that gets this far passes
  // through here too.
  TakeDesignDiePress();
  if (mode <= 0 || mode == 3) {
    auto* q = dynamic_cast<CParameterSetTableData*>(printtree.Selected());
    if (mode == 3 && q == nullptr) return true;
    if (mode == 3 && !CheckPressLimits(2, q)) return false;
    ApplyPrintingPress(q);
  }
  TakeDesignPrintingPress();
  // Comes last, when the set and both presses are settled.
  AdjustAfterApply();
  return true;
}

void CSelectMachinesDlg::oncancel() {
  CWaitCursorScope wait;
  Dialog::oncancel();
}

void CSelectMachinesDlg::onok() {
  CWaitCursorScope wait;
  // The boxes are read again first, because ValidateChoices relies on the flags.
  readflags();
  if (!ValidateChoices()) return;
  // A false answer from ApplyChoices keeps the dialog open for another choice.
  if (ApplyChoices()) enddialog(qb::kAnswerOk);
}
