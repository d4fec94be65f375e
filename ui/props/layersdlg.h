// The layers of the active design view in a small list under the stage
// bar's layers button: which layer is current, which are shown in this
// view and which are locked. Clicks change shown and locked layers at
// once; the current layer is taken on OK, the close box, a double click or
// "属性...", not on Esc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;
class QColor;
class QPainter;
class QRect;
struct zoverlayuse;
namespace qb::desk {
class ListBox;
}

// The data of one row of a layer list.
struct LayerListItem {
  std::string name;
  uint8_t locked = 0;
  uint8_t shown = 0;
  int layer = 0;
  int layerclass = 0;
  // Read when the row is added or refreshed, not on every paint: finding
  // it scans the document's layers.
  bool empty = false;
};

// A list of layers with a visibility column, an optional lock column and a
// marker on the selected row, over a list box of a dialog.
class CLayerListCtrl {
 public:
  CLayerListCtrl();
  virtual ~CLayerListCtrl();
  // Row heights and the columns' places, in pixels.
  static constexpr int kRowHeight = 14;

  // The list box and the dialog that hears of clicks (message 1169); the
  // mouse over the list box comes here.
  void Bind(qb::desk::ListBox* list, qb::desk::Window* parent = nullptr);
  void SetView(CKMView* view) { view_ = view; }
  CKMView* View() const { return view_; }

  int AddLayer(const std::string& name, int shown, int locked, int layerclass, int layer);
  void Reset();
  int Count() const { return static_cast<int>(rows_.size()); }
  const LayerListItem& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  int GetCurSel() const;
  void SetCurSel(int row);
  // The layer of the selected row, 0 when none is selected.
  int GetCurrentLayer() const;
  int CountShown() const;
  int CountLocked() const;
  void SetShownByLayer(int layer, int shown);
  void GetShownFlags(int* out) const;
  // The row text: the layer's name (the boxes and marks are drawn).
  std::string RowText(int row) const;
  // The row drawing: the boxes of the shown and lock columns with their
  // marks, the name in the given colours and the current marker.
  void DrawRow(QPainter* painter, const QRect& rect, int row, const QColor& text, const QColor& ground,
               bool selected) const;
  void DrawBox(QPainter* painter, const QRect& box) const;
  void DrawStateIcon(QPainter* painter, const QRect& box, uint32_t icon, uint32_t disabledicon) const;
  static constexpr uint32_t kShownMark = 6064, kShownMarkDisabled = 6065;
  static constexpr uint32_t kLockedMark = 6057, kLockedMarkDisabled = 6058;
  static constexpr uint32_t kCurrentMarker = 408;
  // Whether the layer of that display name holds nothing.
  bool IsLayerEmpty(const std::string& text) const;

  // Column hits of a point x (pixels from the row's left edge): 1 the
  // visibility box, 2 the lock box, 0 the name.
  int HitColumn(int x) const;
  // Presses and releases of the mouse and keys on a row.
  void ButtonDown() { saved_ = GetCurSel(); }
  void KeyDown() { saved_ = GetCurSel(); }
  // A key moved the list's selection to the row (the press noted first);
  // a list whose rows are no layers of the view only moves it.
  virtual void MoveSelection(int row);
  // The mouse moved over a row with the left button held.
  void DragOver(int row, int x);
  // Answers what the parent hears (1 a click), -1 for nothing. Lists that
  // give their rows another meaning take the click themselves.
  virtual int ButtonUp(int row, int x);
  // The list moved its selection (keys): class 12 rows are passed over in
  // the direction of travel, wrapping at the ends.
  void SelectionChanged();
  // Whether every layer holding selected items is shown and unlocked.
  bool SelectionOnUsableLayers(const zoverlayuse* table) const;
  // The shown layers handed to the core and the view fitted if need be.
  void ApplyVisibility(zoverlayuse* table);

  bool locks_changed = false;
  bool columns_disabled = false;
  bool lock_column_disabled = false;
  bool has_visibility = true;
  bool has_lock = false;
  bool current_marker = true;
  bool detached = false;

 private:
  void refresh(int row);
  void readtable(zoverlayuse* table) const;

  qb::desk::ListBox* list_ = nullptr;
  qb::desk::Window* parent_ = nullptr;
  std::unique_ptr<class LayerListMouse> mouse_;
  CKMView* view_ = nullptr;
  std::vector<LayerListItem> rows_;
  int saved_ = 0;
};

class CLayersDialog : public qb::desk::Dialog {
 public:
  explicit CLayersDialog(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  CLayerListCtrl& List() { return list_; }
  bool DrawOrder() const { return draworder_; }
  void SetDrawOrder(bool on) { draworder_ = on; }
  void FillList();
  void OnToggleAllShown();
  void OnToggleAllLocked();
  void OnProperties();
  // The close box: the layer choice counts; Esc (oncancel) leaves it.
  void OnClose();
  void ApplyCurrentLayer();
  void UpdateStageBar();
  int VisibleRows() const { return visiblerows_; }

 private:
  CKMView* view_;
  CLayerListCtrl list_;
  bool draworder_ = false;
  int visiblerows_ = 0;
};

// The stage bar's layers command: the layers dialog and the layer
// properties dialog in turn until one ends with OK or cancel.
void RunLayersCommand(CKMView* view);
