// The picking tools that cut and fit lines: split one line in two at a
// point, trim or extend one line to another, two lines to their corner, and
// trim a line between the lines that cross it. They draw no band; each
// counts its picks in a stage and runs one command per action.
#pragma once

#include <string>

#include "app/viewtools.h"
#include "tools/toolpick.h"

// The command texts, apart from the picking.
// "SPLIT r POS divide(r, f)" or "SPLIT r POS p", then " itemref " + next.
std::string SplitText(const std::string& item, bool divide, float fraction, const std::string& point,
                      const std::string& next);
// One line to another: the second reference first when beyond.
std::string TrimExtendText(const std::string& first, const std::string& second, char side, bool beyond);
// Two lines to their corner from the two trim tests' side and part flags.
std::string TrimCornerText(const std::string& first, const std::string& second, char side1, bool beyond1,
                           char side2, bool beyond2);
// Between its neighbours by the core's trim kind ("" for kinds that run
// nothing).
std::string TrimInteriorText(int kind, const std::string& point, const std::string& from, const std::string& to,
                             const std::string& next);

// The shared part: a stage, its pick-filter word, a status text per
// stage, the picked item highlighted.
class CPickingTool : public CDragTool {
 public:
  explicit CPickingTool(int id) : CDragTool(id, 0) {}
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  int Stage() const { return stage_; }

 protected:
  virtual int FilterWord(int stage) const = 0;
  virtual uint32_t StatusText(int stage) const = 0;
  // One accepted click.
  virtual void PickStep(const ToolPick& pick) = 0;
  // The tools that pick in stages start each action from no selection.
  virtual bool ClearsSelection() const { return true; }
  void SetStage(int stage);
  void Highlight(const ToolPick& pick);
  // The next item's reference in the layer of the reference text ("" none).
  std::string NextReference(const std::string& reftext);
  void RunTool(const std::string& text, bool removeextends);
  void ShowError(uint32_t id);
  int stage_ = 0;
  uint32_t errorid_ = 0;  // the refusal shown since the last click
};

class CSplitTool : public CPickingTool {
 public:
  CSplitTool() : CPickingTool(25512) {}
  ~CSplitTool() override;
  bool Start(CCadView* view) override;
  void Stop() override;
  void Suspend(bool on) override;
  void Restart() override;
  void ResetAlignMode() override { SetAlignMode(1536); }
  // The position is always a snapped point when one is near.
  uint32_t GetMarkerFlags() const override { return CPickingTool::GetMarkerFlags() | (stage_ == 1 ? 1u : 0u); }

 protected:
  int FilterWord(int stage) const override { return stage == 0 ? 0x4c800 : 0x40700; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 22126 : 22127; }
  void PickStep(const ToolPick& pick) override;
  void BuildCommand();

 private:
  void ShowEnds(bool on);
  std::string itemtext_, pointtext_;
  zitem* itemcopy_ = nullptr;
  bool usedivide_ = false;
  float fraction_ = 0.0f;
  uint8_t savedends_ = 0;
  int32_t savedmarker_ = 0;
  bool saved_ = false;
};

class CTrimExtendTool : public CPickingTool {
 public:
  CTrimExtendTool() : CPickingTool(25514) {}

 protected:
  explicit CTrimExtendTool(int id) : CPickingTool(id) {}
  int FilterWord(int stage) const override { return stage == 0 ? 0x4c000 : 0x4f000; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 22114 : 22115; }
  void PickStep(const ToolPick& pick) override;
  virtual void BuildCommand();
  virtual bool TrimsSecondLine() const { return false; }
  zgeomline first_{}, second_{};
  CCoord firstpoint_, secondpoint_;
  std::string firsttext_, secondtext_;
};

class CTrimExtendCornerTool : public CTrimExtendTool {
 public:
  CTrimExtendCornerTool() : CTrimExtendTool(25513) {}

 protected:
  int FilterWord(int) const override { return 0x4c000; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 22120 : 22121; }
  void BuildCommand() override;
  bool TrimsSecondLine() const override { return true; }
};

class CTrimInteriorTool : public CPickingTool {
 public:
  CTrimInteriorTool() : CPickingTool(25725) {}

 protected:
  int FilterWord(int) const override { return 0xc800; }
  uint32_t StatusText(int) const override { return 26916; }
  bool ClearsSelection() const override { return false; }
  void PickStep(const ToolPick& pick) override;
};
