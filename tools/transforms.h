// What the move, copy, rotate, scale, mirror and group tools share between a
// finished gesture and the core: the start check of the selection, the drag
// record of the preview, the test for expressions that name items, the
// pick-up of such values before the items move, the copy runner that works
// one layer group at a time, and the report of a selection too long for a
// command line. Every change runs as command text through the view.
#pragma once

#include <string>
#include <vector>

#include "app/worldtypes.h"
#include "core/geom/geomtypes.h"
#include "korvid/transformdrags.h"

class CCadView;
class CViewSelection;
struct zitem;

// The preview record of a transform of the selection.
class CDragInfo {
 public:
  CDragInfo();
  ~CDragInfo();
  CDragInfo(const CDragInfo&) = delete;
  CDragInfo& operator=(const CDragInfo&) = delete;
  void SetView(CCadView* view) { view_ = view; }
  CCadView* View() const { return view_; }
  void SetMoveDrag(CViewSelection* selection, CCoord from, CCoord to);
  void SetRotateDrag(CViewSelection* selection, CCoord about, CCoord handle);
  void SetScaleDrag(CViewSelection* selection, CCoord centre, CCoord handle);
  void SetScaleXDrag(CViewSelection* selection, CCoord a, CCoord b, float factor);
  void SetScaleYDrag(CViewSelection* selection, CCoord a, CCoord b, float factor);
  // The items to draw for the cursor at the point (the caller frees them).
  zitem* GetDragItems(CCoord point);
  zdraginfo_tag* Record() { return &record_; }

 private:
  void Clear();
  zdraginfo_tag record_{};
  CCadView* view_ = nullptr;
};

// Whether the view's selection may be transformed by the current tool; the
// refusals other than an empty selection are told in a message box.
bool CanTransformSelection(CCadView* view);
// The expression names items other than being one item reference itself.
bool HasItemReferences(const std::string& text);
// A transform's selection was too long: with undopickup the open bracket of
// the pick-up is closed and undone first; then "选项太长.".
void ReportSelectionTooLong(CCadView* view, bool undopickup);
// Each run leaves only its own copies selected; the caller selects all of
// them by the joined text.
//
// Runs the transform once per layer group of the selection (null: the
// view's); the joined reference texts of the new items in outseltext. The
// result of the last run (-1 failure).
int RunTransformPerLayer(CCadView* view, bool assigntolayer, const std::string& text, int keepmode,
                         CViewSelection* selection, std::string* outseltext, std::vector<int>* outlayers = nullptr,
                         std::vector<std::string>* outchunks = nullptr, std::vector<std::string>* outrefs = nullptr);
// Opens an undo bracket and runs the PICKUP text logged; a second text of
// the same pick-up runs in the bracket already open.
void RunPickup(CCadView* view, const std::string& pickup, const std::string& second = std::string());
