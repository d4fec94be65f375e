// Shows the extra handle points of a design item (such as an arc's centre)
// for the other tools to snap to. It runs above the current tool and ends
// after one item, or after several while Shift is held; the core keeps
// the extension items until the next selection in the view.
#pragma once

#include "app/viewtools.h"

struct zpickresult;

class CExtendTool : public CDragTool {
 public:
  CExtendTool() : CDragTool(25597, 3) {}
  int GetId() const override { return 25597; }
  int GetLevel() const override { return 3; }
  bool IsFinished() override { return done_; }
  bool Start(CCadView* view) override;
  void Stop() override { EraseRubberBand(); }
  void Restart() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void ShowStatusPrompt() override;
  bool HasRubberBand() override { return false; }
  bool EndPickStep() override;
  // Adds the extension of the item under the world point; false when
  // there is none.
  virtual bool AddExtension(CCoord world);
  int Added() const { return added_; }

 private:
  // The pick's aperture in the window's world units.
  float PickTolerance(const CGWnd* window) const;
  bool done_ = false;
  int added_ = 0;
  CCoord clicked_;
};

// The extension items the core keeps for the view.
int ExtensionCount(CCadView* view);
