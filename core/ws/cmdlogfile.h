// The command log file of the current document, as the LOG verb reads and
// writes it (bodies in cmdlog.cpp).
#pragma once

struct zdoc_tag;

// Reads the command log file at path into the document: 0 when the file
// cannot be opened, 1 when done, 2 when a line failed the check (its 1-based
// number in *line; the log is left unchanged).
int irestorecmdlogfile_impl(zdoc_tag* doc, const char* path, int* line);
// Writes the document's command log to path; 0 when the file cannot be
// created or the log is empty.
int isavecmdlogfile_impl(zdoc_tag* doc, const char* path);
