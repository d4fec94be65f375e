// Exported settings the desktop program hands the core at start-up from the
// user's options.
#pragma once

#include <cstdint>

struct zdoc_tag;

// How lengths of a unit are shown: a factor within 0.005 of 1 millimetres,
// any other inches; decimal places and the format letter. 0.
int isetplacesandformat(float factor, int places, char format);
int igetplacesandformat(float factor, int* places, char* format);
// The rule label options: label size, labels parallel to their rule, the
// space between repeated labels, labels above the line, the generic type
// name instead of the rule's own.
void isetrulelabels(float size, int rotateparallel, float spacing, int placeabove, int generictype);
// The default text font and dimension font names (each cut to 9 bytes);
// nonzero when stored.
int isetdeffont(const char* font, const char* dimfont);
// Whether database records may be used; returns the flag as stored.
int iSetDatabaseEnabled(int enabled);
// The drop-out check: two bridge lengths and widths, and whether pointage
// is checked.
void iSetDropoutParams(float length1, float width1, float length2, float width2, int checkpointage);
// The rule label options as isetrulelabels takes them; nothing without
// the output settings.
void igetrulelabels(float* size, uint8_t* rotateparallel, float* spacing, uint8_t* placeabove,
                    uint8_t* generictype);
// Dimensions rounded over; the document is not read.
int igetroundovdims(zdoc_tag* doc);
int isetroundovdims(zdoc_tag* doc, int flag);
void iSetPDFOptions(int options);
void isetDxfReader(bool flag);
void iGetDropoutParams(float& length1, float& width1, float& length2, float& width2, bool& checkpointage);
int iGetCheckBitFnct();
int iSetCheckBitFnct(int number);
int iIsDatabaseEnabled();
int iIsDatabaseConnected();
int iSetDatabaseConnected(int connected);
// The result of the last command, the stop request byte and the printing
// flag of the work record.
float igetcmdresult();
uint8_t igetdocplotinterrupt();
void isetprintingflag(int flag);
// Whether statements are traced (what isettrace sets).
uint8_t itraceison();
