// The stock size of a manufacturing layer: the extent of its section's
// items less twice the laser expansion when the layer is cut by laser.
#pragma once

// kind: 1 die (":DIE", "DIE.LASER", "DIE.EXPAND"), 2 female stripping
// (":FSTRIP"), 3 male stripping (":MSTRIP"), 4 separation (":GUILL"), 5 and
// above varnish (":VARNISH", no laser). Width for axis 'X', else height, in
// millimetres of the current document; 0 for a missing or empty layer.
// Never fails.
float layerstocksize(int kind, char axis);
