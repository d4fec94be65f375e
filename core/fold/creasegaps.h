// Creases made continuous before the faces are traced: pieces continuing
// each other across a short gap are joined, creases stopping short of or
// running past a cut are brought onto it, cuts just short of a crease are
// lengthened to it, and the many short cuts of a cut-crease pattern lying
// on a long crease are taken out of the cut lines.
#pragma once

#include <vector>

struct zitem;
struct zitemgroup;

// The size unit of the markers: 0.014 times the larger side of the items'
// extent.
float markerunit(const std::vector<zitem*>& cuts);
// Joins collinear crease pieces of one rule across gaps of up to 10 that
// no cut or other crease crosses; a cut lying along the gap is taken out of
// the cuts (it is a nick of the crease), else a gap under the fixing gap is
// marked with a circle of rule 4. Absorbed pieces are freed and their slots
// cleared.
void joincreasegaps(std::vector<zitem*>* cuts, std::vector<zitem*>* creases, float fixgap, float unit,
                    zitem** errors);
// Straight creases are lengthened or shortened onto the nearest cut or
// crease within the extension; cuts ending just short of a crease's end are
// lengthened to it (marked with a circle of rule 2). A crease reaching
// nothing at either end, unless it is curved or touches one of the extra
// item groups, takes rule 0 and class 257 and, with a group list, a copy
// of it of class 6 becomes a dangling group. Crease ends that meet are
// snapped together.
void extendcreases(std::vector<zitem*>* cuts, std::vector<zitem*>* creases, float extension, float unit,
                   zitemgroup** groups, zitem** errors, const zitemgroup* extras = nullptr);
// More than 20 cuts lying along one crease longer than 25 are taken out of
// the cuts; once any were, only the cuts of rule 1 stay. True when cuts went.
bool marklinesalongcreases(const std::vector<zitem*>& creases, std::vector<zitem*>* cuts);
// Crease ends that nearly meet (within 0.015) are set to the point most of
// them, and of the cuts' ends there, share.
void snapcreaseends(const std::vector<zitem*>& cuts, std::vector<zitem*>* creases);
