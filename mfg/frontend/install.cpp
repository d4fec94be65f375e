/*
 * Connects the manufacturing dialogs and tools to the desktop program by registering callbacks for
 * command ids and for a few hooks. The lambdas run later, when the program calls them, and get
 * their view or document as an argument, so they capture nothing. RemoveMfgDialogs undoes the
 * registrations by setting the same ids and hooks to null; a command added to one function needs
 * its counterpart in the other.
 */
#include "mfg/frontend/install.h"

#include "core/mfg/rubbercongruent.h"
#include "mfg/rubber/rubberlayoutnames.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/boardinfocmd.h"
#include "mfg/frontend/blankingtools.h"
#include "mfg/frontend/boardinfodlg.h"
#include "mfg/frontend/bridgingdlg.h"
#include "mfg/frontend/machinesdlg.h"
#include "mfg/frontend/mfgdialogs.h"
#include "mfg/frontend/mfgselection.h"
#include "mfg/frontend/mfgviewmode.h"
#include "mfg/frontend/oneuptools.h"
#include "mfg/frontend/outputtools.h"
#include "mfg/frontend/rotarydiedlg.h"
#include "mfg/frontend/rubbertools.h"
#include "mfg/frontend/rulepathdlg.h"
#include "mfg/frontend/strippingtools.h"
#include "mfg/frontend/variabledialogs.h"
#include "platform/base/resources.h"
#include "res/commandids.h"
#include "ui/props/specialrulepages.h"

void InstallMfgDialogs() {
  // Rubber edits in the desktop program re-place separators and rename sheets.
  installrubberlayouthooks();
  SetMfgMachineChooser([](CMfgDoc* doc) {
    // A new layout fills in only what it lacks.
    CSelectMachinesDlg dialog(nullptr, -1, doc, nullptr);
    dialog.DoModal();
    // The three choices travel as value, restore, flag, in that order. They are copied out here
    // because the dialog ends with this callback.
    const int side[3] = {dialog.side.value, dialog.side.restore, dialog.side.flag};
    const int grain[3] = {dialog.grain.value, dialog.grain.restore, dialog.grain.flag};
    const int dieside[3] = {dialog.dieside.value, dialog.dieside.restore, dialog.dieside.flag};
    doc->SetSideChoices(side, grain, dieside);
  });
  SetMfgViewCommand(26199, [](CMfgView* view) { EditStripRuleParams(view); });
  SetMfgViewCommand(26196, [](CMfgView* view) { EditReferencePoint(view); });
  SetMfgViewCommand(qb::cmd::kLayoutSheetSize, [](CMfgView* view) { EditSheetSize(view); });
  SetBoardInfoCommand(ShowBoardInfo);
  // The second argument is the formula kind: 0 bridging, 2 tack bridges, 3 nicks. Kind 1 has no
  // command here and is reached through the chooser below.
  SetViewDialogCommand(23366, [](CKMView* view) { ChangeBridgeFormula(view, 0); });
  SetViewDialogCommand(27054, [](CKMView* view) { ChangeBridgeFormula(view, 2); });
  SetViewDialogCommand(27076, [](CKMView* view) { ChangeBridgeFormula(view, 3); });
  SetMfgViewPartsMaker([](CMfgView* view) { return std::make_unique<CMfgFrontParts>(view); });
  SetMfgViewCommand(27060, [](CMfgView* view) { EditRotaryDie(view); });
  SetMfgViewCommand(qb::cmd::kRulePathMake, [](CMfgView* view) { MakeRulePathLayer(view); });
  SetMfgViewCommand(26918, [](CMfgView* view) { EditCustomDieboardTools(view); });
  SetMfgViewCommand(27793, [](CMfgView* view) { EditMfgViewMode(view); });
  SetMfgViewCommand(26176, [](CMfgView* view) { CreateMfgLayer(view); });
  InstallBlankingTools();
  InstallRubberTools();
  InstallOutputTools();
  InstallStrippingTools();
  // The layout's own tools: the one-up tools, then the blanking, the
  // rubber and the stripping tools.
  SetMfgToolMaker([](int id) {
    // The makers are asked in turn and the first tool wins, so an id known to two of them goes to
    // the earlier one. The stripping maker comes last, and its null is the answer for an id none
    // of them knows.
    std::unique_ptr<CTool> tool = CreateOneUpTool(id);
    if (tool == nullptr) tool = CreateBlankingTool(id);
    if (tool == nullptr) tool = CreateRubberTool(id);
    return tool != nullptr ? std::move(tool) : CreateStrippingTool(id);
  });
  SetMfgDoubleKnifeRemover([](CMfgView* view) { return RemoveDoubleKnives(view); });
  SetMfgViewCommand(26195, [](CMfgView* view) {
    // A view may have no front parts; the command then does nothing.
    if (CMfgFrontParts* parts = MfgFrontParts(view)) EditMfgTypeFilter(parts->typefilter);
  });
  SetMfgViewCommand(26179, [](CMfgView* view) {
    CMfgFrontParts* parts = MfgFrontParts(view);
    if (parts == nullptr) return;
    // The dialog edits the view's label settings in place, and the view is redrawn only when it
    // reports true.
    if (EditItemLabels(view, &parts->labelslant, &parts->labelsize, &parts->labelmode)) view->Invalidate(true);
  });
  SetBridgeFormulaChooser([](qb::desk::Window* parent, bool teeth, std::string* formula) {
    // The null view makes the dialog hand back a name instead of changing a document; teeth
    // selects kind 1, otherwise kind 0.
    CBridgingDlg dialog(nullptr, teeth ? 1 : 0, std::string(qb::res::string(24074)), "", parent);
    // A cancel or an empty choice returns false and leaves *formula untouched.
    if (dialog.DoModal() != qb::kAnswerOk || dialog.chosenname.empty()) return false;
    *formula = dialog.chosenname;
    return true;
  });
}

void RemoveMfgDialogs() {
  setrubberlayouthooks(nullptr);
  SetMfgMachineChooser(nullptr);
  SetMfgViewCommand(26199, nullptr);
  SetMfgViewCommand(26196, nullptr);
  SetMfgViewCommand(qb::cmd::kLayoutSheetSize, nullptr);
  SetMfgViewCommand(qb::cmd::kRulePathMake, nullptr);
  SetBoardInfoCommand(nullptr);
  // These ids were registered through SetViewDialogCommand, so they are cleared through it and
  // kept apart from the layout view commands in the next loop.
  for (uint32_t id : {23366u, 27054u, 27076u}) SetViewDialogCommand(id, nullptr);
  for (uint32_t id : {27060u, 26918u, 26176u, 26195u, 26179u, 27793u}) SetMfgViewCommand(id, nullptr);
  SetMfgViewPartsMaker(nullptr);
  RemoveBlankingTools();
  RemoveRubberTools();
  RemoveOutputTools();
  RemoveStrippingTools();
  SetMfgToolMaker(nullptr);
  SetMfgDoubleKnifeRemover(nullptr);
  SetBridgeFormulaChooser(nullptr);
}
