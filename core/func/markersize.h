// The marker size of a design (the larger side of its outline, or of the
// one-up layer of a layout), lengths written as expression text relative to
// it or in millimetres or inches, and the layout measures of a design
// (size, area, weight, waste and aperture of its outline).
#pragma once

struct zdoc_tag;

// Measure codes of layoutmeasure.
enum : int {
  kMeasureWidth = 1,
  kMeasureHeight = 2,
  kMeasureGrainAcross = 3,   // the height when the grain direction is 1, else the width
  kMeasureGrainAlong = 4,
  kMeasureArea = 5,
  kMeasureAreaHoles = 6,
  kMeasureWeightKg = 7,
  kMeasureWeightLbs = 8,
  kMeasureWaste = 9,
  kMeasureWasteHoles = 10,
  kMeasureApertureX = 11,
  kMeasureApertureY = 12,
  kMeasureMarker = 13,
  kMeasureSize40 = 14,
};

// A measure of the design that the document (or the estimate of the layout
// being evaluated) stands for, in document units; 0 for any missing piece.
float layoutmeasure(zdoc_tag* doc, int code);
// The marker size in document units; 0 without a document.
float markersize(zdoc_tag* doc);
// A length in hundredths of an inch as a fraction of the current document's
// marker size; 0 without a current document or marker size.
float msizefactor(float value);

// A length in millimetres as expression text: a fraction of "#MSIZE" when
// relative is set and the marker size is known, else "*#M" in a millimetre
// document and "*#I" otherwise. The rounded form rounds the relative length
// up to a hundredth of an inch. Returns the text's length (the text is cut
// to size - 1 characters).
int lengthexprtext(zdoc_tag* doc, bool relative, float length, char* out, int size);
int lengthexprtextrounded(zdoc_tag* doc, bool relative, float length, char* out, int size);
