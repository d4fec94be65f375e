// Checks of a standard's input form and the references between its
// entries: the menu checks evaluated against the current values, the
// validation of one edited expression, and the searches that tell the front
// end which formulas, checks and logged commands an edit would break.
//
// Entries are evaluated in order (menu 1 first, within a menu the first
// entry first): a formula may use only entries before it; a check may use
// its own variable. Nothing here changes the design apart from the
// temporary definition of a condition's own variable, removed again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/func/stdmenus.h"

struct zdoc_tag;

// Which expression of an entry holds a reference.
enum : uint8_t {
  kStdFieldFormula = 1,  // FORM$, or DEF$ of a radio group
  kStdFieldCheck = 2,    // CHECK$
  kStdFieldRound = 3,    // ROUND$
  kStdFieldECheck = 4,   // ECHK$
};

// Reference kinds: 1 an entry's expression refers to the name; 2 the name
// of the referring variable, with the entry that is referred to.
enum : int32_t { kStdRefFrom = 1, kStdRefTo = 2 };

struct zstdvarref {
  char name[8];
  int32_t kind;
  int32_t menu;
  int32_t entry;
  char othername[8];
  uint8_t field;
  char expr[kStdLongText + 1];
};

struct zstdcheck {
  int32_t menu;
  int32_t entry;
  char name[8];
  char condition[2004];
  float value;
  float value2;
  char desc[101];
  uint8_t kind;  // 0 CHECK$ failed, 1 ECHK$ failed
};

// Validation results of ivalidatevqexpr.
enum : int {
  kStdExprError = 0,
  kStdExprValid = 1,
  kStdExprForward = 2,     // refers to its own or a later entry of the menu
  kStdExprLaterMenu = 3,   // refers to an entry of a later menu
  kStdExprNotOwn = 4,      // a check that does not use its own variable
  kStdExprNoName = 5,      // an entry's name cannot be read
};

// Size of the error text of ivalidatevqexpr (text and NUL).
constexpr int kStdErrorTextSize = 421;
// Size of a command text of the command-log searches (text and NUL).
constexpr int kStdCommandSize = 4096;

// The failed checks of menu m from checks[*index] on (*index advanced while
// below capacity); returns every failed check, also those that did not fit.
int ievalvqmenuchecks_impl(zdoc_tag* doc, int m, int capacity, int* index, zstdcheck* checks);
// Types 3, 4 and 6 are conditions, 5 a text formula, others real formulas.
// error: kStdErrorTextSize bytes; found: 8 bytes.
int ivalidatevqexpr_impl(zdoc_tag* doc, int m, int i, const char* name, int ownflag, int type,
                         const char* expr, char* error, char* found);

int findrefsinvar(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count, zstdvarref* refs);
int findrefsinmenu(zdoc_tag* doc, const char* name, int m, int capacity, int* count, zstdvarref* refs);
int findvarrefsto(zdoc_tag* doc, int m1, int i1, int m2, int i2, int capacity, int* count, zstdvarref* refs);
int findmenurefsto(zdoc_tag* doc, int m1, int i1, int m2, int capacity, int* count, zstdvarref* refs);

// 1 when a command of the command log refers to the name (its text, at most
// kStdCommandSize - 1 characters, into command), else 0.
int icheckvqvarincmdfile_impl(zdoc_tag* doc, const char* name, char* command);
// The number of logged commands that refer to the name of entry i of menu m.
int countrefsincmdlog(zdoc_tag* doc, int m, int i);

int icheckvqvardelete_impl(zdoc_tag* doc, int m, int i, int capacity, int* count, zstdvarref* refs,
                           int* inlog, char* command);
int icheckvqmenudelete_impl(zdoc_tag* doc, int m, int capacity, int* count, zstdvarref* refs, int* inlog,
                            char* command);
int icheckvqswapmenus_impl(zdoc_tag* doc, int m1, int m2, int capacity, int* count, zstdvarref* refs);
int icheckvqswapvars_impl(zdoc_tag* doc, int m, int i1, int i2, int capacity, int* count, zstdvarref* refs);
int icheckvqmovevar_impl(zdoc_tag* doc, int m1, int i, int m2, int pos, int capacity, int* count,
                         zstdvarref* refs);
// name null or empty: the name of entry i.
int igetvqdependentvars_impl(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count,
                             zstdvarref* refs);
void iCheckLWDused_impl(zdoc_tag* doc, int* usesl, int* usesw, int* usesd);

// The texts of the design's logged commands, from the last to the first.
std::vector<std::string> loggedcommands(zdoc_tag* doc);
