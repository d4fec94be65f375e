#include "ui/dialogs/importdlgs.h"

#include "app/cadview.h"
#include "core/lang/message.h"
#include "platform/base/winstyles.h"
#include "ui/dialogs/importfiledlg.h"

int AskPdfImportMode(CKMView* view, const std::string&, int* mode) {
  CPDFImportMode dialog;
  const int answer = dialog.domodal(view);
  if (mode != nullptr) *mode = dialog.mode;
  return answer;
}

int AskPostScriptImportOption(CKMView* view, const std::string&, int* option) {
  CImportEPSFOpt dialog;
  const int answer = dialog.domodal(view);
  // Converting the strokes goes through the import dialog; the file as
  // graphics (or only its fills) is pasted as a workspace.
  if (option != nullptr) *option = dialog.strokes && !dialog.graphics ? 1 : 2;
  return answer;
}

int RunImportFileDialog(CKMView* view, int type, const std::string& path, int mode, ImportFileChoice* choice) {
  if (choice == nullptr) return -1;
  auto dialog = std::make_shared<CImportFileDlg>(type, path, false, mode, false, view);
  const int answer = dialog->DoModal();
  if (answer != qb::kAnswerOk || dialog->Failed()) {
    choice->aborted = true;
    return answer < 0 ? -1 : qb::kAnswerCancel;
  }
  // The pasted copy is made from the document: it goes with the choice.
  dialog->Preview().SetOwnsDocument(true);
  const CImportFileDlg::Parameters p = dialog->GetImportParameters();
  choice->document = p.document;
  choice->scale = dialog->Scale();
  choice->options = p.mode;
  choice->tuning = p.format;
  choice->table = dialog->Table();
  choice->attrs = p.attrs;
  choice->steps = p.steps;
  choice->aborted = p.document == nullptr;
  choice->owner = std::move(dialog);
  return answer;
}
