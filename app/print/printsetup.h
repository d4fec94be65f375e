// The print set-up: which destination prints (a printer of the print server
// or the PDF file), on which paper and which way up. The print dialog's
// printer button and File > Print Setup both show it; the print dialog
// starts from what it chose.
#pragma once

#include <string>
#include <vector>

#include "app/print/printjob.h"
#include "platform/qt/dialog.h"

class CPrintSetupDlg : public qb::desk::Dialog {
 public:
  explicit CPrintSetupDlg(qb::print::printdestinations* destinations);

  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // What the user chose; set before the run for the entries shown first.
  std::string printerName;
  qb::printmedia paper;
  bool hasPaper = false;
  int orientation = 0;  // 0 portrait, 1 landscape

  // The entries as shown.
  const std::vector<qb::printdestination>& Printers() const { return printers_; }
  const std::vector<qb::print::paperchoice>& Papers() const { return papers_; }

 private:
  // Fills the paper list for the printer chosen, with its current paper
  // selected.
  void FillPapers();

  qb::print::printdestinations* destinations_;
  std::vector<qb::printdestination> printers_;
  std::vector<qb::print::paperchoice> papers_;
};
