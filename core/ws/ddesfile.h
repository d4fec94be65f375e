// Design-data text files: a header line, a unit line ("M" millimetres, "N"
// inches) and designs, each after a "*" line with its name line and the
// "\" comment lines before it. Files whose header begins "PLENOR" carry every
// later line through the line codec below. The scanner counts the designs
// and collects their names and comments without loading them.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdevice;
struct zvarpath;

constexpr int kDdesLineMax = 4095;       // characters of a joined line
constexpr int kDdesCommentMax = 132;     // characters of a kept comment line
constexpr int kDdesNameMax = 259;        // characters of a kept name line
constexpr int kDdesMaxComments = 100;    // comment lines kept for one design

struct zddescomment {
  char text[kDdesCommentMax + 1];
  zddescomment* next;
};

struct zddesentry {
  char name[kDdesNameMax + 1];
  zddescomment* comments;
  zddesentry* next;
  ztransform_tag placement;   // the identity
};

struct zddesinfo {
  int32_t count;              // number of the last design recorded
  float unitscale;            // 1 or 25.4
  zddesentry* designs;        // file order
};

// The codec's tables: eight weight tables of thirty weights, one per mode
// (line number modulo 8), and the order of the thirteen numeric symbols.
extern const uint32_t ddesweights[8][30];
extern const char ddessymbols[14];

// Decodes one line (cleaned first) of the given 1-based line number; line 1
// is only cleaned. The result holds at most 4,095 characters.
std::string decodeddesline(const char* line, int length, int linenumber);

// Makes the record variable of a file scan anew, empty (a record met for the
// first time is simply made), and gives the text of its name; false with
// the message left when that fails.
bool resetscanrecord(zdoc_tag* doc, const zvarpath* record, std::string* base);

// Scans the file into the record variable (deleted and defined again empty)
// and/or the information list (emptied first). Failures stay as the code:
// the channel layer's for a file that cannot be read, "DDNOUN" for a unit
// line that is neither "M" nor "N".
void scanddesfile(zdoc_tag* doc, const char* filename, zdevice* openfile, const zvarpath* record,
                  zddesinfo* info);

// Exported: the scan of a file into one static list, valid until the next
// call. handle: an open file to read instead of the name (0: none).
zddesinfo* iddesgetfileinfo_impl(const char* filename, int handle);
// Frees the designs of a list and empties it.
void freeddesinfo(zddesinfo* info);
