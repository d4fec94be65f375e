// The text rules of opening and saving files: the file type codes of the
// file dialogs and their filters, addresses typed by the user, open
// requests of the desktop shell, the names a save dialog proposes, the
// document kind a design's template-type value chooses and the sheet and
// press check of a new layout. They touch no window and no document, so
// that any text can be tried on them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- file type codes
// The string id of a file type code's filter description (description) or
// extension pattern; codes without an entry answer those of code 11 and 8.
uint32_t GetFileTypeStringId(int code, bool description);
// A file dialog's filter being built: the "text|pattern|..." text of the
// platform's dialog, the number of entries and the type code of each.
struct FileFilter {
  std::string text;
  int count = 0;
  std::vector<int> codes;
};
// The code's description and "*" before its pattern (a pattern that begins
// with "*" gets a second one: the dialog takes it).
void AddFileTypeFilter(FileFilter& filter, int code);
// An entry of the given description and extension with code 0 (a
// template's own filter).
void AddTemplateFilter(FileFilter& filter, const std::string& name, const std::string& extension);
void AddAllFilesFilter(FileFilter& filter);

// The usage argument of a file opened through File > Open: ".dxf" for
// type code 7, ".qrd" for 0, "others" otherwise.
std::string OpenUsageArgument(int code);

// ---- addresses
// The address of a text typed into the address dialog: backslashes become
// slashes; "http://" and "https://" are kept; another scheme before "://"
// becomes "http"; a text with "//" gets "http:" before it; anything else
// loses its leading slashes and gets "http://".
std::string MakeOpenAddress(const std::string& typed);
// Whether a path is an address the program reads ("http://" or "https://",
// any case).
bool IsWebAddress(const std::string& path);

// ---- open requests of the shell
// The path between the first and the last double quote of a request; false
// when the request has no such pair.
bool DdeQuotedPath(const std::string& command, std::string* path);
// The request rebuilt with the file's own spelling when resolve finds it
// (resolve answers the real path or ""); unchanged otherwise. False when the
// request holds no quoted path.
bool RebuildDdeCommand(const std::string& command, const std::function<std::string(const std::string&)>& resolve,
                       std::string* rebuilt);
// The file an "[open("...")]" request names; false for any other request.
bool ParseDdeOpen(const std::string& command, std::string* path);

// ---- save names
// The name a save dialog proposes: the design, workspace or exchange
// extension (codes 0 to 20) removed, or a versioned ".ASM"/".PRT" name's
// extension and version, then the default extension (without leading "*"
// and ".") appended, upper-cased when asked.
std::string PrepareSaveName(const std::string& name, const std::string& defaultext, bool uppercase);

// ---- document kinds
// The document string a design's template-type value chooses (rounded):
// 2 manufacturing (426), 3 3D (129), 4 counter layout (730), any other
// positive value design (130); 0 when the value chooses nothing.
int TemplateStringForTypeValue(float value);

// ---- sheet and press
struct SheetPressSizes {
  float sheetwidth = 0, sheetheight = 0;
  float pressminheight = 0, pressminwidth = 0, dieminheight = 0, dieminwidth = 0;
  float pressmaxheight = 0, pressmaxwidth = 0, diemaxheight = 0, diemaxwidth = 0;
};
// Why the sheet does not fit the presses ("" when it fits); lengths are
// written by format in the unit the factor names.
std::string SheetPressMessage(const SheetPressSizes& s, float unitfactor,
                              const std::function<std::string(float)>& format);
