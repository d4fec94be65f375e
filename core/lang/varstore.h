// The variable store of the command language.
//
// Variables are reals, texts (names ending in "$") and records (names ending
// in "."), reached by dotted paths of packed keys (core/model/varname.h).
// Each name space (the document's top-level names, the "&" names of a control
// level, the members of a record) is a chain of key nodes in ascending key
// order; an entry maps a key magnitude to a slot index of the document's slot
// table, where the value lives. Index ranges of a document:
//   65 .. 3,264       "&" (level) variables, dense, counter levelvarcount
//   3,265 .. 4,544    top-level document variables, dense, counter docvarcount
//   4,545 .. 65,279   record members and relative definitions, recycled
//                     through the document's free-index list
//
// Failures set the message code and error position of the work record; every
// operation stops at the first message. The name-text operations (...byname)
// copy the name into the command text buffer and clear the message code
// again on failure, except definevarbyname on an error other than "UIVDEF".
#pragma once

#include <cstdint>

#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"

constexpr int kVarNodeKeys = 15;
constexpr int kVarTextSize = 4096;          // largest text copied through a read
constexpr int kFirstVarIndex = 65;
constexpr int kLastLevelVarIndex = 3264;    // "&" variables: 65 .. 3,264
constexpr int kLastDocVarIndex = 4544;      // top-level variables: 3,265 .. 4,544
constexpr int kMemberVarLimit = 65280;      // member indices stay below this
constexpr int kVarSlotEnd = 65344;          // first index past the slot table
constexpr uint16_t kWholeDocIndex = 32767;  // stands for the document chain ("#W.")

struct zvarindex;  // lookup directory of a long chain (kept by the first node)

// A key node: up to 15 key magnitudes in ascending order with their slot
// indices. The document record names the type zvarrecord.
struct zvarrecord {
  uint32_t keys[kVarNodeKeys];
  uint16_t slots[kVarNodeKeys];
  int16_t count;
  zvarrecord* next;
  zvarindex* index;  // only in the first node of a chain; null until needed
};
using zvarnode = zvarrecord;

// ---------------------------------------------------------------- chains

// Searches the chain for the magnitude of key. *node is the node searched
// last (null for an empty chain), *position the 1-based entry when found or
// the insertion position, *index the slot index (0 when not found).
void searchkeynode(int32_t key, zvarnode* head, zvarnode** node, int* position, uint16_t* index);
// Inserts at the place searchkeynode found (node null: the chain is empty and
// its first node is made). A full node is split 8 / 7 first.
void insertkeynode(int32_t key, zvarnode** head, zvarnode* node, int position, uint16_t index);
// Appends to a chain being built in ascending key order; *tail is its last
// node (null for a new chain, whose first node then goes to *head).
void appendkeynode(int32_t key, zvarnode** head, zvarnode** tail, uint16_t index);
// Removes entry position of node; a node left empty is unlinked and freed.
void removekeynode(zvarnode** head, int position, zvarnode* node);
// Frees the nodes of a chain (not the values) and clears the head.
void freekeychain(zvarnode** head);
// Number of entries of a chain (tests and diagnostics).
int keychaincount(const zvarnode* head);

// ---------------------------------------------------------------- slots and indices

// Makes the slot's block when missing and clears the slot; false with
// "UIVNUM" for an index of 65,344 or more (or 0).
bool allocvarslot(zdoc_tag* doc, uint16_t index);
// A member index: the last one released, else the next of the member
// counter; "UIVNUM" when the counter would reach 65,280.
bool allocvarindex(zdoc_tag* doc, uint16_t* index);
void releasevarindex(zdoc_tag* doc, uint16_t index);
// The slot of an index (null when its block was never made).
zvarslot* varslotat(zdoc_tag* doc, uint16_t index);
// Entry n (1-based) of the current level's compiled-variable map; 0 outside.
void geticodevarindex(int n, uint16_t* index);

void getslotvalue(zdoc_tag* doc, uint16_t index, zvarslot* value);
// Copies at most capacity characters; a longer text gives "UITBUF" and 0.
void getslottextvalue(zdoc_tag* doc, uint16_t index, char* buffer, int* length,
                      int capacity = kVarTextSize);
void setslotreal(zdoc_tag* doc, uint16_t index, float value);
void setslottext(zdoc_tag* doc, uint16_t index, const char* text, int length);

// ---------------------------------------------------------------- resolved names

// Counts every change that can move a name to another slot: key chains
// changed (definition, deletion, rebuilding), slot indices compacted or
// released, level chains begun or ended, a document's variables freed. A
// name resolved while the count stays the same still names the same slot.
extern uint32_t gvarstoregen;
inline void notevarstorechange() { ++gvarstoregen; }
// The real variable named by one plain key (no path, not relative) read or
// set as getrealvar / setrealvar would with define 0, through a small table
// of names resolved under the current count. False, with nothing done, when
// the general path must run (no document, a missing variable or slot, a key
// of another kind).
bool fastgetreal(zdoc_tag* doc, int32_t key, float* value);
bool fastsetreal(zdoc_tag* doc, int32_t key, float value);
// The slot of the text variable named by one plain key, found as gettextvar
// and settextvar (define 0) find it: null when the general path must run.
zvarslot* fasttextslot(zdoc_tag* doc, int32_t key);
// The slot of the same variable kept for one place that reads or stores it
// again and again (a statement of a loop): valid while gvarstoregen, the
// document and the level it was resolved for stay the same (level -1 for a
// document key, which resolves the same at every level).
struct zslotref {
  uint32_t gen = 0;
  const zdoc_tag* doc = nullptr;
  int16_t level = -1;
  zvarslot* slot = nullptr;
};
// Resolves ref for a key of the real or text kind as fastgetreal and
// fasttextslot would; null when the general path must run.
zvarslot* resolveslotref(zslotref* ref, zdoc_tag* doc, int32_t key, int32_t kind);

// ---------------------------------------------------------------- name records

// Resolves a whole path; *index 0 when the last component is missing, with
// *node / *position the place where it would be inserted. define 1 when the
// caller is about to create a missing last component.
void lookupvar(zdoc_tag* doc, const zvarname* name, uint8_t define, zvarnode** node, int* position,
               uint16_t* index);
// "UIVDEF" when the variable exists; "UIVNUM" at the end of an index range.
void definevariable(zdoc_tag* doc, const zvarname* name);
void deletevariable(zdoc_tag* doc, const zvarname* name);
void setrealvar(zdoc_tag* doc, const zvarname* name, uint8_t define, float value);
void settextvar(zdoc_tag* doc, const zvarname* name, uint8_t define, const char* text, int length);
// Stores characters first..last (1-based, inclusive) of text; a stretch of
// more than 4,096 characters gives "UITBUF".
void settextvarpart(zdoc_tag* doc, const zvarname* name, uint8_t define, const char* text, int first,
                    int last);
// 0 when absent (and for a null document).
void getrealvar(float* value, zdoc_tag* doc, const zvarname* name);
// Copies the characters (no terminator); a text of more than capacity
// characters gives "UITBUF" and length 0. "UWSCUR" for a null document.
void gettextvar(zdoc_tag* doc, const zvarname* name, char* buffer, int* length,
                int capacity = kVarTextSize);
void gettextvarchars(zdoc_tag* doc, const zvarname* name, char* buffer, int* count,
                     int capacity = kVarTextSize);

// Writes "Variable <path up to component n>" into the command text buffer,
// sets "UIVUND" unless a code is pending, keeps the key in undefinedvar.
void reportundefvar(const zvarname* name, int n);
void reportundefkey(int32_t key);

// Frees a chain with its values (texts, nested records); member indices go
// back to the free list. With levelonly set only the values of the "&"
// variables created at the current control level are freed.
void freevarlist(zdoc_tag* doc, uint8_t levelonly, zvarnode** chain);
// Releases all variables of a document (document chain, free list, the "&"
// values kept in its slots, the slot blocks) and resets its counters.
void freedocvars(zdoc_tag* doc);

// ---------------------------------------------------------------- command text

// The name is in the first length characters of the command text buffer.
void setrealvarattext(zdoc_tag* doc, int length, uint8_t define, float value);
void getrealvarattext(zdoc_tag* doc, int length, float* value);
void gettextvarattext(zdoc_tag* doc, int length, char* buffer, int* outlength,
                      int capacity = kVarTextSize);

// ---------------------------------------------------------------- name texts

int definevarbyname(zdoc_tag* doc, const char* name);   // 1 defined, 2 existed, 0 failed
bool varexists(zdoc_tag* doc, const char* name);
int deletevarbyname(zdoc_tag* doc, const char* name);
int setrealvarbyname(zdoc_tag* doc, const char* name, float value);
int setintvarbyname(zdoc_tag* doc, const char* name, int value);
int settextvarbyname(zdoc_tag* doc, const char* name, const char* text);
int getrealvarbyname(zdoc_tag* doc, const char* name, float* value);
float getlengthvarbyname(zdoc_tag* doc, const char* name);
int getroundvarbyname(zdoc_tag* doc, const char* name, int fallback = 0);
int getintvarbyname(zdoc_tag* doc, const char* name, int* value);
// buffer takes capacity characters and a terminator.
int gettextvarbyname(zdoc_tag* doc, const char* name, char* buffer, int capacity = kVarTextSize);
zvarnode* getrecvarbyname(zdoc_tag* doc, const char* name);
int getgrain(zdoc_tag* doc);
// code7: seven characters, blank-padded ("&STEP  ", "GRAIN  ").
void getprocessvar(zdoc_tag* doc, const char* code7, float* value);

// ---------------------------------------------------------------- levels

// Called by the interpreter when a control level is entered / ended: saves
// the level counter and starts an empty "&" chain; at the end frees the
// level's own variables and restores the counter.
void beginlevelvars(zdoc_tag* doc, int level);
void endlevelvars(zdoc_tag* doc, int level);

// ---------------------------------------------------------------- order check of the document chain

int icheckwsvarsoutofseq_impl(zdoc_tag* doc);
void ifixwsvarsoutofseq_impl(zdoc_tag* doc);
