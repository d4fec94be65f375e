// The scale that fits a rectangle into a window area (built with the view
// services of the workspace commands).
#pragma once

#include "core/ws/viewfit.h"
