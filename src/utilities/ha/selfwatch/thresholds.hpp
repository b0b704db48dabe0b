// The checks that hold a reading against a threshold of the HA settings.
//
// Each gives its notice, or None when the reading is within bounds or absent.
#pragma once

#include "interop/value.hpp"

namespace tarvo::selfwatch {

// These report a reading at or over the threshold.

Value monitor_disk(const Value& snapshot);
Value monitor_memory(const Value& snapshot);
Value monitor_swap_memory(const Value& snapshot);
/// Only when the 15-minute load per core has reached the threshold as well.
Value monitor_cpu(const Value& snapshot);
/// Only on the primary node.
Value monitor_workflow(const Value& snapshot);

/// Reports a write-ahead log that is strictly over the threshold.
Value monitor_wal(const Value& snapshot);

}  // namespace tarvo::selfwatch
