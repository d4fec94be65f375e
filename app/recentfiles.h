// The recent-file entries of the File menus: numbered, newest first, each
// path shortened as the menus show it, just above Exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windowhost.h"

// Entry n (from 0) of the list is command 57616 + n; the list holds at
// most 16.
constexpr uint32_t kFirstRecentFileCommand = 57616;
constexpr int kMostRecentFiles = 16;
// The longest path a menu entry shows whole, in characters.
constexpr size_t kRecentFileShownLength = 30;

// The path cut to at most most characters: its root, "...", and as many
// of its last folders as fit before the file name; only the file name
// when even that does not fit.
std::string AbbreviatePath(const std::string& path, size_t most);
// The text of entry index: "&1 " to "&9 ", "1&0 ", then "11 " on, and the
// shortened path, whose "&" is doubled so that it shows. The whole path
// (not one relative to the folder last chosen) keeps an entry's text the
// same whatever dialog ran since.
std::string RecentFileMenuText(size_t index, const std::string& path);
// In every popup that offers both Open (57601) and Exit (57665): the
// entries shown before go, and the files' entries with a separator after
// them stand just above Exit (the menus have a separator above Exit, so
// the entries stand between two). Showing the same list twice changes
// nothing.
void ApplyRecentFileItems(std::vector<qb::menuitem>& items, const std::vector<std::string>& files);
