// Variable records of a workspace design.
#include "core/ws/wsvars.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/style/fontencoding.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wslayout.h"

namespace {

constexpr int kPiece = 255;

uint32_t keymag(int32_t key) {
  return key < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(key)) : static_cast<uint32_t>(key);
}

// Whether the first variable of the design was written (its position starts
// the variables area).
bool firstwritten = false;

void putvarrecord(const uint8_t* bytes, int n) {
  if (!msgok()) return;
  wswriterecord(bytes, n);
  if (!msgok()) return;
  if (!firstwritten) {
    firstwritten = true;
    zwsstate* st = currentwswriter();
    setwstocentry(st != nullptr ? st->embedsave : nullptr, kWsKeyVariables, 0);
  }
}

// ---- reading: bytes at the read cursor (records never cross a block)

// The current block's bytes from the cursor on, or null when the cursor is
// not on a loaded page.
const uint8_t* cursorbytes(int need) {
  if (gwscursor.page < 1 || gwscursor.page > kCachePages) return nullptr;
  if (gwscursor.offset < 0 || gwscursor.offset + need > kBlockSize) return nullptr;
  return pagedata(gwscursor.page) + gwscursor.offset;
}

void advance(int n) {
  gwscursor.offset = static_cast<int16_t>(gwscursor.offset + n);
  gwscursor.position += n;
}

int32_t varend = 0;  // end of the variables area being read

}  // namespace

int wsvarkeykind(int32_t key) {
  uint32_t m = keymag(key) % 39;
  if (m == 37) return 1;
  if (m == 38) return 2;
  return 0;
}

int32_t wspackname(const char* name) {
  int c[6] = {0, 0, 0, 0, 0, 0};
  int n = 0;
  bool amp = false;
  const char* p = name;
  if (*p == '&') {
    amp = true;
    ++p;
  }
  for (; *p != '\0' && n < 6; ++p) {
    char ch = *p;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch >= 'A' && ch <= 'Z') {
      c[n++] = ch - 'A' + 1;
    } else if (ch >= '0' && ch <= '9') {
      c[n++] = ch - '0' + 27;
    } else if (ch == '$' || ch == '.') {
      c[5] = ch == '$' ? 37 : 38;
      break;
    } else {
      break;
    }
  }
  int64_t v = ((((int64_t(c[0]) * 37 + c[1]) * 37 + c[2]) * 37 + c[3]) * 37 + c[4]) * 39 + c[5];
  return amp ? static_cast<int32_t>(v) : static_cast<int32_t>(-v);
}

void writewstextvar(zwsstate* /*st*/, int32_t key, const char* text, int length) {
  if (length < 0) length = 0;
  if (length > kPiece) length = kPiece;
  uint8_t buf[5 + kPiece];
  wsput32(buf, key);
  buf[4] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(buf + 5, text, static_cast<size_t>(length));
  putvarrecord(buf, 5 + length);
}

void writewsrealvar(zwsstate* /*st*/, int32_t key, float value) {
  uint8_t buf[8];
  wsput32(buf, key);
  wsputreal(buf + 4, value);
  putvarrecord(buf, 8);
}

void writewsgroupvar(zwsstate* /*st*/, int32_t key, int count) {
  uint8_t buf[6];
  wsput32(buf, key);
  wsput16(buf + 4, count);
  putvarrecord(buf, 6);
}

namespace {

// A text value as written: pieces of 255, the rest last.
void writetextpieces(zwsstate* st, int32_t key, const char* text, int length) {
  if (length <= kPiece) {
    writewstextvar(st, key, text, length);
    return;
  }
  int k = (length - 256) / kPiece + 1;
  int pos = 0;
  for (int i = 0; i < k && msgok(); ++i, pos += kPiece) writewstextvar(st, key, text + pos, kPiece);
  writewstextvar(st, key, text + pos, length - pos);
}

int extrapieces(int length) { return length > kPiece ? (length - 256) / kPiece + 1 : 0; }

std::string slottext(zdoc_tag* doc, uint16_t slot) {
  zvarslot* s = varslotat(doc, slot);
  if (s == nullptr || s->text == nullptr) return std::string();
  int n = longstrlen(s->text);
  std::string out(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  int16_t got = 0;
  igettextstr_impl(s->text, out.data(), &got);
  out.resize(static_cast<size_t>(std::clamp<int>(got, 0, kWsVarTextMax)));
  return out;
}

void writeonevar(zdoc_tag* doc, zwsstate* st, uint32_t mag, uint16_t slot, bool toplevel,
                 uint32_t skipmember) {
  if (!msgok()) return;
  int32_t key = -static_cast<int32_t>(mag);
  zvarslot* s = varslotat(doc, slot);
  switch (wsvarkeykind(key)) {
    case 1: {
      std::string t = slottext(doc, slot);
      writetextpieces(st, key, t.data(), static_cast<int>(t.size()));
      break;
    }
    case 2: {
      zvarrecord* members = s != nullptr ? s->members : nullptr;
      int count = 0;
      for (zvarrecord* n = members; n != nullptr; n = n->next) {
        for (int i = 0; i < n->count; ++i) {
          if (n->keys[i] == skipmember && skipmember != 0) continue;
          ++count;
          // A top-level record's count also counts the extra pieces of its
          // long text members (files already saved carry this count).
          if (toplevel && wsvarkeykind(static_cast<int32_t>(n->keys[i])) == 1)
            count += extrapieces(static_cast<int>(slottext(doc, n->slots[i]).size()));
        }
      }
      writewsgroupvar(st, key, count);
      for (zvarrecord* n = members; n != nullptr && msgok(); n = n->next)
        for (int i = 0; i < n->count && msgok(); ++i) {
          if (n->keys[i] == skipmember && skipmember != 0) continue;
          writeonevar(doc, st, n->keys[i], n->slots[i], false, 0);
        }
      break;
    }
    default:
      writewsrealvar(st, key, s != nullptr ? s->real : 0.0f);
      break;
  }
}

}  // namespace

bool writewsvariables(zdoc_tag* doc, zwsstate* st, const char* subset, bool tune, int revision) {
  firstwritten = false;
  uint32_t types = keymag(wspackname("TYPES."));
  uint32_t nitems = keymag(wspackname("NITEMS"));
  uint32_t brif = keymag(wspackname("BRIF."));
  uint32_t only = 0;
  if (subset != nullptr && subset[0] != '\0') only = keymag(wspackname(subset));
  bool omitbrif = revision >= 1 && revision <= 3 && !varexists(doc, "BRIF.LLIM0");
  for (zvarrecord* n = doc->varlist; n != nullptr && msgok(); n = n->next) {
    for (int i = 0; i < n->count && msgok(); ++i) {
      uint32_t k = n->keys[i];
      if (tune) {
        if (k == types) writeonevar(doc, st, k, n->slots[i], true, nitems);
        continue;
      }
      if (only != 0 && k != only) continue;
      if (omitbrif && k == brif) continue;
      writeonevar(doc, st, k, n->slots[i], true, 0);
    }
  }
  bool any = firstwritten;
  firstwritten = false;
  return any;
}

// ---- reading

void nextwsrecord(int32_t* key, zwsstate* /*st*/) {
  *key = 0;
  // A key needs four bytes inside the area: fewer left are the area's end,
  // not a key (what follows may be the bridge tables).
  while (msgok() && gwscursor.position + 4 <= varend) {
    if (gwscursor.offset >= kBlockSize - 4) {
      if (!nextwsblock()) return;
      continue;
    }
    const uint8_t* p = cursorbytes(4);
    if (p == nullptr) {
      setmsg("UIFEOF");
      return;
    }
    int32_t v = wsget32(p);
    if (v != 0) {
      *key = v;
      return;
    }
    advance(1);
  }
}

void readwstext(zwsstate* st, char* text, int* length) {
  *length = 0;
  const uint8_t* p = cursorbytes(5);
  if (p == nullptr) {
    setmsg("UIFEOF");
    return;
  }
  int n = p[4];
  p = cursorbytes(5 + n);
  if (p == nullptr || gwscursor.position + 5 + n > varend) {
    setmsg("UIFEOF");
    return;
  }
  std::memcpy(text, p + 5, static_cast<size_t>(n));
  // Files of the earliest levels stored their texts in the old font
  // encoding.
  if (wsoldencoding(st)) n = iMapFontEncoding_impl(text, n, text);
  *length = n;
  advance(5 + n);
}

void readwsreal(zwsstate* /*st*/, float* value) {
  const uint8_t* p = cursorbytes(8);
  if (p == nullptr || gwscursor.position + 8 > varend) {
    setmsg("UIFEOF");
    *value = 0.0f;
    return;
  }
  *value = wsgetreal(p + 4);
  advance(8);
}

void readwsgroupcount(zwsstate* /*st*/, int* count) {
  const uint8_t* p = cursorbytes(6);
  if (p == nullptr || gwscursor.position + 6 > varend) {
    setmsg("UIFEOF");
    *count = 0;
    return;
  }
  *count = static_cast<uint16_t>(wsget16(p + 4));
  advance(6);
}

void sortvarindex(zvarrecord** index) {
  std::vector<std::pair<uint32_t, uint16_t>> pairs;
  for (zvarrecord* n = *index; n != nullptr; n = n->next)
    for (int i = 0; i < n->count; ++i) pairs.emplace_back(n->keys[i], n->slots[i]);
  if (pairs.size() < 2) return;
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Rebuilt rather than rewritten in place, so that the chain's lookup
  // directory matches its nodes again.
  freekeychain(index);
  zvarrecord* tail = nullptr;
  for (const auto& p : pairs) appendkeynode(static_cast<int32_t>(p.first), index, &tail, p.second);
}

namespace {

struct openrec {
  zvarrecord** chain;  // member chain of the record (level 1: the document's index)
  int count;           // members announced (-1: the document)
  int members;         // members read so far
};

}  // namespace

void walkwstopvars(zwsstate* st, zwsdirectory* dir,
                   const std::function<bool(const char* name, int kind, const char* text, int length, float value)>& visit) {
  if (!msgok()) return;
  if (seekwsrecords(st, dir) == 0) return;
  int32_t start = 0;
  varend = 0;
  if (!findwstockey(st->filecode, st->tocpos, kWsKeyVariables, &start, &varend)) return;
  if (!msgok() || start >= varend) return;
  if (gwscursor.position != start && !setwscursor(st->filecode, start)) return;
  // Members announced and read per open record, as readwsvars counts them,
  // so that a member is never taken for a top-level variable.
  std::vector<std::pair<int, int>> open;
  int32_t lasttextkey = 0;
  size_t lasttextdepth = 0;
  char piece[256];
  auto closefinished = [&]() {
    while (!open.empty() && open.back().second >= open.back().first) open.pop_back();
  };
  while (msgok()) {
    int32_t key = 0;
    nextwsrecord(&key, st);
    if (key == 0 || !msgok()) break;
    const int kind = wsvarkeykind(key);
    if (kind == 1 && key == lasttextkey) {
      int n = 0;
      readwstext(st, piece, &n);
      if (!msgok()) break;
      if (lasttextdepth == 1 && !open.empty()) ++open.front().second;
      closefinished();
      continue;
    }
    lasttextkey = 0;
    const size_t depth = open.size();
    if (depth > 0) ++open.back().second;
    char name[16] = {};
    int last = 0;
    iunpackvname_impl(key, 1, &last, name);
    name[last > 0 && last < static_cast<int>(sizeof name) ? last : 0] = '\0';
    bool more = true;
    switch (kind) {
      case 1: {
        int n = 0;
        readwstext(st, piece, &n);
        if (!msgok()) break;
        lasttextkey = key;
        lasttextdepth = depth;
        if (depth == 0) more = visit(name, 1, piece, n, 0.0f);
        break;
      }
      case 2: {
        int count = 0;
        readwsgroupcount(st, &count);
        if (!msgok()) break;
        open.emplace_back(count, 0);
        break;
      }
      default: {
        float v = 0.0f;
        readwsreal(st, &v);
        if (!msgok()) break;
        if (depth == 0) more = visit(name, 0, nullptr, 0, v);
        break;
      }
    }
    if (!msgok() || !more) break;
    closefinished();
  }
}

void readwsvars(zdoc_tag* doc, zwsstate* st, zwsdirectory* dir) {
  if (!msgok()) return;
  if (seekwsrecords(st, dir) == 0) return;
  int32_t start = 0;
  varend = 0;
  if (!findwstockey(st->filecode, st->tocpos, kWsKeyVariables, &start, &varend)) return;
  if (!msgok()) return;
  if (start >= varend) return;
  if (gwscursor.position != start && !setwscursor(st->filecode, start)) return;

  // Top-level keys are gathered and appended in key order at the end.
  std::vector<std::pair<uint32_t, uint16_t>> top;
  std::vector<openrec> stack;
  stack.push_back({nullptr, -1, 0});
  int32_t lasttextkey = 0;
  uint16_t lasttextslot = 0;
  int lasttextdepth = 0;
  std::string textsofar;
  char piece[256];

  auto closefinished = [&]() {
    while (stack.size() > 1 && stack.back().members >= stack.back().count) stack.pop_back();
  };

  while (msgok()) {
    int32_t key = 0;
    nextwsrecord(&key, st);
    if (key == 0 || !msgok()) break;
    int kind = wsvarkeykind(key);
    if (kind == 1 && key == lasttextkey) {
      int n = 0;
      readwstext(st, piece, &n);
      if (!msgok()) break;
      size_t room = static_cast<size_t>(kWsVarTextMax) - std::min(textsofar.size(), size_t(kWsVarTextMax));
      textsofar.append(piece, std::min(static_cast<size_t>(n), room));
      setslottext(doc, lasttextslot, textsofar.data(), static_cast<int>(textsofar.size()));
      // A top-level record counts the extra pieces of its direct text members.
      if (lasttextdepth == 2 && stack.size() >= 2 && static_cast<int>(stack.size()) >= lasttextdepth)
        ++stack[static_cast<size_t>(lasttextdepth - 1)].members;
      closefinished();
      continue;
    }
    lasttextkey = 0;
    uint16_t slot = 0;
    openrec& owner = stack.back();
    if (stack.size() == 1) {
      if (doc->docvarcount >= kLastDocVarIndex) {
        setmsg("UIVNUM");
        break;
      }
      for (const auto& t : top)
        if (t.first == keymag(key)) setmsg("CICODE");  // one variable twice: a damaged file
      if (!msgok()) break;
      slot = static_cast<uint16_t>(++doc->docvarcount);
      top.emplace_back(keymag(key), slot);
    } else {
      if (!allocvarindex(doc, &slot)) break;
      zvarnode* node = nullptr;
      int position = 0;
      uint16_t found = 0;
      searchkeynode(key, *owner.chain, &node, &position, &found);
      if (found != 0) {
        releasevarindex(doc, slot);
        setmsg("CICODE");
        break;
      }
      insertkeynode(key, owner.chain, node, position, slot);
      ++owner.members;
    }
    if (!allocvarslot(doc, slot)) break;
    int depth = static_cast<int>(stack.size());
    switch (kind) {
      case 1: {
        int n = 0;
        readwstext(st, piece, &n);
        if (!msgok()) break;
        textsofar.assign(piece, static_cast<size_t>(n));
        setslottext(doc, slot, piece, n);
        lasttextkey = key;
        lasttextslot = slot;
        lasttextdepth = depth;
        break;
      }
      case 2: {
        int count = 0;
        readwsgroupcount(st, &count);
        if (!msgok()) break;
        zvarslot* s = varslotat(doc, slot);
        s->members = nullptr;
        stack.push_back({&s->members, count, 0});
        break;
      }
      default: {
        float v = 0.0f;
        readwsreal(st, &v);
        if (!msgok()) break;
        setslotreal(doc, slot, v);
        break;
      }
    }
    if (!msgok()) break;
    closefinished();
  }
  // What was read stays, also after a failure; the index is put in key order.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (doc->varlist != nullptr) {
    for (zvarrecord* n = doc->varlist; n != nullptr; n = n->next)
      for (int i = 0; i < n->count; ++i) top.emplace_back(n->keys[i], n->slots[i]);
    freekeychain(&doc->varlist);
  }
  zvarrecord* tail = nullptr;
  for (const auto& p : top) appendkeynode(static_cast<int32_t>(p.first), &doc->varlist, &tail, p.second);
  if (msgok()) sortvarindex(&doc->varlist);
}
