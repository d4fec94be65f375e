/*
 * Fetches string table texts by number, cuts a command's status text at its line feed and shows
 * message boxes.
 */
#include "mfg/frontend/commandtexts.h"

#include "app/msgboxes.h"
#include "platform/base/resources.h"

namespace qb::mfgfront {

std::string text(uint32_t id) { return std::string(qb::res::string(id)); }

std::string formatted(uint32_t id, const std::string& what) {
  std::string pattern = text(id);
  const size_t at = pattern.find("%s");
  // A string without "%s" comes back unchanged, and what is dropped.
  if (at != std::string::npos) pattern.replace(at, 2, what);
  return pattern;
}

std::string commandname(int id) {
  const std::string prompt = text(static_cast<uint32_t>(id));
  const size_t cut = prompt.find('\n');
  return cut == std::string::npos ? prompt : prompt.substr(cut + 1);
}

std::string commandprompt(int id) {
  const std::string prompt = text(static_cast<uint32_t>(id));
  // With no line feed, find gives npos and substr returns the whole text.
  return prompt.substr(0, prompt.find('\n'));
}

void tellbox(const std::string& message, uint32_t icon) {
  ShowAppMessageBox(message, qb::kBoxOk | icon, qb::kNoWindow);
}

}  // namespace qb::mfgfront
