// The panel tool's values and the direction a panel grows in from its line.
#pragma once

struct zdoc_tag;
struct zpaneledge;

// The unit direction a panel at the fold angle (pi: flat, continuing its
// face) grows in from the edge, away from the face's material; false when
// the edge has no face or no length.
bool paneledgedirection(const zpaneledge& edge, float angle, float out[3]);

// Each side of the panel tool that has an edge gets the direction its panel
// grows in: the first at the tool's given angle (flat without one), the
// others at their own angle when they have one.
void paneledgedirections(zdoc_tag* doc);
