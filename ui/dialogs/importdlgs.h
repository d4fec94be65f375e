// The dialogs through which a foreign drawing comes into a view: how a PDF
// file is taken (as a picture or a drawing), what a PostScript file is
// taken as, and the import dialog that reads an exchange file with its
// tuning into a document of its own.
#pragma once

#include <memory>
#include <string>

class CImportFileDlg;
class CKMView;
struct zdoc_tag;
struct zimpattrlist;
struct zimporttune;

// Each answers -1 (with the message code set) when it could not be shown.

// The PDF import mode: the dialog's answer (kAnswerOk, ...) and the chosen
// mode (0 a picture, 1 through the tuning).
int AskPdfImportMode(CKMView* view, const std::string& path, int* mode);
// The PostScript import option: the answer and the option (1 through the
// import dialog, 2 as a workspace).
int AskPostScriptImportOption(CKMView* view, const std::string& path, int* option);

// What the import dialog gives back.
struct ImportFileChoice {
  zdoc_tag* document = nullptr;  // the file read, freed with the choice
  std::string tuning;            // the import tuning chosen ("" none)
  float scale = 1.0f;
  float x = 0.0f, y = 0.0f;
  int options = 0;
  // What the tuning needs after the read: its table, attribute records
  // and steps (the table and records live in owner).
  zimporttune* table = nullptr;
  zimpattrlist* attrs = nullptr;
  float steps = 1.0f;
  bool aborted = false;
  std::shared_ptr<CImportFileDlg> owner;  // holds the document
};
// The answer (kAnswerOk, ...); on OK the choice holds the read document.
int RunImportFileDialog(CKMView* view, int type, const std::string& path, int mode, ImportFileChoice* choice);
