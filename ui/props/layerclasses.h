// Which layer classes accept which line types, and the line type to draw
// with on a layer of a class.
#pragma once

#include <string>

struct zdoc_tag;

constexpr int kLayerClassCount = 26;

// The line types a design remembers: the last one drawn on the design
// classes (0, 1, 2, 19) and on the counter-plate class (9).
struct LayerLineTypes {
  int design = 1;
  int counter = 103;
};

// flags[c] = 1 for every class c (0..25) that accepts the line type.
void GetLayerClassesForLineType(int linetype, int* flags, int all);
// The line type to use on a layer of the class: the given one when the
// class accepts it, else the class's default. Without remembered types
// the defaults stand in.
int LineTypeForLayerClass(zdoc_tag* doc, const LayerLineTypes* remembered, int linetype, int layerclass, int strict);
std::string GetLayerClassName(int layerclass);
