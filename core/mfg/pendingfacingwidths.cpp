// The facing-width analysis comes with the bridging of cut-out loops; until
// then it answers "NOTIMP" and no chain qualifies.
#include "core/lang/message.h"
#include "core/mfg/facingwidths.h"

int facingwidths(const zitem*, float*, float*, zitem**) {
  setmsg("NOTIMP");
  return 0;
}
