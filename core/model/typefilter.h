// Item filters written as the selection keywords of a command ("TYPE 5",
// "GENTYPE 1..9,13" ...), compiled into a filter record.
#pragma once

struct zdoc_tag;
struct zseldata;

// Compiles the text as the keywords of a "DUP" command (a text that begins
// with a command word is taken as it is, unless the word is also one of the
// filter's keywords: "STRAIGHT", "ITE", "TEXT" ...) and fills filter from
// them, names and level included (a fresh record: lists it held are not
// returned). The value stacks are emptied on
// the way: callers save them around the call. False, with the message code
// set, when the text does not compile; the command text and the parser's
// positions are as before either way.
bool parsetypefilter(zdoc_tag* doc, const char* text, zseldata* filter);

struct zsearch;

// Starts a search with copies of the items of the document that the type
// set selects (classes "0..2,100..", generic types from the text): in a
// layout the section "RULEPATH" when it is not empty, else the whole
// document, limited to the current print item's layers when it has one.
// None when the document has no sections (or the restriction fails, with
// its code).
zsearch* startsearchbytypes(zdoc_tag* doc, const char* typetext);
