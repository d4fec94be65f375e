#include "korvid/version.h"

#include <cctype>
#include <cstring>

namespace {
constexpr char kVersionText[] = "KORVID V10020 2007-06-30";
}

int versionnumber(char* datetext) {
  const char* p = kVersionText;
  while (*p != '\0' && std::isdigit(static_cast<unsigned char>(*p)) == 0) ++p;
  int v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) != 0) v = v * 10 + (*p++ - '0');
  if (datetext != nullptr) {
    while (*p == ' ') ++p;
    std::strncpy(datetext, p, kVersionDateSize - 1);
    datetext[kVersionDateSize - 1] = '\0';
  }
  return v;
}
