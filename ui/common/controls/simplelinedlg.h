// A one-line name dialog; an optional validator decides whether OK ends it
// (and says itself what is wrong).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/dc.h"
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

// Copies the part of the bitmap at (sourcex, sourcey) into the context at
// (x, y), leaving the pixels of the transparent colour unpainted. The
// program's contexts hold true colour, so a palette changes nothing.
void DrawTransparentBitmap(qb::DeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const qb::DeviceContext* bitmap, int32_t sourcex, int32_t sourcey,
                           qb::colorref transparent = qb::rgbcolor(255, 255, 255),
                           const std::vector<qb::colorref>* palette = nullptr);

// The text files the tables are read from, line by line in the bytes they
// hold.
class CWCStdioFile {
 public:
  CWCStdioFile() = default;
  ~CWCStdioFile() { Close(); }
  CWCStdioFile(const CWCStdioFile&) = delete;
  CWCStdioFile& operator=(const CWCStdioFile&) = delete;
  // A null name is refused (std::invalid_argument).
  void SetFilePath(const char* name);
  const std::string& GetFilePath() const { return path_; }
  bool Open(const char* name);
  // The next line without its line end; false at the end of the file.
  bool ReadString(std::string& line);
  void Close();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};
