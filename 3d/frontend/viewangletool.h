// The slider tool (a drag tool that lays out its angle sliders in the
// prompt bar and moves the keyboard focus between them) and the 3D view's
// view-angle tool: a left-button drag turns the camera (Ctrl tilts it), the
// arrow keys turn it in steps and the azimuth, elevation and roll sliders
// set it directly. The camera lives in the core view; the tool puts it back
// into the sliders after every change it makes.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/frontend/anglesliderctl.h"
#include "app/viewtools.h"

class C3DView;

class CSliderTool : public CDragTool {
 public:
  CSliderTool(int id, int level) : CDragTool(id, level) {}
  virtual void OnSliderCommit(CSlider* slider, float value) = 0;
  virtual void OnSliderTrack(CSlider* slider, float value) = 0;
  // The nearest multiple of step; a tie keeps the one towards zero.
  static float SnapToStep(float value, float step);
  void SetCurrentSlider(CSlider* slider) { current_ = slider; }
  CSlider* GetCurrentSlider() const { return current_; }
  CSlider* GetFirstSlider() const { return sliders_.empty() ? nullptr : sliders_.front(); }
  // The next (previous) slider, coming round at the ends.
  CSlider* GetNextSlider(CSlider* slider) const;
  CSlider* GetPreviousSlider(CSlider* slider) const;
  bool GrowSlider(CSlider* slider, int* spare);
  bool ShrinkSlider(CSlider* slider, int* spare);
  void SetReservedWidth(int width) { reserved_ = width; }
  // The sliders fitted into the prompt bar's width.
  void LayoutSliders();
  // Tab (Shift+Tab backwards), Left and Right move the focus.
  virtual void OnToolKey(uint32_t key);
  void Suspend(bool on) override;
  void OnFrameSize() override { LayoutSliders(); }
  const std::vector<CSlider*>& Sliders() const { return sliders_; }

 protected:
  // The prompt bar the sliders live in (null without a main frame).
  virtual qb::desk::Window* PromptBar() const;
  std::vector<CSlider*> sliders_;
  CSlider* current_ = nullptr;
  int reserved_ = 0;
};

class C3DViewAngTool : public CSliderTool {
 public:
  static constexpr uintptr_t kDragTimer = 1;
  C3DViewAngTool();
  ~C3DViewAngTool() override;

  bool Start(CCadView* view) override;
  bool Initialize() override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void ClearToolFlags() override {}
  qb::desk::Window* GetPromptEdit(int* kind) override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnTimer(uintptr_t id) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void OnSliderCommit(CSlider* slider, float value) override;
  void OnSliderTrack(CSlider* slider, float value) override;
  // The right button over the view asks this tool for its context menu.
  bool OnRightClick(CCadView* view, uint32_t flags, int x, int y) override {
    (void)view, (void)flags, (void)x, (void)y;
    RaiseContextMenuFlag();
    return false;
  }
  void RaiseContextMenuFlag() { contextmenu_ = 1; }
  bool IsBusy() const { return contextmenu_ != 0; }
  // Once the right button has asked for its menu the tool is done: the
  // manager goes back to the tool it ran over, in a folded view a fresh
  // turning tool.
  bool IsFinished() override { return IsBusy(); }
  virtual bool IsCtrlDown();

  // The camera read back into the cached angles and the sliders.
  void Sync();
  float Azimuth() const { return azimuth_; }
  float Elevation() const { return elevation_; }
  float Roll() const { return roll_; }
  CViewAngleSlider& AzimuthSlider() { return azimuthslider_; }
  CViewEleBmpSlider& ElevationSlider() { return elevationslider_; }
  CRollAngSlider& RollSlider() { return rollslider_; }
  // The sliders made on a window of the caller's (tests, previews).
  bool CreateSliders(qb::desk::Window* parent);
  uintptr_t TimerHandle() const { return timer_; }

 private:
  C3DView* View3D() const;
  void SetFinalQuality(int on);
  void RedrawNow();
  // The azimuth slider made current; the keyboard stays with the view.
  void FocusAzimuth();
  bool BoxHasFocus();
  void ApplySlider(CSlider* slider, float value);
  CViewAngleSlider azimuthslider_;
  CViewEleBmpSlider elevationslider_;
  CRollAngSlider rollslider_;
  float azimuth_ = 0.0f, elevation_ = 0.0f, roll_ = 0.0f;
  uintptr_t timer_ = 0;
  int lastx_ = 0, lasty_ = 0;
  // When the last turn of a held drag ended and how long it took.
  uint32_t lastturnend_ = 0, lastturncost_ = 0;
  CGWnd* dragwindow_ = nullptr;
  int contextmenu_ = 0;
};
