// Copies of record variables as wholes: within a document, and out of a
// workspace file.
#pragma once

struct zdoc_tag;
struct zvarrecord;

// Deep copy of a member chain with fresh member indices of doc; null (and
// nothing left allocated) on failure, with the message code set.
zvarrecord* copyvarchain(zdoc_tag* doc, const zvarrecord* chain);
// Copies the record named from (with all its members) to the record named to,
// defining to when missing and replacing its old members. 1 on success,
// 0 on failure with the message code cleared. Copying a record onto itself
// changes nothing.
int copyrecvar(zdoc_tag* doc, const char* from, const char* to);
// Loads the record at sourcepath of a workspace file into doc under
// targetpath: 1 success, 3 the file does not hold it, 2 any other failure;
// the message code is cleared.
int loadfilevar(zdoc_tag* doc, const char* file, const char* sourcepath, const char* targetpath);
