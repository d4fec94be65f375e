#pragma once
// The anchor text a drawing tool gives a point it places: the core's
// automatic anchor expression, or the tool's own text where none applies.

#include <string>

#include "app/worldtypes.h"

class CCadView;
struct zsize_tag;

// The core's anchor expression of point within box, or default_text when
// the point anchors to no item. Sheet layouts (workspace type 3) always take
// default_text: their items belong to the placed designs, and an anchor
// would tie the point to one placement.
std::string AutoAnchorText(CCadView* view, const zsize_tag* box, CCoord point, const std::string& default_text);
