// File codes, I/O slots and the page cache of the paged block store.
//
// A file code (1..112) names an open or remembered file: a text command file
// read through a channel, or a paged container (compiled code, workspace)
// read and written in 1,024-byte blocks numbered from 1. Open files sit in
// one of 16 I/O slots; blocks are cached in pages 1..51 of the work record's
// page array (pages 52..64 are the memory code pages of the interpreter).
// All numbers inside blocks are big-endian. A position is block * 1024 +
// offset, so the first byte of block 1 is position 1024.
//
// This header carries only plain types so that the work record can embed the
// store; it must not include the work record header.
#pragma once

#include <cstdint>

struct zdevice;
struct zfileiofns_tag;

constexpr int kFileCodes = 112;
constexpr int kIoSlots = 16;
constexpr int kBlockSize = 1024;
// The table of contents of a container starts at byte 14 of block 1.
constexpr int kTocPosition = kBlockSize + 14;
constexpr int kCachePages = 51;        // pages 1..51
constexpr int kCodePageFirst = 52;     // memory code pages 52..64
constexpr int kCodePageLast = 64;
constexpr int kPageCount = 64;
constexpr int kSlotLineSize = 4095;    // the current line of a text file
constexpr int kFileNameSize = 260;
constexpr int kSecondNameSize = 132;
constexpr int kMemNodeBytes = 628;

// File types of a file-code entry.
enum : int32_t { kFileText = 1, kFileBlockRead = 2, kFileBlockWrite = 3, kFileNotOpen = 4 };
// File kinds; 2 and 3 are the write kinds.
enum : int32_t { kCmdFileRead = 0, kWsFileRead = 1, kCmdFileWrite = 2, kWsFileWrite = 3 };

inline bool iswritekind(int32_t kind) { return kind == kCmdFileWrite || kind == kWsFileWrite; }

// A piece of a file's content kept in memory instead of a slot.
struct zmemnode {
  char data[kMemNodeBytes];
  zmemnode* next;
};

// One file-code entry.
struct zfilecode {
  char name[kFileNameSize];          // empty: free entry
  char name2[kSecondNameSize];       // sub-file or resource name for a text file
  int32_t type;                      // kFileText .. kFileNotOpen
  int32_t kind;                      // kCmdFileRead .. kWsFileWrite
  uint8_t slot;                      // 1..16 while open, 0 otherwise
  int32_t highblock;                 // highest block fetched into the cache
  int16_t usecount;                  // one per holder (callers, cached pages)
  int16_t oldtext;                   // format version 1000..1003: texts converted
  zmemnode* memnodes;
  const zfileiofns_tag* callbacks;   // front-end read/write/seek, else null
};

// The record of an open block file.
struct zblockfile {
  char path[264];
  int64_t handle;                    // -1 for a callback file
  const zfileiofns_tag* callbacks;
  uint8_t urlflag;                   // never set: web addresses are refused
  void* extra;                       // freed at close
  // Flushed to disk by its owner when complete (setfilewriteback): what is
  // written goes to disk meanwhile, from writeback on to written.
  uint8_t writeback;
  int64_t writebackfrom, written;
};

// One I/O slot (1..16). A text command file keeps its channel and the line
// being taken apart here; a block file keeps its block file record.
struct zioslot {
  uint8_t owner;         // file code using the slot, 0 free
  int32_t stamp;         // use counter at the last use
  zdevice* channel;      // the open text file
  zblockfile* blockfile; // the open block file
  uint8_t keep;          // block files: keep the file when closed
  int16_t stmtline;      // line on which the current statement began
  int16_t linecounter;   // lines read so far
  char text[kSlotLineSize];
  int16_t textlen;
};

// Header of a cached page.
struct zpagehead {
  uint8_t filecode;      // 0 none
  int32_t block;
  uint8_t dirty;
  int16_t next;          // towards the least recently used page
  int16_t prev;          // towards the most recently used page
};

// Sequential reader of fixed-size records.
struct zrecordreader {
  uint8_t filecode;
  int16_t size;          // bytes per record
  int16_t words;         // size / 4
  int32_t block;
  int16_t offset;        // in the block
  int16_t page;          // 0 before the first record
  int32_t position;
  int16_t value16;       // first two bytes of the record (size other than 4)
  int32_t value32;       // the next four bytes (records of at least 4 bytes)
};

// The whole store, embedded in the work record (gwork->store).
struct zblockstore {
  zfilecode files[kFileCodes + 1];        // 1..112
  zioslot slots[kIoSlots + 1];            // 1..16
  zpagehead heads[kCachePages + 1];       // 1..51
  uint8_t pages[kPageCount + 1][kBlockSize];  // 1..64
  int16_t head;                           // most recently used page
  int16_t tail;                           // least recently used page
  int32_t usecounter;
  uint8_t curfilecode;                    // made current last
  // The highest entry handed out since the reset: those above it are as
  // the reset left them.
  int16_t filetop;
  zrecordreader reader;
};

// ---- file codes
// A new entry (first with no uses and no slot), with nothing kept of the file
// it named before (memory nodes, library directory). 0 with "UFCMAX" when all 112
// are taken; the diagnostic listing is printed when the last one is handed out.
uint8_t newfilecode(int32_t type, int32_t kind, const char* name, const char* name2);
// The entry with that name and kind, else 0; forgets unused entries it passes.
uint8_t findfilecode(const char* name, int32_t kind);
// findfilecode, else newfilecode; read kinds are opened at once; takes one use.
// 0 on failure (the message code tells why).
uint8_t getfilecode(int32_t type, int32_t kind, const char* name, const char* name2);
// A type-3 entry over the front end's callbacks; opened at once, one use.
uint8_t newcallbackfilecode(const zfileiofns_tag* callbacks, int32_t kind);
// A type-3 entry of a write kind over a file made new for it, open at once in
// a slot, one use. handle is the descriptor of a file the caller has just
// created exclusively (the entry owns it from here, also on failure); -1
// creates the file here, exclusively and never through a link. Either way
// the name is never opened again, so nothing placed at it later is written.
// 0 on failure with the message code ("UFAEXT" when the name is taken).
uint8_t newwritefilecode(int32_t kind, const char* name, int32_t handle);
// Called with the file's name before each block written to a local block
// file (tests plant things at the name there); null when unused.
extern void (*gblockwritehook)(const char* path);
// Length in bytes of the local file open in the file code's slot; -1 when
// it is not open, not a plain file, or read through the front end.
int64_t blockfilebytes(uint8_t filecode);
// Makes the file current, opening it in a slot when it has none.
void usefilecode(uint8_t filecode);
// The slot of the current file code (null when none is open).
zioslot* currentioslot();
// The entry of a file code (null outside 1..112).
zfilecode* filecodeentry(uint8_t filecode);
// Drops one use (each cached page of the file holds a use of its own, so a
// holder ends with this, never with closefilecode).
void releasefilecode(uint8_t filecode);
// Closes the file's slot. A file with no uses loses its memory nodes and its
// library directory; otherwise one use is dropped, the one its caller took
// for the closing (the slot being taken for another file).
void closefilecode(uint8_t filecode);
// Writes the file's dirty pages in ascending block order; stops at the first
// failure, which stays in the message code (the page stays dirty).
void flushfilecode(uint8_t filecode);
// The file's owner flushes it to disk once it is complete: the blocks
// written meanwhile start going to disk a megabyte at a time, so that the
// flush finds little left to do.
void setfilewriteback(uint8_t filecode);
// Ends the file: its cached pages, its slot and every use go, and the code is
// free for another file.
void forgetfilecode(uint8_t filecode);
void resetfilecode(uint8_t filecode);
void releaseallfiles();
// Start-up reset of the store and of the command text state it shares.
void resetstore();

// ---- pages and blocks
// The cached page (1..51) of a block; 0 with a message code on failure.
int16_t getblock(uint8_t filecode, int32_t block);
// Writes a dirty page back. On failure the page stays dirty (the change is
// kept for a later attempt) and the message code is set.
void writepage(int16_t page);
// The same for the page and the dirty pages of the blocks that follow it in
// the same file, in one write where the file allows.
void writepagerun(int16_t page);
// Marks a cached page changed.
void markpagedirty(int16_t page);
// Start of a page's 1,024 bytes (pages 1..64).
uint8_t* pagedata(int16_t page);

// ---- block file layer
// The file a block file of name opened for reading is: a bare name is
// looked for through the search list (compiled libraries first, then
// workspaces and command files), else name itself; path holds
// kFileNameSize bytes.
void blockreadpath(const char* name, char* path);
void openblockfile(bool write, const zfileiofns_tag* callbacks, const char* name,
                   zblockfile** out, char* code);
void closeblockfile(zblockfile* file, bool keep);
void readblock(zblockfile* file, int32_t block, uint8_t* buffer, char* code);
void writeblock(zblockfile* file, int32_t block, const uint8_t* buffer, char* code);
// count blocks from block first on, 1,024 bytes each.
void writeblocks(zblockfile* file, int32_t first, const uint8_t* const* blocks, int count, char* code);

// Length in bytes of the I-code instruction (ws false) or workspace record
// (ws true) starting at the 1-based offset of a cached page; 0 when invalid.
int recordlength(bool ws, int16_t page, int offset);
// The same for an I-code instruction whose first two bytes are given.
int icodelength(uint8_t code, uint8_t next);
// The same for a workspace record; 0 for a code with no length of its own
// (a foreign record).
int wsrecordlength(uint8_t code, uint8_t next);

// ---- sequential records
void beginrecords(uint8_t filecode, int16_t size, int32_t position);
void nextrecord();
void skiprecords(int32_t n);

// ---- big-endian fields of a page (1-based offset)
int16_t getpage16(int16_t page, int offset);
int32_t getpage32(int16_t page, int offset);
void putpage16(int16_t page, int offset, int16_t value);
void putpage32(int16_t page, int offset, int32_t value);
