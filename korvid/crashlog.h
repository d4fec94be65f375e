// The crash log: a text report appended to "\Common\logs\QXPExceptionLog.txt"
// below the folder of the setting PLENORDIR whenever an exception leaves the
// core inside a guarded export, or a fatal fault ends the process.
//
// A C++ exception that unwound cleanly out of the core leaves its state as
// sound as any failed command does: the guarded export writes the report and
// returns its failure value. A fatal signal (a hardware fault) may have left
// anything damaged: the report is written from the signal handler with
// async-signal-safe calls only, into a path prepared at start-up, and the
// process ends.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>

constexpr int kCrashFrames = 30;
constexpr int kCrashPathMax = 263;
// The code a report gives a C++ exception.
constexpr uint32_t kCppExceptionCode = 0xE06D7363u;

struct zexceptionreport {
  const char* opname;  // the guarded operation; null when not set
  uint32_t line;
  uint32_t code;       // kCppExceptionCode, or the signal number of a fault
  uint32_t address;    // low 32 bits of the faulting instruction's address
  uint64_t stack[kCrashFrames];
  int32_t frames;      // valid entries of stack
};

void initexceptionreport(zexceptionreport* report);
// Fills name, line and code; with a fault's signal information (info and
// the ucontext, both may be null) also the faulting address and the stack
// from it. Returns 1 when the failure may be handled (a C++ exception), 0
// for a fault the process cannot go on from.
int setexceptionreport(zexceptionreport* report, const char* opname, uint32_t line, uint32_t code,
                       const siginfo_t* info, const void* ucontext);
// Fills the stack with the return addresses of the caller's frames, leaving
// out the skip innermost ones (and walkstack's own).
void walkstack(zexceptionreport* report, int skip);
// Appends the report (and a debug message when not null); 0 when the log
// cannot be opened.
int writecrashreport(const zexceptionreport* report, const char* debugmessage);
// The crash log opened for appending, or null (no PLENORDIR, no folder).
FILE* opencrashlog();
// The log path, computed once when PLENORDIR is first found set (the
// system's form); empty while it is not.
const char* crashlogpath();
// Forgets the computed path (tests).
void resetcrashlogpath();

// Computes the path, the local time offset and the stack walker's first use
// in advance, so that a fault report needs no allocation. The core's start
// calls it once the settings can be read.
void preparecrashlog();
// The fault report of a fatal signal, written with async-signal-safe calls
// only (the guarded operation, if any, is named).
void writefaultreport(int signal, const siginfo_t* info, const void* ucontext);

// The guarded operation a fault inside it is reported with.
struct zguardscope {
  zguardscope(const char* opname, uint32_t line);
  ~zguardscope();
  zguardscope(const zguardscope&) = delete;
  zguardscope& operator=(const zguardscope&) = delete;
  const char* savedname;
  uint32_t savedline;
};

// An exception that carries its own report code (the limit exception of
// the fold code); any other C++ exception is reported as kCppExceptionCode.
class zcodedexception : public std::exception {
 public:
  virtual uint32_t code() const noexcept = 0;
};
// The report code of a caught exception: its own, or kCppExceptionCode.
uint32_t caughtexceptioncode(std::exception_ptr error);

// Writes the report of a caught C++ exception (current exception: its
// message is the debug message).
void reportcaughtexception(const char* opname, uint32_t line, std::exception_ptr error);

// Runs body; an exception leaving it is reported and failure returned.
template <class R, class F>
R guardcore(const char* opname, uint32_t line, R failure, F&& body) {
  zguardscope scope(opname, line);
  try {
    return body();
  } catch (...) {
    reportcaughtexception(opname, line, std::current_exception());
  }
  return failure;
}
template <class F>
void guardcorevoid(const char* opname, uint32_t line, F&& body) {
  zguardscope scope(opname, line);
  try {
    body();
  } catch (...) {
    reportcaughtexception(opname, line, std::current_exception());
  }
}
