// Exception reports, the stack walk and the crash log file.
#include "korvid/crashlog.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/model/work.h"
#include "korvid/settings.h"
#include "korvid/startup.h"
#include "platform/base/paths.h"

namespace {

// Writes exception and fault reports to a log file through one formatter, putreport, fed by a
// zexceptionreport. For a caught exception, reportcaughtexception fills the record, walks the
// stack and appends through writecrashreport. For a fatal signal, writefaultreport opens the log
// itself and relies on state that preparecrashlog stored earlier: the path and the time offset. It
// takes the guarded operation from guardname and guardline, which zguardscope sets and restores.
// Without a stored path it writes nothing.
constexpr const char* kLogTail = "\\Common\\logs\\QXPExceptionLog.txt";
constexpr const char* kBanner = "***********************PlenoCAD Exception*********************";
constexpr const char* kRule = "**************************************************************";

// Prepared in advance: nothing here is computed inside a signal handler.
char logpath[4096] = "";  // the system's form of the path
long utcoffset = 0;       // seconds east of UTC, at preparation

const char* guardname = nullptr;
uint32_t guardline = 0;

// ---- report text without allocation (usable in a signal handler)
class ztextout {
 public:
  explicit ztextout(int fd) : fd_(fd) {}
  ~ztextout() { flush(); }
  ztextout(const ztextout&) = delete;
  ztextout& operator=(const ztextout&) = delete;
  void put(const char* s) { putn(s, std::strlen(s)); }
  void putn(const char* s, size_t n) {
    while (n > 0) {
      if (used_ == sizeof buf_) flush();
      // A text longer than the free space is taken in pieces: with 500 bytes used, 20 more go in
      // as 12, then a flush, then 8.
      size_t k = sizeof buf_ - used_ < n ? sizeof buf_ - used_ : n;
      std::memcpy(buf_ + used_, s, k);
      used_ += k;
      s += k;
      n -= k;
    }
  }
  void hex(uint64_t v) {
    // Sixteen digits of a 64-bit value and the NUL. The digits are made from the right, so 0x1F
    // gives "1F" with no leading zeros and 0 gives "0".
    char t[17];
    int i = 16;
    t[i] = '\0';
    do {
      t[--i] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    put(t + i);
  }
  // Writes v in decimal, filled on the left to width: 7 with width 2 gives "07", or " 7" with a
  // blank as pad. width may be at most 20, the digits that t holds.
  void dec(uint64_t v, int width = 0, char pad = '0') {
    char t[21];
    int i = 20;
    t[i] = '\0';
    do {
      t[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (20 - i < width) t[--i] = pad;
    put(t + i);
  }
  void flush() {
    size_t done = 0;
    while (done < used_) {
      ssize_t n = ::write(fd_, buf_ + done, used_ - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Emptied even after a failed write: a buffer left full would give putn no room and keep its
    // loop from ending.
    used_ = 0;
  }

 private:
  int fd_;
  char buf_[512];
  size_t used_ = 0;
};

// The 24 characters and line end of ctime, from the prepared offset.
void puttime(ztextout& out) {
  // Starts with Thursday because day 0, 1970-01-01, was one.
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  int64_t t = static_cast<int64_t>(now.tv_sec) + utcoffset;
  int64_t days = t / 86400;
  int64_t secs = t % 86400;
  // Division rounds towards zero, so a time before 1970 is moved to the day below: t = -1 gives
  // day -1 and second 86399.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const int weekday = static_cast<int>(((days % 7) + 7) % 7);
  // Civil date from days since 1970-01-01.
  int64_t z = days + 719468;
  // Counts in 400-year eras of 146097 days, with years that start on 1 March so that a leap day
  // comes last. Day 0 gives z = 719468, era 4, doe 135080 and yoe 369, so year 1969; doy 306 and
  // mp 10 then give 1 January.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t year = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so the calendar year is one higher: 1969
  // becomes 1970 in the example above.
  if (month <= 2) ++year;
  out.put(kDays[weekday]);
  out.put(" ");
  out.put(kMonths[month - 1]);
  out.put(" ");
  out.dec(static_cast<uint64_t>(day), 2, ' ');
  out.put(" ");
  out.dec(static_cast<uint64_t>(secs / 3600), 2);
  out.put(":");
  out.dec(static_cast<uint64_t>(secs / 60 % 60), 2);
  out.put(":");
  out.dec(static_cast<uint64_t>(secs % 60), 2);
  out.put(" ");
  out.dec(static_cast<uint64_t>(year));
  out.put("\n");
}

// Name and address of a frame; demangled only outside a signal handler.
void putsymbol(ztextout& out, uint64_t address, bool demangle) {
  Dl_info info {};
  if (::dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_sname != nullptr) {
    char* readable = nullptr;
    if (demangle) {
      int status = 0;
      readable = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    }
    // A name that cannot be demangled, such as a plain C one, is printed as stored; free accepts
    // the null pointer this leaves.
    out.put(readable != nullptr ? readable : info.dli_sname);
    std::free(readable);
    out.put("() - ");
  } else {
    out.put("Unknown function - ");
  }
  out.hex(address);
}

void putversion(ztextout& out, const char* text) {
  if (text == nullptr) return;
  out.putn(text, ::strnlen(text, kVersionTextLen + 1));
}

// demangle: outside a signal handler, where allocation and the library's
// time conversion may be used.
void putreport(ztextout& out, const zexceptionreport* r, const char* message, bool demangle) {
  out.put(kBanner);
  out.put("\n\n");
  out.put("Version: ");
  if (gwork != nullptr) {
    putversion(out, gwork->versiontext);
    out.put(" - ");
    putversion(out, gwork->buildtext);
  } else {
    out.put(" - ");
  }
  out.put("\n");
  out.put("Time: ");
  if (demangle) {
    // Outside a signal handler the library's own local time is safe.
    time_t now = ::time(nullptr);
    char text[32];
    out.put(::ctime_r(&now, text) != nullptr ? text : "\n");
  } else {
    puttime(out);
  }
  if (r->opname != nullptr) {
    out.put("Caught In: ");
    out.put(r->opname);
    out.put("() at line: ");
    out.dec(r->line);
    out.put("\n");
  }
  if (message != nullptr) {
    out.put("Debug Message: ");
    out.put(message);
    out.put("\n");
  }
  out.put("Exception Code: ");
  out.hex(r->code);
  out.put("\nException Addr: ");
  out.hex(r->address);
  out.put("\n");
  if (r->frames == 0) {
    out.put("No Call Stack Available\n");
  } else {
    out.put("Call Stack Dump:\n");
    for (int i = 0; i < r->frames && i < kCrashFrames; ++i) {
      out.put("       ");
      putsymbol(out, r->stack[i], demangle);
      out.put("()\n");
    }
  }
  out.put("\n");
  out.put(kRule);
  out.put("\n\n");
}

// The faulting instruction of a signal's context, else the faulting datum.
uint64_t faultaddress(const siginfo_t* info, const void* ucontext) {
#if defined(__x86_64__)
  if (ucontext != nullptr)
    return static_cast<uint64_t>(static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  if (ucontext != nullptr) return static_cast<const ucontext_t*>(ucontext)->uc_mcontext.pc;
#endif
  return info != nullptr ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
}

const char* signalname(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "fatal signal";
  }
}

}  // namespace

void initexceptionreport(zexceptionreport* report) { std::memset(report, 0, sizeof *report); }

void walkstack(zexceptionreport* report, int skip) {
  void* frames[kCrashFrames + 16];
  // Sixteen spare entries make up for the skipped ones, so a deep stack still fills the report
  // when skip is small.
  int n = ::backtrace(frames, kCrashFrames + 16);
  report->frames = 0;
  // Entry 0 is walkstack itself; skip 1 starts at entry 2 and so leaves out the caller too.
  for (int i = skip + 1; i < n && report->frames < kCrashFrames; ++i) {
    if (frames[i] == nullptr) break;
    report->stack[report->frames++] = reinterpret_cast<uint64_t>(frames[i]);
  }
}

int setexceptionreport(zexceptionreport* report, const char* opname, uint32_t line, uint32_t code,
                       const siginfo_t* info, const void* ucontext) {
  report->opname = opname;
  report->line = line;
  report->code = code;
  report->address = 0;
  // Without signal information the stack fields stay as they were; reportcaughtexception calls
  // walkstack itself after this.
  if (info == nullptr && ucontext == nullptr) return 1;
  const uint64_t at = faultaddress(info, ucontext);
  // Only the stored address is cut: the search below compares all 64 bits of at. With no matching
  // entry the whole walk is kept.
  report->address = static_cast<uint32_t>(at);
  // The walk starts inside the handler: the frames up to the faulting
  // instruction are the handler's own and are left out.
  walkstack(report, 0);
  for (int i = 0; i < report->frames; ++i) {
    if (report->stack[i] != at) continue;
    std::memmove(report->stack, report->stack + i, sizeof(uint64_t) * static_cast<size_t>(report->frames - i));
    report->frames -= i;
    break;
  }
  return 0;
}

const char* crashlogpath() {
  if (logpath[0] == '\0') {
    std::string dir = getenvsetting("PLENORDIR");
    if (!dir.empty()) {
      std::string path = dir + kLogTail;
      // The path keeps its limit; a longer one names no log.
      if (path.size() <= static_cast<size_t>(kCrashPathMax)) {
        std::string sys = qb::tosyspath(qb::resolvepath(path));
        if (sys.size() < sizeof logpath) std::memcpy(logpath, sys.c_str(), sys.size() + 1);
      }
    }
  }
  return logpath;
}

void resetcrashlogpath() { logpath[0] = '\0'; }

FILE* opencrashlog() {
  const char* path = crashlogpath();
  if (path[0] == '\0') return nullptr;
  return std::fopen(path, "a");
}

int writecrashreport(const zexceptionreport* report, const char* debugmessage) {
  FILE* f = opencrashlog();
  if (f == nullptr) return 0;
  std::fflush(f);
  {
    // Writes to the descriptor beneath f, so this block must end, and with it flush the last
    // bytes, before fclose closes the descriptor.
    ztextout out(::fileno(f));
    putreport(out, report, debugmessage, true);
  }
  std::fclose(f);
  return 1;
}

void preparecrashlog() {
  crashlogpath();
  time_t now = ::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) != nullptr) utcoffset = local.tm_gmtoff;
  // The first walk loads what the walker needs; a fault must not.
  void* frames[2];
  (void)::backtrace(frames, 2);
}

void writefaultreport(int signal, const siginfo_t* info, const void* ucontext) {
  // Tests the buffer itself, since crashlogpath could start building strings here.
  if (logpath[0] == '\0') return;
  const int fd = ::open(logpath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  zexceptionreport r;
  initexceptionreport(&r);
  // The signal number becomes the code, which putreport prints in hexadecimal: 11 shows as B.
  setexceptionreport(&r, guardname, guardline, static_cast<uint32_t>(signal), info, ucontext);
  // A symbol look-up that never returns (a lock held by the faulting code)
  // must not keep the process from ending.
  ::alarm(5);
  {
    ztextout out(fd);
    putreport(out, &r, signalname(signal), false);
  }
  ::alarm(0);
  ::close(fd);
}

// Saves the enclosing operation, and the destructor puts it back, so guards nest. Only the pointer
// opname is kept: the text must outlive the scope.
zguardscope::zguardscope(const char* opname, uint32_t line) : savedname(guardname), savedline(guardline) {
  guardname = opname;
  guardline = line;
}

zguardscope::~zguardscope() {
  guardname = savedname;
  guardline = savedline;
}

uint32_t caughtexceptioncode(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const zcodedexception& e) {
    return e.code();
  } catch (...) {
  }
  return kCppExceptionCode;
}

void reportcaughtexception(const char* opname, uint32_t line, std::exception_ptr error) {
  std::string message;
  bool hasmessage = false;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
    // Kept apart from the text so that an empty message still gets its line in the report, while
    // an exception of another type gets none.
    hasmessage = true;
  } catch (...) {
  }
  zexceptionreport r;
  initexceptionreport(&r);
  setexceptionreport(&r, opname, line, caughtexceptioncode(error), nullptr, nullptr);
  walkstack(&r, 1);
  writecrashreport(&r, hasmessage ? message.c_str() : nullptr);
}
