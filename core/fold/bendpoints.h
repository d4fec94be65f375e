// Bend points of bends and curved folds.
#pragma once

struct zfold;
struct zfolddesign;
struct zfolddomain;
struct zbendpoint;

// Repairs the 2D ruling directions of the fold's bend points.
void fixbendnormals(zfold* fold);
// Repairs broken 3D directions at the two ends of every bend.
void fixbend3dnormals(zfolddesign* design);
// The master's bend point nearest the point, its data copied into the point;
// none when no master point lies within 1.
zbendpoint* nearestmasterbendpoint(zfolddesign* design, zfold* fold, zbendpoint* point);
void copymasterbendpoints(zfolddesign* design);
void syncsegmentbends(zfolddesign* design, zfold* fold);
// The run of master points that the segment covers.
void curvestripindices(zfolddesign* design, zfold* fold, int* first, int* last);
int domainfacekind(zfolddesign* design, const zfolddomain* domain);
// True when any number of points in use changed.
bool harmonisestripcounts(zfolddesign* design, int mode);
// The bend points of every strip whose ends are settled, placed along the
// fold's line between the strip's ends: at the line's vertices, with the
// rows that rulings join point by point brought to one count.
void placestrippoints(zfolddesign* design);
