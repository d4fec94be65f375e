/*
 * Rewrites and checks the commands of a document's undo list by editing their texts. A pass
 * flattens the list with logentries, copies each text out with entrytext, finds its verb and the
 * start of its arguments with verbof, and works on the blank-separated words of the string before
 * setentrytext stores the result. verbof parses in the shared command buffer of gwork, so a pass
 * overwrites that buffer and has to deal with the message code after each lookup. Word offsets and
 * collected entries go stale once the string or the list changes, which is why the code splits and
 * collects again.
 */
#include "core/ws/cmdlogexport.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/func/markersize.h"
#include "core/lang/evaluate.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxCommand = kCmdTextSize - 3;   // what a command line may hold

// A command with the step that owns it. Both point into the undo list, so a collected vector must
// be dropped as soon as a step is unlinked.
struct zentry {
  zundostep* step;
  zundocmd* cmd;
};

// The commands of the undo list, oldest first (the clean-up of document-plot
// references runs first).
std::vector<zentry> logentries(zdoc_tag* doc) {
  // The scan is begun for the clean-up it runs; its state is not read afterwards, and the list is
  // walked directly below.
  auto scan = std::make_unique<zlogscan>();
  beginlogscan(doc, scan.get());
  std::vector<zundostep*> steps;
  // Steps and the commands in them are linked newest first, so both are collected and walked
  // backwards. With S2 (c3) before S1 (c2, c1) on the list, the result is c1, c2, c3.
  for (zundostep* s = doc->undo.undolist; s != nullptr; s = s->next) steps.push_back(s);
  std::vector<zentry> out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    std::vector<zundocmd*> cmds;
    for (zundocmd* c = (*it)->commands; c != nullptr; c = c->next) cmds.push_back(c);
    for (auto c = cmds.rbegin(); c != cmds.rend(); ++c) out.push_back({*it, *c});
  }
  return out;
}

std::string entrytext(const zundocmd* cmd) {
  if (cmd->text == nullptr) return std::string();
  // One static buffer serves every call, so the text is copied into a string before the next call
  // overwrites it.
  static char buffer[kCmdTextSize + 1];
  int16_t length = 0;
  igettextstr_impl(cmd->text, buffer, &length);
  return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

void setentrytext(zundocmd* cmd, const std::string& text) {
  setlongstr(&cmd->text, text.data(), static_cast<int>(text.size()));
}

// The verb of a command text (its index, with the position after the verb
// word); kNoVerb with a code left when the word is no verb.
int verbof(const std::string& text, size_t* rest) {
  zwork_tag* w = gwork;
  // A longer text is cut to what the command buffer takes; this does not touch the caller's
  // string, and the lookup needs just the first word.
  const size_t n = text.size() < static_cast<size_t>(kMaxCommand) ? text.size() : kMaxCommand;
  std::memcpy(w->cmdtext, text.data(), n);
  w->cmdtext[n] = '\0';
  w->cmdtextlen = static_cast<int16_t>(n);
  nextword();
  lookupverb();
  *rest = static_cast<size_t>(w->wordend > 0 ? w->wordend - 1 : 0);
  return w->parsedcmd.cmdcode;
}

bool isdimensionverb(int verb) {
  return verb == VERB_ANGLE || verb == VERB_ANGLEOFFD || verb == VERB_DIAMETER ||
         verb == VERB_DISTANCE || verb == VERB_RADIUS;
}

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isdigitc(char c) { return c >= '0' && c <= '9'; }
bool isalnumc(char c) { return isletter(c) || isdigitc(c); }

// One word of the arguments: its start and end (end excluded).
struct zword {
  size_t start;
  size_t end;
};

// The blank-separated words after position from; quoted texts are words of
// their own.
std::vector<zword> wordsof(const std::string& text, size_t from) {
  // Offsets count from the start of the whole text, not from the position given. For DIST 'a b' X
  // and position 4 the words are 5 to 10 and 11 to 12.
  std::vector<zword> words;
  size_t p = from;
  while (p < text.size()) {
    if (text[p] == ' ') {
      ++p;
      continue;
    }
    const size_t start = p;
    if (text[p] == '\'' || text[p] == '"') {
      // The quoted word keeps both quotes, and one that is never closed runs to the end of the
      // text. A quote inside a word that began otherwise opens nothing.
      const char q = text[p++];
      while (p < text.size() && text[p] != q) ++p;
      if (p < text.size()) ++p;
    } else {
      while (p < text.size() && text[p] != ' ') ++p;
    }
    words.push_back({start, p});
  }
  return words;
}

// The keyword index of a word, kNoKeyword when it is none.
int keywordofword(const std::string& text, const zword& w) {
  // The lookup itself takes words of 2 to 10 letters (HORizontal has 10).
  const size_t n = w.end - w.start;
  // Numbers, quoted texts and bracketed references fail here or in the loop below, so they count
  // as values and never end the value of a keyword.
  if (n == 0 || !isletter(text[w.start])) return kNoKeyword;
  for (size_t i = w.start; i < w.end; ++i)
    if (!isalnumc(text[i])) return kNoKeyword;
  return findkeyword(text.substr(w.start, n).c_str());
}

// Removes the keyword (with its value, up to the next keyword) from the
// command; the removed text, from the blank before the keyword, is given in
// removed. False when the command does not hold the keyword.
bool stripkeyword(std::string* command, size_t rest, int keyword, std::string* removed) {
  // Takes out the first occurrence and leaves the rest to further calls. In DIST EXTEND 3 POSITION
  // 4 the value of EXTEND ends where the word before POSITION ends, so " EXTEND 3" is removed and
  // DIST POSITION 4 is left.
  const std::vector<zword> words = wordsof(*command, rest);
  for (size_t k = 0; k < words.size(); ++k) {
    if (keywordofword(*command, words[k]) != keyword) continue;
    size_t end = command->size();
    for (size_t j = k + 1; j < words.size(); ++j) {
      if (keywordofword(*command, words[j]) != kNoKeyword) {
        end = words[j - 1].end;
        break;
      }
    }
    // Starting at the blank before the keyword keeps two blanks from being left where the text is
    // cut.
    const size_t start = words[k].start > 0 ? words[k].start - 1 : 0;
    *removed = command->substr(start, end - start);
    command->erase(start, end - start);
    return true;
  }
  return false;
}

// The number ending at the last digit before position limit: its start,
// or npos when there is none.
size_t lastnumberstart(const std::string& text, size_t limit, size_t* digit) {
  // The character at limit itself is not looked at, so passing the start of one number finds the
  // number to its left.
  if (limit == 0) return std::string::npos;
  size_t p = limit - 1;
  while (true) {
    if (isdigitc(text[p])) break;
    if (p == 0) return std::string::npos;
    --p;
  }
  *digit = p;
  while (p > 0 && (isdigitc(text[p - 1]) || text[p - 1] == '.')) --p;
  // A sign is not part of the number: for -3.5 the start is the 3, and the minus stays in the text
  // in front of whatever replaces the number.
  return p;
}

// The number follows "(" name "," : the item part of an item reference.
bool itempart(const std::string& text, size_t start) {
  // In (O3:S,12) the number 12 follows a comma, and going back over O3:S reaches the bracket, so
  // 12 is an item and no length. In (1.5,12) the point stops the walk and 12 counts as a length.
  if (start == 0 || text[start - 1] != ',') return false;
  size_t p = start - 1;
  while (p > 0 && (isalnumc(text[p - 1]) || text[p - 1] == ':')) --p;
  return p > 0 && p < start - 1 && text[p - 1] == '(';
}

// The sections of undo and redo lists of the document hold a paste.
bool logpastes(zdoc_tag* doc) {
  // Compares the codes stored with the commands, so no text is parsed and the command buffer stays
  // untouched.
  for (const zundostep* s = doc->undo.undolist; s != nullptr; s = s->next)
    for (const zundocmd* c = s->commands; c != nullptr; c = c->next)
      if (c->code == VERB_PASTE || c->code == VERB_PASTED) return true;
  for (const zundostep* s = doc->undo.redolist; s != nullptr; s = s->next)
    for (const zundocmd* c = s->commands; c != nullptr; c = c->next)
      if (c->code == VERB_PASTE || c->code == VERB_PASTED) return true;
  return false;
}

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The word looked for must be given in capitals. A quoted text is compared with its quotes, so
// 'CALCEXP' as a label does not match.
bool hasword(const std::string& text, size_t rest, const char* word) {
  for (const zword& w : wordsof(text, rest))
    if (upper(text.substr(w.start, w.end - w.start)) == word) return true;
  return false;
}

// Rewrites a translation given by angle or line into a plain BY form; 0 when
// there is nothing to rewrite, 1 when rewritten, kExportUnknown when it
// cannot be.
int rewritetranslation(std::string* command, size_t rest) {
  // The keywords must be spelled out in full, in any case. The word after one is its value
  // whatever it says, and the stretch from the first keyword to the last value is replaced as one
  // piece. DUPLICATE BYANGLE 30 BYX 2 becomes DUPLICATE BY 2 (2)*TAN(30).
  const std::vector<zword> words = wordsof(*command, rest);
  std::string angle, byx, byy, bylength, aboutline;
  size_t spanstart = std::string::npos;
  size_t spanend = 0;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string w = upper(command->substr(words[k].start, words[k].end - words[k].start));
    std::string* value = w == "BYANGLE"     ? &angle
                         : w == "BYX"       ? &byx
                         : w == "BYY"       ? &byy
                         : w == "BYLENGTH"  ? &bylength
                         : w == "ABOUTLINE" ? &aboutline
                                            : nullptr;
    if (value == nullptr) continue;
    if (spanstart == std::string::npos) spanstart = words[k].start;
    if (k + 1 < words.size()) {
      ++k;
      *value = command->substr(words[k].start, words[k].end - words[k].start);
      spanend = words[k].end;
    } else {
      spanend = words[k].end;
    }
  }
  if (spanstart == std::string::npos) return 0;
  // A HORIZ one blank after the last value goes with the span.
  if (upper(command->substr(spanend, 6)) == " HORIZ" &&
      (spanend + 6 == command->size() || (*command)[spanend + 6] == ' '))
    spanend += 6;
  std::string replacement;
  // The first pair that is complete wins, in the order tested. Values are bracketed because they
  // may be expressions: 1+2 without brackets would have just the 2 multiplied by the tangent.
  if (!angle.empty() && !byx.empty()) {
    replacement = "BY " + byx + " (" + byx + ")*TAN(" + angle + ")";
  } else if (!angle.empty() && !byy.empty()) {
    replacement = "BY (" + byy + ")/TAN(" + angle + ") " + byy;
  } else if (!angle.empty() && !bylength.empty()) {
    replacement = "BY (" + bylength + ")*SIN(" + angle + ") (" + bylength + ")*COS(" + angle + ")";
  } else if (!aboutline.empty()) {
    replacement = "NEG Y ABOUT START(" + aboutline + ") ROTATE 2*AT(" + aboutline + ")";
  } else {
    return kExportUnknown;
  }
  std::string rewritten = command->substr(0, spanstart) + replacement + command->substr(spanend);
  // The length is tested before the command is assigned, so a refused rewrite leaves it as it was.
  if (rewritten.size() > static_cast<size_t>(kMaxCommand)) return kExportUnknown;
  *command = rewritten;
  return 1;
}

// Removes every word HORIZ (any case) from the arguments.
bool removehoriz(std::string* command, size_t rest) {
  bool removed = false;
  // Words are erased from the right, which keeps the offsets of the words further left valid. The
  // blanks after the word go with it: DUPLICATE HORIZ BY 1 2 becomes DUPLICATE BY 1 2.
  std::vector<zword> words = wordsof(*command, rest);
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    if (upper(command->substr(it->start, it->end - it->start)) != "HORIZ") continue;
    size_t end = it->end;
    while (end < command->size() && (*command)[end] == ' ') ++end;
    command->erase(it->start, end - it->start);
    removed = true;
  }
  while (!command->empty() && command->back() == ' ') command->pop_back();
  return removed;
}

}  // namespace

bool convertlastnumbers(zdoc_tag* doc, std::string* text) {
  // The conversion runs on a copy, so each return of false leaves the caller's text alone.
  std::string work = *text;
  size_t limit = work.empty() ? 0 : work.size() - 1;
  const float scale = doc != nullptr ? doc->unitscale : 25.4f;
  // The numbers are taken from right to left, since a replacement shifts only what stands after
  // it. In POSITION 12.5,30.5 the first pass converts 30.5 and the second 12.5; at a unit scale of
  // 25.4 the expressions are made from 774.7 and 317.5.
  for (int pass = 0; pass < 2; ++pass) {
    size_t digit = 0;
    const size_t start = lastnumberstart(work, limit, &digit);
    if (start == std::string::npos || itempart(work, start)) break;
    // The number runs on to the next comma, closing bracket or end of text, so letters written
    // behind the digits are evaluated with it.
    size_t end = start;
    while (end < work.size() && work[end] != ',' && work[end] != ')') ++end;
    const std::string number = work.substr(start, end - start);
    char message[kEvalMsgSize];
    message[0] = '\0';
    // A piece that does not evaluate ends the conversion without failing it: a number converted in
    // the first pass is kept and the result is still true.
    const float value = evalrealtext(number.c_str(), message);
    if (message[0] != '\0' || !msgok()) {
      clearmsg();
      break;
    }
    char expr[64];
    lengthexprtext(doc, doc != nullptr && doc->reldimsize != 0, value * scale, expr, sizeof expr);
    if (!msgok()) return false;
    work.replace(start, end - start, expr);
    limit = start;
  }
  if (work.size() > static_cast<size_t>(kMaxCommand)) return false;
  *text = work;
  return true;
}

int istripresizecmd_impl(zdoc_tag* doc, const int32_t* keywords, int16_t count, int16_t flag) {
  if (doc == nullptr) return 0;
  if (logentries(doc).empty()) return 0;

  // Every step that sets the dimension size goes.
  for (bool found = true; found;) {
    found = false;
    // The entries are collected anew after each removal, because the other commands of the removed
    // step would still be among the old ones.
    for (const zentry& e : logentries(doc)) {
      size_t rest = 0;
      const int verb = verbof(entrytext(e.cmd), &rest);
      clearmsg();
      if (verb == VERB_DSIZE) {
        // The whole step goes, with any other command it holds.
        unlinkundostep(doc, e.step);
        found = true;
        break;
      }
    }
  }

  // Runs after the removal above, so the inserted command is the one DSIZE of the log. Without a
  // dimension command nothing is inserted.
  if (flag == 1) {
    for (const zentry& e : logentries(doc)) {
      size_t rest = 0;
      const int verb = verbof(entrytext(e.cmd), &rest);
      clearmsg();
      if (!isdimensionverb(verb)) continue;
      char size[64];
      lengthexprtextrounded(doc, doc->reldimsize != 0, doc->dimsize, size, sizeof size);
      clearmsg();
      char line[80];
      const int n = std::snprintf(line, sizeof line, "DSIZE %s", size);
      insertundostep(doc, e.step, line, n);
      // Stopping here keeps it to one insertion and leaves the entries unused after the list has
      // changed.
      break;
    }
  }

  // From here on just texts change, not the list, so one collection lasts for the whole loop.
  for (const zentry& e : logentries(doc)) {
    std::string command = entrytext(e.cmd);
    size_t rest = 0;
    const int verb = verbof(command, &rest);
    clearmsg();
    const bool dimortext = isdimensionverb(verb) || verb == VERB_TEXT;
    if (!dimortext && verb != VERB_CHANGE) continue;
    if (dimortext) {
      for (int k = 0; k < count; ++k) {
        const int key = keywords[k];
        // ANGLEOFFD keeps its HORIZONTAL and VERTICAL even when the caller's array names them.
        if (verb == VERB_ANGLEOFFD && (key == KEY_HORIZONTAL || key == KEY_VERTICAL)) continue;
        std::string removed;
        // The loop is needed for a keyword given more than once, as each call removes one
        // occurrence.
        while (stripkeyword(&command, rest, key, &removed)) {
        }
      }
    }
    // EXTEND is moved first and POSITION second, so a command with both ends in EXTEND and then
    // POSITION. Each move is made on a trial copy; when the conversion fails or the line grows too
    // long, the command keeps the keyword where it stood.
    for (const int key : {KEY_EXTEND, KEY_POSITION}) {
      std::string removed;
      std::string trial = command;
      if (!stripkeyword(&trial, rest, key, &removed)) continue;
      while (!removed.empty() && removed.front() == ' ') removed.erase(removed.begin());
      if (!convertlastnumbers(doc, &removed)) continue;
      trial += ' ';
      trial += removed;
      if (trial.size() <= static_cast<size_t>(kMaxCommand)) command = trial;
    }
    setentrytext(e.cmd, command);
  }
  return 1;
}

int icheckexportlogfile_impl(zdoc_tag* doc, int mode) {
  if (doc == nullptr) return kExportOk;
  for (const zentry& e : logentries(doc)) {
    std::string command = entrytext(e.cmd);
    if (command.empty()) continue;
    size_t rest = 0;
    const int verb = verbof(command, &rest);
    // A failed lookup ends the check in every mode, also when the caller asked just about pastes.
    if (!msgok()) {
      clearmsg();
      return kExportUnknown;
    }
    if (mode == -1) {
      if (verb == VERB_PASTE || verb == VERB_PASTED) return kExportPaste;
      continue;
    }
    // The first command that matches decides the result, in log order and not by the order of the
    // codes.
    if (mode <= 2) {
      switch (verb) {
        case VERB_BLEED: return kExportBleed;
        case VERB_FILEWIN: return kExportFileWindow;
        case VERB_MFOLLOW: return kExportFollow;
        case VERB_VARNISH: return kExportVarnish;
        case VERB_TRIMP: return kExportTrimp;
        case VERB_IGEOMTOOL: return kExportGeomTool;
        default: break;
      }
      if (verb == VERB_TEXT && hasword(command, rest, "CALCEXP")) return kExportCalcText;
      if (verb == VERB_DUPLICATE || verb == VERB_TRANSFORM) {
        const int r = rewritetranslation(&command, rest);
        if (r == kExportUnknown) return kExportUnknown;
        // The new text is stored at once, so translations rewritten before a later command is
        // refused stay rewritten in the log.
        if (r == 1) setentrytext(e.cmd, command);
      }
    }
    // Up to mode 2 the switch has already returned for FILEWIN, so this test takes effect in mode
    // 3.
    if (mode >= 0 && mode <= 3 && verb == VERB_FILEWIN && hasword(command, rest, "CALCEXP"))
      return kExportCalcWindow;
    if (mode >= 3 && mode <= 6 && (verb == VERB_DUPLICATE || verb == VERB_TRANSFORM) &&
        removehoriz(&command, rest))
      setentrytext(e.cmd, command);
  }
  return kExportOk;
}

bool logusespaste(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  if (findsection(doc, doc->rootsection, "PASTE") == nullptr) return false;
  if (logpastes(doc)) return true;
  // Falls back to parsing the texts of the undo list when no stored code on either list is a
  // paste.
  return icheckexportlogfile_impl(doc, -1) == kExportPaste;
}
