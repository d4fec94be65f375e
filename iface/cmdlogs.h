// Exported command-log services of the resize dialog and the design
// export, each inside the frame the front end expects.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zlogscan;

// Starts a scan of the command log, passing over count commands: 1 while a
// command remains.
int ibeginresizescan(zdoc_tag* doc, zview_tag* view, int count, zlogscan* scan);
// The next command of the scan and its text (4,096 bytes): its block code.
int igetnextresizecmd(zdoc_tag* doc, zview_tag* view, zlogscan* scan, char* text);
// The document's step count and the blocks and commands of its log: 1, or
// 0 for an empty log.
int igetcmdloginfo(zdoc_tag* doc, zview_tag* view, int* steps, int* blocks, int* commands);
// Writes the log as a text file: 1, or 0 when it cannot be written or the
// log is empty.
int isavecmdlogfile(zdoc_tag* doc, zview_tag* view, const char* path);
// Reads a log text file into the document: 1 done, 0 not opened, 2 a line
// failed its check (its number in *line, the log unchanged).
int irestorecmdlogfile(zdoc_tag* doc, zview_tag* view, const char* path, int* line);
// The next redo command of a resize scan and its text (4,096 bytes); no
// message of the scan reaches the front end.
int igetnextresizeredocmd(zdoc_tag* doc, zview_tag* view, zlogscan* scan, char* text);
// Strips the dimension and text commands of the log for a resize.
int istripresizecmd(zdoc_tag* doc, zview_tag* view, const int32_t* keywords, int16_t count, int16_t flag);
// The first command of the log that an export of the mode cannot carry.
int icheckexportlogfile(zdoc_tag* doc, int mode);
// Optimises the whole log of a design and tidies its paste images.
void ioptimiselogfileall(zdoc_tag* doc);
// Clears the document-plot references of the undo list after a resize.
void ifixdocplotresize(zdoc_tag* doc, zview_tag* view);
// Writes the parametric standard's log files (whole and standard paths) with
// the document current; the pair that was current is put back. 0 written,
// 1 when a file cannot be made or an argument is missing.
int iWriteVQLogFile(zdoc_tag* doc, const char* fullpath, const char* stdpath);
// Replaces the second document's standard command list by a copy of the
// first one's.
void iCopyVQLogFile(zdoc_tag* from, zdoc_tag* to);
// Copies the standard's PASTE and REBUILD sections into the destination;
// the message code is always cleared.
void icopypastefromstd(zdoc_tag* stddoc, zdoc_tag* dest);
// Replaces the destination's command log by a copy of the source's.
void icopylogfile(zdoc_tag* from, zdoc_tag* to);
