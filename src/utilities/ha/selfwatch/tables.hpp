// The report's HTML tables.
#pragma once

#include "interop/module.hpp"

namespace tarvo::selfwatch {

/// A table of one record or a list of them, headed by the first one's keys. No records, no table.
Value get_tabulate_string(const Value& dataset);

/// get_tabulate_string as the checks call it: by name, so that a host's rebinding holds.
inline constexpr py::Global table_of{"get_tabulate_string"};

// The processes that consume a resource; empty when the snapshot lists none.
Value get_cpu_consuming_processes(const Value& snapshot);
Value get_ram_consuming_processes(const Value& snapshot);
Value get_swap_consuming_processes(const Value& snapshot);

}  // namespace tarvo::selfwatch
