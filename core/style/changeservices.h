// Services of the dimension, colour and group code that the item change
// commands call.
#pragma once

struct zdoc_tag;
struct zitem;
struct zenviron;

// Rebuilds a dimension's graphics from its value and text.
void rebuilddimension(zdoc_tag* doc, zitem* dimension);
// Adds the current colour to the document's colour table; its number.
int addcurrentcolor(zdoc_tag* doc);
// Changes a section reference of code 906 by the command's text and
// dimension settings.
void changegroup906(const zenviron* env, zitem* item);
