// Internal-error reports and the yes/no questions of the console.
#include "core/model/consoleask.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/lang/consoleline.h"
#include "core/lang/consoleprompt.h"
#include "core/model/work.h"

namespace {

int ginternalerrors = 0;

// Returns false only when the input ends before any character is read, so a last line without a
// newline still counts as a line. Characters beyond the capacity are read and dropped, which keeps
// them out of the next answer. No terminator is written: callers must go by the length.
bool stdinline(char* text, int capacity, int* length) {
  *length = 0;
  int c = std::getchar();
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (c != '\r' && *length < capacity) text[(*length)++] = static_cast<char>(c);
    c = std::getchar();
  }
  return true;
}

answerlinesource gsource = stdinline;

bool takesanswers() { return consoleprompt != nullptr && consoleprompt->inputmode > 1; }

void notereading() {
  if (consoleprompt != nullptr) consoleprompt->readstate = 0;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Judges one answer line; true when it is accepted (the question ends).
bool judge(const char* text, int length, bool* yes, bool* exitflag) {
  int p = 0;
  while (p < length && text[p] == ' ') ++p;
  int start = p;
  while (p < length && text[p] != ' ') ++p;
  const int wordlen = p - start;
  while (p < length && text[p] == ' ') ++p;
  // For " yes " the word starts at 1 with length 3 and the trailing blank is skipped, so p reaches
  // 5 and the line passes. "yes no" stops at p = 4 of 6 and is refused.
  if (wordlen == 0 || p < length) return false;  // empty, or more than one word
  char word[8] = {};
  // At most 7 characters are kept, so the zeroed eighth byte always ends the string for strcmp.
  const int keep = wordlen < 7 ? wordlen : 7;
  for (int i = 0; i < keep; ++i) word[i] = upper(text[start + i]);
  switch (word[0]) {
    case 'Y':
      *yes = true;
      *exitflag = false;
      return wordlen <= 3 && (std::strcmp(word, "Y") == 0 || std::strcmp(word, "YE") == 0 ||
                              std::strcmp(word, "YES") == 0);
    case 'N':
      *yes = false;
      *exitflag = false;
      return wordlen <= 2 && (std::strcmp(word, "N") == 0 || std::strcmp(word, "NO") == 0);
    case 'E':
      *exitflag = true;
      return wordlen == 4 && std::strcmp(word, "EXIT") == 0;
    default:
      // Neither result is written here, so the caller's values must be set before the question is
      // asked.
      return true;
  }
}

}  // namespace

void internalerror(const char* code) {
  ++ginternalerrors;
  char six[7];
  int n = 0;
  // A null code gives an empty text, and a longer one is cut to its first six characters.
  for (; n < 6 && code != nullptr && code[n] != '\0'; ++n) six[n] = code[n];
  six[n] = '\0';
  std::printf("### Internal error  -  Error code = %s\n    Hit <ENTER> to continue. ", six);
  std::fflush(stdout);
  // Only a person at a terminal can answer; a run fed from files or pipes
  // must never stop here.
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    std::printf("\n");
    std::fflush(stdout);
    return;
  }
  // The whole line is consumed, so text typed before Enter is not taken as the answer to a later
  // question.
  int c = std::getchar();
  while (c != EOF && c != '\n') c = std::getchar();
}

int internalerrorcount() { return ginternalerrors; }

answerlinesource setanswerlinesource(answerlinesource source) {
  answerlinesource old = gsource;
  // The source is never null, which lets readquestionline call it unchecked.
  gsource = source != nullptr ? source : stdinline;
  return old;
}

bool readquestionline(char* text, int capacity, int* length) {
  flushconsole();
  return gsource(text, capacity, length);
}

void askyesnoexit(bool* yes, bool* exitflag) {
  if (!takesanswers()) {
    *yes = true;
    *exitflag = false;
    return;
  }
  char line[256];
  for (;;) {
    notereading();
    int length = 0;
    if (!readquestionline(line, static_cast<int>(sizeof line), &length)) {
      // Nobody is left to answer: the careful answer.
      *yes = false;
      *exitflag = true;
      return;
    }
    if (judge(line, length, yes, exitflag)) return;
    // Exit is only offered above execution level 0, but judge accepts it at any level.
    outline(gwork != nullptr && gwork->execlevel > 0 ? "Answer \"Yes\", \"No\" or \"Exit\". "
                                                     : "Answer \"Yes\" or \"No\". ");
  }
}

void askyesnokey(bool* yes) {
  if (!takesanswers()) {
    *yes = true;
    return;
  }
  for (;;) {
    notereading();
    char key = 0;
    readkey(&key);
    // As an unsigned value, a byte above 127 passes the test for 32 and is echoed even where char
    // is signed; control characters are not.
    const auto b = static_cast<unsigned char>(key);
    if (b >= 32 && b != 127) outchar(b);
    newline();
    if (key == 'Y' || key == 'y') {
      *yes = true;
      return;
    }
    if (key == 'N' || key == 'n' || key == ' ' || key == 3) {
      *yes = false;
      return;
    }
    outtext("  Hit \"Y\" or \"N\". ");
  }
}
