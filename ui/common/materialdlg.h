// The material window of a design view: rule lengths, areas and waste of
// the design, and its lengths by rule type, refreshed on demand.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;
class CRuleLengthDlgSetting;

class CMaterialDlg : public qb::desk::Dialog {
 public:
  explicit CMaterialDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  ~CMaterialDlg() override;
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Measures the view's design and shows every value.
  void FillMaterialInfo(CKMView* view);
  // Puts the window where it was last closed or, the first time, into the
  // lower right corner of the view's client area; the size stays.
  void PlaceOnOpen();
  // Keeps the window's place for its next opening in this session.
  void RememberPlace();
  // Where and whether the window was last shown, as stored on destruction.
  CRuleLengthDlgSetting* Placement() { return setting(); }
  // The view measured (null: none; a refresh then changes nothing).
  CKMView* View() const { return view_; }
  void SetView(CKMView* view) { view_ = view; }

  float CutLength() const { return cut_; }
  float CreaseLength() const { return crease_; }
  float AllLength() const { return all_; }
  float SelectedLength() const { return selected_; }
  float Area() const { return area_; }
  float NetArea() const { return netarea_; }
  float HoleArea() const { return holes_; }
  // The rows of the rule-type list: name and length text.
  std::vector<std::pair<std::string, std::string>> ListRows() const;

 private:
  float measure(const char* expression, const char* codes);
  CRuleLengthDlgSetting* setting();

  CKMView* view_;
  std::unique_ptr<CRuleLengthDlgSetting> setting_;
  bool inches_ = false;
  float cut_ = 0, crease_ = 0, all_ = 0, selected_ = 0;
  float area_ = 0, netarea_ = 0, holes_ = 0;
  float waste_ = 0, netwaste_ = 0;
};
