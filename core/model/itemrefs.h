// Item references: where a new item goes (the view's current number, the
// "ITEm" keyword, or "ITEMREF" with its numbered sub-sections U1, U2 ... and
// C1, C2 ...), the reference texts of free positions and of picked points
// (START, END, MIDPT, CENTER, DIV, INTER), section-name helpers, group
// sections, and the view's extension records.
//
// Numbered sub-sections below a section: "C"k at item number 100·k and
// "U"k at 14,900 + 100·k, k = 1 .. 149.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zsechead;
struct zlineitem;
struct zlongstring;
struct ztransform_tag;

// Reference texts are written into buffers of this many bytes: 4,095
// characters and a terminating NUL.
constexpr int kRefBufferSize = 4096;
constexpr int kRefBufferChars = 4095;
constexpr int kRefPathSize = 4096;
constexpr int kLiteralSize = 132;
constexpr int kSplitEntrySize = 132;

// Where a pick landed; filled by the nearest-item search, written as text by
// formatitemreftext. The record owns its two item copies.
struct zpickresult {
  zcoord_tag point;        // snapped to the special point when one was chosen
  uint8_t snapped;
  zitem* item;             // copy of the nearest item
  char path[kRefPathSize]; // its section relative to the working section
  int16_t pathlen;
  zgeomline line;          // its geometric line as placed
  zitemtree* node;         // the section node holding it
  zitem* item2;            // the second nearest item
  char path2[kRefPathSize];
  int16_t path2len;
  zgeomline line2;
  zitemtree* node2;
  uint8_t startorleft;     // the start end, or the left intersection
  uint8_t intersection;    // the point is where item and item2 cross
  uint8_t division;        // the point divides the item
  float fraction;
  uint8_t reserved;
  int32_t groupmode;       // > 0: the pick names the group section
  uint8_t midpoint;
  uint8_t centre;
  zenviron env;            // environment of the nearest item's section
  char literal[kLiteralSize];  // a literal reference (extension records)
  int16_t literallen;
};

// Frees both item copies and clears the record (groupmode kept as given).
void clearpickresult(zpickresult* result);

// An extension record of the view: the front end's labelled construction
// lines, selection helpers and extended (highlighted) items. One record
// serves all of them: an extended item keeps where it was picked (its
// section's node and the first include node of its path) so that it can be
// found again when the item is deleted.
struct zextendrec {
  zitem* item;             // owned copy, in the document's top-level coordinates
  int16_t number;          // the item's number (kinds 1 to 13), else 0
  zlongstring* text;       // path text of the item's section
  int32_t age;             // negative: expired, no longer drawn
  int32_t lineflag;        // non-zero: the record stands for line instead of an item
  int32_t spare;
  zlongstring* text2;
  zgeomline line;
  int32_t mode;
  zcoord_tag point;
  zitemtree* envnode;      // section node the item was picked in
  zitemtree* pathnode;     // first include node of that section's path; null at depth 0
  zextendrec* next;
};

// ---- Placing items
int checkwritablesection(const zenviron* env);
void checkcuritem();
// Splits a reference at its last ":" into the path and a numbered
// sub-section name: 1 for "U"k, 2 for "C"k (with its item number), 3 for
// anything else. path takes kRefPathSize bytes, name 10 (blank-padded).
int parsesubsectionreftext(const char* text, int length, char* path, int* pathlen, char* name,
                           int* namelen, int* number);
// The same over a text slot of the parsed command.
int parsesubsectionref(int slot, char* path, int* pathlen, char* name, int* namelen, int* number);
// The command's "ITEMREF": its section (created when it is a numbered
// sub-section that does not exist yet) and item number.
int resolveitemref(zdoc_tag* doc, zenviron* env, int* number);
// Places an item, or a list as a named sub-section, at the number the
// command or the view gives; the section node that took it, or none (the
// item freed) on failure. *used gets the number the item took (with
// "ITEMREF" it is neither the view's nor the one "ITEm" names).
zitemtree* additematcurrent(int ignoreitemkey, const char* name, zitem* item, int16_t classcode,
                            int renumber, int* used = nullptr);
zitemtree* addsectionatcurrent(const char* name, int renumber, zitem* list);
// The number "ITEMREF" gives a named section placed by additematcurrent,
// which is the caller's to record in the undo step (a plain reference leaves
// the view's numbering and the undo record alone); 0 when "ITEm" or the view
// gives the number, as additematcurrent has recorded the section then.
int placedrefnumber();
// A line item from the body (number, rule code, pointage, subtype, geometry;
// bridges cleared) placed with additematcurrent; body's number becomes the one used.
// The section that received it goes to *section when asked.
zitem* addlineatcurrent(zlineitem* body, zitemtree** section = nullptr);
zitemtree* newsubsection(const char* prefix);
// Draws a node just placed in the environment's section on the current view.
void echoplaced(const zenviron* env, const zitemtree* node);
zitemtree* newsubsectionin(zdoc_tag* doc, zview_tag* view, const char* prefix, zitemtree* node);
zitemtree* copyintosubsection(const char* prefix, zitemtree* source, int construct,
                              const ztransform_tag* transform);

// ---- Reference texts for the front end (buffers of kRefBufferSize bytes)
void itemrefpath(int kind, char* buffer, zdoc_tag* doc, zview_tag* view);
int nextsubsecref(const zenviron* env, int cflag, char* letter, int* secnum, int* itemnum, char* code);
int curnextsubsecref(const zenviron* env, int cflag, char* letter, int* secnum, int* itemnum);
int nextsubsecreftext(zdoc_tag* doc, zview_tag* view, int kind, char* buffer);
int igetnextitemref_impl(int kind, int cflag, char* buffer);
int igetnextsecitem_impl(const char* path, char* buffer);
int igetlastitemref_impl(int kind, int cflag, char* buffer, zitem** list);
int igetnextdimitemref_impl(int kind, const char* first, const char* second, char* buffer);
// Appends "(" path "," number / 100 ")" (the number alone without a path
// unless forced) to a text of *length characters; "UITLNG" past 4,095.
void appendparenlist(char* buffer, int* length, const char* path, int pathlen, int number, int force);
// Appends the text of a pick: " START(...)", " END(...)", " MIDPT(...)",
// " CENTER(...)", " DIV(...)" or " INTER(...)".
void formatitemreftext(char* buffer, int* length, const zpickresult* result, int pointflag);

// ---- Section names and groups
int namenumber(const zsechead* header);
void lettername(int number, char letter, char* name);
// Writes "P" and the number over a trailing "P" and digits, or at the first
// blank; a name without room is left alone ("USNLNG", false).
bool setpnumber(int number, char* name);
void groupsectionof(zitemtree* node, zitemtree** out);
void strokegroupof(zitemtree* node, int mode, zitemtree** out, int* group, int* flag);
// The text expression's value split at its last blank into one or two
// entries of kSplitEntrySize bytes appended at *count.
void splitlastword(const char* text, char (*table)[kSplitEntrySize], int* count);

// ---- Extension records (one process-wide pool)
void newextendrec(zextendrec** out);
void newextendselrec(zextendrec** out);
void freeextendrec(zextendrec* rec);
// Frees a whole list and clears its head.
void freeextendlist(zextendrec** list);
// Appends a copy of the item (with its number, its section's node, first
// path node and path text) to the current view's first extension list.
// Nothing without a current view or an item.
void iadd_extend_item_impl(const zitem* item, const zenviron* env);
// The section nodes that the view's extension records keep beside their
// path texts are looked up again by those paths from the document's working
// section: undo deletes and re-creates sections, and a kept node would
// otherwise name a section that is gone. A path that no longer resolves
// leaves its record as it was.
void relookupextendnodes(zdoc_tag* doc, zview_tag* view);
