#include "core/lang/lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numparse.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/dictionaries.h"
#include "core/lang/exprparse.h"
#include "core/lang/linememory.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/varname.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"

namespace {

inline char at(int pos) { return gwork->cmdtext[pos - 1]; }

// Length of the character at 1-based position pos of a text of len bytes.
inline int charlenat(const char* text, int pos, int len) {
  // No code page has a lead byte below 0x80.
  if (static_cast<unsigned char>(text[pos - 1]) < 0x80) return 1;
  int n = static_cast<int>(qb::charlen(text + pos - 1, text + len));
  return n > 0 ? n : 1;
}

// Copies one character of a file line into the slot, as the line's own
// code page reads it: double-byte characters unchanged, a tab as a blank, and
// a control character copied but marked "INVCHR".
int copysourcechar(char* out, const char* text, int i, int length) {
  const int n = static_cast<unsigned char>(text[i]) < 0x80
                    ? 1
                    : static_cast<int>(qb::charlen(text + i, text + length));
  if (n == 2) {
    out[0] = text[i];
    out[1] = text[i + 1];
    return 2;
  }
  auto c = static_cast<unsigned char>(text[i]);
  if (c == '\t') {
    out[0] = ' ';
  } else {
    if ((c % 128) < 32 || (c % 128) == 127) {
      if (msgok()) setmsg("INVCHR");
    }
    out[0] = static_cast<char>(c);
  }
  return 1;
}

// Reads the next line of the slot's channel; false with a code when none.
bool readslotline(zioslot* slot, char* line, int16_t* len) {
  *len = 0;
  // A channel that failed (a file that cannot be positioned or read) also
  // counts as ended: its own code is the report, not the end of the file.
  const bool ended = channeleof(slot->channel);
  int32_t status = channelstate(slot->channel);
  if (ended && status != kChanFailed && status != kChanTimedOut) {
    setmsg("UIFEOF");
    return false;
  }
  if (!ended) {
    readchannelline(slot->channel, line, len);
    status = channelstate(slot->channel);
  }
  if (status == kChanOverflow) {
    setmsg("UITBUF");
    return false;
  }
  if (status != kChanOk) {
    setmsg(channelcode(slot->channel));
    if (msgok()) setmsg("UIFACC");  // a failed channel that left no code of its own
    return false;
  }
  return true;
}

}  // namespace

void splitstatement(const char* text, int length) {
  zwork_tag* w = gwork;
  if (length > kPendingTextSize) length = kPendingTextSize;
  int start = w->scanpos + 1;
  if (start > kLineDone + 1) start = kLineDone + 1;  // keep the 16-bit position from growing
  // After a comment the line is done, even a pending text of 4,096
  // characters whose last one lies past the "done" position.
  if (w->scanpos >= kLineDone) length = 0;
  w->stmtstart = static_cast<int16_t>(start);
  int pos = start;
  char quote = ' ';
  bool comment = false;
  while (pos <= length) {
    char c = text[pos - 1];
    if (quote != ' ') {
      ++pos;
      if (c == quote) quote = ' ';
      continue;
    }
    if (c == ';') break;
    if (c == '!' && (pos == start || text[pos - 2] != '[')) {
      comment = true;
      break;
    }
    ++pos;
    if (c == '\'' || c == '"') quote = c;
  }
  int n = pos - start;
  if (n < 0) n = 0;
  if (n > kCmdTextSize) n = kCmdTextSize;
  if (n > 0) std::memcpy(w->cmdtext, text + start - 1, static_cast<size_t>(n));
  w->cmdtextlen = static_cast<int16_t>(n);
  w->stmtlen = w->cmdtextlen;
  w->scanpos = static_cast<int16_t>(comment ? kLineDone : pos);
}

void storesourceline(zioslot* slot, const char* text, int length) {
  int out = 0;
  int i = 0;
  while (i < length) {
    if (out >= kInputLineSize) {
      // A line handed in longer than the slot: the rest cannot be kept.
      setmsg("UITBUF");
      break;
    }
    // A run of printable ASCII is copied as it stands. Every line read from
    // a file passes here: the run is told eight bytes at a time while no
    // byte of them is below 32 or above 126.
    int run = 0;
    const int room = std::min(length - i, kInputLineSize - out);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kTops = 0x8080808080808080ull;
    while (run + 8 <= room) {
      uint64_t w;
      std::memcpy(&w, text + i + run, 8);
      const uint64_t below = (w - 32 * kOnes) & ~w;
      const uint64_t above = (w + kOnes) | w;
      if (((below | above) & kTops) != 0) break;
      run += 8;
    }
    while (run < room) {
      const auto c = static_cast<unsigned char>(text[i + run]);
      if (c < 32 || c >= 127) break;
      ++run;
    }
    if (run > 0) {
      std::memcpy(slot->text + out, text + i, static_cast<size_t>(run));
      out += run;
      i += run;
      continue;
    }
    char ch[2];
    int n = copysourcechar(ch, text, i, length);
    if (out + n > kInputLineSize) {
      setmsg("UITBUF");
      break;
    }
    std::memcpy(slot->text + out, ch, static_cast<size_t>(n));
    out += n;
    i += n;
  }
  slot->textlen = static_cast<int16_t>(out);

  while (msgok() && slot->textlen > 0 && slot->text[slot->textlen - 1] == '&') {
    ++slot->linecounter;
    --slot->textlen;
    if (slot->channel == nullptr) {
      outline("Internal error READCONTBUF");
      break;
    }
    char line[kChannelLineMax + 2];
    int16_t len = 0;
    if (!readslotline(slot, line, &len)) {
      // The end of the file would end the level as if it had run to its
      // end, and the statement that asked for more would be lost unseen.
      if (msgis("UIFEOF")) {
        clearmsg();
        setmsg("UFAINC");
      }
      break;
    }
    for (int k = 0; k < len;) {
      char ch[2];
      int n = copysourcechar(ch, line, k, len);
      k += n;
      if (slot->textlen + n > kInputLineSize) {
        setmsg("UITBUF");
        continue;
      }
      std::memcpy(slot->text + slot->textlen, ch, static_cast<size_t>(n));
      slot->textlen = static_cast<int16_t>(slot->textlen + n);
    }
  }
}

zlineimage glineimages[256];
uint8_t glinecacheoff = 0;
zlastread glastread;

namespace {

// The remembered line whose first statement readfilestatement just split
// (-1: none); readcommand keeps what it then finds there.
int32_t gsplitline = -1;
// Set when readfilestatement took the whole first statement from a
// remembered line: the word and the verb are known too.
bool gsplitknown = false;

// The lines of filecode's image made those of the buffer that mark m reads:
// taken over when the buffer holds the bytes they were read from, at the
// same place in the file, else dropped.
void bindimage(uint8_t filecode, const zchanmark& m) {
  zlineimage& img = glineimages[filecode];
  const zopendevice* od = m.open;
  const int32_t base = m.position - m.readindex;
  const bool same = od != nullptr && !img.lines.empty() && m.fill == od->fill && m.fillgen == od->fillgen &&
                    static_cast<size_t>(m.fill) == img.bytes.size() && base == img.base &&
                    std::memcmp(od->buffer, img.bytes.data(), img.bytes.size()) == 0;
  img.fillgen = m.fillgen;
  if (!same) {
    img.lines.clear();
    img.byindex.clear();
    if (od != nullptr && m.fill >= 0 && m.fill <= kChannelBufferSize) {
      img.bytes.assign(od->buffer, static_cast<size_t>(m.fill));
    } else {
      img.bytes.clear();
    }
    img.base = base;
    return;
  }
  const zblockstore& s = gwork->store;
  const int slot = s.files[filecode].slot;
  const zdevice* chan = slot >= 1 && slot <= kIoSlots ? s.slots[slot].channel : nullptr;
  for (zlineentry& e : img.lines) {
    e.start.open = od;
    e.start.fillgen = m.fillgen;
    e.end.open = od;
    e.end.fillgen = m.fillgen;
    if (e.fast.channel != nullptr) e.fast.channel = chan;
  }
}

int32_t findline(uint8_t filecode, const zchanmark& m) {
  zlineimage& img = glineimages[filecode];
  if (img.fillgen != m.fillgen) {
    // An empty buffer (nothing read yet) holds no line: the image waits for
    // the bytes.
    if (m.fill == 0) return -1;
    bindimage(filecode, m);
  }
  if (m.readindex < 0 || static_cast<size_t>(m.readindex) >= img.byindex.size()) return -1;
  int32_t i = img.byindex[static_cast<size_t>(m.readindex)] - 1;
  if (i < 0 || !samechannelmark(img.lines[static_cast<size_t>(i)].start, m)) return -1;
  return i;
}

int32_t keepline(uint8_t filecode, const zchanmark& start, const zchanmark& end, int lines, const zioslot* slot) {
  zlineimage& img = glineimages[filecode];
  if (start.fillgen != end.fillgen || img.fillgen != start.fillgen || lines < 1 || lines > 32767) return -1;
  if (img.lines.size() >= 4096) return -1;  // a buffer holds at most 1,024 lines
  if (start.readindex < 0 || start.readindex > kChannelBufferSize) return -1;
  img.lines.push_back(zlineentry{start, end, static_cast<int16_t>(lines),
                                 std::string(slot->text, static_cast<size_t>(slot->textlen)), zsplitstate{},
                                 zfastline{}});
  if (img.byindex.size() <= static_cast<size_t>(start.readindex))
    img.byindex.resize(static_cast<size_t>(kChannelBufferSize) + 1, 0);
  const auto i = static_cast<int32_t>(img.lines.size());
  img.byindex[static_cast<size_t>(start.readindex)] = i;
  return i - 1;
}

// After readcommand found the word and verb of the statement split from the
// start of a remembered line.
void keepsplit(uint8_t filecode, int32_t line) {
  zlineimage& img = glineimages[filecode];
  if (line < 0 || static_cast<size_t>(line) >= img.lines.size()) return;
  const zwork_tag* w = gwork;
  if (w->stmtstart != 1 || w->stmtlen < 0 || w->stmtlen > static_cast<int>(img.lines[static_cast<size_t>(line)].text.size()))
    return;
  // Double-byte characters are measured by the code page in force, which
  // may change: only a statement of single-byte characters is kept.
  for (int i = 0; i < w->stmtlen; ++i)
    if (static_cast<unsigned char>(w->cmdtext[i]) >= 0x80) return;
  zsplitstate& k = img.lines[static_cast<size_t>(line)].first;
  k.cmdtextlen = w->cmdtextlen;
  k.stmtlen = w->stmtlen;
  k.stmtstart = w->stmtstart;
  k.scanpos = w->scanpos;
  k.wordstart = w->wordstart;
  k.wordend = w->wordend;
  k.wordlen = w->wordlen;
  k.restpos = w->restpos;
  k.nextpos = w->nextpos;
  k.cmdcode = w->parsedcmd.cmdcode;
  k.known = true;
}

// After the word search found no word in the statement split from the start
// of a remembered line: when it took the whole line, the line holds no
// statement and is passed over as this split and search left it.
void keepblank(uint8_t filecode, int32_t line) {
  zlineimage& img = glineimages[filecode];
  if (line < 0 || static_cast<size_t>(line) >= img.lines.size()) return;
  const zwork_tag* w = gwork;
  zlineentry& e = img.lines[static_cast<size_t>(line)];
  if (e.lines != 1 || w->stmtstart != 1 || w->scanpos < static_cast<int>(e.text.size())) return;
  if (w->stmtlen < 0 || w->stmtlen > static_cast<int>(e.text.size())) return;
  for (int i = 0; i < w->stmtlen; ++i)
    if (static_cast<unsigned char>(w->cmdtext[i]) >= 0x80) return;
  zsplitstate& k = e.first;
  k.cmdtextlen = w->cmdtextlen;
  k.stmtlen = w->stmtlen;
  k.stmtstart = w->stmtstart;
  k.scanpos = w->scanpos;
  k.wordstart = w->wordstart;
  k.wordend = w->wordend;
  k.wordlen = w->wordlen;
  k.restpos = w->restpos;
  k.nextpos = w->nextpos;
  k.cmdcode = 0;
  k.blank = true;
}

}  // namespace

void setlinecache(uint8_t on) {
  glinecacheoff = on ? 0 : 1;
  for (zlineimage& img : glineimages) {
    img.lines.clear();
    img.byindex.clear();
    img.bytes.clear();
    img.fillgen = 0;
  }
}

int32_t rememberedlineat(uint8_t filecode, const zchanmark& m) { return findline(filecode, m); }

zlineentry* nextrememberedline(uint8_t filecode, const zioslot* slot) {
  zchanmark start{};
  if (glinecacheoff != 0 || !getchannelmark(slot->channel, &start)) return nullptr;
  if (start.fill == 0 && start.ateof == 0) {
    // A file just opened: its first read fills the buffer, as reading the
    // line would.
    channeleof(slot->channel);
    if (!getchannelmark(slot->channel, &start)) return nullptr;
  }
  const int32_t i = findline(filecode, start);
  return i >= 0 ? &glineimages[filecode].lines[static_cast<size_t>(i)] : nullptr;
}

bool takerememberedline(zioslot* slot, const zlineentry& e) {
  zwork_tag* w = gwork;
  if (!e.first.known || e.lines != 1 || !setchannelmark(slot->channel, e.end)) return false;
  ++slot->linecounter;
  slot->stmtline = slot->linecounter;
  w->curlinenum = slot->linecounter;
  const size_t n = e.text.size();
  std::memcpy(slot->text, e.text.data(), n);
  slot->textlen = static_cast<int16_t>(n);
  takesplit(e.first, slot->text);
  return true;
}

void readfilestatement(uint8_t filecode) {
  zwork_tag* w = gwork;
  gsplitline = -1;
  gsplitknown = false;
  glastread.index = -1;
  usefilecode(filecode);
  zioslot* slot = msgok() ? currentioslot() : nullptr;
  if (msgok() && slot == nullptr) setmsg("UIFACC");
  int32_t taken = -1;  // the remembered line taken last
  bool freshline = false;
  while (msgok() && w->scanpos >= slot->textlen) {
    freshline = true;
    w->scanpos = 0;
    ++slot->linecounter;
    slot->stmtline = slot->linecounter;
    w->curlinenum = slot->linecounter;
    slot->textlen = 0;
    taken = -1;
    zchanmark start{};
    bool marked = glinecacheoff == 0 && getchannelmark(slot->channel, &start);
    if (marked && start.fill == 0 && start.ateof == 0) {
      // Nothing buffered yet (a file just opened): the end test that reading
      // the line begins with fills the buffer, so that the line is
      // remembered over its bytes.
      channeleof(slot->channel);
      marked = getchannelmark(slot->channel, &start);
    }
    if (marked) {
      const int32_t i = findline(filecode, start);
      if (i >= 0) {
        const zlineentry& e = glineimages[filecode].lines[static_cast<size_t>(i)];
        if (setchannelmark(slot->channel, e.end)) {
          std::memcpy(slot->text, e.text.data(), e.text.size());
          slot->textlen = static_cast<int16_t>(e.text.size());
          slot->linecounter = static_cast<int16_t>(slot->linecounter + e.lines - 1);
          taken = i;
          continue;
        }
      }
    }
    const int16_t first = slot->linecounter;
    char line[kChannelLineMax + 2];
    int16_t len = 0;
    if (!readslotline(slot, line, &len)) break;
    if (len > 0) storesourceline(slot, line, len);
    zchanmark end{};
    if (marked && msgok() && getchannelmark(slot->channel, &end))
      taken = keepline(filecode, start, end, slot->linecounter - first + 1, slot);
  }
  if (msgok()) {
    if (taken >= 0 && w->scanpos == 0) {
      glastread = zlastread{filecode, taken, glineimages[filecode].fillgen};
      const zsplitstate& k = glineimages[filecode].lines[static_cast<size_t>(taken)].first;
      if (k.known) {
        takesplit(k, slot->text);
        gsplitknown = true;
        return;
      }
      gsplitline = taken;
    }
    splitstatement(slot->text, slot->textlen);
  }
  if (!msgok()) {
    w->failedfilecode = filecode;
    // The buffer still holds the statement before the line that could not
    // be read: a report showing it would blame a line that ran well.
    if (freshline) {
      w->cmdtextlen = 0;
      w->stmtlen = 0;
    }
  }
}

void readcommand(uint8_t filecode) {
  zwork_tag* w = gwork;
  w->wordlen = 0;
  if (filecode == 0) {
    int len = w->nextcmdlen;
    if (len < 0) len = 0;
    splitstatement(w->nextcmdtext, len);
  } else {
    readfilestatement(filecode);
    if (gsplitknown) return;
  }
  while (msgok()) {
    nextword();
    if (w->wordlen == 0 && filecode != 0) {
      if (gsplitline >= 0) keepblank(filecode, gsplitline);
      readfilestatement(filecode);
      if (gsplitknown) return;
      continue;
    }
    const int32_t line = filecode != 0 ? gsplitline : -1;
    lookupverb();
    if (line >= 0 && msgok()) keepsplit(filecode, line);
    return;
  }
}

bool readdataline(char* text, int16_t* length) {
  zwork_tag* w = gwork;
  *length = 0;
  const int l = w->execlevel < 0 ? 0 : (w->execlevel >= kExecLevels ? kExecLevels - 1 : w->execlevel);
  const uint8_t filecode = w->execlevels[l].filecode;
  if (l == 0) return false;
  const zfilecode* entry = filecode != 0 ? filecodeentry(filecode) : nullptr;
  if (entry == nullptr || entry->type != kFileText) {
    // Compiled code has no lines after its statements.
    setmsg("UIFEOF");
    return true;
  }
  usefilecode(filecode);
  zioslot* slot = msgok() ? currentioslot() : nullptr;
  if (msgok() && slot == nullptr) setmsg("UIFACC");
  if (!msgok()) return true;
  // The line is taken from the channel, past the statement's own line: the
  // reader's next line (read, remembered or run from memory, all found by
  // the channel's place) is the one after it. It is counted as read, but
  // the statement keeps its own line for reports.
  char line[kChannelLineMax + 2];
  int16_t len = 0;
  if (!readslotline(slot, line, &len)) return true;
  ++slot->linecounter;
  if (len > kInputLineSize) len = kInputLineSize;
  if (len > 0) std::memcpy(text, line, static_cast<size_t>(len));
  *length = len;
  return true;
}

void nextword() {
  zwork_tag* w = gwork;
  int len = w->cmdtextlen;
  if (len < 0) len = 0;
  if (len > kCmdTextSize) len = kCmdTextSize;
  int ws = 1;
  while (ws <= len && at(ws) == ' ') ++ws;
  int we = ws;
  while (we <= len && at(we) != ' ') we += charlenat(w->cmdtext, we, len);
  if (we > len + 1) we = len + 1;
  w->wordstart = static_cast<int16_t>(ws);
  w->wordend = static_cast<int16_t>(we);
  w->wordlen = static_cast<int16_t>(we - ws);
  w->restpos = 0;
  w->nextpos = static_cast<int16_t>(len + 1);
  if (w->wordlen > 0) {
    while (len > 0 && at(len) == ' ') --len;
    w->cmdtextlen = static_cast<int16_t>(len);
    if (len > we) {
      int p = we;
      while (p <= len && at(p) == ' ') ++p;
      w->restpos = static_cast<int16_t>(p);
      w->nextpos = w->restpos;
    }
  }
}

void lookupverb() {
  zwork_tag* w = gwork;
  int ws = w->wordstart;
  int wl = w->wordlen;
  w->parsedcmd.cmdcode = kNoCommand;
  if (wl <= 0) return;
  if (lookupwordlength(wl)) {
    char field[kVocabWordLen + 1];
    std::memset(field, ' ', kVocabWordLen);
    field[kVocabWordLen] = '\0';
    int end = ws + wl - 1;
    for (int p = ws; p <= end;) {
      int n = charlenat(w->cmdtext, p, end);
      if (n == 2) {
        field[p - ws] = at(p);
        field[p - ws + 1] = at(p + 1);
      } else {
        field[p - ws] = qb::upperascii(at(p));
      }
      p += n;
    }
    int verb = findverb(field);
    if (verb != kNoVerb) {
      w->parsedcmd.cmdcode = verb;
      return;
    }
    if (isdrawingkeyword(findkeywordpadded(field))) {
      w->parsedcmd.cmdcode = kDrawCommand;
      w->nextpos = w->wordstart;
      return;
    }
  }
  setmsg("UICNAM");
  // A word with "[" and a word that begins a macro name are left for later
  // substitution: nothing runs and nothing is reported.
  int end = ws + wl - 1;
  for (int p = ws; p <= end; p += charlenat(w->cmdtext, p, end)) {
    if (at(p) == '[') {
      clearmsg();
      return;
    }
  }
  if (wl >= 4 && qb::upperascii(at(ws)) == 'M' && qb::upperascii(at(ws + 1)) == 'A' &&
      qb::upperascii(at(ws + 2)) == 'C')
    clearmsg();
}

int skipblanksback(const char* text, int low, int pos) {
  if (pos < low) return pos;
  int last = low - 1;
  for (int p = low; p <= pos; p += charlenat(text, p, pos)) {
    if (text[p - 1] != ' ') last = p;
  }
  return last;
}

void getsingleint(int16_t* out) {
  zwork_tag* w = gwork;
  if (w->restpos == 0) {
    setmsg("UIDMIS");
    return;
  }
  int len = w->cmdtextlen;
  int e = w->restpos;
  while (e <= len && at(e) != ' ') ++e;
  for (int p = e; p <= len; ++p) {
    if (at(p) != ' ') {
      setmsg("UIDSUR");
      return;
    }
  }
  int32_t value = 0;
  parseunsigned(w->restpos, e - 1, &value);
  if (!msgok()) return;
  if (value > 32767) {
    setmsg("UIDVAL");
    return;
  }
  *out = static_cast<int16_t>(value);
}

void checksectionname(int count) {
  if (count > kCmdTextSize) count = kCmdTextSize;
  if (at(1) == '^') setmsgat("UISCOM", 1);
  for (int p = 1; p <= count && msgok(); ++p) {
    char c = qb::upperascii(at(p));
    if (c == ':') {
      setmsgat("UISCOM", p);
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      if (p > 10) setmsgat("USNLNG", p);
    } else {
      setmsgat("UISNAM", p);
    }
  }
}

void checkcodepattern(const char* text) {
  for (int i = 0; i < 6; ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '?';
    if (!ok) setmsg("UIEINV");
  }
}

void appendundefname(char* text) {
  if (!msgis("UIVUND")) return;
  int last = 0;
  iunpackvname_impl(gwork->undefinedvar, 1, &last, gwork->cmdtext);
  if (last > 131) last = 131;
  if (last < 0) last = 0;
  gwork->cmdtextlen = static_cast<int16_t>(last);
  size_t n = std::strlen(text);
  text[n] = ' ';
  std::memcpy(text + n + 1, gwork->cmdtext, static_cast<size_t>(last));
  text[n + 1 + last] = '\0';
}

void resetlexer() {
  zwork_tag* w = gwork;
  resetstore();
  w->nextcmdlen = 0;
  w->parsedcmd.cmdcode = kNoCommand;
  w->scanpos = 0;
  w->stmtstart = 0;
  buildverbcodemap();
  buildkeywordcodemap();
  buildfunctioncodemap();
}

void resetcompiler() {
  zwork_tag* w = gwork;
  releasescan();
  resetdictionaries();
  w->icodeblock = 0;
  w->icodeoffset = 52;
  w->icodeblocksize = 1024;
}
