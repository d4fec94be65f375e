// Set-up and release of the 3D state of a 3D document.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct z3dstate;
struct zfolddesign;
struct zfoldface;

// The count of live 3D states.
int32_t live3dstates();
void note3dstate(int delta);

// The 3D section tree (with "D1" when asked) and the root fold variables;
// 1 when "FOLD.NBASES" stands defined.
int iinit3ddoc_impl(zdoc_tag* doc, int withd1);
// The change lists, animations, marks and failure record of a state that
// is going.
void freestatechanges(z3dstate* state);
// The state with everything it owns, the renderer's hold on it first.
void free3dstate(zdoc_tag* doc);
void free3dundolist(zdoc_tag* doc);
// The floor shadow: its renderer objects only (the data stay), or all of it.
void releaseshadowgl(zdoc_tag* doc);
void clearshadow(zdoc_tag* doc);
// The first failure is kept until cleared.
void recordfoldfailure(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int code);
void clearfoldfailure(z3dstate* state);
// The designs of the last conversion with their face sections.
void freenewdesigns(zdoc_tag* doc);
// The same after cutting them off the design list.
void discardnewdesigns(zdoc_tag* doc);
