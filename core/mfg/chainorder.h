// Connected order of a list of rule items: the items chained end to end as
// item groups, the groups put one after another so that each starts where
// the one before it ended wherever such a group exists, and joined again.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zoutputtooling;
struct zlaserprocesserrors;

// The list (consumed) as chain groups in connected order. Items chain with
// items of their rule type and width; with the closed flag only items of
// one pen chain together (closed-loop output cuts runs at pen changes). A
// group that starts at the previous group's end follows it, one of the same
// rule type first, then a size-only piece (215), then any; with a size-only
// mode above 0 a size-only piece that ends there is turned round to follow
// it. Where nothing starts there, the next group in the list's order
// follows. The tooling record, the strip flag and the report are taken for
// the callers' sake and not read here.
zitemgroup* orderchains(zdoc_tag* doc, const zoutputtooling* tooling, int joinall, int strip, int closed,
                        int sizeonlymode, zitem* items, zlaserprocesserrors* errors);
// The groups' items joined in group order into one list; the groups freed.
zitem* joinchaingroups(zitemgroup** groups);
