#include "mfg/frontend/install.h"

#include "core/mfg/rubbercongruent.h"
#include "mfg/rubber/rubberlayoutnames.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/boardinfocmd.h"
#include "mfg/frontend/boardinfodlg.h"
#include "mfg/frontend/machinesdlg.h"
#include "mfg/frontend/variabledialogs.h"

void InstallMfgDialogs() {
  // Rubber edits in the desktop program re-place separators and rename sheets.
  installrubberlayouthooks();
  SetMfgMachineChooser([](CMfgDoc* doc) {
    // A new layout fills in only what it lacks.
    CSelectMachinesDlg dialog(nullptr, -1, doc, nullptr);
    dialog.DoModal();
    const int side[3] = {dialog.side.value, dialog.side.restore, dialog.side.flag};
    const int grain[3] = {dialog.grain.value, dialog.grain.restore, dialog.grain.flag};
    const int dieside[3] = {dialog.dieside.value, dialog.dieside.restore, dialog.dieside.flag};
    doc->SetSideChoices(side, grain, dieside);
  });
  SetMfgViewCommand(26199, [](CMfgView* view) { EditStripRuleParams(view); });
  SetMfgViewCommand(26196, [](CMfgView* view) { EditReferencePoint(view); });
  SetBoardInfoCommand(ShowBoardInfo);
}

void RemoveMfgDialogs() {
  setrubberlayouthooks(nullptr);
  SetMfgMachineChooser(nullptr);
  SetMfgViewCommand(26199, nullptr);
  SetMfgViewCommand(26196, nullptr);
  SetBoardInfoCommand(nullptr);
}
