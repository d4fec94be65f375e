// The main frame of the program: an MDI frame loaded from resource 128
// whose title carries the active design's. It receives the hand-over of a
// later start (a file to open) as kMsgCopyData.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/winmsg.h"
#include "platform/qt/docview.h"

// The hand-over block of a later start: its tick count, then the path of
// the file to open in code-page bytes, NUL-ended within its 260 bytes.
struct InstanceHandoverRecord {
  uint32_t tickcount = 0;
  char path[260] = {};
};
static_assert(sizeof(InstanceHandoverRecord) == 264);
constexpr uintptr_t kHandoverTag = 2013;
// Posted to the main frame once it exists: the splash goes half a second
// later.
constexpr uint32_t kMsgHideSplash = qb::kMsgApp + 1;
// Posted to the main frame: close the design window of the document
// (lparam), whose changes were already asked about.
constexpr uint32_t kMsgCloseDocument = qb::kMsgApp + 2;
// The window class name the main frame is registered and made under.
constexpr const char* kMainFrameClass = "PlenorCAD_Application_Class";

// The record of a copy-data block; false for a block of another tag or
// size, or a path without its NUL.
bool ReadHandoverRecord(const qb::copydata& data, InstanceHandoverRecord* out);

class CMainFrame : public qb::desk::MdiFrame {
 public:
  explicit CMainFrame(int showrevision = 0) : showrevision_(showrevision) {}
  // The application's main window when it is a CMainFrame.
  static CMainFrame* Get();

  // The frame's window class (double clicks, redrawn whole on resizing);
  // registering it again changes nothing.
  static void RegisterWindowClass();
  // The frame is made from its own registered class.
  bool precreatewindow(qb::desk::createparams& p) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A hand-over from a later start: the named design, when it exists, is
  // opened (1); otherwise nothing happens (0).
  virtual intptr_t OnCopyData(const qb::copydata& data);
  int ShowRevision() const { return showrevision_; }

 private:
  int showrevision_ = 0;
};
