#include "core/lang/dictionaries.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"
#include "core/style/fontencoding.h"
#include "korvid/channels.h"

zdictstate gdictionary = [] {
  zdictstate s{};
  s.language = 1;
  return s;
}();

namespace {

zphrase* gfreephrases = nullptr;

zphrase* newphrasenode() {
  zphrase* p = gfreephrases;
  if (p == nullptr) return new zphrase{};
  gfreephrases = p->next;
  // The texts are empty already; the rest starts again.
  p->number = 0;
  p->uses = 0;
  p->otherlist = 0;
  p->shared = 0;
  for (uint8_t& h : p->has) h = 0;
  p->hash = 0;
  p->next = nullptr;
  p->nextinbucket = nullptr;
  p->nextsame = nullptr;
  return p;
}

// A released node keeps the room of its texts for the next entry.
void releasephrase(zphrase* p) {
  p->phrase.clear();
  p->filename.clear();
  p->base.clear();
  for (std::string& t : p->translations) t.clear();
  p->next = gfreephrases;
  gfreephrases = p;
}

// Frees the nodes of a list outright (a dictionary going away).
void deletelist(zphrase** head) {
  zphrase* p = *head;
  while (p != nullptr) {
    zphrase* next = p->next;
    delete p;
    p = next;
  }
  *head = nullptr;
}

void releaselist(zphrase** head) {
  zphrase* p = *head;
  while (p != nullptr) {
    zphrase* next = p->next;
    releasephrase(p);
    p = next;
  }
  *head = nullptr;
}

void freephrasepool() {
  while (gfreephrases != nullptr) {
    zphrase* next = gfreephrases->next;
    delete gfreephrases;
    gfreephrases = next;
  }
}

bool samephrase(const zphrase* p, int hash, const std::string& phrase) {
  return p->hash == hash && p->phrase == phrase;
}

// The part of a path after its last "]", "=", "*", "\", "/" or ":".
std::string basenameof(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == ']' || c == '=' || c == '*' || c == '\\' || c == '/' || c == ':') start = i + 1;
  }
  return path.substr(start);
}

bool istextfile(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string end = name.substr(name.size() - 4);
  return (end[0] == '.') && (end[1] == 'T' || end[1] == 't') && (end[2] == 'X' || end[2] == 'x') &&
         (end[3] == 'T' || end[3] == 't');
}

void addtobucket(zdictionary* dict, zphrase* node) {
  node->nextinbucket = nullptr;
  const int h = node->hash;
  if (dict->bucketlast[h] != nullptr) dict->bucketlast[h]->nextinbucket = node;
  else dict->buckets[h] = node;
  dict->bucketlast[h] = node;
}

void adddictnode(zdictionary* dict, zphrase* node) {
  node->next = nullptr;
  node->nextsame = nullptr;
  if (dict->last != nullptr) dict->last->next = node;
  else dict->first = node;
  dict->last = node;
  addtobucket(dict, node);
  auto head = dict->heads.find(std::string_view(node->phrase));
  if (head == dict->heads.end()) {
    dict->heads.emplace(std::string_view(node->phrase), node);
    return;
  }
  zphrase* last = head->second;
  while (last->nextsame != nullptr) last = last->nextsame;
  last->nextsame = node;
}

// Links node into dict's list after the node after, an entry of the same
// phrase (bucket at its end).
void insertdictnode(zdictionary* dict, zphrase* after, zphrase* node) {
  node->next = after->next;
  after->next = node;
  if (dict->last == after) dict->last = node;
  node->nextsame = after->nextsame;
  after->nextsame = node;
  addtobucket(dict, node);
}

// One line of a dictionary: without trailing blanks, a final "<" taken off
// (it stands for a text that ends in a blank), mapped from the ANSI code
// page for ".TXT" files. False at the end or on a failure (code set).
bool readdictline(zdevice* chan, bool textfile, std::string* line) {
  line->clear();
  if (channeleof(chan)) return false;
  char text[kChannelLineMax + 2];
  int16_t len = 0;
  readchannelline(chan, text, &len);
  const int32_t state = channelstate(chan);
  if (state == kChanOverflow) {
    setmsg("UITBUF");
    return false;
  }
  if (state != kChanOk) {
    setmsg(channelcode(chan));
    if (msgok()) setmsg("UIFACC");
    return false;
  }
  if (len < 0) len = 0;
  while (len > 0 && text[len - 1] == ' ') --len;
  if (len > 0 && text[len - 1] == '<') --len;
  if (textfile) iMapFontEncoding2_impl(text, len, text);
  line->assign(text, static_cast<size_t>(len));
  return true;
}

bool isheader(const std::string& line) { return line.size() > 6 && line.compare(0, 5, "--- (") == 0; }

// The next word of a header from *pos: blanks, "(", ")", "," and "-" are
// passed over; a word ends at a blank, "(", ")" or ",".
std::string nextdictword(const std::string& line, size_t* pos) {
  size_t p = *pos;
  while (p < line.size() && (line[p] == ' ' || line[p] == '(' || line[p] == ')' || line[p] == ',' || line[p] == '-'))
    ++p;
  const size_t s = p;
  while (p < line.size() && line[p] != ' ' && line[p] != '(' && line[p] != ')' && line[p] != ',') ++p;
  *pos = p;
  return line.substr(s, p - s);
}

// The file name and number of a header ("UIFLNG", "UIDVAL", "UIDINV").
bool parsedictheader(const std::string& line, std::string* filename, int* number) {
  size_t pos = 0;
  *filename = nextdictword(line, &pos);
  // Command file names are C strings wherever they are looked up: a name
  // holding a zero byte ends there, or its phrases could never be found again.
  const size_t zero = filename->find('\0');
  if (zero != std::string::npos) filename->resize(zero);
  if (filename->size() > static_cast<size_t>(kDictNameSize)) {
    setmsg("UIFLNG");
    return false;
  }
  const std::string word = nextdictword(line, &pos);
  if (word.empty()) {
    setmsg("UIDVAL");
    return false;
  }
  // An unsigned number: a character other than a digit is "UIDINV".
  int64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') {
      setmsg("UIDINV");
      return false;
    }
    if (value <= 32767) value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 32767) {
    setmsg("UIDVAL");
    return false;
  }
  *number = static_cast<int>(value);
  return true;
}

zphrase* firstwithphrase(const zdictionary* dict, int /*hash*/, const std::string& phrase) {
  if (dict == nullptr) return nullptr;
  const auto head = dict->heads.find(std::string_view(phrase));
  return head != dict->heads.end() ? head->second : nullptr;
}

// The first entry of the phrase for the command file of that base name.
zphrase* findinbucket(const zdictionary* dict, int hash, const std::string& phrase, const std::string& base) {
  for (zphrase* p = firstwithphrase(dict, hash, phrase); p != nullptr; p = p->nextsame)
    if (p->base == base) return p;
  return nullptr;
}

void setfilename(zphrase* p, const std::string& name) {
  p->filename = name;
  p->base = basenameof(name);
}

void dictionaryerror(int lineno, const std::string& line) {
  char head[48];
  std::snprintf(head, sizeof head, "Dictionary error line %d: ", lineno);
  outtext(head);
  outbytes(line.data(), static_cast<int>(line.size()));
  newline();
}

bool openforreading(const std::string& name, zdevice** chan) {
  *chan = nullptr;
  newdevice(chan);
  if (*chan == nullptr) {
    setmsg("UFANEX");
    return false;
  }
  char code[7] = "      ";
  assignchannel(name.c_str(), 1, *chan, code);
  if (code[0] == ' ') openchannel(true, false, false, false, *chan, code);
  if (code[0] != ' ') {
    freedevice(chan);
    setmsg(code);
    return false;
  }
  return true;
}

bool openforwriting(const std::string& name, bool append, zdevice** chan) {
  *chan = nullptr;
  if (name.empty()) return false;
  newdevice(chan);
  if (*chan == nullptr) {
    setmsg("UFANEX");
    return false;
  }
  char code[7] = "      ";
  assignchannel(name.c_str(), 0, *chan, code);
  if (code[0] == ' ') openchannel(false, true, !append, append, *chan, code);
  if (code[0] != ' ') {
    freedevice(chan);
    setmsg(code);
    return false;
  }
  return true;
}

void closechan(zdevice** chan) {
  if (*chan == nullptr) return;
  char code[7] = "      ";
  closechannel(*chan, code);
  freedevice(chan);
  if (code[0] != ' ' && msgok()) setmsg(code);
}

// A text written for a dictionary: mapped for ".TXT" files, "<" after a
// final blank.
void writedictline(zdevice* chan, bool textfile, const std::string& text) {
  std::string out = text;
  if (textfile && !out.empty()) iMapFontEncoding_impl(out.data(), static_cast<int>(out.size()), out.data());
  if (!out.empty() && out.back() == ' ') out += '<';
  if (!out.empty()) writechannelbytes(chan, out.data(), static_cast<int>(out.size()));
  writechannelnewline(chan);
}

std::string makedictheader(const zphrase* p) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", p->number);
  // A header word ends at a blank, a bracket or a comma: a full name holding
  // one (a folder with a blank) would not read back, and the whole file with
  // it. The base name is what lookups compare; it stands in then.
  const bool readsback = p->filename.find_first_of(" (),") == std::string::npos;
  return "--- (" + (readsback ? p->filename : p->base) + "," + number + ")";
}

void writedictentry(zdevice* chan, bool textfile, const zphrase* p, int languages) {
  writedictline(chan, false, makedictheader(p));
  writedictline(chan, textfile, p->phrase);
  for (int i = 0; i < languages && i < kDictLanguages; ++i) writedictline(chan, textfile, p->translations[i]);
}

int currentlevel() {
  const int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kDictLevels ? kDictLevels : l);
}

}  // namespace

// ---------------------------------------------------------------- reading

int phrasehash(const char* text, int length) {
  int64_t sum = 0;
  for (int i = 0; i < length; ++i) sum += static_cast<int64_t>(6 * (i + 1) - 1) * static_cast<unsigned char>(text[i]);
  return static_cast<int>(sum % kDictBuckets) + 1;
}

zdictionary* newdictionary(const std::string& filename) {
  auto* d = new zdictionary{};
  d->filename = filename;
  d->languages = 1;
  return d;
}

void freedictionary(zdictionary** dict) {
  if (*dict == nullptr) return;
  deletelist(&(*dict)->first);
  delete *dict;
  *dict = nullptr;
}

void readdictfile(int listmode, int mergemode, zdictionary* dict) {
  zdictstate& g = gdictionary;
  if (dict == nullptr) return;
  if (g.verbose != 0) {
    outtext(listmode != 0 ? "Reading multiple translation list " : "Reading dictionary ");
    outtext(dict->filename.c_str());
    outline(" ...");
  }
  zdevice* chan = nullptr;
  if (!openforreading(dict->filename, &chan)) return;
  const bool textfile = istextfile(dict->filename);
  std::string line;
  int lineno = 0;
  if (listmode != 0) {
    while (msgok() && readdictline(chan, textfile, &line)) {
      ++lineno;
      zphrase* p = newphrasenode();
      p->otherlist = 1;
      p->phrase = line;
      p->hash = static_cast<int16_t>(phrasehash(line.data(), static_cast<int>(line.size())));
      adddictnode(dict, p);
    }
    closechan(&chan);
    return;
  }
  bool more = readdictline(chan, textfile, &line);
  if (more) ++lineno;
  bool first = true;
  const zphrase* previous = nullptr;
  while (more && msgok()) {
    const std::string header = line;
    const int headerline = lineno;
    std::string filename;
    int number = 0;
    if (!parsedictheader(header, &filename, &number)) break;
    std::string phrase;
    if (readdictline(chan, textfile, &phrase)) ++lineno;
    if (!msgok()) break;
    const int hash = phrasehash(phrase.data(), static_cast<int>(phrase.size()));
    // The translations, up to the next header or the end.
    static std::vector<std::string> translations;
    translations.clear();
    more = false;
    while (msgok() && readdictline(chan, textfile, &line)) {
      ++lineno;
      if (isheader(line)) {
        more = true;
        break;
      }
      translations.push_back(line);
    }
    if (!msgok()) break;
    const int count = static_cast<int>(translations.size());
    if (first) {
      dict->languages = static_cast<int16_t>(count < 1 ? 1 : (count > kDictLanguages ? kDictLanguages : count));
      first = false;
    }
    if (count >= kDictLanguages + 1 || (count != dict->languages && !(count == 0 && dict->languages == 1)))
      dictionaryerror(headerline, header);
    const bool known = mergemode != 0 && findinbucket(g.main, hash, phrase, basenameof(filename)) != nullptr;
    if (known) continue;
    zphrase* p = newphrasenode();
    setfilename(p, filename);
    p->number = static_cast<int16_t>(number);
    p->hash = static_cast<int16_t>(hash);
    p->phrase = phrase;
    p->shared = previous != nullptr && samephrase(previous, hash, phrase) ? 1 : 0;
    for (int i = 0; i < count && i < kDictLanguages; ++i) {
      // An empty line is a translation still missing.
      p->translations[i] = translations[static_cast<size_t>(i)];
      p->has[i] = p->translations[i].empty() ? 0 : 1;
    }
    adddictnode(dict, p);
    previous = p;
  }
  closechan(&chan);
}

void mergedictionary(zdictionary* other) {
  zdictstate& g = gdictionary;
  zdictionary* main = g.main;
  if (main == nullptr || other == nullptr || main == other) return;
  outline("Merging dictionaries ...");
  const int base = main->languages;
  main->languages = static_cast<int16_t>(base + other->languages);
  if (main->languages > kDictLanguages) {
    char text[64];
    std::snprintf(text, sizeof text, "Maximum number %d languages in dictionary exceeded", kDictLanguages);
    outline(text);
    main->languages = kDictLanguages;
  }
  zphrase* p = other->first;
  other->first = nullptr;
  other->last = nullptr;
  while (p != nullptr) {
    zphrase* next = p->next;
    zphrase* same = findinbucket(main, p->hash, p->phrase, p->base);
    if (same != nullptr) {
      for (int i = 0; i < other->languages && base + i < kDictLanguages; ++i) {
        same->translations[base + i] = p->translations[i];
        same->has[base + i] = p->has[i];
      }
      releasephrase(p);
    } else {
      for (int i = kDictLanguages - 1; i >= 0; --i) {
        const int from = i - base;
        if (from >= 0 && from < kDictLanguages) {
          p->translations[i] = p->translations[from];
          p->has[i] = p->has[from];
        } else {
          p->translations[i].clear();
          p->has[i] = 0;
        }
      }
      zphrase* after = firstwithphrase(main, p->hash, p->phrase);
      if (after != nullptr) {
        // After the last entry of that phrase.
        while (after->nextsame != nullptr) after = after->nextsame;
        insertdictnode(main, after, p);
      } else {
        adddictnode(main, p);
      }
    }
    p = next;
  }
  delete other;
  outline("Merge finished");
}

void readdictionaries(int add) {
  zdictstate& g = gdictionary;
  if (g.mainfile.empty()) return;
  if (add == 0) {
    std::vector<zdictionary*> languages;
    for (const std::string& name : g.languagefiles) {
      if (name.empty()) break;
      zdictionary* d = newdictionary(name);
      readdictfile(0, 0, d);
      if (!msgok()) {
        freedictionary(&d);
        break;
      }
      languages.push_back(d);
    }
    const bool failed = !msgok();
    freedictionary(&g.main);
    if (!languages.empty()) {
      g.main = languages[0];
      g.main->filename = g.mainfile;
      for (size_t i = 1; i < languages.size(); ++i) mergedictionary(languages[i]);
    } else if (failed) {
      // The first language file failed: its code is the answer, not an
      // empty dictionary that looks as if it had been read.
      g.main = newdictionary(g.mainfile);
    } else {
      g.main = newdictionary(g.mainfile);
      readdictfile(0, 0, g.main);
      clearmsg();  // a main file that cannot be read leaves it empty
    }
  } else {
    if (g.main == nullptr) g.main = newdictionary(g.mainfile);
    zdictionary* d = g.main;
    const std::string keep = d->filename;
    d->filename = g.mainfile;
    readdictfile(0, 1, d);
    d->filename = keep;
    clearmsg();
  }
  if (msgok() && !g.listfile.empty()) {
    freedictionary(&g.list);
    g.list = newdictionary(g.listfile);
    readdictfile(1, 0, g.list);
  }
  gwork->dictlanguages = g.main != nullptr ? g.main->languages : 0;
  if (g.verbose != 0) outline("Finished reading dictionaries");
}

// ---------------------------------------------------------------- writing

void writedictionaries() {
  zdictstate& g = gdictionary;
  if (g.main == nullptr || g.mainfile.empty()) return;
  const bool textfile = istextfile(g.mainfile);
  // The further outputs are opened first: opening the main file empties
  // it, and a further file that cannot be opened must not leave it so.
  zdevice* unused = nullptr;
  zdevice* other = nullptr;
  if (!g.unusedfile.empty() && !openforwriting(g.unusedfile, false, &unused)) return;
  if (!g.otherfile.empty() && !openforwriting(g.otherfile, false, &other)) {
    closechan(&unused);
    return;
  }
  zdevice* mainchan = nullptr;
  if (!openforwriting(g.mainfile, false, &mainchan)) {
    closechan(&other);
    closechan(&unused);
    return;
  }
  const int languages = g.main->languages;
  for (const zphrase* p = g.main->first; p != nullptr; p = p->next) {
    if (p->uses > 0 || g.writeusedonly == 0) {
      zdevice* to = p->otherlist != 0 && other != nullptr ? other : mainchan;
      writedictentry(to, textfile, p, languages);
    }
    if (p->uses == 0 && unused != nullptr) writedictentry(unused, textfile, p, languages);
  }
  closechan(&other);
  closechan(&unused);
  closechan(&mainchan);
  if (msgok() && !g.newfile.empty() && g.newphrases != nullptr) {
    zdevice* chan = nullptr;
    if (!openforwriting(g.newfile, true, &chan)) return;
    for (const zphrase* p = g.newphrases; p != nullptr; p = p->next)
      writedictentry(chan, istextfile(g.newfile), p, languages);
    closechan(&chan);
  }
}

// ---------------------------------------------------------------- lookups

bool lookupphrase(int search, int record, const char* levelfile, int number, zphrase** found,
                  std::string* phrase) {
  zdictstate& g = gdictionary;
  *found = nullptr;
  const std::string full = levelfile != nullptr ? levelfile : "";
  const std::string base = basenameof(full);
  const int hash = phrasehash(phrase->data(), static_cast<int>(phrase->size()));
  zphrase* hit = nullptr;
  if (search != 0) {
    hit = findinbucket(g.main, hash, *phrase, base);
    if (hit == nullptr && g.list != nullptr) {
      for (zphrase* p = g.list->buckets[hash]; p != nullptr && hit == nullptr; p = p->nextinbucket)
        if (samephrase(p, hash, *phrase) && (p->filename.empty() || p->base == base)) hit = p;
    }
  }
  if (hit != nullptr) {
    if (hit->uses == 0) {
      setfilename(hit, full);
      hit->number = static_cast<int16_t>(number);
    }
    if (hit->uses < 32767) ++hit->uses;
    const int l = g.language - 1;
    if (l >= 0 && l < kDictLanguages && hit->has[l] != 0) *phrase = hit->translations[l];
    *found = hit;
    return true;
  }
  if (record == 0) return false;
  zphrase* p = newphrasenode();
  setfilename(p, base);
  p->number = static_cast<int16_t>(number);
  p->uses = 1;
  p->otherlist = 1;
  p->hash = static_cast<int16_t>(hash);
  p->phrase = *phrase;
  zphrase* same = search != 0 ? firstwithphrase(g.main, hash, *phrase) : nullptr;
  if (search != 0 && g.main != nullptr) {
    if (same != nullptr) {
      p->shared = 1;
      insertdictnode(g.main, same, p);
    } else {
      adddictnode(g.main, p);
    }
  } else {
    // Appended, so that the new-phrases file lists them in the order met.
    if (g.newphraseslast != nullptr) g.newphraseslast->next = p;
    else g.newphrases = p;
    g.newphraseslast = p;
  }
  *found = p;
  return false;
}

int registerphrase(int level, const char* levelfile, const char* phrase, int length, zphrase** out) {
  zdictstate& g = gdictionary;
  const int hash = phrasehash(phrase, length);
  if (out != nullptr) *out = nullptr;
  if (level < 0 || level > kDictLevels) return hash;
  const std::string text(phrase, static_cast<size_t>(length));
  for (zphrase* p = g.levels[level]; p != nullptr; p = p->next)
    if (samephrase(p, hash, text)) {
      if (out != nullptr) *out = p;
      return hash;
    }
  zphrase* p = newphrasenode();
  setfilename(p, basenameof(levelfile != nullptr ? levelfile : ""));
  p->hash = static_cast<int16_t>(hash);
  p->phrase = text;
  // Appended, so that the list keeps the order in which phrases were met.
  zphrase** tail = &g.levels[level];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = p;
  if (out != nullptr) *out = p;
  return hash;
}

void translatetextvalue() {
  zdictstate& g = gdictionary;
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.textcount < 1) return;
  int length = 0;
  const char* text = cmdtextslot(pc.textcount, &length);
  if (text == nullptr || length <= 0) return;
  bool letter = false;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) return;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letter = true;
  }
  if (!letter) return;
  const int level = currentlevel();
  const char* file = gwork->execlevels[level].filename;
  zphrase* met = nullptr;
  const int hash = registerphrase(level, file, text, length, &met);
  if (g.translate == 0) return;
  std::string phrase(text, static_cast<size_t>(length));
  zphrase* found = nullptr;
  // The phrase's hash numbers an entry that the lookup uses first.
  if (!lookupphrase(1, 0, file, hash, &found, &phrase)) return;
  if (met != nullptr && found != nullptr) {
    met->translations[0] = found->translations[0];
    met->has[0] = found->has[0];
  }
  popcmdtext();
  pushcmdtext(phrase.data(), static_cast<int>(phrase.size()));
}

bool translatecompiledphrase(const char* text, int length, std::string* out) {
  zdictstate& g = gdictionary;
  if (g.translate == 0 || g.main == nullptr || text == nullptr || length <= 0) return false;
  std::string phrase(text, static_cast<size_t>(length));
  const char* file = gwork->execlevels[currentlevel()].filename;
  zphrase* found = nullptr;
  if (!lookupphrase(1, 0, file, phrasehash(text, length), &found, &phrase)) return false;
  *out = std::move(phrase);
  return true;
}

void listphrases(int level, const char* name, int namelength) {
  zdictstate& g = gdictionary;
  if (level > kDictLevels) level = kDictLevels;
  int l = level;
  while (l >= 0 && g.levels[l] == nullptr) --l;
  char head[300];
  if (namelength < 0) namelength = 0;
  if (namelength > kDictNameSize) namelength = kDictNameSize;
  if (l < 0) {
    std::snprintf(head, sizeof head, "No phrases for EXELEVEL %d %.*s", level, namelength, name);
    outline(head);
    return;
  }
  std::snprintf(head, sizeof head, "Phrases for EXELEVEL %d %.*s:", l, namelength, name);
  outline(head);
  for (const zphrase* p = g.levels[l]; p != nullptr; p = p->next) {
    outbytes(p->phrase.data(), static_cast<int>(p->phrase.size()));
    newline();
  }
}

void droplevelphrases(int level) {
  zdictstate& g = gdictionary;
  if (level < 0 || level > kDictLevels || g.levels[level] == nullptr) return;
  releaselist(&g.history[kDictHistory - 1]);
  for (int i = kDictHistory - 1; i > 0; --i) g.history[i] = g.history[i - 1];
  g.history[0] = g.levels[level];
  g.levels[level] = nullptr;
}

void resetdictionaries() {
  zdictstate& g = gdictionary;
  freedictionary(&g.main);
  freedictionary(&g.list);
  deletelist(&g.newphrases);
  for (zphrase*& l : g.levels) deletelist(&l);
  for (zphrase*& h : g.history) deletelist(&h);
  freephrasepool();
  g = zdictstate{};
  g.language = 1;
  if (gwork != nullptr) gwork->dictlanguages = 0;
}

void freedictionaries() { resetdictionaries(); }
