// The input form of a parametric standard design, kept in the design's own
// variables under "STDV." (a design file's copy under "STDVF."): an ordered
// list of menus, each a list of standard variables or a set of radio groups.
//
// Reads of missing variables are never errors here: they leave the message
// code blank and take their fallback. Menu, entry and item numbers are
// 1-based.
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kStdMaxRadioItems = 20;
constexpr int kStdLongText = 2000;

struct zstdmenuinfo {
  char title[84];        // at most 80 used
  int32_t nvar;          // NVAR, 0 when missing
  int32_t nvisible;      // NVVAR, or nvar when missing
};

struct zstdvarinfo {
  char name[8];
  char desc[101];
  char form[kStdLongText + 1];
  char check[kStdLongText + 1];
  char checkdesc[101];
  char echeck[kStdLongText + 1];
  char echeckdesc[101];
  int32_t round;         // 1 none, 2 up, other down
  char roundstep[kStdLongText + 1];
  uint8_t type;          // 0 length, 4 text, other plain number
  float value;
  char text[kStdLongText + 1];
};

struct zstdradioinfo {
  char name[8];
  int32_t nitems;        // at most 20
  char def[kStdLongText + 1];
  int32_t current;
  char title[101];       // at most 80 used
  char captions[kStdMaxRadioItems][80];
};

struct zstdvarvalue {
  char name[20];
  float value;
};

// Menu kinds (getvqmenukind).
enum : int {
  kStdMenuPlain = 1,
  kStdMenuRadio = 2,
  kStdMenuBoard = 3,
  kStdMenuLwd = 4,
  kStdMenuPrompted = 5,
  kStdMenuStyle = 6,
};

int getstdmenucount(zdoc_tag* doc);
int getstdvarcount(zdoc_tag* doc, int fromfile, int m);
int getstdradiocount(zdoc_tag* doc, int fromfile, int m);
int getvqmenukind(zdoc_tag* doc, int m);
int getfilevqmenukind(zdoc_tag* doc, int m);
int inumbervqvisvars_impl(zdoc_tag* doc, int fromfile, int m);
void isetnvqvars_impl(zdoc_tag* doc, int m, int n);
void isetnvqvisvars_impl(zdoc_tag* doc, int m, int n);
void isetnumbervqvisvars_impl(zdoc_tag* doc, int m, int n);
bool stdradiodefined(zdoc_tag* doc, int m);
// name: at least 8 bytes; false (name empty) when missing.
bool getstdvarname(zdoc_tag* doc, int m, int i, char* name);
// text: at least kStdLongText + 1 bytes.
bool getstdvarform(zdoc_tag* doc, int m, int i, char* text);
int setstdvarform(zdoc_tag* doc, int m, int i, const char* text);
bool getstdradiodef(zdoc_tag* doc, int m, int i, char* text);
int setstdradiodef(zdoc_tag* doc, int m, int i, const char* text);

// Bodies of the exported form services (iface/stdmenus.h).
int igetvqmenudata_impl(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list);
int igetvqvardata_impl(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec);
int igetvqradiovardata_impl(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec);
int igetvqvarnames_impl(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list);
int isetvqmenuvar_impl(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec);
int iinsertvqvar_impl(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec);
int ideletevqvar_impl(zdoc_tag* doc, int m, int i);
int ideletevqmenu_impl(zdoc_tag* doc, int m);
int iVQMenuGetMenuType_impl(zdoc_tag* doc, int m);
// names: consecutive 7-character slots (room for 100); returns the count.
int liststdfilenumvars(zdoc_tag* doc, const char* file, char* names);
