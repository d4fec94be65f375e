#include "core/lang/execloop.h"

#include <cstring>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/dispatch.h"
#include "core/lang/engineutil.h"
#include "core/lang/fastline.h"
#include "core/lang/errorreport.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/handlers.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/cmdeditor.h"
#include "korvid/handlers.h"
#include "platform/base/codepage.h"
#include "platform/base/windowhost.h"

zjournalstate gjournal{};

namespace {

bool pendingused() { return gwork->scanpos >= gwork->nextcmdlen; }

bool ismacrodelimiter(char c) {
  switch (c) {
    case ' ': case ';': case ',': case '=': case '>': case '<': case '+': case '-':
    case '*': case '/': case '\'': case '"': case '(': case ')': case ':':
      return true;
    default:
      return false;
  }
}

// Length of the character at 0-based index i of the command text.
int charat(int i) {
  const char* t = gwork->cmdtext;
  if (static_cast<unsigned char>(t[i]) < 0x80) return 1;  // no lead byte is ASCII
  int n = static_cast<int>(qb::charlen(t + i, t + gwork->cmdtextlen));
  return n > 0 ? n : 1;
}

void journalwrite(const char* text, size_t n) {
  if (n > 0) writechannelbytes(gjournal.channel, text, static_cast<int>(n));
}

}  // namespace

// ---------------------------------------------------------------- macros

zmacro* findmacro(const char* name, int length) {
  if (length < 1 || length > kMacroNameLen) return nullptr;
  char field[kMacroNameLen];
  std::memset(field, ' ', sizeof field);
  for (int i = 0; i < length; ++i) field[i] = qb::upperascii(name[i]);
  for (zmacro* m = gwork->macros; m != nullptr; m = m->next)
    if (std::memcmp(m->name, field, kMacroNameLen) == 0) return m;
  return nullptr;
}

void definemacro(const char* name, int length, const char* text, int textlength) {
  if (length < 1 || length > kMacroNameLen) {
    setmsg("UIDVAL");
    return;
  }
  zmacro* m = findmacro(name, length);
  if (m == nullptr) {
    m = new zmacro{};
    std::memset(m->name, ' ', sizeof m->name);
    for (int i = 0; i < length; ++i) m->name[i] = qb::upperascii(name[i]);
    zmacro** tail = &gwork->macros;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = m;
  }
  setlongstr(&m->text, text, textlength);
}

void freemacros() {
  zmacro* m = gwork->macros;
  while (m != nullptr) {
    zmacro* next = m->next;
    freelongstr(&m->text);
    delete m;
    m = next;
  }
  gwork->macros = nullptr;
}

void expandmacros() {
  zwork_tag* w = gwork;
  // With no macro defined no name can match: every statement passes here.
  if (w->macros == nullptr) return;
  int i = 0;  // 0-based index into the command text
  while (i + 3 <= w->cmdtextlen) {
    const char* t = w->cmdtext;
    bool starts = qb::upperascii(t[i]) == 'M' && qb::upperascii(t[i + 1]) == 'A' &&
                  qb::upperascii(t[i + 2]) == 'C' && (i == 0 || ismacrodelimiter(t[i - 1]));
    if (!starts) {
      i += charat(i);
      continue;
    }
    int namestart = i + 3;
    int e = namestart;
    while (e < w->cmdtextlen && !ismacrodelimiter(t[e])) e += charat(e);
    if (e > w->cmdtextlen) e = w->cmdtextlen;
    zmacro* m = findmacro(t + namestart, e - namestart);
    if (m == nullptr) {
      i = e > i ? e : i + 1;
      continue;
    }
    char text[kMaxLineLength + 1];
    int16_t tl = 0;
    if (longstrlen(m->text) > kMaxLineLength) break;
    igettextstr_impl(m->text, text, &tl);
    int removed = e - i;
    int newlen = w->cmdtextlen - removed + tl;
    if (newlen > kMaxLineLength) break;  // the line may not grow beyond its limit
    std::memmove(w->cmdtext + i + tl, w->cmdtext + e, static_cast<size_t>(w->cmdtextlen - e));
    std::memcpy(w->cmdtext + i, text, static_cast<size_t>(tl));
    w->cmdtextlen = static_cast<int16_t>(newlen);
    nextword();
    lookupverb();
    i += tl;
  }
}

// ---------------------------------------------------------------- journal

void resetjournalverbs() {
  std::memset(gjournal.verbset, 0, sizeof gjournal.verbset);
  static const int kQuiet[] = {VERB_FIXPLOT, VERB_JOURNAL, VERB_LIST, VERB_LV,   VERB_NOW,
                               VERB_PLOT,    VERB_PRINT,   VERB_REPLOT, VERB_ZOOM};
  addrangetoset(gjournal.verbset, 0, kImpliedDrawVerb);
  for (int v : kQuiet) removefromset(gjournal.verbset, v);
}

void capturejournaltext() {
  zwork_tag* w = gwork;
  int n = w->cmdtextlen;
  if (n < 0) n = 0;
  gjournal.pending.assign(w->cmdtext, static_cast<size_t>(n));
}

void echocommand() {
  zwork_tag* w = gwork;
  int code = w->parsedcmd.cmdcode;
  if (code < 0 || code > kImpliedDrawVerb || !inset(code, gjournal.verbset)) return;
  if (gjournal.channel == nullptr) return;
  std::string& p = gjournal.pending;
  size_t done = 0;
  while (p.size() - done >= kJournalLineBreak) {
    const char* s = p.data() + done;
    // Break after the last ';' of columns 55..78, else the last blank, else
    // the last ',', else at column 78.
    int brk = 0;
    for (char want : {';', ' ', ','}) {
      for (int col = 78; col >= 55 && brk == 0; --col)
        if (s[col - 1] == want) brk = col;
      if (brk != 0) break;
    }
    if (brk == 0) brk = 78;
    journalwrite(s, static_cast<size_t>(brk));
    writechannelchar(gjournal.channel, '&');
    writechannelnewline(gjournal.channel);
    done += static_cast<size_t>(brk);
  }
  journalwrite(p.data() + done, p.size() - done);
  if (w->scanpos < w->nextcmdlen) {
    // More statements of the same text follow: they share the line.
    writechannelchar(gjournal.channel, ';');
  } else {
    writechannelnewline(gjournal.channel);
  }
  p.clear();
}

// ---------------------------------------------------------------- the loop

namespace {

// The verb's statements are followed by the trace.
bool verbtraced(int code) {
  return gtrace.commands != 0 && code >= 0 && code < kImpliedDrawVerb + 1 && inset(code, gtrace.verbset) != 0;
}

}  // namespace

void nextcommand(uint8_t* replay) {
  zwork_tag* w = gwork;
  *replay = 0;
  w->curopcode = 0;
  zexeclevel* level = &w->execlevels[w->execlevel];
  int kind = 0;
  // A typed level reads its pending text as the top level does, and ends
  // where the text ends.
  const bool typed = typedlevel();
  if (w->execlevel > 0 && !typed) {
    if (level->filecode == 0) {
      kind = 2;
    } else {
      zfilecode* entry = filecodeentry(level->filecode);
      kind = entry != nullptr ? entry->type : kFileText;
    }
  }

  bool fromredo = false;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->undo.redorunning != 0) {
    uint8_t fed = 0;
    feedredocmd(doc, &fed);
    if (!msgok()) return;
    if (fed == 0) {
      w->curopcode = kOpEnd;
      return;
    }
    fromredo = true;
    *replay = 1;
    kind = 1;
  }

  if (!fromredo && (kind == kFileBlockRead || kind == kFileBlockWrite)) {
    int32_t pos = level->codepos;
    runicode(level->filecode, level->tocpos, &pos, level->filecode == 0 ? w->compilepage : 0);
    level->codepos = pos;
    if (w->curopcode == kOpEnd && msgok()) {
      endexeclevel(0, 1, 0);
      return;
    }
    // The command the code left is shown as its statement would read.
    if (gtrace.commands != 0 && w->execlevel > 0 && msgok()) tracecompiledcommand();
    return;
  }

  uint8_t done = 0;
  for (;;) {
    bool slowfile = false;
    if (!fromredo) {
      uint8_t filecode = kind == 0 ? 0 : level->filecode;
      if (kind == kFileText && filecode != 0) {
        // A line that ran before runs from what it left on its remembered
        // line, unless the trace is to show its statement.
        if (gtrace.commands == 0 && runfastline(filecode, &done)) {
          if (done != 0 || !msgok() || stoprequested(w)) break;
          level = &w->execlevels[w->execlevel];
          continue;
        }
        beginslowline();
        slowfile = true;
      }
      readcommand(filecode);
      // Empty statements of the pending text are passed over; typed input
      // is asked for only when the pending text is used up.
      while (kind == 0 && msgok() && w->wordlen == 0) {
        if (!pendingused()) {
          readcommand(0);
          continue;
        }
        if (typed) {
          setmsg("UIFEOF");
          break;
        }
        w->scanpos = 0;
        prepareinput();
        // The terminal shows where the typed line goes (or the template).
        if (qb::inputsource() != nullptr) showprompt();
        int16_t len = w->previnputlen;
        readinputline(w->nextcmdtext, &len);
        if (msgok()) {
          if (len < 0) len = 0;
          if (len > kInputLineSize) len = kInputLineSize;
          w->nextcmdlen = len;
          w->previnputlen = len;
          readcommand(0);
        } else {
          // Nothing typed: the used-up text must not be read again.
          w->previnputlen = 0;
          w->nextcmdlen = 0;
        }
      }
    }
    if (!msgok()) {
      // A statement that failed while being read (an unknown verb, say) is
      // reported at its own line, not at the one before it.
      if (!fromredo && !msgis("UIFEOF")) w->execlevels[w->execlevel].codepos = w->curlinenum;
      if (msgis("UIFEOF") && kind != 0 && gcontrol.skip == kSkipFindLabel) {
        // The file ended while a GOTo searched for its label: the jump is
        // what failed.
        setmsg("ULBMIS");
        if (!fromredo) w->execlevels[w->execlevel].codepos = gcontrol.labels[0].line;
      } else if (msgis("UIFEOF")) {
        clearmsg();
        w->procargcount = 0;
        done = 1;
        w->parsedcmd.cmdcode = kNoCommand;
        // Ending the level checks for blocks left open, then drops them.
        endexeclevel(0, 1, 0);
      }
      break;
    }
    level = &w->execlevels[w->execlevel];
    level->codepos = w->curlinenum;
    const uint8_t readfrom = level->filecode;
    int code = w->parsedcmd.cmdcode;
    const bool ran = !skipping();
    if (isblockverb(code)) {
      done = 0;
      const bool skipped = skipping();
      if (!skipped && verbtraced(code) && (w->execlevel > 0 || getguirunning() != 0)) tracestatement();
      if (kind == 0) {
        setmsg("UMCINP");  // block verbs belong in command files
      } else if (code == VERB_RETURN) {
        if (!skipping()) {
          w->procargcount = 0;
          done = 1;
          w->parsedcmd.cmdcode = kNoCommand;  // nothing is left for the dispatcher
          endexeclevel(0, 1, 0);
        }
      } else {
        runblockverb(&done);
      }
      // The block verb that ends a skip is shown where the statements run
      // again.
      if (skipped && !skipping() && verbtraced(code)) tracestatement();
    } else if (skipping()) {
      done = 0;  // passed over inside a block that does not run
    } else {
      bool captured = false;
      if (w->execlevel == 0 && gjournal.channel != nullptr) {
        capturejournaltext();
        captured = true;
      }
      if (w->execlevel > 0 && verbtraced(code)) tracestatement();
      expandmacros();
      if (msgok()) compilecmd(kStmtCommand, 1, &done);
      if (msgok() && done == 0 && captured) echocommand();
    }
    // A statement that compiled is kept also when its verb goes on to the
    // dispatcher.
    if (slowfile && msgok() && (done == 0 || !isblockverb(code))) noteslowline(readfrom, ran);
    // A break request ends the step here so that the step reports it: a
    // loop of statements that never reach the dispatcher could not be
    // stopped otherwise.
    if (done != 0 || fromredo || !msgok() || stoprequested(w)) break;
  }
  if (fromredo && doc != nullptr) w->execlevels[w->execlevel].codepos = doc->undo.redoposition;
}

void execommand(char* result) {
  zwork_tag* w = gwork;
  uint8_t replay = 0;
  // A statement run by another command (undo, redo, item creation) keeps
  // that command's note of whether it opened the step.
  zdoc_tag* startdoc = getcurdoc();
  const uint8_t outeropened = startdoc != nullptr ? startdoc->undo.cmdopened : 0;
  const uint8_t outerincommand = startdoc != nullptr ? startdoc->undo.incommand : 0;
  zundocmd* const outerrecord = startdoc != nullptr ? startdoc->undo.cmdrecord : nullptr;
  if (startdoc != nullptr) {
    startdoc->undo.cmdopened = 0;
    startdoc->undo.incommand = 1;
    startdoc->undo.cmdrecord = nullptr;
  }
  nextcommand(&replay);
  int level = w->execlevel;
  zdoc_tag* doc = getcurdoc();
  // Under the window front end without the command layer's own windows the
  // front end repaints once the command is over; drawing each new item as
  // it comes would only paint the same picture twice.
  const bool gui = getguirunning() != 0;
  zview_tag* const stepview = getcurview();
  const uint8_t echooff = stepview != nullptr ? stepview->plot.echooff : 0;
  if (stepview != nullptr && gui && !hascmdwindow()) stepview->plot.echooff = 1;
  if (w->stopflag != 0) {
    zexeclevel& menu = w->execlevels[w->menulevel >= 0 && w->menulevel < kExecLevels ? w->menulevel : 0];
    menu.inputdevice = 0;
    menu.defaultinputdevice = 1;
    setmsg("ZZSTOP");
    w->stopflag = 0;
  } else if (msgok() && w->curopcode != kOpEnd) {
    if (doc != nullptr) doc->undo.startcode = w->parsedcmd.cmdcode;
    dispatchcommand();
  }
  std::memcpy(w->expr.lastcode, w->messagecode, sizeof w->expr.lastcode);
  if (msgok() && w->pendingcode[0] == ' ') {
    if (gjournal.channel != nullptr && level == 0) echocommand();
    if (doc != nullptr) recordcmdtext(doc);
    // A change typed outside an undo bracket is a step of its own: left open,
    // the next command's records would join it and one UNDO take back both.
    if (doc != nullptr && doc == getcurdoc() && doc->undo.startcode != VERB_BEGINUNDO) endcommandstep(doc);
  } else {
    reportcmderror(w->errorcolumn, result, replay);
  }
  if (zdoc_tag* now = getcurdoc()) {
    now->undo.cmdopened = now == startdoc ? outeropened : 0;
    now->undo.incommand = now == startdoc ? outerincommand : 0;
    now->undo.cmdrecord = now == startdoc ? outerrecord : nullptr;
  }
  if (stepview != nullptr && gui) {
    if (zview_tag* view = getcurview()) view->plot.echooff = echooff;
  }
  clearcmdstate();
}

void runcommandtext(const char* text) {
  zwork_tag* w = gwork;
  int16_t saved = w->execlevel;
  w->execlevel = 0;
  clearcmdstate();
  w->scanpos = 0;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kPendingTextSize)) {
    setmsg("UITBUF");
    w->execlevel = saved;
    return;
  }
  std::memcpy(w->nextcmdtext, text, n);
  w->nextcmdlen = static_cast<int16_t>(n);
  char result[6];
  std::memset(result, ' ', sizeof result);
  execommand(result);
  if (result[0] != ' ') std::memcpy(w->messagecode, result, 6);
  w->execlevel = saved;
}

int iexecommands_impl(const char* text, char* msgtext) {
  zwork_tag* w = gwork;
  clearcmdstate();
  if (zdoc_tag* doc = getcurdoc()) doc->undo.redorunning = 0;
  w->execlevel = 0;
  msgtext[0] = '\0';
  char result[7] = "      ";
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kPendingTextSize)) {
    std::memcpy(result, "UITBUF", 6);  // longer than the pending command text holds
    n = 0;
  } else {
    std::memcpy(w->nextcmdtext, text, n);
  }
  w->nextcmdlen = static_cast<int16_t>(n);
  w->scanpos = 0;
  // Steps run while they succeed, the level stays at the top and the text
  // has statements left: once it is used up nothing more is read, so that a
  // caller without typed input never waits for it.
  while (result[0] == ' ' && w->execlevel == 0 && w->scanpos < w->nextcmdlen) {
    std::memset(result, ' ', 6);
    execommand(result);
  }
  clearmsg();
  if (result[0] == ' ') return 1;
  char message[kMsgTextSize + 1];
  int16_t length = 0;
  lookupmessage(result, message, &length);
  std::memcpy(msgtext, message, static_cast<size_t>(length));
  msgtext[length] = '\0';
  return 0;
}
