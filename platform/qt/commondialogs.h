// Message boxes and file dialogs (answered by the hooks of hooks.h when
// they are set).
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/hooks.h"

namespace qb::desk {

class Window;

// A message box with the buttons and icon of flags (kBoxOk ...); answers
// the button chosen (kAnswerOk ...), kAnswerCancel when closed otherwise.
int messagebox(Window* owner, const std::string& text, const std::string& caption, uint32_t flags);

// A file dialog; result.ok false when cancelled.
filedialogresult filedialog(const filedialogcall& call);

}  // namespace qb::desk
