// Single sign-on from a cloud-portal token.
#pragma once

#include "interop/value.hpp"

namespace tarvo::handlers::token {

/// Logs in the user that the portal names, or answers 401 with the portal's address.
void handle_portal_login(const Value& handler, const Value& portal_token, const Value& source);

}  // namespace tarvo::handlers::token
