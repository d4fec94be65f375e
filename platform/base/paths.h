// Windows-style file names on a POSIX file system.
//
// Designs and command files name files the Windows way ("C:\JOBS\Box.QRD",
// ".\parts\lid.qrd") in any letter case. These helpers turn such names into
// paths that work here:
//  - normalisepath(): backslashes become slashes, a leading "./" is dropped,
//    repeated separators are folded, and a drive prefix "X:" maps to the root
//    "/" ("C:\JOBS\a.qrd" -> "/JOBS/a.qrd", "C:a.qrd" -> "/a.qrd"). All drive
//    letters map to the same root: there is only one file system tree here.
//  - resolvepath(): normalisepath(), then, when that path does not exist,
//    each component is matched case-insensitively (ASCII folding) against
//    the directory entries from the root down; the real path is returned
//    when every component is found, else the normalised path. Where several
//    entries differ only in case, the exact spelling wins, else the first in
//    byte order (capitals before small letters: "INC.CMD", "Inc.cmd",
//    "inc.cmd"), so the same name always finds the same file.
// Every file name the language hands to the system goes through
// resolvepath(): statements are upper-cased, files here mostly are not.
// Paths in the core are bytes in the system code page; the OS sees UTF-8:
// tosyspath() converts a core path for the OS, fromsyspath() back.
#pragma once

#include <sys/stat.h>

#include <string>

namespace qb {

std::string normalisepath(const std::string& path);
std::string resolvepath(const std::string& path);

// While a lookupscope lives (on its thread), what the path helpers ask the
// file system (statpath, the entries of each folder resolvepath searches)
// is asked once per path and kept until the outermost scope ends: the
// several looks of one file's lookup and opening see one state of the disk
// and cost one question each. Nothing is kept beyond the scope. A scope
// must not span code that creates, removes or renames files.
class lookupscope {
 public:
  lookupscope();
  ~lookupscope();
  lookupscope(const lookupscope&) = delete;
  lookupscope& operator=(const lookupscope&) = delete;
};
// stat() of a system path (errno set on failure), kept within a scope.
int statpath(const std::string& syspath, struct stat* st);
// The same of a core path as resolvepath finds it: within a scope the
// spellings of one name are resolved and asked about once together.
int statcorepath(const std::string& corepath, struct stat* st);

// Last component ("C:\a\b.qrd" -> "b.qrd"); both separators accepted.
std::string basename(const std::string& path);
// Everything before the last separator, without it ("a\b.qrd" -> "a",
// "b.qrd" -> "", "\b.qrd" -> "\"). The separators are kept as given.
std::string dirname(const std::string& path);
// Extension of the last component without the dot ("b.QRD" -> "QRD",
// "b" -> "", ".profile" -> "").
std::string extension(const std::string& path);

// True for "/x", "\x" and "C:..." forms.
bool isabsolutepath(const std::string& path);

// Whether a file written beside a system path may be renamed over it: a
// rename puts the new file in the name's place whatever stands there, and
// a device, a pipe or a socket (or a link to one, such as /dev/stdout)
// replaced by a plain file is lost to every other program. True when
// nothing is there, for a plain file, a link that leads nowhere, and a
// folder (the rename fails over it by itself).
bool replaceablebyrename(const std::string& syspath);

// Core path (code page bytes) to the name handed to the OS (UTF-8), and back.
std::string tosyspath(const std::string& path);
// The same for a path given away: ASCII (most names) is handed on as it is.
std::string tosyspath(std::string&& path);
std::string fromsyspath(const std::string& syspath);

}  // namespace qb
