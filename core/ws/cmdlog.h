// A document's command log: the command lines of its undo and redo lists
// read back oldest first with the block structure that the undo steps give
// them, written to and read from ".log" text files, counted and copied into
// another document.
//
// The lists belong to the undo machinery (core/model/undo.h); this code only
// reads them and rebuilds them through its operations. A step's "block mark"
// is the step's `selectlast` flag: the rebuilders set it on the step that
// received the last command of a block of two or more, as the front end's
// `iaddundocmd_impl` does for the same block code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/mfg/loops.h"
#include "core/ws/cmdlogfile.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zundostep;
struct zundocmd;

// Block codes of a scan step.
constexpr int kLogEnd = 0;          // the scan is exhausted
constexpr int kLogBlockFirst = 1;   // first command of a block of two or more
constexpr int kLogBlockLast = 2;    // last command of a block of two or more
constexpr int kLogBlockOnly = 3;    // the only command of its block
constexpr int kLogBlockInner = 4;   // neither first nor last

constexpr int kLogTextSize = 4096;      // text buffers of the scan and the file reader
constexpr int kLogSavedLayers = 101;    // ":S:U" and the overlays 1..100
constexpr int kLogFontTable = 272;

// The scan record of a log, owned by the caller. It points into the
// document's lists and is valid until the log is next changed; every begin
// of a scan fills it afresh.
struct zlogscan {
  zundostep* loghead;          // the undo list's newest step when the scan began
  int32_t stepcount;           // the document's step count when the scan began
  zoverlayuse overlays;        // filled by a design resize only
  int32_t curoverlay;          // "CUROL" at resize start
  zitemtree* savedlayers[kLogSavedLayers];
  zitemtree* saveddimlayer;
  zundostep* nextstep;         // the command the next undo step returns, and its step
  zundocmd* nextcmd;
  zundostep* laststep;         // the command the last undo step returned, and its step
  zundocmd* lastcmd;
  float savedx;                // the view's current point at resize start
  float savedy;
  zitemtree* savedsection;     // the view's working section at resize start
  int16_t savedlastitem;
  zundostep* redostep;         // position of the redo scan
  zundocmd* redocmd;
  int32_t fontcount;
  int32_t fontbefore[kLogFontTable];
  int32_t fontafter[kLogFontTable];
  // The undo scan's way ahead, since the lists link only from new to old:
  // the steps newer than nextstep, the next newer last, and the commands of
  // nextstep still to come after nextcmd, the next one last.
  std::vector<zundostep*> newersteps;
  std::vector<zundocmd*> stepcmds;
};

// ---- scanning (the document's lists; the clean-up of document-plot
// references runs first)
// 1 when either list holds a command, 0 for an empty log.
int beginlogscan(zdoc_tag* doc, zlogscan* scan);
// Begins an undo scan at the step just newer than the given one (null: at
// the oldest step).
void beginlogscanfrom(zdoc_tag* doc, zlogscan* scan, zundostep* step);
// One step of the undo scan: the block code, the command's text copied into
// text (4,096 bytes, NUL-terminated; cut to fit) when given.
int igetnextresizecmd_impl(zlogscan* scan, char* text);
// One step of the redo scan.
int igetnextresizeredocmd_impl(zlogscan* scan, char* text);

// ---- the log text file
// Reads the next command of a log file into text (4,096 bytes, NUL-
// terminated) with its block code in *code. Returns 1 for a command, 0 at
// the end of the file, and -1 for a line longer than 4,095 characters, which
// cannot be taken as a command. *linecount counts every line of the file and
// is left at the line returned; the caller keeps it, and the file stays
// positioned just after that line.
int readlogentry(FILE* file, int* linecount, char* text, int* code);

// ---- copying
// Replaces the log of to by a copy of the log of from.
void icopylogfile_impl(zdoc_tag* from, zdoc_tag* to);

// ---- bodies of the command-log exports (the caller makes the pair current)
// Begins an undo scan and passes over skip commands: 1 while a command
// remains, else 0.
int ibeginresizescan_impl(zdoc_tag* doc, int skip, zlogscan* scan);
// steps: the document's step count; blocks and commands of the undo list.
// 1, or 0 (blocks and commands 0) for an empty log.
int igetcmdloginfo_impl(zdoc_tag* doc, int* steps, int* blocks, int* commands);
