// Keyword readers of arrow records, shared by ARRow and the change of an
// existing arrow; each reports through the message code.
#pragma once

struct zarrowitem;
struct zbezieritem;
struct zfilewinitem;
struct zmaskitem;

// TYPe, FROm, TO, BY, AT with BYX/BYY/LENgth, SIZe, SWIDth, HEADTYPE and the
// bulge from RADius or THRough, each only while no failure is set.
void readarrowkeys(zarrowitem* a);
// The keyword readers of masks (freevalues: the numbers after the verb
// give the place; *placed says whether a place was given), Beziers and
// file windows, shared by their verbs and by CHAnge.
void readmaskkeys(zmaskitem* m, bool freevalues, bool* placed);
void readbezierkeys(zbezieritem* b);
void readfilewinkeys(zfilewinitem* w);
