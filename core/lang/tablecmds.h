// Services of the verbs over the engine's own tables (SEArch, MACro,
// RECORD, DV, DIRectory).
#pragma once

#include "core/lang/varstore.h"

// Which name space a key chain holds: the names it unpacks to differ.
enum zvarchainkind : int {
  VARCHAIN_DOCUMENT = 0,  // the document's top-level names
  VARCHAIN_LEVEL = 1,     // "&" names of an execution level
  VARCHAIN_MEMBERS = 2,   // members of a record, matched with a leading "."
};

// Deletes every variable of the chain whose name matches one of the
// blank-separated patterns ("=" any run of characters, "?" one character,
// letters in any case); *count grows by the number deleted.
void deletevarsmatching(zdoc_tag* doc, const char* patterns, int length, zvarnode** chain, zvarchainkind kind,
                        int* count);

// 1 when the text is one quoted text (its opening quote closes at its last
// character, a doubled quote inside standing for one), -1 when it begins
// with a quote that closes earlier or never, 0 when it begins with none.
int enclosedinquotes(const char* text, int length);

// A name pattern or folder may be written in quotes; they are not part of
// it. Quotes that do not enclose the whole text are left in place.
void unquotepattern(const char** text, int* length);
