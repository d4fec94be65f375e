// The angle slider of the 3D view's prompt bar: a label, a value box that
// takes typed values, expressions and presets, the range's end texts and a
// scroll bar, kept in step. The control knows nothing of the 3D view: it
// reports each settled value and each value passed while the thumb is
// dragged to its owner, a slider tool, which applies it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/scene/anglesliders.h"
#include "platform/qt/controls.h"
#include "platform/qt/window.h"

class CCadView;
class CSliderTool;

class CSlider : public qb::desk::Window {
 public:
  explicit CSlider(const zanglesliderdef& def) : def_(def) {}
  ~CSlider() override;

  CCadView* GetOwnerView() const;
  CSliderTool* GetOwnerTool() const { return owner_; }
  // Builds the control at (x, y) of the parent; the point moves on to
  // where the next control goes. False when a part could not be made.
  virtual bool Create(int* x, int* y, CSliderTool* owner, qb::desk::Window* parent);
  void Show(bool on);
  void Enable(bool on);
  // False without a value box.
  bool FocusValueBox();
  // Shows a value set from outside; nothing is reported.
  void SetValue(float value);
  qb::desk::ComboBox* GetValueBox() { return box_.exists() ? &box_ : nullptr; }
  int GetNeededWidth();

  int GetRangeMin() const { return def_.rangemin; }
  int GetRangeMax() const { return def_.rangemax; }
  std::string GetMinText() const { return std::to_string(def_.rangemin); }
  std::string GetMaxText() const { return std::to_string(def_.rangemax); }
  int GetStepValue() const { return 10; }
  virtual uint32_t GetLabelTextId() const = 0;
  virtual uint32_t GetControlId() const = 0;
  virtual uint32_t GetValueBoxId() const = 0;
  virtual uint32_t GetBitmapId() const { return 0; }
  virtual std::vector<std::string> PresetTexts() const = 0;
  bool HasBitmapLabel() const { return GetBitmapId() != 0; }
  // The two optional buttons after the maximum text; no angle slider has
  // them. Their commands only arm a pick and prompt for it.
  virtual bool HasAlignButton() const { return false; }
  virtual bool HasSameAsButton() const { return false; }
  bool CreateSameAsButton(int* x, int* y, qb::desk::Window* dcwindow);
  bool CreateAlignButton(int* x, int* y, qb::desk::Window* dcwindow);
  qb::desk::Button* GetSameAsButton() { return sameas_.exists() ? &sameas_ : nullptr; }
  qb::desk::Button* GetAlignButton() { return align_.exists() ? &align_ : nullptr; }
  uint32_t SameAsPickArmed() const { return sameasarmed_; }
  uint32_t AlignPickArmed() const { return alignarmed_; }

  // ---- layout
  bool IsScrollFullWidth() const { return scrollwidth_ >= GetPreferredScrollWidth(); }
  bool IsScrollPartVisible() const { return scrollshown_; }
  int GetScrollWidth() const { return scrollwidth_; }
  int GetMinScrollWidth() const;
  void SetScrollWidth(int width);
  void ShowScrollPart(bool show);
  // A slider's own spacing grows with the screen; the angle sliders keep
  // theirs fixed.
  virtual int GetGap() const;
  virtual int GetLeftMargin() const;
  int GetTopMargin() const;
  virtual int GetPreferredScrollWidth() const;
  int GetMinTextWidth() const { return minwidth_; }
  int GetMaxTextWidth() const { return maxwidth_; }
  // The screen width the metrics are taken from, at most 1400.
  static int MetricWidth();

  // ---- input
  // A scroll bar action by its code (kScrollLineUp ...), with the tracked
  // position for a thumb drag.
  void OnScroll(uint32_t code, int trackpos);
  // The left button released over the scroll bar.
  void OnScrollButtonUp();
  // The wheel over the value box turns the owner's view instead.
  void ForwardWheel(class QWheelEvent* e);
  // A typed value or expression; bad text is reported and changes nothing.
  void ApplyValueText(const std::string& text);
  void ApplyEditText();
  void ApplyListSelection();
  void ApplyTypedValue(float value);
  void CommitScrollValue(int pos);
  void TrackScrollValue(int pos);
  // A key of the value box that moves the focus between sliders.
  void OnBoxKey(uint32_t key);
  void OnBoxFocus();
  int GetScrollPos() const { return pos_; }
  std::string GetValueBoxText() const;

 protected:
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void OnSameAs();
  void OnAlign();
  void OnUpdateAlign(qb::desk::CommandUI& ui);
  // The align button shows its armed state as its check.
  void RefreshButtons();
  bool CreateButton(qb::desk::Button* button, uint32_t id, int* x, int* y, qb::desk::Window* dcwindow);
  // The buttons present and shown after the maximum text, from x on; the
  // end of the last (x itself without one).
  int PlaceButtons(int x);
  void SetScrollPos(int pos);
  void SetStatus(const std::string& text, int pane);
  void Relayout();
  zanglesliderdef def_;
  CSliderTool* owner_ = nullptr;
  qb::desk::Static label_, mintext_, maxtext_;
  qb::desk::ComboBox box_;
  qb::desk::Window scroll_;
  qb::desk::Button sameas_, align_;
  uint32_t sameasarmed_ = 0, alignarmed_ = 0;
  class QObject* filter_ = nullptr;
  int pos_ = 0;
  int height_ = 0;
  int labelwidth_ = 0, boxwidth_ = 0, minwidth_ = 0, maxwidth_ = 0;
  int scrollx_ = 0, scrollwidth_ = 0;
  bool scrollshown_ = true;
  bool tracking_ = false;
};

class CViewAngleSlider : public CSlider {
 public:
  CViewAngleSlider() : CSlider(azimuthslider()) {}
  uint32_t GetLabelTextId() const override { return 21498; }
  uint32_t GetControlId() const override { return 21515; }
  uint32_t GetValueBoxId() const override { return 21516; }
  uint32_t GetBitmapId() const override { return 12225; }
  std::vector<std::string> PresetTexts() const override { return {"0", "90", "180", "270"}; }
  int GetPreferredScrollWidth() const override { return MetricWidth() * 6 / 25; }
  int GetGap() const override { return 3; }
  int GetLeftMargin() const override { return 6; }
};

class CViewEleBmpSlider : public CSlider {
 public:
  CViewEleBmpSlider() : CSlider(elevationslider()) {}
  uint32_t GetLabelTextId() const override { return 21523; }
  uint32_t GetControlId() const override { return 21517; }
  uint32_t GetValueBoxId() const override { return 21518; }
  uint32_t GetBitmapId() const override { return 12226; }
  std::vector<std::string> PresetTexts() const override { return {"-90", "-45", "0", "45", "90"}; }
  int GetPreferredScrollWidth() const override { return MetricWidth() * 4 / 25; }
  int GetGap() const override { return 3; }
  int GetLeftMargin() const override { return 6; }
};

class CRollAngSlider : public CSlider {
 public:
  CRollAngSlider() : CSlider(rollslider()) {}
  uint32_t GetLabelTextId() const override { return 24870; }
  uint32_t GetControlId() const override { return 7037; }
  uint32_t GetValueBoxId() const override { return 7038; }
  uint32_t GetBitmapId() const override { return 1070; }
  std::vector<std::string> PresetTexts() const override { return {"-90", "0", "90", "180"}; }
  int GetPreferredScrollWidth() const override { return MetricWidth() * 4 / 25; }
  int GetGap() const override { return 3; }
  int GetLeftMargin() const override { return 6; }
};
