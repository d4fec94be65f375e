// Labels of folds that name the rule of the flat source design they follow:
// the rule's section path and its pointage, "(%s,%4.2f)". The tear steps
// save them with the fold state and find the rule again from them.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;

// The label of the rule of the source nearest the point (within 7; a cut
// wins over a crease at equal distance); its length, 0 when none is found.
int nearestsourcerule(zcoord_tag point, zdoc_tag* source, std::string* text);
// The fold's label becomes the prefix and the rule found at the point (or
// the given text alone) when the document's 3D state has a source design
// and a rule is found there.
void labelfold(zdoc_tag* doc, zcoord_tag point, const char* prefix, const char* text, zfold* fold);
