// The blanking tool in a layout's window: the commands that build its frame,
// boards and contours, and the placing tools through which the user drives
// the parameter objects of the parts placed one by one (drag lines while the
// pointer moves, the part created where it is clicked).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/viewtools.h"
#include "core/geom/geomtypes.h"

class CTool;
class CMfgDoc;
class CMfgView;
struct zdoc_tag;
struct zitem;
class CBlankingPlacer;

// The placing tool of one kind of part: the part follows the pointer as drag
// lines (dotted where it may not go), a click creates it, Space turns it a
// quarter, Esc ends the tool (the first point of a part drawn by two points
// first). Ctrl places midway between the part placed last and the pointer,
// Shift lines it up with that part, as far as the kind of part knows how.
class CBlankingPlaceTool : public CDragTool {
 public:
  CBlankingPlaceTool(int id, std::unique_ptr<CBlankingPlacer> placer);
  ~CBlankingPlaceTool() override;
  bool Initialize() override;
  void Restart() override;
  bool HasRubberBand() override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;

  // A click at the world point with the keys of the flags: true when a
  // part was placed.
  bool Place(zcoord_tag at, uint32_t flags);
  // The settings were read and the part can be placed.
  bool Ready() const { return ready_; }
  // The component section of the part placed last, empty when the last
  // click placed none.
  const std::string& LastPlaced() const { return lastplaced_; }
  // The drag lines for the pointer at the point (the tool keeps them).
  const zitem* LinesAt(zcoord_tag at, uint32_t flags, bool* valid);
  float Angle() const;

 private:
  CMfgView* mfgview() const;
  void readsettings();
  void freelines();
  zcoord_tag positionfor(zdoc_tag* doc, zcoord_tag at, uint32_t flags);
  void rebuild(CCoord at, uint32_t flags);
  bool choosedesign(zdoc_tag* doc);

  std::unique_ptr<CBlankingPlacer> placer_;
  bool ready_ = false;
  zitem* lines_ = nullptr;
  bool valid_ = false;
  bool havefirst_ = false;
  zcoord_tag first_{};
  bool haslast_ = false;
  zcoord_tag last_{};
  std::string status_;
  std::string lastplaced_;
};

// The placing tool of a blanking command; null for other ids.
std::unique_ptr<CTool> CreateBlankingTool(int id);
// A blanking command of the view: a placing command makes its tool current,
// the others run at once in an undo step of their own.
void RunBlankingCommand(CMfgView* view, int id);
// Whether the frame built before still stands where the layout's one-ups
// and the frame settings put it (true also when no frame was built).
bool BlankingFrameFits(zdoc_tag* doc);
// After a change of the layout a frame that no longer fits is built again,
// in an undo step of its own. True when it was rebuilt.
bool KeepBlankingFrame(CMfgDoc* doc);

void InstallBlankingTools();
void RemoveBlankingTools();
