// The services that several roads of the token endpoint call.
#pragma once

#include "handlers/tokenmint.hpp"
#include "interop/module.hpp"

namespace tarvo::handlers::token {

/// Whether an account is neither inactive nor locked.
inline constexpr py::Global is_account_available{"accountstate.is_uuid_available"};

/// A value of the sectioned configuration.
inline constexpr py::Global setting{"config.get"};

}  // namespace tarvo::handlers::token
