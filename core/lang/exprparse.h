// Expression parse tree and parser.
//
// Keyword values, assignments, conditions and function arguments are
// expressions. parseexpr turns a span of the command text buffer
// (gwork->cmdtext, 1-based positions) into a tree of zexprnode records taken
// from a pool. Every node taken since the last releasescan is on the scan
// chain (gwork->exprscan), so a tree is released all at once, never node by
// node. The tree is checked against an expected type by checkexpr
// (exprtype.h) and written as I-code by emittree (codegen.h).
//
// Failures set the message code and, where known, gwork->errorcolumn (4095 =
// not set). After a failure the partial tree stays on the scan chain until
// the caller releases it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lang/vocabids.h"
#include "core/model/varname.h"

// ---------------------------------------------------------------- kind codes
//
// One numbering serves node kinds and expected value types. 0..293 are the
// built-in functions (FUNC_... of vocabids.h, a call after its closing
// bracket), 297..317 the operators (OP_...). The values are part of the
// interfaces: callers pass expected types by number.
enum : int32_t {
  EXPR_UNKNOWNFN = 294,   // unknown function; as a result type: no fixed type
  EXPR_BRACKET = 295,     // bracket group, function call being read, tree root
  EXPR_SEPARATOR = 296,   // a comma, or a blank that separates values
  EXPR_CLOSE = 318,       // closing bracket (a token only)
  EXPR_NAME = 319,        // a word not yet classified; as expected type: word
  EXPR_NUMBER = 320,      // number literal
  EXPR_REALVAR = 321,
  EXPR_PROCVAR = 322,     // "#" name
  EXPR_TEXT = 323,        // text literal; as expected type: text
  EXPR_TEXTVAR = 324,
  EXPR_TEXTPROCVAR = 325, // text-valued "#" name
  EXPR_LOGIC = 326,       // expected type: logical
  EXPR_COORD = 327,       // expected type: coordinate; node: coordinate pair
  EXPR_NUM = 328,         // expected type: number
  EXPR_BYTE = 329,        // expected type and literal kind: 0..255
  EXPR_INT = 330,         // expected type and literal kind: 0..32,767
  EXPR_CENT = 331,        // hundredths number (carried as value times 100)
  EXPR_REF = 332,         // expected type: item reference; node: reference pair
  EXPR_FILE = 333,        // expected type: file name
  EXPR_SEC = 334,         // expected type: section name
  EXPR_PATH = 335,        // expected type: section path (":" and "^" allowed)
  EXPR_CONL = 336,        // expected type: construction line
};

constexpr int kExprOperands = 5;
constexpr int kExprPosNotSet = 4095;  // gwork->errorcolumn: no position stored
constexpr int kMaxExprText = 4095;    // characters the command text buffer takes

// The value area of a node (32 bytes).
union zexprvalue {
  float number;         // number literal and literal kinds 329..331 (the value)
  int32_t word;         // text literal: 1 backquoted, 0 quoted;
                        // "#" names 322/325: the process variable code
  int32_t words[8];
  zvarname name;        // variables 321/324; a format literal (320 with the
                        // computed flag) keeps its text-width flag in name.kind
};
static_assert(sizeof(zexprvalue) == 32, "value area of an expression node");

// One expression node. A unary node uses operand[0], a binary node operands
// 0 and 1; a bracket or function node holds its first argument in operand[0]
// until checking spreads the arguments over the slots (spreadoperands).
struct zexprnode {
  int32_t kind;
  int16_t count;                       // operands or arguments
  zexprnode* operand[kExprOperands];
  zexprnode* parent;
  zexprnode* next;                     // free list or scan chain
  int16_t start;                       // first character (1-based)
  int16_t end;                         // last character; a bracket group keeps 0,
                                       // a function call the end of its name
  uint8_t computed;                    // 1: the name contains "[" (built at run time)
  zexprvalue value;
};

// ---------------------------------------------------------------- parser

// Parses positions start..end (inclusive) of the command text into a new
// tree; *root is a node of kind 295 with count 1 whose operand[0] is the
// expression. Message code blank on success ("UIDMIS", "UIDOPN", "UIDCLO",
// "UIDINV", "UIQMIS", "UIDFUN" otherwise). The tree lives until the next
// releasescan.
void parseexpr(int start, int end, zexprnode** root);

// ---------------------------------------------------------------- node pool

// Takes a node from the free list (allocating when it is empty), clears
// count, operands, parent, start, end and computed (kind and value are left
// as they were), pushes it on the scan chain.
void newexprnode(zexprnode** out);
// Gives every node of the scan chain back to the free list (keeping at most
// a few thousand pooled; the rest are freed).
void releasescan();
// Starts the node budget of one statement's compile: its parses may take a
// bounded number of nodes, past which newexprnode fails with "EXPLNG".
void startexprbudget();
// Frees the free list (core shutdown).
void freeexprpool();
// Copies kind, count, operands, start, end, computed and the value area.
void copyexprnode(const zexprnode* source, zexprnode* target);

// ---------------------------------------------------------------- helpers

// text: position 1 of its buffer. *pos is on an opening quote (' " or `);
// advances it, multibyte-aware, to the matching closing quote (two quote
// characters in a row stand for one). When the text ends first: "UIQMIS"
// with the error column at length.
void skipquoted(const char* text, int length, int* pos);
// *pos is on a name's first character in the command text; advances it to
// the name's last character, never past *end. allowcolon admits ":" and "/".
void scanexprname(uint8_t allowcolon, int* end, int* pos);
// A separator relabelled AND over an OR operand: re-nests them so that AND
// binds tighter; *current becomes the node that expects the next operand.
void rotateandor(zexprnode* sep, zexprnode** current);
// Spreads the arguments of a function node, held in the left-nested
// separator chain under operand[0], over operands 0..n-1 (n from 2 to 5).
// Nothing happens when operand[n-1] is already set.
void spreadoperands(zexprnode* node, int n);
// Moves the node into a new node and makes the node a unary node of the
// given kind over that copy (used to insert conversions).
void wrapexprnode(zexprnode* node, int kind);
// The node becomes a reference pair (kind 332): operand[0] a new bare name
// at the node's start, operand[1] a copy of the node.
void makerefpair(zexprnode* node);
// Where a quoted text or a name's bracketed part that opens at text[i] ends:
// the index of its closing quote or "]", `len` when it does not close by
// then, i itself when neither opens there. Inside, brackets and quotes are
// characters. A backquote opens a text only where a value may begin, as the
// parser reads it: after a digit or ":" it marks a number format, after a
// name character it belongs to the name. With `pairs` the text is in the
// core's code page (a lead byte and the next are one character); without,
// every byte is one (UTF-8, whose longer characters hold no ASCII bytes).
size_t opaquepartend(const char* text, size_t len, size_t i, bool pairs);
// Smallest start and largest end over the node and its operands, widened to
// take in balancing round brackets (those inside quoted texts and names'
// bracketed parts are characters, not brackets).
void exprextent(const zexprnode* node, int* start, int* end);

// ---------------------------------------------------------------- scan interface
//
// Bodies of the exported ibeginscanexpr, iscanexprnode and iendscanexpr.

// Copies text into the command text buffer, parses it and checks it against
// the expected type. 1 on success; otherwise 0 with the message code blanked
// and the scan chain released. A text longer than the command text buffer
// holds (kMaxExprText characters) is refused the same way, before anything
// is copied.
int ibeginscanexpr_impl(const char* text, int expected, zexprnode** root);
// Describes one node: *code (opcode for kinds 0..316, 20000 text literal or
// text "#" name, 20001 STRing, 20002 number literal, 20003 real variable,
// 20004 text variable, else kind - 323), its text (widened by exprextent,
// NUL-terminated; text must hold kCmdTextSize + 1 bytes) and its arguments.
// Returns the number of arguments.
int iscanexprnode_impl(zexprnode* node, int16_t* code, char* text,
                       zexprnode* args[kExprOperands]);
void iendscanexpr_impl();
