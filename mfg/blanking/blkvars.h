// The settings of the blanking tool, kept in the "BLK." record of a
// manufacturing document. This is the one place that names them: every
// reader returns its built-in fallback when the document is null or the
// variable is missing, and the writers define the variable path level by
// level when it does not exist yet. Nothing is cached; every call reads the
// document anew.
#pragma once

struct zdoc_tag;

// Room of a text setting's buffer, terminator included.
constexpr int kBlkTextSize = 260;

float blkgetreal(zdoc_tag* doc, const char* path, float fallback);
// The stored value plus 0.5, truncated toward zero.
int blkgetint(zdoc_tag* doc, const char* path, int fallback);
// false (the buffer emptied) for a null document or a missing variable.
bool blkgettext(zdoc_tag* doc, const char* path, char* buffer);
// Sets the variable; when that fails the path is defined and the variable set
// again. The result of the last attempt.
bool blksetreal(zdoc_tag* doc, const char* path, float value);
// The same for a text. When the second attempt fails too the caller's text is
// emptied, so that a caller that goes on to load a part by that name finds
// none; the failure is still reported.
bool blksettext(zdoc_tag* doc, const char* path, char* text);
// Defines "BLK.", "BLK.FRAME.", ... and finally the whole path. Always true.
bool blkdefinepath(zdoc_tag* doc, const char* path);
bool blkexists(zdoc_tag* doc, const char* path);

// ---- one reader per setting
// Real settings: name, variable, fallback.
#define QB_BLK_REALS(X)                                  \
  X(FrameBoto, "BLK.FRAME.BOTO", 75)                     \
  X(FrameOffset, "BLK.FRAME.OFFSET", 0)                  \
  X(FrameBottom, "BLK.FRAME.BOTTOM", 0)                  \
  X(FrameLeft, "BLK.FRAME.LEFT", 0)                      \
  X(FrameRight, "BLK.FRAME.RIGHT", 0)                    \
  X(FrameTop, "BLK.FRAME.TOP", 0)                        \
  X(FrameZmin, "BLK.FRAME.ZMIN", 65)                     \
  X(FrameZmax, "BLK.FRAME.ZMAX", 1220)                   \
  X(FrameFphgt, "BLK.FRAME.FPHGT", 1063)                 \
  X(FrameFpmaxw, "BLK.FRAME.FPMAXW", -1)                 \
  X(FrameThkh, "BLK.FRAME.THKH", 9)                      \
  X(FrameThkv, "BLK.FRAME.THKV", 10)                     \
  X(FrameCljog, "BLK.FRAME.CLJOG", 10)                   \
  X(FrameLbarw, "BLK.FRAME.LBARW", 10)                   \
  X(UedgeLeft, "BLK.UEDGE.LEFT", 10)                     \
  X(UedgeRight, "BLK.UEDGE.RIGHT", 10)                   \
  X(UedgeTop, "BLK.UEDGE.TOP", 10)                       \
  X(UedgeBot, "BLK.UEDGE.BOT", 10)                       \
  X(UedgeSugwid, "BLK.UEDGE.SUGWID", 0)                  \
  X(UedgeSughgt, "BLK.UEDGE.SUGHGT", 0)                  \
  X(UedgeMaxwid, "BLK.UEDGE.MAXWID", -1)                 \
  X(UedgeMaxhgt, "BLK.UEDGE.MAXHGT", -1)                 \
  X(UedgeMinhgt, "BLK.UEDGE.MINHGT", -1)                 \
  X(UedgeCrad, "BLK.UEDGE.CRAD", 1)                      \
  X(UedgeVcrad, "BLK.UEDGE.VCRAD", 0.02953f)             \
  X(LedgeLeft, "BLK.LEDGE.LEFT", 10)                     \
  X(LedgeRight, "BLK.LEDGE.RIGHT", 10)                   \
  X(LedgeTop, "BLK.LEDGE.TOP", 10)                       \
  X(LedgeBottom, "BLK.LEDGE.BOTTOM", 10)                 \
  X(LedgeCrad, "BLK.LEDGE.CRAD", 1)                      \
  X(LedgeVcrad, "BLK.LEDGE.VCRAD", 0.02953f)             \
  X(GridFoh, "BLK.GRID.FOH", 0)                          \
  X(GridFov, "BLK.GRID.FOV", 0)                          \
  X(GridGo, "BLK.GRID.GO", 0)                            \
  X(LholeHoff, "BLK.LHOLE.HOFF", 0.5f)                   \
  X(LholeMslot, "BLK.LHOLE.MSLOT", 0.5f)                 \
  X(LholeInr, "BLK.LHOLE.INR", -0.5f)                    \
  X(LholeOutr, "BLK.LHOLE.OUTR", -0.5f)                  \
  X(LholeSchav, "BLK.LHOLE.SCHAV", -3)                   \
  X(LholeUschav, "BLK.LHOLE.USCHAV", 0)                  \
  X(LholeScvav, "BLK.LHOLE.SCVAV", -3)                   \
  X(LholeUscvav, "BLK.LHOLE.USCVAV", 0)                  \
  X(LholeScdav, "BLK.LHOLE.SCDAV", -3)                   \
  X(LholeUscdav, "BLK.LHOLE.USCDAV", 0)                  \
  X(LholeScihav, "BLK.LHOLE.SCIHAV", 0.5f)               \
  X(LholeUsciha, "BLK.LHOLE.USCIHA", 0)                  \
  X(LholeScohav, "BLK.LHOLE.SCOHAV", -6.5f)              \
  X(LholeUscoha, "BLK.LHOLE.USCOHA", 0)                  \
  X(LholeScivav, "BLK.LHOLE.SCIVAV", 0.5f)               \
  X(LholeUsciva, "BLK.LHOLE.USCIVA", 0)                  \
  X(LholeScovav, "BLK.LHOLE.SCOVAV", -6.5f)              \
  X(LholeUscova, "BLK.LHOLE.USCOVA", 0)                  \
  X(LholeLtav, "BLK.LHOLE.LTAV", 0.5f)                   \
  X(LholeUltav, "BLK.LHOLE.ULTAV", 0)                    \
  X(LholeBav, "BLK.LHOLE.BAV", 0.5f)                     \
  X(LholeUlbav, "BLK.LHOLE.ULBAV", 0)                    \
  X(LholeLsav, "BLK.LHOLE.LSAV", 0.5f)                   \
  X(LholeUlsav, "BLK.LHOLE.ULSAV", 0)                    \
  X(LholeDtbav, "BLK.LHOLE.DTBAV", 0.5f)                 \
  X(LholeUdtbav, "BLK.LHOLE.UDTBAV", 0)                  \
  X(LholeDsav, "BLK.LHOLE.DSAV", 0.5f)                   \
  X(LholeUdsav, "BLK.LHOLE.UDSAV", 0)                    \
  X(PushHoff, "BLK.PUSH.HOFF", 10)                       \
  X(PushMslot, "BLK.PUSH.MSLOT", 0)                      \
  X(PushInr, "BLK.PUSH.INR", -5)                         \
  X(PushOutr, "BLK.PUSH.OUTR", -5)                       \
  X(PushMrg, "BLK.PUSH.MRG", -1)                         \
  X(PushTtgrid, "BLK.PUSH.TTGRID", 1)                    \
  X(PushSchav, "BLK.PUSH.SCHAV", 6)                      \
  X(PushUschav, "BLK.PUSH.USCHAV", 0)                    \
  X(PushScvav, "BLK.PUSH.SCVAV", 6)                      \
  X(PushUscvav, "BLK.PUSH.USCVAV", 0)                    \
  X(PushScdav, "BLK.PUSH.SCDAV", 6)                      \
  X(PushUscdav, "BLK.PUSH.USCDAV", 0)                    \
  X(PushLtav, "BLK.PUSH.LTAV", 6)                        \
  X(PushUltav, "BLK.PUSH.ULTAV", 0)                      \
  X(PushLbav, "BLK.PUSH.LBAV", 6)                        \
  X(PushUlbav, "BLK.PUSH.ULBAV", 0)                      \
  X(PushLsav, "BLK.PUSH.LSAV", 6)                        \
  X(PushUlsav, "BLK.PUSH.ULSAV", 0)                      \
  X(PushDtbav, "BLK.PUSH.DTBAV", 6)                      \
  X(PushUdtbav, "BLK.PUSH.UDTBAV", 0)                    \
  X(PushDsav, "BLK.PUSH.DSAV", 6)                        \
  X(PushUdsav, "BLK.PUSH.UDSAV", 0)                      \
  X(PairUse, "BLK.PAIR.USE", 1)                          \
  X(PairBdup, "BLK.PAIR.BDUP", 1)                        \
  X(PairHoff, "BLK.PAIR.HOFF", 30)                       \
  X(PairInr, "BLK.PAIR.INR", -5)                         \
  X(PairOutr, "BLK.PAIR.OUTR", -5)                       \
  X(PairShape, "BLK.PAIR.SHAPE", 1)                      \
  X(PairInp, "BLK.PAIR.INP", 1)                          \
  X(PairInu, "BLK.PAIR.INU", 1)                          \
  X(PairMrg, "BLK.PAIR.MRG", -1)                         \
  X(PairMax, "BLK.PAIR.MAX", -1)                         \
  X(PairBar, "BLK.PAIR.BAR", 40)                         \
  X(NssType, "BLK.NSS.TYPE", 1)                          \
  X(NssNar, "BLK.NSS.NAR", 15)                           \
  X(NssWide, "BLK.NSS.WIDE", 35)                         \
  X(NssCtwid, "BLK.NSS.CTWID", 30)                       \
  X(NssCnprng, "BLK.NSS.CNPRNG", 1)                      \
  X(PcellWid, "BLK.PCELL.WID", 10)                       \
  X(PcellCmin, "BLK.PCELL.CMIN", 70)                     \
  X(PcellCmax, "BLK.PCELL.CMAX", 455)                    \
  X(SbarWid, "BLK.SBAR.WID", 4)                          \
  X(PrsPzone, "BLK.PRS.PZONE", 35)                       \
  X(PrsRzone, "BLK.PRS.RZONE", 60)                       \
  X(PrsSzone, "BLK.PRS.SZONE", 14)                       \
  X(TboltL1, "BLK.TBOLT.L1", 420)                        \
  X(TboltL2, "BLK.TBOLT.L2", -1)                         \
  X(TboltLzmax, "BLK.TBOLT.LZMAX", 310)                  \
  X(SopEclrn, "BLK.SOP.ECLRN", 0)                        \
  X(SopDist, "BLK.SOP.DIST", 100)                        \
  X(Blktyp, "BLK.BLKTYP", 0)

// Integer settings (stored value rounded half up): name, variable, fallback.
#define QB_BLK_INTS(X)                      \
  X(FrameOfftyp, "BLK.FRAME.OFFTYP", 4)     \
  X(LedgeLtype, "BLK.LEDGE.LTYPE", 0)       \
  X(LedgeRtype, "BLK.LEDGE.RTYPE", 0)       \
  X(LedgeTtype, "BLK.LEDGE.TTYPE", 0)       \
  X(LedgeBtype, "BLK.LEDGE.BTYPE", 0)

// Flags (the real value tested against 0): name, variable, fallback.
#define QB_BLK_FLAGS(X)                     \
  X(FrameTrmhor, "BLK.FRAME.TRMHOR", 1)     \
  X(GridTtgrid, "BLK.GRID.TTGRID", 1)       \
  X(TboltBmir, "BLK.TBOLT.BMIR", 1)

// Texts (no fallback: a missing one empties the buffer): name, variable.
#define QB_BLK_TEXTS(X)                     \
  X(FrameLbd, "BLK.FRAME.LBD$")             \
  X(FrameLbp, "BLK.FRAME.LBP$")             \
  X(FrameFkp, "BLK.FRAME.FKP$")             \
  X(FrameFfrnt, "BLK.FRAME.FFRNT$")         \
  X(FrameFrear, "BLK.FRAME.FREAR$")         \
  X(FrameFside, "BLK.FRAME.FSIDE$")         \
  X(FrameQlkit, "BLK.FRAME.QLKIT$")         \
  X(NssNam, "BLK.NSS.NAM$")                 \
  X(PrsNam, "BLK.PRS.NAM$")                 \
  X(PrsDes, "BLK.PRS.DES$")                 \
  X(TboltNam, "BLK.TBOLT.NAM$")             \
  X(TboltDes, "BLK.TBOLT.DES$")             \
  X(SopNam, "BLK.SOP.NAM$")                 \
  X(SopDes, "BLK.SOP.DES$")                 \
  X(HwareNam, "BLK.HWARE.NAM$")             \
  X(HwareDes, "BLK.HWARE.DES$")             \
  X(JgrNam, "BLK.JGR.NAM$")                 \
  X(JgrDes, "BLK.JGR.DES$")

// Real settings with a writer: name, variable.
#define QB_BLK_WRITERS(X)                   \
  X(FrameBottom, "BLK.FRAME.BOTTOM")        \
  X(FrameCthkf, "BLK.FRAME.CTHKF")          \
  X(FrameCthkr, "BLK.FRAME.CTHKR")          \
  X(FrameCthks, "BLK.FRAME.CTHKS")          \
  X(FrameFpcush, "BLK.FRAME.FPCUSH")        \
  X(FrameFpcusw, "BLK.FRAME.FPCUSW")        \
  X(UedgeLeft, "BLK.UEDGE.LEFT")            \
  X(UedgeRight, "BLK.UEDGE.RIGHT")          \
  X(UedgeTop, "BLK.UEDGE.TOP")              \
  X(UedgeSugwid, "BLK.UEDGE.SUGWID")        \
  X(UedgeSughgt, "BLK.UEDGE.SUGHGT")

#define QB_BLK_DECLARE_REAL(n, path, fb) float blk##n(zdoc_tag* doc);
#define QB_BLK_DECLARE_INT(n, path, fb) int blk##n(zdoc_tag* doc);
#define QB_BLK_DECLARE_FLAG(n, path, fb) bool blk##n(zdoc_tag* doc);
#define QB_BLK_DECLARE_TEXT(n, path) bool blk##n(zdoc_tag* doc, char* buffer);
#define QB_BLK_DECLARE_WRITER(n, path) bool blkset##n(zdoc_tag* doc, float value);
QB_BLK_REALS(QB_BLK_DECLARE_REAL)
QB_BLK_INTS(QB_BLK_DECLARE_INT)
QB_BLK_FLAGS(QB_BLK_DECLARE_FLAG)
QB_BLK_TEXTS(QB_BLK_DECLARE_TEXT)
QB_BLK_WRITERS(QB_BLK_DECLARE_WRITER)

// The frame construction type: the largest integer not above "BLK.FRAME.TYPE".
int blkframetypevalue(zdoc_tag* doc);
// The upper board's sizing method, "BLK.UEDGE.SUGG" truncated toward zero.
int blkUedgeSugg(zdoc_tag* doc);
// The three piece names of a custom frame, written with their paths.
bool blksetFrameFfrnt(zdoc_tag* doc, char* text);
bool blksetFrameFrear(zdoc_tag* doc, char* text);
bool blksetFrameFside(zdoc_tag* doc, char* text);
// Part names of a pair with a kit and another variant: kind 1 the kit one.
bool blkFrameCentre(zdoc_tag* doc, int kind, char* buffer);
bool blkFrameCorner(zdoc_tag* doc, int kind, char* buffer);
bool blkFrameQuickLock(zdoc_tag* doc, int kind, char* buffer);
// The frame's two bar part names, both emptied first: "BLK.FRAME.LBD$" into
// second, "BLK.FRAME.LBP$" into first.
void blkFrameBars(zdoc_tag* doc, char* first, char* second);
// Blanker type tests (the stored value truncated toward zero).
bool blkBlanker0(zdoc_tag* doc);
bool blkBlanker1(zdoc_tag* doc);
bool blkBlanker2(zdoc_tag* doc);
bool blkBlanker3(zdoc_tag* doc);
// The prefixes under which the board edge computations read their keys.
const char* blkLowerEdgePrefix();
const char* blkUpperEdgePrefix();

// ---- section names of blanking parts, written into out (room for 260)
void blknamehardware(int k, char* out);
void blknamejogger(int k, char* out);
void blknamesword(int k, char* out);
void blknamephotocell(int k, char* out);
void blknamepresser(int k, char* out);
void blknametbolt(int k, char* out);
void blknamesupportbar(int k, char* out);
void blknamestandoffpin(int k, char* out);
// These give the empty text for k 0 or less.
void blknameairhole(int k, char* out);
void blknameblankhole(int k, char* out);
void blknamepusheredge(int k, char* out);
void blknamepusherairhole(int k, char* out);
void blknameupperairhole(int k, char* out);
// layer is one of ":BLKFRAME", ":BLKLTOOL", ":BLKPUSHER", ":BLKUTOOL".
void blknamehardwaresection(const char* layer, char* out);
void blknamestandoffsection(int k, char* out);
void blknameupperstandoffsection(int k, char* out);
