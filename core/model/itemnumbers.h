// Item numbers: the arithmetic of the numbers that order a section, the
// steps that leave room between new items, the numbering state of the
// current view, and the small selection services built on them.
//
// Numbers are 1..30,000 per section; 30,001 stands for "none" when looking
// upwards and 0 when looking downwards. The command language shows them in
// hundredths (internal 250 reads 2.5).
#pragma once

#include <cstdint>
#include <functional>

struct zitem;
struct zitemtree;
struct zview_tag;
struct zenviron;
struct zselection;     // selected-item list of the front end

constexpr int kMaxItemNumber = 30000;
constexpr int kNoItemAbove = 30001;
// Automatic numbering of a chain starts here.
constexpr int kFirstItemNumber = 100;
// Chains of more items than this do not fit one section at the automatic step.
constexpr int kMaxChainItems = 29900;

// A number range with the count of what lies in it.
struct zitemrange {
  int32_t low;
  int32_t high;
  int32_t count;
};

// What a selection service tells its caller about the references it added.
struct zselsummary {
  int16_t kind;
  int32_t value1;
  int32_t value2;
  uint8_t flag;
};

// ---- Numbers of one section (its section node)
int lastitemnum(const zitemtree* section);
int nextitemnum(zitemtree* section, int n, int* out);
int nextitemnumafter(zitemtree* section, int n, int* out);
int previtemnum(zitemtree* section, int n, int* out);
int previtemnumbefore(zitemtree* section, int n, int* out);
// Every node that stands for a number from..to of the section (a leaf, a
// sub-section or an include), in ascending order: one walk of the tree
// rather than a search from the top for each number.
void foreachnumbernode(zitemtree* section, int from, int to, const std::function<void(int, zitemtree*)>& fn);
// Adds the leaves, sub-sections and includes numbered low..high.
void countnumsinrange(const zitemtree* section, zitemrange* range);
// Numbers the direct members of a flat list next, next + step, ... (section
// reference items included, their contents not); next ends after the last.
void numberlistmembers(zitem* list, int step, int* next);

// ---- The same on the current view's working section (outputs cleared
// first; nothing more happens without a view).
void curnextitemnum(int n, int* out);
void curprevitemnum(int n, int* out);
void curnextitemnumskip(int n, int low, int high, int* out);
void curcountnumsinrange(zitemrange* range);
// The highest number of the working section, 0 when empty or without a view.
void curlastitemnum(int* out);

// ---- Steps
// Step for count items between low and high: 0 and "UILSPA" when there is
// no room; a positive preferred step smaller than the room is taken as it
// is, otherwise the room is rounded down to 100, 10, 5, 2 or 1.
int itemnumberstep(int low, int high, int count, int preferred, int* out);
// Step for count items appended after start, up to 29,900; 0 when they do
// not fit.
int autonumberstep(int start, int count);
// The automatic step for a chain of n items from 100: 100 up to 299 items,
// 10 up to 2,990, 1 above (the last number stays below 30,000 up to 29,900
// items).
int autostepforcount(int n);
int liststepbysize(const zitem* list, int* out);
int curviewitemstep();

// ---- Numbering state of the current view
void setviewnumbering(int current, int step, float lastx, float lasty, float lastangle);
void resetcuritemnum(const zenviron* env);
void advancecuritemnum(const zitemtree* section);
// After an item was placed at the current number: the next number, the step
// narrowed when the next used number comes too soon; without room numbering
// goes off with the warning "WILNUM".
void nextcuritemnum();
// The same for a view that need not be the current one.
void nextcuritemnumof(zview_tag* view);
// Saves the view's numbering for the caller and applies the command's
// "ITEm" number and step.
void takecmditemnumber(int* current, int* step, float* lastpoint, float* lastangle);
// From number n of the environment's section, the next include in document
// order: out is its number and env the section holding it; "UILNXT" at the
// end of the document.
void nextplacedsection(int n, int* out, zenviron* env);
// The item after number n in a walk of the section tree from the
// environment's section: the next number of the section; past its last item
// the walk goes on after the section's own number in its parent; a
// sub-section holding items is walked from its start instead of being handed
// out. out is the number and env->node the section holding it; "UILNXT" past
// the end of the top section.
void nextitemintree(int n, int* out, zenviron* env);

// ---- Selection of the first, last and pasted items of the current view's
// working section; references already present are not added again.
int iselectfirstitemref_impl(zselection* selection, zselsummary* summary);
int iAppendLastItemref_impl(zselection* selection);
int iselectlastitemref_impl(zselection* selection, zselsummary* summary);
int iaddselectitem_impl(zselection* selection, zselsummary* summary, const zenviron* env, int number);
int iselectlastoneuppaste_impl(zselection* selection, zselsummary* summary);
