// Bookkeeping of the 3D designs a document holds: the base face number
// every design carries, and the order of the plain construction lines.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// The number is the place of the face in the given design with byface set,
// else that of the design's base face. Every design whose face list reaches
// that number stores it as its base face number and has its face sections
// looked up again; with byface its face of that number also becomes its
// base face. Designs with fewer faces keep theirs. The number, 0 for none.
int setbasefacenumber(zdoc_tag* doc, zfolddesign* design, bool byface, zfoldface* face);
// The 3D state's plain (kind 0) construction lines sorted by the place of
// their design in the design list, then by face number; lines of one face
// keep their order.
void sortconlines0(zdoc_tag* doc);
