// The export tuning that steers every exchange writer (codes, layers,
// colours, widths of written items), its file reader and the number and
// arc helpers the writers share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zruletype;
struct zlineitem;
struct zitem;

constexpr int kExportHeaderCount = 11;
constexpr int kExportTextSize = 81;

struct zexporttunerecord {
  int16_t tag = -1;
  int16_t rulecode = -1;                 // -1 matches every code
  char rulename[kExportTextSize] = {0};  // special rule to match, any case
  int16_t flagmatch = -1;
  double minwidth = -1.0, maxwidth = -1.0;
  int16_t spare = -1;
  int16_t exportcode = -1;               // -1 keep, -2 suppress
  int16_t auxnumber = -1;
  double outwidth = -1.0;
  int16_t colour = 1;
  int16_t layerflag = 0;
  char linetype[84] = {0};
  double cyan = 0, magenta = 0, yellow = 0, black = 0;
  char layer[kExportTextSize] = {0};
  char colourname[83] = {0};
  double ruleheight = 0.0;
  // The stand-in record of a missing tuning file: a DXF item then takes its
  // colour (and line type and layer) from its own rule type, as the DXF
  // defaults file maps it, so that cut and crease stay apart.
  bool byrule = false;
  zexporttunerecord* next = nullptr;
};

// One rule of a DDES3 file's line-style table: a plain rule type and
// pointage, or a special rule by its name.
struct zlinestyleentry {
  int16_t code = 0, pointage = 0, exportcode = 0;
  int16_t number = 0;  // in the written table; 0 while not written
  bool special = false;
  char name[kExportTextSize] = {0};  // the special rule's
  const zexporttunerecord* record = nullptr;
};
constexpr int kLineStyleEntries = 272;

struct zexporttuning {
  int kind = 0;
  int header[kExportHeaderCount] = {5, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  zexporttunerecord* records = nullptr;
  std::vector<zlinestyleentry> styles;  // DDES3, filled once per file
};

// A new default record of the output kind; the caller owns it.
zexporttunerecord* newexporttunerecord(int kind);
// Frees the records (the header numbers stay); returns null.
zexporttunerecord* freeexporttuning(zexporttuning* tuning);

// Opens the file and compares its first non-empty line with the export
// tuning headers. opened is false for an empty name or a file that cannot
// be opened; otherwise the channel is open after that line, for the caller
// to read on and close. True for an export tuning file.
bool checkexporttuning(const char* filename, FILE** channel, bool* opened, bool* isexporttuning);
// 0 when the file cannot be opened, 1 for an export tuning file, 2 for
// another file.
int exporttuningstate(const char* filename);
// As exporttuningstate; splines is set when the header line holds eight
// numbers and the eighth is positive.
int exporttuningsplines(const char* filename, bool* splines);
// Fills the tuning from the file for the output kind; with wanted 0 or more
// only entries of that rule code are kept, then matching every code. The
// number of records in the list.
int readexporttuning(int kind, int wanted, const char* filename, zexporttuning* tuning);
// The same from the text of a file (the fuzz target and the tests use it).
int parseexporttuning(int kind, int wanted, const char* text, long length, zexporttuning* tuning);

// The first matching record, or null with *code -2 (left out). special is
// the special rule of the item or null.
const zexporttunerecord* findexportrecord(const zexporttuning* tuning, int flagbyte, const zruletype* special,
                                          int* code, int* auxnumber, double* width, bool* exactmatch);
// Line and arc items: code, flag byte, width and special rule of the item.
const zexporttunerecord* findexportrecordline(const zexporttuning* tuning, zdoc_tag* doc, const zlineitem* item,
                                              int* code, double* width, int* auxnumber = nullptr);

// Any item as the writers look it up: texts, arrows and dimensions under
// code 20 (14 in a painted group), images under 14, lines and Bezier
// curves by their rule type, flag byte and width. ingroup tells that a group
// style or DXF section is in force (the rules already carry the group's
// code). *special is the item's special rule or null. Null (and *code -2)
// for an item that is left out or has no lookup (section nodes, level
// ends).
const zexporttunerecord* findexportrecorditem(const zexporttuning* tuning, bool ingroup, zdoc_tag* doc,
                                              const zitem* item, int* code, int* auxnumber, double* width,
                                              const zruletype** special, bool* exactmatch);
// The width of a rule in millimetres: its special rule's own width (a plain
// special rule of 0.005 mm or more), else its pointage's (0.3556 mm each,
// 255 being 0.5334 mm). *special is the special rule or null.
double itemexportwidth(zdoc_tag* doc, const zitem* item, const zruletype** special);

// The rule height written for a record: a special rule's own height
// variable when it has one of 0.005 or more, else the record's; 0 without a
// record.
double ruleheightof(zdoc_tag* doc, const zexporttunerecord* record, const zruletype* special);
// 1-based place of the first entry within 0.005 of value, or 0.
int findvalueindex(double value, const double* list, int count);
// 1-based place of the record's rule height in the list, or 0.
int hasruleheight(zdoc_tag* doc, const zexporttunerecord* record, const zruletype* special, const double* list,
                  int count);
// Inserts value before the first larger entry; *count grows by one. The
// list has room for it.
void insertsortedvalue(double value, double* list, int* count);

// Does the record the tuning finds for the item carry exactly this layer
// name? False when no record matches or the item is left out. Texts,
// arrows and dimensions are looked up with the class of the layer they lie
// in as their flag byte (layerclass), as their records are written.
bool layernamematches(const zexporttuning* tuning, const char* name, bool ingroup, zdoc_tag* doc, const zitem* item,
                      int layerclass);

// A rule type code with its numbered family folded to the number within
// it (counters 100 to 109, samples 120 to 135, tools 140 to 169, 225 and
// 226); any other code as it is.
int shortrulecode(int code);

// The DDES3 line code of a plain rule type code; 0 for codes it has none.
int ddes3linecode(int code);
// The same for an item's code and its special rule (or null): the rule's
// kind decides before its base code.
int ddes3linecode(int code, const zruletype* special);

// The line-style entry of a special rule by name (when name is not null),
// else of a plain rule type and pointage; null when there is none.
const zlinestyleentry* findtableentry(const zexporttuning* tuning, int code, int pointage, const char* name);
// Does the entry need definition lines in the table (special is the
// entry's rule type record, or null)?
bool needstableentry(const zruletype* special, const zlinestyleentry& entry);
// The DDES3 code text of a rule written under the export code, and the
// bridge text line of a perforation-like special rule ("" when none).
// length is the rule's length in millimetres.
void bridgetext(const zruletype* special, const zlinestyleentry* entry, int code, std::string* codetext,
                std::string* bridges, double length, double scale, int decimals);

// A number as the exchange files write it: at most decimals places, no
// trailing zeros, optionally snapped to 1/64. out holds at least 40 bytes;
// the length of the text.
int formatexportnum(double value, int decimals, bool snap, char* out);

// Arc parameters consistent with the end points as they are written.
struct zexportarc {
  double length, radius;
  double startx, starty, endx, endy;
  double centrex, centrey;
  double sweep;  // radians, negative clockwise
};
void arcgeometry(const zgeomline* arc, zexportarc* out, int decimals, double scale);
