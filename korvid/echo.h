// Drawing single items and sections on the current view as they are added,
// before the next full repaint.
//
// Only a view whose window is shown is drawn on; the console and the tests
// have none, and then these calls do nothing.
#pragma once

struct zitem;
struct zenviron;

// The item, in the coordinates of the view's working section.
void echoitem(const zitem* item);
// Takes the drawing of an item given in the coordinates of the
// environment's section off the view, before the item changes.
void eraseenvitem(const zenviron* env, const zitem* item);
// The items of the environment's section (mode 0: all of them).
void echosection(const zenviron* env, int mode);
// Redraws the refresh area of the view (the damage of an undo or redo).
void repaintdamaged();
// Takes away the extend marks drawn for an item before it is deleted.
void dropextendmarks(const zenviron* env, int itemnum);
// Redraws the views of the environment's document.
void redrawdocviews(const zenviron* env, int flag);
