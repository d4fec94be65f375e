// Rewrites of a design's command log for use outside the design: the
// dimension sizes and chosen keywords are stripped from dimension and text
// commands (their extension and position values written as unit
// expressions), and a log is checked before export, with translations by
// angle or line rewritten into plain BY forms.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;
struct zview_tag;

// Export check results.
enum : int {
  kExportPaste = -1,      // mode -1: the log pastes
  kExportOk = 0,
  kExportCalcText = 1,    // a TEXt command uses CALCEXP
  kExportFileWindow = 2,
  kExportFollow = 3,      // MFOLLOW
  kExportBleed = 4,
  kExportVarnish = 5,
  kExportTrimp = 6,
  kExportGeomTool = 7,    // IGEOMtool
  kExportUnknown = 8,     // a verb does not look up, or a translation cannot be rewritten
  kExportCalcWindow = 10, // mode 3: a FILEWIN command uses CALCEXP
};

// Strips the log of the document: drops every step holding a DSIZE command,
// with flag 1 puts one DSIZE command just before the first dimension
// command, removes the keywords of the array (with their values) from
// dimension and text commands, and moves EXTend and POSition with their
// values, written as unit expressions, to the end of dimension, text and
// CHAnge commands. 0 when the log has no command, else 1.
int istripresizecmd_impl(zdoc_tag* doc, const int32_t* keywords, int16_t count, int16_t flag);
// Checks the log (rewriting translations on the way) and reports the first
// command the export cannot carry by the mode.
int icheckexportlogfile_impl(zdoc_tag* doc, int mode);
// Whether the document pastes: it has a paste buffer section and a command
// of its undo or redo list pastes.
bool logusespaste(zdoc_tag* doc);

// The last (at most two) numbers of a keyword's text written as length
// expressions of the document (the item part of a bracketed reference ends
// the conversion). False, with the text unchanged, when a converted number
// would not fit a command line.
bool convertlastnumbers(zdoc_tag* doc, std::string* text);
