// The geometry manager: the one road by which tools, pages and views change
// a design. It never edits the design itself; it wraps a command of the
// core's language in the steps every change from the user interface needs:
// an undo bracket, the variable-type check, the unit conversion, logging
// through "loggeom", the cursor position, the redraw hint, the current
// tool's notice and the update of every view.
#pragma once

#include <functional>
#include <string>

class CCadView;
class CKMPlotHint;
struct zdoc_tag;
struct zview_tag;

// A new item placed by reference in a layer's section makes that section
// the view's working one, and a window draws its working section only: a
// design window that worked on the whole design goes on doing so.
class CKeepDesignWorkingSection {
 public:
  explicit CKeepDesignWorkingSection(zview_tag* view);
  ~CKeepDesignWorkingSection();
  CKeepDesignWorkingSection(const CKeepDesignWorkingSection&) = delete;
  CKeepDesignWorkingSection& operator=(const CKeepDesignWorkingSection&) = delete;

 private:
  zview_tag* view_ = nullptr;
  struct Saved;
  Saved* saved_ = nullptr;
};

class CGeometryMgr {
 public:
  explicit CGeometryMgr(CCadView* owner) : owner_(owner) {}
  virtual ~CGeometryMgr() = default;

  void SetOwner(CCadView* owner) { owner_ = owner; }
  CCadView* Owner() const { return owner_; }

  // Hook after each executed change.
  virtual void AfterCommand(CKMPlotHint* hint) { (void)hint; }

  // ---- basic steps
  // True on success (failed receives 0); a failure without failed shows
  // the command and the core's error.
  bool RunCommand(const std::string& text, int* failed = nullptr);
  // True when the command FAILED; reports the failure unless failed is
  // given.
  bool RunHintedCommand(CKMPlotHint* hint, const std::string& text, int* failed = nullptr);
  void BeginUndo(CKMPlotHint* hint);
  void EndUndo(CKMPlotHint* hint);
  // Asks about a variable whose declared type does not fit its use.
  void CheckVariableTypes(const std::string& text);
  // The command with its expressions in the document's units; warnings go
  // to the owner's message handler and the command is kept.
  std::string ConvertUnits(const std::string& text);
  // "loggeom" with the checked, converted and quoted command; true when it
  // failed.
  bool LogCommand(CKMPlotHint* hint, const std::string& text, int* failed = nullptr);
  bool LogCommandChecked(CKMPlotHint* hint, const std::string& text);
  // "move to X Y" with the cursor point in document units.
  void LogCursorPosition(CKMPlotHint* hint);

  // ---- compound operations
  // The change as the user made it: with asundounit inside beginundo /
  // endundo after the cursor position. Answers 1 when the command failed.
  int Execute(const std::string& text, bool removeextends, bool recolor, int* failed, bool asundounit);
  // Without undo bracket and logging; every view updated with the hint.
  void ExecuteAndUpdate(const std::string& text);

  // The command logged with " ITEMREF " and the reference of the next
  // item; that reference, or "" when there is none (nothing runs) or the
  // command failed.
  std::string LogItemCommand(CKMPlotHint* hint, const std::string& text, int item);
  // Makes the items of the command with the current item attributes; the
  // reference of the next item, or "". The common manager makes them as
  // LogItemCommand does.
  virtual std::string ApplyItemGeometry(CKMPlotHint* hint, const std::string& text, int item) {
    return LogItemCommand(hint, text, item);
  }
  // The section selector of the next new item's reference: the current
  // layer of the owner's document.
  virtual int GetItemRefSection();
  // The reference the next new item gets ("" for none).
  std::string NextItemReference(int item);

  // Each inside one undo step after the cursor position.
  void ExecuteItemCommand(const std::string& text, int item);
  // Through ApplyItemGeometry: the drawing tools' new items.
  void ExecuteGeometryCommand(const std::string& text, int item);
  void ExecuteItemCommandRecolor(const std::string& text, int item);
  void ExecuteItemCommandEx(const std::string& text, int item, bool removeextends);
  // The command on the view's selection as one undo step: the selection's
  // extended marks removed first, the selection put back after.
  void ExecuteSelectionCommand(const std::string& text, bool removeextends, bool keep);
  // The view's extended items removed, their areas into the hint.
  void DeleteExtendItems(CKMPlotHint* hint);
  // True when the grain or side changed (commands run).
  bool SetGrain(zdoc_tag* doc, zview_tag* view, int grain, bool rotate, int angle);
  void SetSides(int designside, int dieside, bool negate);
  bool SetSide(zdoc_tag* doc, zview_tag* view, int side, bool negate);
  bool SetSide(int side, bool negate);

  // Run in the given core document and view: true on success.
  bool RunCommandIn(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed = nullptr);

  // Every command line run, in order (tests record them; null: none).
  static std::function<void(const std::string&)>& CommandObserver();

 private:
  void ToolNotice(CKMPlotHint* hint);
  void PaletteStep(CKMPlotHint* hint);
  // The command-error report of the command (without its "loggeom") and
  // the core's short text of code (null: the last error).
  void ReportFailure(const std::string& text, const char* code = nullptr);
  CCadView* owner_;
};

// The longest command line the core takes.
constexpr size_t kMaxCommandLine = 4095;
