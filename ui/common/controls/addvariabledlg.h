// The dialog that adds one variable to the view's design, asked for by the
// editors that meet a name the design does not know.
#pragma once

#include <string>

#include "platform/qt/window.h"

class CCadView;

class CSimpleAddVariableDlg {
 public:
  CSimpleAddVariableDlg(CCadView* view, std::string name, std::string value, qb::desk::Window* owner);
  // kAnswerOk when the variable was added.
  int DoModal();
  const std::string& Name() const { return name_; }

 private:
  CCadView* view_;
  std::string name_, value_;
  qb::desk::Window* owner_;
};
