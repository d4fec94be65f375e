// Bookkeeping of the 3D designs a document holds: the base face number
// every design carries, and the order of the plain construction lines.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// With byface set every design whose face list reaches the face's number in
// the given design takes its face of that number as base face, and that
// number is the one stored; otherwise the number is the place of the given
// design's base face. Every design then stores the number and has its face
// sections looked up again. The number stored, 0 when there is none.
int setbasefacenumber(zdoc_tag* doc, zfolddesign* design, bool byface, zfoldface* face);
// The 3D state's plain (kind 0) construction lines sorted by the place of
// their design in the design list, then by face number; lines of one face
// keep their order.
void sortconlines0(zdoc_tag* doc);
