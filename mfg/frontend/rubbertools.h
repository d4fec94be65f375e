// The ejection rubber in a layout's window: the commands that rubber the
// die automatically, cover it, cut its bolt holes, check it, tidy its sheet
// layouts and output them, and the tools through which the user works at a
// point (rubber in an area, a piece added by hand, open-outs, a split moved,
// the cover of an area, the properties of an element).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/viewtools.h"
#include "mfg/rubber/rubber.h"

class CTool;
class CMfgView;
struct zdoc_tag;
struct zitem;

// What the rubber exports are given for a layout: the document's stored
// rubber types and selections, or the factory rubber type and selection of
// the rubber parameter set when it has none; the parameters of automatic
// rubbering and the plastic cover from the factory values of that set, the
// separators from the document's own variables.
struct CRubberSettings {
  std::vector<zRubberType> types;
  std::vector<zRubberTypeSelect> selections;
  zRubberParams params{};
  zRubberCoverParams cover{};
  float tack = 0;          // the bridge an open-out leaves
};
CRubberSettings ReadRubberSettings(zdoc_tag* doc);

// A tool of a rubber command that works at a clicked point. While the
// pointer moves it shows what the click will work on: the die loop a piece
// is added in, the split being moved.
class CRubberPointTool : public CDragTool {
 public:
  explicit CRubberPointTool(int id);
  ~CRubberPointTool() override;
  void Restart() override;
  bool HasRubberBand() override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;

  // A click at the world point with the keys of the flags: true when the
  // document changed (or, moving a split, when the split was picked up).
  bool Click(zcoord_tag at, uint32_t flags);
  // The lines shown for the pointer at the point (the tool keeps them).
  const zitem* LinesAt(zcoord_tag at, uint32_t flags);
  // A split is held and follows the pointer.
  bool Holding() const { return holding_; }

 private:
  CMfgView* mfgview() const;
  float distance() const;
  void freelines();
  void release();
  void rebuild(zcoord_tag at, uint32_t flags);

  zitem* lines_ = nullptr;
  bool holding_ = false;
  zrubbersplitdata split_{};
  std::string status_;
};

// The tool of a rubber command; null for other ids.
std::unique_ptr<CTool> CreateRubberTool(int id);
// A rubber command of the view: a point command makes its tool current,
// the others run at once, each one undo step.
void RunRubberCommand(CMfgView* view, int id);
// The properties of the selected elements shown and changed through the
// rubber property sheet; true when they were changed. With a point the
// sheet also shows how far the element near it lies from the nearest rule
// (searched within reach), which sizes a separator between them.
bool EditRubberProperties(CMfgView* view, zselitemref** selection, const zcoord_tag* at = nullptr, float reach = 0);

void InstallRubberTools();
void RemoveRubberTools();
