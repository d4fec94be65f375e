#include "core/model/typefilter.h"

#include <cstring>
#include <memory>

#include "core/func/handlers.h"
#include "core/graphics/printitems.h"
#include "core/lang/classsets.h"
#include "core/lang/compilecmd.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

// What compiling a statement changes of the reader and the interpreter.
struct zreaderstate {
  char cmdtext[kCmdTextSize + 1];
  int16_t cmdtextlen, stmtlen, wordstart, wordend, wordlen, restpos, nextpos, stmtstart, scanpos;
  int16_t errorcolumn;
  int32_t curopcode;
  int32_t cmdcode;

  void save() {
    const zwork_tag* w = gwork;
    std::memcpy(cmdtext, w->cmdtext, sizeof cmdtext);
    cmdtextlen = w->cmdtextlen;
    stmtlen = w->stmtlen;
    wordstart = w->wordstart;
    wordend = w->wordend;
    wordlen = w->wordlen;
    restpos = w->restpos;
    nextpos = w->nextpos;
    stmtstart = w->stmtstart;
    scanpos = w->scanpos;
    errorcolumn = w->errorcolumn;
    curopcode = w->curopcode;
    cmdcode = w->parsedcmd.cmdcode;
  }
  void restore() const {
    zwork_tag* w = gwork;
    std::memcpy(w->cmdtext, cmdtext, sizeof cmdtext);
    w->cmdtextlen = cmdtextlen;
    w->stmtlen = stmtlen;
    w->wordstart = wordstart;
    w->wordend = wordend;
    w->wordlen = wordlen;
    w->restpos = restpos;
    w->nextpos = nextpos;
    w->stmtstart = stmtstart;
    w->scanpos = scanpos;
    w->errorcolumn = errorcolumn;
    w->curopcode = curopcode;
    w->parsedcmd.cmdcode = cmdcode;
  }
};

void loadtext(const char* text, int length) {
  zwork_tag* w = gwork;
  std::memcpy(w->cmdtext, text, static_cast<size_t>(length));
  w->cmdtext[length] = '\0';
  w->cmdtextlen = static_cast<int16_t>(length);
}

// The words that build a filter. Several are also verbs (STRAIGHT, ITE for
// ITEms, TEXT, DIM, LEN ...), and the filter's own written text begins with
// them: such a text is selection keywords, not that command.
constexpr int kFilterKeywords[] = {
    KEY_LINES,    KEY_ARC,       KEY_STRAIGHT,  KEY_BEZIERS,   KEY_CONSTRUCT, KEY_TEXTS,    KEY_DIMENSION,
    KEY_ARROW,    KEY_IMAGES,    KEY_MASK,      KEY_GRAPHICS,  KEY_NOGRAPHICS, KEY_FILL,    KEY_STROKE,
    KEY_ITEMS,    KEY_TYPES,     KEY_SUBTYPES,  KEY_GENTYPES,  KEY_FONTTYPE,  KEY_LINTYPE,  KEY_LINPOI,
    KEY_SWIDTHS,  KEY_BRINUM,    KEY_BRIWIDTH,  KEY_NICKWIDTH, KEY_LINLEN,    KEY_LINROT,   KEY_TEXSIZE,
    KEY_TEXROT,   KEY_SIZES,     KEY_ORIENTS,   KEY_SLANTS,    KEY_LENGTHS,   KEY_RADIUSS,  KEY_POINTAGES,
    KEY_SLOTWIDTH, KEY_BRIDGES,  KEY_CORNERS,   KEY_WIDTHS,    KEY_VALUES,    KEY_CLASSES,  KEY_FLAT,
    KEY_ROTARY,   KEY_WINDOW,    KEY_LAYERS,    KEY_LEVEL,     KEY_SNAMES,    KEY_INCLUDE,
};

bool startswithfilterword() {
  const zwork_tag* w = gwork;
  if (w->wordlen <= 0) return false;
  int keyword = kNoKeyword;
  findkeywordat(w->wordstart, w->wordstart + w->wordlen - 1, &keyword);
  if (keyword == kNoKeyword || keywordallowed(keyword, verbclasssets[VERB_DUPLICATE]) == 0) return false;
  for (int k : kFilterKeywords) {
    if (k == keyword) return true;
  }
  return false;
}

}  // namespace

bool parsetypefilter(zdoc_tag* doc, const char* text, zseldata* filter) {
  iinitseldata_impl(filter);
  zwork_tag* w = gwork;
  auto saved = std::make_unique<zreaderstate>();
  saved->save();
  const zseldata savedfilter = commandfilter;

  const int n = static_cast<int>(std::strlen(text));
  bool ok = n + 4 <= kCmdTextSize - 1;
  if (!ok) setmsg("UITBUF");
  if (ok) {
    // A text that begins with a command word (other than a filter word) is
    // taken as it is.
    loadtext(text, n);
    clearcmdstate();
    nextword();
    lookupverb();
    if (!msgok() || w->wordlen == 0 || w->parsedcmd.cmdcode >= kImpliedDrawVerb || startswithfilterword()) {
      clearmsg();
      char line[kCmdTextSize];
      std::memcpy(line, "DUP ", 4);
      std::memcpy(line + 4, text, static_cast<size_t>(n));
      loadtext(line, n + 4);
      nextword();
      lookupverb();
    }
  }
  if (ok && msgok()) {
    const int16_t level = w->execlevel;
    uint8_t done = 0;
    compilecmd(kStmtCommand, 0, &done);
    // A selection over list variables would run through a level of its own:
    // no filter comes of it here.
    if (w->execlevel > level) {
      for (int guard = 0; guard < kExecLevels && w->execlevel > level; ++guard) {
        const int16_t before = w->execlevel;
        clearmsg();
        endexeclevel(0, 1, 0);
        if (w->execlevel >= before) w->execlevel = level;
      }
      setmsg("UIDINV");
    }
  }
  ok = ok && msgok();
  if (ok) {
    iinitseldata_impl(&commandfilter);
    cmdfilterkeys(doc);
    if (msgok()) icopyseldata_impl(&commandfilter, filter);
    idelseldata_impl(&commandfilter);
    ok = msgok();
  }
  commandfilter = savedfilter;
  clearcmdstate();
  saved->restore();
  return ok;
}

zsearch* startsearchbytypes(zdoc_tag* doc, const char* typetext) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", typetext);
  zitemtree* start = doc->rootsection;
  if (doc->docmode == 3 || doc->docmode == 6) {
    zitemtree* paths = findsection(doc, doc->rootsection, "RULEPATH");
    if (paths != nullptr && !treenodeempty(paths)) start = paths;
  }
  zenviron env;
  initenviron(doc, start, &env);
  static const ztransform_tag identity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &identity, 1, &s);
  idelseldata_impl(&filter);
  if (s != nullptr && start == doc->rootsection && doc->docmode != 3 && doc->docmode != 6 &&
      doc->curprintitem > 0) {
    int count = 0;
    getprintitemoverlay(doc, doc->curprintitem, &s->overlay, &count);
    s->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    s->overlayactive = count > 0 ? 1 : 0;
    if (!msgok()) endsearch(&s);
  }
  return s;
}
