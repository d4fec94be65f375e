// File kind from content (first kilobyte) and 3D model kind from extension.
#include "core/model/filetype.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/blockstore.h"
#include "core/lang/engineutil.h"
#include "core/lang/message.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/settings.h"

namespace {

// Also the size igetwsptype_impl requires of its buffer, because it moves and clears bytes up to
// this limit.
constexpr int kProbeSize = 1024;

// Lines of at most 1,023 characters of text, split at CR and LF, empty ones skipped.
std::vector<std::string> textlines(const char* text) {
  std::vector<std::string> lines;
  // strnlen stops at the limit, so the text may lack a terminator within it. The last line can be
  // cut short there.
  size_t n = strnlen(text, kProbeSize - 1);
  std::string cur;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

bool startswith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A whole line that reads as an integer (blanks around allowed).
bool readint(const std::string& s, long* value) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything after the number other than blanks refuses the line: " 0 " reads as 0, "0 SECTION"
  // does not.
  if (*end != '\0') return false;
  *value = v;
  return true;
}

// Parameters that are numbers only (blank-separated, as the scanner gives
// them); none at all counts too.
bool numericparams(const char* params) {
  const char* p = params;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    std::strtod(p, &end);
    // A number must end at a blank or at the end of the text, so "10 20" passes and "10x" fails.
    // The test end == p also keeps the loop from standing still on a word strtod can't read.
    if (end == p || (*end != ' ' && *end != '\0')) return false;
    p = end;
  }
  return true;
}

}  // namespace

// Reads the lines as pairs of group code and value. With "999", "a note", "0", "SECTION" the first
// pair is skipped as a comment and the second decides. Any other code before the first 0 means no,
// as does text that ends before a 0 pair.
bool isdxftext(const char* text) {
  std::vector<std::string> lines = textlines(text);
  size_t i = 0;
  while (i < lines.size()) {
    long code = 0;
    if (!readint(lines[i], &code)) return false;
    if (code != 0 && code != 999) return false;
    if (i + 1 >= lines.size()) return false;
    if (code == 0) {
      const char* v = lines[i + 1].c_str();
      while (*v == ' ' || *v == '\t') ++v;
      return std::strncmp(v, "SECTION", 7) == 0;
    }
    i += 2;  // a comment value
  }
  return false;
}

// Two markers in order within the first 100 non-empty lines: a line starting with "$BOF", then on
// a later line "MAIN" or "ORDER". A second marker that comes before the first is ignored.
bool iscff2text(const char* text) {
  std::vector<std::string> lines = textlines(text);
  bool open = false;
  for (size_t i = 0; i < lines.size() && i < 100; ++i) {
    if (!open) {
      if (startswith(lines[i], "$BOF")) open = true;
    } else if (startswith(lines[i], "MAIN") || startswith(lines[i], "ORDER")) {
      return true;
    }
  }
  return false;
}

// Works like iscff2text, with "D]" as the first marker and "U]" as the second.
bool iselcedetext(const char* text) {
  std::vector<std::string> lines = textlines(text);
  bool seen = false;
  for (size_t i = 0; i < lines.size() && i < 100; ++i) {
    if (!seen) {
      if (startswith(lines[i], "D]")) seen = true;
    } else if (startswith(lines[i], "U]")) {
      return true;
    }
  }
  return false;
}

bool ishpgltext(const char* text) {
  const int n = static_cast<int>(strnlen(text, kProbeSize - 1));
  int pos = 0;
  int score = 0;
  int count = 0;
  char params[kHpglParamSize];
  for (;;) {
    const int code = nexthpglinstruction(text, n, &pos, params);
    if (code == kHpglEnd) break;
    // A known instruction with numeric parameters adds 1; anything else takes away 2. Labels are
    // exempt from the number test because their parameter is text.
    if (code >= 0 && (code == kHpglLabel || numericparams(params))) {
      ++score;
      ++count;
    } else {
      score -= 2;
    }
  }
  // Seven good instructions are enough at once. In between, five good and two bad ones score 1
  // with a count of 5 and pass, while a single good one scores 1 but fails the count.
  if (score > 6 || score < -4) return score > 0;
  return score > 0 && count >= 2;
}

// Works on kProbeSize bytes and changes them: leading bytes may be shifted out and the last byte
// is overwritten. The order of the tests matters, since the first match wins and the binary
// signatures have to see the bytes before any shift.
int igetwsptype_impl(char* buffer) {
  const auto* b = reinterpret_cast<const uint8_t*>(buffer);
  if (std::memcmp(buffer, "I-code ", 7) == 0) return b[15] == 15 ? 1 : 0;
  if (b[1] == 1 && b[2] == 0 && b[3] == 3) return 2;
  uint32_t first = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  // The first four bytes are taken with the highest first and the low four bits are ignored, so 00
  // AB CD E0 to 00 AB CD EF all match.
  if ((first & ~0xFu) == 0x00ABCDE0u) return 12;
  int start = 0;
  for (int i = 0; i < 20; ++i) {
    // Finds the first byte above a blank among the first 20. With three leading blanks start is 3,
    // 1021 bytes move down and the last 3 are zeroed. If all 20 are blanks or control bytes,
    // nothing moves.
    if (b[i] > 32) {
      start = i;
      break;
    }
  }
  if (start > 0) {
    std::memmove(buffer, buffer + start, kProbeSize - start);
    std::memset(buffer + kProbeSize - start, 0, start);
  }
  if (std::memcmp(buffer, "%PDF", 4) == 0) return 13;
  if (std::memcmp(buffer, "%!PS", 4) == 0) return 3;
  // "%!PS" may also stand later in the block; the bytes before it are dropped so that the buffer
  // starts with it. Position 0 was tested just above.
  for (int i = 1; i + 4 <= kProbeSize; ++i) {
    if (std::memcmp(buffer + i, "%!PS", 4) == 0) {
      std::memmove(buffer, buffer + i, kProbeSize - i);
      std::memset(buffer + kProbeSize - i, 0, i);
      return 3;
    }
  }
  // The text tests below need a terminator within the block.
  buffer[kProbeSize - 1] = '\0';
  // With the DXF reader switched on, text DXF gets the same 14 as the binary drawing signatures at
  // the end; without settings it is 4.
  if (isdxftext(buffer)) return coresettings != nullptr && coresettings->dxfreader ? 14 : 4;
  if (std::strncmp(buffer, "DDES2", 5) == 0) return 5;
  if (std::strncmp(buffer, "DDES3.0", 7) == 0) return 11;
  if (std::strncmp(buffer, "PLENOR", 6) == 0) return 6;
  if (iscff2text(buffer)) return 8;
  if (iselcedetext(buffer)) return 10;
  // This test only scores what it finds, so it runs after the two that need fixed markers.
  if (ishpgltext(buffer)) return 7;
  if (std::strncmp(buffer, "AC10", 4) == 0 || std::strncmp(buffer, "AutoCAD Binary DXF", 18) == 0)
    return 14;
  return 0;
}

int getfiletypebyname(zsearchentry* list, const char* filename) {
  // The list is swapped only for this call. There must be no return between here and the restore
  // at the end, or the caller's list would stay in force.
  zsearchentry* saved = getsearchlist();
  if (list != nullptr) setsearchlist(list);
  int type = 0;
  const uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, filename, "");
  if (fc != 0) {
    usefilecode(fc);
    const zioslot* slot = msgok() ? currentioslot() : nullptr;
    char buffer[kProbeSize];
    // A file shorter than the block is accepted with "UIFEOF", and the zeros keep stray bytes out
    // of the tests.
    std::memset(buffer, 0, sizeof buffer);
    if (msgok() && (slot == nullptr || slot->blockfile == nullptr)) setmsg("NICODE");
    if (msgok()) {
      char code[6];
      readblock(slot->blockfile, 1, reinterpret_cast<uint8_t*>(buffer), code);
      if (code[0] != ' ' && std::memcmp(code, "UIFEOF", 6) != 0) setmsg(code);
    }
    if (msgok()) type = igetwsptype_impl(buffer);
    char keep[6];
    // The outcome of the read is held while the file code is released, so the caller gets that
    // message and not one from the release.
    std::memcpy(keep, gwork->messagecode, 6);
    clearmsg();
    releasefilecode(fc);
    // Nobody else holds the file: its handle is not kept open.
    const zfilecode* entry = filecodeentry(fc);
    if (entry != nullptr && entry->usecount <= 0) forgetfilecode(fc);
    std::memcpy(gwork->messagecode, keep, 6);
  }
  setsearchlist(saved);
  return type;
}

int i3DImportFileType_impl(const char* filename) {
  if (filename == nullptr || filename[0] == '\0') return 0;
  static const struct {
    const char* ext;
    int code;
  } table[] = {
      {".MSH", 31},        {".WRL", 30},     {".sat", 38},        {".asat", 38},     {".sab", 38},
      {".asab", 38},       {".stp", 39},     {".step", 39},       {".igs", 40},      {".iges", 40},
      {".MODEL", 41},      {".EXP", 41},     {".session", 41},    {".CATPart", 42},  {".CATProduct", 42},
      {".prt", 43},        {".asm", 43},     {".sldprt", 45},     {".sldasm", 45},   {".dae", 57},
      {".zae", 58},        {".bag", 60},     {".obj", 59},        {".eoc", 59},      {".xcgm", 62},
      {".x_t", 63},        {".xmt_txt", 63}, {".x_b", 63},        {".xmt_bin", 63},  {".ipt", 64},
      {".iam", 64},
  };
  char ext[260];
  if (getfileext(filename, ext) < 0) return 0;
  for (const auto& e : table)
    if (strcasecmp(ext, e.ext) == 0) return e.code;
  // An empty extension or a lone dot stops here; with an empty one the search below would match
  // any name containing ".ASM" or ".PRT".
  if (ext[0] == '\0' || ext[1] == '\0') return 0;
  std::string upper(filename);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string uext(ext);
  for (char& c : uext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Accepts names with a further ending after the real one: for "part.prt.3" and the extension
  // ".3" the text ".PRT.3" is found. Both sides are in capitals because find, unlike strcasecmp
  // above, tells letter cases apart.
  if (upper.find(".ASM" + uext) != std::string::npos || upper.find(".PRT" + uext) != std::string::npos)
    return 43;
  return 0;
}

// Of the codes i3DImportFileType_impl returns, 30, 31 and 57 to 60 are refused here, and so is its
// 0 for an unknown file.
bool iSpatialImportType_impl(int code) {
  switch (code) {
    case 38: case 39: case 40: case 41: case 42: case 43: case 45: case 62: case 63: case 64:
      return true;
    default:
      return false;
  }
}
