// The dimension-style annotation of the floating value boxes: a dimension
// line with arrows and ticks between the two points a value measures, or
// an arc for an angle, with the value's text between the ends or beyond
// them. Window pixels on the rubber-band context, drawn exclusive-or in
// yellow (0x00FFFF).
#pragma once

#include <string>

#include "app/worldtypes.h"
#include "platform/base/dc.h"
#include "platform/base/winmsg.h"

namespace txdim {

constexpr qb::colorref kColour = 0x00FFFF;

struct DimensionLook {
  double ticklength = 10.0;
  double wingangle = 0.5235987901687622;
  double winglength = 6.0;
};

struct DimensionFitParams {
  int arrowroom = 5;
  double gap = 20.0;
  double outsideshaft = 20.0;
};

struct DimensionLayout {
  int nolabel = 0;
  int labelinside = 0;
  int arrowsinside = 0;
  double shaft = 0.0;
};

struct AngularDimensionParams {
  double mininsidearc = 60.0;
  DimensionLook look;
};

struct AngularLayout {
  double sweep = 0.0;  // signed
  int equalangles = 0;
  double arclength = 0.0;
  CCoord end1, dir1, end2, dir2, middle;
  int arrowsinside = 0;
};

// The chord a box of the size, centred on a line of the direction, cuts
// from the line.
double LabelSpanAlong(double dx, double dy, double w, double h);
DimensionLayout FitDimension(CCoord p1, CCoord p2, double w, double h, const DimensionFitParams& params);
// The label's top-left beside the second point, away from the anchor (or
// centred on their midpoint).
qb::winpoint PlaceLabelBeside(qb::winpoint anchor, qb::winpoint second, const qb::winrect& label, bool centre);
// Where the shaft of an end starts (its tip at tip, towards other when the
// arrows are inside).
CCoord ShaftPoint(CCoord tip, CCoord other, const DimensionLayout& layout);
AngularLayout LayoutAngularDimension(CCoord centre, CCoord p1, CCoord p2, double radius,
                                     const AngularDimensionParams& params);
// The label moved inside the bound with the margin; false (untouched)
// when it is wider or taller than the bound.
bool FitRectInside(const qb::winrect& bound, qb::winrect* label, int margin);

void DrawDimSegment(qb::DeviceContext* dc, CCoord a, CCoord b, int style, qb::colorref colour);
void DrawDimArc(qb::DeviceContext* dc, CCoord centre, CCoord a, CCoord b, double radius, int style,
                qb::colorref colour);
void DrawDimensionEnd(qb::DeviceContext* dc, CCoord shaft, CCoord tip, bool withshaft, const DimensionLook& look);
void DrawLinearDimension(qb::DeviceContext* dc, CCoord p1, CCoord p2, const DimensionLayout& layout,
                         const DimensionLook& look);
void DrawAngularDimension(qb::DeviceContext* dc, CCoord centre, CCoord p1, CCoord p2, double radius,
                          const AngularDimensionParams& params);
// The text's top-left for a dimension of the ends with a text of the size.
CCoord DimensionTextPosition(CCoord p1, CCoord p2, double w, double h);
// The text combined into the window by exclusive-or at its top-left.
void DrawXorText(qb::DeviceContext* dc, CCoord at, const std::string& text, qb::colorref colour);
void DrawDimensionWithText(qb::DeviceContext* dc, CCoord p1, CCoord p2, const std::string& text,
                           qb::colorref colour);

}  // namespace txdim
