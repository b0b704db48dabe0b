// The platform around the service: extension mode, the cluster manager and the state updater.
#pragma once

#include "interop/value.hpp"

namespace tarvo::util {

/// Whether the service runs as an extension inside a host appliance.
bool is_mol_running_as_oxa();

/// The shell command, not run here, that replays a logout on every active node.
Value get_cluster_logout_cmd(const Value& token);

/// Records in the boot state that a configuration failure was seen. A failed run is only logged.
void notify_config_vm_failure_acknowledged();

}  // namespace tarvo::util
