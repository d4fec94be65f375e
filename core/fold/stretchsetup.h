// The steps that prepare stretch by window over the line model of
// stretchrecord.h: the face tree of the stretched designs, cut edges cut
// into pieces, line ends joined into nodes, the lines classified against
// the window, the faces grouped into coplanar panels with classes and
// corner weights, and the redundant lines of a group dropped.
#pragma once

#include <array>
#include <vector>

#include "core/fold/stretchrecord.h"

struct z3dcamera;
struct zitem;

// Mean width of a closed outline: 2 x area / perimeter (0 when empty).
float outlinemeanwidth(const zitem* outline);
// Longest piece a cut edge is cut into on faces of these mean widths (the
// second below 0 when the edge has one face): 0.3 x the smaller, at most 10.
float stretchpiecelength(float width1, float width2);
// Copies of the items of a chain cut into pieces of at most the length,
// each piece a chain of its own: lines in equal parts, arcs by equal angles.
std::vector<zitem*> cutchainpieces(const zitem* chain, float length);

// The face table breadth-first from each design's base face over every
// fold not of kind 1 (each face once a design).
void stretchfacetree(zstretchset* s);
// The line ends joined: ends within 0.005 whose lines share a face become
// one node; the nodes get their flat points and line counts.
void stretchnodes(zstretchset* s);
// The 3D distance along the line whose projection lies at the projected
// parameter x (the start distance t), refined at most 20 steps.
float windowdistance(z3dcamera* camera, const zmatrix3d* mirror, const zstrline& line, float t, float x);
// Enter and leave distances of a line through the window and its ends'
// inside flags (mode 1 sets them, mode 2 sets only those found inside, to 2).
void classifystretchline(z3dcamera* camera, const zmatrix3d* mirror, int mode, zstrline& line, const float window[4]);
// Every line in mode 1; the record is done when no end lies inside.
void classifystretchlines(z3dcamera* camera, zstretchset* s);
// The coplanar touching faces get a common group number; returns the count.
int groupcoplanarpanels(zstretchset* s);
// A group's class from the sides of its corners: 0, 1, 2 or 4; bends is
// the number of bend faces it holds.
int classifypanel(zstretchset* s, zstrgroup& g, int bends);
// The group's handle goes onto its nearest corner when one lies within
// 2.5 x caliper + 2.5 of it (the corner's index kept), else its index is -1.
void panelhandlesnap(const zstretchset* s, zstrgroup& g);
// The worst ratio of node distance to line length (below 1 either way).
float stretchratio(const zstretchset* s);
// The shorter of two nearly parallel lines lying along each other within
// w = 2.5 x caliper + 2.5 dropped, until nothing drops.
void dropparallelduplicates(const zstretchset* s, float caliper, std::vector<int32_t>& lines);
// Lines ending on the middle of another, or lying inside a band of longer
// lines that share a face with them, dropped (x the handle distance).
void reducegrouplines(const zstretchset* s, float x, std::vector<int32_t>& lines);
// The closed four-item loop between two segments, positive orientation,
// of the two pairings the one of larger absolute area.
zitem* quadbetweenlines(const float a[4], const float b[4]);
// Corner weights of every group, shared at nodes of several groups, and
// the gradient of rigid groups whose shared corners differ.
void stretchweights(zstretchset* s, const float view[3]);
// Turns a rigid group whose shared corners carry different weights into a
// deformed one with interpolated weights; whether it did.
bool stretchgradient(zstretchset* s, zstrgroup& g, const float view[3]);
// Of the corners off a deformed group's majority side (flat points), the one
// that pulls the group from its far corner instead of square to the line
// from there to the majority's centre; -1 when none does.
int deformedpullpoint(const float far[2], const float centre[2], const std::vector<std::array<float, 2>>& minority);
// The free ends of stretched lines moved along their lines by the drag
// component, and the ends of inside lines lying on them with them.
void propagatestretch(zstretchset* s, const float dragdir[3]);
// How a deformed panel whose corners the window's sides classify (not one
// graded by its neighbours) lengthens: its moving end (the corners of its
// majority side) goes d along the drag and keeps its height e off it,
// measured from its staying end along the drag's direction in its plane,
// so its length becomes sqrt(d^2 + e^2). Every corner of the moving end
// moves along that direction by the change; none when the panel is no
// such panel or the drag stands square to it.
struct zpanellength {
  bool lengthens = false;
  float along[3] = {0, 0, 0};  // unit, in the scene, towards the moving end
  float length = 0.0f;         // from its staying end along that direction
  float change = 0.0f;
};
zpanellength panellengthchange(const zstretchset* s, const zstrgroup& g, const float dragdir[3], float amount);

// Moved origins and normals of the groups for the stretch amount; a
// deformed group's turn about its hinge is stored as the turn of the
// designs owning it (and as the record's slope for the handle's group).
void movepanelgroups(zstretchset* s, const float dragdir[3], float amount);
// A group's frame from its lines: the plane of the pair of lines spanning
// the most (its normal stored in the group, turned to agree with it) or
// the group's normal; the first axis across the stretch direction when the
// plane is steep to it, else along the pair's first line. 1 from two
// lines, 2 from the stored normal, 0 without lines.
int groupframe(zstretchset* s, zstrgroup& g, const std::vector<int32_t>& lines, zmatrix3d* frame, bool* steep);
// Nodes lying on a group's plane (within the threshold) and on its face
// join the group, at most three groups a node and none nearly parallel to
// one it has; each node's groups then run in group order.
void attachnodestogroups(zstretchset* s, float threshold);
// Each node's groups, largest key first: a deformed group (class 4 and
// above) counts the size of its view dot, a rigid or edge-on one 1, none 0.
void sortnodegroups(zstretchset* s);
// Each member face of a group gets the 2D map from the group's first face
// into its own frame, fitted on its line ends; each corner entry the member
// face it lies on and its point there; rigid groups take the stretch
// direction as their axis, and every group its side vector (view x axis)
// and the dot of its normal with the stretch direction.
void facetransformsofgroups(zstretchset* s, const float view[3]);
// Groups standing edge-on beside the handle's group (or seen steeply, with
// no class) that share its corners follow it: the shared corners lowest
// and highest along its side vector become their handle entries, their
// places over the handle's reach their weight range, and their class 5.
// Returns how many follow.
int followpickedgroup(zstretchset* s, const float view[3]);
// Builds, classifies and weights the panel groups of the face entries.
void buildstretchpanels(zstretchset* s, const float view[3]);
// The folds between two stretched panels whose corners stand off the fold
// line by more than 1.5 x caliper + 1.5 on both sides, with their angle
// split between the turns of the groups and of the faces.
void stretchfoldtable(zstretchset* s);
// Consecutive items of a closed chain whose ends came apart re-joined at
// their intersection (within 0.02; of two the one nearer the item's end;
// with none at the next item's start after a cut, else at the item's end).
void joinchaincorners(zitem* chain);
// The mean of the items' start points; false for no items.
bool startcentroid(const zitem* items, float out[2]);
// Each face's lines, free-line and slot counts and main line.
void stretchfaces(zstretchset* s, const float view[3]);
// The face entries whose face solid is a plate: of the three faces of its
// box in the scene one is more than twice the area of either other (bent
// faces have no solid and are never plates). Returns how many were marked.
int markplatefaces(zstretchset* s);
// One more line for a group's frame: with none yet the longest line of the
// group's own face; then the face's line whose nearer end lies farthest
// (beyond the threshold) from the chosen lines, both ends outside every
// loop between two chosen lines. 1 when a line was added, 0 when none was
// (or groupframe's result when that is 0 or less); without a frame the
// lines are measured in the face's flat frame.
int nextgroupline(zstretchset* s, zstrgroup& g, float threshold, bool noframe, std::vector<int32_t>& lines);
