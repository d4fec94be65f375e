// The auto-dimension window tool of design views: the user drags a window
// over the design and everything inside it is dimensioned at once.
#pragma once

#include "app/viewtools.h"
#include "app/worldtypes.h"
#include "tools/dimtools.h"

// The auto-dimension behaviour: runs the core over a window of two world
// corners. The replace flag is never set by anything, so a window adds
// dimensions (mode 0), or adds them unlogged under the dimension tools'
// global switch (mode 2).
class CAutoDim : public CDimTool {
 public:
  virtual int ConfirmReplace(qb::desk::Window* owner, CKMView* view) {
    (void)owner, (void)view;
    return replace_;
  }
  virtual int Run(CKMView* view, const CCoord& first, const CCoord& second, float* out);
  // The mode the next run passes.
  int Mode() const { return CDimTool::GlobalSwitch() ? 2 : replace_; }

 protected:
  int replace_ = 0;
};

class CAutoDimWindow : public CZoomRect, public CAutoDim {
 public:
  static constexpr int kToolId = 25811;
  CAutoDimWindow() : CZoomRect(kToolId, 0) {}
  bool IsFinished() override { return false; }
  void OnActivate() override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  CKMView* GetOwnerView() override;
  // The mode and corners of the last run (for checks).
  int LastMode() const { return lastmode_; }
  int LastCount() const { return lastcount_; }

 private:
  int lastmode_ = -1;
  int lastcount_ = 0;
};
