#include "iface/docstreams.h"

#include "core/lang/engineutil.h"
#include "core/lang/message.h"

void isetfileiofns(const zfileiofns_tag* table) { setfileiofns(table); }

const zfileiofns_tag* igetfileiofns() { return getfileiofns(); }
