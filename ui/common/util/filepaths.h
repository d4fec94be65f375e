// Paths as the front end splits them, file kinds by extension, and the
// core's lookups of files, folders and workspaces on its search path.
// Separators are the backslash, the slash and the colon, preferred in
// that order. Texts are UTF-8.
#pragma once

#include <string>

// Up to and including the last separator; ".\" without one.
std::string GetFolderPart(const std::string& path);
std::string GetFileNamePart(const std::string& path);
// After the last '.'; empty without one.
std::string GetFileExtension(const std::string& path);
std::string StripTrailingSeparators(const std::string& path);
// The file name quoted for a command line (inner quotes doubled); a name
// that begins with a blank is left as it is.
std::string QuotedFileNamePart(const std::string& path);

bool Get3DImportType(const std::string& path, int* type);
// 3 a PDF or AI file, 1 a file that is no 3D model (or of kind 58), 0
// another 3D model.
int GetPreviewKind(const std::string& path);
// Whether the extension is one of the patterns of string id (text files
// always count); base gets the path before its last '.'.
bool MatchesFileTypeList(const std::string& path, std::string* base, unsigned id);
bool MatchesDesignFileTypes(const std::string& path, std::string* base);
bool Matches3DModelFileTypes(const std::string& path, std::string* base);

// The core's search path; a name too long for the core is never found.
bool FindDirectoryOnSearchPath(const std::string& name, std::string* path);
bool FindFileOnSearchPath(const std::string& name, std::string* path);
bool FindTextFileOnSearchPath(const std::string& name, std::string* path);
bool FileExistsOnPath(const std::string& name, std::string* path);

// A design file as the core names it: its folder made current and the
// name in upper case (a web address unchanged); with close, a design of
// that name the core has open is unloaded first.
bool ResolveCoreFileName(const std::string& path, std::string* name, bool close);
bool DesignFileHasVariable(const std::string& path, const std::string& variable);
