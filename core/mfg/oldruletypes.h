// Rule types and section classes of a document turned into those of an older
// file version before the document is written in that version.
#pragma once

struct zdoc_tag;
struct zitemtree;
struct zchaintable;

// The blanking blocks grouped, then every line and Bezier of the document
// (its own sections; the designs it includes are other documents) given its
// rule type of that version, sections whose types the version converts by
// an offset converted whole, and section classes 14 to 18 renumbered. 1 when
// anything changed. A code of a section conversion is left, the section as
// it was.
int iConvertToOldTypes_impl(int version, zdoc_tag* doc);
// The section's items of rule type r given the old type o: renumbered when
// x is 0, else converted run by run with the value x and the chain table
// in *chains (none: runs are sided by themselves alone). True when the
// section changed.
bool convertsectiontypes(zdoc_tag* doc, zitemtree* section, int r, int o, float x, zchaintable** chains);
