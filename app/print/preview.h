// The preview of a print: one page at a time, drawn by the page's plot
// command with the plain plot verb into a copy of the printed view's record,
// inside the page's paper frame and clipped to the page.
#pragma once

#include <memory>

#include "app/plotwnd.h"
#include "app/print/printlayout.h"
#include "platform/qt/dialog.h"

class CKMView;
class CPrintDlg;

class CPreviewPlot : public CKMPlotWnd {
 public:
  CPreviewPlot();
  ~CPreviewPlot() override;
  // Binds the printed view's document and a copy of its record.
  void AttachView(CKMView* view);
  void SetPrintDlg(CPrintDlg* dlg) { dlg_ = dlg; }
  // Remembers the page and repaints it.
  void ShowPage(int column, int row);
  int Column() const { return column_; }
  int Row() const { return row_; }
  bool Prepared() const { return prepared_; }

  zdoc_tag* GetZDoc() override { return doc_; }
  zview_tag* GetZView() override { return &record_; }
  void DrawPlot() override;
  // Runs the page's preview command and fits the window to its frame.
  bool PreparePage();

 private:
  CPrintDlg* dlg_ = nullptr;
  zdoc_tag* doc_ = nullptr;
  zview_tag record_{};
  int column_ = 1, row_ = 1;
  bool prepared_ = false;
};

class CPreviewDlg : public qb::desk::Dialog {
 public:
  CPreviewDlg();
  // Runs the preview of the dialog's pages for the view, with the
  // printing flag set for the whole run.
  int RunPreview(CKMView* view, CPrintDlg* dlg, int pages, int across, int up);
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Chooses list entry k (from 0).
  void ChooseEntry(int k);
  CPreviewPlot& Plot() { return plot_; }
  int pageCount = 0, across = 1, up = 1;

 private:
  CPreviewPlot plot_;
};
