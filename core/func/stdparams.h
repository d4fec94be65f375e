// Parameters of the geometry tools and parametric standards of a document.
#pragma once

struct zdoc_tag;

constexpr int kStdParamNameSize = 7;
constexpr int kStdParamNamesMax = 100;

// Writes the parameter names (blank-padded entries, at most 100) of the
// geometry tool or parametric standard `tool` of the document into names and
// returns their count; 0 for a null document.
int getstdparamnames(zdoc_tag* doc, const char* tool, char names[][kStdParamNameSize]);
