// Small helpers that views, tools, dialogs and owner-drawn buttons share:
// the empty-design test, parametric-menu lookups, marker-scaled sizes,
// pictures loaded for buttons and recoloured, and the TrueType faces of
// the font lists. None keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/base/winmsg.h"

class QImage;
struct zboxnode;
struct zdoc_tag;
struct zprintitem;
struct zselitemref;
struct zview_tag;
namespace qb::desk {
class Window;
}

// Every design view of the open windows, and each of its close-ups,
// repainted with erasing.
void InvalidateAllViews();
// True, after the warning that lines inside a one-up cannot change, when
// the items lie inside a one-up; the caller then stops.
bool RefuseEditInsideOneUp(const zselitemref* items);
// Whether the core's selection or paste commands left items selected in
// the document.
bool GetCoreSelectState(const zdoc_tag* doc);
// Writes the print items; an id of 0 or more becomes the current one.
// Always false.
bool StorePrintItems(zdoc_tag* doc, const zprintitem* items, int currentid);
// The dimensions' values brought up to date; true when any changed (the
// hints then hold what to redraw).
bool UpdateDimValue(zdoc_tag* doc, zview_tag* view, zboxnode** hints);
// Moves the rectangle (screen pixels), keeping its size, into the work area
// of the screen nearest the window: left and top edges first, then right
// and bottom, each direction on its own. True when it was inside already
// (or there is no screen to fit it to), false when it moved.
bool FitRectIntoWorkArea(qb::desk::Window* window, qb::winrect* rect);
// The same against a given work area.
bool FitRectIntoArea(const qb::winrect& area, qb::winrect* rect);
// A window lying wholly outside the work area of its nearest screen moved
// into it, keeping its size (a window partly on the screen stays); true
// when it moved.
bool KeepWindowOnMonitor(qb::desk::Window* window);
// The rectangle moved as that does against a given work area.
bool KeepRectOnArea(const qb::winrect& area, qb::winrect* rect);
// This program's designs ask no parametric prompts.
bool HasParametricPrompts(zdoc_tag* doc);
// The system's platform id (2, the NT family, on every system this runs
// on) and the kernel's major and minor version.
void GetOsVersion(int* platform, int* major, int* minor);

// True when the drawing-type lines of the design span less than 0.005 in
// both directions.
bool HasNoDrawnItems(zdoc_tag* doc, zview_tag* view);
// The first variable of the parametric menus named so (the name upper-cased
// first); menu and variable from 1, both 0 when none.
bool FindParametricVariable(zdoc_tag* doc, const std::string& name, int* menu, int* variable);
// The number (from 1) of the first menu whose name is exactly the name; 0.
int FindVQMenuByName(zdoc_tag* doc, const std::string& name);
// A size scaled by the document's marker size factor (unchanged without a
// document or with a factor below 0.005).
float ScaleByMarkerSizeFactor(zdoc_tag* doc, float size);

// Every pixel of the from colour becomes the to colour (colours 0x00BBGGRR).
// 8-bit pictures by their colour table (true and unchanged when either
// colour is missing from it), 16-bit ones in 5-5-5 form, 24 and 32 bits by
// their bytes; any other depth gives false and the picture stays.
bool ReplaceBitmapColour(QImage& image, qb::colorref from, qb::colorref to);
// The picture of the file (found on the search path, else the path as
// given). With a box whose width and height both differ from the
// picture's, the result is the box filled grey (192) with the picture
// stretched into it: centred at its own size where the box is larger,
// squeezed to the box where it is smaller.
bool LoadImageFileToBitmap(const std::string& path, QImage* out, const qb::winsize* box);

struct TrueTypeFace {
  std::string name;
  // The style flags passed to the font list: regular 1 1 1, bold only
  // 0 1 0, italic only 0 0 1, bold italic 1 1 1.
  int flags[3] = {0, 0, 0};
};
// The scalable faces of the system's font database.
std::vector<TrueTypeFace> ListTrueTypeFaces();
// The flags of one style of a face.
void TrueTypeStyleFlags(bool bold, bool italic, int flags[3]);
