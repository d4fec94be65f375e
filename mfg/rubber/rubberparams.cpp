// Release helpers of the rubber settings records.
#include <cstdlib>

#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"

void freeContours(znestShape* shape) {
  if (shape == nullptr || shape->contours == nullptr) return;
  for (int32_t k = 0; k < shape->count; ++k) std::free(shape->contours[k].points);
  std::free(shape->contours);
}

void delRubberSplitData(zrubbersplitdata* data) {
  if (data == nullptr) return;
  idelitemlist_impl(&data->joined);
}
