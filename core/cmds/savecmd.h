// The SAVe verb and the paste saves of the front end: the current document
// as a native workspace (with its embedded one-ups, its log, for an older
// revision), as an old-format workspace, or through an exchange writer.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zwsembedsave;
struct zitemtree;
struct zfileiofns_tag;

// Modes of savecommand.
constexpr int kSaveCommand = 0;     // the SAVe verb
constexpr int kSavePaste = 1;       // the paste buffer, or a picture of a 3D view
constexpr int kSaveFoldSubset = 2;  // a 3D document's fold subset

// Designs one save writes besides the main one.
constexpr int kMaxSavedDesigns = 99;

// 1 when no message code is left. file: the front end's open file (null:
// the named file of the command or the document).
int savecommand(const zfileiofns_tag* file, int mode, int savetype, bool keeplog, bool withembedded,
                int levelflag);

// Exported: saves the document's paste buffer (mode 1) or its fold subset
// (mode 2) through the front end's file; the previous current pair and the
// command state are put back.
int isavepaste_impl(const zfileiofns_tag* file, zdoc_tag* doc, zview_tag* view, int mode);

// Fills the record with the document's loaded embedded designs (only those
// placed in the named section when one is given); false when there are
// none. More than 99 designs are refused with "UWSEMX".
bool buildembeddedsave(zdoc_tag* doc, const char* filename, const zitemtree* section, zwsembedsave* record);

// Saves the document under the file name with every loaded design it
// includes, as the front end saves; 1 when no message code is left.
int savedesignwithembedded(zdoc_tag* doc, const char* filename);

// Sets "STATE.OVSON$" to the numbers of the document's top-level sections.
void setoverlaylist(zdoc_tag* doc);
