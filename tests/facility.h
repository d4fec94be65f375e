// What a test needs of the machine it runs on (a GL driver, a font, a
// locale, a server program). On a developer's machine a test without it
// skips and says what is missing; on CI everything is installed, so a
// missing facility is a broken set-up and fails the run instead of hiding
// every test behind a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qbtest {
inline bool onci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}
}  // namespace qbtest

// Ends the test (or the void function it is used in) when COND does not
// hold: a failure on CI, a skip elsewhere. WHAT names the facility.
#define QB_NEED(cond, what)                                          \
  do {                                                               \
    if (!(cond)) {                                                   \
      if (qbtest::onci()) {                                          \
        FAIL() << "missing on this CI machine: " << what;            \
      } else {                                                       \
        GTEST_SKIP() << "missing: " << what;                         \
      }                                                              \
    }                                                                \
  } while (0)
