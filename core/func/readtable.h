// Menu definition tables (READTABLE): a command file writes a tree of menus
// as plain text lines after the statement, and the command turns them into
// records of a record variable V of the current design:
//   V.R<n>.        menu n: TITLE$, PREV, jmpflg, NUMREC
//   V.R<n>.N<e>.   entry e: DES$, HLP$, NXT, TER$
//   ...N<e>.ZDATA. its data lines: NDAT, REC1$, REC2$ ...
//   ...N<e>.DEF.   its typed values: NDEFS, D1. ... (NAME$, FORM$, MIN, MAX,
//                  VALUE or FILE$)
// and V.NUMNOD, the number of menus. V must hold NAME$ (the title of menu
// 1) and, when an entry has data lines, NXDATA (the least number of data
// records of every entry).
#pragma once

#include <functional>
#include <string>

struct zdoc_tag;
struct zvarpath;

constexpr int kTableLineMax = 132;   // characters of one line read
constexpr int kTableWordsMax = 40;   // words of a line that count
// Variables a design may hold while a table is read.
constexpr int kTableVarLimit = 64779;

// Gives the next line (without its line end); false at the end of the text.
using ztablelines = std::function<bool(std::string* line)>;

// Reads a table from lines into the record named by the path; failures are
// message codes ("ZMEXIT" with its detail text for a damaged table, the
// variable store's and the number reader's codes). What was created before
// a failure stays.
void readmenutable(zdoc_tag* doc, const zvarpath& record, const ztablelines& lines);
// The READTABLE verb itself (cmdreadtable, handlers.h) reads the table from
// the text command file being run, from the line after its statement; the
// statements after the last menu's end line run as usual.
