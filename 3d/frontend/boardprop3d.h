// The 3D board page of the selection property sheet: caliper, inside loss,
// fold and edge switches and tear-point size of the selected designs, and
// the board database tree, whose chosen board brings its caliper, colours,
// papers and textures to the selection at once.
#pragma once

#include <cstdint>
#include <string>

#include "core/fold/fold3dtypes.h"
#include "mfg/frontend/boardtree.h"
#include "ui/common/controls/bmpstatic.h"
#include "ui/controls/valueedit.h"
#include "ui/props/guipropsheet.h"

class C3DView;
class CKMView;
struct BoardDBEnt;
struct zdoc_tag;
struct zview_tag;

class C3DBoardProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 28317;
  static constexpr uint32_t kTree = 3004, kName = 5791, kCaliper = 1022, kInsideLoss = 2436, kReversed = 2456,
                            kEdgeCrush = 2457, kEdgeBand = 2458, kTearGroup = 6074, kTearSlider = 6231,
                            kTearPicture = 6072;
  explicit C3DBoardProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  ~C3DBoardProp() override;
  int Kind() const override { return 38; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  bool Refresh();
  C3DView* GetView() const;
  void SetView(CKMView* view) { directView = view; }
  // Sends a pending change; false only when the copies question was
  // cancelled (the change stays pending).
  bool ApplyProperties(bool redraw);

  // The handlers.
  void OnValueCommitted(uint32_t id);
  void OnTearSlider();
  void OnCheck(uint32_t id);
  void OnBoardChosen(const BoardDBEnt* board);

  CBRDTreeCtrl& Tree() { return tree_; }
  CValueEdit& CaliperEdit() { return caliper_; }
  CValueEdit& InsideLossEdit() { return insideloss_; }
  const CBMPStatic& TearPicture() const { return picture_; }
  const zboardrec& Props() const { return props; }

  std::string boardText;
  bool partCutOut = false, edgeCrush = false, edgeBand = false;
  bool pending = false;
  CKMView* directView = nullptr;

 private:
  float UnitScale() const;
  void Redraw(bool dropoutlines);
  void ShowTearPoints(bool shown);
  zboardrec props{};
  CBRDTreeCtrl tree_;
  // Caliper and inside loss, typed as values or expressions of the document.
  CValueEdit caliper_, insideloss_;
  // The notches of the tear-point sizes, one per slider position.
  CBMPStatic picture_;
};

// A database board's colours (unset ones from the board's kind), papers and
// textures for the selected designs. The texture step answers the loader's
// code (1 success) and names the file that failed.
void ApplyDBBoardColors(zdoc_tag* doc, zview_tag* view, const BoardDBEnt& board);
void ApplyDBBoardPapers(zdoc_tag* doc, const BoardDBEnt& board);
int ApplyDBBoardTextures(zdoc_tag* doc, const BoardDBEnt& board, std::string* failed);
