// Saving a document as a native workspace file: through a file code the
// caller opened, or through a temporary file in the target's folder that an
// atomic rename puts in place only when it is complete.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zwsembedsave;
struct zfileiofns_tag;

// Save types of saveworkspace.
constexpr int kSaveThroughCode = 0;
constexpr int kSaveNamed = 1;
constexpr int kSaveFold = 2;

// Saves through the front end's open file (its write callbacks).
int isavedesign_impl(zdoc_tag* doc, const zfileiofns_tag* file, int revision, const char* embedname);

void saveworkspace(zdoc_tag* doc, const char* varsubset, int keeplog, int savetype, int revision,
                   const zfileiofns_tag* file, zwsembedsave* embed, const char* opentext,
                   int levelflag);

// Ends a save of several designs that cannot go on: the file is closed and
// its temporary file removed, so that the target stays as it was. The
// message code is kept ("UFAWRI" when none is set).
void abandonembeddedsave(zwsembedsave* embed);

// The external files the next saveworkspace embeds in the file (key 22), as
// the SAVE command's EMBED / REEMBED give them: full paths, at most 40 used.
// The list is taken by that save and emptied.
void setwssaveembeds(const char* const* files, int count);

// While set (the SAVE command's TUNE keyword), the saves write of the
// variables only the rule type record "TYPES." and no command log.
void setwssavetypesonly(bool on);

// Saves the document under its own file name (save type 1).
int savedesignfile(zdoc_tag* doc, const char* filename, int revision);
// Whether the document's file-name field holds the name whole; a name it
// would cut is another file, so the save is refused with "UIFLNG".
bool savenamefits(const zdoc_tag* doc, const char* filename);

// The temporary file name the next save into folder would use (its last
// letter counts the failed renames: A, B, ...).
void savetempname(const char* folder, char* out, int outsize);
int failedrenames();
void notefailedrename();
