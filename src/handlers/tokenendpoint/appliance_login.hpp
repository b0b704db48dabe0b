// Single sign-on from the session cookie of the appliance in which the platform is an extension.
#pragma once

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {

/// Gathers the request's values and passes them to the handler's `_handle_extension_login`.
void begin_appliance_login(const Exchange& exchange, const Value& body, const Value& cookie,
                           const Value& source);

/// Asks the appliance about the cookie, then logs its user in or answers the heartbeat.
void handle_extension_login(const Value& handler, const Value& cookie, const Value& token,
                            const Value& host, const Value& is_heartbeat, const Value& source);

}  // namespace tarvo::handlers::token
