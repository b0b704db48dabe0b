// The report: ten checks in a fixed order.
#pragma once

#include "interop/value.hpp"

namespace tarvo::selfwatch {

/// Each check's notice followed by "<br>"; empty when all is well or notifications are off.
Value perform_self_node_monitoring(const Value& snapshot);

}  // namespace tarvo::selfwatch
