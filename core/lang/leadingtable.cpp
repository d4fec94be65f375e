// The leading values of every verb: one row per group of verbs that share a
// form. Verbs of no row take ranges of item references (leadingvalues.cpp).
#include "core/lang/leadingvalues.h"

#include "core/lang/vocab.h"

namespace {
// Each of these lists holds the verbs that share one form and must end with -1: both the index
// built in findleadform and its fallback scan run until they meet a negative value, so a list
// without it would be read past its end. This first group gets kLeadInterpreter, which sets
// "UITUSE" even on an empty span.
static const int16_t r000[] = {VERB_ACTION, VERB_ASSIST, VERB_ELSE, VERB_ENDACTION, VERB_ENDASSIST, VERB_ENDIF, VERB_ENDINIT, VERB_ENDSUBROUT, VERB_ENDTRY, VERB_IF, VERB_LABEL, VERB_MATRIX, VERB_MINIT, VERB_PREACTION, VERB_RECOVER, VERB_RETURN, VERB_TRY, -1};
// These verbs take nothing before their first keyword: a span that is not empty sets "UIKNAM" at
// its first character, and an empty one passes. Adding a verb here therefore turns leading text
// from values into an error.
static const int16_t r001[] = {VERB_ADDHOLE, VERB_ALIGN, VERB_ARROW, VERB_BDEFAULT, VERB_BEGINUNDO, VERB_BEZIER, VERB_BYE, VERB_CDEFAULT, VERB_CLEAR, VERB_CLOSE, VERB_COLORSEQ, VERB_CONGSEC, VERB_COUNTERR, VERB_DESCOLOR, VERB_DRAGPROMPT, VERB_DUPDESIGN, VERB_DUPITEM, VERB_ELLIPSE, VERB_ENDPULL, VERB_ENDRADIO, VERB_ENDUNDO, VERB_EXTGEOM, VERB_FILEWIN, VERB_FITDESIGN, VERB_FIXPLOT, VERB_FLUSHUNDO, VERB_FOLLOW, VERB_GETPROMPT, VERB_HIDELAYER, VERB_KEYPAD, VERB_LAST, VERB_LAYOUTSAR, VERB_LDEFAULT, VERB_LOOK, VERB_LOOKSRULE, VERB_LOOPONEUP, VERB_KMVAREXE, VERB_KMVARSET, VERB_MATCHSEC, VERB_MOVEEXT, VERB_MPREACT, VERB_MRECOVER, VERB_MREPRINT, VERB_MTEXT, VERB_MTRY, VERB_MUPDATE, VERB_NICKGAP, VERB_NOW, VERB_OKNIFE, VERB_OPEN, VERB_ORIGIN, VERB_PASTEINIT, VERB_PDBEGIN, VERB_PDDIVIDER, VERB_PICKUP, VERB_POINTSEL, VERB_REDO, VERB_RESINSIDE, VERB_RESIZE, VERB_REVLINEIN, VERB_REVLNOUT, VERB_REZOOM, VERB_SCANCLOSE, VERB_SCANGET, VERB_SCANOPEN, VERB_SCANPAGE, VERB_SETPREACT, VERB_SHOWLAYER, VERB_TICK, VERB_UNDO, VERB_VARPAD, VERB_VDIST, VERB_WSLIST, VERB_XPENDINIT, -1};
static const int16_t r002[] = {VERB_CHECK, -1};
// The span is first compiled as item ranges. If that fails, the code written so far is cut back,
// the message cleared and the same span read again as two points, so the failure reported is the
// one from the second reading.
static const int16_t r003[] = {VERB_ADJUST, -1};
static const int16_t r004[] = {VERB_ADJUSTARC, VERB_ADJUSTBEZ, VERB_BRIADD, VERB_BRIDEL, VERB_BRIMOVE, VERB_CUT, VERB_DIAMETER, VERB_EXTLINE, VERB_NICKADD, VERB_NICKDEL, VERB_NICKMOVE, VERB_PARALLEL, VERB_RADIUS, VERB_REPIMAGE, VERB_STRAIGHT, VERB_TRIMCON, VERB_TRIMP, -1};
static const int16_t r005[] = {VERB_ANGLE, -1};
// Unlike the optional-rest form of r005, this one compiles the rest without testing that there is
// one. With a single field in a span 5..9, splitfirst puts the rest at 11, so the second
// compileexpr gets the empty span 11..9 instead of being skipped.
static const int16_t r006[] = {VERB_CONANGLE, -1};
static const int16_t r007[] = {VERB_ANGLEOFF, VERB_ANGLEOFFC, -1};
static const int16_t r008[] = {VERB_ANGLEOFFD, -1};
static const int16_t r009[] = {VERB_ASIZE, VERB_DSIZE, VERB_LOOPKERF, VERB_PAUSE, VERB_TSIZE, -1};
static const int16_t r010[] = {VERB_BACKCOLOR, VERB_CMYK, VERB_SCANSET, VERB_SPOTCOLOR, -1};
static const int16_t r011[] = {VERB_CMYKCOMP, VERB_RGBCOMP, VERB_SETUNDO, -1};
static const int16_t r012[] = {VERB_BETWEEN, VERB_CHAMFER, VERB_INTERSECT, -1};
static const int16_t r013[] = {VERB_BLEED, VERB_PANEL, VERB_VARNISH, -1};
// The row's type covers the first field only; a rest is compiled as two EXPR_REF values whatever
// the type says. An empty span compiles nothing.
static const int16_t r014[] = {VERB_BLEND, VERB_CORNER, VERB_REBLEND, -1};
// At least two fields are needed once anything is written: a single field sets "UIDMIS" just after
// the span. With no values at all the form is not run, because the row is not marked required.
static const int16_t r015[] = {VERB_BLEND3, -1};
static const int16_t r016[] = {VERB_CHECKBIT, VERB_GOTO, -1};
static const int16_t r017[] = {VERB_COLORSWAP, -1};
// The file name is upper-cased, and runlead treats three of these verbs specially. EXECUTE with
// more than one field takes only the first as the name and compiles the others as passed values,
// while GOSUB and READ switch gvarbinding off after the name. Moving one of them to a form other
// than the two file forms would lose that step.
static const int16_t r018[] = {VERB_COLORTABLE, VERB_DEFSUBROUT, VERB_DOC, VERB_EXECUTE, VERB_GOSUB, VERB_KMS, VERB_MENU, VERB_READ, -1};
static const int16_t r019[] = {VERB_CONDIVIDE, -1};
static const int16_t r020[] = {VERB_CONSTRUCT, VERB_EXTEND, -1};
static const int16_t r021[] = {VERB_CONTOUCH, -1};
static const int16_t r022[] = {VERB_CREATE, -1};
static const int16_t r023[] = {VERB_DEFINE, VERB_PARAMETER, -1};
static const int16_t r024[] = {VERB_DICTIONARY, -1};
static const int16_t r025[] = {VERB_DIGIT, VERB_MPLOT, VERB_PLOT, VERB_PUNCH, -1};
static const int16_t r026[] = {VERB_DIRECTORY, VERB_DO, -1};
// Kept apart from r026 for kLeadAlsoEmpty: with no text written, emitrawtext still runs for this
// verb, whereas the verbs of r026 compile nothing.
static const int16_t r027[] = {VERB_VERSION, -1};
static const int16_t r028[] = {VERB_DISTANCE, -1};
static const int16_t r029[] = {VERB_DS, -1};
// The assignment form is called without the span and runs even when it is empty. It may move
// restpos and nextpos, which compileleadingvalues puts back afterwards for the handler that runs
// the statement.
static const int16_t r030[] = {VERB_DSET, VERB_ISET, VERB_SET, VERB_SETI, VERB_SETM, -1};
static const int16_t r031[] = {VERB_DSETCOORD, VERB_SETCOORD, -1};
static const int16_t r032[] = {VERB_ENDMENU, -1};
static const int16_t r033[] = {VERB_EXIT, VERB_HELP, -1};
static const int16_t r034[] = {VERB_FILLPANEL, -1};
static const int16_t r035[] = {VERB_FORMAT, -1};
static const int16_t r036[] = {VERB_GET, -1};
static const int16_t r037[] = {VERB_INPUT, -1};
// When the first field matches LASt, a 0 is pushed in place of the item number, so the handler
// finds a value in that position either way. A second field is compiled only when given.
static const int16_t r038[] = {VERB_ITEM, -1};
static const int16_t r039[] = {VERB_JOINFILLS, VERB_WORK, -1};
static const int16_t r040[] = {VERB_OLD, -1};
static const int16_t r041[] = {VERB_JOURNAL, -1};
static const int16_t r042[] = {VERB_KMVARITEM, -1};
static const int16_t r043[] = {VERB_KNIFE, -1};
static const int16_t r044[] = {VERB_SIDE, -1};
static const int16_t r045[] = {VERB_LAYOUT, VERB_MSTEP, VERB_RERUN, VERB_SCROLL, -1};
static const int16_t r046[] = {VERB_GRAIN, -1};
static const int16_t r047[] = {VERB_LOG, VERB_MDATA, VERB_MPRINT, VERB_MPROMPT, VERB_MPULLDOWN, VERB_MRADIO, VERB_MSTATUS, VERB_MTITLE, VERB_OUTCMDEXE, VERB_OUTCMDFIL, VERB_OUTCMDTXT, VERB_PRINT, VERB_PROMPT, VERB_PULLDOWN, VERB_PUT, VERB_SNAPPOINT, -1};
static const int16_t r048[] = {VERB_CHANGETEXT, VERB_DEFAULT, VERB_FASTKEY, VERB_GOLAYER, VERB_LINCLUDE, VERB_LOGGEOM, VERB_LOGP, VERB_LOGPREF, VERB_LTLABEL, VERB_MBUTTON, VERB_MCHECKBOX, VERB_MEXIT, VERB_MSUBMENU, VERB_NAMEADD, VERB_PDBUTTON, VERB_PDCASCADE, VERB_PDSUBMENU, VERB_PDUPDATE, VERB_TEXT, VERB_TRANSPT, VERB_WINTITLE, -1};
static const int16_t r049[] = {VERB_LV, -1};
static const int16_t r050[] = {VERB_DV, -1};
static const int16_t r051[] = {VERB_MACRO, -1};
static const int16_t r052[] = {VERB_MAP, -1};
// One or two points: a third sets "UIDSUR". The lower limit applies only to a span with text in
// it, since an empty one returns before the points are counted.
static const int16_t r053[] = {VERB_MASK, VERB_TACKDEL, VERB_WINDOW, VERB_ZOOM, -1};
// A prompt answer word is tried first, and only when that fails is the span compiled again as one
// value of the row's type.
static const int16_t r054[] = {VERB_MDOWNARROW, VERB_MSEED, VERB_MUPARROW, -1};
static const int16_t r055[] = {VERB_MFOLLOW, -1};
static const int16_t r056[] = {VERB_MSETINIT, -1};
// The declarations are read from gwork->restpos to the end of the command text, not from the span
// handed in, so text beyond the leading span is included.
static const int16_t r057[] = {VERB_MVARIABLE, VERB_OLDVAR, VERB_OVERLAYRD, VERB_RECORD, -1};
static const int16_t r058[] = {VERB_MWORD, -1};
static const int16_t r059[] = {VERB_NEW, VERB_SECTION, -1};
static const int16_t r060[] = {VERB_OPTION, -1};
// The only row with kLeadIntSwitch: in analysis mode analysisitemswitch is 1 while the first field
// compiles, then gets its earlier value back. Fields after the first are not compiled by this
// form.
static const int16_t r061[] = {VERB_PASTE, VERB_PASTED, -1};
static const int16_t r062[] = {VERB_RECOLOR, -1};
static const int16_t r063[] = {VERB_RECTANGLE, VERB_SHORTCRE, -1};
static const int16_t r064[] = {VERB_RULETABLE, -1};
static const int16_t r065[] = {VERB_SCANCFF2, VERB_SCANDDES, VERB_TIFFREAD, -1};
static const int16_t r066[] = {VERB_SAVE, -1};
// The file forms of r066 and r067 keep the name as typed, while r064, r065 and r071 upper-case it.
// Within each kind the rows differ in whether a missing name is an error.
static const int16_t r067[] = {VERB_GEOMTOOL, VERB_IGEOMTOOL, VERB_INCLUDE, VERB_RESTORE, VERB_UNSAVE, -1};
static const int16_t r068[] = {VERB_SEARCH, -1};
// Three or four points: two set "UIDMIS" just after the span, five set "UIDSUR" at its end.
static const int16_t r069[] = {VERB_SPLINEARC, -1};
static const int16_t r070[] = {VERB_STRAPADD, -1};
static const int16_t r071[] = {VERB_STYLE, -1};
static const int16_t r072[] = {VERB_TRACE, -1};
// The compiled values are followed by a marker telling which reading succeeded: 0 after item
// ranges, 1 after a coordinate. Code that takes these values has to read the marker to know what
// lies beneath it.
static const int16_t r073[] = {VERB_TRANSFORM, -1};
static const int16_t r074[] = {VERB_TUNE, -1};
static const int16_t r075[] = {VERB_UNITS, -1};
// Each quoted text of a rule type definition is a field of its own: joined
// into one text, a blank description or a parameter text of several words
// would shift every field after it.
static const int16_t r077[] = {VERB_NEWLTYPE, -1};
// A verb of no row also gets ranges 332, so these are listed for kLeadRequired alone: with it an
// empty span ends in a message, "UIDMIS" if the form set none, and without it the span would be
// passed over silently.
static const int16_t r076[] = {VERB_CHFILL, VERB_CHSTROKE, VERB_CLIPIMAGE, VERB_EXPANDSP, VERB_FITIMAGE, VERB_FOLLOWARC, VERB_GFILL, VERB_GSTROKE, VERB_LCOPY, VERB_LDELETE, VERB_LMOVE, VERB_LREPLACE, VERB_MERGEARC, VERB_MERGEBEZ, VERB_MERGELINE, VERB_MERGESECT, VERB_OFFLINES, VERB_REORDER, VERB_REVERSE, VERB_SEQUENCE, -1};
}  // namespace

// The fields of a form are type, least, most and flags after the form code; {kLeadPoints, 0, 3, 4,
// 0} means three to four points, not required. Rows are found by verb, not by position, so their
// order matters only if a verb stands in two lists, where the earlier row wins. A list without a
// row here has no effect: its verbs fall back to optional ranges 332.
const zleadrow leadingrows[] = {
    {r000, {kLeadInterpreter, 0, 0, 0, 0}},
    {r001, {kLeadNoValues, 0, 0, 0, 0}},
    {r002, {kLeadIgnore, 0, 0, 0, 0}},
    {r003, {kLeadRangesElsePoints, 332, 0, 0, 0}},
    {r004, {kLeadWhole, 332, 0, 0, kLeadRequired}},
    {r005, {kLeadFirstOptRest, 332, 0, 0, kLeadRequired}},
    {r006, {kLeadFirstRest, 332, 0, 0, kLeadRequired}},
    {r007, {kLeadIntNumbers, 0, 0, 0, kLeadRequired}},
    {r008, {kLeadFirst, 332, 0, 0, kLeadRequired}},
    {r009, {kLeadWhole, 328, 0, 0, kLeadRequired}},
    {r010, {kLeadList, 328, 0, 0, kLeadRequired}},
    {r011, {kLeadList, 328, 0, 0, 0}},
    {r012, {kLeadTwo, 332, 0, 0, kLeadRequired}},
    {r013, {kLeadPoints, 0, 0, 0, 0}},
    {r014, {kLeadFirstThenTwo, 328, 0, 0, 0}},
    {r015, {kLeadBlend3, 332, 0, 0, 0}},
    {r016, {kLeadWhole, 330, 0, 0, kLeadRequired}},
    {r017, {kLeadFirstRest, 329, 0, 0, kLeadRequired}},
    {r018, {kLeadFileUpper, 0, 0, 0, kLeadRequired}},
    {r019, {kLeadCondivide, 0, 0, 0, 0}},
    {r020, {kLeadConstructRef, 0, 0, 0, 0}},
    {r021, {kLeadIntRefs, 0, 0, 0, kLeadRequired}},
    {r022, {kLeadCreate, 328, 0, 0, 0}},
    {r023, {kLeadDeclarations, 0, 0, 0, kLeadRequired}},
    {r024, {kLeadDictionary, 0, 0, 0, 0}},
    {r025, {kLeadNameList, 294, 0, 0, 0}},
    {r026, {kLeadRawText, 0, 0, 0, 0}},
    {r027, {kLeadRawText, 0, 0, 0, kLeadAlsoEmpty}},
    {r028, {kLeadRefsOrPoints, 0, 0, 0, 0}},
    {r029, {kLeadSectionRange, 0, 0, 0, 0}},
    {r030, {kLeadAssignment, 0, 0, 0, 0}},
    {r031, {kLeadCoordAssignment, 0, 0, 0, 0}},
    {r032, {kLeadAnswerList, 0, 0, 0, 0}},
    {r033, {kLeadCodeOrText, 0, 0, 0, 0}},
    {r034, {kLeadWhole, 327, 0, 0, kLeadRequired}},
    {r035, {kLeadFormat, 0, 0, 0, 0}},
    {r036, {kLeadPromptVars, 0, 0, 0, 0}},
    {r037, {kLeadInputDevice, 0, 0, 0, 0}},
    {r038, {kLeadItem, 331, 0, 0, kLeadRequired}},
    {r039, {kLeadWhole, 335, 0, 0, 0}},
    {r040, {kLeadWhole, 335, 0, 0, 0}},
    {r041, {kLeadJournal, 0, 0, 0, 0}},
    {r042, {kLeadIntAndTextList, 0, 0, 0, 0}},
    {r043, {kLeadFirstOptRest, 328, 0, 0, 0}},
    {r044, {kLeadFirstOptRest, 328, 0, 0, kLeadRequired}},
    {r045, {kLeadFirst, 329, 0, 0, 0}},
    {r046, {kLeadFirst, 329, 0, 0, kLeadRequired}},
    {r047, {kLeadWhole, 323, 0, 0, 0}},
    {r048, {kLeadWhole, 323, 0, 0, kLeadRequired}},
    {r049, {kLeadNameList, 321, 0, 0, 0}},
    {r050, {kLeadNameList, 321, 0, 0, kLeadRequired}},
    {r051, {kLeadMacro, 0, 0, 0, 0}},
    {r052, {kLeadMapDevice, 0, 0, 0, 0}},
    {r053, {kLeadPoints, 0, 1, 2, 0}},
    {r054, {kLeadAnswerElseInt, 329, 0, 0, kLeadRequired}},
    {r055, {kLeadPathSegments, 0, 0, 0, 0}},
    {r056, {kLeadRanges, 329, 0, 0, kLeadRequired}},
    {r057, {kLeadDeclarationsToEnd, 0, 0, 0, 0}},
    {r058, {kLeadAnswerWord, 323, 0, 0, kLeadRequired}},
    {r059, {kLeadWhole, 334, 0, 0, kLeadRequired}},
    {r060, {kLeadOption, 0, 0, 0, 0}},
    {r061, {kLeadFirst, 330, 0, 0, kLeadRequired|kLeadIntSwitch}},
    {r062, {kLeadRanges, 330, 0, 0, 0}},
    {r063, {kLeadWhole, 332, 0, 0, 0}},
    {r064, {kLeadFileUpper, 0, 0, 0, 0}},
    {r065, {kLeadFileUpper, 0, 0, 0, kLeadRequired}},
    {r066, {kLeadFile, 0, 0, 0, 0}},
    {r067, {kLeadFile, 0, 0, 0, kLeadRequired}},
    {r068, {kLeadSearchList, 0, 0, 0, 0}},
    {r069, {kLeadPoints, 0, 3, 4, 0}},
    {r070, {kLeadPoints, 0, 4, 4, 0}},
    {r071, {kLeadFileUpper, 0, 0, 0, 0}},
    {r072, {kLeadVerbList, 0, 0, 0, 0}},
    {r073, {kLeadTransform, 0, 0, 0, 0}},
    {r074, {kLeadTune, 0, 0, 0, 0}},
    {r075, {kLeadUnits, 0, 0, 0, 0}},
    {r076, {kLeadRanges, 332, 0, 0, kLeadRequired}},
    {r077, {kLeadList, 323, 0, 0, kLeadRequired}},
};
// Computed here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere. The index starts at this count minus one and works down to 0, so new rows are
// picked up without another change.
const int leadingrowcount = static_cast<int>(sizeof leadingrows / sizeof leadingrows[0]);
