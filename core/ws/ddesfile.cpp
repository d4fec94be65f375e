#include "core/ws/ddesfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/style/fontencoding.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// Weights of mode m: floor((16 + m) / 8 * 2^b). Each weight is larger than
// all lower ones together, so that a number is the sum of exactly one set of
// weights, and their whole sum stays within 32 bits.
constexpr uint32_t weightof(int mode, int bit) {
  return static_cast<uint32_t>((static_cast<uint64_t>(16 + mode) << bit) >> 3);
}

}  // namespace

#define QB_DDES_ROW(m)                                                                                  \
  {weightof(m, 0),  weightof(m, 1),  weightof(m, 2),  weightof(m, 3),  weightof(m, 4),  weightof(m, 5),  \
   weightof(m, 6),  weightof(m, 7),  weightof(m, 8),  weightof(m, 9),  weightof(m, 10), weightof(m, 11), \
   weightof(m, 12), weightof(m, 13), weightof(m, 14), weightof(m, 15), weightof(m, 16), weightof(m, 17), \
   weightof(m, 18), weightof(m, 19), weightof(m, 20), weightof(m, 21), weightof(m, 22), weightof(m, 23), \
   weightof(m, 24), weightof(m, 25), weightof(m, 26), weightof(m, 27), weightof(m, 28), weightof(m, 29)}
const uint32_t ddesweights[8][30] = {QB_DDES_ROW(0), QB_DDES_ROW(1), QB_DDES_ROW(2), QB_DDES_ROW(3),
                                     QB_DDES_ROW(4), QB_DDES_ROW(5), QB_DDES_ROW(6), QB_DDES_ROW(7)};
#undef QB_DDES_ROW
const char ddessymbols[14] = "38 1.90-47625";

namespace {

// The plain letter of an accented letter of the font encoding, '!' and '?'
// for the inverted marks; 0 for anything else.
char foldaccent(unsigned char c) {
  static const struct {
    unsigned char code;
    char plain;
  } table[] = {
      {0xA1, 'A'}, {0xA2, 'A'}, {0xA3, 'E'}, {0xA4, 'E'}, {0xA5, 'E'}, {0xA6, 'I'}, {0xA7, 'I'}, {0xAD, 'U'},
      {0xAE, 'U'}, {0xB1, 'Y'}, {0xB2, 'y'}, {0xB4, 'C'}, {0xB5, 'c'}, {0xB6, 'N'}, {0xB7, 'n'}, {0xB8, '!'},
      {0xB9, '?'}, {0xC0, 'a'}, {0xC1, 'e'}, {0xC2, 'o'}, {0xC3, 'u'}, {0xC4, 'a'}, {0xC5, 'e'}, {0xC6, 'o'},
      {0xC7, 'u'}, {0xC8, 'a'}, {0xC9, 'e'}, {0xCA, 'o'}, {0xCB, 'u'}, {0xCC, 'a'}, {0xCD, 'e'}, {0xCE, 'o'},
      {0xCF, 'u'}, {0xD0, 'A'}, {0xD1, 'i'}, {0xD2, 'O'}, {0xD3, 'A'}, {0xD4, 'a'}, {0xD5, 'i'}, {0xD6, 'o'},
      {0xD7, 'a'}, {0xD8, 'A'}, {0xD9, 'i'}, {0xDA, 'O'}, {0xDB, 'U'}, {0xDC, 'E'}, {0xDD, 'i'}, {0xDE, 'B'},
      {0xDF, 'O'}, {0xE0, 'A'}, {0xE1, 'A'}, {0xE2, 'a'}, {0xE3, 'D'}, {0xE4, 'd'}, {0xE5, 'I'}, {0xE6, 'I'},
      {0xE7, 'O'}, {0xE8, 'O'}, {0xE9, 'O'}, {0xEA, 'o'}, {0xED, 'U'}, {0xEE, 'Y'}, {0xEF, 'y'}, {0xF0, 'P'},
      {0xF1, 'p'},
  };
  for (const auto& e : table)
    if (e.code == c) return e.plain;
  return 0;
}

// Tabs become blanks; other characters outside 32..126 go through the font
// encoding: a printable result stays (the map's '*' for a character it has
// no place for too), an accented letter keeps its plain letter, the rest
// goes.
bool cleanline(const char* line, int length, std::string* out) {
  out->clear();
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      out->push_back(' ');
    } else if (c >= 32 && c <= 126) {
      out->push_back(static_cast<char>(c));
    } else {
      char mapped = 0;
      const char in = static_cast<char>(c);
      iMapFontEncoding2_impl(&in, 1, &mapped);
      if (!msgok()) return false;
      const auto m = static_cast<unsigned char>(mapped);
      if (m >= 32 && m <= 126) {
        out->push_back(mapped);
      } else {
        const char plain = foldaccent(m);
        if (plain != 0) out->push_back(plain);
      }
    }
  }
  return true;
}

// The 30-bit word of a five-character group.
uint32_t groupword(const char* group, const uint32_t* weights) {
  uint32_t n = 0;
  for (int i = 0; i < 5; ++i) n = n * 95u + static_cast<uint32_t>(static_cast<unsigned char>(group[i]) - 32);
  uint32_t word = 0;
  for (int bit = 29; bit >= 0 && n != 0; --bit) {
    if (n >= weights[bit]) {
      word |= 1u << bit;
      n -= weights[bit];
    }
  }
  return word;
}

void putdigits(uint32_t word, uint32_t base, int count, bool numeric, std::string* out) {
  char digits[8];
  for (int i = count - 1; i >= 0; --i) {
    const uint32_t d = word % base;
    word /= base;
    digits[i] = numeric ? ddessymbols[d] : static_cast<char>(d + 32);
  }
  // A word too large for its digits comes only from a damaged line.
  if (word != 0) digits[0] = '?';
  out->append(digits, static_cast<size_t>(count));
}

}  // namespace

std::string decodeddesline(const char* line, int length, int linenumber) {
  std::string clean;
  if (!cleanline(line, length, &clean)) return std::string();
  if (linenumber == 1) return clean;
  const uint32_t* weights = ddesweights[linenumber % 8];
  while (clean.size() % 5 != 0) clean.push_back(' ');
  std::string out;
  char flag = ' ';
  for (size_t g = 0; g * 5 < clean.size() && out.size() < static_cast<size_t>(kDdesLineMax); ++g) {
    const uint32_t word = groupword(clean.data() + g * 5, weights);
    if (g == 0) {
      std::string first;
      putdigits(word, 95, 4, false, &first);
      flag = first[0];
      out.append(first, 1, 3);
    } else if (g >= 2 && flag == '0') {
      putdigits(word, 13, 8, true, &out);
    } else {
      putdigits(word, 95, 4, false, &out);
    }
  }
  if (out.size() > static_cast<size_t>(kDdesLineMax)) out.resize(kDdesLineMax);
  return out;
}

namespace {

struct zddesreader {
  zdevice* chan = nullptr;
  bool encoded = false;
  int linenumber = 0;
};

// One line of the file (its end removed; a line longer than 4,095
// characters keeps its first 4,095 and counts once). False at the end.
bool readphysical(zddesreader* r, std::string* out) {
  static char buffer[kDdesLineMax + 2];
  const int n = readchannellinen(r->chan, kDdesLineMax, buffer);
  int32_t state = channelstate(r->chan);
  if (state != kChanOk && state != kChanOverflow) return false;
  if (n <= 0 && channeleof(r->chan)) return false;
  out->assign(buffer, static_cast<size_t>(n > 0 ? n : 0));
  while (state == kChanOverflow) {
    static char rest[kDdesLineMax + 2];
    readchannellinen(r->chan, kDdesLineMax, rest);
    state = channelstate(r->chan);
  }
  ++r->linenumber;
  return true;
}

// The next non-empty line, decoded in an encoded file.
bool readddesline(zddesreader* r, std::string* out) {
  std::string raw;
  while (readphysical(r, &raw)) {
    if (raw.empty()) continue;
    if (!r->encoded) {
      *out = raw;
      return true;
    }
    *out = decodeddesline(raw.data(), static_cast<int>(raw.size()), r->linenumber);
    if (!msgok()) return false;
    if (!out->empty()) return true;
  }
  return false;
}

std::string firstword(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  const size_t end = line.find_first_of(" \t\r\n", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool storeddesdesign(zdoc_tag* doc, const std::string& base, int n, const std::string& name,
                 const std::vector<std::string>& comments) {
  const std::string rec = base + "F" + std::to_string(n) + ".";
  bool ok = definevarbyname(doc, rec.c_str()) != 0;
  ok = ok && settextvarbyname(doc, (rec + "NAM$").c_str(), firstword(name).c_str()) != 0;
  for (size_t k = 0; ok && k < comments.size(); ++k)
    ok = settextvarbyname(doc, (rec + "C" + std::to_string(k + 1) + "$").c_str(), comments[k].c_str()) != 0;
  ok = ok && setrealvarbyname(doc, (rec + "NC").c_str(), static_cast<float>(comments.size())) != 0;
  if (!ok && msgok()) setmsg("UIVNUM");
  return ok;
}

void addddesentry(zddesinfo* info, const std::string& name, const std::vector<std::string>& comments) {
  auto* e = static_cast<zddesentry*>(std::calloc(1, sizeof(zddesentry)));
  if (e == nullptr) std::abort();
  std::strncpy(e->name, name.c_str(), kDdesNameMax);
  e->placement = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zddescomment** tail = &e->comments;
  for (const std::string& c : comments) {
    auto* node = static_cast<zddescomment*>(std::calloc(1, sizeof(zddescomment)));
    if (node == nullptr) std::abort();
    std::strncpy(node->text, c.c_str(), kDdesCommentMax);
    *tail = node;
    tail = &node->next;
  }
  zddesentry** at = &info->designs;
  while (*at != nullptr) at = &(*at)->next;
  *at = e;
}

}  // namespace

void freeddesinfo(zddesinfo* info) {
  if (info == nullptr) return;
  zddesentry* e = info->designs;
  while (e != nullptr) {
    zddesentry* next = e->next;
    zddescomment* c = e->comments;
    while (c != nullptr) {
      zddescomment* cn = c->next;
      std::free(c);
      c = cn;
    }
    std::free(e);
    e = next;
  }
  info->designs = nullptr;
  info->count = 0;
}

bool resetscanrecord(zdoc_tag* doc, const zvarpath* record, std::string* base) {
  // The record must exist already: a name mistyped in a command file is
  // reported rather than filled in silently.
  deletevariable(doc, record);
  if (!msgok()) return false;
  definevariable(doc, record);
  if (!msgok()) return false;
  char text[64] = {0};
  int last = 0;
  formatvarname(record, 1, &last, text);
  base->assign(text, static_cast<size_t>(last > 0 ? last : 0));
  return true;
}

void scanddesfile(zdoc_tag* doc, const char* filename, zdevice* openfile, const zvarpath* record,
                  zddesinfo* info) {
  std::string base;
  if (record != nullptr && !resetscanrecord(doc, record, &base)) return;
  if (info != nullptr) {
    freeddesinfo(info);
    info->unitscale = 1.0f;
  }
  zddesreader r;
  zdevice* own = nullptr;
  char code[6];
  if (openfile != nullptr) {
    r.chan = openfile;
  } else {
    newdevice(&own);
    assignchannel(filename != nullptr ? filename : "", 0, own, code);
    if (code[0] == ' ') openchannel(true, false, false, false, own, code);
    if (code[0] != ' ') {
      freedevice(&own);
      std::memcpy(gwork->messagecode, code, 6);
      return;
    }
    r.chan = own;
  }
  std::string line;
  float unit = 1.0f;
  if (readphysical(&r, &line)) r.encoded = line.compare(0, 6, "PLENOR") == 0;
  bool haveunit = readddesline(&r, &line);
  if (msgok()) {
    if (haveunit && !line.empty() && line[0] == 'M') unit = 1.0f;
    else if (haveunit && !line.empty() && line[0] == 'N') unit = 25.4f;
    else setmsg("DDNOUN");
  }
  int count = 0;
  std::vector<std::string> comments;
  bool namenext = false;
  while (msgok() && readddesline(&r, &line)) {
    const bool comment = line[0] == '\\' && line.compare(0, 6, "\\DATA ") != 0;
    // The first hundred comment lines before a design are kept.
    if (comment && comments.size() < static_cast<size_t>(kDdesMaxComments))
      comments.push_back(line.substr(0, kDdesCommentMax));
    if (namenext) {
      ++count;
      if (record != nullptr && !storeddesdesign(doc, base, count, line, comments)) break;
      if (info != nullptr) {
        addddesentry(info, line.substr(0, kDdesNameMax), comments);
        info->count = count;
      }
      comments.clear();
    }
    namenext = line[0] == '*';
  }
  char closecode[6];
  if (own != nullptr) {
    closechannel(own, closecode);
    freedevice(&own);
  }
  if (!msgok()) return;
  if (record != nullptr) {
    const bool ok = setrealvarbyname(doc, (base + "N1UPS").c_str(), static_cast<float>(count)) != 0 &&
                    setrealvarbyname(doc, (base + "PLENOR").c_str(), unit) != 0;
    if (!ok) setmsg("UIVNUM");
  }
  if (info != nullptr) info->unitscale = unit;
}

zddesinfo* iddesgetfileinfo_impl(const char* filename, int handle) {
  static zddesinfo info{};
  clearmsg();
  // The caller gives no document: the scan runs on the interface's default
  // one (the current document while the front end has set none).
  zdoc_tag* doc = nullptr;
  if (!defaultdocview(&doc, nullptr)) doc = getcurdoc();
  if (handle != 0) {
    // A file the front end opened is read through a channel of its own.
    freeddesinfo(&info);
    zdevice* chan = nullptr;
    newdevice(&chan);
    char code[6];
    attachchannel(1, chan, handle, code);
    if (code[0] == ' ') {
      scanddesfile(doc, filename, chan, nullptr, &info);
      char closecode[6];
      closechannel(chan, closecode);
    } else {
      std::memcpy(gwork->messagecode, code, 6);
    }
    freedevice(&chan);
    return &info;
  }
  scanddesfile(doc, filename, nullptr, nullptr, &info);
  return &info;
}
