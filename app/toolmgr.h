// Tools and the view's tool manager: every mouse and key event of a view's
// drawing area goes to one current tool, which the manager keeps. The
// manager caches a few tools so that switching back and forth keeps their
// state; making a tool for an id is the concrete view's manager's business.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/windowhost.h"

namespace qb::desk {
class Window;
}
class CCadView;
class CKMPlotHint;

constexpr int kToolNull = 25569;
constexpr int kToolSelect = 25520;
constexpr int kToolManualOrder = 25625;

// The base tool: it draws nothing and takes no input, which is all the null
// tool does. Tools override the hooks they need.
class CTool {
 public:
  explicit CTool(int id) : id_(id) {}
  virtual ~CTool() = default;
  CTool(const CTool&) = delete;
  CTool& operator=(const CTool&) = delete;

  int GetId() const { return id_; }
  bool IsSuspended() const { return suspended_; }
  virtual void Suspend(bool on) { suspended_ = on; }

  // Made current by the manager.
  virtual void Activate() {}
  // Selected again while current: starts over.
  virtual void Restart() {}
  virtual void EraseRubberBand() {}
  virtual void ForgetRubberBand() {}
  // A command ran through the view's geometry manager.
  virtual void CommandDone(CKMPlotHint* hint) { (void)hint; }
  // After undo or redo put the selection back.
  virtual void AfterUndo() {}
  virtual void AfterRedo() {}
  virtual void OnShowKeypad() {}
  virtual void OnFrameResized() {}
  // Input of the view's drawing area; the base tool takes none.
  virtual void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
    (void)view, (void)key, (void)repeat, (void)flags;
  }
  virtual void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
    (void)view, (void)key, (void)repeat, (void)flags;
  }
  // False: the view sets its own cursor.
  virtual bool OnSetCursor(CCadView* view, int hittest, uint32_t message) {
    (void)view, (void)hittest, (void)message;
    return false;
  }
  virtual void OnTimer(uintptr_t id) { (void)id; }
  virtual void SetViewMoving(bool moving) { (void)moving; }
  virtual void OnInputBlocked(bool blocked) { (void)blocked; }
  virtual void OnViewClosing(CCadView* view) { (void)view; }
  virtual void OnSetFocus(qb::windowid old) { (void)old; }
  // The edit window of the tool's value prompt with the prompt's kind (0
  // the first kind, a prompt that takes no Esc); null without a prompt.
  virtual qb::desk::Window* GetPromptEdit(int* kind) {
    (void)kind;
    return nullptr;
  }

 private:
  int id_;
  bool suspended_ = false;
};

// The usage feature name of a tool's command ("" for commands without one).
const char* GetToolFeatureName(int command);

class CToolMgr {
 public:
  static constexpr size_t kCachedTools = 4;

  explicit CToolMgr(CCadView* view) : view_(view) {}
  virtual ~CToolMgr() { ReleaseAllTools(); }
  CToolMgr(const CToolMgr&) = delete;
  CToolMgr& operator=(const CToolMgr&) = delete;

  CCadView* View() const { return view_; }
  // The current tool (null before the first selection).
  CTool* GetCurrentTool() const { return current_; }
  // The null tool's id when no tool is current.
  int GetCurrentToolId() const { return current_ != nullptr ? current_->GetId() : kToolNull; }
  // Makes the tool current: the replaced tool's id becomes the previous
  // tool, and the new tool hears of its activation.
  void SetCurrentTool(CTool* tool);
  // The tool for the id made current: an id already current is resumed
  // when suspended, else restarted; another comes from the cache or is
  // made. An id nobody can make gives the null tool.
  CTool* SelectTool(int id);
  void ReleaseAllTools();

  int GetDefaultTool() const { return defaulttool_; }
  void SetDefaultTool(int id) { defaulttool_ = id; }
  int GetPreviousTool() const { return previoustool_; }
  int GetFlag() const { return flag_; }
  void SetFlag(int flag) { flag_ = flag; }
  size_t CachedCount() const { return tools_.size(); }

 protected:
  // A new tool for the id, owned by the caller; null when this manager
  // makes no such tool. The common manager makes only the null tool: the
  // drawing tools come with the views that carry them ("NOTIMP").
  virtual std::unique_ptr<CTool> CreateTool(int id);

 private:
  CCadView* view_;
  // Most recently used first.
  std::vector<std::unique_ptr<CTool>> tools_;
  CTool* current_ = nullptr;
  int defaulttool_ = kToolNull;
  int previoustool_ = 0;
  int flag_ = 0;
};
