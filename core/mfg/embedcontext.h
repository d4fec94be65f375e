// The embedded design of a manufacturing document that expressions are
// evaluated in for a while: chosen by its place in the document's list of
// embedded designs (optionally counting each print item identity), made
// the current document, and the manufacturing document made current again
// afterwards.
#pragma once

struct zdoc_tag;

// The index-th (from 1) embedded design of the document in list order:
// designs of kind 5 count once with identity 0; others once, or with
// byidentity once per identity ("TYPES.I<j>.ID"); unless all is set only
// designs (or identities) a one-up of "L1" includes. False when none.
bool findembeddeddesign(zdoc_tag* doc, bool byidentity, int index, bool all, zdoc_tag** design, int* identity);
// Makes the found design current and remembers the manufacturing document
// (the one already remembered, else the current one); 0, with the
// manufacturing document current again and nothing remembered, when none.
int setembedcontext(bool byidentity, int index, bool all, zdoc_tag** design);
// The remembered manufacturing document (else the current one) made
// current, the context cleared; returns that document.
zdoc_tag* clearembedcontext();
// The context's manufacturing document and identity (none and 0 unset).
zdoc_tag* embedcontextdoc();
int embedcontextidentity();
// Sets the manufacturing document the next setembedcontext starts from.
void setembedcontextdoc(zdoc_tag* doc);
