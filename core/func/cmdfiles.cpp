/*
 * Runs command files for the EXEcute, GOSUB and REAd verbs and lists the parameters such a file
 * declares. A call takes its name, label and placement from the parsed command, gives the engine a
 * chance to answer the name itself, and otherwise enters a new execution level. Arguments for that
 * level are put into document variable slots and recorded in glevels, where the PARameter verb
 * later matches them to names by position and kind. Failures travel through the shared message
 * state, so steps test msgok() before going on. The parameter query borrows the same level
 * machinery: it enters the file, reads its beginning, leaves the level again and puts the argument
 * count back.
 */
#include "core/func/cmdfiles.h"

#include <cmath>
#include <cstring>

#include "core/func/execlevels.h"
#include "core/lang/blockstore.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/execloop.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/keygetters.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/context.h"

int16_t glibrarytextargs = 0;

namespace {

// A new level-variable slot after the document's counter.
bool newlevelslot(zdoc_tag* doc, uint16_t* slot) {
  if (doc->levelvarcount >= kLastLevelVarIndex) {
    setmsg("UIVNUM");
    return false;
  }
  *slot = static_cast<uint16_t>(doc->levelvarcount + 1);
  // The counter moves on once the slot exists, so after a failed allocation the same number is
  // tried by the next call.
  if (!allocvarslot(doc, *slot)) return false;
  doc->levelvarcount = static_cast<int16_t>(*slot);
  return true;
}

// The arguments of the statement's WITh list, after its leading values: the
// name list holds them in order, a variable of the caller by its name, a
// value by an anonymous entry whose value the keyword stored with it.
template <typename Note>
void bindwithlist(zdoc_tag* doc, const int* n, Note& note) {
  zwork_tag* w = gwork;
  const zparsedcmd& pc = w->parsedcmd;
  if (!haskey(KEY_WITH) || pc.varnamecount <= 0) return;
  const zkeyslot& k = keyslot(KEY_WITH);
  // Anonymous reals and texts are counted apart because the keyword stores them in separate runs.
  // For the list 5, 'A', 7 the entries read firstvalue + 0, firsttext + 0 and firstvalue + 1,
  // while the name list keeps their written order.
  int reals = 0;
  int texts = 0;
  for (int i = 0; i < pc.varnamecount && msgok(); ++i) {
    const zvarname& name = pc.varnames[i];
    // The count n is shared with the caller and advanced by note, so the limit covers the leading
    // values and this list together.
    if (*n >= kMaxSlottedArgs) {
      setmsg("UIVNUM");
      break;
    }
    const bool anonymous = name.count == 1 && name.relative == 0 && (name.parts[0] == 0 || name.parts[0] == -37);
    if (anonymous) {
      const bool text = name.kind == VARKIND_TEXT;
      if ((text && texts >= k.textcount) || (!text && reals >= k.valuecount)) {
        setmsg("AICODE");  // an anonymous entry without its value
        break;
      }
      uint16_t slot = 0;
      if (doc == nullptr || !newlevelslot(doc, &slot)) break;
      if (text) {
        int length = 0;
        const char* value = cmdtextslot(k.firsttext + texts++, &length);
        if (length > 4095) {
          setmsg("UITBUF");
          break;
        }
        setslottext(doc, slot, value, length);
      } else {
        setslotreal(doc, slot, cmdvalue(k.firstvalue + reals++));
      }
      note(text, slot);
      continue;
    }
    // A variable of the caller: the parameter shares its slot. It is looked
    // up where the caller stands, the new level's own names not yet made.
    uint16_t index = 0;
    if (doc != nullptr) {
      const int16_t level = w->execlevel;
      w->execlevel = static_cast<int16_t>(level - 1);
      zvarnode* node = nullptr;
      int position = 0;
      lookupvar(doc, &name, 0, &node, &position, &index);
      w->execlevel = level;
    }
    // The index also stays zero without a document, so both cases end in UIPUND. Whatever the
    // lookup reported is cleared first.
    if (index == 0) {
      clearmsg();
      setmsg("UIPUND");
      break;
    }
    if (!msgok()) break;
    note(name.kind == VARKIND_TEXT, index, true, name.kind == VARKIND_RECORD);
  }
}

}  // namespace

void bindpassedvalues(int kind) {
  zwork_tag* w = gwork;
  zlevelinfo& info = glevels.levels[w->execlevel];
  // The record is reset before the kind is tested, so a GOSUB or REAd level starts with no passed
  // values instead of those of an earlier level at the same depth.
  info.passedcount = 0;
  info.passedtexts = 0;
  info.passedrefs = 0;
  info.passedrecords = 0;
  zdoc_tag* doc = getcurdoc();
  if (kind != kLevelExecute && kind != kLevelLibrary) return;
  const zparsedcmd& pc = w->parsedcmd;
  int n = 0;
  // Bit n of the three masks and passedslots[n] describe the same argument. After two reals, a
  // text is argument 2 and sets bit 2, adding 4 to passedtexts.
  auto note = [&](bool text, uint16_t slot, bool reference = false, bool record = false) {
    if (n < kMaxSlottedArgs) {
      if (text) info.passedtexts |= uint64_t{1} << n;
      if (reference) info.passedrefs |= uint64_t{1} << n;
      if (record) info.passedrecords |= uint64_t{1} << n;
      info.passedslots[n] = slot;
    }
    ++n;
  };
  if (kind == kLevelExecute) {
    // The values written after the procedure name (its first text).
    const zkeyslot& k = keyslot(kFreeValuesKey);
    // Reals are bound before texts whatever order they were written in, and the WITh list comes
    // last. PARameter pairs names with arguments by position, so changing this order would change
    // which name gets which value.
    for (int v = 0; v < k.valuecount && msgok(); ++v) {
      uint16_t slot = 0;
      if (doc == nullptr || !newlevelslot(doc, &slot)) break;
      setslotreal(doc, slot, cmdvalue(k.firstvalue + v));
      note(false, slot);
    }
    for (int t = 1; t < k.textcount && msgok(); ++t) {
      int length = 0;
      const char* text = cmdtextslot(k.firsttext + t, &length);
      if (length > 4095) {
        setmsg("UITBUF");
        break;
      }
      uint16_t slot = 0;
      if (doc == nullptr || !newlevelslot(doc, &slot)) break;
      setslottext(doc, slot, text, length);
      note(true, slot);
    }
    if (msgok()) bindwithlist(doc, &n, note);
  } else {
    // Reals the caller left on the value stack, with the count it set.
    const int count = w->procargcount < pc.valuecount ? w->procargcount : pc.valuecount;
    // The stack counts from 1 and the arguments are its top entries in the order they were pushed:
    // with valuecount 5 and count 2, entries 4 and 5 are taken. Capping count at valuecount keeps
    // the start from falling below 1.
    for (int v = pc.valuecount - count + 1; v <= pc.valuecount && msgok(); ++v) {
      uint16_t slot = 0;
      if (doc == nullptr || !newlevelslot(doc, &slot)) break;
      setslotreal(doc, slot, pc.values[v]);
      note(false, slot);
    }
    // Then the texts of a library call, after its reals.
    const int texts = glibrarytextargs < pc.textcount ? glibrarytextargs : pc.textcount;
    for (int t = pc.textcount - texts + 1; t <= pc.textcount && msgok(); ++t) {
      int length = 0;
      const char* text = cmdtextslot(t, &length);
      if (length > 4095) {
        setmsg("UITBUF");
        break;
      }
      uint16_t slot = 0;
      if (doc == nullptr || !newlevelslot(doc, &slot)) break;
      setslottext(doc, slot, text, length);
      note(true, slot);
    }
  }
  // The count is stored after a failure too, so releaseunboundparams can find the texts that
  // already have slots.
  info.passedcount = static_cast<int16_t>(n);
}

void callproccmd() {
  zwork_tag* w = gwork;
  const int verb = w->parsedcmd.cmdcode;
  const int kind = verb == VERB_GOSUB ? kLevelGosub : verb == VERB_READ ? kLevelRead : kLevelExecute;
  char name[kCmdFileNameSize + 1];
  std::memset(name, 0, sizeof name);
  if (getkeypathpadded(kFreeValuesKey, name) != 0 || !msgok()) {
    if (msgok()) setmsg("UITBUF");
    return;
  }
  char label[kCmdFileNameSize + 1];
  std::memset(label, 0, sizeof label);
  // The keyword names a label inside the file for any of the three verbs. A GOSUB without it uses
  // its one name as both file and label.
  if (haskey(KEY_GOSUB)) {
    getkeytext(KEY_GOSUB, label, sizeof label);
    if (!msgok()) return;
  } else if (kind == kLevelGosub) {
    std::memcpy(label, name, sizeof label);
  }
  // GOSUB and REAd run untransformed; EXEcute moves and turns what the
  // procedure draws, the from-point landing on POSition when given.
  ztransform_tag placement{};
  getcmdtransform(&placement);
  if (!msgok()) return;
  // Built-in names are tested after the name and placement have been read, so errors in those are
  // still reported, but before a level is entered, so an answered name leaves the level stack
  // alone.
  if (builtinproc(name)) return;
  int32_t position = 0;
  execlevel(kind, kind == kLevelExecute ? &placement : nullptr, name, label, &position);
}

void initcheckfilevars(zdoc_tag* doc) {
  static const char* const kNames[] = {
      "&efx",  "&param$", "&temp1", "&temp2", "&temp3", "&temp4", "&nsw",   "&sfn",   "&ws$",
      "&rerun", "&vn",    "&vr$",   "&hrv",   "&nogo",  "&tmp",   "&x",     "&y",     "&x1",
      "&y1",   "&qbrd",   "&zsys$", "&varn",  "&var$",  "&keypad", "&varst"};
  for (const char* n : kNames)
    if (definevarbyname(doc, n) == 0) return;
  setrealvarbyname(doc, "&qbrd", 1.0f);
  setrealvarbyname(doc, "&qplot", 1.0f);
  setrealvarbyname(doc, "&varst", 1.0f);
  float cal = 0.0f;
  // CAL need not exist: a message from reading it is dropped, and a value of zero selects the
  // fallback for &nogo below.
  getrealvarbyname(doc, "CAL", &cal);
  clearmsg();
  const bool inch = std::fabs(doc->unitscale - kInchUnitScale) <= 0.005f;
  const float hrv = inch ? 0.25f : 5.0f;
  setrealvarbyname(doc, "&hrv", hrv);
  setrealvarbyname(doc, "SRRV", inch ? 0.5f : 10.0f);
  // A CAL of 0.1 gives a &nogo of 0.3. With CAL within 0.005 of zero it equals &hrv: 0.25 in an
  // inch document, otherwise 5.
  setrealvarbyname(doc, "&nogo", std::fabs(cal) > 0.005f ? 3.0f * cal : hrv);
}

void zoomrestorestep() {
  const zwork_tag* w = gwork;
  // MZOOMR is answered without a level of its own, so the current level is still that of the file
  // that called it.
  if (std::strcmp(w->execlevels[w->execlevel].filename, "UTSTDRECVY") == 0) runcommandtext("PLOT SEC :");
}

void recoverystep() {
  zwork_tag* w = gwork;
  // A blank first character means that no code is waiting. A message already set takes precedence,
  // and the waiting code is then kept for a later call.
  if (!msgok() || w->pendingcode[0] == ' ') return;
  std::memcpy(w->messagecode, w->pendingcode, 6);
  // Blanking the code makes the transfer happen once.
  std::memset(w->pendingcode, ' ', 6);
}

bool builtinproc(const char* name) {
  const int mode = getguirunning();
  if (mode == 2) {
    if (std::strcmp(name, "CFINIT") == 0) {
      // The name counts as answered even without a document, so no file of that name is run.
      if (zdoc_tag* doc = getcurdoc()) initcheckfilevars(doc);
      return true;
    }
    if (std::strcmp(name, "UTBFTMEN") == 0 || std::strcmp(name, "SUBGETBRD") == 0) return true;
    if (std::strcmp(name, "MZOOMR") == 0) {
      zoomrestorestep();
      return true;
    }
  } else if (mode == 1 && std::strcmp(name, "UTSTDRECVY") == 0) {
    recoverystep();
    return true;
  }
  return false;
}

int igetcmdfileparams_impl(const char* filename, int* count, char* names) {
  zwork_tag* w = gwork;
  *count = 0;
  if (filename == nullptr || std::strlen(filename) > kLevelNameSize) return 0;
  const int16_t before = w->execlevel;
  const int16_t savedargs = w->procargcount;
  // With a zero count, reals lying on the value stack are not bound as arguments of the level
  // entered here. The exits below restore the caller's count.
  w->procargcount = 0;
  clearmsg();
  int32_t position = 0;
  execlevel(kLevelLibrary, nullptr, filename, "", &position);
  // An unchanged level number means that nothing was entered even though no message was set, so
  // there is no level to leave.
  if (!msgok() || w->execlevel == before) {
    clearmsg();
    w->procargcount = savedargs;
    return 0;
  }
  const zexeclevel& level = w->execlevels[w->execlevel];
  zfilecode* f = filecodeentry(level.filecode);
  const bool text = f != nullptr && f->type == kFileText;
  bool failed = false;
  bool ended = false;
  if (text) {
    // Version commands are skipped, and the first other command decides. If it is not PARameter,
    // the file declares no names, which is still a success with a count of zero.
    for (;;) {
      readcommand(level.filecode);
      if (!msgok()) {
        if (msgis("UIFEOF")) ended = false;  // the level is left below
        else failed = true;
        clearmsg();
        break;
      }
      if (w->parsedcmd.cmdcode == VERB_VERSION) continue;
      if (w->parsedcmd.cmdcode == VERB_PARAMETER) {
        // The declared names follow the verb, separated by blanks or commas.
        int p = w->wordend;
        const int len = w->cmdtextlen;
        while (p <= len) {
          while (p <= len && (w->cmdtext[p - 1] == ' ' || w->cmdtext[p - 1] == ',')) ++p;
          if (p > len) break;
          // After the verb, "&a, &longername1" fills slot 0 with "&A" and slot 1, at offset 10,
          // with "&LONGERNA".
          char* slot = names + kParamNameSlot * *count;
          std::memset(slot, 0, kParamNameSlot);
          int n = 0;
          while (p <= len && w->cmdtext[p - 1] != ' ' && w->cmdtext[p - 1] != ',') {
            char c = w->cmdtext[p - 1];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (n < kParamNameSlot - 1) slot[n++] = c;  // longer names are cut to nine characters
            ++p;
          }
          ++*count;
        }
      }
      break;
    }
  } else {
    int32_t a = 0, b = 0, va = 0, vb = 0;
    readicode(level.filecode, level.tocpos, 7, &a, &b);
    if (msgok()) readicode(level.filecode, level.tocpos, 4, &va, &vb);
    for (int32_t pos = a; pos < b && msgok(); ++pos) {
      int16_t page = getblock(level.filecode, pos / kBlockSize);
      if (page == 0) break;
      const int index = pagedata(page)[pos % kBlockSize];
      // Each index counts from 1 into a table of four-byte keys starting at va: with va 2000,
      // index 3 reads the key at 2008. An index whose key would lie outside the table is passed
      // over, and the scan goes on.
      const int32_t keypos = va + 4 * (index - 1);
      if (index < 1 || keypos + 4 > vb) continue;
      int16_t kp = getblock(level.filecode, keypos / kBlockSize);
      if (kp == 0) break;
      const int32_t key = getpage32(kp, keypos % kBlockSize + 1);
      char buffer[16] = {};
      int last = 0;
      iunpackvname_impl(key, 1, &last, buffer);
      char* slot = names + kParamNameSlot * *count;
      std::memset(slot, 0, kParamNameSlot);
      for (int i = 0; i < last && i < kParamNameSlot - 1; ++i) slot[i] = buffer[i];
      ++*count;
    }
    if (!msgok()) failed = true;
    clearmsg();
  }
  (void)ended;
  // The test keeps a level of the caller from being left when the one entered here has already
  // ended.
  if (w->execlevel > before) leavelevel(0);
  clearcmdstate();
  clearmsg();
  w->procargcount = savedargs;
  // The count and slots may already hold names found before the failure, so the return value must
  // be checked before they are used.
  if (failed) return 0;
  return text ? 1 : 2;
}

int igetcmdfileparams(zdoc_tag* doc, const char* filename, int* count, char* names) {
  zdoc_tag* saved = getcurdoc();
  if (doc != nullptr) setcurdoc(doc);
  int r = igetcmdfileparams_impl(filename, count, names);
  // The former document is restored whatever the result. A null doc means that the query runs on
  // the current one and nothing is switched.
  if (doc != nullptr) setcurdoc(saved);
  return r;
}
