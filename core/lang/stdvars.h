// The standard variables of parametric standard designs: the tables of
// board and style variable names that are lengths, the type of a menu
// variable, the conversion of a document's parametric variables between
// millimetres and inches, the copy of a special rule type entry between
// documents, and numbered record names.
#pragma once

#include <cstdint>

struct zdoc_tag;

struct zstdvarentry {
  char name[12];   // padded with zeros
  int32_t length;  // 1: the variable is a length
};

// The view of the standard variable table for the kind (1 to 4, any other
// the whole table of 23) and its count.
int getstdvartable(int kind, const zstdvarentry** table);
// The menu and variable (1-based) whose name text equals name, compared
// upper-cased; false when no menu variable has that name.
bool findvqvariable(zdoc_tag* doc, const char* name, int* variable, int* menu);
// The rounded "STDV.M<m>.V<v>.TYPE"; false when it does not exist.
bool getvqvartype(zdoc_tag* doc, int menu, int variable, int* type);
// The kind of a variable for the front end: 1 a length, 3 a type-4 menu
// variable, 0 other types or a radio menu's choice, 4 unknown. The command
// text buffer is kept.
int igetvqvartype2_impl(zdoc_tag* doc, const char* name);
// Divides the document's lengths (and board weight and cost variables) for
// a change of unit: x is 25.4 from millimetres to inches.
void iconvvqvars_impl(zdoc_tag* doc, float x);
// Copies special rule type code (entry code - 40) of source into dest as a
// new last entry; *newcode receives its code (40 plus the entry number), 0
// on failure.
void icopytypesrecentry_impl(zdoc_tag* source, int code, zdoc_tag* dest, int* newcode);
// A 7-character record component: the letter, the number's digits, ".",
// blanks after ("M12.   ").
void makerecname(char letter, int number, char* name7);
