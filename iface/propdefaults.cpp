/*
 * Copies whole property-default records between the caller and the current document. A pointer to
 * member tells getrecord, setrecord or setrecordwithfont which record is meant, so the exported
 * functions differ only in the member they name. Each helper enters the frame with the caller's
 * document and view first and only then asks current() for the defaults, so the copy goes through
 * the current document and not through the doc argument. The macro at the end generates the save
 * and restore pairs, which also work on the current document.
 */
#include "iface/propdefaults.h"

#include "iface/frame.h"
#include "core/func/propdefvars.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "korvid/newdesdoc.h"

namespace {

// Call this only inside a frame: before it, the current document may be another one or none. The
// pointer leads into the document itself, so writing through it changes the defaults at once.
zpropdefaults* current() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? &doc->propdefaults : nullptr;
}

// T is deduced from the member and from the pointer alike, so pairing a member with the wrong
// record type does not compile. With no current document or a null out, the caller's record stays
// as it was.
template <class T>
void getrecord(zdoc_tag* doc, zview_tag* view, T zpropdefaults::*member, T* out) {
  return frbracket(doc, view, [&] {
    if (zpropdefaults* d = current(); d != nullptr && out != nullptr) *out = d->*member;
  });
}

// False means that nothing was copied, for want of a current document or an input record. The
// exported setters that use this return void and drop the answer.
template <class T>
bool setrecord(zdoc_tag* doc, zview_tag* view, T zpropdefaults::*member, const T* in) {
  return frmessage([&] {
    return frbracket(doc, view, [&] {
      zpropdefaults* d = current();
      if (d == nullptr || in == nullptr) return false;
      d->*member = *in;
      return true;
    });
  });
}

}  // namespace

// Runs without a frame here; the document goes to the core routine as an argument.
int inewdesdoc(zdoc_tag* doc) { return inewdesdoc_impl(doc); }

void igetgeompropdefaults(zdoc_tag* doc, zview_tag* view, zgeomprops* out) {
  getrecord(doc, view, &zpropdefaults::geom, out);
}
void isetgeompropdefaults(zdoc_tag* doc, zview_tag* view, const zgeomprops* in) {
  setrecord(doc, view, &zpropdefaults::geom, in);
}
void igethatchpropdefaults(zdoc_tag* doc, zview_tag* view, zhatchprops* out) {
  getrecord(doc, view, &zpropdefaults::hatch, out);
}
void isethatchpropdefaults(zdoc_tag* doc, zview_tag* view, const zhatchprops* in) {
  setrecord(doc, view, &zpropdefaults::hatch, in);
}
// Reading has a side effect: the dimension defaults stored in the document are passed through
// fixsixteenthsrounding in place, and only then copied out. The order matters, since a copy made
// first would miss the adjustment. The adjustment runs even when out is null, and the lock spans
// both frames.
void igetdimpropdefaults(zdoc_tag* doc, zview_tag* view, zdimprops* out) {
  frlocked([&] {
    frbracket(doc, view, [&] {
      if (zpropdefaults* d = current(); d != nullptr) fixsixteenthsrounding(&d->dim);
    });
    getrecord(doc, view, &zpropdefaults::dim, out);
  });
}
// The font is looked up inside the same frame, so that a code of the lookup
// reaches the front end with the call and not with the next one.
template <class T>
int setrecordwithfont(zdoc_tag* doc, zview_tag* view, T zpropdefaults::*member, const T* in) {
  // A result of 0 has two meanings. With no current document or no record, nothing was stored;
  // when the font fails to load, the new record has already been stored and stays.
  return frmessage([&] {
    return frbracket(doc, view, [&] {
      zpropdefaults* d = current();
      if (d == nullptr || in == nullptr) return 0;
      d->*member = *in;
      // Uses getcurdoc() so that the font goes to the same document whose defaults were just
      // written.
      return loaddefaultfont(getcurdoc(), in->fontname, in->fontfile) ? 1 : 0;
    });
  });
}

int isetdimpropdefaults(zdoc_tag* doc, zview_tag* view, const zdimprops* in) {
  return setrecordwithfont(doc, view, &zpropdefaults::dim, in);
}
// Takes the lock as the dimension getter does, but copies the record without adjusting it first.
void igettextpropdefaults(zdoc_tag* doc, zview_tag* view, ztextpropdefaults* out) {
  frlocked([&] { getrecord(doc, view, &zpropdefaults::text, out); });
}
int isettextpropdefaults(zdoc_tag* doc, zview_tag* view, const ztextpropdefaults* in) {
  return setrecordwithfont(doc, view, &zpropdefaults::text, in);
}
void igetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, zarrowprops* out) {
  getrecord(doc, view, &zpropdefaults::arrow, out);
}
void isetarrowpropdefaults(zdoc_tag* doc, zview_tag* view, const zarrowprops* in) {
  setrecord(doc, view, &zpropdefaults::arrow, in);
}
void igetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, zdetailprops* out) {
  getrecord(doc, view, &zpropdefaults::detail, out);
}
void isetdetailpropdefaults(zdoc_tag* doc, zview_tag* view, const zdetailprops* in) {
  setrecord(doc, view, &zpropdefaults::detail, in);
}
void igetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, zgraphicsprops* out) {
  getrecord(doc, view, &zpropdefaults::graphics, out);
}
void isetgraphicspropdefaults(zdoc_tag* doc, zview_tag* view, const zgraphicsprops* in) {
  setrecord(doc, view, &zpropdefaults::graphics, in);
}
void igetlinetypelabeldef(zdoc_tag* doc, zview_tag* view, zltlabeldefaults* out) {
  getrecord(doc, view, &zpropdefaults::ltlabel, out);
}
void isetlinetypelabeldef(zdoc_tag* doc, zview_tag* view, const zltlabeldefaults* in) {
  setrecord(doc, view, &zpropdefaults::ltlabel, in);
}
void igetmatedef(zdoc_tag* doc, zview_tag* view, zmatelabelprops* out) {
  getrecord(doc, view, &zpropdefaults::matelabel, out);
}
void isetmatedef(zdoc_tag* doc, zview_tag* view, const zmatelabelprops* in) {
  setrecord(doc, view, &zpropdefaults::matelabel, in);
}
void igetprintareadef(zdoc_tag* doc, zview_tag* view, zprintareaprops* out) {
  getrecord(doc, view, &zpropdefaults::printarea, out);
}
void isetprintareadef(zdoc_tag* doc, zview_tag* view, const zprintareaprops* in) {
  setrecord(doc, view, &zpropdefaults::printarea, in);
}
void igetdynamicartdef(zdoc_tag* doc, zview_tag* view, zdynamicartprops* out) {
  getrecord(doc, view, &zpropdefaults::dynamicart, out);
}
void isetdynamicartdef(zdoc_tag* doc, zview_tag* view, const zdynamicartprops* in) {
  setrecord(doc, view, &zpropdefaults::dynamicart, in);
}

// Save and restore bodies work on the current document.
#define QB_PROPDEF_VARS(family, type)                                                  \
  void isave##family(zdoc_tag* doc, zview_tag* view, const type* rec) {                \
    frbracket(doc, view, [&] { isave##family##_impl(getcurdoc(), rec); });              \
  }                                                                                     \
  int irestore##family(zdoc_tag* doc, zview_tag* view, type* rec) {                    \
    return frbracket(doc, view, [&] { return irestore##family##_impl(getcurdoc(), rec); }); \
  }
// This line defines isavearrowpropdefaults and irestorearrowpropdefaults, each calling its _impl
// counterpart. Only the caller's record is passed, so restored values become the document's
// defaults once the caller hands them to the matching setter. A new family needs both _impl
// functions and two declarations in the header. The detail record has a getter and setter but no
// pair here.
QB_PROPDEF_VARS(arrowpropdefaults, zarrowprops)
QB_PROPDEF_VARS(dimpropdefaults, zdimprops)
QB_PROPDEF_VARS(textpropdefaults, ztextpropdefaults)
QB_PROPDEF_VARS(hatchpropdefaults, zhatchprops)
QB_PROPDEF_VARS(graphicspropdefaults, zgraphicsprops)
QB_PROPDEF_VARS(linetypelabeldef, zltlabeldefaults)
QB_PROPDEF_VARS(matedef, zmatelabelprops)
QB_PROPDEF_VARS(printareadef, zprintareaprops)
QB_PROPDEF_VARS(dynamicartdef, zdynamicartprops)
QB_PROPDEF_VARS(geompropdefaults, zgeomprops)
#undef QB_PROPDEF_VARS
