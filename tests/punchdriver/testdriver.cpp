// A punch driver library for tests: exports every name a driver must have
// (one of them left out with TEST_DRIVER_MISSING) and identifies itself as
// TEST_DRIVER_ID.
#include <cstring>

#define ENTRY(name) \
  extern "C" __attribute__((visibility("default"))) int name() { return 0; }

extern "C" __attribute__((visibility("default"))) void punchidsl(char* text) {
  std::strcpy(text, "Test punch driver   ");
}
extern "C" __attribute__((visibility("default"))) int PunchDriverIDsl() { return TEST_DRIVER_ID; }

ENTRY(punchinitsl)
ENTRY(punchcntrlsl)
ENTRY(punchbridgesl)
ENTRY(punchdimsl)
#ifndef TEST_DRIVER_MISSING
ENTRY(punchsizesl)
#endif
ENTRY(punchsubsl)
ENTRY(punchtranssl)
ENTRY(punchcallsl)
ENTRY(punchsubendsl)
ENTRY(punchlinesl)
ENTRY(punchtextsl)
ENTRY(punchclosesl)
ENTRY(punchstylesl)
ENTRY(punchenqisl)
ENTRY(punchenqrsl)
ENTRY(punchenqtsl)
ENTRY(punchsetisl)
ENTRY(punchsetrsl)
ENTRY(punchsettsl)
