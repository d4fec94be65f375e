// The drag of the move tool: the cursor turned into a distance along the
// move axis (snapped to design edges, to whole steps or free, never past
// the axis length), the rotate drag, and the axis images under the cursor.
#pragma once

struct zdoc_tag;
struct zview_tag;

// The drag under way; one drag runs at a time, in the one 3D view the
// pointer works in. The axis direction and its point are the state's axis
// tool (axisvec, pickpt).
struct z3ddrag {
  zdoc_tag* doc = nullptr;
  float axisorigin[3] = {0, 0, 0};
  float dragoffset[3] = {0, 0, 0};
  float dragdist = 0.0f;       // along the axis, or radians for a rotate drag
  int dragvalue = 0;
  int dragmode = 0;            // 0 none, 3 a rotate drag, else the caller's mode
  float axislength = 0.0f;     // the farthest a drag reaches; 0 no limit
  int standarddrag = 0;
  float alignref[3] = {1, 0, 0};  // the reference direction of rotate-to-align
  // A fold drag has put the selected bends into its undo step; cleared as
  // the next fold drag starts, so that each drag records them once.
  int bendundotaken = 0;
};
z3ddrag& drag3d();

// The axis length from the size of the scene: ten times it, rounded to a
// round figure of document units (world units per unit given), at most
// 50000 of them.
float axislengthfor(float scenesize, float unitscale = 1.0f);
// A distance along the direction (from the point moved by the offset)
// pushed out of the stops of the designs in the way, when the collision
// search ran along that direction; else as given.
float stopsnapdistance(zdoc_tag* doc, const float dir[3], const float offset[3], float distance);
// The stops were measured from where the designs stood: a move by the
// offset along the search's line carries them along, any other move (or a
// turn, offset none) leaves none.
void carrycollisionstops(zdoc_tag* doc, const float* offset);
// The distance along the axis for the cursor (see the drag above). While
// the stretch tool is set up the distance counts from its base length, and
// its angle mode steps the stretch angle by 5 degrees on the side the drag
// started to.
float dragdistance(zdoc_tag* doc, zview_tag* view, float x, float y, int mode, float step, float tol, int value,
                   const float offset[3]);
// The axis (1 x, 2 y, 3 z) drawn through the axis origin whose image the
// cursor is on, or 0.
int alignaxisat(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, bool ends);
// The angle (radians, -pi/2 .. pi/2) about the axis that turns the
// reference direction parallel to the target; false when either lies along
// the axis.
bool alignangle(const float ref[3], const float target[3], const float axis[3], float* angle);
