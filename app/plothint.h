// The redraw hint of one command: what the command changed (dirty extents
// from the core, items to repaint, an overlay action), applied to each
// window that shows the document instead of repainting everything.
#pragma once

#include <cstdint>

#include "core/model/plothints.h"

class CCadView;
class CGWnd;
class CViewItemStore;
struct zitem;

class CKMPlotHint {
 public:
  explicit CKMPlotHint(CCadView* owner = nullptr);
  ~CKMPlotHint();
  CKMPlotHint(const CKMPlotHint&) = delete;
  CKMPlotHint& operator=(const CKMPlotHint&) = delete;

  // Frees the extents and items and resets the flags and the action; the
  // margin keeps its value.
  void ClearHints();
  void Apply(CGWnd* window);
  zplothints* GetHintRecord() { return &record_; }
  zplothints* GetOwnedHintRecord() { return owner_ != nullptr ? &record_ : nullptr; }
  CCadView* Owner() const { return owner_; }

  // Whether the hint's items are repainted in the window (all windows, or
  // with owneronly only the owner's).
  bool RepaintsItemsIn(CGWnd* window) const;
  // Pixels around dirty extents: the margin when it lies in 2..100, else 2.
  int EffectiveMargin() const;

  // The front end's parts of the hint.
  int margin = 2;
  bool owneronly = false;      // items repainted only in the owner's window
  zitem* items = nullptr;      // items to repaint (not owned)
  int overlayaction = 0;       // 0..12
  bool palettechanged = false;

 private:
  // Draws or invalidates the view's lists that the overlay action names.
  void applyoverlayaction(CGWnd* window, CViewItemStore* store);

  CCadView* owner_;
  zplothints record_{};
};

// What Apply did to a window, for tests: whole repaints, rectangles
// invalidated, item repaints.
struct plothintcounts {
  int wholerepaints = 0;
  int invalidated = 0;
  int itemrepaints = 0;
  int lastmargin = 0;
  int lastbottom = 0;
};
plothintcounts& PlotHintCounts();
