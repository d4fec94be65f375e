// The unparser: one keyword group of the parsed command, or the verb's
// leading values, written back as command text in the syntax the parser
// reads, so that logged and echoed commands replay to the same result.
#include "core/lang/unparser.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/specialforms.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/varname.h"
#include "core/model/work.h"

namespace {

// Line limits: a text value may take the line to 4,093 characters, a raw
// text or an item reference to 4,095.
constexpr size_t kTextLimit = 4093;
constexpr size_t kRawLimit = 4095;

enum zkeyform : uint8_t {
  KF_NAMEONLY = 0,
  KF_VALUES,
  KF_ITEMREFS,
  KF_RAWTEXTS,
  KF_NUMRANGES,
  KF_PAIRS,
  KF_QUOTED,
  KF_FORMAT,
  KF_XY,
  KF_TYPEDVARS,
  KF_VARPATHS,
  KF_BYVERB,  // the form depends on the current verb
  KF_ITEMRANGES,
  KF_VALUESQUOTED,  // the numbers, then the texts as literals
  KF_AXISPOINTS,    // X or Y, then two points
  KF_ENDWORD,       // START, END, BOTHENDS or a number
  KF_THROUGHREFS,   // a count, references or points, and their form code
};

enum zverbform : uint8_t {
  VF_NOTHING = 0,
  VF_ITEMRANGES,
  VF_ITEMREFS,
  VF_VALUE2LISTS,
  VF_VALUES,
  VF_VALUEOPTREFS,
  VF_XYSELECT,
  VF_VALUE3REFS,
  VF_VARPATHS,
  VF_PARITY,
  VF_RAWTEXTS,
  VF_FORMAT,
  VF_VALUESRAW,
  VF_VALUE2QUOTED,
  VF_VALUESQUOTED,
  VF_QUOTED,
  VF_OPTION,
  VF_NUMRANGES,
  VF_SEARCHLIST,
  VF_PAIRS,
  VF_UNITS,
  VF_SPECIAL,
  VF_POINTSORREFS,    // two points, or one reference with its text
  VF_RAWTEXTSVALUES,  // a file name, then the numbers after it
  VF_VERBLIST,        // verbs by their I-code numbers, ALL, IL, EXCEPT
  VF_DEVICE,          // an input device word (and MAP's file name)
  VF_TUNE,            // a tuning word or file name, then its numbers
  VF_DICTIONARY,      // the dictionary command's word and file name
};

struct zkeyformentry {
  int keyword;
  zkeyform form;
};

struct zverbformentry {
  int verb;
  zverbform form;
};

constexpr zkeyformentry kKeyForms[] = {
    {KEY_ABOUT, KF_VALUES},
    {KEY_ABOUTLINE, KF_ITEMRANGES},
    {KEY_ALL, KF_NAMEONLY},
    {KEY_APPEND, KF_RAWTEXTS},
    {KEY_ARC, KF_NAMEONLY},
    {KEY_ARROW, KF_NAMEONLY},
    {KEY_AT, KF_VALUES},
    {KEY_BEZIERS, KF_NAMEONLY},
    {KEY_BITMAP, KF_NAMEONLY},
    {KEY_BLEND, KF_VALUES},
    {KEY_BNUMDEF, KF_VALUES},
    {KEY_BORDER, KF_VALUES},
    {KEY_BOTTOM, KF_NAMEONLY},
    {KEY_BRIDGES, KF_NUMRANGES},
    {KEY_BRIDGE, KF_BYVERB},
    {KEY_BRIINSET, KF_VALUES},
    {KEY_BRINUM, KF_NUMRANGES},
    {KEY_BRIPOS, KF_PAIRS},
    {KEY_BRIWIDTH, KF_NUMRANGES},
    {KEY_BWIDDEF, KF_VALUES},
    {KEY_BWZ, KF_NAMEONLY},
    {KEY_BY, KF_VALUES},
    {KEY_BYANGLE, KF_VALUES},
    {KEY_BYLENGTH, KF_VALUES},
    {KEY_BYX, KF_VALUES},
    {KEY_BYY, KF_VALUES},
    {KEY_CALCEXPR, KF_QUOTED},
    {KEY_CENTER, KF_PAIRS},
    {KEY_CENTRE, KF_PAIRS},
    {KEY_CENTERX, KF_VALUES},
    {KEY_CENTERY, KF_VALUES},
    {KEY_CFF2, KF_NAMEONLY},
    {KEY_CHAIN, KF_NAMEONLY},
    {KEY_CHAINTYPE, KF_NAMEONLY},
    {KEY_CHECK, KF_BYVERB},
    {KEY_CIRCLE, KF_NAMEONLY},
    {KEY_CLASS, KF_VALUES},
    {KEY_CLASSES, KF_NUMRANGES},
    {KEY_CMTYPE, KF_VALUES},
    {KEY_CMYK, KF_VALUESQUOTED},
    {KEY_COLORS, KF_NUMRANGES},
    {KEY_COLOR, KF_VALUES},
    {KEY_COMMENT, KF_QUOTED},
    {KEY_COMPPLOT, KF_NAMEONLY},
    {KEY_CONSTRUCT, KF_NAMEONLY},
    {KEY_CONTINUE, KF_NAMEONLY},
    {KEY_CONTROL1, KF_PAIRS},
    {KEY_CONTROL2, KF_PAIRS},
    {KEY_CONVKM5, KF_NAMEONLY},
    {KEY_COORD, KF_PAIRS},
    {KEY_CORNERS, KF_NUMRANGES},
    {KEY_CORNER, KF_VALUES},
    {KEY_COUNTER, KF_NAMEONLY},
    {KEY_CP, KF_BYVERB},
    {KEY_CS, KF_NAMEONLY},
    {KEY_CSDIAM, KF_VALUES},
    {KEY_CSSUBTYPE, KF_VALUES},
    {KEY_DCENRISE, KF_NAMEONLY},
    {KEY_DCENRUN, KF_NAMEONLY},
    {KEY_DCENX, KF_NAMEONLY},
    {KEY_DCENXY, KF_NAMEONLY},
    {KEY_DCENY, KF_NAMEONLY},
    {KEY_DDES2, KF_NAMEONLY},
    {KEY_DDES3, KF_NAMEONLY},
    {KEY_DELETE, KF_NAMEONLY},
    {KEY_DENDANG, KF_NAMEONLY},
    {KEY_DENDXY, KF_NAMEONLY},
    {KEY_DESC, KF_QUOTED},
    {KEY_DEVICE, KF_RAWTEXTS},
    {KEY_DEVSIZE, KF_PAIRS},
    {KEY_DFROMX, KF_NAMEONLY},
    {KEY_DFROMY, KF_NAMEONLY},
    {KEY_DIAMETER, KF_VALUES},
    {KEY_DIAMETERY, KF_VALUES},
    {KEY_DIMENSION, KF_NAMEONLY},
    {KEY_DIMROUND, KF_VALUES},
    {KEY_DIVPT, KF_BYVERB},
    {KEY_DLENGTH, KF_BYVERB},
    {KEY_DN, KF_BYVERB},
    {KEY_DRISE, KF_NAMEONLY},
    {KEY_DRUN, KF_NAMEONLY},
    {KEY_DSNHORIZ, KF_VALUES},
    {KEY_DSNVERT, KF_VALUES},
    {KEY_DSTANG, KF_NAMEONLY},
    {KEY_DTHRUX, KF_NAMEONLY},
    {KEY_DTHRUXY, KF_NAMEONLY},
    {KEY_DTHRUY, KF_NAMEONLY},
    {KEY_DTOX, KF_NAMEONLY},
    {KEY_DTOY, KF_NAMEONLY},
    {KEY_DXF, KF_BYVERB},
    {KEY_EITHER, KF_NAMEONLY},
    {KEY_ELCEDE, KF_NAMEONLY},
    {KEY_EMBED, KF_BYVERB},
    {KEY_EMPTY, KF_NAMEONLY},
    {KEY_EPSF, KF_BYVERB},
    {KEY_RUXOSVG, KF_NAMEONLY},
    {KEY_EXCEPT, KF_NAMEONLY},
    {KEY_EXECUTE, KF_RAWTEXTS},
    {KEY_EXPAND, KF_VALUES},
    {KEY_EXTGAP, KF_VALUES},
    {KEY_EXTLEN, KF_VALUES},
    {KEY_FCC, KF_VALUES},
    {KEY_FCMYK, KF_VALUESQUOTED},
    {KEY_FCN, KF_ITEMREFS},
    {KEY_FILENUM, KF_VALUES},
    {KEY_FILETYPE, KF_VALUES},
    {KEY_FILL, KF_NAMEONLY},
    {KEY_FINISH, KF_VALUES},
    {KEY_FLAT, KF_NAMEONLY},
    {KEY_FNAMES, KF_VALUES},
    {KEY_FONT, KF_QUOTED},
    {KEY_FONTTWO, KF_QUOTED},
    {KEY_FONTTYPE, KF_NUMRANGES},
    {KEY_FORMAT, KF_FORMAT},
    {KEY_FORMAT2, KF_FORMAT},
    {KEY_FROM, KF_PAIRS},
    {KEY_FSTYLE, KF_QUOTED},
    {KEY_GAP, KF_VALUES},
    {KEY_GAPANGLE, KF_VALUES},
    {KEY_GENTYPES, KF_NUMRANGES},
    {KEY_GET, KF_RAWTEXTS},
    {KEY_GNC, KF_NAMEONLY},
    {KEY_GOSUB, KF_RAWTEXTS},
    {KEY_GRAPHICS, KF_NAMEONLY},
    {KEY_GROUP, KF_NAMEONLY},
    {KEY_HEADSIZE, KF_VALUES},
    {KEY_HEADTYPE, KF_VALUES},
    {KEY_IMAGES, KF_NAMEONLY},
    {KEY_INAMES, KF_VALUES},
    {KEY_INCH, KF_NAMEONLY},
    {KEY_INCLUDE, KF_RAWTEXTS},
    {KEY_INCLUDE_2, KF_RAWTEXTS},
    {KEY_ITEMS, KF_NUMRANGES},
    {KEY_ITEM, KF_VALUES},
    {KEY_ITEMREF, KF_BYVERB},
    {KEY_JOIN, KF_VALUES},
    {KEY_JPEG, KF_VALUES},
    {KEY_KEEP, KF_VALUES},
    {KEY_LASSO, KF_RAWTEXTS},
    {KEY_LAST, KF_NAMEONLY},
    {KEY_LAYOUT, KF_NAMEONLY},
    {KEY_LEFT, KF_NAMEONLY},
    {KEY_LENGTHS, KF_NUMRANGES},
    {KEY_LENGTH, KF_VALUES},
    {KEY_LEVEL, KF_VALUES},
    {KEY_LINES, KF_NAMEONLY},
    {KEY_LINLEN, KF_NUMRANGES},
    {KEY_LINPOI, KF_NUMRANGES},
    {KEY_LINROT, KF_NUMRANGES},
    {KEY_LINTYPE, KF_NUMRANGES},
    {KEY_LN, KF_BYVERB},
    {KEY_LOOP, KF_BYVERB},
    {KEY_LOWERCASE, KF_NAMEONLY},
    {KEY_KMFLAT, KF_NAMEONLY},
    {KEY_KMLAYOUT, KF_NAMEONLY},
    {KEY_KMONEUP, KF_NAMEONLY},
    {KEY_MANDATORY, KF_NAMEONLY},
    {KEY_MASK, KF_NAMEONLY},
    {KEY_METAFILE, KF_NAMEONLY},
    {KEY_MIDPT, KF_NAMEONLY},
    {KEY_NEGATE, KF_XY},
    {KEY_NICKLEFT, KF_NAMEONLY},
    {KEY_NICKRIGHT, KF_NAMEONLY},
    {KEY_NICKWIDTH, KF_NUMRANGES},
    {KEY_NOECHO, KF_NAMEONLY},
    {KEY_NOGRAPHICS, KF_NAMEONLY},
    {KEY_NOGROUP, KF_NAMEONLY},
    {KEY_NOPACK, KF_NAMEONLY},
    {KEY_OFF, KF_NAMEONLY},
    {KEY_OFFSET, KF_VALUES},
    {KEY_OFFSET2, KF_VALUES},
    {KEY_OLD, KF_VALUES},
    {KEY_ON, KF_NAMEONLY},
    {KEY_ONEUP, KF_BYVERB},
    {KEY_OPTIONAL, KF_BYVERB},
    {KEY_ORIENT, KF_VALUES},
    {KEY_ORIGIN, KF_NAMEONLY},
    {KEY_OURUN, KF_VALUES},
    {KEY_OUTPUT, KF_RAWTEXTS},
    {KEY_OVERVIEW, KF_NAMEONLY},
    {KEY_PAPER, KF_PAIRS},
    {KEY_PARALLEL, KF_NAMEONLY},
    {KEY_PARAMETER, KF_VALUES},
    {KEY_PDF, KF_NAMEONLY},
    {KEY_PEN, KF_VALUES},
    {KEY_PICKUP, KF_PAIRS},
    {KEY_PIPE, KF_RAWTEXTS},
    {KEY_PNG, KF_BYVERB},
    {KEY_POINTAGES, KF_NUMRANGES},
    {KEY_POINTAGE, KF_VALUES},
    {KEY_POINTSEL, KF_NAMEONLY},
    {KEY_POINTSNAP, KF_NAMEONLY},
    {KEY_POPUP, KF_NAMEONLY},
    {KEY_POSITION, KF_BYVERB},
    {KEY_POSTYPE, KF_VALUES},
    {KEY_PROCESS, KF_RAWTEXTS},
    {KEY_RADIUSS, KF_NUMRANGES},
    {KEY_RADIUS, KF_VALUES},
    {KEY_RDSUFFIX, KF_VALUES},
    {KEY_RECT, KF_NAMEONLY},
    {KEY_REEMBED, KF_RAWTEXTS},
    {KEY_REGROUP, KF_NAMEONLY},
    {KEY_RELAX, KF_NAMEONLY},
    {KEY_REPRINT, KF_VALUES},
    {KEY_REVERSE, KF_VALUES},
    {KEY_RGBCOLOR, KF_VALUES},
    {KEY_RIGHT, KF_NAMEONLY},
    {KEY_ROTARY, KF_NAMEONLY},
    {KEY_ROTATE, KF_VALUES},
    {KEY_RULE, KF_VALUES},
    {KEY_SC, KF_BYVERB},
    {KEY_SCALE, KF_VALUES},
    {KEY_SECTION, KF_RAWTEXTS},
    {KEY_SHAPE, KF_VALUES},
    {KEY_SIZE, KF_VALUES},
    {KEY_SIZETWO, KF_VALUES},
    {KEY_SLANTS, KF_NUMRANGES},
    {KEY_SLANT, KF_VALUES},
    {KEY_SLOTWIDTH, KF_NUMRANGES},
    {KEY_SN, KF_NAMEONLY},
    {KEY_SNAMES, KF_RAWTEXTS},
    {KEY_SNAME, KF_RAWTEXTS},
    {KEY_SOFTSTYLE, KF_NAMEONLY},
    {KEY_SPEED, KF_VALUES},
    {KEY_SPLIT, KF_NAMEONLY},
    {KEY_STEP, KF_VALUES},
    {KEY_STRAIGHT, KF_NAMEONLY},
    {KEY_STROKE, KF_VALUES},
    {KEY_STYLE, KF_RAWTEXTS},
    {KEY_SUBTYPES, KF_NUMRANGES},
    {KEY_SUBTYPE, KF_VALUES},
    {KEY_SVG, KF_NAMEONLY},
    {KEY_SWIDTHS, KF_NUMRANGES},
    {KEY_SWIDTH, KF_VALUES},
    {KEY_TACKTYPE, KF_VALUES},
    {KEY_TCC, KF_VALUES},
    {KEY_TCN, KF_BYVERB},
    {KEY_TEAROFF, KF_NAMEONLY},
    {KEY_TERMINATE, KF_NAMEONLY},
    {KEY_TEXROT, KF_NUMRANGES},
    {KEY_TEXSIZE, KF_NUMRANGES},
    {KEY_TEXTS, KF_NAMEONLY},
    {KEY_THROARC, KF_ITEMREFS},
    {KEY_TIFF, KF_VALUES},
    {KEY_TILE, KF_VALUES},
    {KEY_TIMES, KF_VALUES},
    {KEY_TO, KF_PAIRS},
    {KEY_TO_2, KF_NAMEONLY},
    {KEY_TOLINE, KF_BYVERB},
    {KEY_TOOL, KF_VALUES},
    {KEY_TOP, KF_NAMEONLY},
    {KEY_TOX, KF_VALUES},
    {KEY_TOY, KF_VALUES},
    {KEY_TRANSPT, KF_BYVERB},
    {KEY_TUNE, KF_RAWTEXTS},
    {KEY_TWOSIDED, KF_NAMEONLY},
    {KEY_TYPES, KF_NUMRANGES},
    {KEY_TYPE, KF_VALUES},
    {KEY_UNITTYPE, KF_VALUES},
    {KEY_UPDATE, KF_NAMEONLY},
    {KEY_UPPERCASE, KF_NAMEONLY},
    {KEY_VALUES, KF_NUMRANGES},
    {KEY_VDS1, KF_NAMEONLY},
    {KEY_WGRAIN, KF_VALUES},
    {KEY_WIDTHS, KF_NUMRANGES},
    {KEY_WIDTH, KF_VALUES},
    {KEY_WINDOW, KF_PAIRS},
    {KEY_WITH, KF_TYPEDVARS},
    {KEY_WSCALE, KF_VALUES},
    {KEY_WSIDE, KF_VALUES},
    {KEY_AXIS, KF_BYVERB}, {KEY_ENDPT, KF_BYVERB}, {KEY_STARTPT, KF_ITEMRANGES}, {KEY_EXTEND, KF_BYVERB},
    {KEY_FILE, KF_BYVERB}, {KEY_HORIZONTAL, KF_BYVERB}, {KEY_VERTICAL, KF_BYVERB},
    {KEY_INITIAL, KF_BYVERB}, {KEY_LAYERS, KF_BYVERB}, {KEY_LONG, KF_BYVERB}, {KEY_MOVE, KF_BYVERB},
    {KEY_NEAR, KF_BYVERB}, {KEY_ORIENTS, KF_BYVERB}, {KEY_SIZES, KF_BYVERB},
    {KEY_PULLDOWN, KF_BYVERB}, {KEY_SELECTION, KF_BYVERB}, {KEY_STRETCH, KF_BYVERB},
    {KEY_TEXT, KF_BYVERB}, {KEY_THROUGH, KF_BYVERB}, {KEY_VARIABLE, KF_BYVERB},
};

// The forms follow what the leading values compile into, so that a
// rebuilt command reads back as the same values: BLEND3, CHAMFER, CONANGle
// and SHORTCRE take references, MSETINIT plain number ranges, CHECKBIT a
// number, WINdow two points, CONDIVide two points or a reference, CREate a
// file name and then numbers; ALIGNHOR, ALIGNVER, COMPPLOT, DETAIL,
// ENVELOPE, MERGEARC, MERGEBEZ, MERGELINE, MERGESECT, READTABLE, SAMPLEACT
// and SEQUENCE item ranges; DIRectory its text as typed, as DO; PARameter
// its declared names, as DEFine; GOTo its label number; TRACe its verbs by
// name; INPut and MAP their device words; TUNe its word and numbers; MACro
// its name and text; DICtionary its word and file name.
constexpr zverbformentry kVerbForms[] = {
    {VERB_ACTION, VF_NOTHING},
    {VERB_ADDHOLE, VF_NOTHING},
    {VERB_ADJUST, VF_ITEMRANGES},
    {VERB_ADJUSTARC, VF_ITEMREFS},
    {VERB_ADJUSTBEZ, VF_ITEMREFS},
    {VERB_ADJUSTTAN, VF_ITEMRANGES},
    {VERB_ALIGN, VF_NOTHING},
    {VERB_ALIGNHOR, VF_ITEMRANGES},
    {VERB_ALIGNVER, VF_ITEMRANGES},
    {VERB_ANGLE, VF_ITEMREFS},
    {VERB_ANGLEOFF, VF_VALUE2LISTS},
    {VERB_ANGLEOFFC, VF_VALUE2LISTS},
    {VERB_ANGLEOFFD, VF_ITEMREFS},
    {VERB_AREA, VF_ITEMRANGES},
    {VERB_ARROW, VF_NOTHING},
    {VERB_ASIZE, VF_VALUES},
    {VERB_ASSIST, VF_NOTHING},
    {VERB_BACKCOLOR, VF_VALUES},
    {VERB_BDEFAULT, VF_NOTHING},
    {VERB_BEGINCONG, VF_ITEMRANGES},
    {VERB_BEGINUNDO, VF_NOTHING},
    {VERB_BETWEEN, VF_ITEMREFS},
    {VERB_BEZIER, VF_NOTHING},
    {VERB_BLEED, VF_PAIRS},
    {VERB_BLEND, VF_VALUEOPTREFS},
    {VERB_BLEND3, VF_ITEMREFS},
    {VERB_BLOCKPIN, VF_ITEMRANGES},
    {VERB_BRIADD, VF_ITEMRANGES},
    {VERB_BRIDEL, VF_ITEMRANGES},
    {VERB_BRIDGE, VF_ITEMRANGES},
    {VERB_BRIMOVE, VF_ITEMRANGES},
    {VERB_BYE, VF_NOTHING},
    {VERB_CDEFAULT, VF_NOTHING},
    {VERB_CHAMFER, VF_ITEMREFS},
    {VERB_CHANGE, VF_ITEMRANGES},
    {VERB_CHANGETEXT, VF_QUOTED},
    {VERB_CHECK, VF_NOTHING},
    {VERB_CHECKBIT, VF_VALUES},
    {VERB_CHFILL, VF_ITEMRANGES},
    {VERB_CHOP, VF_ITEMRANGES},
    {VERB_CHSTROKE, VF_ITEMRANGES},
    {VERB_CLEAR, VF_NOTHING},
    {VERB_CLIPIMAGE, VF_ITEMRANGES},
    {VERB_CLOSE, VF_NOTHING},
    {VERB_CMYK, VF_VALUES},
    {VERB_CMYKCOMP, VF_VALUES},
    {VERB_COLOR, VF_ITEMRANGES},
    {VERB_COLORSEQ, VF_NOTHING},
    {VERB_COLORSWAP, VF_VALUES},
    {VERB_COLORTABLE, VF_RAWTEXTS},
    {VERB_COMPPLOT, VF_ITEMRANGES},
    {VERB_CONANGLE, VF_ITEMREFS},
    {VERB_CONDIVIDE, VF_POINTSORREFS},
    {VERB_CONGSEC, VF_NOTHING},
    {VERB_CONSTRUCT, VF_XYSELECT},
    {VERB_CONTOUCH, VF_VALUE3REFS},
    {VERB_COPY, VF_ITEMRANGES},
    {VERB_COPYC, VF_ITEMRANGES},
    {VERB_COPYD, VF_ITEMRANGES},
    {VERB_CORNER, VF_VALUEOPTREFS},
    {VERB_COUNTERC, VF_ITEMRANGES},
    {VERB_COUNTERH, VF_ITEMRANGES},
    {VERB_COUNTERP, VF_ITEMRANGES},
    {VERB_COUNTERR, VF_NOTHING},
    {VERB_CREASEOUT, VF_ITEMRANGES},
    {VERB_CREATE, VF_RAWTEXTSVALUES},
    {VERB_CUT, VF_ITEMREFS},
    {VERB_DEFAULT, VF_QUOTED},
    {VERB_DEFINE, VF_VARPATHS},
    {VERB_DEFSUBROUT, VF_RAWTEXTS},
    {VERB_DELETE, VF_ITEMRANGES},
    {VERB_DESCOLOR, VF_NOTHING},
    {VERB_DETAIL, VF_ITEMRANGES},
    {VERB_DIAMETER, VF_ITEMREFS},
    {VERB_DICTIONARY, VF_DICTIONARY},
    {VERB_DIGIT, VF_RAWTEXTS},
    {VERB_DIMENSION, VF_ITEMRANGES},
    {VERB_DIRECTORY, VF_RAWTEXTS},
    {VERB_DISTANCE, VF_PARITY},
    {VERB_DL, VF_ITEMRANGES},
    {VERB_DO, VF_RAWTEXTS},
    {VERB_DOC, VF_RAWTEXTS},
    {VERB_DOUBLELN, VF_ITEMRANGES},
    {VERB_DRAG, VF_ITEMRANGES},
    {VERB_DRAGPROMPT, VF_NOTHING},
    {VERB_DS, VF_RAWTEXTS},
    {VERB_DSET, VF_NOTHING},
    {VERB_DSETCOORD, VF_NOTHING},
    {VERB_DSIZE, VF_VALUES},
    {VERB_DUPDESIGN, VF_NOTHING},
    {VERB_DUPITEM, VF_NOTHING},
    {VERB_DUPLICATE, VF_ITEMRANGES},
    {VERB_DV, VF_SPECIAL},
    {VERB_ELLIPSE, VF_NOTHING},
    {VERB_ELSE, VF_NOTHING},
    {VERB_ENDACTION, VF_NOTHING},
    {VERB_ENDASSIST, VF_NOTHING},
    {VERB_ENDCONG, VF_ITEMRANGES},
    {VERB_ENDIF, VF_NOTHING},
    {VERB_ENDINIT, VF_NOTHING},
    {VERB_ENDMENU, VF_RAWTEXTS},
    {VERB_ENDPULL, VF_NOTHING},
    {VERB_ENDRADIO, VF_NOTHING},
    {VERB_ENDSUBROUT, VF_NOTHING},
    {VERB_ENDTRY, VF_NOTHING},
    {VERB_ENDUNDO, VF_NOTHING},
    {VERB_ENVELOPE, VF_ITEMRANGES},
    {VERB_EXECUTE, VF_RAWTEXTS},
    {VERB_EXIT, VF_QUOTED},
    {VERB_EXPANDSP, VF_ITEMRANGES},
    {VERB_EXTEND, VF_XYSELECT},
    {VERB_EXTGEOM, VF_NOTHING},
    {VERB_EXTLINE, VF_ITEMRANGES},
    {VERB_FASTKEY, VF_QUOTED},
    {VERB_FILEWIN, VF_NOTHING},
    {VERB_FILLPANEL, VF_VALUES},
    {VERB_FITDESIGN, VF_NOTHING},
    {VERB_FITIMAGE, VF_ITEMRANGES},
    {VERB_FIXGAPS, VF_ITEMRANGES},
    {VERB_FIXPLOT, VF_NOTHING},
    {VERB_FLUSHUNDO, VF_NOTHING},
    {VERB_FOLLOW, VF_NOTHING},
    {VERB_FOLLOWARC, VF_ITEMRANGES},
    {VERB_FORMAT, VF_FORMAT},
    {VERB_GEOMTOOL, VF_RAWTEXTS},
    {VERB_GET, VF_VARPATHS},
    {VERB_GETPROMPT, VF_NOTHING},
    {VERB_GFILL, VF_ITEMRANGES},
    {VERB_GOLAYER, VF_QUOTED},
    {VERB_GOSUB, VF_RAWTEXTS},
    {VERB_GOTO, VF_VALUES},
    {VERB_GRAIN, VF_VALUES},
    {VERB_GROUP, VF_ITEMRANGES},
    {VERB_GSTROKE, VF_ITEMRANGES},
    {VERB_HELP, VF_QUOTED},
    {VERB_HIDELAYER, VF_NOTHING},
    {VERB_HOLES, VF_ITEMRANGES},
    {VERB_HOOK, VF_ITEMRANGES},
    {VERB_HORIZVERT, VF_ITEMRANGES},
    {VERB_IF, VF_NOTHING},
    {VERB_IGEOMTOOL, VF_RAWTEXTS},
    {VERB_INCLUDE, VF_RAWTEXTS},
    {VERB_INPUT, VF_DEVICE},
    {VERB_INTERSECT, VF_ITEMREFS},
    {VERB_INTSPLIT, VF_ITEMRANGES},
    {VERB_ISET, VF_NOTHING},
    {VERB_ITEM, VF_VALUES},
    {VERB_JOINFILLS, VF_RAWTEXTS},
    {VERB_JOURNAL, VF_NOTHING},
    {VERB_KERF, VF_ITEMRANGES},
    {VERB_KEYPAD, VF_NOTHING},
    {VERB_KNIFE, VF_VALUES},
    {VERB_LABEL, VF_NOTHING},
    {VERB_LAST, VF_NOTHING},
    {VERB_LAYOUT, VF_VALUES},
    {VERB_LAYOUTSAR, VF_NOTHING},
    {VERB_LCOPY, VF_ITEMRANGES},
    {VERB_LDEFAULT, VF_NOTHING},
    {VERB_LDELETE, VF_ITEMRANGES},
    {VERB_LENGTH, VF_ITEMRANGES},
    {VERB_LINCLUDE, VF_QUOTED},
    {VERB_LIST, VF_ITEMRANGES},
    {VERB_LMOVE, VF_ITEMRANGES},
    {VERB_LOG, VF_QUOTED},
    {VERB_LOGGEOM, VF_QUOTED},
    {VERB_LOGP, VF_QUOTED},
    {VERB_LOGPREF, VF_QUOTED},
    {VERB_LOOK, VF_NOTHING},
    {VERB_LOOKSRULE, VF_NOTHING},
    {VERB_LOOPADD, VF_ITEMRANGES},
    {VERB_LOOPHATCH, VF_ITEMRANGES},
    {VERB_LOOPKERF, VF_VALUES},
    {VERB_LOOPONEUP, VF_NOTHING},
    {VERB_LOOPSUB, VF_ITEMRANGES},
    {VERB_LOOPWIN, VF_ITEMRANGES},
    {VERB_KMS, VF_RAWTEXTS},
    {VERB_KMVAREXE, VF_VALUESRAW},
    {VERB_KMVARITEM, VF_VALUE2QUOTED},
    {VERB_KMVARSET, VF_VALUESRAW},
    {VERB_LREPLACE, VF_ITEMRANGES},
    {VERB_LTLABEL, VF_QUOTED},
    {VERB_LV, VF_RAWTEXTS},
    {VERB_MACRO, VF_RAWTEXTS},
    {VERB_MAP, VF_DEVICE},
    {VERB_MASK, VF_PAIRS},
    {VERB_MATCHSEC, VF_NOTHING},
    {VERB_MATE, VF_ITEMRANGES},
    {VERB_MATRIX, VF_VARPATHS},
    {VERB_MBUTTON, VF_QUOTED},
    {VERB_MCHECKBOX, VF_QUOTED},
    {VERB_MDATA, VF_QUOTED},
    {VERB_MDOWNARROW, VF_VALUES},
    {VERB_MENU, VF_RAWTEXTS},
    {VERB_MERGEARC, VF_ITEMRANGES},
    {VERB_MERGEBEZ, VF_ITEMRANGES},
    {VERB_MERGEINTS, VF_ITEMRANGES},
    {VERB_MERGELINE, VF_ITEMRANGES},
    {VERB_MERGEPTS, VF_ITEMRANGES},
    {VERB_MERGESECT, VF_ITEMRANGES},
    {VERB_MEXIT, VF_QUOTED},
    {VERB_MFOLLOW, VF_VALUES},
    {VERB_MINIT, VF_RAWTEXTS},
    {VERB_MOVEEXT, VF_NOTHING},
    {VERB_MOVELASSO, VF_ITEMRANGES},
    {VERB_MOVELAYER, VF_ITEMRANGES},
    {VERB_MOVEOVER, VF_ITEMRANGES},
    {VERB_MOVEPOINT, VF_ITEMRANGES},
    {VERB_MPLOT, VF_RAWTEXTS},
    {VERB_MPREACT, VF_NOTHING},
    {VERB_MPRINT, VF_QUOTED},
    {VERB_MPROMPT, VF_QUOTED},
    {VERB_MPULLDOWN, VF_QUOTED},
    {VERB_MRADIO, VF_QUOTED},
    {VERB_MRECOVER, VF_NOTHING},
    {VERB_MREPRINT, VF_NOTHING},
    {VERB_MSEED, VF_VALUES},
    {VERB_MSETINIT, VF_NUMRANGES},
    {VERB_MSTATUS, VF_QUOTED},
    {VERB_MSTEP, VF_VALUES},
    {VERB_MSUBMENU, VF_QUOTED},
    {VERB_MTEXT, VF_NOTHING},
    {VERB_MTITLE, VF_QUOTED},
    {VERB_MTRY, VF_NOTHING},
    {VERB_MUPARROW, VF_VALUES},
    {VERB_MUPDATE, VF_NOTHING},
    {VERB_MVARIABLE, VF_VARPATHS},
    {VERB_MWORD, VF_VALUESQUOTED},
    {VERB_NAMEADD, VF_QUOTED},
    {VERB_NEW, VF_RAWTEXTS},
    {VERB_NEWITEMS, VF_ITEMRANGES},
    {VERB_NEWLTYPE, VF_QUOTED},
    {VERB_NICK, VF_ITEMRANGES},
    {VERB_NICKADD, VF_ITEMRANGES},
    {VERB_NICKDEL, VF_ITEMRANGES},
    {VERB_NICKGAP, VF_RAWTEXTS},
    {VERB_NICKMOVE, VF_ITEMRANGES},
    {VERB_NOW, VF_NOTHING},
    {VERB_OFFLINES, VF_ITEMRANGES},
    {VERB_OKNIFE, VF_NOTHING},
    {VERB_OLD, VF_RAWTEXTS},
    {VERB_OLDITEMS, VF_ITEMRANGES},
    {VERB_OLDVAR, VF_VARPATHS},
    {VERB_OPEN, VF_NOTHING},
    {VERB_OPTION, VF_OPTION},
    {VERB_ORIGIN, VF_NOTHING},
    {VERB_OUTCMDEXE, VF_QUOTED},
    {VERB_OUTCMDFIL, VF_QUOTED},
    {VERB_OUTCMDTXT, VF_QUOTED},
    {VERB_OUTLNTEXT, VF_ITEMRANGES},
    {VERB_OVERLAYRD, VF_VARPATHS},
    {VERB_OVERUNDER, VF_ITEMRANGES},
    {VERB_PANEL, VF_PAIRS},
    {VERB_PANELUPD, VF_ITEMRANGES},
    {VERB_PARAGRAPH, VF_ITEMRANGES},
    {VERB_PARALLEL, VF_ITEMREFS},
    {VERB_PARAMETER, VF_VARPATHS},
    {VERB_PASTE, VF_VALUES},
    {VERB_PASTED, VF_VALUES},
    {VERB_PASTEINIT, VF_NOTHING},
    {VERB_PAUSE, VF_VALUES},
    {VERB_PDBEGIN, VF_NOTHING},
    {VERB_PDBUTTON, VF_QUOTED},
    {VERB_PDCASCADE, VF_QUOTED},
    {VERB_PDDIVIDER, VF_NOTHING},
    {VERB_PDSUBMENU, VF_QUOTED},
    {VERB_PDUPDATE, VF_QUOTED},
    {VERB_PICKUP, VF_VALUES},
    {VERB_PLACEHOLD, VF_ITEMRANGES},
    {VERB_PLACEUPD, VF_ITEMRANGES},
    {VERB_PLOT, VF_RAWTEXTS},
    {VERB_POINTSEL, VF_NOTHING},
    {VERB_PREACTION, VF_NOTHING},
    {VERB_PRINT, VF_QUOTED},
    {VERB_PROMPT, VF_QUOTED},
    {VERB_PULLDOWN, VF_QUOTED},
    {VERB_PUNCH, VF_RAWTEXTS},
    {VERB_PUT, VF_QUOTED},
    {VERB_RADIUS, VF_ITEMREFS},
    {VERB_READ, VF_RAWTEXTS},
    {VERB_READTABLE, VF_ITEMRANGES},
    {VERB_REBLEND, VF_VALUEOPTREFS},
    {VERB_REBRIDGE, VF_ITEMRANGES},
    {VERB_RECOLOR, VF_NUMRANGES},
    {VERB_RECORD, VF_VARPATHS},
    {VERB_RECOVER, VF_NOTHING},
    {VERB_RECTANGLE, VF_ITEMREFS},
    {VERB_REDO, VF_NOTHING},
    {VERB_REGROUP, VF_ITEMRANGES},
    {VERB_REORDER, VF_ITEMRANGES},
    {VERB_REPIMAGE, VF_ITEMREFS},
    {VERB_REPLACE, VF_ITEMRANGES},
    {VERB_REPLOT, VF_ITEMRANGES},
    {VERB_RERUN, VF_VALUES},
    {VERB_RESINSIDE, VF_RAWTEXTS},
    {VERB_RESIZE, VF_NOTHING},
    {VERB_RESTORE, VF_RAWTEXTS},
    {VERB_RETURN, VF_NOTHING},
    {VERB_REVERSE, VF_ITEMRANGES},
    {VERB_REVLINEIN, VF_RAWTEXTS},
    {VERB_REVLNOUT, VF_RAWTEXTS},
    {VERB_REZOOM, VF_NOTHING},
    {VERB_RGBCOMP, VF_VALUES},
    {VERB_RULELENGTH, VF_ITEMRANGES},
    {VERB_RULESTRIP, VF_ITEMRANGES},
    {VERB_RULETABLE, VF_RAWTEXTS},
    {VERB_SAMPLEACT, VF_ITEMRANGES},
    {VERB_SAVE, VF_RAWTEXTS},
    {VERB_SCANCFF2, VF_RAWTEXTS},
    {VERB_SCANCLOSE, VF_NOTHING},
    {VERB_SCANDDES, VF_RAWTEXTS},
    {VERB_SCANGET, VF_NOTHING},
    {VERB_SCANOPEN, VF_NOTHING},
    {VERB_SCANPAGE, VF_NOTHING},
    {VERB_SCANSET, VF_VALUES},
    {VERB_SCROLL, VF_VALUES},
    {VERB_SEARCH, VF_SEARCHLIST},
    {VERB_SECTION, VF_RAWTEXTS},
    {VERB_SELECTION, VF_ITEMRANGES},
    {VERB_SENDBACK, VF_ITEMRANGES},
    {VERB_SEQUENCE, VF_ITEMRANGES},
    {VERB_SET, VF_NOTHING},
    {VERB_SETCOORD, VF_NOTHING},
    {VERB_SETI, VF_NOTHING},
    {VERB_SETM, VF_NOTHING},
    {VERB_SETPREACT, VF_NOTHING},
    {VERB_SETUNDO, VF_VALUES},
    {VERB_SHARPEN, VF_ITEMRANGES},
    {VERB_SHORTCRE, VF_ITEMREFS},
    {VERB_SHORTLNS, VF_ITEMRANGES},
    {VERB_SHOWLAYER, VF_NOTHING},
    {VERB_SIDE, VF_VALUES},
    {VERB_SIZE, VF_ITEMRANGES},
    {VERB_SMOOTH, VF_ITEMRANGES},
    {VERB_SNAPPOINT, VF_QUOTED},
    {VERB_SPLINEARC, VF_PAIRS},
    {VERB_SPLIT, VF_ITEMRANGES},
    {VERB_SPOTCOLOR, VF_VALUES},
    {VERB_STRAIGHT, VF_ITEMREFS},
    {VERB_STRAPADD, VF_PAIRS},
    {VERB_STRIP, VF_ITEMRANGES},
    {VERB_STROKE, VF_ITEMRANGES},
    {VERB_STYLE, VF_RAWTEXTS},
    {VERB_TACK, VF_ITEMRANGES},
    {VERB_TACKADD, VF_ITEMRANGES},
    {VERB_TACKDEL, VF_PAIRS},
    {VERB_TEXT, VF_QUOTED},
    {VERB_TICK, VF_NOTHING},
    {VERB_TIFFREAD, VF_RAWTEXTS},
    {VERB_TRACE, VF_VERBLIST},
    {VERB_TRANSFORM, VF_SPECIAL},
    {VERB_TRANSPT, VF_QUOTED},
    {VERB_TRIM, VF_ITEMRANGES},
    {VERB_TRIMCON, VF_ITEMRANGES},
    {VERB_TRIMP, VF_ITEMRANGES},
    {VERB_TRY, VF_NOTHING},
    {VERB_TSIZE, VF_VALUES},
    {VERB_TUNE, VF_TUNE},
    {VERB_UNDO, VF_NOTHING},
    {VERB_UNGROUP, VF_ITEMRANGES},
    {VERB_UNGROUPALL, VF_ITEMRANGES},
    {VERB_UNGROUPM, VF_ITEMRANGES},
    {VERB_UNITS, VF_UNITS},
    {VERB_UNSAVE, VF_RAWTEXTS},
    {VERB_VARNISH, VF_PAIRS},
    {VERB_VARPAD, VF_NOTHING},
    {VERB_VDIST, VF_NOTHING},
    {VERB_VECTARCS, VF_ITEMRANGES},
    {VERB_VECTORISE, VF_ITEMRANGES},
    {VERB_VERSION, VF_RAWTEXTS},
    {VERB_WINDOW, VF_PAIRS},
    {VERB_WINTITLE, VF_QUOTED},
    {VERB_WORK, VF_RAWTEXTS},
    {VERB_WSLIST, VF_NOTHING},
    {VERB_XPENDINIT, VF_NOTHING},
    {VERB_ZOOM, VF_PAIRS},
};

struct zformtables {
  zkeyform keys[kKeywordCount];
  zverbform verbs[kVerbCount];
  zformtables() {
    std::memset(keys, KF_NAMEONLY, sizeof keys);
    std::memset(verbs, VF_NOTHING, sizeof verbs);
    for (const zkeyformentry& e : kKeyForms) keys[e.keyword] = e.form;
    for (const zverbformentry& e : kVerbForms) verbs[e.verb] = e.form;
  }
};

const zformtables& formtables() {
  static const zformtables tables;
  return tables;
}

bool verbin(int verb, std::initializer_list<int> verbs) {
  for (int v : verbs)
    if (v == verb) return true;
  return false;
}

// The form of keyword k after the current verb.
zkeyform keywordform(int k, int verb) {
  const zkeyform form = formtables().keys[k];
  if (form != KF_BYVERB) return form;
  switch (k) {
    case KEY_AXIS: return verb == VERB_DRAG ? KF_VALUES : KF_AXISPOINTS;
    case KEY_BRIDGE:
      return verbin(verb, {VERB_MFOLLOW, VERB_MPLOT, VERB_PLOT, VERB_PUNCH, VERB_REPLOT, VERB_REZOOM, VERB_ZOOM})
                 ? KF_NAMEONLY
                 : KF_ENDWORD;
    // These take reference ranges where they compile as ranges, so that a
    // second reference or a range is written back as it was given.
    case KEY_ENDPT:
      if (verbin(verb, {VERB_ALIGNHOR, VERB_ALIGNVER, VERB_EXTLINE, VERB_MOVEEXT, VERB_MOVELASSO, VERB_PASTE}))
        return KF_ITEMRANGES;
      return verb == VERB_PLACEHOLD ? KF_VALUES : KF_NAMEONLY;
    case KEY_ITEMREF:
      return verbin(verb, {VERB_TRIM, VERB_PLOT, VERB_DOUBLELN, VERB_PASTE}) ? KF_ITEMRANGES : KF_ITEMREFS;
    case KEY_TCN:
      return verbin(verb, {VERB_TRIM, VERB_PLOT, VERB_DOUBLELN, VERB_FITIMAGE}) ? KF_ITEMRANGES : KF_ITEMREFS;
    case KEY_TOLINE:
      return verbin(verb, {VERB_TRIM, VERB_PLOT, VERB_DOUBLELN}) ? KF_ITEMRANGES : KF_ITEMREFS;
    case KEY_EXTEND: return verb == VERB_CHOP ? KF_VALUES : KF_PAIRS;
    case KEY_FILE:
      if (verbin(verb, {VERB_CLOSE, VERB_GET, VERB_PUT})) return KF_VALUES;
      return verb == VERB_OPEN ? KF_VARPATHS : KF_RAWTEXTS;
    case KEY_HORIZONTAL:
      if (verb == VERB_LAYOUT) return KF_ITEMREFS;
      return verb == VERB_DRAG ? KF_VALUES : KF_PAIRS;
    case KEY_VERTICAL: return verb == VERB_DRAG ? KF_VALUES : KF_PAIRS;
    // A logical value for every verb, BLEED's too.
    case KEY_INITIAL: return KF_VALUES;
    case KEY_ONEUP:
      return verbin(verb, {VERB_BRIADD, VERB_BRIDEL, VERB_BRIMOVE, VERB_GROUP, VERB_NICKADD, VERB_NICKDEL,
                           VERB_NICKMOVE})
                 ? KF_VALUES
                 : KF_QUOTED;
    case KEY_PNG: return verbin(verb, {VERB_PLACEHOLD, VERB_PLACEUPD}) ? KF_RAWTEXTS : KF_VALUES;
    case KEY_POSITION: return verb == VERB_MOVEOVER ? KF_QUOTED : KF_PAIRS;
    case KEY_LAYERS: return verb == VERB_FILEWIN ? KF_VALUES : KF_RAWTEXTS;
    case KEY_LONG:
      if (verb == VERB_PLACEHOLD) return KF_ITEMREFS;
      return verbin(verb, {VERB_LTLABEL, VERB_CHANGE}) ? KF_VALUES : KF_NAMEONLY;
    // Words that take a value only after some verbs: the value is written
    // back where it compiles, else it would be lost on the way back.
    case KEY_CHECK: return verb == VERB_FOLLOW ? KF_VALUES : KF_NAMEONLY;
    case KEY_CP: return verb == VERB_PANELUPD ? KF_VALUES : KF_NAMEONLY;
    case KEY_DIVPT: return verb == VERB_PLACEHOLD ? KF_PAIRS : KF_NAMEONLY;
    case KEY_DLENGTH: return verb == VERB_PLACEHOLD ? KF_VALUES : KF_NAMEONLY;
    case KEY_DN: return verbin(verb, {VERB_PLACEHOLD, VERB_PLACEUPD}) ? KF_VALUES : KF_NAMEONLY;
    case KEY_DXF: return KF_RAWTEXTS;
    case KEY_EMBED: return verbin(verb, {VERB_OPEN, VERB_DELETE}) ? KF_RAWTEXTS : KF_NAMEONLY;
    case KEY_EPSF: return verb == VERB_SAVE ? KF_VALUES : KF_NAMEONLY;
    case KEY_LN:
      return verbin(verb, {VERB_SELECTION, VERB_MATE, VERB_BLEED, VERB_PLACEHOLD, VERB_PLACEUPD}) ? KF_VALUES
                                                                                                  : KF_NAMEONLY;
    case KEY_LOOP: return verbin(verb, {VERB_BLEED, VERB_PANEL, VERB_COPY, VERB_DUPLICATE}) ? KF_VALUES : KF_NAMEONLY;
    case KEY_OPTIONAL:
      return verbin(verb, {VERB_DETAIL, VERB_OUTCMDEXE, VERB_OUTCMDFIL, VERB_OUTCMDTXT}) ? KF_VALUES : KF_NAMEONLY;
    case KEY_SC: return verb == VERB_GROUP ? KF_VALUES : KF_NAMEONLY;
    case KEY_TRANSPT: return verb == VERB_MATE ? KF_VALUES : KF_NAMEONLY;
    case KEY_MOVE: return verbin(verb, {VERB_FIXGAPS, VERB_DOUBLELN}) ? KF_VALUES : KF_NAMEONLY;
    case KEY_NEAR:
      if (verb == VERB_SHARPEN) return KF_VALUES;
      return verb == VERB_DRAG ? KF_NAMEONLY : KF_PAIRS;
    case KEY_ORIENTS:
    case KEY_SIZES: return verb == VERB_DRAG ? KF_VALUES : KF_NUMRANGES;
    case KEY_PULLDOWN: return verb == VERB_FASTKEY ? KF_QUOTED : KF_NAMEONLY;
    case KEY_SELECTION:
      if (verbin(verb, {VERB_FASTKEY, VERB_MPULLDOWN, VERB_PDBUTTON, VERB_PDCASCADE, VERB_PDSUBMENU, VERB_PULLDOWN}))
        return KF_RAWTEXTS;
      if (verbin(verb, {VERB_GEOMTOOL, VERB_PANEL})) return KF_ITEMRANGES;
      return verbin(verb, {VERB_ADJUSTTAN, VERB_CREASEOUT, VERB_DOUBLELN, VERB_FIXGAPS, VERB_HORIZVERT,
                           VERB_INTSPLIT, VERB_MERGEINTS, VERB_MERGEPTS, VERB_OVERUNDER, VERB_SHORTLNS,
                           VERB_VECTARCS})
                 ? KF_NAMEONLY
                 : KF_VALUES;
    case KEY_STRETCH: return verb == VERB_FIXGAPS ? KF_VALUES : KF_PAIRS;
    case KEY_TEXT: return verb == VERB_PARAGRAPH ? KF_VARPATHS : KF_QUOTED;
    case KEY_THROUGH: return verbin(verb, {VERB_CONSTRUCT, VERB_EXTGEOM}) ? KF_THROUGHREFS : KF_PAIRS;
    case KEY_VARIABLE: return verb == VERB_KEYPAD ? KF_QUOTED : KF_VARPATHS;
    default: return KF_NAMEONLY;
  }
}

struct zspecial {
  uint8_t code;
  const char* name;
};

constexpr zspecial kSpecials[] = {
    {148, "DCA"},    {7, "BEE"},      {128, "NOR"}, {144, "UND"},    {129, "REV"},    {136, "DIM"},
    {143, "BLI"},    {158, "YEL"},    {137, "RED"}, {141, "CYA"},    {139, "GRE"},    {142, "MAG"},
    {157, "YELREV"}, {133, "MAGREV"}, {134, "YELUND"}, {135, "MAGUND"}, {145, "CEL"}, {146, "CLA"},
    {147, "CLG"},
};
constexpr uint8_t kDca = 148;

bool printable(unsigned char c) { return (c >= 32 && c <= 126) || (c >= 161 && c <= 254); }

void appendint(std::string* out, int n) { *out += std::to_string(n); }

// A text as a literal of the language.
std::string literal(const char* text, int length) {
  std::string out;
  if (length <= 0) return "\"\"";
  int i = 0;
  bool afterspecial = false;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (printable(c)) {
      int j = i;
      bool dq = false, sq = false;
      while (j < length && printable(static_cast<unsigned char>(text[j]))) {
        dq = dq || text[j] == '"';
        sq = sq || text[j] == '\'';
        ++j;
      }
      const char quote = dq && !sq ? '\'' : '"';
      if (afterspecial) out += ' ';
      out += quote;
      for (int k = i; k < j; ++k) {
        if (text[k] == '"' && quote == '"') out += '"';
        out += text[k];
      }
      out += quote;
      i = j;
      afterspecial = false;
      continue;
    }
    if (i > 0) out += ' ';
    out += '#';
    const char* name = nullptr;
    for (const zspecial& s : kSpecials)
      if (s.code == c) name = s.name;
    if (name == nullptr) {
      appendint(&out, c);
    } else {
      out += name;
      if (c == kDca) {
        // Row and column follow; a text that ends early gives what it has.
        if (i + 1 < length) appendint(&out, static_cast<unsigned char>(text[i + 1]) - 8);
        if (i + 2 < length) {
          out += '.';
          appendint(&out, static_cast<unsigned char>(text[i + 2]) - 8);
        }
        i += i + 2 < length ? 2 : length - 1 - i;
      }
      out += '$';
    }
    ++i;
    afterspecial = true;
  }
  return out;
}

// Builds one keyword's text; the line is handed to the command text buffer
// at the end.
struct zwriter {
  std::string out;
  // A text or item reference left out for the line's limit: the rest is
  // still written, and "UITBUF" is set at the end.
  bool overflow = false;
  char letter = 'D';
  int decimals = 3;
  char smallletter = 'D';
  int smalldecimals = 3;

  void number(float value, char l, int d) {
    static char buffer[kNumTextSize];
    int pos = 0;
    formatnumber(static_cast<double>(value), l, 0, d, buffer, 0, &pos);
    if (msgok() && pos > 0) out.append(buffer, static_cast<size_t>(pos));
    if (msgis("UITBUF")) clearmsg();
  }
  void number(float value) { number(value, letter, decimals); }
  void blank() { out += ' '; }

  // Item numbers are written as typed, to two decimals.
  void itemnumber(float value) {
    static char buffer[kNumTextSize];
    int pos = 0;
    formatreal('D', 0, 2, buffer, 0, &pos, static_cast<double>(value));
    if (msgok()) out.append(buffer, static_cast<size_t>(pos));
    if (msgis("UITBUF")) clearmsg();
  }

  // "(" [section ","] number ")"; nothing and "UITBUF" past the line.
  void itemref(int v, int s) {
    std::string ref = "(";
    int length = 0;
    const char* text = s > 0 ? cmdtextslot(s, &length) : nullptr;
    if (text != nullptr && length > 0) {
      ref.append(text, static_cast<size_t>(length));
      ref += ',';
    }
    std::string saved;
    saved.swap(out);
    itemnumber(cmdvalue(v));
    ref += out;
    out.swap(saved);
    ref += ')';
    if (out.size() + ref.size() > kRawLimit) {
      overflow = true;
      if (!out.empty() && out.back() == ' ') out.pop_back();  // the blank before it
      return;
    }
    out += ref;
  }

  void quoted(int s) {
    int length = 0;
    const char* text = cmdtextslot(s, &length);
    const std::string lit = literal(text, length);
    if (out.size() + 1 + lit.size() > kTextLimit) {
      overflow = true;
      return;
    }
    blank();
    out += lit;
  }

  void raw(int s) {
    int length = 0;
    const char* text = cmdtextslot(s, &length);
    if (out.size() + 1 + static_cast<size_t>(length) > kRawLimit) {
      overflow = true;
      return;
    }
    blank();
    if (length > 0) out.append(text, static_cast<size_t>(length));
  }

  // --- Forms over a run of values and texts.
  void values(int first, int count) {
    for (int i = 0; i < count; ++i) {
      blank();
      number(cmdvalue(first + i));
    }
  }
  void pairs(int first, int count) {
    for (int i = 0; i + 1 < count; i += 2) {
      out += " (";
      number(cmdvalue(first + i));
      out += ',';
      number(cmdvalue(first + i + 1));
      out += ')';
    }
  }
  void numranges(int first, int count) {
    for (int i = 0; i < count; i += 2) {
      const float a = cmdvalue(first + i);
      blank();
      if (a > 0.0f) number(a);
      if (i + 1 >= count) break;
      const float b = cmdvalue(first + i + 1);
      if (b > a + 0.005f) {
        out += "..";
        if (b < 1e10f) number(b);
      }
    }
  }
  void itemrefs(int firstvalue, int firsttext, int texts) {
    for (int j = 0; j < texts; ++j) {
      blank();
      itemref(firstvalue + j, firsttext + j);
    }
  }
  void itemranges(int firstvalue, int values, int firsttext, int texts) {
    for (int j = 0; j < texts; ++j) {
      const int v = firstvalue + 2 * j;
      if (2 * j >= values) break;
      const float a = cmdvalue(v);
      blank();
      if (a > 0.0f) itemref(v, firsttext + j);
      if (2 * j + 1 >= values) continue;
      const float b = cmdvalue(v + 1);
      if (b > a + 0.005f) {
        out += "..";
        if (b < 1e10f) itemref(v + 1, firsttext + j);
      }
    }
  }
  void rawtexts(int first, int count) {
    for (int j = 0; j < count; ++j) raw(first + j);
  }
  void quotedtexts(int first, int count) {
    for (int j = 0; j < count; ++j) quoted(first + j);
  }
  void varpaths() {
    const zparsedcmd& pc = gwork->parsedcmd;
    for (int i = 0; i < pc.varnamecount && i < kMaxCmdVarNames; ++i) {
      static char buffer[64];
      int last = 0;
      formatvarname(&pc.varnames[i], 1, &last, buffer);
      blank();
      out.append(buffer, static_cast<size_t>(last));
    }
  }
  // Anonymous values take the keyword's numbers and texts in order; named
  // arguments are written by name.
  void typedvars(const zkeyslot& slot) {
    const zparsedcmd& pc = gwork->parsedcmd;
    int nv = 0, nt = 0;
    for (int i = 0; i < pc.varnamecount && i < kMaxCmdVarNames; ++i) {
      const zvarname& name = pc.varnames[i];
      if (name.count <= 0) {
        if (name.kind == VARKIND_TEXT) {
          if (nt < slot.textcount) quoted(slot.firsttext + nt);
          ++nt;
        } else {
          blank();
          if (nv < slot.valuecount) number(cmdvalue(slot.firstvalue + nv), smallletter, smalldecimals);
          ++nv;
        }
        continue;
      }
      static char buffer[64];
      int last = 0;
      formatvarname(&name, 1, &last, buffer);
      blank();
      out.append(buffer, static_cast<size_t>(last));
    }
  }
  void xy(float value) {
    const int n = static_cast<int>(std::floor(value + 0.5f));
    if (n == 2) out += " Y";
    else if (n >= 3) out += " X Y";
    else out += " X";
  }
  void format(float value) {
    char l = 'D';
    int width = 0, digits = 0;
    decodenumformat(static_cast<uint16_t>(static_cast<int>(value)), &l, &width, &digits);
    blank();
    switch (l) {
      case 'F': appendint(&out, digits); out += '/'; break;
      case 'Q': appendint(&out, digits); out += "//"; break;
      case '`': out += '`'; break;
      case '.': appendint(&out, digits); out += '.'; break;
      default: appendint(&out, digits); break;
    }
  }
  void option(float value) {
    const int v = static_cast<int>(value);
    const int n = v / 4;
    blank();
    if (n >= 1 && n <= kOptionWords) {
      for (int i = 0; i < kVocabWordLen; ++i) {
        const char c = optionwords[n - 1][i];
        if (c == ' ') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    out += v % 4 == 2 ? " ON" : " OFF";
  }
  // A count, then references and points in the order the form code's
  // digits give them (1 a reference, 2 a point), the code being the last
  // value; without a code (a count and references only) each text's
  // reference in turn.
  void throughrefs(const zkeyslot& slot) {
    const int fv = slot.firstvalue, nv = slot.valuecount, ft = slot.firsttext, nt = slot.textcount;
    if (nv < 1) return;
    blank();
    number(cmdvalue(fv));
    if (nv == 1 + nt) {
      for (int j = 0; j < nt; ++j) {
        blank();
        itemref(fv + 1 + j, ft + j);
      }
      return;
    }
    const int code = static_cast<int>(std::floor(cmdvalue(fv + nv - 1) + 0.5f));
    int v = fv + 1, t = ft;
    for (char digit : std::to_string(code < 0 ? 0 : code)) {
      if (digit == '1' && v < fv + nv - 1) {
        blank();
        itemref(v, t < ft + nt ? t : 0);
        ++v;
        ++t;
      } else if (digit == '2' && v + 1 < fv + nv - 1) {
        pairs(v, 2);
        v += 2;
      }
    }
  }
  // A verb's word as the lexer reads it back: all of its letters.
  void verbword(int v) {
    const char* word = verbtable[v].word;
    for (int i = 0; i < kVocabWordLen && word[i] != ' '; ++i)
      out += (word[i] >= 'a' && word[i] <= 'z') ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
  }
  void searchlist(const zkeyslot& slot) {
    std::string previous;
    bool first = true;
    for (int j = 0; j < slot.textcount; ++j) {
      int length = 0;
      const char* text = cmdtextslot(slot.firsttext + j, &length);
      std::string entry = length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string("=");
      blank();
      if (first || entry != previous) {
        out += entry;
        out += ',';
      }
      previous = entry;
      first = false;
      const int v = j < slot.valuecount ? static_cast<int>(cmdvalue(slot.firstvalue + j)) : 3;
      out += v == 0 ? 'T' : v == 1 ? 'I' : v == 2 ? 'W' : 'L';
    }
  }

  void keyword(int k, zkeyform form) {
    const zkeyslot& s = keyslot(k);
    switch (form) {
      case KF_VALUES: values(s.firstvalue, s.valuecount); break;
      case KF_ITEMREFS: itemrefs(s.firstvalue, s.firsttext, s.textcount); break;
      case KF_ITEMRANGES: itemranges(s.firstvalue, s.valuecount, s.firsttext, s.textcount); break;
      case KF_VALUESQUOTED:
        values(s.firstvalue, s.valuecount);
        quotedtexts(s.firsttext, s.textcount);
        break;
      case KF_AXISPOINTS:
        // Two points and the axis constant after them (0 X, 1 Y).
        if (s.valuecount >= 5) {
          out += cmdvalue(s.firstvalue + 4) == 0.0f ? " X" : " Y";
          pairs(s.firstvalue, 4);
        }
        break;
      case KF_THROUGHREFS: throughrefs(s); break;
      case KF_ENDWORD:
        for (int i = 0; i < s.valuecount; ++i) {
          const float v = cmdvalue(s.firstvalue + i);
          if (v == 252.0f) out += " START";
          else if (v == 253.0f) out += " END";
          else if (v == 254.0f) out += " BOTHENDS";
          else {
            blank();
            number(v);
          }
        }
        break;
      case KF_RAWTEXTS: rawtexts(s.firsttext, s.textcount); break;
      case KF_NUMRANGES: numranges(s.firstvalue, s.valuecount); break;
      case KF_PAIRS: pairs(s.firstvalue, s.valuecount); break;
      case KF_QUOTED: quotedtexts(s.firsttext, s.textcount); break;
      case KF_FORMAT:
        if (s.valuecount > 0) format(cmdvalue(s.firstvalue));
        break;
      case KF_XY:
        if (s.valuecount > 0) xy(cmdvalue(s.firstvalue));
        else out += " X";
        break;
      case KF_TYPEDVARS: typedvars(s); break;
      case KF_VARPATHS: varpaths(); break;
      default: break;
    }
  }

  void leading(int verb) {
    const zkeyslot& s = keyslot(kFreeValuesKey);
    const int fv = s.firstvalue, nv = s.valuecount, ft = s.firsttext, nt = s.textcount;
    const zverbform form = verb >= 0 && verb < kDrawCommand ? formtables().verbs[verb] : VF_NOTHING;
    switch (form) {
      case VF_ITEMRANGES: itemranges(fv, nv, ft, nt); break;
      case VF_ITEMREFS: itemrefs(fv, ft, nt); break;
      case VF_VALUE2LISTS:
        // The count, then the two numbers after it; written once each, so
        // that the text reads back as the same three values.
        if (nv > 0) {
          blank();
          number(cmdvalue(fv));
          blank();
          values(fv + 1, nv - 1);
        }
        break;
      case VF_VALUES: values(fv, nv); break;
      case VF_VALUEOPTREFS:
        if (nv > 0) {
          blank();
          number(cmdvalue(fv));
        }
        if (nv == 3) {
          blank();
          itemref(fv + 1, nt > 0 ? ft : 0);
          blank();
          itemref(fv + 2, nt > 1 ? ft + 1 : 0);
        }
        break;
      case VF_XYSELECT: {
        if (nv < 1) break;
        const int sel = static_cast<int>(std::floor(cmdvalue(fv + nv - 1) + 0.5f));
        if (sel == 1 || sel == 2) {
          out += sel == 1 ? " X" : " Y";
          values(fv, nv - 1);
        } else {
          itemrefs(fv, ft, nt);
        }
        break;
      }
      case VF_VALUE3REFS:
        // The count, then the three references as they were compiled and as
        // the handler reads them: the values after the count, each with the
        // text of its place.
        if (nv > 0) {
          blank();
          number(cmdvalue(fv));
        }
        for (int j = 0; j < 3; ++j) {
          blank();
          itemref(fv + 1 + j, nt > j ? ft + j : 0);
        }
        break;
      case VF_VARPATHS: varpaths(); break;
      case VF_PARITY: {
        if (nv < 1) break;
        const int sel = static_cast<int>(std::floor(cmdvalue(fv + nv - 1) + 0.5f));
        const int count = nv - 1;
        int v = fv, t = ft;
        const auto ref = [&]() {
          blank();
          itemref(v, t <= ft + nt - 1 ? t : 0);
          ++v;
          ++t;
        };
        if (sel % 2 != 0) {
          pairs(v, count >= 2 ? 2 : 0);
          v += 2;
        } else {
          ref();
        }
        if (sel > 3) {
          pairs(v, fv + count - v);
        } else if (sel >= 2) {
          while (v < fv + count) ref();
        }
        break;
      }
      case VF_RAWTEXTS: rawtexts(ft, nt); break;
      case VF_FORMAT:
        if (nv > 0) format(cmdvalue(fv));
        break;
      case VF_VALUESRAW:
        values(fv, nv);
        rawtexts(ft, nt);
        break;
      case VF_VALUE2QUOTED:
        if (nv > 0) {
          blank();
          number(cmdvalue(fv));
        }
        if (nt >= 2) {
          quoted(ft);
          quoted(ft + 1);
        }
        break;
      case VF_POINTSORREFS:
        if (nt > 0) itemrefs(fv, ft, nt);
        else pairs(fv, nv);
        break;
      case VF_RAWTEXTSVALUES:
        rawtexts(ft, nt);
        values(fv, nv);
        break;
      case VF_VERBLIST:
        for (int i = 0; i < nv; ++i) {
          const int number = static_cast<int>(cmdvalue(fv + i));
          if (number == 62) out += " ALL";
          else if (number == 128) out += " IL";
          else if (number == 518) out += " EXCEPT";
          else {
            char saved[6];
            std::memcpy(saved, gwork->messagecode, sizeof saved);
            const int v = verbofcode(number);
            std::memcpy(gwork->messagecode, saved, sizeof saved);
            if (v < 0 || v >= kDrawCommand) continue;
            blank();
            verbword(v);
          }
        }
        break;
      case VF_DEVICE:
        // The device code last; MAP's file name between the device and
        // its SECONDARY.
        if (nv > 0) {
          static const char* const kDevices[] = {"KEYBOARD", "CURSOR", "STYLUS", "DIGITISER"};
          const int code = static_cast<int>(cmdvalue(fv + nv - 1));
          if (code % 10 >= 0 && code % 10 <= 3) {
            blank();
            out += kDevices[code % 10];
          }
          rawtexts(ft, nt);
          if (code >= 10) out += verb == VERB_MAP ? " SECONDARY" : " DEFAULT";
        }
        break;
      case VF_TUNE:
        if (nv > 0) {
          static const char* const kTuneWords[] = {"", "LBN", "ABN", "BW", "FOLLOW", "CURSOR", "ZOOMSIZE", "ZOOMSCALE"};
          const int code = static_cast<int>(cmdvalue(fv + nv - 1));
          if (code >= 1 && code <= 7) {
            blank();
            out += kTuneWords[code];
          } else {
            rawtexts(ft, nt);
          }
          values(fv, nv - 1);
        }
        break;
      case VF_DICTIONARY:
        if (nv > 0) {
          static const char* const kWords[] = {"NO", "YES", "GET", "OUT", "VAR", "ADD", "LIST"};
          const int code = static_cast<int>(cmdvalue(fv));
          if (code >= 0 && code <= 6) {
            blank();
            out += kWords[code];
          }
          if (code == 2 || code == 3) rawtexts(ft, nt);
          else if (code == 4 || code == 5) varpaths();
        }
        break;
      case VF_VALUESQUOTED:
        values(fv, nv);
        quotedtexts(ft, nt);
        break;
      case VF_QUOTED: quotedtexts(ft, nt); break;
      case VF_OPTION:
        if (nv > 0) option(cmdvalue(fv));
        break;
      case VF_NUMRANGES: numranges(fv, nv); break;
      case VF_SEARCHLIST: searchlist(s); break;
      case VF_PAIRS: pairs(fv, nv); break;
      case VF_UNITS:
        if (nv > 0) out += std::fabs(cmdvalue(fv) - 1.0f) < 0.5f ? " I" : " M";
        break;
      case VF_SPECIAL:
        if (verb == VERB_DV) {
          if (gwork->parsedcmd.varnamecount > 0) varpaths();
          else rawtexts(ft, nt);
        } else if (nv > 0) {
          // TRAnsform: the last value says references (0) or points.
          if (cmdvalue(fv + nv - 1) == 0.0f) itemranges(fv, nv - 1, ft, nt);
          else pairs(fv, nv - 1);
        }
        break;
      default: break;
    }
  }
};

// The keyword's name as written: its capitals and digits, a four-letter
// word in full.
void keywordname(int k, std::string* out) {
  const char* word = keywordtable[k].word;
  int n = kVocabWordLen;
  while (n > 0 && word[n - 1] == ' ') --n;
  // SHORTCRE tells its shortening length from the nick widths (LENgths,
  // written LEN) only by the word in full.
  const bool full = (n == 4 && word[3] >= 'a' && word[3] <= 'z') ||
                    (k == KEY_LENGTH && gwork->parsedcmd.cmdcode == VERB_SHORTCRE);
  for (int i = 0; i < n; ++i) {
    const char c = word[i];
    if (full) *out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) *out += c;
  }
}

}  // namespace

void unparsekeyword(int k, float magnitude) {
  zwork_tag* w = gwork;
  w->cmdtextlen = 0;
  if (k < 0 || k > kFreeValuesKey) return;
  // Callers write a keyword to show it beside the failure they found; the
  // values are written all the same and that failure stays the report.
  char pending[6];
  std::memcpy(pending, w->messagecode, sizeof pending);
  clearmsg();
  zwriter writer;
  if (coresettings != nullptr) {
    const bool small = magnitude < 10.0f;
    writer.letter = small ? coresettings->metricformat : coresettings->inchformat;
    writer.decimals = small ? coresettings->metricdecimals : coresettings->inchdecimals;
    writer.smallletter = coresettings->metricformat;
    writer.smalldecimals = coresettings->metricdecimals;
    if (writer.letter == '\0') writer.letter = 'D';
    if (writer.smallletter == '\0') writer.smallletter = 'D';
  }
  const int verb = w->parsedcmd.cmdcode;
  if (k == kFreeValuesKey) {
    writer.leading(verb);
  } else {
    keywordname(k, &writer.out);
    writer.keyword(k, keywordform(k, verb));
  }
  size_t n = writer.out.size();
  if (n > static_cast<size_t>(kCmdTextSize)) n = kCmdTextSize;
  std::memcpy(w->cmdtext, writer.out.data(), n);
  w->cmdtextlen = static_cast<int16_t>(n);
  if (pending[0] != ' ') std::memcpy(w->messagecode, pending, sizeof pending);
  else if (writer.overflow) setmsg("UITBUF");
}

bool quotetext(const char* text, int length, char* buffer, int* outlength, int capacity) {
  const std::string lit = literal(text, length);
  if (*outlength < 0 || static_cast<size_t>(*outlength) + lit.size() > static_cast<size_t>(capacity)) return false;
  std::memcpy(buffer + *outlength, lit.data(), lit.size());
  *outlength += static_cast<int>(lit.size());
  return true;
}

void icodetextconstant(uint8_t filecode, int32_t position, char* buffer, int* outlength) {
  *outlength = 0;
  if (position < kBlockSize) return;
  const int32_t block = position / kBlockSize;
  const int offset = position % kBlockSize;
  const int16_t page = getblock(filecode, block);
  if (!msgok()) return;
  const uint8_t* d = pagedata(page) + offset;
  if (offset + 2 > kBlockSize || (d[0] != 169 && d[0] != 170)) return;
  const int n = d[1];
  // The text and the two-byte instruction after it lie in the same block.
  if (offset + 2 + n + 2 > kBlockSize) return;
  if (d[2 + n] != 223 || d[3 + n] != 25) return;
  std::memcpy(buffer, d + 2, static_cast<size_t>(n));
  *outlength = n;
}
