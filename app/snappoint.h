// The point a view last snapped to, how it was found and its label.
#pragma once

#include <string>

#include "app/worldtypes.h"

class CSnapPoint {
 public:
  std::string GetSnapText() const { return text_; }
  CCoord GetSnapPoint() const { return point_; }
  int GetSnapKind() const { return kind_; }
  void SetSnapPoint(const CCoord& point, int kind) { point_ = point, kind_ = kind; }
  void SetSnapText(const std::string& text) { text_ = text; }

 private:
  CCoord point_{};
  // 7: nothing snapped.
  int kind_ = 7;
  std::string text_;
};
