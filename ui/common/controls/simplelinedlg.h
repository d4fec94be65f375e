// A one-line name dialog; an optional validator decides whether OK ends it
// (and says itself what is wrong).
#pragma once

#include <string>

#include "platform/qt/dialog.h"

class CSimpleLineDialog : public qb::desk::Dialog {
 public:
  class LineValidator {
   public:
    virtual ~LineValidator() = default;
    virtual bool Validate(const std::string& text) = 0;
  };
  explicit CSimpleLineDialog(qb::desk::Window* parent = nullptr);
  void SetValidator(LineValidator* validator) { validator_ = validator; }
  void SetText(const std::string& text) { text_ = text; }
  const std::string& GetText() const { return text_; }
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;

 private:
  qb::desk::Window* parent_;
  std::string text_;
  std::string spare_;
  LineValidator* validator_ = nullptr;
};

class QFont;

// Window helpers of the dialogs.
// A font for controls made at run time: the window's own font (when it
// has one) at the regular weight and the dialogs' size.
QFont CreateFontLike(const qb::desk::Window* window);
// The keypads' operator keys: larger and light, so that the thin signs
// read well.
QFont CreateKeyFont();
qb::winrect RectFromOriginSize(qb::winpoint origin, int32_t width, int32_t height);
// A top-level window that lies off every screen is moved onto the nearest
// one's work area (its size kept); false without a screen.
bool EnsureWindowOnMonitor(qb::desk::Window* window);
