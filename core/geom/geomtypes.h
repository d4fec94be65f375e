// Value types of the geometry kernel shared by every core record.
#pragma once

// A point or a vector in world units.
struct zcoord_tag {
  float x;
  float y;
};

// A straight line (radius < 0) or a circular arc.
struct zgeomline {
  float length;
  float radius;
  float startx, starty;
  float endx, endy;
  float centrex, centrey;
  float sweep;
};

// x' = tx + m11 x + m12 y, y' = ty + m21 x + m22 y
struct ztransform_tag {
  float tx, ty;
  float m11, m12, m21, m22;
};

// Extent box: minimum x, maximum x, minimum y, maximum y.
struct zsize_tag {
  float xmin, xmax, ymin, ymax;
};

// A point of the double-precision twins of the point operations.
struct zdcoord_tag {
  double x;
  double y;
};
