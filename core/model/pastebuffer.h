// The paste buffer: a section "PASTE" at the top of a document's tree whose
// numbered sub-sections "P1", "P2" ... hold the copied items of each entry,
// so that entries are kept, pasted again and saved with the document.
#pragma once

struct zdoc_tag;
struct zitemtree;

constexpr int kPasteItemNumber = 29100;
constexpr int kPasteClass = 99;

// The highest item number in "PASTE" (found from the working section); 0
// when it is missing or empty, with the message code blank.
int igetlastpasteitem_impl(zdoc_tag* doc);
// The node of entry n (0: the last entry); none when there is none.
zitemtree* getpastesection(zdoc_tag* doc, int n);
// An empty entry n (0..30000), made in place of an existing one; "PASTE" is made in
// the root section when missing.
zitemtree* newpasteentry(zdoc_tag* doc, int n);
void droplastpasteentry(zdoc_tag* doc);
// Deletes every construction line of the section and its sub-sections.
void removeconlines(zitemtree* section);
