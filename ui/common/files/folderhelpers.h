// File and folder helpers of the documents and the file windows: a path
// shortened to its bare name when the core finds its folder on the search
// list, and the working folders that documents empty and remove. Texts are
// UTF-8.
#pragma once

#include <string>

// Empty for an empty path; the bare file name when the path's folder is on
// the core's search list; else the path as given.
std::string ResolveOnSearchPath(const std::string& path);
// Deletes every file of the folder (failures ignored), then the folder
// itself; sub-folders are left, so a folder holding one stays.
void DeleteFolderWithFiles(const std::string& folder);
// True when the folder holds no file, also when it cannot be listed.
bool FolderHasNoFiles(const std::string& folder);
