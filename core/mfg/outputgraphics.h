// Printed graphics of a design added to the temporary output.
#pragma once

struct zdoc_tag;

// Each output sub-document following the document in its chain gets its
// one-up's graphics as "GRAPHOUT" (50); the walk stops at the first
// document that is no output sub-document.
void addsubdocgraphics(zdoc_tag* doc);
