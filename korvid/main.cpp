// korvid: the core's console.
//
// Starts the core with one loaded design document (metric unless --inch;
// a new empty sheet layout with --layout) and runs the statements of the
// named command files in order, each as a command file of its own execution
// level (standard input when none is named), through the execution loop. Console output goes to standard
// output; the report of each failure (statement, caret, message, traceback)
// goes to standard error. The exit status is 0 when every statement
// succeeded, 1 otherwise (standard output that cannot be written is a
// failure too), 2 for bad options.
//
// korvid opens no windows. Its keyboard is standard input when command files
// are named (each byte one typed character; the end of the input ends a read
// with "UIFEOF"); when standard input is the command file, nothing can be
// typed.
//
// Terminal and file text is UTF-8 on the outside; command files are read as
// they are (code page 936 bytes), message texts are converted on the way out.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/langinit.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/consoleask.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wscmds.h"
#include "core/cmds/savecmd.h"
#include "core/ws/wssave.h"
#include "core/lang/consoleline.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"
#include "korvid/settings.h"
#include "korvid/startup.h"
#include "mfg/rubber/rubberlayoutnames.h"
#include "platform/base/resources.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/streaminput.h"

#ifndef QB_DATA_DIR
#define QB_DATA_DIR "data"
#endif

namespace {

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: korvid [-D NAME=VALUE ...] [--inch] [--layout] [--open DESIGN] [--save DESIGN] [command-file ...]\n"
               "Runs the statements of the command files in order (standard input when\n"
               "none is given) against one design document.\n"
               "  -D NAME=VALUE  set an installation setting for this run (ERRORFILE, ...)\n"
               "  --inch         the document works in inches (default: millimetres)\n"
               "  --layout       start on a new empty sheet layout instead of a design\n"
               "  --open DESIGN  restore the design file into the document before the first statement\n"
               "  --save DESIGN  save the document to the design file after the last statement,\n"
               "                 when every statement succeeded\n"
               "  -h, --help     show this text\n"
               "Exit status: 0 every statement succeeded, 1 a statement failed, 2 bad options.\n");
}

std::string messagetext(const char* code) {
  char text[kMsgTextSize];
  int16_t len = 0;
  getinterrmsg_impl(code, text, &len);
  return qb::toutf8(std::string(text, len > 0 ? static_cast<size_t>(len) : 0));
}

// The failure report goes to standard error, after what the console has
// written so far.
void reporttostderr(const char* line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", qb::toutf8(line).c_str());
  std::fflush(stderr);
}

// Console output that could not be written is a failure of the run: whoever
// reads it would otherwise take a cut-off listing for a complete one. True
// (once reported on standard error) when standard output has failed.
bool outputfailed() {
  static bool reported = false;
  errno = 0;
  const bool flushfailed = std::fflush(stdout) != 0;
  const int error = flushfailed ? errno : 0;
  if (!flushfailed && std::ferror(stdout) == 0) return false;
  if (!reported) {
    reported = true;
    std::fprintf(stderr, "korvid: cannot write standard output%s%s\n", error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
  }
  return true;
}

// Enters a command file as a new execution level. The execution-level
// service opens it when it is there; until then the level is entered here
// the way a command file level starts: its file code, type 1, line 0, the
// control and variable marks at the current counts.
bool entercommandfile(const std::string& path) {
  zwork_tag* w = gwork;
  clearmsg();
  int16_t before = w->execlevel;
  startexeclevel(1, path.c_str(), 0);
  return msgok() && w->execlevel > before;
}

constexpr char kStandardInput[] = "/dev/stdin";

// A failure of the console itself, reported like a statement's: its message
// on standard error, and the run fails.
void reportfailure(const std::string& what, const char* code) {
  std::fflush(stdout);
  std::fprintf(stderr, "korvid: %s\n%s\n", what.c_str(), messagetext(code).c_str());
  ++greportedfailures;
}

void reporterrno(const std::string& what, int error, const std::string& path) {
  char code[7] = "      ";
  errnotocode(-(error > 0 ? error : EIO), code, path.c_str());
  reportfailure(what, code);
}

// The console's interrupt handler asks for calls to be restarted, so a pipe
// whose writer never comes (or never closes) would keep the program waiting
// whatever the user types: while a pipe is waited for, the interrupt ends the
// wait instead.
class zinterruptiblewait {
 public:
  zinterruptiblewait() {
    ::sigaction(SIGINT, nullptr, &saved_);
    struct sigaction now = saved_;
    now.sa_flags &= ~SA_RESTART;
    ::sigaction(SIGINT, &now, nullptr);
  }
  ~zinterruptiblewait() { ::sigaction(SIGINT, &saved_, nullptr); }
  zinterruptiblewait(const zinterruptiblewait&) = delete;
  zinterruptiblewait& operator=(const zinterruptiblewait&) = delete;

 private:
  struct sigaction saved_ {};
};

// A call cut short by a signal: true when the user asked to stop (reported,
// the request answered), false when the call is simply to be made again.
bool stoppedwaiting(const std::string& path) {
  if (gwork == nullptr || gwork->stopflag == 0) return false;
  gwork->stopflag = 0;
  reportfailure("cannot read " + path, "ZZSTOP");
  return true;
}

// Reads the open file fd (a pipe, say) to its end into memory and puts that
// in the descriptor's place: the command file read through its name
// (/dev/stdin, /dev/fd/N) is then a file like any other, so GOTo, labels
// and remembered lines work on it as they do on a file, and its reports
// name it as they do for redirected input. False (reported) when the file
// cannot be read.
bool takewholefile(int fd, const std::string& path) {
  const std::string what = "cannot read " + path;
  const int held = ::memfd_create("korvid-input", MFD_CLOEXEC);
  if (held < 0) {
    reporterrno(what, errno, path);
    return false;
  }
  char buffer[65536];
  const zinterruptiblewait interruptible;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) {
        if (!stoppedwaiting(path)) continue;
        ::close(held);
        return false;
      }
      const int error = errno;
      ::close(held);
      reporterrno(what, error, path);
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(held, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        const int error = put < 0 ? errno : ENOSPC;
        ::close(held);
        reporterrno(what, error, path);
        return false;
      }
      done += put;
    }
  }
  const bool placed = ::lseek(held, 0, SEEK_SET) == 0 && ::dup2(held, fd) == fd;
  const int error = errno;
  ::close(held);
  if (!placed) reporterrno(what, error, path);
  return placed;
}

// The descriptor that a command file name stands for: 0 for /dev/stdin, N
// for /dev/fd/N; -1 for any other name.
int descriptorofname(const std::string& path) {
  if (path == kStandardInput) return STDIN_FILENO;
  const std::string prefix = "/dev/fd/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return -1;
  int fd = 0;
  for (size_t i = prefix.size(); i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9' || fd > 100000) return -1;
    fd = fd * 10 + (path[i] - '0');
  }
  return fd;
}

// Before a command file named by a descriptor runs: a file redirected in is
// read where it lies, a terminal line by line as it is typed; anything else
// that cannot be positioned (a pipe, a socket) is read whole first. False
// (reported) when that fails.
bool preparedescriptorfile(const std::string& path) {
  const int fd = descriptorofname(path);
  if (fd < 0 || ::isatty(fd)) return true;
  if (::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) return takewholefile(fd, path);
  return true;
}

// A named pipe given as a command file is opened more than once on its way
// to being read (its kind is sniffed first), and a pipe's writer is there
// for the first opening only: it is read whole at once, and the command file
// is the copy under its descriptor's name. The name to run; empty (reported)
// when the pipe cannot be read.
std::string takenamedpipe(const std::string& path) {
  struct stat sb;
  if (descriptorofname(path) >= 0 || ::stat(path.c_str(), &sb) != 0 || !S_ISFIFO(sb.st_mode)) return path;
  int fd;
  {
    // Opening waits for the pipe's writer.
    const zinterruptiblewait interruptible;
    for (;;) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0 || errno != EINTR) break;
      if (stoppedwaiting(path)) return std::string();
    }
  }
  if (fd < 0) {
    reporterrno("cannot read " + path, errno, path);
    return std::string();
  }
  if (!takewholefile(fd, path)) {
    ::close(fd);
    return std::string();
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return "/dev/fd/" + std::to_string(fd);
}

// Runs a command file to its end (or to the failure that ends it).
void runcommandfile(const std::string& named) {
  zwork_tag* w = gwork;
  const std::string path = takenamedpipe(named);
  if (path.empty()) return;
  if (!preparedescriptorfile(path)) return;
  // The command line names the file in UTF-8, the core in its code page.
  if (!entercommandfile(qb::fromutf8(path))) {
    char code[7];
    std::memcpy(code, w->messagecode, 6);
    code[6] = '\0';
    clearmsg();
    std::fflush(stdout);
    std::fprintf(stderr, "korvid: cannot run %s\n%s\n", path.c_str(), messagetext(code).c_str());
    ++greportedfailures;
    return;
  }
  while (w->execlevel > 0) {
    clearmsg();
    execommand(nullptr);
  }
  clearmsg();
}

// Keys asked for by the console's questions come from the same keyboard as
// every other input.
// Answers to the console's yes/no questions are typed lines of the same
// keyboard; with no keyboard (statements come from standard input) nobody
// can answer and the question takes the careful answer.
bool questionline(char* text, int capacity, int* length) {
  *length = 0;
  readanswerline(nullptr);
  if (!msgok()) {
    if (std::memcmp(gwork->messagecode, "UIFEOF", 6) == 0) clearmsg();
    return false;
  }
  int16_t n = 0;
  const char* answer = answertext(&n);
  int keep = n < capacity ? n : capacity;
  std::memcpy(text, answer, static_cast<size_t>(keep));
  *length = keep;
  return true;
}

int keyboardkey() {
  char key = 0;
  waitkey(&key);
  return msgok() ? static_cast<unsigned char>(key) : 3;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string opendesign;
  std::string savedesign;
  bool inch = false;
  bool layout = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return 0;
    }
    if (a == "--inch") {
      inch = true;
      continue;
    }
    if (a == "--layout") {
      layout = true;
      continue;
    }
    if (a == "--open" || a == "--save") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        usage(stderr);
        return 2;
      }
      (a == "--open" ? opendesign : savedesign) = argv[++i];
      continue;
    }
    if (a == "-D") {
      if (i + 1 >= argc || !addsettingoverride(argv[i + 1])) {
        usage(stderr);
        return 2;
      }
      ++i;
    } else if (a.rfind("-D", 0) == 0 && a.size() > 2) {
      if (!addsettingoverride(a.c_str() + 2)) {
        usage(stderr);
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "korvid: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    } else {
      files.push_back(a);
    }
  }

  // A design is read more than once (its kind is told from its start, then
  // the reader of that kind opens it): a pipe or a device would reach the
  // reader already drained and be taken for a file of another kind.
  struct stat openstat {};
  if (!opendesign.empty() && ::stat(opendesign.c_str(), &openstat) == 0 &&
      (S_ISFIFO(openstat.st_mode) || S_ISCHR(openstat.st_mode) || S_ISSOCK(openstat.st_mode))) {
    std::fprintf(stderr, "korvid: cannot restore %s: a design is opened from a file, not from a pipe or device\n",
                 opendesign.c_str());
    return 1;
  }

  // The installation's data folder holds the system-wide settings and the
  // message file unless a setting names another one.
  qb::regSetSystemFolder(QB_DATA_DIR);
  if (getenvsetting("ERRORFILE")[0] == '\0')
    setsettingoverride("ERRORFILE", QB_DATA_DIR "/messages.txt");
  if (getenvsetting("RECDEFS")[0] == '\0')
    setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
  // The PostScript procedures of EPSF plots.
  for (const char* name : {"AI3PROLOGP", "AI3SETUP", "AI3TRAILER"})
    if (getenvsetting(name)[0] == '\0') setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  defaultinstallsearch(QB_DATA_DIR);

  initcore();
  latedefaults();
  // An edited rubber piece gets its separators and sheet names here as in
  // the desktop program.
  installrubberlayouthooks();
  // The program's version texts, as the desktop program hands them over.
  const std::string version(qb::res::string(22907));
  setcoreversion(version.c_str());
  isetversioninfo_impl(version.c_str(), std::string(qb::res::string(22888)).c_str());
  buildsearchlist();  // EXEcute finds bare names in the current and library folders
  isetguirunning_impl(0);  // a terminal program: message texts are framed

  // The console works on one design document, current with its own view.
  static zdoc_tag doc;
  static zview_tag view;
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  doc.loaded = 1;  // variables can be set from the first statement on
  if (inch) {
    doc.unitscale = 25.4f;
    doc.savedunitscale = 25.4f;
  }
  setcurdoc(&doc);
  setcurview(&view);
  // A new design, its view bound as a design window binds its view: item
  // 100 is the first one drawn.
  newemptydoc(&doc, "");
  if (layout) newlayoutdoc(&doc);
  resetdocworksection(&doc, &view);
  // The console's pair is the default one: a call that works on another
  // document and clears the context afterwards leaves this pair current.
  setdefaultdocview(&doc, &view);
  setreportsink(reporttostderr);
  greportedfailures = 0;

  if (!opendesign.empty()) {
    std::string name = qb::fromutf8(opendesign);
    clearmsg();
    // As a design window opens a design: with its log and standard list.
    int r = restoredesignfile(&doc, name.c_str(), 1);
    char code[7] = "      ";
    std::memcpy(code, gwork->messagecode, 6);
    if (r != 0) {
      // Damage the restore passed over is left pending; settled as a typed
      // restore settles it, whatever stays is the open's failure, not that
      // of whichever statement happens to run first.
      settlerestorepending(name.c_str(), true, false, false);
      if (gwork->pendingcode[0] != ' ') {
        std::memcpy(code, gwork->pendingcode, 6);
        std::memset(gwork->pendingcode, ' ', 6);
        r = 0;
      }
    }
    if (r == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "korvid: cannot restore %s\n%s\n", opendesign.c_str(), messagetext(code).c_str());
      setdefaultdocview(nullptr, nullptr);
      setcurview(nullptr);
      setcurdoc(nullptr);
      idestroydoc_impl(&doc);
      freeview(&view);
      freeworkrecord();
      return 1;
    }
    setcurdoc(&doc);
    setcurview(&view);
    // A file that records included designs is a sheet layout, as the plots
    // and the desktop's manufacturing windows take it.
    if (varexists(&doc, "LAY.N1UPS")) doc.docmode = 3;
    resetdocworksection(&doc, &view);
  }

  qb::StreamEventSource keyboard(0);
  qb::EmptyEventSource nokeyboard;
  qb::setinputsource(files.empty() ? static_cast<qb::InputEventSource*>(&nokeyboard) : &keyboard);
  setconsolekeysource(keyboardkey);
  setanswerlinesource(questionline);
  if (files.empty()) files.push_back("/dev/stdin");
  for (const std::string& f : files) runcommandfile(f);
  bool ok = greportedfailures == 0 && !outputfailed();
  if (ok && !savedesign.empty()) {
    std::string name = qb::fromutf8(savedesign);
    clearmsg();
    if (savedesignwithembedded(&doc, name.c_str()) != 1) {
      std::fflush(stdout);
      std::fprintf(stderr, "korvid: cannot save %s\n%s\n", savedesign.c_str(),
                   messagetext(gwork->messagecode).c_str());
      ok = false;
    }
  }
  if (outputfailed()) ok = false;
  setconsolekeysource(nullptr);
  setanswerlinesource(nullptr);
  qb::setinputsource(nullptr);
  setreportsink(nullptr);
  setdefaultdocview(nullptr, nullptr);
  setcurview(nullptr);
  setcurdoc(nullptr);
  idestroydoc_impl(&doc);
  freeview(&view);
  // The core's end: files the statements left open are closed (their last
  // lines written), then everything the work holds is released.
  iend_core(0);
  // Closing reports what only the close can find out.
  if (std::fclose(stdout) != 0 && ok) {
    std::fprintf(stderr, "korvid: cannot write standard output: %s\n", std::strerror(errno));
    ok = false;
  }
  return ok ? 0 : 1;
}
