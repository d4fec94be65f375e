// A click on no item at all is a free coordinate for the tools that take
// points anywhere in the drawing: the core's pick finds nothing there, so
// the tool takes the cursor point itself (snap kind 7).
#pragma once

#include <string>

#include "app/cadview.h"
#include "app/viewtools.h"
#include "ui/common/util/formatting.h"

template <class T>
class CFreePointPick : public T {
 public:
  using T::T;
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override {
    if (T::PickAt(window, world, status)) return true;
    if (window == nullptr) return false;
    this->snapkind_ = 7;
    this->pointtext_.clear();
    this->pointfound_ = false;
    this->world_ = world;
    this->device_ = window->WorldToDevice(world);
    if (status != nullptr) {
      CCadView* view = this->GetCadView();
      const float u = view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
      *status = "(" + FormatLengthForUnits(world.x / u, -1) + ", " + FormatLengthForUnits(world.y / u, -1) + ")";
    }
    return true;
  }
};
