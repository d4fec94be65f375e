// Names, classes and drawing order of the layers of a design view, with
// the deleted layers shown on demand; closing makes the selected layer
// current. Renames, class changes and moves reach the core at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "ui/controls/orderbox.h"
#include "ui/props/layersdlg.h"

class CKMView;

// The layers in drawing order, moved up and down by a spin control; every
// move exchanges the two layers in the core. Each entry carries its layer's
// record; class 99 marks a deleted layer.
class COverlayOrderBox : public COrderBox {
 public:
  ~COverlayOrderBox() override;
  void SetView(CKMView* view) { view_ = view; }
  int AddOverlay(const std::string& name, int layer, int layerclass);
  void Reset();
  int Count() const { return exists() ? getcount() : 0; }
  int GetCurSel() const;
  void SelectRow(int row);
  // A step of zero or less moves the selected row up, else down.
  void SpinStep(int step);
  int GetOverlayNumber(int row) const;
  int GetOverlayKind(int row) const;
  std::string GetOverlayName(int row) const;
  void SetOverlayKind(int row, int layerclass);
  void RenameOverlay(int row, const std::string& name);
  // The row's text replaced while its name is edited.
  void SetRowText(int row, const std::string& text);
  std::string RowText(int row) const { return exists() ? gettext(row) : std::string(); }

  // The main layer stays under the overlays, and nothing moves without a
  // view whose document takes the exchange.
  void MoveUp(int index) override;
  void MoveDown(int index) override;
  void OnMoved(int from, int to) override;

 private:
  LayerListItem* record(int row) const {
    return row >= 0 && row < Count() ? reinterpret_cast<LayerListItem*>(GetEntryData(row)) : nullptr;
  }
  bool canexchange(int row, int other) const;
  std::string display(const LayerListItem& item) const;
  void settext(int row, const std::string& text);

  CKMView* view_ = nullptr;
  std::vector<std::unique_ptr<LayerListItem>> records_;
  bool undoing_ = false;
};

class CPropertiesOvlDlg : public qb::desk::Dialog {
 public:
  explicit CPropertiesOvlDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  COverlayOrderBox& List() { return list_; }
  void SelectRow(int row);
  // Typing into the name edit, and the edit losing the focus.
  void TypeName(const std::string& name);
  void NameDone();
  // The class combo's entry of the class chosen.
  void ChooseClass(int layerclass);
  void SetShowDeleted(bool on);
  // A step of the spin control: the selected layer moved in the drawing
  // order at once.
  void Spin(int step);
  void OnLayers();
  bool NameEnabled() const;
  bool ClassEnabled() const;
  std::string ClassText() const;
  // The answer of the last close (0 while the dialog stays open).
  static bool RememberedShowDeleted();

 private:
  void fill();
  void selectionchanged();
  bool close(int answer);

  CKMView* view_;
  COverlayOrderBox list_;
  std::vector<int> classes_;
};
