// Restore of files into core documents: the native workspace with its
// embedded designs, and the dispatch of other file kinds to their importers.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfileiofns_tag;
struct zwsdirectory;

// Restore types of restorefile.
constexpr int kRestoreInto = 0;       // into the given document
constexpr int kRestoreEmbedded = 1;   // as an embedded document of it
constexpr int kRestoreQuiet = 2;      // into it, searching the library path, no message

// Restore kinds kept in the document (fileformat) after a restore.
constexpr int kRestoreKindNative = 1;
constexpr int kRestoreKindOld = 2;

constexpr int kRestoreTextSize = 132;

// The exported restore (see the workspace documentation for the argument
// order). 2 restored with skipped record kinds, 1 restored, 0 failed.
int irestore_impl(const zfileiofns_tag* callbacks, const char* filename, void* unused3, zdoc_tag* doc,
             const char* secpath, const char* tuning, void* unused7, int playback, char* text,
             int* status, int16_t* failcode, int16_t* tableversion, int* skippedcount,
             void* skipped, int typetwo, const char* extractdir, int flag, void* unused18);

void restorefile(zdoc_tag* doc, const char* filename, int flag, int restoretype,
                 const char* secpath, const zfileiofns_tag* callbacks, int* oldformat,
                 const char* tuning, int playback, int search, int foldedonly, char* text,
                 int* status, const char* extractdir);

void restorebytype(zdoc_tag* doc, int flag, int restoretype, const char* secpath,
                   const zfileiofns_tag* callbacks, int* oldformat, const char* tuning,
                   int playback, int search, zwsdirectory* dir, int foldedonly,
                   const char* extractdir, char* text, int* status);

int countembeddeddocs(zdoc_tag* doc);
void orderembeddeddocs(zdoc_tag* doc, zwsdirectory* dir);

// Collect mode: 1 = missing embedded designs are listed in the restore text
// and the restore still succeeds.
int getcollectmode();
void setcollectmode(int mode);

// The document was not read completely (an interrupted restore); saving it
// over its file is refused.
bool docincomplete(const zdoc_tag* doc);

// Restores a file into the document as the console and the tests do: 1 on
// success, 0 with the message code left set. A file that ends early fails
// with "UIFEOF" (the part read before the break stays in the document).
// With playback the design's command log and standard command list come
// along, as a design window opens a design.
int restoredesignfile(zdoc_tag* doc, const char* filename, int playback = 0);

// What the last native restore found: the file's version and format level,
// and the manufacturing layer conversion mode it calls for (5 for files of
// version 10012 and older, 3 after old bridge tables, 0 none).
extern int gwslayerconversion;
extern int16_t gwslastversion;
extern int16_t gwslastlevel;
