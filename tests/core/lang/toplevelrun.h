// Statements run at the top level, as typed, until one leaves a code.
#pragma once

#include <cstring>
#include <string>

#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"

// Returns the code the first failing statement leaves (warnings included),
// blanks when every one succeeded.
inline std::string runattoplevel(const std::string& text) {
  zwork_tag* w = gwork;
  clearcmdstate();
  w->execlevel = 0;
  std::memcpy(w->nextcmdtext, text.data(), text.size());
  w->nextcmdlen = static_cast<int16_t>(text.size());
  w->scanpos = 0;
  char result[7] = "      ";
  while (result[0] == ' ' && w->execlevel == 0 && w->scanpos < w->nextcmdlen) {
    std::memset(result, ' ', 6);
    execommand(result);
  }
  clearmsg();
  return std::string(result, 6);
}
