// Workspace files of the older command-language system: a fixed number of
// 256-byte pages holding typed records, all numbers big-endian.
//
// Page 1 (and its continuation pages) is the header: the page count, the
// page groups with their pool-map pages and free lists, the record
// directory, the record types and their definition pages, the layout bytes
// and three root records. Records live in chains of pages: fixed-length
// records (chain heads, variables) are named by their record address
// negated, variable-length records (everything else) by a number looked up
// in the directory. Record types and their fields are not built in: a new
// workspace copies the definition pages of the file found under the logical
// name RECDEFS, and readers use the pages stored in each file.
//
// Everything read from a file is checked before use: an inconsistency of the
// file's own tables is an internal error (reported on standard output, the
// operation goes on with nothing found), never a read outside a page, and no
// walk takes more steps than the workspace has pages.
//
// One state record serves the process (one old-format workspace at a time).
#pragma once

#include <cstdint>
#include <cstdio>

struct zfileiofns_tag;

constexpr int kOldPageSize = 256;
constexpr int kOldMaxGroups = 17;
constexpr int kOldMaxDirEntries = 60;
constexpr int kOldMaxRecTypes = 20;
constexpr int kOldCacheNodes = 10;
constexpr int kOldDirNumbers = 125;       // record numbers of one directory page
constexpr int kOldLastRecordPage = 1023;  // record addresses (page * 32 + slot - 1) stay below 32,768
constexpr int kOldMaxSlots = 32;
constexpr int kOldVarPageFree = 240;
constexpr int kOldMaxRecordData = 230;    // data of the longest variable-length record
constexpr int kOldLayoutBytes = 16;

// Page kinds (bytes 0-1 of every page).
enum : int {
  OLDPAGE_HEADER = 1,
  OLDPAGE_POOLMAP = 2,
  OLDPAGE_DIRECTORY = 3,
  OLDPAGE_RECDEF = 4,
  OLDPAGE_CHAINHEADS = 5,
  OLDPAGE_FIXED = 6,
  OLDPAGE_VARIABLE = 7,
};

// Field kinds of the record definitions.
enum : int { OLDFIELD_INT = 1, OLDFIELD_REAL = 2, OLDFIELD_BLOCK = 3 };

// Record types of this system.
enum : int {
  OLDREC_CHAINHEAD = 1,
  OLDREC_TEXT = 2,
  OLDREC_LINE = 3,
  OLDREC_ARC = 4,
  OLDREC_SECTION = 5,
  OLDREC_INCLUDE = 6,
  OLDREC_WSDEF = 7,
  OLDREC_VARIABLE = 8,
  OLDREC_ARROW = 9,
  OLDREC_DIMFIRST = 10,   // 10 to 13: dimension kinds 5 to 8
  OLDREC_DIMLAST = 13,
  OLDREC_TEXTDEF = 14,
  OLDREC_CHUNK = 15,
  OLDREC_MASK = 16,
  OLDREC_CONLINE = 17,
};

// Positions in the layout bytes.
enum : int {
  OLDLAY_POOLENTRY = 0,   // first entry of a pool-map page
  OLDLAY_GROUPPAGES = 1,  // pages per group
  OLDLAY_FIXEDHEAD = 2,   // header of a fixed-record page
  OLDLAY_VARHEAD = 3,     // header of a variable-record page
  OLDLAY_FIXEDGAP = 4,    // gap between fixed records
  OLDLAY_RECHEAD = 5,     // record header (own number, type)
  OLDLAY_SLOT = 6,        // slot entry
  OLDLAY_CHRESERVED = 8,  // chain head: reserved word
  OLDLAY_CHFREE = 9,      // chain head: free bytes
  OLDLAY_CHSTATE = 10,    // chain head: page state (first page follows it)
  OLDLAY_CHLASTGAP = 12,  // chain head: from the first-page word to the last-page word
  OLDLAY_FIELDFIRST = 13, // first field entry of a definition
  OLDLAY_FIELDSIZE = 14,  // size of a field entry
};

struct zoldgroup {
  int16_t poolpage;   // its pool-map page
  int16_t lastpage;
  int16_t freepages;
  int16_t freelist;   // pages on its free list
};

struct zolddirentry {
  int16_t page;       // directory page
  int16_t lastnum;    // last record number it covers
  int16_t freecount;  // free record numbers left in it
};

struct zoldrectype {
  int16_t fieldcount;
  int16_t defpage;
  int16_t defoffset;
};

struct zoldpagebuf {
  int32_t page;       // 0: holds no page
  uint8_t data[kOldPageSize];
};

struct zoldcachenode {
  int32_t page;       // 0: free
  uint8_t dirty;
  uint8_t data[kOldPageSize];
};

// Where a record is: its number, type, page and the offset and length of
// its data in that page.
struct zoldrec {
  int16_t number;     // 0: none
  int16_t type;
  int32_t page;
  int16_t slot;
  int16_t pos;
  int16_t length;
};

// A walk along one chain.
struct zoldcursor {
  zoldrec rec;        // the current record (number 0 at the end)
  int32_t pageno;     // its page as the chain names it
  int32_t steps;      // pages visited
  int16_t inpage;     // records taken from the current page
};

struct zoldtravnode;
struct zoldsecnode;

struct zoldwsstate {
  std::FILE* file;
  const zfileiofns_tag* callbacks;
  uint8_t writing;
  int32_t pages;          // pages of the workspace
  int32_t headerpages;    // writer: pages set aside for the header
  int32_t pageswritten;   // pages the file holds from the writer
  int32_t filepages;      // reader: whole pages in the file (pages when unknown)
  zoldcachenode cache[kOldCacheNodes];
  int8_t order[kOldCacheNodes];  // node indices, most recently used first
  int16_t ngroups;
  zoldgroup groups[kOldMaxGroups];
  int16_t ndir;
  zolddirentry dir[kOldMaxDirEntries];
  int16_t ntypes;
  zoldrectype types[kOldMaxRecTypes];
  uint8_t layout[kOldLayoutBytes];
  int16_t roots[3];       // chain of chain heads, spare, workspace root chain
  // Roots read from the workspace definition.
  int16_t varchain;
  int16_t spare21;
  int16_t textchain;
  zoldpagebuf recbuf;
  zoldpagebuf dirbuf;
  zoldpagebuf poolbuf;
  zoldpagebuf defbuf;
  // Reader state (oldwsread.cpp).
  zoldtravnode* travtop;
  zoldsecnode* sectop;
  zoldtravnode* travfree;
  zoldsecnode* secfree;
  int32_t opensections;
  int32_t recordsread;
  zoldcursor varcursor;   // current variable (number 0: none)
  int16_t varname[2];
  int32_t internalerrors;
  uint8_t pagemissing;    // reader: a page lay beyond the end of the file
};

extern zoldwsstate* goldws;

// ---- state, files and pages
// Makes the state on first use; forgets cached pages, buffers and callbacks.
void resetoldws();
// Releases the state (the core's end).
void freeoldws();
// An internal error of the file's tables: reported, counted, the caller goes on.
void oldinternalerror(const char* code);

// Opens a workspace for reading through the callbacks or by name (bare names
// through the folders of the search list): "UFANEX", "UIFWSP" not an
// old-format workspace (the file is closed again).
void openoldwsfile(const char* name, const zfileiofns_tag* callbacks);
// The writer's file: an open stream or the callbacks.
void useoldwritefile(std::FILE* file, const zfileiofns_tag* callbacks);
void closeoldfile();

void readoldpage(int32_t n, uint8_t* buffer);
void writeoldpage(int32_t n, const uint8_t* buffer);
// Writes every dirty page (a page past the file's end first fills the gap
// with copies of itself).
void flushalloldpages();
// The page of the record buffer after the pool-map indirection.
bool loadrecordpage(int32_t n);

// ---- header
bool checkoldheader(const uint8_t* page1);
void readoldheader();
void writeoldheader();
// Header pages that counts of groups, directory entries and record types need.
int oldheaderpages(int groups, int direntries, int types);

// ---- allocation, directory and records
// A new zeroed page of that kind (in the cache); 0 with "FDPPHF" when the
// workspace has no page left that records can use.
int32_t allocoldpage(int kind);
// A record number for a variable-length record at an address; 0 with
// "FDPPHF" when the directory cannot grow.
int16_t newoldrecordnumber(int32_t address);
bool oldrecordaddress(int16_t number, int32_t* page, int* slot);
bool locateoldrecord(int16_t number, zoldrec* rec);
// First record of the chain whose chain-head record is head; rec.number 0
// when the chain is empty or ends.
void firstinoldchain(int16_t head, zoldcursor* cur);
void nextinoldchain(zoldcursor* cur);
// The record length of a type's definition (0 with an internal error).
int oldrecordlength(int type);
// Offset, kind and length of a field of a type; false after an internal error.
bool oldtypefield(int type, int field, int* offset, int* kind, int* length);

// Chain heads (fixed records of type 1) by position.
int oldchainword(int16_t head, int position);
void putoldchainword(int16_t head, int position, int value);
int16_t makeoldchain(int type);
bool newoldfixedrecord(int16_t head, zoldrec* rec);
bool newoldrecord(int type, int16_t head, zoldrec* rec);

// ---- fields of a located record
// Raw bytes of a field of the expected kind (and, for blocks, at most maxlen
// long; *len gets the defined length). false after an internal error.
bool getoldfield(const zoldrec& rec, int field, int kind, uint8_t* out, int maxlen, int* len);
bool putoldfield(const zoldrec& rec, int field, int kind, const uint8_t* in, int len);
// The first n bytes of a record's data (records of a fixed layout).
bool getoldrecorddata(const zoldrec& rec, uint8_t* out, int n);
int getoldint(const zoldrec& rec, int field);
float getoldrealfield(const zoldrec& rec, int field);
void putoldint(const zoldrec& rec, int field, int value);
void putoldrealfield(const zoldrec& rec, int field, float value);

// ---- value encodings
// A decimal real in four bytes; false for magnitudes of 1e10 and more, which
// have no encoding.
bool putoldreal(float value, int32_t* out);
float getoldreal(int32_t stored);
// A name of at most four characters ("$" only last) packed in two words.
void packoldname(const char* name, int length, int16_t* word1, int16_t* word2);
// The name's characters and length (at most 4).
void unpackoldname(int16_t word1, int16_t word2, char* name, int* length);

int16_t oldget16(const uint8_t* p);
int32_t oldget32(const uint8_t* p);
void oldput16(uint8_t* p, int value);
void oldput32(uint8_t* p, int32_t value);

// ---- creation
// A new workspace of size pages on the writer's file: header pages, the
// definition pages of RECDEFS, page groups, the chain of chain heads and the
// root chain. "ADROPN" when RECDEFS cannot be read, "FDPPHF" when the size
// is too small for the workspace's own pages.
void createoldws(int size);
// On success the header is written and every page flushed; the file stays
// with its owner.
void endoldws(bool success);
