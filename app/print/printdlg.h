// The print dialog: the one window through which a view is printed. It
// keeps the printer with its paper, the scale and page choices, and builds
// one plot command per page, run in a job of its own on the printer or into
// a PDF file per page. The application keeps one for its whole life, so its
// choices last from one print to the next and, through the settings store,
// across sessions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/print/printjob.h"
#include "app/print/printlayout.h"
#include "app/print/printsettings.h"
#include "platform/base/printservice.h"
#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"

class CKMView;

class CPrintDlg : public qb::desk::Dialog {
 public:
  CPrintDlg();
  ~CPrintDlg() override;

  // The print server jobs go to: the system's unless one is given (tests
  // give a fake; null returns to the system's).
  static void SetPrintService(qb::PrintService* service);
  static qb::PrintService& GetPrintService();
  // What answers in place of the print set-up dialog (tests give one): the
  // destinations offered and the current one in chosen; false when the user
  // cancels. Null shows the dialog.
  using setupfn = std::function<bool(const std::vector<qb::printdestination>&, std::string* chosen)>;
  static void SetPrinterSetup(setupfn setup);

  // Runs the dialog for the view; answers the dialog's result.
  int DoPrint(CKMView* view);
  // Reads (false) or writes (true) the settings under the Print key.
  bool SerializeSettings(bool save);

  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // ---- what the dialog holds
  unsigned copies = 0, fromPage = 0, toPage = 0;
  std::string printerText, driverLabel, outputSizeText;
  int viewChoice = -1, rangeChoice = 0, scaleChoice = -1, printToFile = 0, orientation = -1;
  float scale = 1.0f;
  int printerOrientation = 0;  // the printer's own: 0 unknown, 1 portrait, 2 landscape
  qb::print::printsettings settings;
  int withConstruction = 0;
  int pageCount = 0;
  std::string savedSection;
  std::string plotVerb;
  std::string outputFile;
  qb::print::frect viewExtents;

  // ---- the page arithmetic of the current choices
  qb::print::layout Layout() const;
  // The side the view shows the design from: 1 outside, 0 inside.
  int ViewSide() const;
  qb::print::commandparts CommandParts() const;
  // Scale and printed size of the scale choice; sets pageCount and, for the
  // whole workspace, toPage.
  void UpdateOutputSize();
  // The command of page p (from 1), as the command box shows it.
  std::string PageCommand(int page) const;
  // The preview's command of page (i, j): the page command with the plain
  // plot verb; and the page's paper frame and part of the design.
  std::string PreviewCommand(int i, int j) const;
  qb::print::frect PreviewGeometry(int i, int j, qb::print::frect* page) const;
  // The pages across and up of the current choices.
  qb::print::pagecount CountPages() const { return qb::print::layoutpages(Layout()); }
  bool UseCurrentPrinter();
  // The print set-up; false when the user cancelled it or the printer chosen
  // cannot be read.
  bool ChoosePrinter();
  // File > Print Setup: the print set-up outside a print, kept for the next.
  void PrintSetup();
  // The server's printers and the PDF file, with the papers chosen for them.
  qb::print::printdestinations& Destinations() { return destinations_; }
  // Prints the pages of the current choices; false when a page failed or a
  // file was refused.
  bool PrintPages();
  // The jobs the last print ran and the message of its failure (0 none).
  int LastFailure() const { return failure_; }

  // Moves the members into the controls (false) or back (true); reading
  // fails on a count of 0, after telling the user.
  bool UpdateData(bool save);

 private:
  void Recalculate();
  void OnRangeChoice();
  void OnCommandBox();
  void OnPaperSettings();
  void OnPreview();
  bool AskOutputFile(int page, std::string* file);
  void RestoreSection();
  // The plotting style a print starts with: the current one of the style
  // table when the core has its pen map, else the view's own.
  std::string OpeningStyleName() const;

  CKMView* view_ = nullptr;
  // The scale: a number or an expression of the view's document.
  CValueEdit scaleEdit_;
  qb::print::printdestinations destinations_;
  qb::print::printerchoice printer_;
  int failure_ = 0;
};

// The application's print dialog, made on first use.
CPrintDlg* GetPrintDlg();
// Deletes it (at exit).
void ReleasePrintDlg();
