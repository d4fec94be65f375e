// Clean-up of document-plot references in a command log. Document-plot
// layers are rebuilt from the design rather than replayed, so commands that
// name their items or sections must not act on them when the log is scanned.
#include "core/ws/cmdlogclean.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/func/numparse.h"
#include "core/func/textutil.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr size_t kCleanTextSize = 4096;
constexpr float kItemListLow = 0.009f;
constexpr float kItemListHigh = 300.002f;

bool isblankchar(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }
bool isdocplotclass(int16_t c) { return c == kDocPlotClassA || c == kDocPlotClassB; }

std::string entrytext(const zundocmd* rec) {
  std::string out(static_cast<size_t>(longstrlen(rec->text)), '\0');
  if (!out.empty()) {
    int16_t n = 0;
    igettextstr_impl(rec->text, out.data(), &n);
    out.resize(static_cast<size_t>(n));
  }
  return out;
}

std::string uppercopy(const std::string& text) {
  std::string upper = text;
  uppercasetext(upper.data());
  return upper;
}

void replaceentrytext(zundocmd* rec, const std::string& text) {
  freelongstr(&rec->text);
  makeorderedlongstr(text.data(), static_cast<int>(text.size()), &rec->text);
}

// Puts a text into the command buffer for the lexer and the number parser.
void setcmdbuffer(const std::string& text) {
  const size_t n = text.size() < static_cast<size_t>(kCmdTextSize) ? text.size() : kCmdTextSize;
  std::memcpy(gwork->cmdtext, text.data(), n);
  gwork->cmdtext[n] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(n);
}

// The top-level section (a child of the root) holding node; null for the
// root itself or a detached node.
zitemtree* toplayer(zitemtree* node) {
  while (node != nullptr && node->header != nullptr) {
    zitemtree* parent = node->header->parentnode;
    if (parent == nullptr) return nullptr;
    if (parent->header == nullptr || parent->header->parentnode == nullptr) return node;
    node = parent;
  }
  return nullptr;
}

// Deletes separators of text[first, end): one is dropped when a blank
// follows it or when it stands first or last in the list. Returns the new
// end.
size_t squeezelist(std::string* text, size_t first, size_t end, bool commas) {
  size_t i = first;
  while (i < end && i < text->size()) {
    const char c = (*text)[i];
    const bool separator = isblankchar(c) || (commas && c == ',');
    const bool blanknext = i + 1 < text->size() && isblankchar((*text)[i + 1]);
    if (separator && (blanknext || i == first || i + 1 == end)) {
      text->erase(i, 1);
      --end;
    } else {
      ++i;
    }
  }
  return end;
}

// The reference that starts at text[start]: up to the first ":" or ","
// after its first character (a closing bracket or a blank also ends it).
bool firstrefisdocplot(const std::string& text, size_t start) {
  size_t end = start;
  while (end < text.size()) {
    const char c = text[end];
    if (end > start && (c == ':' || c == ',')) break;
    if (c == ')' || isblankchar(c)) break;
    ++end;
  }
  return end > start && isdocplotref(text.data() + start, static_cast<int>(end - start));
}

int stripsectionrefsbycode(zundocmd* entry, int verb, const char* keyword, int* removed, int* retained) {
  std::string text = entrytext(entry);
  if (text.size() >= kCleanTextSize) return 0;
  const std::string upper = uppercopy(text);
  size_t kwpos = std::string::npos;
  size_t start = 0;
  if (keyword != nullptr) {
    kwpos = upper.find(keyword);
    if (kwpos == std::string::npos) return 0;
    start = kwpos + std::strlen(keyword) + 1;
  } else {
    while (start < upper.size() && isblankchar(upper[start])) ++start;
    while (start < upper.size() && !isblankchar(upper[start])) ++start;
    // Past the blank after the verb too, as after a keyword: the squeeze
    // must not join the verb to its first argument.
    if (start < upper.size()) ++start;
  }
  int protect = 0;
  if (verb == VERB_INTERSECT) {
    const size_t keep = upper.find("KEEP");
    if (keep != std::string::npos && keep + 5 < upper.size() &&
        std::sscanf(upper.c_str() + keep + 5, "%d", &protect) != 1)
      protect = 0;
  }
  int nremoved = 0;
  int nretained = 0;
  size_t pos = start;
  size_t listend = start;
  for (int number = 1; pos < upper.size(); ++number) {
    while (pos < upper.size() && isblankchar(upper[pos])) ++pos;
    if (pos >= upper.size()) break;
    const char first = upper[pos];
    if (first != '(' && first != '.' && !isdigitchar(first)) break;
    size_t end = pos;
    while (end < upper.size() && !isblankchar(upper[end])) ++end;
    const bool lookedat = protect == 0 || ((number == 1 || number == 2) && number != protect);
    if (lookedat) {
      const size_t bracket = upper.find('(', pos);
      bool plot = false;
      if (bracket != std::string::npos && bracket < end) {
        size_t stop = bracket + 1;
        while (stop < end && upper[stop] != ',' && upper[stop] != ')') ++stop;
        plot = stop > bracket + 1 &&
               isdocplotref(upper.data() + bracket + 1, static_cast<int>(stop - bracket - 1));
      }
      if (plot) {
        ++nremoved;
        for (size_t i = pos; i < end; ++i) text[i] = ' ';
      } else {
        ++nretained;
      }
    }
    listend = end;
    pos = end;
  }
  if (nremoved > 0) {
    size_t from = start;
    if (keyword != nullptr && nretained == 0) {
      for (size_t i = kwpos; i < kwpos + std::strlen(keyword); ++i) text[i] = ' ';
      from = kwpos;
    }
    squeezelist(&text, from, listend, false);
    replaceentrytext(entry, text);
  }
  *removed += nremoved;
  *retained += nretained;
  return nretained;
}

bool isgeneralverb(int verb) {
  switch (verb) {
    case VERB_ADJUST: case VERB_ADJUSTARC: case VERB_ADJUSTBEZ: case VERB_AREA: case VERB_BRIDGE:
    case VERB_CHANGE: case VERB_CHOP: case VERB_COLOR: case VERB_COPYC: case VERB_COPYD:
    case VERB_DELETE: case VERB_DIMENSION: case VERB_DL: case VERB_HOLES: case VERB_HOOK:
    case VERB_INTERSECT: case VERB_KERF: case VERB_LENGTH: case VERB_LOOPADD: case VERB_LOOPHATCH:
    case VERB_LOOPSUB: case VERB_LOOPWIN: case VERB_MATE: case VERB_MOVELASSO: case VERB_NICK:
    case VERB_PARAGRAPH: case VERB_REBRIDGE: case VERB_REPLACE: case VERB_SIZE: case VERB_SMOOTH:
    case VERB_SPLIT: case VERB_STRAIGHT: case VERB_STROKE: case VERB_TRANSFORM: case VERB_TRIMP:
    case VERB_UNGROUP: case VERB_UNGROUPALL: case VERB_UNGROUPM:
      return true;
    default:
      return false;
  }
}

// Whether the command must go: it names a document-plot layer and nothing
// else is left for it to act on. The text may be rewritten.
bool cleancommand(zdoc_tag* doc, zundocmd* rec) {
  const std::string upper = uppercopy(entrytext(rec));
  setcmdbuffer(upper);
  const size_t ref = upper.find("ITEMREF (");
  if (ref != std::string::npos) return firstrefisdocplot(upper, ref + 9);
  nextword();
  lookupverb();
  const int verb = msgok() ? gwork->parsedcmd.cmdcode : kNoCommand;
  clearmsg();
  int removed = 0;
  int retained = 0;
  if (verb == kDrawCommand) {
    // The drawing keywords take their item references in brackets.
    for (size_t at = upper.find('('); at != std::string::npos; at = upper.find('(', at + 1)) {
      if (firstrefisdocplot(upper, at + 1)) return true;
    }
    return false;
  }
  if (verb == VERB_MOVEPOINT) {
    stripitemlistrefs(doc, rec, "ITEM", &removed, &retained);
  } else if (verb == VERB_FOLLOW) {
    stripitemlistrefs(doc, rec, "ITE", &removed, &retained);
  } else if (isgeneralverb(verb)) {
    stripsectionrefsbycode(rec, verb, nullptr, &removed, &retained);
    if (verb == VERB_MOVELASSO) {
      stripsectionrefsbycode(rec, verb, "STARTPT", &removed, &retained);
      stripsectionrefsbycode(rec, verb, "ENDPT", &removed, &retained);
    }
  } else {
    return false;
  }
  return removed > 0 && retained == 0;
}

}  // namespace

zcmdbufkeep::zcmdbufkeep() {
  zwork_tag* w = gwork;
  const int len = w->cmdtextlen < 0 ? 0 : w->cmdtextlen;
  text_.assign(w->cmdtext, static_cast<size_t>(len));
  const int16_t fields[7] = {w->cmdtextlen, w->stmtlen, w->wordstart, w->wordend,
                             w->wordlen,    w->restpos, w->nextpos};
  std::memcpy(fields_, fields, sizeof fields_);
  cmdcode_ = w->parsedcmd.cmdcode;
  std::memcpy(message_, w->messagecode, sizeof message_);
}

zcmdbufkeep::~zcmdbufkeep() {
  zwork_tag* w = gwork;
  std::memcpy(w->cmdtext, text_.data(), text_.size());
  w->cmdtext[text_.size()] = '\0';
  w->cmdtextlen = fields_[0];
  w->stmtlen = fields_[1];
  w->wordstart = fields_[2];
  w->wordend = fields_[3];
  w->wordlen = fields_[4];
  w->restpos = fields_[5];
  w->nextpos = fields_[6];
  w->parsedcmd.cmdcode = cmdcode_;
  std::memcpy(w->messagecode, message_, sizeof message_);
}

bool isdocplotref(const char* text, int length) {
  zview_tag* view = getcurview();
  if (view == nullptr || text == nullptr || length <= 0) return false;
  zenviron result{};
  char code[8] = "      ";
  lookupsection(length, text, &view->workenv, &result, code);
  clearmsg();
  if (code[0] != ' ' || result.node == nullptr) return false;
  zitemtree* start = result.depth > 0 ? result.includes[1] : result.node;
  const zitemtree* top = toplayer(start);
  return top != nullptr && top->header != nullptr && isdocplotclass(top->header->classcode);
}

int stripitemlistrefs(zdoc_tag* doc, zundocmd* entry, const char* keyword, int* removed, int* retained) {
  if (doc == nullptr || entry == nullptr || keyword == nullptr) return 0;
  std::string text = entrytext(entry);
  if (text.size() >= kCleanTextSize) return 0;
  const std::string upper = uppercopy(text);
  const size_t kwpos = upper.find(keyword);
  if (kwpos == std::string::npos) return 0;
  const size_t start = kwpos + std::strlen(keyword) + 1;
  setcmdbuffer(upper);
  int nremoved = 0;
  int nretained = 0;
  size_t pos = start;
  size_t listend = start;
  size_t firsttoken = std::string::npos;
  while (pos < upper.size()) {
    while (pos < upper.size() && (isblankchar(upper[pos]) || upper[pos] == ',')) ++pos;
    if (pos >= upper.size() || !isdigitchar(upper[pos])) break;
    if (firsttoken == std::string::npos) firsttoken = pos;
    size_t end = pos;
    while (end < upper.size() && !isblankchar(upper[end]) && upper[end] != ',') ++end;
    float value = 0.0f;
    parsereal(static_cast<int>(pos) + 1, static_cast<int>(end), &value);
    const bool parsed = msgok();
    clearmsg();
    bool plot = false;
    if (parsed && value >= kItemListLow && value <= kItemListHigh) {
      const int number = static_cast<int>(value * 100.0f + 0.1f);
      zitemtree* node = nullptr;
      finditembynum(doc->rootsection, number, &node);
      plot = node != nullptr && node->header != nullptr && isdocplotclass(node->header->classcode);
    }
    if (plot) {
      ++nremoved;
      for (size_t i = pos; i < end; ++i) text[i] = ' ';
    } else {
      ++nretained;
    }
    listend = end;
    pos = end;
  }
  if (nremoved > 0) {
    // From the first number on: a keyword found inside a longer word ("ITE"
    // in "ITEM") leaves the list start on the word's blank, which must stay.
    squeezelist(&text, firsttoken, listend, true);
    replaceentrytext(entry, text);
  }
  *removed += nremoved;
  *retained += nretained;
  return nretained;
}

int stripsectionrefs(zundocmd* entry, const char* keyword, int* removed, int* retained) {
  if (entry == nullptr) return 0;
  return stripsectionrefsbycode(entry, entry->code, keyword, removed, retained);
}

namespace {

// A log larger than the cache is read from memory, and its records link to
// one another: each is asked for while an earlier one is being parsed. A
// step's records three steps on, their first commands two on and those
// commands' texts one on are on their way while this step is cleaned; the
// records that the earlier calls asked for are the ones read here.
void readahead(const zundostep* step) {
  const zundostep* s1 = step->next;
  if (s1 == nullptr) return;
  if (s1->commands != nullptr) readaheadlongstr(s1->commands->text);
  const zundostep* s2 = s1->next;
  if (s2 == nullptr) return;
  __builtin_prefetch(s2->next);
  __builtin_prefetch(s2->commands);
}

// How far the runner through a step of many commands keeps ahead.
constexpr int kRunAhead = 4;

// The same within a step of many commands: the record two on, the text of
// the next.
void readahead(const zundocmd* rec) {
  const zundocmd* c1 = rec->next;
  if (c1 == nullptr) return;
  readaheadlongstr(c1->text);
  __builtin_prefetch(c1->next);
}

}  // namespace

void ifixdocplotresize_impl(zdoc_tag* doc, std::vector<zundostep*>* kept, std::vector<zundocmd*>* oldest) {
  if (kept != nullptr) kept->clear();
  if (oldest != nullptr) oldest->clear();
  if (doc == nullptr) return;
  const zcmdbufkeep keep;
  zundoinfo* info = &doc->undo;
  zundostep** steplink = &info->undolist;
  while (*steplink != nullptr) {
    zundostep* step = *steplink;
    zundocmd** link = &step->commands;
    bool deleted = false;
    // This step's commands follow those of the newer steps until the step
    // proves to hold some; then only they are kept.
    const size_t from = oldest != nullptr ? oldest->size() : 0;
    readahead(step);
    // In a step of many commands the records can only be found one after
    // the other: a runner kRunAhead records on asks for each record and its
    // text, so that only the runner waits for memory, not the clean-up.
    // Records are freed only behind it.
    const zundocmd* runner = step->commands;
    for (int i = 0; i < kRunAhead && runner != nullptr; ++i) runner = runner->next;
    while (*link != nullptr) {
      zundocmd* rec = *link;
      if (runner != nullptr) {
        readaheadlongstr(runner->text);
        __builtin_prefetch(runner->next);
        runner = runner->next;
      }
      readahead(rec);
      if (rec->kind == 0 && rec->text != nullptr && cleancommand(doc, rec)) {
        *link = rec->next;
        rec->next = nullptr;
        freeundocmd(rec);
        deleted = true;
      } else {
        if (oldest != nullptr) oldest->push_back(rec);
        link = &rec->next;
      }
    }
    if (oldest != nullptr && step->commands != nullptr && from > 0)
      oldest->erase(oldest->begin(), oldest->begin() + static_cast<std::ptrdiff_t>(from));
    // A step that was empty already (one just begun) is not the clean-up's.
    if (step->commands != nullptr || !deleted) {
      if (kept != nullptr) kept->push_back(step);
      steplink = &step->next;
      continue;
    }
    // The step count stays: it numbers the steps begun, not those kept.
    if (steplink == &info->undolist) info->stepopen = 0;
    if (info->resizemark == step) info->resizemark = nullptr;
    *steplink = step->next;
    step->next = nullptr;
    freeundostep(step);
  }
}

