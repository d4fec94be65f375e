// Exported settings the desktop program hands the core at start-up from the
// user's options.
#pragma once

// How lengths of a unit are shown: factor 1 millimetres, any other inches;
// decimal places and the format letter.
void isetplacesandformat(float factor, int places, char format);
// The rule label options: label size, labels parallel to their rule, the
// space between repeated labels, labels above the line, the generic type
// name instead of the rule's own.
void isetrulelabels(float size, int rotateparallel, float spacing, int placeabove, int generictype);
// The default text font and dimension font names (each cut to 9 bytes);
// nonzero when stored.
int isetdeffont(const char* font, const char* dimfont);
// Whether database records may be used.
void iSetDatabaseEnabled(int enabled);
// The drop-out check: two bridge lengths and widths, and whether pointage
// is checked.
void iSetDropoutParams(float length1, float width1, float length2, float width2, int checkpointage);
