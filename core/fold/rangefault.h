// The range fault of the fold code: a limit check that fails abandons the
// interface call in progress. The exception carries the check's tag; the
// interface guard catches it and the call fails.
#pragma once

#include <cstdint>
#include <exception>

#include "korvid/crashlog.h"

constexpr uint32_t kRangeFaultCode = 0xE0000001u;

class zrangefault : public zcodedexception {
 public:
  explicit zrangefault(const char* tag);
  const char* what() const noexcept override { return text_; }
  const char* tag() const noexcept { return tag_; }
  uint32_t code() const noexcept override { return kRangeFaultCode; }

 private:
  char tag_[16];
  char text_[40];
};

// Throws the range fault under the tag unless ok.
void limitcheck(bool ok, const char* tag);
// Throws unless 0 <= index < count.
void indexcheck(int64_t index, int64_t count, const char* tag);
