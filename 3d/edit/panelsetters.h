// The panel tool's values and the direction a panel grows in from its line.
#pragma once

struct zpaneledge;

// The unit direction a panel at the fold angle (pi: flat, continuing its
// face) grows in from the edge, away from the face's material; false when
// the edge has no face or no length.
bool paneledgedirection(const zpaneledge& edge, float angle, float out[3]);
