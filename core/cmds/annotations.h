// Keyword readers of arrow records, shared by ARRow and the change of an
// existing arrow; each reports through the message code.
#pragma once

struct zarrowitem;

// TYPe, FROm, TO, BY, AT with BYX/BYY/LENgth, SIZe, SWIDth, HEADTYPE and the
// bulge from RADius or THRough, each only while no failure is set.
void readarrowkeys(zarrowitem* a);
