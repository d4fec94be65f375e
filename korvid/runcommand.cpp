// Running one command line for the front end; the interrupt and fault
// signals; operating-system programs for the DO verb.
#include "korvid/runcommand.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/exprparse.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/cmdwindowstate.h"
#include "korvid/crashlog.h"

extern char** environ;

namespace {

int replaydepth = 0;

bool tracing() { return gtrace.commands != 0 || gtrace.all != 0; }

// One line of the run's trace: to the trace file when one is open, else to
// the console in the trace colour.
void traceline(const std::string& text) {
  const bool tofile = gtrace.tofile != 0 && gtrace.channel != nullptr;
  if (tofile) {
    pushoutput(gtrace.channel, 3);
  } else {
    flushoutline();
    outchar(kConTraceColour);
  }
  outbytes(text.data(), static_cast<int>(text.size()));
  outline("");
  if (tofile) popoutput();
}

void onfault(int signal, siginfo_t* info, void* ucontext) {
  // Only async-signal-safe calls: the state of the core cannot be trusted.
  writefaultreport(signal, info, ucontext);
  static const char kText[] = "Fatal fault in the core: the program ends to protect your data.\n";
  ssize_t ignored = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// Splits a command text into words: blanks separate, double quotes group.
std::vector<std::string> splitwords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inword = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inword = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inword) words.push_back(word);
      word.clear();
      inword = false;
    } else {
      word += c;
      inword = true;
    }
  }
  if (inword) words.push_back(word);
  return words;
}

}  // namespace

void beginreplay() { ++replaydepth; }
void endreplay() {
  if (replaydepth > 0) --replaydepth;
}

bool replayingcommands() {
  if (replaydepth > 0) return true;
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->undo.redorunning != 0;
}

void isettrace_impl(int flag) {
  gtrace.commands = flag != 0 ? 1 : 0;
  gtrace.all = flag != 0 ? 1 : 0;
}

int iruncommand_impl(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text,
                     char* codebuf) {
  return runcommandtext(doc, view, hints, text, codebuf, false);
}

int runcommandtext(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text, char* codebuf,
                   bool keepwarning) {
  zwork_tag* w = gwork;
  const int16_t savedlevel = w->execlevel;
  const int16_t savedpage = w->compilepage;
  const int16_t savedoffset = w->compileoffset;
  const std::string line = text != nullptr ? text : "";
  if (tracing()) traceline("!iruncommand: " + line);
  isetcurrdocview(doc, view);
  if (view != nullptr) view->hintsref = hints;
  clearmsg();
  clearcmdstate();
  w->scanpos = 0;
  std::memset(codebuf, ' ', 6);
  if (line.size() > static_cast<size_t>(kPendingTextSize)) {
    std::memcpy(codebuf, "UITBUF", 6);  // the command-line buffer is the limit
    w->nextcmdlen = 0;
  } else {
    std::memcpy(w->nextcmdtext, line.data(), line.size());
    w->nextcmdlen = static_cast<int16_t>(line.size());
    // A blank line has nothing to run; a step would wait for typed input.
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (!blank) {
      do {
        std::memset(codebuf, ' ', 6);
        execommand(codebuf);
      } while (w->execlevel > savedlevel ||
               (codebuf[0] == ' ' && w->execlevel == savedlevel && w->scanpos < w->nextcmdlen));
    }
    w->scanpos = w->nextcmdlen;
  }
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  if (codebuf[0] == 'W' && !keepwarning) std::memset(codebuf, ' ', 6);
  const bool failed = codebuf[0] != ' ' && codebuf[0] != 'W';
  if (failed && line.size() <= static_cast<size_t>(kCmdTextSize)) {
    // The failure report is done with the statement: the line stays the
    // command text that the front end's message texts show.
    std::memcpy(w->cmdtext, line.data(), line.size());
    w->cmdtextlen = static_cast<int16_t>(line.size());
  }
  w->compilepage = savedpage;
  w->compileoffset = savedoffset;
  if (tracing()) {
    std::string t = "!RETURN to gui";
    if (failed) t += " with error = " + std::string(codebuf, 6);
    traceline(t);
  }
  if (view != nullptr) view->hintsref = nullptr;
  return failed ? 0 : 1;
}

int iKorvidCommandProc_impl() {
  execommand(nullptr);
  return gwork->quitrequest != 0 ? 0 : 1;
}

void onsignal(int /*signal*/) {
  if (gwork != nullptr) gwork->stopflag = 1;
}

void installsignal() {
  struct sigaction sa {};
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

void installfaulthandlers() {
  struct sigaction sa {};
  sa.sa_sigaction = onfault;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &sa, nullptr);
}

namespace {
std::string systemfailure;
}  // namespace

const char* systemcommandfailure() { return systemfailure.c_str(); }

int runsystemcommand(const char* text, int length) {
  systemfailure.clear();
  std::vector<std::string> words;
  if (length > 0 && text != nullptr) words = splitwords(std::string(text, static_cast<size_t>(length)));
  if (words.empty()) {
    systemfailure = "no program named";
    return 1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The interrupt goes to the program alone while it runs; the core's own
  // handler is back afterwards so that a later stop still works.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previous);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  // 0 when it ran and ended, -1 when waiting for it failed, 1 when it could
  // not be started.
  int result = 1;
  if (started == 0) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    result = r == pid ? 0 : -1;
    if (result < 0) systemfailure = words[0] + " (" + std::strerror(errno) + ")";
  } else {
    systemfailure = words[0] + " (" + std::strerror(started) + ")";
  }
  sigaction(SIGINT, &previous, nullptr);
  return result;
}

void docmd() {
  textmodeon();
  flushconsole();
  if (replayingcommands()) {
    // Replayed text (a redo list, a command log, a standard list) may come
    // from anywhere: it never starts programs.
    setmsg("UIDORP");
    return;
  }
  char text[kInputLineSize + 2];
  int16_t count = 0;
  getkeylongtext(kFreeValuesKey, text, &count);
  if (!msgok()) return;
  if (count > 0 && (text[0] == '"' || text[0] == '\'')) {
    // Only a quote that closes at the end of the line encloses it; words
    // after an earlier closing quote would otherwise run with the quote cut
    // off their last word.
    int close = 1;
    skipquoted(text, count, &close);
    if (!msgok()) return;
    if (close < count) {
      setmsg("UIDSUR");
      return;
    }
    text[0] = ' ';
    text[count - 1] = ' ';
  }
  const int r = runsystemcommand(text, count);
  if (r < 0) {
    // The message names the program and why waiting for it failed.
    setmsgfilename(systemcommandfailure());
    setmsg("UICLNK");
  } else if (r > 0 && gwork->menulevel == 0) {
    outtext("Op system error");
    outrealorbig(static_cast<float>(r), 1.0f);
    outline(" from DO command.");
  }
  resetlinecount();
}
