// Reading the items a design command edits and putting the edited copies
// back in their sections with their undo records.
#pragma once

#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;

// The j-th item reference of keyword k (290: those written without a
// keyword): a copy of the item in design coordinates, its section and its
// number. "UIDMIS" when the keyword holds no j-th reference; "UISWRT" for a
// section that cannot be written, unless writable is false (an item that
// only serves, such as the kept item of INTersect).
bool readkeyitem(int k, int j, zitem** copy, zenviron* env, int* number, bool writable = true);
// The same for the reference of value index v and text slot s (0: the
// working section).
bool readitemat(int v, int s, zitem** copy, zenviron* env, int* number, bool writable = true);
// How many references keyword k holds.
int keyitemcount(int k);
// The item numbered number of the section becomes the edited copy (design
// coordinates, owned from here on): the old state goes to the open undo
// step first and the new one after.
void replaceitem(zdoc_tag* doc, const zenviron* env, int number, zitem* item);
// The same for an item shown on the current view: the old drawing is taken
// off first and the new item drawn after.
void replaceitemshown(zdoc_tag* doc, const zenviron* env, int number, zitem* item);
// Places a new item (design coordinates) at a number of a section and
// records it; false (the item freed) when the number is taken.
bool placeitemat(zdoc_tag* doc, const zenviron* env, int number, zitem* item);
