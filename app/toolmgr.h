// Tools and the view's tool manager: every mouse and key event of a view's
// drawing area goes to one current tool, which the manager keeps. The
// manager holds one tool per level: a tool of a higher level (zoom, pan,
// close-ups) runs above the one below and hands control back when it says
// it is finished. Making a tool for an id is the concrete view's manager's
// business.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/windowhost.h"

namespace qb::desk {
class Window;
}
namespace qb {
class DeviceContext;
}
class CGWnd;
class CCadView;
class CKMView;
class CKMPlotHint;
class CPrompt;

constexpr int kToolNull = 25569;
constexpr int kToolSelect = 25520;
constexpr int kToolManualOrder = 25625;
constexpr int kToolRestartCurrentId = 25670;

// The application's snap-flag word: which snaps and alignments the current
// tool takes. Each tool sets it for its input states; the manager keeps it
// per level so a tool resumed below a finished one gets its own back.
int GetAppSnapFlags();
void SetAppSnapFlags(int flags);

// The base tool: it draws nothing and takes no input, which is all the null
// tool does. Tools override the hooks they need.
class CTool {
 public:
  explicit CTool(int id, int level = 0) : id_(id), level_(level) {}
  virtual ~CTool() = default;
  CTool(const CTool&) = delete;
  CTool& operator=(const CTool&) = delete;

  virtual int GetId() const { return id_; }
  // 0 the drawing tools, 1 and 2 tools that run over them for one action,
  // 3 viewing tools over all of them.
  virtual int GetLevel() const { return level_; }
  // Done: the manager leaves it for the tool below.
  virtual bool IsFinished() { return false; }
  // False refuses the start (the tool stays current all the same).
  virtual bool Start(CCadView* view) {
    Attach(view);
    return true;
  }
  // Just before the manager deletes the tool.
  virtual void Stop() {}
  // Whether a tool resumed below must start over after the tool of the id
  // ended above it.
  virtual bool NeedsRestartAfter(int id) {
    (void)id;
    return false;
  }
  virtual void ClearToolFlags();
  bool IsSuspended() const { return suspended_; }
  virtual void Suspend(bool on) { suspended_ = on; }
  // One-shot: whether the tool changed the selection since last asked.
  virtual bool TakeNotice() { return false; }
  virtual void ShowStatusPrompt();
  virtual void ShowPrompts(bool show) { (void)show; }
  virtual void ClearExtendItems(CKMPlotHint* hint) { (void)hint; }

  // Made current by the manager.
  virtual void OnActivate() {}
  // Selected again while current: starts over. The base forgets the tool
  // flags and the view's temporary item lists.
  virtual void Restart();
  virtual void EraseRubberBand() {}
  virtual void ForgetRubberBand() {}
  // A command ran through the view's geometry manager.
  virtual void CommandDone(CKMPlotHint* hint) { (void)hint; }
  // After undo or redo put the selection back.
  virtual void OnUndo() {}
  virtual void OnRedo() {}
  // The view's display mode changed under the tool (what it shows may be
  // gone or back).
  virtual void AfterViewMode() {}
  virtual void OpenKeypad() {}
  virtual void OnFrameSize() {}
  // Input of the view's drawing area; the base tool takes none.
  virtual void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  // A right click the tool takes itself (true: no menu opens).
  virtual bool OnRightClick(CCadView* view, uint32_t flags, int x, int y) {
    (void)view, (void)flags, (void)x, (void)y;
    return false;
  }
  virtual void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) { (void)view, (void)flags, (void)x, (void)y; }
  virtual void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
    (void)view, (void)key, (void)repeat, (void)flags;
  }
  virtual void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
    (void)view, (void)key, (void)repeat, (void)flags;
  }
  // A key the view hands on as a command (its Esc): the tool's key-down
  // handling takes it.
  virtual void OnKey(uint32_t key, uint32_t repeat, uint32_t flags) { OnKeyDown(GetCadView(), key, repeat, flags); }
  // False: the view sets its own cursor.
  virtual bool OnSetCursor(CCadView* view, int hittest, uint32_t message) {
    (void)view, (void)hittest, (void)message;
    return false;
  }
  virtual void OnTimer(uintptr_t id) { (void)id; }
  // After the view painted part of the window (dc clipped to it): what the
  // tool keeps on the picture is drawn there again.
  virtual void OnPaint(CGWnd* window, qb::DeviceContext* dc) { (void)window, (void)dc; }
  // The same for a close-up window of the view, which paints itself.
  virtual void OnPaintWindow(CGWnd* window, qb::DeviceContext* dc) { OnPaint(window, dc); }
  // What the tool drew is taken as gone, its window with it: the next
  // event gives the window again.
  virtual void Clear() {}
  virtual void SetViewMoving(bool moving) { (void)moving; }
  // The view's input is blocked (a locked layer) when the tool is selected:
  // its prompts go off the screen (show false).
  virtual void OnInputBlocked(bool show) { ShowPrompts(show); }
  virtual void OnViewClosing(CGWnd* window) { (void)window; }
  virtual void OnSetFocus(qb::windowid old) { (void)old; }
  // The value prompt the tool takes input in now (a prompting tool makes
  // its first one current on the first request); null for other tools.
  virtual CPrompt* GetCurrentPrompt() { return nullptr; }
  // The edit window of the tool's value prompt with the prompt's kind (0
  // the first kind, a prompt that takes no Esc); null without a prompt.
  // The base answers for the current prompt, kind its input state.
  virtual qb::desk::Window* GetPromptEdit(int* kind);
  // The view's motion timer ran out: the cursor rests.
  virtual void SetHover(bool on) { (void)on; }

  CCadView* GetCadView() const { return cadview_; }
  CKMView* GetKMView() const { return kmview_; }

 protected:
  // The view the tool works in (every Start does this first).
  void Attach(CCadView* view);
  // In a folded view showing the perspective of one view (option word 4),
  // a tool that is not a viewing tool makes the view show it in all.
  void CheckFoldedViewRestart();
  // A wheel gesture of the view ends with every restart.
  void ResetViewWord();

 private:
  int id_;
  int level_;
  bool suspended_ = false;
  CCadView* cadview_ = nullptr;
  CKMView* kmview_ = nullptr;
};

// The idle tool, and the tool of an id nobody can make.
class CNullTool : public CTool {
 public:
  CNullTool() : CTool(kToolNull, 0) {}
};

// Exists only to make the tool below it start over: finished at once, so
// the next event pops it and restarts the tool it ran above.
class CRestartCurTool : public CTool {
 public:
  CRestartCurTool() : CTool(kToolRestartCurrentId, 3) {}
  bool IsFinished() override { return true; }
};

// The usage feature name of a tool's command ("Unknown" for other ids).
const char* GetToolFeatureName(int command);

class CToolMgr {
 public:
  static constexpr int kLevels = 4;
  // PopTool's answers.
  enum : int { kPopUnfinished = 1, kPopDefault = 2, kPopResumed = 4, kPopResumedShowBar = 12 };

  explicit CToolMgr(CCadView* view) : view_(view) {}
  virtual ~CToolMgr() { DestroyAll(); }
  CToolMgr(const CToolMgr&) = delete;
  CToolMgr& operator=(const CToolMgr&) = delete;

  CCadView* View() const { return view_; }
  void SetView(CCadView* view) { view_ = view; }
  // The current tool (null before the first selection).
  CTool* GetCurrentTool() const { return current_; }
  // The null tool's id when no tool is current.
  int GetCurrentToolId() const { return current_ != nullptr ? current_->GetId() : kToolNull; }
  // Makes the tool current: the replaced tool's id becomes the previous
  // tool, and the new tool hears of its activation. The manager does not
  // take ownership.
  void SetCurrentTool(CTool* tool);
  // The tool for the id made current: an id already current is resumed
  // when suspended, else restarted; another is resumed from its level or
  // made, and the tools of its level and above go. An id nobody can make
  // gives the null tool after a message box. With the layer check a tool
  // the current layer refuses changes nothing (null).
  CTool* SelectTool(int id, bool layercheck = false);
  // Leaves finished tools (the answers above).
  int PopTool();
  void DestroyAll();
  void ReleaseAllTools() { DestroyAll(); }

  int GetDefaultTool() const { return defaulttool_; }
  void SetDefaultTool(int id) { defaulttool_ = id; }
  int GetPreviousTool() const { return previoustool_; }
  int GetFlag() const { return flag_; }
  void SetFlag(int flag) { flag_ = flag; }
  // The tools alive, one per level at most.
  size_t CachedCount() const;
  CTool* ToolAtLevel(int level) const { return level >= 0 && level < kLevels ? tools_[level].get() : nullptr; }

 protected:
  // A new tool for the id, owned by the caller; null when this manager
  // makes no such tool. The common manager makes only the null tool.
  virtual std::unique_ptr<CTool> CreateTool(int id);
  // Whether the current layer lets the tool of the id start.
  virtual bool LayerAllows(int id) {
    (void)id;
    return true;
  }
  // The view's display of the current tool after a change.
  virtual void ToolChanged();

 private:
  std::unique_ptr<CTool> CreateToolOrNull(int id);
  void DeleteLevel(int level);
  CCadView* view_;
  std::unique_ptr<CTool> tools_[kLevels];
  int savedsnap_[kLevels] = {};
  CTool* current_ = nullptr;
  int defaulttool_ = kToolNull;
  int previoustool_ = 0;
  int flag_ = 0;
};
