// The annotation arrow from a start point to an end point given by a pick
// or by the line tool's angle, length, X and Y; one "arrow" command with
// the application's arrow size, head type and stroke width.
#pragma once

#include <string>

#include "tools/linetool.h"

struct ArrowInput {
  std::string start;          // the start point's text
  int count = 0;              // prompts holding a value
  bool snapped = false, shift = false;
  std::string point;          // the last pick's point text
  std::string angle, length, x, y;
  float theta = 0.0f;         // from the start to the band's end, 0 to 2 pi
  int headtype = 0;
  float strokewidth = 0.0f;   // in document units
};
// The command ("" while the values make none).
std::string ArrowText(const ArrowInput& in);

class CArrowTool : public CConLineAO {
 public:
  CArrowTool() = default;
  int GetId() const override { return 25561; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return finished_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  bool TakeNotice() override {
    const bool n = justfinished_;
    justfinished_ = false;
    return n;
  }
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // Before the start point: snapping on, no guides, and the hovered
  // item's marks kept away; after it, the line tool's.
  bool IsSnapOn() override { return !HasStartPoint() || CConLineAO::IsSnapOn(); }
  void ResetAlignMode() override {
    if (HasStartPoint()) CConLineAO::ResetAlignMode();
    else SetAlignMode(0);
  }
  uint32_t GetMarkerFlags() const override {
    return CConLineAO::GetMarkerFlags() | (HasStartPoint() ? 0u : 1u);
  }
  virtual bool CheckArrowLayer();
  bool IsLayerCheckOn() const { return layercheckon_; }
  void SetLayerCheckOn(bool on) { layercheckon_ = on; }
  const std::string& LastCommand() const { return lastcommand_; }

 protected:
  bool BuildCommand() override;
  // Arrows belong on an annotation layer; declined, the prompts keep what
  // they hold.
  bool ResetsPromptsOnRestart() override;
  bool AlwaysMoves() const override { return false; }
  bool OffersToLine() const override { return false; }

 private:
  bool layercheckpending_ = true;
  bool layercheckon_ = true;
  bool finished_ = false;
  bool justfinished_ = false;
  bool starting_ = false;
  std::string starttext_;  // the start pick's point text when it snapped
  std::string lastcommand_;
};
