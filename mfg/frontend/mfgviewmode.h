// View > View mode of a manufacturing view: the design view's choices,
// and which of the layout's standard layers and the one-up's overlays the
// view shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/print/plotselect.h"
#include "platform/qt/controls.h"

class CMfgView;

class CMfgPlotSelDlg : public CPlotSelectDlg {
 public:
  explicit CMfgPlotSelDlg(CMfgView* owner);
  bool oninitdialog() override;
  void AfterApply() override;
  // The place to reopen at lives with this dialog only: a new one opens
  // where its template puts it.
  void SavePosition(qb::winpoint at) override { position_ = at; }
  bool GetSavedPosition(qb::winpoint* at) const override;
  int DoModal() { return domodal(nullptr); }

  // The layers and overlays listed (at most 100), their section paths and
  // whether the view shows them.
  std::vector<std::string> names;
  std::vector<std::string> paths;
  std::vector<int32_t> checks;
  // The entry of the layout's current layer, which stays as it is (-1 none).
  int fixedentry = -1;

  void FillLayers();
  // The check list of the layers beside the design view's choices (made
  // when the dialog opens; its checks are the flags above).
  qb::desk::ListBox* LayerList() { return layerlist_.exists() ? &layerlist_ : nullptr; }

 private:
  bool CreateLayerList();
  CMfgView* owner_;
  qb::desk::ListBox layerlist_;
  std::optional<qb::winpoint> position_;
  int32_t fixedcheck_ = 0;
};

void EditMfgViewMode(CMfgView* view);
