/*
 * Throws a coded exception when a limit or index check fails, naming the check by its tag.
 */
#include "core/fold/rangefault.h"

#include <cstdio>
#include <cstring>

zrangefault::zrangefault(const char* tag) {
  // Tags are cut to 15 characters.
  std::snprintf(tag_, sizeof tag_, "%s", tag != nullptr ? tag : "");
  std::snprintf(text_, sizeof text_, "range fault %s", tag_);
}

void limitcheck(bool ok, const char* tag) {
  if (!ok) throw zrangefault(tag);
}

void indexcheck(int64_t index, int64_t count, const char* tag) {
  if (index < 0 || index >= count) throw zrangefault(tag);
}
