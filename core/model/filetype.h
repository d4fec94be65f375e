// What kind of file a restore or import is given, from its first kilobyte or
// from the extension of a 3D model file.
#pragma once

#include <cstdint>

struct zsearchentry;

// File type codes of igetwsptype_impl.
enum : int {
  FILETYPE_UNKNOWN = 0,
  FILETYPE_WORKSPACE = 1,
  FILETYPE_OLDWORKSPACE = 2,
  FILETYPE_EPSF = 3,
  FILETYPE_DXF = 4,
  FILETYPE_DDES = 5,
  FILETYPE_PLENOR = 6,
  FILETYPE_HPGL = 7,
  FILETYPE_CFF2 = 8,
  FILETYPE_ELCEDE = 10,
  FILETYPE_DDES3 = 11,
  FILETYPE_VELLUM = 12,
  FILETYPE_PDF = 13,
  FILETYPE_DWGKIT = 14,
};

// Classifies the 1,024 bytes of buffer (which may be changed: leading blanks
// are shifted out and the last byte becomes NUL).
int igetwsptype_impl(char* buffer);
// Opens the file through a file code with the search list current (a null
// list keeps the current one), reads its first block of 1,024 bytes and
// classifies it; a short file still counts as read. 0 with the message code
// of the open or read on failure.
int getfiletypebyname(zsearchentry* list, const char* filename);
int i3DImportFileType_impl(const char* filename);
bool iSpatialImportType_impl(int code);

bool isdxftext(const char* text);
bool iscff2text(const char* text);
bool iselcedetext(const char* text);
bool ishpgltext(const char* text);
