#pragma once
// The texts the layout window's tool commands show: strings of the string
// table by number, a command's name and prompt from its status text, and
// the warning box they tell a refusal in.

#include <cstdint>
#include <string>

#include "platform/base/winstyles.h"

namespace qb::mfgfront {

std::string text(uint32_t id);
// The string with its "%s" (the first) replaced by what.
std::string formatted(uint32_t id, const std::string& what);
// A command's own name from its status text: the part after the line feed
// (the tip), or the whole text when it has none.
std::string commandname(int id);
// A command's prompt from its status text: the part before the line feed.
std::string commandprompt(int id);
// A box over the application with an OK button and the given icon.
void tellbox(const std::string& message, uint32_t icon = qb::kBoxIconWarning);

}  // namespace qb::mfgfront
