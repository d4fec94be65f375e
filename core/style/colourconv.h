// Conversion of CMYK percentages to RGB percentages with the document's
// colour calibration (the calibration table set at start-up).
#pragma once

struct zdoc_tag;

// Red, green and blue percentages of the cyan, magenta, yellow and black
// percentages, for the document (null: the current one).
void cmyktorgb(zdoc_tag* doc, float c, float m, float y, float k, float* r, float* g, float* b);
