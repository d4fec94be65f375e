#include "core/lang/langinit.h"

#include <cstring>

#include "core/lang/classsets.h"
#include "core/lang/consoleprompt.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"

zconsoleprompt* consoleprompt = nullptr;

// The vocabulary tables are constant data; their I-code maps are built by
// resetlexer, so nothing is left to prepare here.
void initlextables() {}

void initconsoleprompt() {
  static const char* const kWords[6] = {"ACCEPT", "CANCEL", "OVERVIEW", "NEXT", "PREV", "RESET"};
  if (consoleprompt == nullptr) consoleprompt = new zconsoleprompt{};
  *consoleprompt = zconsoleprompt{};
  consoleprompt->columns = 80;
  for (int i = 0; i < 6; ++i) {
    std::memset(consoleprompt->keywords[i], ' ', sizeof consoleprompt->keywords[i]);
    std::memcpy(consoleprompt->keywords[i], kWords[i], std::strlen(kWords[i]));
  }
}

void lexdefaults() {
  resetlexer();
  resetcompiler();
  initclasssets();
}

// The interpreter's own defaults (current opcode, list-run depth and the
// like) come with the interpreter; the command code is the one field owed now.
void interpcmddefaults() { gwork->parsedcmd.cmdcode = kNoCommand; }

// clearcmdstate lives with the parsed command (parsedcmd.cpp).
