// Runs a small text command file made from the input with every shortcut of
// the interpreter off (no remembered lines, no statement cache, no fast
// lines), then with all of them on, then on with every cache hit compiled
// again; traps when the outcomes differ. The ordinary path is the
// reference: return value, message code, printed reports and console text,
// and the variables the file can touch must be the same.
//
// Most inputs are read as a description of a loop: a counter I, a body of
// statements from a table (SET with arithmetic, built-in functions, text
// variables and joined texts, IF, ELSe, ENDIf, TRY, RECover, DEFine, forward
// GOTo and LABel, GET with its data line, the numbering and ordering verbs
// (ITEm, LASt, SCRoll, REOrder, REVerse, SEQUENCE, WORk), a guarded jump
// back, an EXEcute
// of a second small file
// with values, a few raw bytes) and a bounded number of passes; the second
// file is described the same way, without jumps and calls. One input in
// eight is the file itself. Nothing interrupts a run here, so every file
// must end by construction: no raw text may name a jump, a call, a macro,
// another file or the counter.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/fastline.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

void initcore();
void latedefaults();

namespace {

// CMDFILE_FUZZ_SHOW set: each file and its outcome go to standard error.
bool gshow = false;
long gfastbefore = 0;
std::string gdir;
std::string ghome;  // the working folder the fuzzer was started in
// The files run from their folder (the working folder while they run) by
// these names.
const char* const kLoopName = "LOOP.CMD";
const char* const kSubName = "SUB.CMD";
std::vector<std::string>* gout = nullptr;

void capturereport(const char* line) {
  if (gout != nullptr) gout->push_back(std::string("report: ") + line);
}
void captureconsole(const uint8_t* bytes, int length) {
  if (gout == nullptr) return;
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  gout->push_back("console: " + std::string(reinterpret_cast<const char*>(bytes), n));
}

// ---------------------------------------------------------------- input

struct reader {
  const uint8_t* d;
  size_t n;
  size_t i = 0;
  bool more() const { return i < n; }
  uint8_t byte() { return i < n ? d[i++] : 0; }
  int pick(int count) { return byte() % count; }
};

// Verbs a file of the fuzzer may run: none of them jumps back, calls, reads
// another file, defines a macro, writes a file or changes a mode.
bool allowedverb(int code) {
  switch (code) {
    case VERB_SET: case VERB_IF: case VERB_ELSE: case VERB_ENDIF: case VERB_TRY: case VERB_RECOVER:
    case VERB_ENDTRY: case VERB_DEFINE: case VERB_LABEL: case VERB_RETURN: case kImpliedDrawVerb:
    case kNoCommand:
    case VERB_ITEM: case VERB_LAST: case VERB_SCROLL: case VERB_REORDER: case VERB_REVERSE: case VERB_SEQUENCE:
      return true;
    default:
      return false;
  }
}

// Whether raw text is safe to run: every piece that may begin a statement
// (a line, the text after ";" or "!") starts with an allowed verb or with no
// verb at all, and nothing that could name a jump, a call or a program
// appears anywhere, whatever the reader makes of control bytes.
bool safetext(const std::string& text) {
  std::string up;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    up += (u >= 'a' && u <= 'z') ? static_cast<char>(u - 32) : (u < 0x20 || u == 0x7f ? ' ' : c);
  }
  // GOTo, GOSub, DO, EXEcute, MACro, INClude, REDo, RERun, JOUrnal, SAVe,
  // OUTput, WORk, TRAce, PAUse, OLD, BYE, EXIt
  for (const char* bad : {"GO", "DO", "EXE", "MAC", "INC", "RED", "RER", "JOU", "SAV", "OUT", "WOR", "TRA", "PAU",
                          "OLD", "BYE", "EXI", "REA", "ACT", "ASS", "MEN", "DEFS", "KMV"})
    if (up.find(bad) != std::string::npos) return false;
  size_t start = 0;
  bool ok = true;
  while (ok && start <= up.size()) {
    // The line ends are blanks in the upper-case copy: split where the raw
    // text breaks, or every line after the first goes unchecked.
    size_t end = text.find_first_of("\r\n;!", start);
    if (end == std::string::npos) end = up.size();
    std::string piece = up.substr(start, end - start);
    if (piece.size() > 1000) piece.resize(1000);
    std::memcpy(gwork->cmdtext, piece.data(), piece.size());
    gwork->cmdtextlen = static_cast<int16_t>(piece.size());
    gwork->scanpos = 0;
    clearmsg();
    nextword();
    if (gwork->wordlen > 0) {
      lookupverb();
      if (msgok() && !allowedverb(gwork->parsedcmd.cmdcode)) ok = false;
    }
    clearmsg();
    start = end + 1;
  }
  clearcmdstate();
  clearmsg();
  return ok;
}

const char* const kConstants[] = {"0", "1", "2", "3", "0.5", "7.5", "100000", "1000000000", "0.0001", "1.00005",
                                  "(100000*100000*100000)", "-1", "25", "0.0000001", "0.1", "9"};
// Process variables: read in place (#I, #M, #SCUT, #DEFAULT, #NPARAMETER,
// which differs in the called file) or only by the statement's code (#X
// fails, #ELINE reads the line counter).
const char* const kNames[] = {"I",     "A",  "B",  "C",        "Q",           "&K",    "A1",
                              "ZU",    "#I", "#M", "#SCUT",    "#X",          "#ELINE", "#DEFAULT",
                              "#NPARAMETER"};
const char* const kTargets[] = {"A", "B", "C", "Q", "&K", "A1"};
const char* const kOperators[] = {"+", "-", "*", "/", "=", "<>", "<", "<=", ">", ">=", "/", "*"};
const char* const kTexts[] = {"T$", "U$", "&S$"};
const char* const kLiterals[] = {"''", "'ab'", "'x y'", "'0123456789ABCDEF'", "\"q\"", "'a''b'"};

std::string expr(reader& r, int depth);

// A call of an expression function on texts, items, vectors, handles,
// choices, tables and steps with arguments made from the input; "@" stands
// for a generated expression.
const char* const kCalls[] = {
    "FSTring('B','ABAB')",        "BSTRing('B','ABAB')",         "FSTRINGS('X  B','ABAB')",
    "FWOrd('arcs','ABSolute ARCSin')", "FWORDS('X AB','ABSolute')", "COMpare('A','B','A')",
    "TCOMPare('abc','X* A?C')",    "HASH('AB',@)",                "SLEngth(WORD(' ONE TWO ',@))",
    "SLEngth(SUBstring('ABCDE',@,@))", "SLEngth(RSTring('A','XY','AAA'))", "SLEngth(RVSTring('a','X','A aB a'))",
    "SLEngth(RWORD('TWO','','ONE TWO'))", "SLEngth(DCA(@,@))",    "SLEngth(UPPercase('ab'))",
    "XORD(VECROTATE(@,0,(1,0)))",  "YORD(VECADD((1,2),(@,3)))",   "PROJLEN((3,4),(0,0),@)",
    "PROJRAD((3,4),(@,0),0)",      "XORD(LENOFF(@,@,1,1))",       "YORD(LENXORD(5,@,(0,0),2))",
    "XORD(OURUNPT((0,0),(1,@),1,2))", "ARCTHRO((1,0),(0,1),(@,0))", "SCALE3PTS((0,0),(@,0),(1,5))",
    "CSRADAT((0,0),(@,10),5,0)",   "XORD(CINTERsect(CONX(@,0),CONY(0,@)))", "ITEMEXISTs((0.05))",
    "SECEXISTs(L1)",               "XORD(HANDLE('(0.01) ..0.05',@))", "INUMBER('(:L1,0.05)')",
    "SLEngth(ITEMTYPE('(0.05)'))", "SLEngth(ISECNAME('(:L1,0.05)'))", "OFFset((1,@),(0.01))",
    "XORD(STArt((0.01)))",         "XORD(MIDOFFSET((0.01),@))",   "SLEngth(NEXt((0.01)))",
    "CASE(@,@,@,1,3)",             "MINMAX(@,1,3)",               "MAXimum(@,@,2)",
    "TABLE(@,0,10,20,100,200)",    "STEp(@,1,10,2,20,3)",         "LINESTEP(@,0,10,100,20,7)",
    "MODIFY(@,1,0,10,1,7,105)",    "SPEEDSTEP(300,@,100,20)",     "RUNSPEED(@,100,4)",
    "NUMber('3+1/2')",             "VARUSED('A','A+A*2')",        "SLEngth(INTSYSVAR('#sec$'))",
    "PFITSCALE(0,0,10,5,0,0,100,100,@,0)", "UNITS(@,1)",          "SLEngth(NUMTEXT(@,1,2,0))",
};

std::string exprcall(reader& r, int depth) {
  const std::string f = kCalls[r.pick(static_cast<int>(sizeof kCalls / sizeof kCalls[0]))];
  std::string out;
  for (char c : f) out += c == '@' ? expr(r, depth + 1) : std::string(1, c);
  return out;
}

// Functions of one and of two numbers, SLEngth of a text.
std::string call(reader& r, int depth) {
  static const char* const kOne[] = {"ABS(", "INT(", "SQRT(", "ABSolute(", "INTeger(", "SIN(", "COS(", "ARCTan(",
                                     "TAN("};
  static const char* const kTwo[] = {"MOD(", "POWer(", "ROUnd(", "ROUNDUp("};
  switch (r.pick(3)) {
    case 0: return std::string(kTwo[r.pick(4)]) + expr(r, depth + 1) + "," + expr(r, depth + 1) + ")";
    case 1:
      if (r.pick(2) == 0) return std::string("SLEngth(") + kTexts[r.pick(3)] + ")";
      [[fallthrough]];
    default: return std::string(kOne[r.pick(9)]) + expr(r, depth + 1) + ")";
  }
}

std::string expr(reader& r, int depth) {
  const int k = r.pick(depth > 2 ? 2 : 7);
  switch (k) {
    case 0: return kConstants[r.pick(16)];
    case 1: return kNames[r.pick(static_cast<int>(sizeof kNames / sizeof kNames[0]))];
    case 2: return "(" + expr(r, depth + 1) + ")";
    case 3: return "-" + expr(r, depth + 1);
    case 4: return r.pick(4) == 0 ? exprcall(r, depth) : call(r, depth);
    case 5:
      if (r.pick(3) == 0) return expr(r, depth + 1) + (r.pick(2) == 0 ? " AND " : " OR ") + expr(r, depth + 1);
      [[fallthrough]];
    default: {
      const std::string sp = r.pick(3) == 0 ? " " : "";
      return expr(r, depth + 1) + sp + kOperators[r.pick(12)] + sp + expr(r, depth + 1);
    }
  }
}

// A text: a literal, a text variable, or texts joined (by a blank or a comma).
std::string textexpr(reader& r, int depth) {
  switch (r.pick(depth > 1 ? 2 : 4)) {
    case 0: return kLiterals[r.pick(6)];
    case 1: return kTexts[r.pick(3)];
    default: return textexpr(r, depth + 1) + (r.pick(2) == 0 ? " " : ",") + textexpr(r, depth + 1);
  }
}

std::string verb(reader& r, const char* shortform, const char* longform) {
  switch (r.pick(4)) {
    case 0: return shortform;
    case 1: {
      std::string s = longform;
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      return s;
    }
    default: return longform;
  }
}

std::string setline(reader& r) {
  const std::string sp = r.pick(2) == 0 ? " " : "";
  if (r.pick(4) == 0) return verb(r, "SET", "SET") + " " + kTexts[r.pick(3)] + sp + "=" + sp + textexpr(r, 0);
  return verb(r, "SET", "SET") + " " + kTargets[r.pick(6)] + sp + "=" + sp + expr(r, 0);
}

// The parameters of the called file: n a number, t a text.
std::string gparams;

// The values an EXEcute passes: mostly those the called file takes, else
// numbers and texts at random.
std::string passed(reader& r) {
  std::string v;
  if (r.pick(5) != 0) {
    for (char c : gparams) v += " " + (c == 't' ? textexpr(r, 1) : expr(r, 1));
    return v;
  }
  const int n = r.pick(4);
  for (int i = 0; i < n; ++i) v += " " + (r.pick(3) == 0 ? textexpr(r, 1) : expr(r, 1));
  return v;
}

// A block of IF or TRY around one or two statements, with or without its
// second part, closed: most blocks of a file are well formed.
void block(reader& r, std::vector<std::string>& lines, const std::function<std::string()>& statement) {
  const bool trap = r.pick(2) == 0;
  lines.push_back(trap ? (r.pick(2) == 0 ? "TRY" : "TRY UIDIVZ UIDARG") : verb(r, "IF", "IF") + " " + expr(r, 0));
  for (int k = 1 + r.pick(2); k > 0; --k) lines.push_back(statement());
  if (r.pick(2) == 0) {
    lines.push_back(trap ? verb(r, "REC", "RECover") : verb(r, "ELS", "ELSe"));
    lines.push_back(statement());
  }
  lines.push_back(trap ? verb(r, "ENDT", "ENDTry") : verb(r, "ENDI", "ENDIf"));
}

// The called file: its parameters, then a few statements without jumps or
// calls, which may end it early (RETurn) or fail.
std::string subfile(reader& r) {
  static const char* const kParams[] = {"", "PARameter &A", "PARameter &A,&B", "PARameter &A,&S$",
                                        "PARAMETER &A,&B,&C"};
  static const char* const kKinds[] = {"", "n", "nn", "nt", "nnn"};
  std::vector<std::string> lines;
  const int p = r.pick(5);
  gparams = kKinds[p];
  if (p > 0) lines.push_back(kParams[p]);
  const int n = r.pick(8);
  for (int i = 0; i < n && r.more(); ++i) {
    switch (r.pick(11)) {
      case 9:
      case 10: block(r, lines, [&r] { return setline(r); }); break;
      case 0: lines.push_back("SET R = R+1"); break;
      case 1: lines.push_back(p > 0 ? "SET R = R+&A" : "SET R = R*2"); break;
      case 2: lines.push_back(setline(r)); break;
      case 3: lines.push_back("IF " + expr(r, 0)); break;
      case 4: lines.push_back("ELSe"); break;
      case 5: lines.push_back("ENDIf"); break;
      case 6: lines.push_back(r.pick(2) == 0 ? "TRY" : "RECover"); break;
      case 7: lines.push_back(r.pick(3) == 0 ? "RETurn" : "ENDTry"); break;
      default: lines.push_back(p >= 3 ? "SET U$ = &S$,'+'" : "SET Q = Q+1"); break;
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The loop: I counts the passes; nothing but the skeleton stores I, and
// every jump back is guarded by I, so each file ends.
std::string loopfile(reader& r, uint8_t head) {
  std::vector<std::string> lines;
  const int passes = 1 + (head >> 3) % 6;
  lines.push_back("SET I = 0");
  lines.push_back("SET R = 0");
  lines.push_back("SET T$ = 'abc'");
  if (r.pick(2) == 0) lines.push_back("SET U$ = ''");
  // Mostly every name defined, so that a pass gets past its first read.
  const uint8_t undefined = r.pick(4) == 0 ? r.byte() : 0;
  int bit = 0;
  for (const char* v : {"A", "B", "C", "Q", "ZU", "A1"})
    if ((undefined & (1 << bit++)) == 0) lines.push_back(std::string("SET ") + v + " = " + kConstants[r.pick(16)]);
  if ((undefined & 0x40) == 0) {
    lines.push_back("DEFine &K");  // a name of the file's level
    if (r.pick(2) == 0) lines.push_back(std::string("SET &K = ") + kConstants[r.pick(16)]);
    lines.push_back("DEFine &S$");
  }
  lines.push_back(verb(r, "LAB", "LABel") + " 10");
  lines.push_back("SET I=I+1");
  std::vector<int> pending;  // forward labels jumped to and not placed yet
  int nextlabel = 20;
  int body = 0;
  while (r.more() && body < 24) {
    ++body;
    switch (r.pick(31)) {
      case 0: case 1: case 2: lines.push_back(setline(r)); break;
      case 29:
      case 30: {
        // The numbering and ordering verbs, with numbers from the table.
        static const char* const kOrder[] = {"ITEm", "LASt", "SCRoll", "REOrder", "REVerse", "SEQUENCE", "WORk"};
        static const char* const kTails[] = {"", " INItial", " CP", " ITEm 20", " LAYOUT", " FROm 0,0", " :"};
        const int v = r.pick(7);
        std::string line = kOrder[v];
        if (v != 6)
          for (int k = r.pick(4); k > 0; --k) line += std::string(" ") + kConstants[r.pick(16)];
        lines.push_back(line + kTails[r.pick(7)]);
        break;
      }
      case 26:
      case 27: {
        // GET takes the next line as data: the reader must pass over it on
        // every path (also when a skip reads it as a statement).
        static const char* const kData[] = {"1,2", "  7 , 8", "(1+2) 3", "abc def", "", "0.5", "!x"};
        const bool text = r.pick(3) == 0;
        const std::string get = r.pick(2) == 0 ? "GET" : "get";
        lines.push_back(text ? get + " " + kTexts[r.pick(3)] : get + " " + kTargets[r.pick(6)] + " " + kTargets[r.pick(6)]);
        const std::string data = r.pick(2) == 0 ? std::string(kConstants[r.pick(16)]) : kData[r.pick(7)];
        lines.push_back(safetext(data) ? data : "1,2");
        break;
      }
      case 3: lines.push_back(setline(r) + ";" + setline(r)); break;
      case 4: lines.push_back(verb(r, "IF", "IF") + " " + expr(r, 0)); break;
      case 5: lines.push_back(verb(r, "ELS", "ELSe")); break;
      case 6: lines.push_back(verb(r, "ENDI", "ENDIf")); break;
      case 7: {
        const std::string n = std::to_string(1 + r.pick(passes));
        if (r.pick(2) == 0) {
          lines.push_back("IF I<" + n);
          lines.push_back(verb(r, "GOT", "GOTo") + " 10");
          lines.push_back("ENDIf");
        } else {
          lines.push_back("IF I<" + n + ";GOTo 10;ENDIf");
        }
        break;
      }
      case 8:
        if (nextlabel < 99) {
          pending.push_back(nextlabel);
          lines.push_back(verb(r, "GOT", "GOTo") + " " + std::to_string(nextlabel++));
        }
        break;
      case 9:
        if (!pending.empty()) {
          lines.push_back("LABel " + std::to_string(pending.front()));
          pending.erase(pending.begin());
        }
        break;
      case 10: lines.push_back(r.pick(2) == 0 ? "TRY" : "TRY UIDIVZ"); break;
      case 11: lines.push_back(verb(r, "REC", "RECover")); break;
      case 12: lines.push_back(verb(r, "ENDT", "ENDTry")); break;
      case 13: lines.push_back(verb(r, "DEF", "DEFine") + " " + kTargets[r.pick(6)]); break;
      case 14: {
        // A few raw bytes, never the counter or a continuation.
        std::string raw;
        const int len = 1 + r.pick(24);
        for (int k = 0; k < len && r.more(); ++k) {
          const char c = static_cast<char>(r.byte());
          if (c == '\n' || c == '\r') break;
          raw += c;
        }
        if (raw.find_first_of("Ii&") == std::string::npos && safetext(raw)) lines.push_back(raw);
        break;
      }
      case 15: {
        // Enough lines that a pass no longer fits the channel's buffer.
        const int n = 10 + r.pick(8) * 15;
        const std::string filler = r.pick(2) == 0 ? "SET Q = Q+1" : "! filler line";
        for (int k = 0; k < n; ++k) lines.push_back(filler);
        break;
      }
      case 16: lines.push_back(setline(r) + " &"); lines.push_back("  +1"); break;
      case 17: lines.push_back(r.pick(2) == 0 ? "" : "   ! a comment"); break;
      case 18: lines.push_back("  " + setline(r) + " ! note"); break;
      case 19: lines.push_back(verb(r, "IF", "IF") + " " + expr(r, 0) + ";" + setline(r) + ";ENDIf"); break;
      case 20:
      case 21: lines.push_back(verb(r, "EXE", "EXEcute") + " " + kSubName + passed(r)); break;
      case 22: lines.push_back(verb(r, "SET", "SET") + " " + kTexts[r.pick(3)] + " = " + textexpr(r, 0)); break;
      case 23:
      case 24:
      case 25:
        block(r, lines, [&r] {
          return r.pick(4) == 0 ? verb(r, "EXE", "EXEcute") + " " + kSubName + passed(r) : setline(r);
        });
        break;
      default: lines.push_back(setline(r) + (r.pick(2) == 0 ? "" : "   ")); break;
    }
  }
  const bool inside = r.pick(2) == 0;
  if (inside)
    for (int l : pending) lines.push_back("LABel " + std::to_string(l));
  lines.push_back("IF I<" + std::to_string(passes));
  lines.push_back(verb(r, "GOT", "GOTo") + " 10");
  lines.push_back(verb(r, "ENDI", "ENDIf"));
  if (!inside && r.pick(4) != 0)
    for (int l : pending) lines.push_back("LABel " + std::to_string(l));
  if (r.pick(2) == 0) lines.push_back("SET ZU = A+B*C");
  // The level's names end with the file: kept where the comparison sees it.
  if ((undefined & 0x40) == 0) lines.push_back("SET ZK = &K");
  if ((undefined & 0x40) == 0) lines.push_back("SET V$ = &S$");
  const char* eol = r.pick(3) == 0 ? "\n" : "\r\n";
  std::string text;
  for (const std::string& l : lines) text += l + eol;
  return text;
}

// ---------------------------------------------------------------- runs

void writefile(const char* name, const std::string& text) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void leavelevels() {
  while (gwork->execlevel > 0) {
    zexeclevel& l = gwork->execlevels[gwork->execlevel];
    if (l.filecode != 0) releasefilecode(l.filecode);
    l.filecode = 0;
    --gwork->execlevel;
  }
}

void resetstate() {
  leavelevels();
  gwork->execlevel = 0;
  gwork->listrundepth = 0;
  gwork->stopflag = 0;
  freemacros();
  tracereset();
  resetcontrollevels();
  clearcmdstate();
  clearmsg();
  gwork->parsedcmd.cmdcode = kNoCommand;
  gwork->cmdtextlen = 0;
  gwork->scanpos = 0;
  gwork->nextcmdlen = 0;
  std::memset(gwork->pendingcode, ' ', 6);
}

void variables(zdoc_tag* doc, std::vector<std::string>& out) {
  for (const char* n : {"T$", "U$", "V$"}) {
    char text[4097] = {};
    const int found = gettextvarbyname(doc, n, text, 4096);
    clearmsg();
    out.push_back(std::string(n) + "=" + (found ? "'" + std::string(text) + "'" : "?"));
  }
  for (const char* n : {"I", "A", "B", "C", "Q", "ZU", "A1", "ZK", "R"}) {
    float v = 0;
    const int found = getrealvarbyname(doc, n, &v);
    clearmsg();
    char text[64];
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::snprintf(text, sizeof text, "%s=%s%08x", n, found ? "" : "?", found ? bits : 0u);
    out.emplace_back(text);
  }
}

// mode 0: every shortcut off; 1: on; 2: on, each cache hit compiled again.
std::vector<std::string> runall(const std::string& text, const std::string& sub, int mode) {
  std::vector<std::string> out;
  setlinecache(mode != 0);
  setstmtcache(mode != 0);
  setfastlines(mode != 0);
  setstmtcachecheck(mode == 2);
  gout = &out;
  if (chdir(gdir.c_str()) != 0) std::abort();
  // Through the run-command service, as the console and the front end run it.
  {
    writefile(kLoopName, text);
    writefile(kSubName, sub);
    resetstate();
    zdoc_tag* doc = new zdoc_tag;
    initdoc(doc);
    doc->loaded = 1;
    setcurdoc(doc);
    char code[7] = "      ";
    const std::string command = std::string("EXEcute ") + kLoopName;
    const int ret = iruncommand_impl(doc, nullptr, nullptr, command.c_str(), code);
    flushconsole();
    out.push_back("ret " + std::to_string(ret) + " code " + std::string(code, 6) + " level " +
                  std::to_string(gwork->execlevel));
    variables(doc, out);
    resetstate();
    setcurdoc(nullptr);
    freedoc(doc);
    delete doc;
  }
  // Step by step at level 1 with every failure printed.
  {
    writefile(kLoopName, text);
    writefile(kSubName, sub);
    resetstate();
    zdoc_tag* doc = new zdoc_tag;
    initdoc(doc);
    doc->loaded = 1;
    setcurdoc(doc);
    const uint8_t fc = getfilecode(kFileText, kCmdFileRead, kLoopName, "");
    if (fc == 0) std::abort();
    gwork->execlevel = 1;
    gwork->execlevels[1] = zexeclevel{};
    gwork->execlevels[1].filecode = fc;
    gwork->execlevels[1].leveltype = 1;
    gwork->scanpos = kLineDone;
    markcontrollevel();
    int steps = 0;
    for (; steps < 2000 && gwork->execlevel > 0; ++steps) execommand(nullptr);
    flushconsole();
    out.push_back("steps " + std::to_string(steps) + " level " + std::to_string(gwork->execlevel) + " msg " +
                  std::string(gwork->messagecode, 6));
    variables(doc, out);
    resetstate();
    setcurdoc(nullptr);
    freedoc(doc);
    delete doc;
  }
  gout = nullptr;
  setstmtcachecheck(0);
  // Back where the fuzzer writes what it finds.
  if (chdir(ghome.c_str()) != 0) std::abort();
  return out;
}

void compare(const std::string& text, const std::vector<std::string>& a, const std::vector<std::string>& b,
             const char* what) {
  if (a == b) return;
  std::fprintf(stderr, "==== %s differs from the ordinary path. File:\n%s\n==== ordinary | %s\n", what,
               text.c_str(), what);
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string x = i < a.size() ? a[i] : "<none>";
    const std::string y = i < b.size() ? b[i] : "<none>";
    std::fprintf(stderr, "%s %s\n   | %s\n", x == y ? " " : "*", x.c_str(), y.c_str());
  }
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
    guirunning = 1;  // typed input is at an end at once: nothing waits
    // A small folder of its own: names that miss are looked up among the
    // entries of each folder of the path, and /tmp may hold thousands.
    char shm[] = "/dev/shm/qb_cmdfile_fuzz_XXXXXX";
    char tmp[] = "/tmp/qb_cmdfile_fuzz_XXXXXX";
    char* dir = mkdtemp(shm);
    if (dir == nullptr) dir = mkdtemp(tmp);
    if (dir == nullptr) std::abort();
    gdir = dir;
    char home[4096];
    if (getcwd(home, sizeof home) == nullptr) std::abort();
    ghome = home;
    std::atexit([] {
      std::remove((gdir + "/" + kLoopName).c_str());
      std::remove((gdir + "/" + kSubName).c_str());
      rmdir(gdir.c_str());
    });
    gshow = std::getenv("CMDFILE_FUZZ_SHOW") != nullptr;
    setreportsink(capturereport);
    setconsolesink(captureconsole);
  }
  if (size == 0 || size > 4096) return -1;
  reader r{data, size};
  const uint8_t head = r.byte();
  std::string text;
  std::string sub;
  if ((head & 7) == 0) {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() > 2000 || !safetext(text)) return -1;
  } else {
    sub = subfile(r);
    text = loopfile(r, head);
  }
  const std::vector<std::string> slow = runall(text, sub, 0);
  gfastbefore = fastlinecount();
  const std::vector<std::string> fast = runall(text, sub, 1);
  if (gshow) {
    std::fprintf(stderr, "---- file\n%s---- called file\n%s---- ordinary path (fast lines taken with shortcuts: %ld)\n",
                 text.c_str(), sub.c_str(), fastlinecount() - gfastbefore);
    for (const std::string& l : slow) std::fprintf(stderr, "%s\n", l.c_str());
  }
  const std::string files = sub.empty() ? text : text + "==== called file " + kSubName + ":\n" + sub;
  compare(files, slow, fast, "fast");
  const long before = stmtcachemismatches();
  const std::vector<std::string> checked = runall(text, sub, 2);
  compare(files, slow, checked, "checked");
  if (stmtcachemismatches() != before) {
    std::fprintf(stderr, "==== a cache hit differs from a compile. File:\n%s\n", files.c_str());
    __builtin_trap();
  }
  return 0;
}
