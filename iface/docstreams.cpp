#include "iface/docstreams.h"

#include "core/lang/engineutil.h"
#include "core/lang/message.h"
#include "core/ws/tempdocs.h"
#include "iface/frame.h"
#include "iface/runcommand.h"

#include <string>

const zfileiofns_tag* igetfileiofns() { return getfileiofns(); }

bool inewdocument(zdoc_tag* doc, const char* path) {
  // What CREATE runs, without a command text: a name of any length or with
  // quotes in it stays one file name.
  return frnested(doc, nullptr, [&] {
    clearmsg();
    const bool made = inewdocument_impl(doc, path);
    fetchmessagecode();
    return made;
  });
}
