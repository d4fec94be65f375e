/*
 * Exercises the builtin functions and operators by pushing operands on the real and text stacks,
 * dispatching by table index and reading back the stack tops and the message code. Two tests walk
 * the whole table, one comparing names and tokens, the other proving that an entry with a body has
 * some visible effect. The rest pin down single functions: tolerances, rounding, refused operands,
 * and lookups in the open form and the command menu. Most go through callbuiltin directly, while
 * the last compiles expression text so that the same functions are reached through the compiler.
 * Stacks, message, current document, prompt area and terminal are shared state, so each test works
 * from cleared stacks and puts back the globals it changes.
 */
#include "core/func/builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/func/valuestack.h"
#include "core/lang/compilecmd.h"
#include "core/lang/formrecords.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/terminal.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// The message code is a fixed field of six characters, and a blank first character means that no
// message is set. That case becomes the empty string, so tests can compare with "" for success.
std::string code() { return gwork->messagecode[0] == ' ' ? std::string() : std::string(gwork->messagecode, 6); }

// The function table as the language defines it: name (capitals = shortest
// abbreviation) and I-code token of every function index.
struct tableentry {
  const char* name;
  // 0 marks an entry without a token of its own. Several entries share it, so it can't be looked
  // up backwards.
  int token;
};
// The position of a row is the function index, so a row added or moved here shifts every index
// after it. A row too few would leave a null name at the end, which the std::string built from it
// can't take.
const tableentry kTable[kFunctionNameCount] = {
    {"ABSolute", 400}, {"ALIGNOSCAL", 376}, {"ANCHOR", 489}, {"ANCHORREF", 359},
    {"ANGle", 401}, {"ANGLEREF", 394}, {"ARCCos", 402}, {"ARCREF", 393},
    {"ARCSin", 403}, {"ARCTan", 404}, {"ARCTHRO", 387}, {"AREAM", 341},
    {"AREAUNIT", 281}, {"AT", 405}, {"BCASE", 352}, {"BLKBRDSIZX", 1333},
    {"BLKBRDSIZY", 1334}, {"BLKCCOUNT", 1306}, {"BLKCNAME", 1307}, {"BLKCNCOUNT", 1308},
    {"BLKFRMSIZE", 1309}, {"BLKGRDBANG", 1310}, {"BLKGRDBID", 1311}, {"BLKGRDBRAD", 1312},
    {"BLKGRDCNT", 1313}, {"BLKGRDEND", 1314}, {"BLKGRDLINE", 1315}, {"BLKGRDNREQ", 1316},
    {"BLKGRDNUMB", 1317}, {"BLKGRDPOS", 1318}, {"BLKGRDSLEN", 1319}, {"BLKGRDST", 1320},
    {"BLKGRDTLEN", 1321}, {"BLKGRDWID", 1322}, {"BOARDAREA", 306}, {"BOARDWT", 307},
    {"BRIdges", 406}, {"BRIPOS", 271}, {"BSTRing", 468}, {"BUNITS", 353},
    {"CALCEXPr", 333}, {"CASE", 358}, {"CCNAME", 295}, {"CCTYPE", 294},
    {"CENter", 38}, {"CENtre", 38}, {"CHR", 371}, {"CINTERsect", 1330},
    {"CLAss", 479}, {"COLORBLOCK", 486}, {"COMpare", 39}, {"CONextend", 1325},
    {"CONNORMal", 1326}, {"CONTAN", 1327}, {"CONTROL1", 493}, {"CONTROL2", 494},
    {"CONVUNITS", 354}, {"CONX", 1328}, {"CONY", 1329}, {"COOrd", 0},
    {"CORner", 40}, {"COS", 407}, {"COSTBOARD", 313}, {"COSTC", 302},
    {"COSTC1000", 303}, {"COSTDIE", 316}, {"COSTDIEC", 317}, {"COSTHOUR", 290},
    {"COSTINK", 314}, {"COSTITEMS", 319}, {"COSTPRINT", 315}, {"COSTSHEET", 291},
    {"COSTSHT", 318}, {"COSTTOT", 320}, {"COTAN", 360}, {"CSRADAT", 390},
    {"CUMEVAL", 326}, {"DATECONV", 263}, {"DBDIR", 370}, {"DBDSGNNAM", 261},
    {"DBENTGET", 1323}, {"DBGET", 343}, {"DBGETATT", 1324}, {"DBGETREV", 277},
    {"DBGETUSR", 344}, {"DBPROJ", 1300}, {"DBSLSPNAM", 262}, {"DCA", 408},
    {"DESC", 334}, {"DESVAR", 336}, {"DIStance", 410}, {"DIVide", 411},
    {"DIVNEAR", 467}, {"DIVPlot", 409}, {"END", 41}, {"EOF", 485},
    {"EXPAND", 490}, {"FILEEXISTs", 484}, {"FILENAMe", 412}, {"FILENEG", 413},
    {"FILENUM", 332}, {"FILEPOS", 414}, {"FILEROT", 415}, {"FILESCAle", 416},
    {"FINish", 417}, {"FORmat", 418}, {"FSTring", 419}, {"FSTRINGS", 398},
    {"FWOrd", 420}, {"FWORDS", 477}, {"HANDLE", 377}, {"HANDLE1", 342},
    {"HANDLEPT", 361}, {"HASH", 472}, {"HTLINE", 1304}, {"HTNAME", 1305},
    {"IMAGETYPE", 396}, {"INCH", 42}, {"INCLUDE", 265}, {"INCREF", 474},
    {"INKCOSTWT", 292}, {"INKCOVER", 293}, {"INKNAME", 323}, {"INKNCOST", 322},
    {"INKTOTWT", 324}, {"INKWT", 321}, {"INSIDE", 476}, {"INTeger", 43},
    {"INTERsect", 421}, {"INTOFFSET", 385}, {"INTSYSVAR", 498}, {"INUMBER", 464},
    {"ISECADDR", 492}, {"ISECNAME", 463}, {"ITEm", 422}, {"ITEMC1000", 287},
    {"ITEMCOST", 288}, {"ITEMDEL", 285}, {"ITEMEXISTs", 483}, {"ITEMNAME", 495},
    {"ITEMORD", 284}, {"ITEMREFs", 475}, {"ITEMTYPE", 423}, {"ITEMYIELD", 286},
    {"JUStify", 424}, {"LAYEREXIST", 264}, {"LENgth", 44}, {"LENOFF", 388},
    {"LENTYPE", 282}, {"LENUNIT", 280}, {"LENXORD", 383}, {"LENYORD", 382},
    {"LIBRARY", 355}, {"LINECon", 425}, {"LINEPcon", 426}, {"LINESTEP", 331},
    {"LOWERcase", 499}, {"LTCOST", 273}, {"LTHEIGHT", 272}, {"LTLENGTH", 275},
    {"LTLINE", 276}, {"LTNAME", 274}, {"MAXimum", 462}, {"MIDOFFSET", 384},
    {"MIDPT", 395}, {"MINimum", 461}, {"MINIT", 460}, {"MINMAX", 347},
    {"MKRC", 300}, {"MKRS", 299}, {"MKRT", 298}, {"MM", 45},
    {"MOD", 427}, {"MODIFY", 327}, {"MODTIME", 397}, {"MTEXT", 470},
    {"NCUMES", 325}, {"NEARPlot", 428}, {"NEXt", 429}, {"NEXTINC", 469},
    {"NEXTNUM", 466}, {"NICKPOS", 269}, {"NTHNICKN", 1332}, {"NTHNICKW", 1331},
    {"NUMber", 465}, {"NUMBERUP", 340}, {"NUMITEMS", 496}, {"NUMSHEETS", 308},
    {"NUMTEXT", 349}, {"NUP", 279}, {"OFFset", 430}, {"OFFSET2", 392},
    {"ORIent", 431}, {"OURUNPT", 389}, {"PACk", 46}, {"PFITPOS", 364},
    {"PFITSCALE", 365}, {"POIntage", 432}, {"POSition", 433}, {"POWer", 434},
    {"PRINTID", 399}, {"PROJBOM", 1301}, {"PROJBOMSUM", 1302}, {"PROJBOMT", 1303},
    {"PROJLEN", 391}, {"PROJRAD", 381}, {"PVAR", 337}, {"RADBUTEXT", 345},
    {"RADIAL", 362}, {"RADius", 47}, {"REGDIR", 368}, {"REPVAR", 356},
    {"ROUnd", 48}, {"ROUNDDown", 435}, {"ROUNDUp", 436}, {"RSTring", 437},
    {"RTLINE", 259}, {"RTNAME", 260}, {"RULELEN", 338}, {"RULELENQ", 278},
    {"RUNLENGTH", 296}, {"RUNSPD", 301}, {"RUNSPEED", 328}, {"RUNTIME", 297},
    {"RUNWASTE", 289}, {"RVSTring", 497}, {"RWORD", 473}, {"SCALE3PTS", 363},
    {"SCATPT", 373}, {"SCCOUNT", 267}, {"SCNAME", 266}, {"SCNCOUNT", 268},
    {"SECADDR", 480}, {"SECEXISTs", 482}, {"SECtion", 438}, {"SHTSIZEX", 304},
    {"SHTSIZEY", 305}, {"SIN", 439}, {"SIZe", 440}, {"SLAnt", 441},
    {"SLEngth", 49}, {"SPEEDSTEP", 335}, {"SQRT", 442}, {"STArt", 50},
    {"STEp", 443}, {"STEPI", 444}, {"STEPM", 445}, {"STEPUP", 339},
    {"STRing", 0}, {"STRIPPT", 367}, {"STROKE", 487}, {"SUBstring", 446},
    {"SUBTYPE", 270}, {"SWIDTH", 488}, {"TABLE", 329}, {"TABLE2", 330},
    {"TAN", 447}, {"TCASE", 351}, {"TCOMPare", 369}, {"TEXt", 448},
    {"TEXT2Coord", 450}, {"TEXTCoord", 449}, {"TEXTSIZE", 478}, {"TLIBRARY", 346},
    {"TUNITS", 348}, {"TYPe", 451}, {"UNITS", 357}, {"UPPBLEN", 283},
    {"UPPercase", 452}, {"VALue", 453}, {"VAREXISTs", 481}, {"VARUSED", 374},
    {"VARUSEDC", 375}, {"VARUSEDL", 372}, {"VECADD", 378}, {"VECBYANG", 350},
    {"VECROTATE", 366}, {"VECSCALE", 379}, {"VECSUB", 380}, {"VERSION", 471},
    {"WASTEMKRY", 310}, {"WASTESHT", 309}, {"WASTESO", 311}, {"WASTETOT", 312},
    {"WBOTtom", 454}, {"WIDth", 455}, {"WLEFt", 456}, {"WORD", 457},
    {"WRIGht", 458}, {"WRITEABLE", 386}, {"WSCALE", 491}, {"WTOP", 459},
    {"XORD", 51}, {"YORD", 52}, {"", 0}, {"", 0},
    {"", 0}, {"TCONcat", 16}, {"OR", 17}, {"AND", 18},
    {"NOT", 19}, {"EQ", 20}, {"NE", 21}, {"LT", 22},
    {"LE", 23}, {"GT", 24}, {"GE", 25}, {"TEXTVAL1", 26},
    {"TEXTVAL", 27}, {"TEXTWID", 28}, {"ADD", 29}, {"SUB", 30},
    {"MULt", 31}, {"DIV", 32}, {"UADD", 0}, {"USUB", 33},
    {"TEXTIREF", 34}, {"CONCATINT", 35},
};

// Gives each test its own initialised document as the current one, with empty stacks and no
// message. The two helpers leave stacks and message as the call left them, so a test can inspect
// both afterwards.
class BuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saveddoc_ = getcurdoc();
    iinitdoc_impl(&doc_);
    setcurdoc(&doc_);
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    clearcmdstate();
    // The former document becomes current again before doc_ is freed, so the current document
    // doesn't point at freed contents. This also undoes a test that set the current document to
    // null.
    setcurdoc(saveddoc_);
    freedoc(&doc_);
    clearmsg();
  }
  // Pushes the reals, calls the function and returns the top real.
  float call(int index, std::initializer_list<float> args) {
    // Clearing first makes the stack depth and the code afterwards belong to this call alone.
    clearcmdstate();
    clearmsg();
    // Arguments are pushed from left to right, so the last one ends on top as realat(0). For {2,
    // 3} the subtraction sees 3 on top of 2 and gives -1.
    for (float a : args) pushreal(a);
    callbuiltin(index);
    // -999 stands for an empty real stack. A refused call often leaves its operand there, and then
    // that operand is returned.
    return realtop() > 0 ? realat(0) : -999.0f;
  }
  // Compiles and runs a number expression the way statements run it.
  float eval(const char* text) {
    clearcmdstate();
    clearmsg();
    int n = static_cast<int>(std::strlen(text));
    // The text is copied without its terminating zero, and cmdtextlen alone tells the compiler
    // where it ends. The expression must fit in cmdtext.
    std::memcpy(gwork->cmdtext, text, static_cast<size_t>(n));
    gwork->cmdtextlen = static_cast<int16_t>(n);
    uint8_t done = 0;
    // kStmtNumber has the text compiled and run as a number expression, whose value ends on the
    // real stack.
    compilecmd(kStmtNumber, 0, &done);
    return realtop() > 0 ? realat(0) : -999.0f;
  }
  zdoc_tag doc_{};
  zdoc_tag* saveddoc_ = nullptr;
};

TEST_F(BuiltinsTest, FunctionTableAgreesWithTheNamesAndTokens) {
  for (int i = 0; i < kFunctionNameCount; ++i) {
    std::string padded(kTable[i].name);
    // The vocabulary word has a fixed width filled with blanks and no terminator, so the expected
    // name is padded to the same width. The comparison respects case, because the capitals carry
    // the abbreviation.
    padded.resize(kVocabWordLen, ' ');
    EXPECT_EQ(std::string(functionnames[i].word, kVocabWordLen), padded) << "index " << i;
    EXPECT_EQ(functionnames[i].icode, kTable[i].token) << "index " << i;
    // The names and the bodies live in two separate tables under the same index. Checking both
    // against the same row shows that they are in step.
    EXPECT_EQ(builtintokens[i].token, kTable[i].token) << "index " << i;
    // Every token but 0 leads back to an entry of the same token.
    if (kTable[i].token != 0) {
      // Tokens are compared instead of indexes because two spellings may share one token: CENter
      // and CENtre both have 38, and the lookup can return only one of them.
      EXPECT_EQ(functionnames[functionofcode(kTable[i].token)].icode, kTable[i].token);
    }
  }
  // The entries without an action are exactly these.
  for (int i = 0; i < kFunctionNameCount; ++i) {
    std::string n = kTable[i].name;
    // Having no action is not the same as having token 0: COSTC, COSTC1000, TEXTCoord and
    // TEXT2Coord have real tokens but no body.
    bool none = n.empty() || n == "COOrd" || n == "COSTC" || n == "COSTC1000" || n == "STRing" ||
                n == "TEXT2Coord" || n == "TEXTCoord" || n == "UADD";
    EXPECT_EQ(builtintokens[i].body == nullptr, none) << n;
  }
}

// Every function either computes (its result or its failure shows on the
// stacks or in the message code) or says "NOTIMP": a body that returns
// with nothing changed would pass for a result. Only the entries without an
// action return at once, leaving everything as it was.
TEST_F(BuiltinsTest, EveryFunctionComputesOrSaysNotImplemented) {
  // What a function can visibly change: both stack depths, up to three reals from the top and the
  // top text. A NaN is unequal to itself, so a function that leaves one among these reals counts
  // as having changed something.
  struct snapshot {
    int reals;
    int texts;
    float top[3];
    std::string text;
    bool operator==(const snapshot&) const = default;
  };
  auto take = [] {
    snapshot s{realtop(), texttop(), {}, {}};
    // Slots beyond the stack depth keep their initial zero, so two snapshots of a short stack
    // compare equal.
    for (int k = 0; k < 3 && k < s.reals; ++k) s.top[k] = realat(k);
    char buf[kTextArgSize];
    int n = 0;
    if (s.texts > 0 && toptext(buf, &n)) s.text.assign(buf, static_cast<size_t>(n));
    return s;
  };
  // Two sets of arguments, the second in an inch document with blanks in
  // the text: some real bodies (MM, PACk) change nothing for the first.
  struct arguments {
    // At unit scale 1 MM hands its argument back, and "Qq" has no blanks for PACk to drop. In the
    // second set MM has to convert to inches and " a  b " shrinks to "a b".
    float reals[3];
    const char* text;
    float unitscale;
  } sets[] = {{{3.0f, 7.25f, -2.5f}, "Qq", 1.0f}, {{0.5f, 11.0f, 1234.5678f}, " a  b ", 25.4f}};
  const float scale = doc_.unitscale;
  for (int i = 0; i < kFunctionNameCount; ++i) {
    bool coded = false, changed = false;
    for (const arguments& a : sets) {
      // Functions take different numbers of operands, so the stacks are rebuilt for every function
      // and every set.
      clearcmdstate();
      clearmsg();
      doc_.unitscale = a.unitscale;
      for (float r : a.reals) pushreal(r);
      pushtext(a.text, static_cast<int>(std::strlen(a.text)));
      // Taken after the operands are pushed, so that only the effect of the function itself counts
      // as a change.
      const snapshot before = take();
      callbuiltin(i);
      // The flags add up over both sets: one visible effect in either set is enough for an entry
      // with a body, while an entry without one must show none in both.
      coded = coded || !msgok();
      changed = changed || !(take() == before);
    }
    doc_.unitscale = scale;
    if (builtintokens[i].body == nullptr) {
      EXPECT_FALSE(coded || changed) << kTable[i].name << " has no action and must change nothing";
    } else {
      EXPECT_TRUE(coded || changed) << "index " << i << " " << kTable[i].name
                                    << " neither computes nor says NOTIMP";
    }
  }
  clearcmdstate();
  clearmsg();
}

TEST_F(BuiltinsTest, OperatorsWithTheirTolerances) {
  // Equality has a tolerance: 1 and 1.00005 are equal, 1 and 1.0001 are not. The order operators
  // follow it, so 1 LT 1.00005 is false, 1 LE 1.00005 is true, and GT needs a gap such as 1.0002
  // against 1. AND yields its left operand when both are non-zero, so 2 AND 3 is 2, whereas OR
  // yields a plain 1.
  struct Case {
    int index;
    float a, b, result;
  } cases[] = {
      {OP_AND, 2, 3, 2},     {OP_AND, 0, 3, 0},        {OP_OR, 0, 0, 0},        {OP_OR, 5, 0, 1},
      {OP_EQ, 1, 1.00005f, 1}, {OP_EQ, 1, 1.0001f, 0}, {OP_NE, 1, 1.0001f, 1}, {OP_LT, 1, 1.00005f, 0},
      {OP_LE, 1, 1.00005f, 1}, {OP_GE, 1, 0.99995f, 1}, {OP_GT, 1.0002f, 1, 1}, {OP_GT, 1.00005f, 1, 0},
      {OP_ADD, 2, 3, 5},     {OP_SUB, 2, 3, -1},       {OP_MULT, 2, 3, 6},      {OP_DIV, 1e10f, 2, 5e9f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(call(c.index, {c.a, c.b}), c.result) << c.index << " " << c.a << " " << c.b;
    EXPECT_EQ(code(), "");
    // Two operands went in and exactly one result must remain.
    EXPECT_EQ(realtop(), 1);
  }
  EXPECT_FLOAT_EQ(call(OP_NOT, {0}), 1);
  EXPECT_FLOAT_EQ(call(OP_NOT, {3}), 0);
  EXPECT_FLOAT_EQ(call(OP_USUB, {3}), -3);
}

TEST_F(BuiltinsTest, DivisionByZeroKeepsTheLeftOperand) {
  // A quotient that is too large is treated like a zero divisor: 1e11 / 10 is refused, although
  // 1e10 / 2 passes in the operator test. The divisor is removed and the left operand stays as the
  // result.
  for (auto [a, b] : {std::pair<float, float>{0, 0}, {1e11f, 10}, {1, 0}}) {
    EXPECT_FLOAT_EQ(call(OP_DIV, {a, b}), a);
    EXPECT_EQ(code(), "UIDIVZ");
    EXPECT_EQ(realtop(), 1);
  }
}

TEST_F(BuiltinsTest, OneArgumentFunctions) {
  // Angles are in degrees and 720 is still accepted. Just above it the call fails with UIDARG and
  // leaves the argument as it was, which is why 720.01 comes back in place of a cosine.
  EXPECT_FLOAT_EQ(call(FUNC_COS, {720}), 1);
  EXPECT_EQ(code(), "");
  EXPECT_FLOAT_EQ(call(FUNC_COS, {720.01f}), 720.01f);
  EXPECT_EQ(code(), "UIDARG");
  EXPECT_NEAR(call(FUNC_SIN, {30}), 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(call(FUNC_SQRT, {-4}), -4);
  EXPECT_EQ(code(), "UIDARG");
  EXPECT_FLOAT_EQ(call(FUNC_SQRT, {9}), 3);
  EXPECT_FLOAT_EQ(call(FUNC_ABSOLUTE, {-2.5f}), 2.5f);
  EXPECT_NEAR(call(FUNC_ARCTAN, {1}), 45, 1e-4);
  // A coordinate takes two reals, x below y. Both functions replace the pair by a single real,
  // hence the depth of 1.
  EXPECT_FLOAT_EQ(call(FUNC_XORD, {3, 4}), 3);
  EXPECT_EQ(realtop(), 1);
  EXPECT_FLOAT_EQ(call(FUNC_YORD, {3, 4}), 4);
  EXPECT_EQ(realtop(), 1);
  // No action: the argument stays as the call found it.
  EXPECT_FLOAT_EQ(call(FUNC_COSTC, {7}), 7);
  EXPECT_EQ(code(), "");
  EXPECT_EQ(realtop(), 1);
}

TEST_F(BuiltinsTest, InchAndMillimetreConstantsByDocumentUnit) {
  // In a millimetre document INCH converts and then rounds to a step that suits the size: 25.4
  // becomes 25, 6.35 becomes 6.5 and 0.254 becomes 0.3.
  doc_.unitscale = 1.0f;
  EXPECT_FLOAT_EQ(call(FUNC_INCH, {1}), 25);
  EXPECT_FLOAT_EQ(call(FUNC_INCH, {0.25f}), 6.5f);
  EXPECT_FLOAT_EQ(call(FUNC_INCH, {0.01f}), 0.3f);
  EXPECT_FLOAT_EQ(call(FUNC_MM, {10}), 10);
  // In an inch document MM rounds to binary fractions: 10 mm is 0.3937 inch and becomes 6/16, 4 mm
  // is 0.1575 and becomes 5/32, and 100 mm is 3.937 and becomes 63/16. INCH now returns its
  // argument.
  doc_.unitscale = 25.4f;
  EXPECT_FLOAT_EQ(call(FUNC_INCH, {1}), 1);
  EXPECT_FLOAT_EQ(call(FUNC_MM, {10}), 0.375f);
  EXPECT_FLOAT_EQ(call(FUNC_MM, {4}), 0.15625f);
  EXPECT_FLOAT_EQ(call(FUNC_MM, {100}), 3.9375f);
  // Without a current document there is no unit to convert to, and INCH hands its argument back
  // without a message.
  setcurdoc(nullptr);
  EXPECT_FLOAT_EQ(call(FUNC_INCH, {1}), 1);
  EXPECT_EQ(code(), "");
}

TEST_F(BuiltinsTest, TextOperatorsAndFunctions) {
  // An empty text is a valid operand: its length is 0 and it still leaves the text stack.
  pushtext("", 0);
  callbuiltin(FUNC_SLENGTH);
  EXPECT_EQ(code(), "");
  EXPECT_EQ(texttop(), 0);
  EXPECT_FLOAT_EQ(realat(0), 0);

  clearcmdstate();
  pushtext("AB", 2);
  pushtext("CDE", 3);
  // The upper text is appended to the lower one, and the joined text takes the place of both.
  callbuiltin(OP_TCONCAT);
  char buf[kTextArgSize];
  int len = 0;
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "ABCDE");
  EXPECT_EQ(texttop(), 1);
  callbuiltin(FUNC_SLENGTH);
  EXPECT_FLOAT_EQ(realat(0), 5);

  clearcmdstate();
  pushtext("X", 1);
  pushtext("  a   b  c ", 11);
  // Blanks at both ends go and each inner run becomes one blank, so 11 characters shrink to 5.
  callbuiltin(FUNC_PACK);
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "a b c");
  // The text below is untouched and a text pushed afterwards follows the packed one.
  pushtext("Z", 1);
  // The first join gives "a b cZ" and the second puts the "X" below in front of it. If PACk left
  // the old length of 11 behind, "Z" would land in the wrong place.
  callbuiltin(OP_TCONCAT);
  callbuiltin(OP_TCONCAT);
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "Xa b cZ");
}

TEST_F(BuiltinsTest, MissingOperandsAreRefusedNotRead) {
  // The single operand of the refused addition stays on the stack, which is why the result is 1.
  EXPECT_FLOAT_EQ(call(OP_ADD, {1}), 1);
  EXPECT_EQ(code(), "UIDMIS");
  call(FUNC_YORD, {});
  EXPECT_EQ(code(), "UIDMIS");
  EXPECT_EQ(realtop(), 0);
  call(OP_TCONCAT, {});
  EXPECT_EQ(code(), "UIDMIS");
  // Three reals are too few for ANGLE and must be reported, not completed from whatever lies
  // below.
  call(FUNC_ANGLE, {1, 2, 3});
  EXPECT_EQ(code(), "UIDMIS");
  // Out-of-table indexes do nothing.
  call(kFunctionNameCount, {1});
  call(-1, {1});
  EXPECT_EQ(code(), "");
}

TEST_F(BuiltinsTest, ItemReferenceNumbersMustBeWholeHundredths) {
  // The refused numbers are one with a half hundredth, one below a hundredth, one too large, a
  // negative one and NaN. 0.05, used further down, is exactly five hundredths.
  for (float n : {0.055f, 0.005f, 300.01f, -0.05f, NAN}) {
    clearcmdstate();
    clearmsg();
    pushtext(":L1", 3);
    pushreal(n);
    callbuiltin(FUNC_TYPE);
    EXPECT_EQ(code(), "UILINV") << n;
    // Unlike the arithmetic functions, a refused item reference takes both operands with it and
    // leaves no result.
    EXPECT_EQ(realtop(), 0);
    EXPECT_EQ(texttop(), 0);
  }
  clearcmdstate();
  clearmsg();
  pushtext(":L1", 3);
  pushreal(0.05f);
  callbuiltin(FUNC_TYPE);
  // Only the number check is meant here. The new document need not contain the item, so another
  // code is allowed.
  EXPECT_NE(code(), "UILINV");
}

TEST_F(BuiltinsTest, MenuItemMarkedAsksTheOpenForm) {
  // No form open: every item reads unmarked.
  EXPECT_EQ(call(FUNC_MINIT, {1}), 0.0f);
  EXPECT_EQ(code(), "");
  zformitem plain{}, marked{};
  // Items are numbered from 1. Setting itemcount to 3 while items[3] stays null covers an item
  // that is counted but has no record.
  marked.marked = 1;
  zform form{};
  form.itemcount = 3;
  form.items[1] = &plain;
  form.items[2] = &marked;  // item 3 was never filled in
  // The prompt area is global, and formnumber selects which entry of forms is open. Both values
  // are kept so that later tests find them unchanged.
  const int16_t savednumber = promptarea.formnumber;
  zform* const savedform = promptarea.forms[1];
  promptarea.formnumber = 1;
  promptarea.forms[1] = &form;
  // The number is rounded before the lookup: 1.6 and 2.4 both mean item 2, the marked one. Numbers
  // outside 1 to 3 read as unmarked without a message, even 1e9.
  struct Case {
    float n;
    float result;
  } cases[] = {{1, 0}, {2, 1}, {1.6f, 1}, {2.4f, 1}, {3, 0}, {4, 0}, {0, 0}, {-2, 0}, {1e9f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(call(FUNC_MINIT, {c.n}), c.result) << c.n;
    EXPECT_EQ(code(), "") << c.n;
    EXPECT_EQ(realtop(), 1) << c.n;
  }
  // The form and its items are locals of this test, so the global pointer must be put back before
  // they go out of scope.
  promptarea.forms[1] = savedform;
  promptarea.formnumber = savednumber;
  call(FUNC_MINIT, {});
  EXPECT_NE(code(), "");
}

// MTEXT(n): entry n of the command menu; the next free entry (1 on an empty
// menu) gives the empty text, numbers outside the menu "UIDROW" and the
// empty text.
TEST_F(BuiltinsTest, CommandMenuTexts) {
  // The whole terminal record is copied, since the test overwrites both the menu entries and their
  // count.
  const zterminal saved = gterminal;
  // The name field is cleared to its full width first, so that nothing of a longer former name
  // remains, and the length is kept separately.
  auto entry = [](int n, const char* name) {
    std::memset(gterminal.menus[n].name, 0, kTerminalMenuName);
    std::memcpy(gterminal.menus[n].name, name, std::strlen(name));
    gterminal.menus[n].length = static_cast<int16_t>(std::strlen(name));
  };
  // Returns the message code and hands back the text, which is filled only when exactly one text
  // is on the stack.
  auto mtext = [&](float n, std::string* text) {
    call(FUNC_MTEXT, {n});
    char buf[kTextArgSize + 1];
    int len = 0;
    text->clear();
    if (texttop() == 1 && toptext(buf, &len)) text->assign(buf, static_cast<size_t>(len));
    return code();
  };
  std::string text;
  // Both 0 and 1 describe an empty menu, because the count is the number of the next free entry.
  // Entry 1 is therefore free and gives an empty text, while 2 is already outside.
  for (int16_t empty : {int16_t{0}, int16_t{1}}) {
    gterminal.menucount = empty;
    EXPECT_EQ(mtext(1, &text), "") << empty;
    EXPECT_EQ(text, "");
    EXPECT_EQ(mtext(2, &text), "UIDROW") << empty;
    EXPECT_EQ(text, "");
  }
  entry(1, "DRAW");
  entry(2, "EDIT");
  // Two entries are filled, so the next free one is 3. It reads as empty without a message and 4
  // is refused. Fractions are rounded: 2.4 and 1.5 both give entry 2.
  gterminal.menucount = 3;
  struct {
    float n;
    const char* code;
    const char* text;
  } cases[] = {
      {1, "", "DRAW"}, {2.4f, "", "EDIT"}, {1.5f, "", "EDIT"}, {3, "", ""},
      {0, "UIDROW", ""},     {-2, "UIDROW", ""},      {4, "UIDROW", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mtext(c.n, &text), c.code) << c.n;
    EXPECT_EQ(text, c.text) << c.n;
  }
  gterminal = saved;
}

TEST_F(BuiltinsTest, CompiledExpressionsReachTheDispatcher) {
  doc_.unitscale = 1.0f;
  // MOD takes the sign of its divisor, so MOD(-1,3) is 2. INTeger rounds down, giving -2 for -1.5,
  // but accepts a value just short of a whole number, so 2.99995 gives 3. POWer(10,11) is refused
  // as too large.
  struct Case {
    const char* text;
    float value;
    const char* code;
  } cases[] = {
      {"2 AND 3", 2, ""},         {"5 OR 0", 1, ""},           {"0/0", 0, "UIDIVZ"},
      {"1/0", 1, "UIDIVZ"},       {"COS(720)", 1, ""},
      {"COS(720.01)", 720.01f, "UIDARG"}, {"INCH(1)", 25, ""},  {"INCH(0.01)", 0.3f, ""},
      {"SLEngth('')", 0, ""},     {"MOD(-1,3)", 2, ""},        {"INTeger(2.99995)", 3, ""},
      {"INTeger(-1.5)", -2, ""},  {"POWer(-2,0.5)", 0, "UIDARG"}, {"POWer(0,-1)", 0, "UIDIVZ"},
      {"POWer(10,11)", 0, "UIDVAL"}, {"INCH(0.25)", 6.5f, ""}, {"TAN(90)", 90, "UIDARG"},
      {"2*3+1", 7, ""},
  };
  for (const Case& c : cases) {
    float v = eval(c.text);
    EXPECT_EQ(code(), c.code) << c.text;
    // A value is compared only when the expression succeeds. For the failing cases just the code
    // counts.
    if (*c.code == '\0') {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
  // The same lengths as in the direct calls must give the same fractions when they come through
  // the compiler.
  doc_.unitscale = 25.4f;
  EXPECT_FLOAT_EQ(eval("MM(10)"), 0.375f);
  EXPECT_FLOAT_EQ(eval("MM(4)"), 0.15625f);
  EXPECT_FLOAT_EQ(eval("MM(100)"), 3.9375f);
}

}  // namespace
