/*
 * Fails a drawing call by throwing a RunError that carries the failure number and message.
 */
#include "cad/model/fault.h"

namespace kelvor::cad {

void fault(int number, const QString& what)
{
    throw RunError(number, what);
}

} // namespace kelvor::cad
