// The variables of a workspace file read on their own, into a document that
// holds nothing else (stroke font files keep their metrics this way).
#pragma once

#include <functional>

struct zdoc_tag;
struct zvarrecord;

// Opens the workspace file and reads its variables into the document (an
// initialised one); returns the document's variable list. A file that cannot
// be opened leaves "UFANEX", a damaged one its reader's code, and none.
zvarrecord* readwsvariables(zdoc_tag* doc, const char* path);

// Opens the workspace file (on the library search list when search is set
// and the name is bare) and walks the top-level variables of its main
// design in stored order (walkwstopvars, core/ws/wsvars.h). False, with
// the message code cleared, when the file cannot be opened as a workspace.
bool walkwsfilevars(const char* path, bool search,
                    const std::function<bool(const char* name, int kind, const char* text, int length, float value)>& visit);
