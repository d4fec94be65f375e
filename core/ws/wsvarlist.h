// The variables of a workspace file read on their own, into a document that
// holds nothing else (stroke font files keep their metrics this way).
#pragma once

struct zdoc_tag;
struct zvarrecord;

// Opens the workspace file and reads its variables into the document (an
// initialised one); returns the document's variable list. A file that cannot
// be opened leaves "UFANEX", a damaged one its reader's code, and none.
zvarrecord* readwsvariables(zdoc_tag* doc, const char* path);
