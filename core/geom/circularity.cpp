/*
 * Compares the enclosed area with that of a circle of equal perimeter P, P*P/(4*pi); a square
 * reaches only about 0.785 of it.
 */
#include "core/geom/circularity.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"

bool iscircular(const zitem* list) {
  if (list == nullptr) return false;
  const double perimeter = listlength(list);
  if (!(perimeter > 0.005)) return false;
  const double circle = perimeter * perimeter / (4.0 * 3.14159265358979323846);
  return std::fabs(static_cast<double>(calcchainarea(list))) >= 0.998 * circle;
}
