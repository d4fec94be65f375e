/*
 * Passes file-kind and search-path questions straight to their _impl functions; no document or
 * view is made current, and arguments and answers go through unchanged.
 */
#include "iface/files.h"

#include "core/model/filehelpers.h"
#include "core/model/filetype.h"

int igetwsptype(char* buffer) { return igetwsptype_impl(buffer); }

int i3DImportFileType(const char* filename) { return i3DImportFileType_impl(filename); }

bool iSpatialImportType(int code) { return iSpatialImportType_impl(code); }

bool idirectoryexists(const char* name, char* path) { return idirectoryexists_impl(name, path); }

bool ifileexists_in_searchpath(const char* name, int32_t kind, char* path) {
  return ifileexists_in_searchpath_impl(name, kind, path);
}

bool igetserverlibdir(char* path) { return igetserverlibdir_impl(path); }

bool igetclientlibdir(char* path) { return igetclientlibdir_impl(path); }
