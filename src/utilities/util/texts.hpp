// Identifiers, intervals written in words, and messages that name this node.
#pragma once

#include "interop/value.hpp"

namespace tarvo::util {

/// A random version-4 UUID object.
Value getuuid();

/// "2 hours 30 minutes" gives 9000. Hours, minutes and seconds are each optional, in that order.
Value interval_string_to_seconds(const Value& interval);

/// Replaces the node-name placeholder by " on node <name>" in a cluster, else by nothing.
Value update_node_name_in_msg(const Value& message);

}  // namespace tarvo::util
