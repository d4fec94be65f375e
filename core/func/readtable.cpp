#include "core/func/readtable.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/handlers.h"
#include "core/func/numparse.h"
#include "core/lang/blockstore.h"
#include "core/lang/cmdscan.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

struct zline {
  std::string text;
  std::vector<std::string> words;
};

// Ends the command with "ZMEXIT" and a detail text (empty: none).
void tableexit(const std::string& detail) {
  zwork_tag* w = gwork;
  const size_t n = detail.size() < sizeof w->zmexittext ? detail.size() : sizeof w->zmexittext;
  std::memset(w->zmexittext, ' ', sizeof w->zmexittext);
  std::memcpy(w->zmexittext, detail.data(), n);
  w->zmexitlen = static_cast<int16_t>(n);
  setmsg("ZMEXIT");
}

std::string withblanks(std::string s) {
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

bool startswith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

class ztablereader {
 public:
  ztablereader(zdoc_tag* doc, const zvarpath& record, const ztablelines& lines)
      : doc_(doc), lines_(lines) {
    char name[128];
    int last = 0;
    formatvarname(&record, 1, &last, name);
    name[last] = '\0';
    root_ = name;
  }

  void run() {
    std::string title;
    if (!gettext("NAME$", &title)) return;
    if (!defrecord("R1.") || !setreal("R1.jmpflg", 0) || !settext("R1.TITLE$", title) || !setreal("R1.PREV", 0))
      return;
    titles_.push_back(title);
    for (int n = 1; n <= static_cast<int>(titles_.size()) && msgok(); ++n) readmenu(n);
    if (!msgok()) return;
    setreal("NUMNOD", static_cast<float>(titles_.size()));
    if (msgok() && faulty_) tableexit("");
  }

 private:
  // The next line and its words (at most 40); false at the end.
  bool next(zline* line) {
    line->words.clear();
    if (!lines_(&line->text)) return false;
    const std::string& t = line->text;
    size_t p = 0;
    while (p < t.size() && line->words.size() < static_cast<size_t>(kTableWordsMax)) {
      while (p < t.size() && static_cast<unsigned char>(t[p]) < '!') ++p;
      if (p >= t.size()) break;
      size_t end = p;
      while (end < t.size() && static_cast<unsigned char>(t[end]) >= '!') ++end;
      line->words.push_back(t.substr(p, end - p));
      p = end;
    }
    return true;
  }
  // The next line with words; false at the end.
  bool nextwords(zline* line) {
    while (next(line))
      if (!line->words.empty()) return true;
    return false;
  }
  // The variable store holds only so many variables.
  bool roomleft() {
    if (doc_->membervarcount > kTableVarLimit) setmsg("UIVNUM");
    return msgok();
  }

  bool parse(const std::string& member, zvarpath* path) {
    const std::string full = root_ + member;
    return parsevarnametext(full.c_str(), path);
  }
  bool defrecord(const std::string& member) {
    zvarpath path{};
    if (!parse(member, &path)) return false;
    definevariable(doc_, &path);
    return msgok();
  }
  bool setreal(const std::string& member, float value) {
    zvarpath path{};
    if (!parse(member, &path)) return false;
    setrealvar(doc_, &path, 1, value);
    return msgok();
  }
  bool settext(const std::string& member, const std::string& text) {
    zvarpath path{};
    if (!parse(member, &path)) return false;
    settextvar(doc_, &path, 1, text.data(), static_cast<int>(text.size()));
    return msgok();
  }
  bool gettext(const std::string& member, std::string* text) {
    zvarpath path{};
    if (!parse(member, &path)) return false;
    if (path.kind != VARKIND_TEXT) {
      setmsg("UIVTYP");
      return false;
    }
    static char buffer[kVarTextSize + 1];
    int length = 0;
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc_, &path, 0, &node, &position, &index);
    if (msgok() && index == 0) reportundefvar(&path, path.count);
    if (!msgok()) return false;
    gettextvar(doc_, &path, buffer, &length);
    if (!msgok()) return false;
    text->assign(buffer, static_cast<size_t>(length));
    return true;
  }
  bool getreal(const std::string& member, float* value) {
    zvarpath path{};
    if (!parse(member, &path)) return false;
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc_, &path, 0, &node, &position, &index);
    if (msgok() && index == 0) reportundefvar(&path, path.count);
    if (!msgok()) return false;
    getrealvar(value, doc_, &path);
    return msgok();
  }

  // A number word: "UIDINV" for a byte of 128 or more, "UIDMIS" when empty.
  bool number(const std::string& word, float* value) {
    *value = 0.0f;
    if (word.empty()) {
      setmsg("UIDMIS");
      return false;
    }
    for (unsigned char c : word)
      if (c >= 128) {
        setmsg("UIDINV");
        return false;
      }
    if (word.size() > static_cast<size_t>(kTableLineMax)) {
      setmsg("UIDINV");
      return false;
    }
    // The parse runs in the command text: the statement's is kept, the
    // parse's code is not.
    char code[6];
    {
      zparsekeeper keep;
      parsemixednumbertext(word.c_str(), 1, static_cast<int>(word.size()), value);
      std::memcpy(code, gwork->messagecode, 6);
    }
    std::memcpy(gwork->messagecode, code, 6);
    return msgok();
  }
  static std::string word(const zline& l, size_t n) { return n <= l.words.size() ? l.words[n - 1] : ""; }
  static std::string menu(int n) { return "R" + std::to_string(n) + "."; }

  // A header matches the menu's title character by character over the
  // header word's length, from the title's first non-blank; a blank of the
  // title matches any character.
  static bool titlematches(const std::string& title, const std::string& word) {
    size_t t = title.find_first_not_of(' ');
    if (t == std::string::npos) t = title.size();
    for (size_t i = 0; i < word.size(); ++i, ++t) {
      if (t >= title.size()) return false;
      if (title[t] != ' ' && title[t] != word[i]) return false;
    }
    return true;
  }

  void readmenu(int n) {
    zline line;
    for (;;) {
      if (!nextwords(&line)) {
        tableexit("Unexpected eof looking for menu header " + std::to_string(n));
        return;
      }
      const std::string& first = line.words[0];
      if (first.size() == 5 && startswith(first, "Menu")) break;
    }
    const std::string header = word(line, 2);
    if (!titlematches(titles_[static_cast<size_t>(n) - 1], header)) {
      faulty_ = true;
      bool known = false;
      for (const std::string& t : titles_) known = known || titlematches(t, header);
      if (!known) {
        tableexit("End of file looking for menu " + std::to_string(n));
        return;
      }
    }
    int entries = 0;
    for (;;) {
      if (!nextwords(&line)) {
        tableexit("Unexpected eof reading menu entries " + std::to_string(n));
        return;
      }
      if (startswith(line.words[0], "-----")) break;
      ++entries;
      readentry(n, entries, line);
      if (!msgok() || !roomleft()) return;
    }
    setreal(menu(n) + "NUMREC", static_cast<float>(entries));
  }

  void readentry(int n, int e, const zline& line) {
    const std::string entry = menu(n) + "N" + std::to_string(e) + ".";
    if (!defrecord(entry) || !settext(entry + "DES$", withblanks(word(line, 2))) ||
        !settext(entry + "HLP$", withblanks(word(line, 3))))
      return;
    const std::string key = line.words[0];
    if (key[0] == '^') {
      titles_.push_back(withblanks(word(line, 2)));
      const int b = static_cast<int>(titles_.size());
      if (!setreal(entry + "NXT", static_cast<float>(b)) || !settext(entry + "TER$", "^")) return;
      const std::string sub = menu(b);
      if (!defrecord(sub) || !setreal(sub + "PREV", static_cast<float>(n)) || !setreal(sub + "jmpflg", 0))
        return;
      settext(sub + "TITLE$", titles_.back());
      return;
    }
    if (!setreal(entry + "NXT", -1) || !settext(entry + "TER$", withblanks(key))) return;
    readdata(entry + "ZDATA.", entry + "DEF.");
  }

  // The data lines of an entry up to a line whose first word begins with
  // "-"; the end of the text ends the block as such a line would.
  void readdata(const std::string& data, const std::string& def) {
    if (!defrecord(data) || !setreal(data + "NDAT", 0)) return;
    int count = 0;
    zline line;
    while (next(&line)) {
      if (!line.words.empty() && startswith(line.words[0], "-")) break;
      if (!line.words.empty() && startswith(line.words[0], "Def")) {
        if (!setreal(data + "NDAT", static_cast<float>(count))) return;
        readdefinitions(def);
      } else {
        ++count;
        settext(data + "REC" + std::to_string(count) + "$", line.text);
      }
      if (!msgok() || !roomleft()) return;
    }
    float least = 0.0f;
    if (!getreal("NXDATA", &least)) return;
    for (int k = count + 1; k <= static_cast<int>(least) && msgok(); ++k)
      settext(data + "REC" + std::to_string(k) + "$", "");
    if (msgok()) setreal(data + "NDAT", static_cast<float>(count));
  }

  void readdefinitions(const std::string& def) {
    if (!defrecord(def) || !setreal(def + "NDEFS", 0)) return;
    int count = 0;
    zline line;
    for (;;) {
      if (!nextwords(&line)) {
        tableexit("");
        return;
      }
      if (startswith(line.words[0], "-")) break;
      ++count;
      const std::string d = def + "D" + std::to_string(count) + ".";
      const std::string format = word(line, 2);
      if (!defrecord(d) || !settext(d + "NAME$", withblanks(line.words[0])) || !settext(d + "FORM$", format))
        return;
      const char letter = format.empty() ? ' ' : format[0];
      float value = 0.0f;
      if (letter == 'C' || letter == 'R') {
        if (!number(word(line, 3), &value) || !setreal(d + "VALUE", value)) return;
      } else if (std::strchr("IMNWXYZ", letter) != nullptr && letter != '\0') {
        // A bound that begins with "-" stands for none.
        float low = -9999999.0f, high = 9999999.0f;
        const std::string lo = word(line, 3), hi = word(line, 4);
        if (!startswith(lo, "-") && !number(lo, &low)) return;
        if (!startswith(hi, "-") && !number(hi, &high)) return;
        if (!number(word(line, 5), &value)) return;
        if (!setreal(d + "MIN", low) || !setreal(d + "MAX", high) || !setreal(d + "VALUE", value)) return;
      } else {
        if (!settext(d + "FILE$", word(line, 3))) return;
      }
      if (!roomleft()) return;
    }
    setreal(def + "NDEFS", static_cast<float>(count));
  }

  zdoc_tag* doc_;
  const ztablelines& lines_;
  std::string root_;
  std::vector<std::string> titles_;
  bool faulty_ = false;
};

}  // namespace

void readmenutable(zdoc_tag* doc, const zvarpath& record, const ztablelines& lines) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (record.kind != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return;
  }
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, &record, 0, &node, &position, &index);
  if (msgok() && index == 0) reportundefvar(&record, record.count);
  if (!msgok()) return;
  ztablereader reader(doc, record, lines);
  reader.run();
}

void cmdreadtable() {
  zwork_tag* w = gwork;
  const zparsedcmd& pc = w->parsedcmd;
  if (pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  const zvarpath record = pc.varnames[0];
  // Channel 0: the text command file being run; the table lines follow the
  // statement's line and are counted as lines of the file.
  zioslot* slot = nullptr;
  const int level = w->execlevel;
  const uint8_t filecode = level >= 0 && level < kExecLevels ? w->execlevels[level].filecode : 0;
  const zfilecode* f = filecodeentry(filecode);
  if (f != nullptr && f->type == kFileText) {
    usefilecode(filecode);
    slot = msgok() ? currentioslot() : nullptr;
  }
  clearmsg();
  // The rest of a line longer than 132 characters comes as the next line;
  // it is still the same line of the file.
  bool continued = false;
  const ztablelines lines = [slot, &continued](std::string* line) {
    if (slot == nullptr || slot->channel == nullptr || channeleof(slot->channel)) return false;
    char text[kChannelLineMax + 2];
    int16_t length = 0;
    readchannelline(slot->channel, text, &length);
    const int32_t state = channelstate(slot->channel);
    if (state != kChanOk && state != kChanOverflow) return false;
    if (!continued) ++slot->linecounter;
    continued = state == kChanOverflow;
    line->assign(text, static_cast<size_t>(length > 0 ? length : 0));
    return true;
  };
  readmenutable(getcurdoc(), record, lines);
}
