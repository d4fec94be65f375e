/*
 * Fills the printer and paper lists of a dialog from a printdestinations object and turns the
 * selections into public members on OK. A list index is used directly as an index into printers_
 * or papers_, so lists and vectors must keep the same order. Choosing another printer updates
 * printerName and then refills the papers for it.
 */
#include "app/print/printsetup.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"

namespace {

constexpr uint32_t kTemplate = 1539, kPrinterList = 1139, kPaperList = 1137, kPortrait = 1056, kLandscape = 1057;

// Gives null when the control is missing or is no combo box, so callers test the result first.
qb::desk::ComboBox* combo(const qb::desk::Dialog* d, uint32_t id) {
  return dynamic_cast<qb::desk::ComboBox*>(d->getdlgitem(id));
}

// A medium of 210 by 297 named A4 gives "A4 (210 x 297 毫米)"; %g writes no trailing zeros.
std::string papertext(const qb::print::paperchoice& p) {
  char size[64];
  std::snprintf(size, sizeof size, "%g x %g", static_cast<double>(p.media.widthmm),
                static_cast<double>(p.media.heightmm));
  // A paper without a name of its own is named by its size.
  return p.name.empty() ? std::string(size) + " 毫米" : p.name + " (" + size + " 毫米)";
}

}  // namespace

CPrintSetupDlg::CPrintSetupDlg(qb::print::printdestinations* destinations)
    : qb::desk::Dialog(kTemplate), destinations_(destinations) {}

bool CPrintSetupDlg::oninitdialog() {
  printers_ = destinations_->destinations();
  qb::desk::ComboBox* list = combo(this, kPrinterList);
  if (list == nullptr) return true;
  list->resetcontent();
  // A printerName that matches no entry falls back to the first one. It is then overwritten with
  // the selected entry's name, because FillPapers asks for the papers of printerName.
  int current = 0;
  for (size_t k = 0; k < printers_.size(); ++k) {
    list->addstring(printers_[k].name);
    if (printers_[k].name == printerName) current = static_cast<int>(k);
  }
  list->setcursel(current);
  if (!printers_.empty()) printerName = printers_[static_cast<size_t>(current)].name;
  FillPapers();
  checkdlgbutton(kPortrait, orientation == 1 ? 0 : 1);
  checkdlgbutton(kLandscape, orientation == 1 ? 1 : 0);
  return true;
}

void CPrintSetupDlg::FillPapers() {
  papers_ = destinations_->papers(printerName);
  qb::desk::ComboBox* list = combo(this, kPaperList);
  if (list == nullptr) return;
  list->resetcontent();
  for (const qb::print::paperchoice& p : papers_) list->addstring(papertext(p));
  qb::printmedia now;
  int current = 0;
  // A negative result of findpaper is raised to 0, which selects the first paper.
  if (destinations_->defaultmedia(printerName, &now)) current = std::max(0, qb::print::findpaper(papers_, now.widthmm, now.heightmm));
  list->setcursel(current);
}

void CPrintSetupDlg::onok() {
  if (qb::desk::ComboBox* list = combo(this, kPrinterList); list != nullptr) {
    const int k = list->getcursel();
    if (k >= 0 && static_cast<size_t>(k) < printers_.size()) printerName = printers_[static_cast<size_t>(k)].name;
  }
  // Cleared first, so that a run without a valid paper selection does not report the paper of an
  // earlier one.
  hasPaper = false;
  if (qb::desk::ComboBox* list = combo(this, kPaperList); list != nullptr) {
    const int k = list->getcursel();
    if (k >= 0 && static_cast<size_t>(k) < papers_.size()) {
      paper = papers_[static_cast<size_t>(k)].media;
      hasPaper = true;
    }
  }
  orientation = isdlgbuttonchecked(kLandscape) != 0 ? 1 : 0;
  enddialog(qb::kAnswerOk);
}

intptr_t CPrintSetupDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::loword(wparam) == kPrinterList &&
      qb::hiword(wparam) == qb::kNotifyComboSelChange) {
    qb::desk::ComboBox* list = combo(this, kPrinterList);
    const int k = list != nullptr ? list->getcursel() : -1;
    if (k >= 0 && static_cast<size_t>(k) < printers_.size()) {
      printerName = printers_[static_cast<size_t>(k)].name;
      FillPapers();
    }
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
