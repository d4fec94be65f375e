// korvid: the core's console.
//
// Starts the core, reads command lines from the named command files in order
// (standard input when none is named) and hands each line to the command
// reader as pending text. For now each statement is reported with the verb it
// names, or with its message code and text when it fails.
//
// Terminal and file text is UTF-8; the core works in code page 936, so lines
// are converted on the way in and texts on the way out.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/lang/langinit.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"

#ifndef QB_DATA_DIR
#define QB_DATA_DIR "data"
#endif

namespace {

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: korvid [-D NAME=VALUE ...] [--open DESIGN] [--save DESIGN] [command-file ...]\n"
               "Runs the statements of the command files in order (standard input when\n"
               "none is given).\n"
               "  -D NAME=VALUE  set an installation setting for this run (ERRORFILE, ...)\n"
               "  --open DESIGN  restore the design file into the document before the first statement\n"
               "  --save DESIGN  save the document to the design file after the last statement,\n"
               "                 when every statement succeeded\n"
               "  -h, --help     show this text\n");
}

std::string trimmedword(const char* word) {
  std::string w(word, kVocabWordLen);
  while (!w.empty() && w.back() == ' ') w.pop_back();
  return w;
}

std::string messagetext() {
  char text[kMsgTextSize];
  int16_t len = 0;
  getinterrmsg_impl(gwork->messagecode, text, &len);
  return qb::toutf8(std::string(text, len > 0 ? len : 0));
}

// Reports every statement of one line; returns false when one failed.
bool runline(const std::string& utf8line) {
  std::string line = qb::fromutf8(utf8line);
  clearcmdstate();
  clearmsg();
  if (line.size() > static_cast<size_t>(kPendingTextSize)) {
    setmsg("UITBUF");
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", messagetext().c_str());
    return false;
  }
  std::memcpy(gwork->nextcmdtext, line.data(), line.size());
  gwork->nextcmdlen = static_cast<int16_t>(line.size());
  gwork->scanpos = 0;

  bool ok = true;
  while (gwork->scanpos < gwork->nextcmdlen) {
    clearmsg();
    readcommand(0);
    std::string stmt = qb::toutf8(std::string(gwork->cmdtext, gwork->cmdtextlen > 0 ? gwork->cmdtextlen : 0));
    if (!msgok()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n%s\n", stmt.c_str(), messagetext().c_str());
      ok = false;
      continue;
    }
    int code = gwork->parsedcmd.cmdcode;
    if (code == kNoCommand) continue;
    if (code == kDrawCommand)
      std::printf("%s\n  drawing statement\n", stmt.c_str());
    else
      std::printf("%s\n  verb %s (%d)\n", stmt.c_str(), trimmedword(verbtable[code].word).c_str(), code);
  }
  return ok;
}

bool runstream(std::istream& in) {
  bool ok = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!runline(line)) ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string opendesign;
  std::string savedesign;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      usage(stdout);
      return 0;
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

  // The installation's data folder holds the system-wide settings and the
  // message file unless a setting names another one.
  qb::regSetSystemFolder(QB_DATA_DIR);
  if (getenvsetting("ERRORFILE")[0] == '\0')
    setsettingoverride("ERRORFILE", QB_DATA_DIR "/messages.txt");

  initcore();
  latedefaults();
  isetguirunning_impl(0);  // a terminal program: message texts are framed

  // The console works on one design document, current with its own view.
  static zdoc_tag doc;
  static zview_tag view;
  iinitdoc(&doc);
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);

  if (!opendesign.empty()) {
    std::string name = qb::fromutf8(opendesign);
    clearmsg();
    int r = restoredesignfile(&doc, name.c_str());
    if (r == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "korvid: cannot restore %s\n%s\n", opendesign.c_str(),
                   messagetext().c_str());
      setcurview(nullptr);
      setcurdoc(nullptr);
      idestroydoc(&doc);
      freeview(&view);
      freeworkrecord();
      return 1;
    }
    setcurdoc(&doc);
    setcurview(&view);
  }

  bool ok = true;
  if (files.empty()) {
    ok = runstream(std::cin);
  } else {
    for (const std::string& f : files) {
      std::ifstream in(f);
      if (!in) {
        std::fprintf(stderr, "korvid: cannot open %s\n", f.c_str());
        ok = false;
        continue;
      }
      if (!runstream(in)) ok = false;
    }
  }
  if (ok && !savedesign.empty()) {
    std::string name = qb::fromutf8(savedesign);
    clearmsg();
    if (savedesignfile(&doc, name.c_str(), 0) != 1) {
      std::fflush(stdout);
      std::fprintf(stderr, "korvid: cannot save %s\n%s\n", savedesign.c_str(), messagetext().c_str());
      ok = false;
    }
  }
  setcurview(nullptr);
  setcurdoc(nullptr);
  idestroydoc(&doc);
  freeview(&view);
  freeworkrecord();
  return ok ? 0 : 1;
}
