// The command log file of a document: reading a log file into the document's
// history and writing the history out as a log file.
#pragma once

struct zdoc_tag;

// Reads the command log file at path into the document: 0 when the file
// cannot be read, 1 when done, 2 when a line failed (its number in *line).
int irestorecmdlogfile(zdoc_tag* doc, const char* path, int* line);
// Writes the document's command log to path; 0 on failure.
int isavecmdlogfile(zdoc_tag* doc, const char* path);
