// A picture control that shows one of the program's bitmap resources, and
// the sizing of such a control to its picture.
#pragma once

#include <cstdint>

#include "platform/qt/controls.h"

class CBMPStatic : public qb::desk::Static {
 public:
  // The picture painted from now on (0: none), stretched over the whole
  // control.
  void SetBitmapId(uint32_t id);
  uint32_t BitmapId() const { return image(); }
};

// Moves the control to the width and height of its picture, its top-left
// corner staying where it is in its parent; false without a window or a
// picture.
bool SizeToBitmap(CBMPStatic* control);
