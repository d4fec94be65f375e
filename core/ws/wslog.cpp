// The command log and the standard command list in workspace files and in
// ".$" text files.
#include "core/ws/wslog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/cmdlogoptimise.h"
#include "core/ws/stdcmdtext.h"
#include "core/ws/wsaccess.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

constexpr char kMenuMark[] = "! <- MEN";

bool iscomment(const std::string& line) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    return c == '!';
  }
  return false;
}

bool blankline(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// message := the code's text, " - \"", the line and "\"", cut to fit.
void rejectmessage(const char* line, char* message) {
  char text[kLogMessageSize];
  int16_t n = 0;
  lookupmessage(gwork->messagecode, text, &n);
  if (n < 0) n = 0;
  if (n >= static_cast<int16_t>(sizeof text)) n = sizeof text - 1;
  text[n] = '\0';
  std::string out = std::string(text) + " - \"" + line + "\"";
  if (out.size() >= static_cast<size_t>(kLogMessageSize)) out.resize(kLogMessageSize - 1);
  std::memcpy(message, out.c_str(), out.size() + 1);
}

// Adds one logged command by its block code.
void addlogline(zdoc_tag* doc, int code, const char* text) {
  iaddundocmd_impl(doc, nullptr, code, text);
  clearmsg();
}

bool isblankc(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- the list at the document

void freestdlist(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zstdline* line = doc->stdlist;
  doc->stdlist = nullptr;
  while (line != nullptr) {
    zstdline* next = line->next;
    delete line;
    line = next;
  }
}

void addstdline(zdoc_tag* doc, const char* text, int length) {
  auto* line = new zstdline{nullptr, std::string(text, static_cast<size_t>(length))};
  zstdline** link = &doc->stdlist;
  while (*link != nullptr) link = &(*link)->next;
  *link = line;
}

int countstdlines(const zdoc_tag* doc) {
  int n = 0;
  for (const zstdline* l = doc->stdlist; l != nullptr; l = l->next) ++n;
  return n;
}

// ---- writing

int writewslog(zdoc_tag* doc, zwsstate* state) {
  const zcmdbufkeep keep;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) return 0;
  std::vector<std::pair<int, std::string>> lines;
  char text[kLogTextSize];
  bool open = false;
  for (int code = igetnextresizecmd_impl(&scan, text); code != kLogEnd;
       code = igetnextresizecmd_impl(&scan, text)) {
    if (text[0] == '\0') continue;
    int written = code;
    if (code == kLogBlockFirst || code == kLogBlockOnly) {
      open = code == kLogBlockFirst;
    } else if (!open) {
      // The block's first command was empty: the block is not open.
      written = code == kLogBlockInner ? kLogBlockFirst : kLogBlockOnly;
    } else if (code == kLogBlockLast) {
      open = false;
    }
    lines.emplace_back(written, text);
  }
  if (lines.empty()) return 0;
  beginwslog(state);
  for (const auto& [code, line] : lines) {
    if (!msgok()) break;
    writewslogline(state, code, line.data(), static_cast<int>(line.size()));
  }
  if (msgok()) endwslog(state);
  return msgok() ? 1 : 0;
}

int writewsstdlist(zdoc_tag* doc, zwsstate* state) {
  if (doc->stdlist == nullptr) return 0;
  const int32_t start = wswriterpos();
  for (const zstdline* l = doc->stdlist; l != nullptr && msgok(); l = l->next)
    writewstextline(l->text.data(), static_cast<int>(l->text.size()));
  if (msgok()) endwstextlist(state, start);
  return msgok() ? 1 : 0;
}

// ---- reading

int repaircmdline() {
  zwork_tag* w = gwork;
  while (msgis("UIKNAM") || msgis("UIDSUR")) {
    const int n = w->cmdtextlen;
    std::string text(w->cmdtext, static_cast<size_t>(n));
    size_t at = gcmdrefs.errorend > 0 ? static_cast<size_t>(gcmdrefs.errorend - 1) : text.size();
    if (at > text.size()) at = text.size();
    // The rest of the word at the position, then the words that are no
    // keywords (a quoted text counts as one word).
    while (at < text.size() && !isblankc(text[at])) ++at;
    const size_t from = at;
    size_t end = at;
    for (;;) {
      size_t p = end;
      while (p < text.size() && isblankc(text[p])) ++p;
      if (p >= text.size()) break;
      size_t e = p;
      if (text[p] == '"' || text[p] == '\'') {
        const char q = text[p];
        e = p + 1;
        while (e < text.size() && text[e] != q) ++e;
        if (e < text.size()) ++e;
      } else {
        while (e < text.size() && !isblankc(text[e])) ++e;
        const std::string word = text.substr(p, e - p);
        const bool letter = (word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z');
        if (letter && findkeyword(word.c_str()) != kFreeValuesKey) break;
      }
      end = e;
    }
    if (end <= from) return 0;
    text.erase(from, end - from);
    analysecmdrefs(text.c_str());
  }
  return msgok() ? 1 : 0;
}

int readwslog(zdoc_tag* doc, zwsstate* state, char* message) {
  message[0] = '\0';
  if (seekwslog(state) == 0) {
    doc->loaded = 1;
    if (varexists(doc, "TYPES.F40.TCODE")) renumberdocfonts(doc, true);
    clearmsg();
    return kLogReadNone;
  }
  int result = kLogReadAll;
  bool rejected = false;
  char failure[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  {
    // The command buffer and its message code come back at the end of the
    // scope: a failure is noted and set after it.
    const zcmdbufkeep keep;
    static char text[kLogTextSize];
    for (;;) {
      int length = 0;
      const int code = readwslogline(text, &length);
      if (!msgok()) {
        // A record running past its area.
        std::memcpy(failure, "UIFLOG", 6);
        break;
      }
      if (code == 0) break;
      if (code < kLogBlockFirst || code > kLogBlockInner) {
        // Only the four block codes are written: anything else is damage.
        std::memcpy(failure, "UIFLOG", 6);
        break;
      }
      // An empty command still carries its block code: skipping it would
      // put the rest of its block into the step before.
      if (analysecmdrefs(text) < 0) {
        if (!rejected) rejectmessage(text, message);
        const int repaired = repaircmdline();
        clearmsg();
        if (!rejected) result = repaired != 0 ? kLogReadRepaired : kLogReadDropped;
        rejected = true;
        if (repaired == 0) continue;
        const std::string fixed(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen));
        addlogline(doc, code, fixed.c_str());
        continue;
      }
      addlogline(doc, code, text);
    }
  }
  if (failure[0] != ' ') {
    // A damaged log is not attached to the design.
    freeundolist(doc, &doc->undo.undolist);
    doc->undo.undocount = 0;
    doc->undo.stepopen = 0;
    std::memcpy(gwork->messagecode, failure, 6);
    return kLogReadNone;
  }
  doc->undo.undocount = 0;
  doc->undo.stepopen = 0;
  ioptimiselogfile_impl(doc);
  clearmsg();
  if (!rejected && convertstandardlog(doc) != 0) result = kLogReadConverted;
  clearmsg();
  return result;
}

namespace {

// Adds one line of a standard list: a comment or a blank line as it is, a
// command when it parses (a computed name is allowed). False, with the
// message, otherwise.
bool takestdline(zdoc_tag* doc, const std::string& line, char* message) {
  if (iscomment(line) || blankline(line)) {
    addstdline(doc, line.data(), static_cast<int>(line.size()));
    return true;
  }
  if (analysecmdrefs(line.c_str()) < 0 && !msgis("UITUSE")) {
    rejectmessage(line.c_str(), message);
    clearmsg();
    return false;
  }
  clearmsg();
  addstdline(doc, line.data(), static_cast<int>(line.size()));
  return true;
}

// Splits at ";" outside single and double quotes.
std::vector<std::string> splitcommands(const std::string& line) {
  std::vector<std::string> out;
  std::string piece;
  char quote = 0;
  for (char c : line) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(piece);
      piece.clear();
      continue;
    }
    piece.push_back(c);
  }
  out.push_back(piece);
  return out;
}

// One read of the file channel: at most 132 characters, a longer line
// arriving as several. Empty reads are passed over: a line of exactly 132
// characters leaves its line end for a read of its own, which must not end
// a continuation ("&") there. False at the end of the file.
bool readchannelline(FILE* file, std::string* line) {
  char buffer[134];
  size_t n = 0;
  do {
    if (std::fgets(buffer, 133, file) == nullptr) return false;
    n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
  } while (n == 0);
  line->assign(buffer, n);
  return true;
}

}  // namespace

int readstdtextfile(zdoc_tag* doc, const char* path, char* message) {
  message[0] = '\0';
  FILE* file = std::fopen(qb::tosyspath(qb::resolvepath(path)).c_str(), "r");
  if (file == nullptr) return kStdReadNone;
  const zcmdbufkeep keep;
  int result = kStdReadText;
  std::string line;
  while (result == kStdReadText && readchannelline(file, &line)) {
    std::string joined = line;
    bool toolong = false;
    while (!joined.empty() && joined.back() == '&') {
      joined.pop_back();
      std::string more;
      if (!readchannelline(file, &more)) break;
      joined += more;
      if (joined.size() > static_cast<size_t>(kStdLineMax)) {
        toolong = true;
        break;
      }
    }
    if (toolong) {
      // A joined line would not fit any command buffer.
      setmsg("UITBUF");
      rejectmessage(joined.substr(0, 200).c_str(), message);
      clearmsg();
      result = kStdRejectedText;
      break;
    }
    const std::vector<std::string> pieces =
        iscomment(joined) ? std::vector<std::string>{joined} : splitcommands(joined);
    for (const std::string& piece : pieces) {
      // Blank pieces (around a ";" at the end, say) are no commands.
      if (blankline(piece)) continue;
      if (!takestdline(doc, piece, message)) {
        result = kStdRejectedText;
        break;
      }
    }
  }
  std::fclose(file);
  return result;
}

int readwsstdlist(zwsstate* state, zdoc_tag* doc, const char* filename, char* message) {
  message[0] = '\0';
  freestdlist(doc);
  doc->undo.undocount = 0;
  doc->undo.stepopen = 0;
  if (state != nullptr && seekwstextlist(state) != 0) {
    bool damaged = false;
    bool rejected = false;
    {
      const zcmdbufkeep keep;
      static char text[kLogTextSize];
      while (wslistmore() && !rejected) {
        int length = 0;
        readwstextline(text, &length);
        if (!msgok()) {
          damaged = true;
          break;
        }
        if (!takestdline(doc, std::string(text, static_cast<size_t>(length)), message)) rejected = true;
      }
    }
    if (damaged) {
      // A list running past its area is damage, like a damaged log.
      freestdlist(doc);
      setmsg("UIFLOG");
      return kStdReadNone;
    }
    if (rejected) return kStdRejectedFile;
    return doc->stdlist != nullptr ? kStdReadFile : kStdReadNone;
  }
  if (filename == nullptr || filename[0] == '\0') return kStdReadNone;
  char stripped[kDocFileNameSize + 8];
  if (stripdocext(filename, stripped) == 0) return kStdReadNone;
  const std::string path = std::string(filename) + ".$";
  return readstdtextfile(doc, path.c_str(), message);
}

// ---- exported

void iCopyVQLogFile_impl(zdoc_tag* from, zdoc_tag* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  freestdlist(to);
  for (const zstdline* l = from->stdlist; l != nullptr; l = l->next)
    addstdline(to, l->text.data(), static_cast<int>(l->text.size()));
}

namespace {
bool writestdfileline(FILE* file, const std::string& line) {
  size_t at = 0;
  while (line.size() - at > static_cast<size_t>(kStdFilePiece + 1)) {
    if (std::fprintf(file, "%.*s&\n", kStdFilePiece, line.c_str() + at) < 0) return false;
    at += kStdFilePiece;
  }
  return std::fprintf(file, "%s\n", line.c_str() + at) >= 0;
}
}  // namespace

int iWriteVQLogFile_impl(zdoc_tag* doc, const char* fullpath, const char* stdpath) {
  if (doc == nullptr || fullpath == nullptr || stdpath == nullptr) return 1;
  zdoc_tag* prevdoc = getcurdoc();
  setcurdoc(doc);
  FILE* full = std::fopen(qb::tosyspath(qb::normalisepath(fullpath)).c_str(), "w");
  if (full == nullptr) {
    setcurdoc(prevdoc);
    return 1;
  }
  FILE* std = std::fopen(qb::tosyspath(qb::normalisepath(stdpath)).c_str(), "w");
  if (std == nullptr) {
    std::fclose(full);
    setcurdoc(prevdoc);
    return 1;
  }
  bool ok = true;
  bool before = true;
  for (const zstdline* l = doc->stdlist; l != nullptr; l = l->next) {
    if (l->text.empty()) continue;
    if (l->text == kMenuMark) before = false;
    ok = writestdfileline(full, l->text) && ok;
    if (before) ok = writestdfileline(std, l->text) && ok;
  }
  ok = std::fclose(full) == 0 && ok;
  ok = std::fclose(std) == 0 && ok;
  setcurdoc(prevdoc);
  return ok ? 0 : 1;
}

void icopypastefromstd_impl(zdoc_tag* stddoc, zdoc_tag* dest) {
  if (stddoc == nullptr || dest == nullptr || dest->workenv.node == nullptr) {
    clearmsg();
    return;
  }
  zdoc_tag* prevdoc = getcurdoc();
  struct zspecial {
    const char* path;
    const char* name;
    int number;
  };
  for (const zspecial& s : {zspecial{"PASTE", "PASTE     ", 29100}, zspecial{"REBUILD", "REBUILD   ", 29000}}) {
    zenviron found{};
    char code[6];
    std::memset(code, ' ', sizeof code);
    lookupsection(static_cast<int>(std::strlen(s.path)), s.path, &stddoc->workenv, &found, code);
    clearmsg();
    if (code[0] != ' ' || found.node == nullptr || found.node == stddoc->workenv.node) continue;
    setcurdoc(dest);
    zitemtree* root = dest->workenv.node;
    deleteitembynum(root, s.number);
    clearmsg();
    zitemtree* node = newtreenode();
    addsectionnode(node, s.name, s.number, root);
    if (node->header != nullptr) node->header->classcode = 99;
    graftsection(found.node, node);
    fixtreeparents(node);
    clearmsg();
  }
  setcurdoc(prevdoc);
  clearmsg();
}
