// Record variables as wholes and their members: member accessors over a
// record's member chain, copies of records within a document, into another
// document and out of a workspace file, emptying and freeing, and the
// variables named by a parsed command.
//
// "#W." names a document's whole variable set: as a source the document
// chain, as a destination it replaces that chain (the document counter
// starts again at 3,264). It needs a document that holds a workspace.
//
// A member text is a terminated string of which at most the first 7
// characters count (up to the first character below "!"); it is packed as a
// path, so "C.D" reaches member D of the nested record C. A null chain takes
// the text as a whole path from the top.
#pragma once

#include <cstdint>

#include "core/lang/varstore.h"

struct zdoc_tag;

// ---------------------------------------------------------------- members

// The raw slot and type (0 real, 1 text, 2 record) of a member: "UIVUND" for
// a missing component, "UIVTYP" when an inner component is no record.
void getrecfield(zdoc_tag* doc, zvarnode* chain, const char* member, zvarslot* value, int* type);
// A real member (0 and "UIVTYP" when of another type).
void getrecrealfield(zdoc_tag* doc, zvarnode* chain, const char* member, float* value);
// A real member rounded (value + 0.5, truncated).
void getrecintfield(zdoc_tag* doc, zvarnode* chain, const char* member, int16_t* value);
// A text member (at most capacity characters, "UITBUF" beyond); length 0 and
// "UIVTYP" when of another type.
void getrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, char* buffer, int* length,
                     int capacity = kVarTextSize);
// The member chain of a record member (null and "UIVTYP" for another type).
void getrecreffield(zdoc_tag* doc, zvarnode* chain, const char* member, zvarnode** out);
// As the readers above: 1 on success, 0 with the message cleared.
int readrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, char* buffer, int* length,
                     int capacity = kVarTextSize);
int readrecrealfield(zdoc_tag* doc, zvarnode* chain, const char* member, float* value);
// True when the member exists and is real; no message remains.
bool isrealfield(zdoc_tag* doc, zvarnode* chain, const char* member);
// The chain of a record member, null when missing; no message remains.
zvarnode* getrecref(zdoc_tag* doc, zvarnode* chain, const char* member);
// Stores a real / text member, creating it when missing; "UIVUND" when the
// chain is empty (an empty record cannot take a first member this way).
void setrecfield(zdoc_tag* doc, zvarnode* chain, const char* member, float value);
void setrectextfield(zdoc_tag* doc, zvarnode* chain, const char* member, const char* text, int length);
// Overwrites the slot of an existing member ("UIVUND" when missing).
void setmemberslot(zdoc_tag* doc, zvarnode* chain, const char* member, zvarslot raw);
// Adds a member key with a new index and a cleared slot ("UIVDEF" when present).
void definememberkey(zdoc_tag* doc, zvarnode** chain, int32_t key, uint16_t* index);
// The record's name extended by the member (at most 7 characters, blanks
// skipped) into *out, defined when missing ("UIVDEF" is cleared).
void definememberbyname(zdoc_tag* doc, const zvarname* record, const char* member, zvarname* out);

// ---------------------------------------------------------------- records

// The member chain of a record (null on failure).
void getrecvar(zdoc_tag* doc, const zvarname* name, zvarnode** chain);
// The raw slot of a variable.
void getvarraw(zdoc_tag* doc, const zvarname* name, zvarslot* value);
// Frees all members of a record and leaves it empty.
void clearrecvar(zdoc_tag* doc, const zvarname* name);

// Deep copy of a chain of source into dest: member indices, or with
// toplevel set the destination's top-level indices (the copy is to become
// its document chain). Null (nothing left allocated) on failure.
zvarnode* copyvarchain(zdoc_tag* source, const zvarnode* chain, zdoc_tag* dest, uint8_t toplevel);
zvarnode* copyvarchaintodoc(zdoc_tag* source, zdoc_tag* dest, const zvarnode* chain);

// Copies the record source (with all its members) to dest in the same
// document; define creates a missing destination. A record onto itself
// changes nothing.
void copyrecord(zdoc_tag* doc, const zvarname* source, uint8_t define, const zvarname* dest);
// The same from a record of one document into another.
void copyrecordtodoc(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const zvarname* source, uint8_t define,
                     const zvarname* dest);
// Name-text forms: 1 on success, 0 on failure with the message cleared.
int copyrecvar(zdoc_tag* doc, const char* from, const char* to);
int icopyirecvar2doc_impl(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const char* from, const char* to);

// Copies a record (or "#W.") out of a workspace file: 1 success, 3 the file
// does not hold the source, 2 any other failure; the message is cleared and
// the document is unchanged unless the copy succeeded.
int icopyiwsrecvar_impl(zdoc_tag* doc, const char* file, const char* from, const char* to);
int loadfilevar(zdoc_tag* doc, const char* file, const char* from, const char* to);
// The same with parsed names; failures stay in the message code.
void copywsrecord(zdoc_tag* doc, const char* file, const zvarname* source, uint8_t define,
                  const zvarname* dest);
// A workspace file's whole variable set as a new document (the caller frees
// it with freedoc and delete); null with the message set on failure.
zdoc_tag* readwsvarrecords(const char* file);

// ---------------------------------------------------------------- interpreter

// Which current record (1-based) holds the first component of a relative
// name; 0 for none.
int currecofvar(zdoc_tag* doc, const zvarname* name);
// Defines every one-part document variable (no "&", no ".") the parsed command names that is
// missing; existing ones are left as they are and no message remains.
void definecmdvars(zdoc_tag* doc);
// The record copy of the interpreter between the last two names of the
// statement's name list (target, then source): within the current document,
// or out of the file named by the file variable (an open document of that
// name unless dset is set, else the workspace file, else a text variable
// file).
void runrecordcopy(bool dset);
// A value stored into a variable of the file named by the file variable:
// an open document of that name takes it.
void storefilevar(const zvarname* name, bool define);
