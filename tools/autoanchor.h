#pragma once
// The anchor text a drawing tool gives a point it places: the core's
// automatic anchor expression, or the tool's own text where none applies.

#include <string>

#include "app/worldtypes.h"

class CCadView;
struct zsize_tag;

// Imported PostScript workspaces (type 3) hold no item references worth
// anchoring to, so they always take default_text; otherwise the core's
// anchor expression of point within box, or default_text when the point
// anchors to no item.
std::string AutoAnchorText(CCadView* view, const zsize_tag* box, CCoord point, const std::string& default_text);
