#pragma once
#include "platform/errors.h"

#include <QString>

namespace kelvor::cad {

// Failures of the drawing calls. The numbers are those commands see in
// RunError::number(); a command's handler decides what the user sees.
namespace fail {
constexpr int NoMember = 438;                 // the entity kind lacks this property or method
constexpr int Failed = err::Automation;       // a drawing call refused (bad value, missing name ...)
constexpr int Erased = -2145386420;           // the entity was deleted
constexpr int LockedLayer = -2145386395;      // the entity is on a locked layer
constexpr int NotFound = -2145386476;         // no item of that name or index
constexpr int Duplicate = -2145386475;        // an item of that name exists already
constexpr int Cancelled = -2145320918;        // Esc or an empty pick on the command line
constexpr int NullInput = -2145320928;        // Enter where a value was wanted
constexpr int Keyword = -2145320929;          // a keyword answered a point or number question
} // namespace fail

// A bound of what the program holds reached (a handle past the last, more
// names than it keeps): the drawing call fails saying which, and a drawing
// being read is refused with that reason.
class DrawingLimit : public RunError {
public:
    explicit DrawingLimit(const QString& which)
        : RunError(err::Overflow, which)
    {
    }
};

// Fails a drawing call: raises RunError with the number.
[[noreturn]] void fault(int number, const QString& what);

} // namespace kelvor::cad
