/*
 * Serves a version number parsed from built-in text on each call, a fixed build date, and a
 * product number computed from the work record.
 */
#include "korvid/version.h"

#include <cctype>
#include <cstring>

#include "core/model/work.h"

namespace {
constexpr char kVersionText[] = "@(#)KORVID Version 10020 Microsoft Windows NT";
constexpr char kBuildDate[] = "Jun 1 2004";
static_assert(sizeof kBuildDate <= kVersionDateSize, "the build date fits its record");
}  // namespace

int korvidversion() {
  const char* p = kVersionText;
  while (*p != '\0' && std::isdigit(static_cast<unsigned char>(*p)) == 0) ++p;
  // Reading stops at the first non-digit, so the text yields 10020.
  int v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) != 0) v = v * 10 + (*p++ - '0');
  return v;
}

int getversioninfo(zversioninfo* info) {
  if (info != nullptr) {
    std::memset(info->builddate, 0, sizeof info->builddate);
    std::memcpy(info->builddate, kBuildDate, sizeof kBuildDate);
  }
  return korvidversion();
}

// Reads gwork unchecked, so the work record must exist first.
int productversion() { return 4000 + 10 * gwork->version; }
