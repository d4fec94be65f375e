// The one-shot group and ungroup tools, which act on the selection as soon
// as they are chosen, and the dialog that edits the commands the next redo
// step will run.
#pragma once

#include <string>
#include <vector>

#include "app/toolmgr.h"
#include "platform/qt/dialog.h"

class CKMView;

class CGroupTool : public CTool {
 public:
  CGroupTool() : CTool(25595, 2) {}
  bool IsFinished() override { return done_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;

 private:
  bool done_ = false;
};

class CUngroupTool : public CTool {
 public:
  CUngroupTool() : CTool(25594, 1) {}
  bool IsFinished() override { return done_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;

 private:
  bool done_ = false;
};

// The redo list is kept in slots of this size, each text with its zero.
constexpr size_t kRedoLineSlot = 4096;

// The edit's text split into commands, blank lines dropped; false (and
// nothing in out) when a line does not fit a slot.
bool SplitRedoCommands(const std::string& text, std::vector<std::string>* out);
// The waiting commands of the view's next redo step, one per line.
std::string ReadRedoCommands(CKMView* view);
// Replaces them by the edit's lines; false (list unchanged, "选项太长."
// shown) when a line is too long.
bool StoreRedoCommands(CKMView* view, const std::string& text);

class CEditRedoCmdDialog : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 396;
  static constexpr uint32_t kEdit = 2274;
  static constexpr uint32_t kRun = 2277;
  explicit CEditRedoCmdDialog(CKMView* view) : Dialog(kTemplate), view_(view) {}
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool StoreCommands();

 private:
  CKMView* view_;
};

// The view's command that edits the next redo step: nothing without one;
// after "执行" the redo runs.
void EditNextRedo(CKMView* view);
