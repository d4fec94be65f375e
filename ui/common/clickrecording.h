// Mouse-click diagnostics of design views: recording the current tool,
// the clicks and the values typed at prompts into a text file, and a dialog
// that simulates one click at typed world coordinates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/qt/dialog.h"

class CKMView;

enum : int { kClickLeft = 1, kClickMiddle = 2, kClickRight = 3 };

// The record lines, as the file holds them (UTF-8).
std::string ToolRecordLine(int toolid);
std::string ClickRecordLine(int button, bool down, float x, float y);
std::string PromptValueRecordLine(int promptid, uint32_t labelid, float value);

class CClickRecorder {
 public:
  ~CClickRecorder() { Stop(); }
  // Replaces the file; false (with the message) when it cannot be made.
  bool Start(const std::string& path);
  void Stop();
  bool IsRecording() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  void Write(const std::string& line);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// A view's recorder (made on first use with create); the view forgets it
// when it goes.
CClickRecorder* ViewRecorder(const CKMView* view, bool create = false);
void ForgetViewRecorder(const CKMView* view);
// Called by the view while it records: a click at client pixels, the
// current tool, a value entered at a prompt.
void RecordViewClick(CKMView* view, int button, int x, int y, bool down);
void RecordViewTool(CKMView* view);
void RecordViewPromptValue(CKMView* view, int promptid, uint32_t labelid, float value);
// The view commands: start or stop recording (27718), simulate a click
// (27717).
void ToggleClickRecording(CKMView* view);
void SimulateMouseClick(CKMView* view);

class CMouseClickDlg : public qb::desk::Dialog {
 public:
  CMouseClickDlg() : qb::desk::Dialog(986) {}
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void onok() override { Finish(1); }
  // Reads the values; false (the failing edit focused) keeps the dialog.
  bool ReadValues();
  void Finish(uint32_t button);

  float downx = 0, downy = 0, upx = 0, upy = 0;
  bool ctrl = false, shift = false, hasdown = false;
};
