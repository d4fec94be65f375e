// The crash-log guard of the 3D exports and of the document and view
// release.
//
// Each guarded export has its own debug message for the log (or writes
// no entry at all) and its own repair after a caught exception, so the guard
// only tells whether the body ran to its end. A hardware fault inside the
// body is reported under the operation's name and ends the process (the
// fault handlers).
#pragma once

#include <cstdint>

#include "korvid/crashlog.h"

// Test seam: when set, it is called inside the guard in place of the body
// first; a probe that throws stands in for a fault of the body, one that
// returns true for a body that ran (it may leave a message code).
extern bool (*gguard3dprobe)(const char* opname);

// Writes a log entry for a caught exception with the debug message, under
// the exception's own code.
void write3dcrashentry(const char* opname, uint32_t line, const char* debugmessage,
                       uint32_t code = kCppExceptionCode);

// Runs body under the guard; false after an exception, which is logged with
// the debug message when log is set.
template <class F>
bool run3dguarded(const char* opname, uint32_t line, bool log, const char* debugmessage, F&& body) {
  zguardscope scope(opname, line);
  try {
    if (gguard3dprobe == nullptr || !gguard3dprobe(opname)) body();
    return true;
  } catch (...) {
    if (log) write3dcrashentry(opname, line, debugmessage, caughtexceptioncode(std::current_exception()));
  }
  return false;
}
