// The import dialogs are not built yet: each leaves "NOTIMP" and answers
// -1 (no answer), so the import ends with the document as it was.
#include "core/lang/message.h"
#include "ui/dialogs/importdlgs.h"

int AskPdfImportMode(CKMView*, const std::string&, int* mode) {
  if (mode != nullptr) *mode = 0;
  setmsg("NOTIMP");
  return -1;
}

int AskPostScriptImportOption(CKMView*, const std::string&, int* option) {
  if (option != nullptr) *option = 0;
  setmsg("NOTIMP");
  return -1;
}

int RunImportFileDialog(CKMView*, int, const std::string&, int, ImportFileChoice* choice) {
  if (choice != nullptr) choice->aborted = true;
  setmsg("NOTIMP");
  return -1;
}
