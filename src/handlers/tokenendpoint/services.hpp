// The services that several roads of the token endpoint call.
#pragma once

#include "interop/module.hpp"

namespace tarvo::handlers::token {

namespace tokenmint {
inline constexpr py::Global issue{"tokenmint.generate_new_token"};
inline constexpr py::Global issue_reset{"tokenmint.generate_reset_token"};
inline constexpr py::Global issue_restricted{"tokenmint.generate_restricted_type_token"};
inline constexpr py::Global verify{"tokenmint.verify_token"};
inline constexpr py::Global is_revoked{"tokenmint.is_token_revoked"};
inline constexpr py::Global refresh{"tokenmint.refresh_token"};
inline constexpr py::Global unverified_claims{"get_unverified_claims"};
inline constexpr py::Global caller_behind{"get_user_from_token"};
}  // namespace tokenmint

/// Whether an account is neither inactive nor locked.
inline constexpr py::Global is_account_available{"accountstate.is_uuid_available"};

/// A value of the sectioned configuration.
inline constexpr py::Global setting{"config.get"};

}  // namespace tarvo::handlers::token
