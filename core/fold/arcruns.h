// Arcs cut into pieces (to stretch or offset them) put back together: the
// outlines a face is drawn and cut from carry one arc where the design had
// one.
#pragma once

struct zitem;

// Each run of consecutive arc pieces of one rule type that meet end to
// start (within 0.005), turn the same way, have radii of at most the limit
// agreeing within 0.005 + 1 % and tangents at each joint within the angle
// tolerance (radians) becomes one arc through the run's ends and first
// joint; a run is ended before it would close a whole turn.
void mergearcruns(zitem* list, float angletolerance, float radiuslimit);
