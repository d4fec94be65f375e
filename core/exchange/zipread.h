// Entries of zip archives: listed with sanitised names, found by name and
// extracted to a file, an open file or memory.
#pragma once

#include <cstdint>

// Result codes of the archive operations.
enum : int32_t {
  kZipOk = 0,
  kZipOpenFailed = 0x200,
  kZipWriteFailed = 0x400,
  kZipNoEntry = 0x500,
  kZipMoreData = 0x600,
  kZipBadHeader = 0x700,
  kZipBadExtra = 0x800,
  kZipPassword = 0x1000,
  kZipBadArgs = 0x10000,
  kZipNotArchive = 0x80000,
  kZipAlreadyOpen = 0x1000000,
  kZipNoSeek = 0x2000000,
  kZipInflate = 0x5000000,
};

// Source and target kinds.
enum : int { kZipHandle = 1, kZipFileName = 2, kZipMemory = 3 };

// File attribute bits of an entry.
enum : uint32_t { kZipReadOnly = 1, kZipHidden = 2, kZipSystem = 4, kZipFolder = 16, kZipArchive = 32 };

struct zzipentry {
  int32_t index;
  char name[260];
  uint32_t attributes;
  // 100-nanosecond units from 1601-01-01, UTC.
  uint64_t accesstime, creationtime, modificationtime;
  int32_t compressedsize, uncompressedsize;
};

struct zziparchive;
struct zziphandle {
  int32_t kind;  // 1: an archive open for reading
  zziparchive* archive;
};

// Opens an archive: source is a pointer to a file descriptor (kind 1), a file
// name (kind 2) or length bytes of memory that stay valid until the close
// (kind 3). None on failure, the reason in zipresult().
zziphandle* openzip(const void* source, int length, int kind, const char* password);
int32_t findzipitem(zziphandle* handle, const char* name, bool ignorecase, int* index, zzipentry* entry);
// Index -1 gives the number of entries in the record's index.
int32_t getzipitem(zziphandle* handle, int index, zzipentry* entry);
// target: a pointer to a file descriptor, a file name or a memory block of
// length bytes (read again for the next piece while the result is 0x600).
int32_t unzipitem(zziphandle* handle, int index, void* target, int length, int kind);
// The bytes the last memory extraction delivered.
int32_t zipmemorycount(const zziphandle* handle);
int32_t closezip(zziphandle* handle);
int32_t zipresult();

// The stored name as it is listed: no drive, no leading separator, no step
// above the folder it is extracted into.
void sanitisezipname(const char* stored, char* out, int size);
