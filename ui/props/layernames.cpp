/*
 * Makes a typed layer name unique by comparing it with the names in the layer table and, if it is
 * taken, adding the next free number in brackets. The numbers are handled as digit strings
 * throughout.
 */
#include "ui/props/layernames.h"

#include <cstring>
#include <memory>

#include "core/mfg/loops.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

constexpr uint32_t kMainDesignName = 22128;

std::string trimblanks(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Cut at the first bracket and the blanks before it, so "Varnish" and "Varnish (2)" share the base
// "Varnish".
std::string basename(const std::string& name) {
  const size_t open = name.find('(');
  if (open == std::string::npos) return name;
  size_t end = open;
  while (end > 0 && name[end - 1] == ' ') --end;
  return name.substr(0, end);
}

// The bracketed number as decimal digits without leading zeros; "1" for a
// name without a bracket and for an empty or zero number. Kept as text so
// that no length of digits overflows.
std::string bracketnumber(const std::string& name) {
  const size_t open = name.rfind('(');
  if (open == std::string::npos) return "1";
  std::string digits;
  for (size_t i = open + 1; i < name.size() && name[i] != ')'; ++i)
    if (name[i] >= '0' && name[i] <= '9' && !(digits.empty() && name[i] == '0')) digits += name[i];
  return digits.empty() ? "1" : digits;
}

// Without leading zeros the longer number is the larger, and equal lengths compare digit by digit:
// "9" is below "10".
bool numberless(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Carries from the right: "199" becomes "200", and "99" runs out of digits and becomes "100".
std::string plusone(std::string n) {
  for (size_t i = n.size(); i-- > 0;) {
    if (n[i] != '9') {
      ++n[i];
      return n;
    }
    n[i] = '0';
  }
  return "1" + n;
}

size_t charcount(const std::string& text) {
  size_t count = 0;
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    const size_t n = qb::charlen(p, end);
    // A length of zero still advances one byte, or the loop would not end.
    p += n == 0 ? 1 : n;
    ++count;
  }
  return count;
}

}  // namespace

bool MakeUniqueLayerName(const zoverlayuse& table, std::string& name) {
  const int last = table.count < 0 ? 0 : (table.count >= kOverlaySlots ? kOverlaySlots - 1 : table.count);
  std::vector<std::string> names;
  names.push_back(std::string(qb::res::string(kMainDesignName)));
  for (int i = 1; i <= last; ++i)
    names.push_back(qb::toutf8(std::string(table.names[i], strnlen(table.names[i], kOverlayNameSize))));

  std::string wanted = trimblanks(name);
  for (size_t at; (at = wanted.find("  ")) != std::string::npos;) wanted.erase(at, 1);
  // The tidied name is handed back even when the result is false.
  name = wanted;
  // Longer names than the name edit takes never reach a layer.
  if (charcount(wanted) > kMaxLayerName) return false;
  bool taken = false;
  for (const auto& n : names) taken = taken || n == wanted;
  if (!taken) return true;

  const std::string base = basename(wanted);
  // Starting at 1 makes the first duplicate "(2)". With "Varnish" and "Varnish (4)" present,
  // another "Varnish" becomes "Varnish (5)".
  std::string highest = "1";
  for (const auto& n : names) {
    if (basename(n) != base) continue;
    const std::string number = bracketnumber(n);
    if (numberless(highest, number)) highest = number;
  }
  const std::string suffix = " (" + plusone(highest) + ")";
  // The limit counts characters, not bytes, and includes the number.
  if (charcount(base) + charcount(suffix) > kMaxLayerName) return false;
  name = base + suffix;
  return true;
}

bool MakeUniqueLayerName(zdoc_tag* doc, zview_tag* view, std::string& name) {
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view, table.get());
  return MakeUniqueLayerName(*table, name);
}
