// The paper settings of a print: paper size, margins and start, stretches,
// where the plot sits on the paper, the side that faces up, the plotting
// style and construction lines. It shows document units; the print dialog
// keeps millimetres. A system printer's size and margins are its own and
// shown read-only.
#pragma once

#include <string>
#include <vector>

#include "app/print/printsettings.h"
#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"

class CCadView;

class CPrintPaperPage : public qb::desk::Dialog {
 public:
  CPrintPaperPage();

  // Takes the print dialog's values (millimetres) for a document of unit
  // scale u; systemprinter makes size and margins read-only. The view's
  // document evaluates what is typed (expressions, unit suffixes).
  void LoadFromPrintDlg(float u, bool systemprinter, const qb::print::printsettings& s, int construction,
                        CCadView* view = nullptr);
  // Writes every value back (millimetres).
  void StoreToPrintDlg(qb::print::printsettings* s, int* construction) const;

  bool oninitdialog() override;
  void onok() override;

  // The position list's entries in order, with the justifications each
  // stands for; -1 when the pair is none of them.
  static int PositionIndex(int h, int v);
  static void PositionJustification(int index, int* h, int* v);

  // Document units.
  float pageWidth = 0, pageHeight = 0, marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  float startX = 0, startY = 0, hStretch = 1, vStretch = 1;
  int hJustification = 1, vJustification = 1;
  int sideUp = 0;
  std::string plotStyleName;
  int withConstruction = 0;
  bool isWindowsPrinter = false;
  float unitScale = 1;

 private:
  // False, the edit's own box shown, when a typed value does not evaluate.
  bool readvalues();

  CCadView* view_ = nullptr;
  // Width, height, left, right, top, bottom, start x and y, stretches.
  CValueEdit edits_[10];
};
