// The command log of a document: scans of its undo and redo lists, the log
// text file, counts and the copy into another document.
#include "core/ws/cmdlog.h"

#include <cstring>
#include <string>

#include "core/func/exprhelpers.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlogclean.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

constexpr char kBeginUndo[] = "!BEGINUNDO";
constexpr int kBeginUndoLen = 10;

// How many steps (or commands of one step) the scan reads ahead: a step of
// the scan costs a few hundred instructions, a read from memory on a busy
// machine the time of a thousand or more.
constexpr size_t kAhead = 8;

// The step just newer than the scan's current one; null past the head.
zundostep* popnewer(zlogscan* scan) {
  std::vector<zundostep*>& steps = scan->newersteps;
  if (steps.empty()) return nullptr;
  // A log larger than the cache is read from memory: the steps a few ahead
  // are asked for first, then their commands, then the commands' texts, so
  // that each has arrived by the time the scan reaches it.
  const size_t n = steps.size();
  if (n > kAhead * 3) __builtin_prefetch(steps[n - 1 - kAhead * 3]);
  if (n > kAhead * 2) {
    if (const zundocmd* c = steps[n - 1 - kAhead * 2]->commands) __builtin_prefetch(c);
  }
  if (n > kAhead) {
    if (const zundocmd* c = steps[n - 1 - kAhead]->commands) readaheadlongstr(c->text);
  }
  zundostep* s = steps.back();
  steps.pop_back();
  return s;
}

// The scan's steps from the head down to step (excluded; all of them for
// null), so that each newer step is found without a walk from the head.
void stacknewer(zlogscan* scan, const zundostep* step) {
  scan->newersteps.clear();
  for (zundostep* s = scan->loghead; s != nullptr && s != step; s = s->next) scan->newersteps.push_back(s);
}

// The oldest step holding a command at or newer than from, walking towards
// the head; steps without entries are passed over. Its commands are taken
// oldest first: the oldest is nextcmd, the others wait in stepcmds. With
// gathered, stepcmds holds already the commands the clean-up just kept of
// the oldest step holding any, newest first.
void settlestep(zlogscan* scan, zundostep* step, bool gathered = false) {
  while (step != nullptr && step->commands == nullptr) step = popnewer(scan);
  scan->nextstep = step;
  std::vector<zundocmd*>& cmds = scan->stepcmds;
  if (!gathered || step == nullptr || cmds.empty() || cmds.front() != step->commands) {
    cmds.clear();
    for (zundocmd* rec = step != nullptr ? step->commands : nullptr; rec != nullptr; rec = rec->next) {
      // One record on is asked for while this one is taken (a pure chase).
      if (rec->next != nullptr) __builtin_prefetch(rec->next->next);
      cmds.push_back(rec);
    }
  }
  scan->nextcmd = nullptr;
  if (!scan->stepcmds.empty()) {
    scan->nextcmd = scan->stepcmds.back();
    scan->stepcmds.pop_back();
  }
}

void copyentrytext(const zundocmd* rec, char* text) {
  if (text == nullptr) return;
  int16_t n = 0;
  if (rec->text != nullptr && longstrlen(rec->text) < kLogTextSize) {
    igettextstr_impl(rec->text, text, &n);
  } else if (rec->text != nullptr) {
    // Readers take at most 4,095 characters of a command.
    std::string full(static_cast<size_t>(longstrlen(rec->text)), '\0');
    igettextstr_impl(rec->text, full.data(), &n);
    n = kLogTextSize - 1;
    std::memcpy(text, full.data(), static_cast<size_t>(n));
  }
  text[n] = '\0';
}

int blockcode(bool first, bool last) {
  if (first && last) return kLogBlockOnly;
  if (first) return kLogBlockFirst;
  if (last) return kLogBlockLast;
  return kLogBlockInner;
}

// Adds one command to the document's undo list by its block code, as the
// front end's command list does for the same codes.
void addlogcommand(zdoc_tag* doc, int code, const char* text) {
  iaddundocmd_impl(doc, nullptr, code, text);
  clearmsg();
}

// Strips the line end (and the carriage return of a file written with
// two-character line ends) from a line read by fgets.
size_t chopline(char* line) {
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  return n;
}

// Reads one line into line (kLogTextSize bytes). 0 at the end of the file,
// 1 for a line, -1 for a line longer than the buffer (the rest of it is
// passed over).
int readline(FILE* file, char* line) {
  if (std::fgets(line, kLogTextSize, file) == nullptr) return 0;
  const size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') return 1;
  const int c = std::fgetc(file);
  if (c == EOF || c == '\n') return 1;
  int d = c;
  while (d != EOF && d != '\n') d = std::fgetc(file);
  return -1;
}

}  // namespace

// ---- scanning

int beginlogscan(zdoc_tag* doc, zlogscan* scan) {
  // The clean-up walks the whole list anyway: the steps it keeps are the
  // scan's way ahead, and the commands it keeps of the oldest step are those
  // the scan takes first. Only those: nothing can change the log between
  // here and their use below, while a caller may run commands between two
  // steps of the scan, so the later steps' commands are gathered when they
  // are reached. A log of one large step (one read back without block
  // marks) is thus not chased through its links once more.
  ifixdocplotresize_impl(doc, &scan->newersteps, &scan->stepcmds);
  scan->nextstep = nullptr;
  scan->nextcmd = nullptr;
  scan->laststep = nullptr;
  scan->lastcmd = nullptr;
  scan->redostep = nullptr;
  scan->redocmd = nullptr;
  scan->loghead = doc->undo.undolist;
  scan->stepcount = doc->undo.undocount;
  const zundostep* undo = doc->undo.undolist;
  const zundostep* redo = doc->undo.redolist;
  if ((undo == nullptr || undo->commands == nullptr) && (redo == nullptr || redo->commands == nullptr)) {
    scan->newersteps.clear();
    scan->stepcmds.clear();
    return 0;
  }
  if (undo != nullptr) {
    settlestep(scan, popnewer(scan), true);
  } else {
    scan->stepcmds.clear();
  }
  if (redo != nullptr) {
    scan->redostep = doc->undo.redolist;
    scan->redocmd = scan->redostep->commands;
  }
  return 1;
}

void beginlogscanfrom(zdoc_tag* doc, zlogscan* scan, zundostep* step) {
  scan->loghead = doc->undo.undolist;
  scan->stepcount = doc->undo.undocount;
  scan->laststep = nullptr;
  scan->lastcmd = nullptr;
  scan->redostep = nullptr;
  scan->redocmd = nullptr;
  scan->stepcmds.clear();
  // The head, or a step not on the list, has no newer step: the scan ends
  // at once.
  stacknewer(scan, step);
  if (step != nullptr && (scan->newersteps.empty() || scan->newersteps.back()->next != step)) {
    scan->newersteps.clear();
    settlestep(scan, nullptr);
    return;
  }
  settlestep(scan, popnewer(scan));
}

int igetnextresizecmd_impl(zlogscan* scan, char* text) {
  if (text != nullptr) text[0] = '\0';
  scan->laststep = scan->nextstep;
  scan->lastcmd = scan->nextcmd;
  zundocmd* rec = scan->nextcmd;
  zundostep* step = scan->nextstep;
  if (rec == nullptr || step == nullptr) return kLogEnd;
  copyentrytext(rec, text);
  const int code = blockcode(rec->next == nullptr, rec == step->commands);
  if (!scan->stepcmds.empty()) {
    // As for the steps: a block of many commands is read ahead.
    std::vector<zundocmd*>& cmds = scan->stepcmds;
    const size_t n = cmds.size();
    if (n > kAhead * 2) __builtin_prefetch(cmds[n - 1 - kAhead * 2]);
    if (n > kAhead) readaheadlongstr(cmds[n - 1 - kAhead]->text);
    scan->nextcmd = cmds.back();
    cmds.pop_back();
  } else {
    settlestep(scan, popnewer(scan));
  }
  return code;
}

int igetnextresizeredocmd_impl(zlogscan* scan, char* text) {
  if (text != nullptr) text[0] = '\0';
  zundocmd* rec = scan->redocmd;
  zundostep* step = scan->redostep;
  if (rec == nullptr || step == nullptr) return kLogEnd;
  copyentrytext(rec, text);
  const int code = blockcode(rec == step->commands, rec->next == nullptr);
  if (rec->next != nullptr) {
    scan->redocmd = rec->next;
  } else {
    step = step->next;
    while (step != nullptr && step->commands == nullptr) step = step->next;
    scan->redostep = step;
    scan->redocmd = step != nullptr ? step->commands : nullptr;
  }
  return code;
}

// ---- the log text file

int readlogentry(FILE* file, int* linecount, char* text, int* code) {
  char line[kLogTextSize];
  bool held = false;
  bool blockstart = false;
  bool blockend = false;
  long heldpos = 0;
  int heldline = 0;
  text[0] = '\0';
  *code = kLogEnd;
  for (;;) {
    const int got = readline(file, line);
    if (got == 0) {
      if (held) {
        blockend = true;
        std::fseek(file, heldpos, SEEK_SET);
        *linecount = heldline;
      }
      break;
    }
    ++*linecount;
    if (got < 0) {
      // Taking the line in pieces would run commands nobody wrote.
      if (held) {
        std::fseek(file, heldpos, SEEK_SET);
        *linecount = heldline;
        break;
      }
      return -1;
    }
    if (chopline(line) == 0) continue;
    if (line[0] == '!') {
      if (std::strncmp(line, kBeginUndo, kBeginUndoLen) != 0) continue;
      if (held) {
        blockend = true;
        std::fseek(file, heldpos, SEEK_SET);
        *linecount = heldline;
        break;
      }
      blockstart = true;
      continue;
    }
    if (held) {
      std::fseek(file, heldpos, SEEK_SET);
      *linecount = heldline;
      break;
    }
    held = true;
    std::strcpy(text, line);
    heldpos = std::ftell(file);
    heldline = *linecount;
  }
  if (!held) return 0;
  *code = blockcode(blockstart, blockend);
  return 1;
}

int isavecmdlogfile_impl(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || path == nullptr) return 0;
  // The core names files in its own code page; the system wants its own.
  FILE* file = std::fopen(qb::tosyspath(qb::normalisepath(path)).c_str(), "w");
  if (file == nullptr) return 0;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) {
    std::fclose(file);
    return 0;
  }
  char text[kLogTextSize];
  for (int code = igetnextresizecmd_impl(&scan, text); code != kLogEnd;
       code = igetnextresizecmd_impl(&scan, text)) {
    if (code == kLogBlockFirst || code == kLogBlockOnly) std::fprintf(file, "%s\n", kBeginUndo);
    if (text[0] != '\0') std::fprintf(file, "%s\n", text);
  }
  std::fprintf(file, "!EOF\n");
  // The file is written only when its close succeeds too.
  const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  return std::fclose(file) != 0 || failed ? 0 : 1;
}

int irestorecmdlogfile_impl(zdoc_tag* doc, const char* path, int* line) {
  if (line != nullptr) *line = 0;
  if (doc == nullptr || path == nullptr) return 0;
  FILE* file = std::fopen(qb::tosyspath(qb::resolvepath(path)).c_str(), "r");
  if (file == nullptr) return 0;
  const zcmdbufkeep keep;
  char text[kLogTextSize];
  char message[kLogTextSize];
  int linecount = 0;
  int code = 0;
  // Check every command before the log is touched.
  for (;;) {
    const int got = readlogentry(file, &linecount, text, &code);
    if (got == 0) break;
    if (got < 0 || ivalidkorvidcmd_impl(text, message) == 0) {
      clearmsg();
      if (line != nullptr) *line = linecount;
      std::fclose(file);
      return 2;
    }
  }
  std::rewind(file);
  linecount = 0;
  zundoinfo* info = &doc->undo;
  clearredolist(doc);
  freeundolist(doc, &info->undolist);
  while (readlogentry(file, &linecount, text, &code) > 0) {
    addlogcommand(doc, code, text);
  }
  info->undocount = 0;
  info->stepopen = 0;
  std::fclose(file);
  return 1;
}

// ---- copying

void icopylogfile_impl(zdoc_tag* from, zdoc_tag* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  zdoc_tag* current = getcurdoc();
  setcurdoc(from);
  zlogscan scan{};
  if (beginlogscan(from, &scan) == 0) {
    setcurdoc(current);
    return;
  }
  const zcmdbufkeep keep;
  // A log the destination still holds would be lost to its pools.
  clearundoredo(to);
  freeundocmdlist(&to->undo.pendingcmds);
  resetundoinfo(&to->undo);
  char text[kLogTextSize];
  for (;;) {
    setcurdoc(from);
    const int code = igetnextresizecmd_impl(&scan, text);
    if (code == kLogEnd) break;
    if (text[0] == '\0') continue;
    setcurdoc(to);
    addlogcommand(to, code, text);
  }
  // Every step the copy began counts; none stays open.
  to->undo.stepopen = 0;
  setcurdoc(current);
}

// ---- bodies of the exports

int ibeginresizescan_impl(zdoc_tag* doc, int skip, zlogscan* scan) {
  if (doc == nullptr || scan == nullptr) return 0;
  if (beginlogscan(doc, scan) == 0) return 0;
  int code = kLogBlockOnly;
  for (int i = 0; i < skip && code != kLogEnd; ++i) code = igetnextresizecmd_impl(scan, nullptr);
  return code != kLogEnd ? 1 : 0;
}

int igetcmdloginfo_impl(zdoc_tag* doc, int* steps, int* blocks, int* commands) {
  int nblocks = 0;
  int ncommands = 0;
  int result = 0;
  if (steps != nullptr) *steps = doc != nullptr ? doc->undo.undocount : 0;
  zlogscan scan{};
  if (doc != nullptr && beginlogscan(doc, &scan) != 0) {
    for (int code = igetnextresizecmd_impl(&scan, nullptr); code != kLogEnd;
         code = igetnextresizecmd_impl(&scan, nullptr)) {
      ++ncommands;
      if (code == kLogBlockLast || code == kLogBlockOnly) ++nblocks;
    }
    result = 1;
  }
  if (blocks != nullptr) *blocks = nblocks;
  if (commands != nullptr) *commands = ncommands;
  return result;
}
