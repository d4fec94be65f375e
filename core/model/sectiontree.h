// The section tree of a document: two-child nodes per section whose leaves
// hold the items; sub-sections and includes are single nodes with a header.
//
// Only the record names are fixed here so far; the node, header and
// placement layouts and their operations come with the section tree code.
#pragma once

struct zitemtree;   // a node of a section tree
struct zsechead;    // header of a section or include node
struct zplacement;  // placement of an included document
