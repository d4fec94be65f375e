// Clean-up of document-plot references in a command log: references to
// top-level layers of class 11 or 13 are cut out of the logged commands, and
// a command left with nothing to act on is deleted with any step it empties.
// Every scan of a log runs it first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zundocmd;
struct zundostep;

// Section classes of document-plot layers.
constexpr int kDocPlotClassA = 11;
constexpr int kDocPlotClassB = 13;

// The clean-up of the document's undo list. Not undoable; the step count is
// left as it is. Leaves the message code as it found it. kept, when given,
// receives the steps left on the list, newest first, so that a scan need
// not walk the list once more to find them; oldest, when given, the
// commands of the oldest step left holding any, newest first. Both point
// into the list and hold only until it next changes.
void ifixdocplotresize_impl(zdoc_tag* doc, std::vector<zundostep*>* kept = nullptr,
                            std::vector<zundocmd*>* oldest = nullptr);

// True when the path, resolved from the current view's working section,
// names a section whose top-level layer has class 11 or 13. A message code
// left by the lookup is cleared.
bool isdocplotref(const char* text, int length);
// Cleans the item list after the first occurrence of keyword in the entry's
// text; adds to the counters and returns the retained count.
int stripitemlistrefs(zdoc_tag* doc, zundocmd* entry, const char* keyword, int* removed, int* retained);
// Cleans the bracketed section references of the arguments (after keyword,
// or after the verb word when keyword is null); returns the retained count.
int stripsectionrefs(zundocmd* entry, const char* keyword, int* removed, int* retained);

// Keeps the command buffer, the lexer's positions in it, the command code and
// the message code for the life of a scope: the log services borrow the
// buffer while a command (LOG) may still be handled.
struct zcmdbufkeep {
  zcmdbufkeep();
  ~zcmdbufkeep();
  zcmdbufkeep(const zcmdbufkeep&) = delete;
  zcmdbufkeep& operator=(const zcmdbufkeep&) = delete;

 private:
  std::string text_;
  int16_t fields_[7];
  int32_t cmdcode_;
  char message_[6];
};
