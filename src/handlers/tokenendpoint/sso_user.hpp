// The last step of every single-sign-on login, once the portal or the appliance has vouched.
#pragma once

#include "interop/value.hpp"

namespace tarvo::handlers::token {

/// Creates the user on first login, and answers an access token with the user's details.
/// `post_params`, `portals` and `logout_url` only pass through to the answer.
void create_sso_user(const Value& handler, const Value& login_id, const Value& is_admin,
                     const Value& post_params, const Value& full_name, const Value& email,
                     const Value& cookie, const Value& portals, const Value& logout_url,
                     const Value& source);

}  // namespace tarvo::handlers::token
