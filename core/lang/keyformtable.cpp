// The value form of every keyword, by verb: one row per group of keywords
// that share their usual form, with the verbs that take another. Keywords of
// no row take no value under any verb.
#include "core/lang/keyforms.h"

#include "core/lang/vocab.h"

namespace {
// Constant lookup data that settles, for a keyword and the current verb, how the text after the
// keyword is compiled. Each numbered group has a keyword list (_k), verb lists (_v0 and up, where
// some verbs differ) and an exception list (_o) that joins a verb list to a form. The rows of
// keyformrows then tie keywords and exceptions to the usual form and an analysis slot, and
// findkeyform picks one form out of them. Nothing here runs or changes. The lists carry no length,
// so a scan is bounded only by their end markers, -1 or a null verbs pointer.
static const int16_t r000_k[] = {KEY_ABOUT, -1};
static const int16_t r000_v0[] = {VERB_DRAG, -1};
// A form is written by position: kind, type, count, flags, fallkind, falltype. All six are 16-bit
// integers, so two swapped numbers still compile and change the grammar silently. Here DRAG reads
// as a list of type 328 with no least count, an empty value allowed and no second attempt; under
// the other verbs ABOUT is one expression of type 327.
static const zkeyformverbs r000_o[] = {
    {r000_v0, -1, {kFormList, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r001_k[] = {KEY_ABOUTLINE, KEY_STARTPT, -1};
// Holding just the end entry means that both keywords keep their usual form under every verb. The
// row still points at a real one-entry list and not at null, so a scan of others that stops at
// null verbs ends at once without a separate check.
static const zkeyformverbs r001_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r002_k[] = {KEY_APPEND, KEY_GET, KEY_OUTPUT, -1};
static const int16_t r002_v0[] = {VERB_CLOSE, VERB_KEYPAD, VERB_MPROMPT, VERB_VARPAD, -1};
static const int16_t r002_v1[] = {VERB_SHARPEN, -1};
// A kFormNone exception is a rule of its own and not a gap. Under CLOSE a value after GET is
// refused with UIKNAM; dropping CLOSE from the verb list would bring back the usual form, and the
// same text would be compiled as a file name.
static const zkeyformverbs r002_o[] = {
    {r002_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r002_v1, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r003_k[] = {KEY_ARC, -1};
static const zkeyformverbs r003_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r004_k[] = {KEY_AT, -1};
static const int16_t r004_v0[] = {VERB_CHOP, -1};
static const int16_t r004_v1[] = {VERB_DRAG, -1};
// The DRAG entry has the same kind and type as the usual form of AT and differs only in
// kFormOrEmpty. It is there so that AT may stand without a value under DRAG; it is not a duplicate
// to be removed. CHOP needs three values of type 328 instead of one.
static const zkeyformverbs r004_o[] = {
    {r004_v0, -1, {kFormThree, 328, 0, 0, kFormNone, 0}},
    {r004_v1, -1, {kFormExpr, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r005_k[] = {KEY_AXIS, -1};
static const int16_t r005_v0[] = {VERB_DRAG, -1};
static const zkeyformverbs r005_o[] = {
    {r005_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r006_k[] = {KEY_BLEND, -1};
static const int16_t r006_v0[] = {VERB_CHANGE, -1};
static const zkeyformverbs r006_o[] = {
    {r006_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r007_k[] = {KEY_BNUMDEF, -1};
static const zkeyformverbs r007_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r008_k[] = {KEY_BORDER, KEY_HEADTYPE, KEY_POSTYPE, KEY_RDSUFFIX, KEY_UNITTYPE, -1};
static const zkeyformverbs r008_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r009_k[] = {KEY_BRIDGES, KEY_BRINUM, KEY_CLASSES, KEY_COLORS, KEY_FONTTYPE, KEY_GENTYPES, KEY_LINTYPE, KEY_SUBTYPES, KEY_TYPES, -1};
static const int16_t r009_v0[] = {VERB_RULETABLE, -1};
// VERB_RULETABLE takes the value away from all nine keywords, since the -1 in the keyword position
// means every keyword of the row. A tenth keyword added to the list above would come under this
// exception as well.
static const zkeyformverbs r009_o[] = {
    {r009_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r010_k[] = {KEY_BRIDGE, -1};
static const int16_t r010_v0[] = {VERB_MFOLLOW, VERB_MPLOT, VERB_PLOT, VERB_PUNCH, VERB_REPLOT, VERB_REZOOM, VERB_ZOOM, -1};
static const zkeyformverbs r010_o[] = {
    {r010_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r011_k[] = {KEY_BRIINSET, KEY_BRIPOS, KEY_TILE, -1};
static const zkeyformverbs r011_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r012_k[] = {KEY_BRIWIDTH, KEY_NICKWIDTH, -1};
static const int16_t r012_v0[] = {VERB_SHORTCRE, -1};
static const zkeyformverbs r012_o[] = {
    {r012_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r013_k[] = {KEY_BWIDDEF, -1};
static const int16_t r013_v0[] = {VERB_ENVELOPE, -1};
// ENVELOPE tries the pair first and the single expression second. A value such as "2,3" can be
// taken as two values of type 328; "2" fails as a pair, the code of that attempt is discarded, and
// it is compiled as one expression. The empty value that the usual list allows is not allowed
// here, because the flags are 0.
static const zkeyformverbs r013_o[] = {
    {r013_v0, -1, {kFormTwo, 328, 0, 0, kFormExpr, 328}},
    {nullptr, -1, {}},
};
static const int16_t r014_k[] = {KEY_BY, -1};
static const int16_t r014_v0[] = {VERB_KERF, -1};
// The usual form of BY is an axis value built on KEY_BYX, with the type position holding a
// keyword. KERF swaps that for one plain expression, so there 328 in the same position is an
// expected type again.
static const zkeyformverbs r014_o[] = {
    {r014_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r015_k[] = {KEY_BYANGLE, KEY_BYLENGTH, KEY_BYX, KEY_BYY, KEY_CENTERX, KEY_CENTERY, KEY_CSDIAM, KEY_DIAMETER, KEY_DIAMETERY, KEY_DIMROUND, KEY_EXPAND, KEY_EXTGAP, KEY_EXTLEN, KEY_FINISH, KEY_GAPANGLE, KEY_LENGTH, KEY_OFFSET2, KEY_OURUN, KEY_POINTAGE, KEY_RADIUS, KEY_RGBCOLOR, KEY_SIZE, KEY_SIZETWO, KEY_SLANT, KEY_SPEED, KEY_SWIDTH, KEY_TOX, KEY_TOY, KEY_WSCALE, -1};
static const zkeyformverbs r015_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r016_k[] = {KEY_CALCEXPR, KEY_COMMENT, KEY_DESC, KEY_FSTYLE, -1};
static const zkeyformverbs r016_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r017_k[] = {KEY_CENTER, KEY_CENTRE, -1};
static const int16_t r017_v0[] = {VERB_BDEFAULT, VERB_DIAMETER, VERB_FILEWIN, VERB_FITDESIGN, VERB_MPLOT, VERB_NAMEADD, VERB_PARAGRAPH, VERB_PASTE, VERB_PLOT, VERB_RADIUS, VERB_RECTANGLE, VERB_REPLOT, VERB_REZOOM, VERB_TEXT, VERB_ZOOM, -1};
static const int16_t r017_v1[] = {VERB_CHANGE, -1};
// CHANGE is kept apart from the verbs that refuse a value: CENTER may stand alone there or carry
// one expression of type 327. For the verbs of neither list the row's axis form applies, which
// works from KEY_CENTERX.
static const zkeyformverbs r017_o[] = {
    {r017_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r017_v1, -1, {kFormExpr, 327, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r018_k[] = {KEY_CHECK, -1};
static const int16_t r018_v0[] = {VERB_FOLLOW, -1};
// The usual form of CHECK takes no value, so the exception opens the keyword up rather than
// narrowing it. FOLLOW wants two values of type 328, and with no flag and no second attempt, a
// single value or none does not match the form.
static const zkeyformverbs r018_o[] = {
    {r018_v0, -1, {kFormTwo, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r019_k[] = {KEY_CLASS, KEY_CMTYPE, KEY_CSSUBTYPE, KEY_FILENUM, KEY_FILETYPE, KEY_SHAPE, KEY_SUBTYPE, KEY_TACKTYPE, KEY_TYPE, KEY_WGRAIN, KEY_WSIDE, -1};
static const zkeyformverbs r019_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r020_k[] = {KEY_CMYK, KEY_FCMYK, -1};
static const zkeyformverbs r020_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r021_k[] = {KEY_COLOR, -1};
static const int16_t r021_v0[] = {VERB_AREA, VERB_COLOR, VERB_DESCOLOR, VERB_PARAGRAPH, VERB_PLOT, VERB_SELECTION, VERB_STROKE, VERB_VECTORISE, -1};
static const zkeyformverbs r021_o[] = {
    {r021_v0, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r022_k[] = {KEY_CONSTRUCT, -1};
static const int16_t r022_v0[] = {VERB_PROMPT, -1};
// kFormPushZero and kFormNone both refuse typed text, but under PROMPT the constant 0 is also
// written as the keyword's value. Changing this entry to kFormNone would lose that value from the
// compiled command.
static const zkeyformverbs r022_o[] = {
    {r022_v0, -1, {kFormPushZero, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r023_k[] = {KEY_CONTROL1, KEY_CONTROL2, KEY_FROM, -1};
static const zkeyformverbs r023_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r024_k[] = {KEY_COORD, -1};
static const int16_t r024_v0[] = {VERB_ADJUST, VERB_DRAG, -1};
static const int16_t r024_v1[] = {VERB_ALIGN, VERB_MENU, -1};
static const int16_t r024_v2[] = {VERB_SELECTION, -1};
// COORD takes no value except under these verbs. ALIGN and MENU use the point form with count 2,
// which means exactly two points; ADJUST and DRAG take one expression of the same type 327.
// SELECTION is a separate entry only because its value may also be left out.
static const zkeyformverbs r024_o[] = {
    {r024_v0, -1, {kFormExpr, 327, 0, 0, kFormNone, 0}},
    {r024_v1, -1, {kFormPoints, 327, 2, 0, kFormNone, 0}},
    {r024_v2, -1, {kFormExpr, 327, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r025_k[] = {KEY_CORNERS, -1};
static const zkeyformverbs r025_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r026_k[] = {KEY_CORNER, KEY_OLD, -1};
static const int16_t r026_v0[] = {VERB_NICKADD, -1};
// Both the usual form and this one allow an empty value, so CORNER or OLD can stand alone under
// any verb. What NICKADD changes is the value when there is one: a pair of type 328 in place of
// one expression of type 330.
static const zkeyformverbs r026_o[] = {
    {r026_v0, -1, {kFormTwo, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r027_k[] = {KEY_CP, -1};
static const int16_t r027_v0[] = {VERB_PANELUPD, -1};
static const zkeyformverbs r027_o[] = {
    {r027_v0, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r028_k[] = {KEY_DEVICE, KEY_REEMBED, KEY_STYLE, KEY_TUNE, -1};
static const zkeyformverbs r028_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r029_k[] = {KEY_DIVPT, -1};
static const int16_t r029_v0[] = {VERB_PLACEHOLD, -1};
static const zkeyformverbs r029_o[] = {
    {r029_v0, -1, {kFormExpr, 327, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r030_k[] = {KEY_DLENGTH, -1};
static const int16_t r030_v0[] = {VERB_PLACEHOLD, -1};
static const zkeyformverbs r030_o[] = {
    {r030_v0, -1, {kFormTwo, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r031_k[] = {KEY_DN, -1};
static const int16_t r031_v0[] = {VERB_PLACEHOLD, VERB_PLACEUPD, -1};
static const zkeyformverbs r031_o[] = {
    {r031_v0, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r032_k[] = {KEY_DSNHORIZ, KEY_DSNVERT, -1};
static const zkeyformverbs r032_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r033_k[] = {KEY_DXF, -1};
static const zkeyformverbs r033_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r034_k[] = {KEY_EMBED, -1};
static const int16_t r034_v0[] = {VERB_OPEN, VERB_DELETE, -1};
static const zkeyformverbs r034_o[] = {
    {r034_v0, -1, {kFormFileUpper, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r035_k[] = {KEY_ENDPT, -1};
static const int16_t r035_v0[] = {VERB_ALIGNHOR, VERB_ALIGNVER, VERB_EXTLINE, VERB_MOVEEXT, VERB_MOVELASSO, -1};
static const int16_t r035_v1[] = {VERB_PASTE, -1};
static const int16_t r035_v2[] = {VERB_PLACEHOLD, -1};
// PASTE compiles the same ranges of type 332 as the first group. It has its own entry for
// kFormRecordRef, which makes analysis mode note the reference before the last comma. Merging
// PASTE into the first verb list would leave the compiled value as it is but lose that note.
static const zkeyformverbs r035_o[] = {
    {r035_v0, -1, {kFormRanges, 332, 0, 0, kFormNone, 0}},
    {r035_v1, -1, {kFormRanges, 332, 0, kFormRecordRef, kFormNone, 0}},
    {r035_v2, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r036_k[] = {KEY_EPSF, -1};
static const int16_t r036_v0[] = {VERB_SAVE, -1};
// kFormValueOnly hands an empty value back to the usual form, which takes none, so a bare EPSF is
// accepted under SAVE. With a value, one expression of type 330 is tried first and, if that fails,
// two values of type 328.
static const zkeyformverbs r036_o[] = {
    {r036_v0, -1, {kFormExpr, 330, 0, kFormValueOnly, kFormTwo, 328}},
    {nullptr, -1, {}},
};
static const int16_t r037_k[] = {KEY_EXECUTE, KEY_GOSUB, KEY_INCLUDE_2, -1};
static const int16_t r037_v0[] = {VERB_RESTORE, -1};
// RESTORE turns these keywords from one file name, compiled upper-cased, into a list of type 333.
// The third keyword is KEY_INCLUDE_2, a different index from KEY_INCLUDE, which has a row of its
// own with a name-list form; the two must not be exchanged.
static const zkeyformverbs r037_o[] = {
    {r037_v0, -1, {kFormList, 333, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r038_k[] = {KEY_EXTEND, -1};
static const int16_t r038_v0[] = {VERB_ADJUST, VERB_ANGLE, VERB_ANGLEOFF, VERB_ANGLEOFFC, VERB_ANGLEOFFD, VERB_DIAMETER, VERB_DIMENSION, VERB_DISTANCE, VERB_MOVEEXT, VERB_RADIUS, -1};
static const int16_t r038_v1[] = {VERB_CHANGE, -1};
static const int16_t r038_v2[] = {VERB_CHOP, -1};
// CHANGE starts with the same type 327 expression as the ten verbs of the first list but adds a
// second attempt of type 330. Moving it into that list would make it reject values that only the
// second type accepts. CHOP wants three values of type 328.
static const zkeyformverbs r038_o[] = {
    {r038_v0, -1, {kFormExpr, 327, 0, 0, kFormNone, 0}},
    {r038_v1, -1, {kFormExpr, 327, 0, 0, kFormExpr, 330}},
    {r038_v2, -1, {kFormThree, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r039_k[] = {KEY_FCC, KEY_TCC, -1};
static const zkeyformverbs r039_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r040_k[] = {KEY_FCN, KEY_THROARC, -1};
static const zkeyformverbs r040_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r041_k[] = {KEY_FILE, -1};
static const int16_t r041_v0[] = {VERB_CLOSE, VERB_GET, VERB_PUT, -1};
static const int16_t r041_v1[] = {VERB_OPEN, -1};
static const int16_t r041_v2[] = {VERB_WSLIST, -1};
// The same keyword names a file in one place and something else in others. The usual form is an
// upper-cased file name; CLOSE, GET and PUT take an expression of type 330. For OPEN the numbers 0
// and 1 after kFormVarNames are the variable type (real) and the count, so it takes one real
// variable name.
static const zkeyformverbs r041_o[] = {
    {r041_v0, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {r041_v1, -1, {kFormVarNames, 0, 1, 0, kFormNone, 0}},
    {r041_v2, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r042_k[] = {KEY_FNAMES, KEY_INAMES, -1};
static const zkeyformverbs r042_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r043_k[] = {KEY_FONT, KEY_FONTTWO, -1};
static const int16_t r043_v0[] = {VERB_DUPLICATE, VERB_GROUP, -1};
static const int16_t r043_v1[] = {VERB_PLOT, -1};
// The usual form for these two keywords is a pair of type 323 with a single expression as second
// attempt, so one or two values are accepted. PLOT uses kFormFile and not kFormFileUpper: the name
// reaches emitfilename in the letter case in which it was typed.
static const zkeyformverbs r043_o[] = {
    {r043_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r043_v1, -1, {kFormFile, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r044_k[] = {KEY_FORMAT, KEY_FORMAT2, -1};
static const zkeyformverbs r044_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r045_k[] = {KEY_GAP, -1};
static const int16_t r045_v0[] = {VERB_ADJUSTTAN, VERB_CREASEOUT, VERB_DOUBLELN, VERB_FIXGAPS, VERB_HORIZVERT, VERB_INTSPLIT, VERB_MERGEINTS, VERB_MERGEPTS, VERB_OVERUNDER, VERB_SHORTLNS, VERB_VECTARCS, -1};
static const int16_t r045_v1[] = {VERB_LINCLUDE, -1};
static const int16_t r045_v2[] = {VERB_SHORTCRE, -1};
// LINCLUDE tries one expression and then a pair, so both "5" and "5,6" have a form that fits. The
// first group has no second attempt and needs the pair, so "5" alone fails there. SHORTCRE repeats
// the usual type 328 expression but lets the value be left out.
static const zkeyformverbs r045_o[] = {
    {r045_v0, -1, {kFormTwo, 328, 0, 0, kFormNone, 0}},
    {r045_v1, -1, {kFormExpr, 328, 0, 0, kFormTwo, 328}},
    {r045_v2, -1, {kFormExpr, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r046_k[] = {KEY_HEADSIZE, -1};
static const int16_t r046_v0[] = {VERB_PANEL, VERB_PANELUPD, -1};
static const zkeyformverbs r046_o[] = {
    {r046_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r047_k[] = {KEY_HORIZONTAL, KEY_VERTICAL, -1};
static const int16_t r047_v0[] = {VERB_DRAG, -1};
static const int16_t r047_v1[] = {VERB_ADJUST, VERB_DUPLICATE, VERB_MPLOT, VERB_PLOT, VERB_TRANSFORM, -1};
static const int16_t r047_v2[] = {VERB_ADJUST, VERB_MRADIO, VERB_MSTEP, -1};
static const int16_t r047_v3[] = {VERB_LAYOUT, -1};
// The second position narrows an entry to one keyword of the row. ADJUST is in two verb lists,
// once for each keyword, so the entries do not compete: neither HORIZONTAL nor VERTICAL takes a
// value there. MPLOT is listed for KEY_HORIZONTAL only, so VERTICAL under MPLOT still takes its
// usual expression of type 327. DRAG applies to both.
static const zkeyformverbs r047_o[] = {
    {r047_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {r047_v1, KEY_HORIZONTAL, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r047_v2, KEY_VERTICAL, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r047_v3, KEY_HORIZONTAL, {kFormExpr, 332, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r048_k[] = {KEY_INCLUDE, -1};
static const zkeyformverbs r048_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r049_k[] = {KEY_INITIAL, -1};
static const int16_t r049_v0[] = {VERB_MTITLE, -1};
static const int16_t r049_v1[] = {VERB_CMYKCOMP, VERB_ITEM, VERB_LAST, VERB_LAYOUT, VERB_KMVARSET, VERB_MSTEP, VERB_RGBCOMP, -1};
static const int16_t r049_v2[] = {VERB_SPOTCOLOR, -1};
// MTITLE keeps the usual type 326 as its first attempt and adds 329 as the second, so each value
// accepted elsewhere is accepted there too. Under the verbs of the second list INITIAL is a bare
// word, and a value after it is an error.
static const zkeyformverbs r049_o[] = {
    {r049_v0, -1, {kFormExpr, 326, 0, 0, kFormExpr, 329}},
    {r049_v1, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r049_v2, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r050_k[] = {KEY_ITEMS, -1};
static const zkeyformverbs r050_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r051_k[] = {KEY_ITEM, -1};
static const int16_t r051_v0[] = {VERB_COPYC, VERB_COPYD, -1};
// The entry matches the usual form, even in its second attempt as a pair of type 331, except for
// kFormItemSwitch. The flag matters in analysis mode only, where COPYC and COPYD compile the value
// with the item-number switch on. A change to the usual form has to be repeated here.
static const zkeyformverbs r051_o[] = {
    {r051_v0, -1, {kFormExpr, 331, 0, kFormItemSwitch, kFormTwo, 331}},
    {nullptr, -1, {}},
};
static const int16_t r052_k[] = {KEY_ITEMREF, KEY_TCN, KEY_TOLINE, -1};
static const int16_t r052_v0[] = {VERB_TRIM, VERB_PLOT, VERB_DOUBLELN, -1};
static const int16_t r052_v1[] = {VERB_FITIMAGE, -1};
static const int16_t r052_v2[] = {VERB_PASTE, -1};
static const int16_t r052_v3[] = {VERB_SECTION, -1};
// With kFormValueOnly the form depends on the text as well as on the verb. TOLINE under TRIM
// followed by a value is compiled as ranges of type 332; with nothing after it, the usual
// expression form applies, which also allows an empty value. The FITIMAGE entry holds for KEY_TCN
// only, and the PASTE and SECTION entries for KEY_ITEMREF only, so the other two keywords keep
// their usual form under those verbs.
static const zkeyformverbs r052_o[] = {
    {r052_v0, -1, {kFormRanges, 332, 0, kFormValueOnly, kFormNone, 0}},
    {r052_v1, KEY_TCN, {kFormRanges, 332, 0, kFormValueOnly, kFormNone, 0}},
    {r052_v2, KEY_ITEMREF, {kFormRanges, 332, 0, kFormValueOnly, kFormNone, 0}},
    {r052_v3, KEY_ITEMREF, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r053_k[] = {KEY_JOIN, -1};
static const int16_t r053_v0[] = {VERB_BLEED, -1};
static const zkeyformverbs r053_o[] = {
    {r053_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r054_k[] = {KEY_JPEG, KEY_PNG, KEY_TIFF, -1};
static const int16_t r054_v0[] = {VERB_PLACEHOLD, VERB_PLACEUPD, -1};
// Only PNG becomes an upper-cased file name under these two verbs. JPEG and TIFF keep the row's
// list of type 328, whose count of 2 is a least number and not an exact one: two, three or more
// values pass, one does not.
static const zkeyformverbs r054_o[] = {
    {r054_v0, KEY_PNG, {kFormFileUpper, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r055_k[] = {KEY_KEEP, -1};
static const int16_t r055_v0[] = {VERB_BRIDGE, VERB_INTERSECT, VERB_KNIFE, VERB_MOVELASSO, VERB_OKNIFE, -1};
static const int16_t r055_v1[] = {VERB_CHAMFER, VERB_MATE, VERB_REBLEND, -1};
static const int16_t r055_v2[] = {VERB_SAVE, -1};
static const int16_t r055_v3[] = {VERB_WSLIST, -1};
// KEEP takes no value unless the verb is listed. The second group needs two values of type 329
// where the first needs one. Under SAVE the value may be missing because of kFormOrEmpty, and
// WSLIST is apart from the first group because its expression has type 328.
static const zkeyformverbs r055_o[] = {
    {r055_v0, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {r055_v1, -1, {kFormTwo, 329, 0, 0, kFormNone, 0}},
    {r055_v2, -1, {kFormExpr, 329, 0, kFormOrEmpty, kFormNone, 0}},
    {r055_v3, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r056_k[] = {KEY_LASSO, -1};
static const zkeyformverbs r056_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r057_k[] = {KEY_LAYERS, -1};
static const int16_t r057_v0[] = {VERB_CHANGE, -1};
static const int16_t r057_v1[] = {VERB_GEOMTOOL, -1};
static const int16_t r057_v2[] = {VERB_FILEWIN, -1};
// CHANGE tries the text as a name list of kind 334 and only on failure as a list of type 328. The
// order decides the result for any text that both forms would accept. FILEWIN goes straight to the
// type 328 list, so it never reads the text as names.
static const zkeyformverbs r057_o[] = {
    {r057_v0, -1, {kFormNameList, 334, 0, 0, kFormList, 328}},
    {r057_v1, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r057_v2, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r058_k[] = {KEY_LENGTHS, KEY_ORIENTS, KEY_SIZES, -1};
static const int16_t r058_v0[] = {VERB_DRAG, -1};
static const zkeyformverbs r058_o[] = {
    {r058_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r059_k[] = {KEY_LEVEL, -1};
static const int16_t r059_v0[] = {VERB_VECTORISE, -1};
// VECTORISE gives up both extras of the usual form: the word ALL no longer stands for the constant
// 0, and the value may not be left out. What remains is one expression, of type 328 rather than
// 329.
static const zkeyformverbs r059_o[] = {
    {r059_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r060_k[] = {KEY_LINLEN, KEY_LINPOI, KEY_LINROT, KEY_RADIUSS, KEY_SLANTS, KEY_SLOTWIDTH, KEY_SWIDTHS, KEY_TEXROT, KEY_TEXSIZE, KEY_WIDTHS, -1};
static const int16_t r060_v0[] = {VERB_RULETABLE, -1};
// The other nine keywords of the row still take ranges of type 328 under RULETABLE; only
// KEY_LINPOI loses its value. Writing -1 in place of the keyword would refuse a value after all
// ten.
static const zkeyformverbs r060_o[] = {
    {r060_v0, KEY_LINPOI, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r061_k[] = {KEY_LN, -1};
static const int16_t r061_v0[] = {VERB_SELECTION, VERB_MATE, -1};
static const int16_t r061_v1[] = {VERB_BLEED, -1};
static const int16_t r061_v2[] = {VERB_PLACEHOLD, VERB_PLACEUPD, -1};
// SELECTION and MATE accept LN both ways: with text it is one expression of type 330, and without
// text kFormValueOnly falls back to the usual form, which takes no value. PLACEHOLD and PLACEUPD
// have the same kind and type without the flag, so there the value is required. BLEED takes a
// list.
static const zkeyformverbs r061_o[] = {
    {r061_v0, -1, {kFormExpr, 330, 0, kFormValueOnly, kFormNone, 0}},
    {r061_v1, -1, {kFormList, 330, 0, 0, kFormNone, 0}},
    {r061_v2, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r062_k[] = {KEY_LONG, -1};
static const int16_t r062_v0[] = {VERB_CHANGE, VERB_LTLABEL, -1};
static const int16_t r062_v1[] = {VERB_PLACEHOLD, -1};
static const zkeyformverbs r062_o[] = {
    {r062_v0, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {r062_v1, -1, {kFormExpr, 332, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r063_k[] = {KEY_LOOP, -1};
static const int16_t r063_v0[] = {VERB_BLEED, VERB_PANEL, -1};
static const int16_t r063_v1[] = {VERB_COPY, VERB_DUPLICATE, -1};
// LOOP under COPY or DUPLICATE may stand alone or carry one expression of type 330. BLEED and
// PANEL take a list of that type; its count of 0 sets no least number, but without kFormOrEmpty
// the entry gives no leave to omit the value.
static const zkeyformverbs r063_o[] = {
    {r063_v0, -1, {kFormList, 330, 0, 0, kFormNone, 0}},
    {r063_v1, -1, {kFormExpr, 330, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r064_k[] = {KEY_MOVE, -1};
static const int16_t r064_v0[] = {VERB_FIXGAPS, VERB_DOUBLELN, -1};
static const zkeyformverbs r064_o[] = {
    {r064_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r065_k[] = {KEY_NEAR, -1};
static const int16_t r065_v0[] = {VERB_CONSTRUCT, -1};
static const int16_t r065_v1[] = {VERB_SHARPEN, -1};
static const int16_t r065_v2[] = {VERB_DRAG, -1};
// CONSTRUCT uses kFormPointsRange, which accepts two or three points by its kind, so the 2 in the
// count position does not make the number exact as it would for kFormPoints. The usual form is a
// single expression of type 327, and DRAG takes no value at all.
static const zkeyformverbs r065_o[] = {
    {r065_v0, -1, {kFormPointsRange, 327, 2, 0, kFormNone, 0}},
    {r065_v1, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {r065_v2, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r066_k[] = {KEY_NEGATE, -1};
static const int16_t r066_v0[] = {VERB_BEGINCONG, VERB_FOLLOWARC, VERB_LINCLUDE, VERB_SIDE, -1};
static const int16_t r066_v1[] = {VERB_DRAG, -1};
// DRAG uses kFormSkip and not kFormNone: text after NEGATE is ignored without an error, and the
// keyword's store instruction is still written. The verbs of the first list answer the same text
// with UIKNAM.
static const zkeyformverbs r066_o[] = {
    {r066_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r066_v1, -1, {kFormSkip, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r067_k[] = {KEY_OFFSET, -1};
static const int16_t r067_v0[] = {VERB_BLEED, VERB_PANEL, -1};
static const int16_t r067_v1[] = {VERB_COMPPLOT, -1};
static const int16_t r067_v2[] = {VERB_VARNISH, -1};
// COMPPLOT needs both values, while VARNISH accepts either count by trying one expression and then
// a pair. "4" therefore fits VARNISH but not COMPPLOT, and "4,5" fits both. All four forms of
// OFFSET, the usual one included, use type 328.
static const zkeyformverbs r067_o[] = {
    {r067_v0, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {r067_v1, -1, {kFormTwo, 328, 0, 0, kFormNone, 0}},
    {r067_v2, -1, {kFormExpr, 328, 0, 0, kFormTwo, 328}},
    {nullptr, -1, {}},
};
static const int16_t r068_k[] = {KEY_ONEUP, -1};
static const int16_t r068_v0[] = {VERB_BRIADD, VERB_BRIDEL, VERB_BRIMOVE, VERB_GROUP, VERB_NICKADD, VERB_NICKDEL, VERB_NICKMOVE, -1};
// The usual form expects an expression of type 323 after ONEUP. These seven verbs expect type 330
// instead and allow the keyword to be given without a value.
static const zkeyformverbs r068_o[] = {
    {r068_v0, -1, {kFormExpr, 330, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r069_k[] = {KEY_OPTIONAL, -1};
static const int16_t r069_v0[] = {VERB_DETAIL, VERB_OUTCMDEXE, VERB_OUTCMDFIL, VERB_OUTCMDTXT, -1};
static const zkeyformverbs r069_o[] = {
    {r069_v0, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r070_k[] = {KEY_ORIENT, -1};
static const int16_t r070_v0[] = {VERB_FILEWIN, VERB_PLACEHOLD, VERB_PLACEUPD, -1};
static const int16_t r070_v1[] = {VERB_PANEL, -1};
static const zkeyformverbs r070_o[] = {
    {r070_v0, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {r070_v1, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r071_k[] = {KEY_PAPER, -1};
static const zkeyformverbs r071_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r072_k[] = {KEY_PARAMETER, -1};
static const int16_t r072_v0[] = {VERB_ENVELOPE, -1};
// The two minimums follow different rules. Outside ENVELOPE the value is a plain list of at least
// 6, so 7 values pass. Under ENVELOPE there must be at least 5 and a multiple of 5, so 5 and 10
// pass while 6 and 7 fail.
static const zkeyformverbs r072_o[] = {
    {r072_v0, -1, {kFormEnvelopeParams, 328, 5, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r073_k[] = {KEY_PEN, -1};
static const zkeyformverbs r073_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r074_k[] = {KEY_PICKUP, -1};
static const int16_t r074_v0[] = {VERB_PLACEHOLD, -1};
static const zkeyformverbs r074_o[] = {
    {r074_v0, -1, {kFormExpr, 327, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r075_k[] = {KEY_PIPE, KEY_PROCESS, KEY_SNAMES, -1};
static const zkeyformverbs r075_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r076_k[] = {KEY_POINTAGES, -1};
static const int16_t r076_v0[] = {VERB_PROMPT, -1};
static const zkeyformverbs r076_o[] = {
    {r076_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r077_k[] = {KEY_POSITION, -1};
static const int16_t r077_v0[] = {VERB_BLEED, VERB_PANEL, VERB_PARAGRAPH, -1};
static const int16_t r077_v1[] = {VERB_MOVEOVER, -1};
// A count of 0 in a point form means any number of points, not none, so BLEED, PANEL and PARAGRAPH
// accept as many as are given. MOVEOVER stays with one expression but changes its type from 327 to
// 323.
static const zkeyformverbs r077_o[] = {
    {r077_v0, -1, {kFormPoints, 327, 0, 0, kFormNone, 0}},
    {r077_v1, -1, {kFormExpr, 323, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r078_k[] = {KEY_PULLDOWN, -1};
static const int16_t r078_v0[] = {VERB_FASTKEY, -1};
static const zkeyformverbs r078_o[] = {
    {r078_v0, -1, {kFormExpr, 323, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r079_k[] = {KEY_REPRINT, -1};
static const int16_t r079_v0[] = {VERB_GEOMTOOL, -1};
static const zkeyformverbs r079_o[] = {
    {r079_v0, -1, {kFormExpr, 330, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r080_k[] = {KEY_REVERSE, -1};
static const int16_t r080_v0[] = {VERB_SAVE, -1};
static const zkeyformverbs r080_o[] = {
    {r080_v0, -1, {kFormExpr, 330, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r081_k[] = {KEY_ROTATE, -1};
static const int16_t r081_v0[] = {VERB_BEGINCONG, VERB_CONGSEC, VERB_LINCLUDE, -1};
static const int16_t r081_v1[] = {VERB_BLEED, VERB_PANEL, -1};
static const int16_t r081_v2[] = {VERB_GRAIN, -1};
// GRAIN differs from the usual form only in that ROTATE may stand without a value. BLEED and PANEL
// take a list of the same type 328 instead of one expression, as they also do for OFFSET.
static const zkeyformverbs r081_o[] = {
    {r081_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r081_v1, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {r081_v2, -1, {kFormExpr, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r082_k[] = {KEY_RULE, -1};
static const zkeyformverbs r082_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r083_k[] = {KEY_SC, -1};
static const int16_t r083_v0[] = {VERB_GROUP, -1};
static const zkeyformverbs r083_o[] = {
    {r083_v0, -1, {kFormExpr, 330, 0, kFormValueOnly, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r084_k[] = {KEY_SCALE, -1};
static const int16_t r084_v0[] = {VERB_MPLOT, VERB_PLOT, -1};
// Type and kind are those of the usual form; the entry adds nothing but the right to write SCALE
// alone under MPLOT and PLOT. If the usual type changes, this copy does not follow and has to be
// edited too.
static const zkeyformverbs r084_o[] = {
    {r084_v0, -1, {kFormExpr, 328, 0, kFormOrEmpty, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r085_k[] = {KEY_SECTION, -1};
static const int16_t r085_v0[] = {VERB_INCLUDE, -1};
static const zkeyformverbs r085_o[] = {
    {r085_v0, -1, {kFormExpr, 334, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r086_k[] = {KEY_SELECTION, -1};
static const int16_t r086_v0[] = {VERB_ADJUSTTAN, VERB_AREA, VERB_CLEAR, VERB_COMPPLOT, VERB_CREASEOUT, VERB_DOUBLELN, VERB_FIXGAPS, VERB_HOLES, VERB_HORIZVERT, VERB_INTSPLIT, VERB_MERGEINTS, VERB_MERGEPTS, VERB_MTRY, VERB_OKNIFE, VERB_OVERUNDER, VERB_PARAGRAPH, VERB_PDUPDATE, VERB_PLOT, VERB_PROMPT, VERB_SHORTLNS, VERB_VECTARCS, -1};
static const int16_t r086_v1[] = {VERB_FASTKEY, VERB_MPULLDOWN, VERB_PDBUTTON, VERB_PDCASCADE, VERB_PDSUBMENU, VERB_PULLDOWN, -1};
static const int16_t r086_v2[] = {VERB_GEOMTOOL, VERB_PANEL, -1};
// Three unlike meanings share this keyword besides its usual expression of type 326. Most of the
// listed verbs refuse a value; the menu verbs take a word passed on as typed, with no
// upper-casing; GEOMTOOL and PANEL take ranges of type 332. A new verb left out of the three lists
// gets the usual expression.
static const zkeyformverbs r086_o[] = {
    {r086_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r086_v1, -1, {kFormWord, 0, 0, 0, kFormNone, 0}},
    {r086_v2, -1, {kFormRanges, 332, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r087_k[] = {KEY_SNAME, -1};
static const zkeyformverbs r087_o[] = {
    {nullptr, -1, {}},
};
static const int16_t r088_k[] = {KEY_STEP, -1};
static const int16_t r088_v0[] = {VERB_CHOP, VERB_INCLUDE, VERB_NICKADD, -1};
static const int16_t r088_v1[] = {VERB_TRACE, -1};
static const int16_t r088_v2[] = {VERB_TACK, -1};
// For the first group, one value is compiled directly and a pair only by the second attempt, after
// the code of the first is discarded. The form has a fallkind and a falltype but no count or flags
// for the second attempt, so nothing beyond the kind and type can be stated for it.
static const zkeyformverbs r088_o[] = {
    {r088_v0, -1, {kFormExpr, 328, 0, 0, kFormTwo, 328}},
    {r088_v1, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {r088_v2, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r089_k[] = {KEY_STRETCH, -1};
static const int16_t r089_v0[] = {VERB_FIXGAPS, -1};
static const zkeyformverbs r089_o[] = {
    {r089_v0, -1, {kFormExpr, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r090_k[] = {KEY_STROKE, -1};
static const int16_t r090_v0[] = {VERB_COLOR, VERB_DUPLICATE, VERB_GROUP, VERB_PLOT, VERB_PROMPT, VERB_PUNCH, VERB_SELECTION, VERB_TRANSFORM, -1};
static const zkeyformverbs r090_o[] = {
    {r090_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r091_k[] = {KEY_TEXT, -1};
static const int16_t r091_v0[] = {VERB_PARAGRAPH, -1};
static const int16_t r091_v1[] = {VERB_UNSAVE, VERB_WSLIST, -1};
// PARAGRAPH takes the name of one record variable: 2 is the variable type and 1 the count.
// Elsewhere TEXT takes an expression of type 323, apart from UNSAVE and WSLIST, where it takes no
// value.
static const zkeyformverbs r091_o[] = {
    {r091_v0, -1, {kFormVarNames, 2, 1, 0, kFormNone, 0}},
    {r091_v1, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r092_k[] = {KEY_THROUGH, -1};
static const int16_t r092_v0[] = {VERB_CONSTRUCT, -1};
static const int16_t r092_v1[] = {VERB_EXTGEOM, -1};
// Both entries leave type, count and flags at 0 because these two kinds name their own compile
// routine. The routines overlap: for EXTGEOM, text that is not handled as four words goes to
// compileconstructthrough, the one that CONSTRUCT uses directly, so a change to that routine
// affects both verbs.
static const zkeyformverbs r092_o[] = {
    {r092_v0, -1, {kFormConstructThrough, 0, 0, 0, kFormNone, 0}},
    {r092_v1, -1, {kFormExtgeomThrough, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r093_k[] = {KEY_TIMES, -1};
static const int16_t r093_v0[] = {VERB_NICKADD, -1};
static const int16_t r093_v1[] = {VERB_SHORTCRE, -1};
static const int16_t r093_v2[] = {VERB_INCLUDE, -1};
// NICKADD accepts one or two values of type 329, the single one tried first; INCLUDE accepts the
// pair only. SHORTCRE takes a list, and of type 328 rather than 329.
static const zkeyformverbs r093_o[] = {
    {r093_v0, -1, {kFormExpr, 329, 0, 0, kFormTwo, 329}},
    {r093_v1, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {r093_v2, -1, {kFormTwo, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r094_k[] = {KEY_TO, -1};
static const int16_t r094_v0[] = {kImpliedDrawVerb, -1};
static const int16_t r094_v1[] = {VERB_FOLLOW, -1};
// For the implied draw verb the type position holds KEY_TOX, the X-axis keyword that kFormAxis
// works from, and not a value type. FOLLOW takes any number of points, since its count is 0. Under
// the remaining verbs TO is one expression of type 327.
static const zkeyformverbs r094_o[] = {
    {r094_v0, -1, {kFormAxis, KEY_TOX, 0, 0, kFormNone, 0}},
    {r094_v1, -1, {kFormPoints, 327, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r095_k[] = {KEY_TOOL, -1};
static const int16_t r095_v0[] = {VERB_ENVELOPE, -1};
static const zkeyformverbs r095_o[] = {
    {r095_v0, -1, {kFormList, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r096_k[] = {KEY_TRANSPT, -1};
static const int16_t r096_v0[] = {VERB_MATE, -1};
static const zkeyformverbs r096_o[] = {
    {r096_v0, -1, {kFormExpr, 329, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r097_k[] = {KEY_VALUES, -1};
static const int16_t r097_v0[] = {VERB_LAYOUT, -1};
static const zkeyformverbs r097_o[] = {
    {r097_v0, -1, {kFormNone, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r098_k[] = {KEY_VARIABLE, -1};
static const int16_t r098_v0[] = {VERB_AREA, VERB_CMYK, VERB_STROKE, -1};
static const int16_t r098_v1[] = {VERB_COLOR, -1};
static const int16_t r098_v2[] = {VERB_CMYKCOMP, -1};
static const int16_t r098_v3[] = {VERB_RGBCOMP, -1};
static const int16_t r098_v4[] = {VERB_PLOT, VERB_SIZE, -1};
static const int16_t r098_v5[] = {VERB_LOOPONEUP, -1};
static const int16_t r098_v6[] = {VERB_SELECTION, -1};
static const int16_t r098_v7[] = {VERB_BLOCKPIN, VERB_COLORSEQ, VERB_COLORTABLE, VERB_CONGSEC, VERB_DEFAULT, VERB_HOOK, VERB_IGEOMTOOL, VERB_LAYOUT, VERB_MATCHSEC, VERB_PARAGRAPH, VERB_READTABLE, VERB_RULELENGTH, VERB_RULESTRIP, VERB_RULETABLE, VERB_SCANCFF2, VERB_SCANDDES, VERB_SCANGET, VERB_STRIP, -1};
static const int16_t r098_v8[] = {VERB_CONSTRUCT, -1};
static const int16_t r098_v9[] = {VERB_GETPROMPT, VERB_PROMPT, -1};
static const int16_t r098_v10[] = {VERB_KEYPAD, VERB_VARPAD, -1};
static const int16_t r098_v11[] = {VERB_LOOK, VERB_LOOKSRULE, VERB_SAVE, -1};
static const int16_t r098_v12[] = {VERB_MPROMPT, -1};
static const int16_t r098_v13[] = {VERB_TRACE, -1};
// After kFormVarNames comes the variable type (0 real, 1 text, 2 record) and then the count, the
// reverse of the order in which the header names compilevarnames' arguments. CMYKCOMP's 0, 18 is
// therefore 18 real names, LOOPONEUP's 1, 2 is two text names, and the long list of verbs in
// r098_v7 takes one record name. SELECTION's 1, 1 is one text name, unlike the usual 0, 1, which
// is one real name.
static const zkeyformverbs r098_o[] = {
    {r098_v0, -1, {kFormVarNames, 0, 3, 0, kFormNone, 0}},
    {r098_v1, -1, {kFormVarNames, 0, 2, 0, kFormNone, 0}},
    {r098_v2, -1, {kFormVarNames, 0, 18, 0, kFormNone, 0}},
    {r098_v3, -1, {kFormVarNames, 0, 20, 0, kFormNone, 0}},
    {r098_v4, -1, {kFormVarNames, 0, 6, 0, kFormNone, 0}},
    {r098_v5, -1, {kFormVarNames, 1, 2, 0, kFormNone, 0}},
    {r098_v6, -1, {kFormVarNames, 1, 1, 0, kFormNone, 0}},
    {r098_v7, -1, {kFormVarNames, 2, 1, 0, kFormNone, 0}},
    {r098_v8, -1, {kFormTextVarRef, 0, 0, 0, kFormNone, 0}},
    {r098_v9, -1, {kFormPromptVars, 0, 0, 0, kFormNone, 0}},
    {r098_v10, -1, {kFormExpr, 323, 0, 0, kFormNone, 0}},
    {r098_v11, -1, {kFormLookVars, 0, 0, 0, kFormNone, 0}},
    {r098_v12, -1, {kFormPromptFormat, 0, 0, 0, kFormNone, 0}},
    {r098_v13, -1, {kFormWordUpper, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r099_k[] = {KEY_WIDTH, -1};
static const int16_t r099_v0[] = {VERB_ENVELOPE, -1};
static const zkeyformverbs r099_o[] = {
    {r099_v0, -1, {kFormList, 328, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r100_k[] = {KEY_WINDOW, KEY_DEVSIZE, -1};
static const int16_t r100_v0[] = {VERB_PROMPT, -1};
// Text after WINDOW under PROMPT is passed over without an error and the instruction is still
// written. DEVSIZE shares the row but not the exception, so under PROMPT it still needs exactly
// two points.
static const zkeyformverbs r100_o[] = {
    {r100_v0, KEY_WINDOW, {kFormSkip, 0, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
static const int16_t r101_k[] = {KEY_WITH, -1};
static const int16_t r101_v0[] = {VERB_GEOMTOOL, VERB_IGEOMTOOL, -1};
static const int16_t r101_v1[] = {VERB_MPLOT, VERB_PLOT, -1};
// GEOMTOOL and IGEOMTOOL read the text as assignments, while MPLOT and PLOT read it as one
// expression of type 323. Other verbs use the row's own list form, compilewithlist.
static const zkeyformverbs r101_o[] = {
    {r101_v0, -1, {kFormAssignList, 0, 0, 0, kFormNone, 0}},
    {r101_v1, -1, {kFormExpr, 323, 0, 0, kFormNone, 0}},
    {nullptr, -1, {}},
};
}  // namespace

// Each row must pair the _k and _o lists of the same number; all such lists have the same types,
// so a mismatch compiles. Six rows carry an analysis slot (ARC, BY, CENTER with CENTRE, CP, MOVE
// and TO) and the rest hold -1. Unlike the lists it points to, this array has no end entry, so a
// scan has to stop at keyformrowcount. It is visible to other sources because keyforms.h declares
// it extern; a const object at namespace scope is otherwise local to its source file.
const zkeyformrow keyformrows[] = {
    {r000_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r000_o, -1},  // ABOut
    {r001_k, {kFormRanges, 332, 0, 0, kFormNone, 0}, r001_o, -1},  // ABOUTLINE, STARTPT
    {r002_k, {kFormFile, 0, 0, 0, kFormNone, 0}, r002_o, -1},  // APPend, GET, OUTput
    {r003_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r003_o, kAnalysisArc},  // ARC
    {r004_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r004_o, -1},  // AT
    {r005_k, {kFormAxisPoints, 0, 0, 0, kFormNone, 0}, r005_o, -1},  // AXIs
    {r006_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r006_o, -1},  // BLEnd
    {r007_k, {kFormList, 328, 0, kFormOrEmpty, kFormNone, 0}, r007_o, -1},  // BNUMDEF
    {r008_k, {kFormExpr, 330, 0, 0, kFormNone, 0}, r008_o, -1},  // BORDER, HEADTYPE, POSTYPE, RDSUFFIX, UNITTYPE
    {r009_k, {kFormRanges, 329, 0, 0, kFormNone, 0}, r009_o, -1},  // BRIdges, BRINUM, CLAsses, COLORS, FONTTYPE, GENTYPEs, LINTYP
    {r010_k, {kFormEndWord, 0, 0, 0, kFormNone, 0}, r010_o, -1},  // BRIdge
    {r011_k, {kFormList, 328, 0, 0, kFormNone, 0}, r011_o, -1},  // BRIINSET, BRIPOS, TILE
    {r012_k, {kFormRanges, 328, 0, 0, kFormNone, 0}, r012_o, -1},  // BRIWIDTH, NICKWIDTH
    {r013_k, {kFormList, 328, 0, kFormOrEmpty, kFormNone, 0}, r013_o, -1},  // BWIDDEF
    {r014_k, {kFormAxis, KEY_BYX, 0, 0, kFormNone, 0}, r014_o, kAnalysisBy},  // BY
    {r015_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r015_o, -1},  // BYANGLE, BYLENGTH, BYX, BYY, CENTERX, CENTERY, CSDIAM, DIAme
    {r016_k, {kFormExpr, 323, 0, 0, kFormNone, 0}, r016_o, -1},  // CALCEXPr, COMMENT, DESC, FSTYLE
    {r017_k, {kFormAxis, KEY_CENTERX, 0, 0, kFormNone, 0}, r017_o, kAnalysisCen},  // CENter, CENtre
    {r018_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r018_o, -1},  // CHECK
    {r019_k, {kFormExpr, 329, 0, 0, kFormNone, 0}, r019_o, -1},  // CLAss, CMTYPE, CSSUBTYPE, FILENUM, FILETYPE, SHAPE, SUBTYPE,
    {r020_k, {kFormCmyk, 0, 0, 0, kFormNone, 0}, r020_o, -1},  // CMYK, FCMYK
    {r021_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r021_o, -1},  // COLOR
    {r022_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r022_o, -1},  // CONstruct
    {r023_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r023_o, -1},  // CONTROL1, CONTROL2, FROm
    {r024_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r024_o, -1},  // COOrd
    {r025_k, {kFormRanges, 329, 0, kFormOrEmpty, kFormNone, 0}, r025_o, -1},  // CORners
    {r026_k, {kFormExpr, 330, 0, kFormOrEmpty, kFormNone, 0}, r026_o, -1},  // CORner, OLD
    {r027_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r027_o, kAnalysisCp},  // CP
    {r028_k, {kFormFileUpper, 0, 0, 0, kFormNone, 0}, r028_o, -1},  // DEVICE, REEMBED, STYle, TUNE
    {r029_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r029_o, -1},  // DIVPT
    {r030_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r030_o, -1},  // DLENGTH
    {r031_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r031_o, -1},  // DN
    {r032_k, {kFormExpr, 328, 0, kFormOrEmpty, kFormNone, 0}, r032_o, -1},  // DSNHORIZ, DSNVERT
    {r033_k, {kFormWord, 0, 0, kFormOrEmpty, kFormNone, 0}, r033_o, -1},  // DXF
    {r034_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r034_o, -1},  // EMBED
    {r035_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r035_o, -1},  // ENDPT
    {r036_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r036_o, -1},  // EPSF
    {r037_k, {kFormFileUpper, 0, 0, 0, kFormNone, 0}, r037_o, -1},  // EXEcute, GOSUB, INClude (entry 136)
    {r038_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r038_o, -1},  // EXTend
    {r039_k, {kFormPointNumber, 0, 0, 0, kFormNone, 0}, r039_o, -1},  // FCC, TCC
    {r040_k, {kFormExpr, 332, 0, kFormOrEmpty, kFormNone, 0}, r040_o, -1},  // FCN, THROARC
    {r041_k, {kFormFileUpper, 0, 0, 0, kFormNone, 0}, r041_o, -1},  // FILe
    {r042_k, {kFormTwo, 328, 0, kFormOrEmpty, kFormNone, 0}, r042_o, -1},  // FNAMEs, INAMEs
    {r043_k, {kFormTwo, 323, 0, 0, kFormExpr, 323}, r043_o, -1},  // FONt, FONTTWO
    {r044_k, {kFormFormat, 0, 0, 0, kFormNone, 0}, r044_o, -1},  // FORmat, FORMAT2
    {r045_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r045_o, -1},  // GAP
    {r046_k, {kFormExpr, 330, 0, 0, kFormNone, 0}, r046_o, -1},  // HEADSIZE
    {r047_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r047_o, -1},  // HORizontal, VERtical
    {r048_k, {kFormNameList, 333, 0, 0, kFormNone, 0}, r048_o, -1},  // INClude (entry 135)
    {r049_k, {kFormExpr, 326, 0, 0, kFormNone, 0}, r049_o, -1},  // INItial
    {r050_k, {kFormRanges, 331, 0, 0, kFormNone, 0}, r050_o, -1},  // ITEms
    {r051_k, {kFormExpr, 331, 0, 0, kFormTwo, 331}, r051_o, -1},  // ITEm
    {r052_k, {kFormExpr, 332, 0, kFormRecordRef, kFormNone, 0}, r052_o, -1},  // ITEMREF, TCN, TOLine
    {r053_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r053_o, -1},  // JOIN
    {r054_k, {kFormList, 328, 2, 0, kFormNone, 0}, r054_o, -1},  // JPEG, PNG, TIFF
    {r055_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r055_o, -1},  // KEEp
    {r056_k, {kFormExpr, 335, 0, 0, kFormNone, 0}, r056_o, -1},  // LASSO
    {r057_k, {kFormNameList, 334, 0, 0, kFormNone, 0}, r057_o, -1},  // LAYERs
    {r058_k, {kFormRanges, 328, 0, 0, kFormNone, 0}, r058_o, -1},  // LENgths, ORIents, SIZes
    {r059_k, {kFormLevel, 329, 0, kFormOrEmpty, kFormNone, 0}, r059_o, -1},  // LEVel
    {r060_k, {kFormRanges, 328, 0, 0, kFormNone, 0}, r060_o, -1},  // LINLEN, LINPOI, LINROT, RADiuss, SLAnts, SLOTWIDTH, SWIDths,
    {r061_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r061_o, -1},  // LN
    {r062_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r062_o, -1},  // LONG
    {r063_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r063_o, -1},  // LOOp
    {r064_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r064_o, kAnalysisMove},  // MOVe
    {r065_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r065_o, -1},  // NEAr
    {r066_k, {kFormAxisLetters, 0, 0, 0, kFormNone, 0}, r066_o, -1},  // NEGate
    {r067_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r067_o, -1},  // OFFset
    {r068_k, {kFormExpr, 323, 0, 0, kFormNone, 0}, r068_o, -1},  // ONEUP
    {r069_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r069_o, -1},  // OPTional
    {r070_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r070_o, -1},  // ORIent
    {r071_k, {kFormPoints, 327, -2, 0, kFormNone, 0}, r071_o, -1},  // PAPer
    {r072_k, {kFormList, 328, 6, 0, kFormNone, 0}, r072_o, -1},  // PARAMeter
    {r073_k, {kFormPen, 0, 0, 0, kFormNone, 0}, r073_o, -1},  // PEN
    {r074_k, {kFormPoints, 327, 2, 0, kFormNone, 0}, r074_o, -1},  // PICKUP
    {r075_k, {kFormNameList, 334, 0, 0, kFormNone, 0}, r075_o, -1},  // PIPe, PROcess, SNAmes
    {r076_k, {kFormRanges, 328, 0, 0, kFormNone, 0}, r076_o, -1},  // POIntages
    {r077_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r077_o, -1},  // POSition
    {r078_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r078_o, -1},  // PULldown
    {r079_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r079_o, -1},  // REPrint
    {r080_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r080_o, -1},  // REVerse
    {r081_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r081_o, -1},  // ROTate
    {r082_k, {kFormExpr, 329, 0, kFormOrEmpty, kFormNone, 0}, r082_o, -1},  // RULE
    {r083_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r083_o, -1},  // SC
    {r084_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r084_o, -1},  // SCAle
    {r085_k, {kFormExpr, 335, 0, 0, kFormNone, 0}, r085_o, -1},  // SECtion
    {r086_k, {kFormExpr, 326, 0, 0, kFormNone, 0}, r086_o, -1},  // SELection
    {r087_k, {kFormExpr, 334, 0, 0, kFormNone, 0}, r087_o, -1},  // SNAme
    {r088_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r088_o, -1},  // STEp
    {r089_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r089_o, -1},  // STRetch
    {r090_k, {kFormExpr, 329, 0, 0, kFormNone, 0}, r090_o, -1},  // STROKE
    {r091_k, {kFormExpr, 323, 0, 0, kFormNone, 0}, r091_o, -1},  // TEXt
    {r092_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r092_o, -1},  // THRough
    {r093_k, {kFormExpr, 329, 0, 0, kFormNone, 0}, r093_o, -1},  // TIMes
    {r094_k, {kFormExpr, 327, 0, 0, kFormNone, 0}, r094_o, kAnalysisTo},  // TO (entry 264)
    {r095_k, {kFormExpr, 330, 0, 0, kFormNone, 0}, r095_o, -1},  // TOOL
    {r096_k, {kFormNone, 0, 0, 0, kFormNone, 0}, r096_o, -1},  // TRANSPT
    {r097_k, {kFormRanges, 328, 0, 0, kFormNone, 0}, r097_o, -1},  // VALues
    {r098_k, {kFormVarNames, 0, 1, 0, kFormNone, 0}, r098_o, -1},  // VARiable
    {r099_k, {kFormExpr, 328, 0, 0, kFormNone, 0}, r099_o, -1},  // WIDth
    {r100_k, {kFormPoints, 327, 2, 0, kFormNone, 0}, r100_o, -1},  // WINdow, DEVSIZE
    {r101_k, {kFormWithList, 0, 0, 0, kFormNone, 0}, r101_o, -1},  // WITh
};
// Dividing the size of the array by that of one row gives the number of rows, 102 for r000 to
// r101, and follows by itself when a row is added or removed. It has to stay in this source after
// the array, because the extern declaration in the header has no bound and sizeof would not
// compile against it.
const int keyformrowcount = static_cast<int>(sizeof keyformrows / sizeof keyformrows[0]);
