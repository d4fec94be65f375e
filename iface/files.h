// Exported file-kind and search-path services.
#pragma once

#include <cstdint>

// The file kind of the first kilobyte of a file (the buffer may be changed).
int igetwsptype(char* buffer);
// The 3D import kind of a file name by its extension, 0 for none.
int i3DImportFileType(const char* filename);
// True for the solid-model kinds.
bool iSpatialImportType(int code);
// Searches of the core's search list; found paths go into 260-byte buffers.
bool idirectoryexists(const char* name, char* path);
bool ifileexists_in_searchpath(const char* name, int32_t kind, char* path);
bool igetserverlibdir(char* path);
bool igetclientlibdir(char* path);
