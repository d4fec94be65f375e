// The close-up window options: a modeless dialog over a view that edits a
// live close-up window's size and zoom scale, or only the defaults, and
// keeps its values as the click or the Ctrl+click close-up defaults.
#pragma once

#include <string>

#include "platform/qt/dialog.h"

class CKMView;
class CZoomWnd;

class CZoomOptionsDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 225;
  static constexpr uint32_t kWidthEdit = 2436, kHeightEdit = 2437, kScaleEdit = 2438;
  static constexpr uint32_t kSlider = 1914, kMinText = 1912, kMaxText = 1913;
  static constexpr uint32_t kClickDefaults = 2210, kCtrlClickDefaults = 2211;
  static constexpr int kSliderMiddle = 15000;

  // Makes the modeless dialog and shows it; the view owns it.
  CZoomOptionsDlg(CKMView* view, CZoomWnd* window, int width, int height, float scale);
  ~CZoomOptionsDlg() override;

  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void onok() override {}
  void oncancel() override { sendmessage(qb::kMsgClose); }

  // The edits into the values (save) or the values into the edits; false
  // when an edit holds no acceptable value (nothing changes then).
  bool UpdateData(bool save);
  // The close-up window went away: the dialog edits only the defaults.
  void ForgetZoomWnd() { m_pZoomWnd = nullptr; }
  // The slider's position for a scale.
  int SliderPos(float scale) const;

  CKMView* m_pView = nullptr;
  CZoomWnd* m_pZoomWnd = nullptr;
  int m_nWidth = 0, m_nHeight = 0;
  float m_fScale = 1.0f;
  float m_fScale0 = 1.0f, m_fMinScale = 0.01f, m_fMaxScale = 100.0f;
  float m_fStep = 0.0f;

 protected:
  void postncdestroy() override;

 private:
  void OnHScroll(int position);
  void OnWidthOrHeight(bool width);
  void OnScale();
  void StoreDefaults(bool ctrlclick);
  void PlaceUnderZoomWnd();
};

