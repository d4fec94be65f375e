// Panel update: the faces of folded designs cut along the construction
// lines placed on them, keeping the larger part of each face.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

// Cuts the face by the line items (taken over): a chain of them running
// from one outline point to another cuts off the shorter part of the
// outline; a closed chain inside becomes a hole, one outside joins the
// outline. The items no chain used are handed back in the list. True when
// some chain was used.
bool cutfacebylines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem** lines);
