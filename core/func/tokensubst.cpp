/*
 * Gathers the given tokens and the later uses of their names in one list, sorts it by position and
 * builds the result from the text between the entries and each entry's value printed as a whole
 * number. The finished text is then cut to kTokenSubstOut - 1 bytes.
 */
#include "core/func/tokensubst.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"

void SubstituteTokenValues(const char* text, int count, const zexprtoken* tokens, char* out) {
  const std::string t = text != nullptr ? text : "";
  std::vector<zexprtoken> list;
  if (tokens != nullptr && count > 0) list.assign(tokens, tokens + count);
  // A token found once stands for every later use of its name, so a
  // repeated token takes its value everywhere, not only where it was found.
  for (int i = 0; tokens != nullptr && i < count; ++i) {
    const zexprtoken& k = tokens[i];
    const size_t len = ::strnlen(k.name, sizeof k.name);
    if (len == 0 || k.end < 0) continue;
    // The search begins behind the token's own place, so an earlier use of the name is not added
    // here.
    for (size_t at = t.find(k.name, static_cast<size_t>(k.end), len); at != std::string::npos;
         at = t.find(k.name, at + len, len)) {
      zexprtoken again = k;
      again.start = static_cast<int32_t>(at);
      again.end = static_cast<int32_t>(at + len);
      list.push_back(again);
    }
  }
  // Being stable, the sort keeps a given token ahead of a repeated find at the same start; the
  // copying loop then skips the second.
  std::stable_sort(list.begin(), list.end(),
                   [](const zexprtoken& a, const zexprtoken& b) { return a.start < b.start; });
  std::string result;
  size_t at = 0;
  for (const zexprtoken& k : list) {
    if (k.start < 0 || k.end < k.start || static_cast<size_t>(k.end) > t.size()) continue;
    if (static_cast<size_t>(k.start) < at) continue;
    result.append(t, at, static_cast<size_t>(k.start) - at);
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(k.value));
    result += value;
    at = static_cast<size_t>(k.end);
  }
  result.append(t, at, std::string::npos);
  size_t n = 0;
  const char* p = result.c_str();
  const char* end = p + result.size();
  while (p + n < end) {
    const size_t c = qb::charlen(p + n, end);
    if (n + c > static_cast<size_t>(kTokenSubstOut - 1)) break;
    n += c;
  }
  std::memcpy(out, result.data(), n);
  out[n] = '\0';
}
