// Exported hole outlines from the lines of chosen rule types that a view
// shows, for drawing tools that keep their lines out of holes.
#pragma once

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zview_tag;

// 1 with the hole list (free it with CleanUpHoleSecStruct), -1 without
// document or view; count is only cleared.
int FormHolesFromViewLinesOfType(zdoc_tag* doc, zview_tag* view, const char* types, zholesec** holes, int* count);
bool IsLineInsideTheHoles(zholesec* holes, zitem* item);
