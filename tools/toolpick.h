// What a picking tool learns of one click: the item under the cursor with
// its reference text and geometry, the point it snapped to and its text.
// The framework's pick keeps only the point; the editing tools need the
// item too.
#pragma once

#include <string>

#include "app/worldtypes.h"
#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"

class CCadView;
class CGWnd;
struct zitem;

struct ToolPick {
  ToolPick() = default;
  ~ToolPick();
  ToolPick(const ToolPick&) = delete;
  ToolPick& operator=(const ToolPick&) = delete;
  void Reset();

  bool found = false;         // an item lies under the cursor
  bool snapped = false;       // a point of it was taken
  std::string itemtext;       // its reference, in the command language
  std::string pointtext;      // the snapped point's expression
  CCoord point;               // the snapped point, else the click
  int type = 0;               // the item's type (1 line or arc, 9 construction)
  bool arc = false;
  zgeomline line{};           // its geometry as placed
  zconline con{};             // for construction items
  zitem* copy = nullptr;      // the tool's own copy of the item
  bool inoneup = false;       // it lies inside a one-up (an included design)
};

// Picks through the core at the world point; false when nothing lies there.
bool PickItem(CCadView* view, CGWnd* window, CCoord world, int pickmode, ToolPick* out);

// A picked item inside a one-up cannot be changed: a message box says so
// and the answer is true; false for any other pick.
bool RejectOneUpLine(const ToolPick& pick);

class CGeometryMgr;
class CToolMgr;
// The view's geometry and tool managers (null without a live view).
CGeometryMgr* GeometryOf(CCadView* view);
CToolMgr* ToolMgrOf(CCadView* view);

// The core's current point ("#x", "#y") in world units.
CCoord CorePointOf(CCadView* view);

// Formats a value for a command: up to six decimals, trailing zeros gone.
std::string ValueText(double value);
