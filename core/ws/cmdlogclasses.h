// Layer classes in the logged HIDELAYER and SHOWLAYER commands, the
// prompted text variables of a parametric standard's log, and the one-ups
// that the last block of commands changed.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;
struct zselitemref;

constexpr int kLogPathMax = 255;   // longest recorded section path looked at

// Gives overlay n the class c and rewrites the class of the logged
// HIDELAYER and SHOWLAYER commands of that overlay (under the core lock).
void isetoverlayclass(zdoc_tag* doc, int overlay, int classcode);
void isetoverlayclass_impl(zdoc_tag* doc, int overlay, int classcode);
// The class the log last gave the overlay, 0 when none.
int igetdellayerdefclass(zdoc_tag* doc, int overlay);
// The selected texts (those of a selected group with them) that logged
// prompted TEXT commands placed lose their variable (when nothing else uses
// it) and their command's step; 1 when something was removed. The front end
// passes a selection that is about to be deleted.
int ideletepromptedtextvars(zdoc_tag* doc, const zselitemref* selection);
// The one-up numbers of the sections the newest step's commands changed,
// each once; at most max are written. Returns the count.
int igetlayerschanged(zdoc_tag* doc, int16_t* oneups, int max = 1000);

// The command's placement reference: from the last "(" at or before the
// reference end that the parser records up to it. Returns its length (0
// when there is none); out holds kLogTextSize bytes.
int referencetext(const char* command, char* out);
// The 1-based position of the first argument word of a prompted TEXT
// command, else 0; name (8 bytes) receives a variable's name upper-cased
// (empty for the database forms).
int prompttextvar(const char* text, char* name);
// Uses of variable i of menu m (of menus menus), by name, in the later
// variables of its menu and in the later menus: a later variable of the same
// name or a formula that holds it.
int countvqvaruses(zdoc_tag* doc, int menus, int m, int i, const char* name);
// Rewrites "... ITEM n ... CLASS k ..." to class c when the item number is
// n and k differs; true when the text changed.
bool setlayerclassword(int overlay, std::string* text, int classcode);
// The numbers after ITEM and CLASS (-1 when missing).
void getlayerclassword(const std::string& text, int* overlay, int* classcode);
