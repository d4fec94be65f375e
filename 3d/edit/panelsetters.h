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

// The sides the panel tool's record hands to the panel builder: the picked
// line with its material side, the panel's length and the angle it was
// given. A tool's pieces stay as the tool made them; two tool lines on two
// faces take the tool's two banks. A tool of four pieces goes round the
// body the line's face belongs to: the other three sides are the edges the
// ring's faces have along the line; without such a ring only the line gets
// a panel. A tool piece centred on a line of its own stands where its line
// was picked. True when the sides are a ring.
bool preparepanelsides(zdoc_tag* doc);
