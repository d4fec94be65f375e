// The pull-down menu tree that the definitions of command files build and
// the window layer walks: the menu records of core/lang/menurecords.h
// (menu 0 the root, " (root) "), a cursor (current menu and item) through
// which definitions add items and the window layer iterates, and the state
// of each menu that tells what must be built or updated.
//
// Menu names are compared trimmed of their leading and trailing blanks and
// hold at most 50 characters. Items of a menu (kinds of menurecords.h:
// 1 command, 2 command opening a dialog, 3 and 4 opening a sub-menu,
// 5 title button of the root, 6 divider) are at most 20; a menu's entries
// of fast keys are at most 20.
#pragma once

#include <cstdint>

#include "core/lang/menurecords.h"

constexpr int kPullNameMax = 50;   // characters of a menu or item name
constexpr int kPullItems = 20;     // items of one menu
constexpr int kPullFastKeys = 20;  // fast-key entries of one menu

// Empties the tree (records are kept for reuse), makes the root (state 1)
// current and installs the interrupt handler. Run at core start and before
// a menu definition starts.
void pdreset();
// At most 50 characters of text[0..length) without leading and trailing
// blanks into out (51 bytes, terminated); returns the length.
int pdtrimname(const char* text, int length, char* out);
// A new menu of that name at the end of the table, state 2, no items or
// entries; its number, or -1 when the table is full. The cursor stays.
int pdnewmenu(const char* name, int length);
// The first menu after the root whose trimmed name equals the trimmed name;
// -1 when none (the root is never found by name).
int pdfindmenu(const char* name, int length);
// Removes the menu's items; the sub-menus they open are moved to the end of
// the table, out of use, and cleared the same way.
void pdclearmenu(int menu);
// Appends an item to the cursor's current menu. For kinds 3 and 4 the
// sub-menu is looked up by its trimmed name. Returns the item's index, or
// -1 when there is no current menu or it holds 20 items.
int pdadditem(const char* name, int namelength, int type, const char* text1, int text1length,
              const char* text2, int text2length, const uint8_t* label, int width, int32_t flag,
              const char* subname, int subnamelength, int32_t value);
// Empties the root, gives the text window an empty menu bar, makes the root
// current and adds a title button (kind 5) named by the text.
void pdrootbutton(const char* text, int length);
// A sub-menu item (kind 3) of the root with two values, and a divider item
// (kind 6, second text one blank).
void pdaddroot(const char* name, const int32_t values[2], const char* text1, const char* text2,
               int32_t flag);
void pdaddrootdivider(const char* name, const char* text1, int32_t flag);
// A fast-key entry of the named menu; null when there is no such menu or it
// holds 20 entries already.
zmenukey* pdaddentry(const char* menuname, int namelength, char key, const char* text1,
                     const char* text2, const uint8_t* label, int width);
// Iteration of the window layer over the current menu: 1 when an item
// became current, 0 at the end (the cursor then stays).
int pdfirstitem();
int pdnextitem();
// The current item's label padded with blanks to its width (buffer holds
// kMenuCondSize bytes) and the width.
void pdgetlabel(uint8_t* buffer, int* width);
// The first and second texts of the current item, each blank-padded to 260
// characters; 0 for a divider, else 1. The entry form reads a fast key.
int pdgettexts(char* first, char* second);
int pdgetentrytexts(int menu, int entry, char* first, char* second);
// Stores the window layer's state value in the current item.
void pdsetstate(int32_t value);
// 1: the current menu goes into use when it has items (1), else 0;
// 2: it is cleared and must be built again (1); 3: it and its sub-menus are
// marked for update (1).
int pdmenuaction(int action);
// A menu in use is marked for update, and so are the sub-menus of its
// kind-4 items.
void pdmarkupdate(int menu);
// Depth-first walk from the root over the items that open sub-menus: the
// first menu to build (1000) or to update (1001) becomes current with the
// item that opens it; 0 when nothing is to do.
int pdfindwork();
// Makes a menu the cursor's current menu with no current item.
void pdsetcurrent(int menu);
