// Two services of the plot layer: the plot sorting queue and item-number
// labels.
//
// While sorting is on, the plot layer does not draw each element at once but
// puts it into a queue of 250 elements kept per pen, and draws from the
// queue in an order that stays with one pen and always takes the element
// nearest to where the pen stands: few pen changes, short moves. To draw an
// element it first takes one without flush (an element comes only when the
// queue is full) and draws it, then queues the new one; at the end of the
// plot it takes with flush until none is left.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kPlotQueueNodes = 250;
constexpr int kPlotPens = 100;
constexpr int kPlotQueueText = 132;

struct zplotqueuenode {
  int32_t code;          // the pen is code modulo 100; the rest is the plot layer's
  zplotqueuenode* next;
  zplotqueuenode* prev;
  uint8_t kind;          // 1 geometry, 0 text
  zgeomline geom;
  char text[kPlotQueueText];
  int16_t textlength;
  zcoord_tag anchor;
  int32_t placement[2];  // the text placement the plot layer passed
  const void* placementref;
};

struct zplotqueue;
// Allocates the queue and its nodes, all free (a second call keeps the first).
void createplotqueue();
void freeplotqueue();
zplotqueue* getplotqueue();
// Free nodes (250 when the queue is empty); 0 without a queue.
int plotqueuefreecount();
// Queue an element in the bucket of its pen; false when no node is free.
bool queueplotgeometry(const zgeomline* line, int32_t code);
bool queueplottext(const char* text, int length, zcoord_tag point, const int32_t* placement,
                   const void* placementref, int32_t code);
// The next element to draw (valid until the next queue call), or null:
// without flush only when the queue is full, with flush while it is not
// empty. A line whose end is nearer than any start comes reversed.
const zplotqueuenode* takeplotelement(bool flush);
// Where the pen stands (the end of the element last taken).
zcoord_tag plotqueueposition();

// ---- item-number labels
// What a label needs of the plot context: the label height, whether the
// context is a labelled one, its clip extent (null: none) and its text
// output (null: the plot text of the current view's channel).
struct zlabelcontext {
  float height;
  uint8_t labelled;
  const zsize_tag* clip;
  void (*textout)(void* user, const char* text, int length, zcoord_tag position, float height, int kind);
  void* user;
};
// Writes the number of an item beside it (prefix: a section path or null).
void plotitemnumber(zlabelcontext* context, const zitem* item, const char* prefix, int prefixlength);
// Where the label of an item of that height goes.
void itemlabelposition(const zitem* item, float height, zcoord_tag* out);
void labelbesideline(zcoord_tag p, zcoord_tag q, float length, float height, zcoord_tag* out);
// Two points of a cubic (P0, P1, P2, P3) around parameter t.
void bezierpointpair(float t, const zcoord_tag* curve, zcoord_tag* first, zcoord_tag* second);
// The cubic in power form: coefficients P0, a, b, c.
void evalcubic(float t, zcoord_tag* out, const zcoord_tag* coefficients);
// The width of one text-window cell in millimetres.
void textcellwidth(float* width);
// True while a label is being plotted.
bool labellingitem();
