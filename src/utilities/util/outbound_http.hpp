// HTTP that leaves the service. Server certificates are always verified.
#pragma once

#include "interop/value.hpp"

namespace tarvo::util {

/// Sends one request signed with this appliance's key pair, and returns the response as it comes.
///
/// With `files` it is a multipart upload and `payload` is ignored; otherwise `payload` is its JSON.
Value make_rest_query(const Value& url, const Value& method, const Value& payload,
                      const Value& headers, const Value& files);

/// Asks a host appliance about a session cookie: (True, session) or (False, error text).
Value is_valid_extn_container_cookie(const Value& cookie, const Value& host);

/// Turns the platform's proxy settings into the process's proxy variables.
void update_env_with_proxy_details(const Value& details);

}  // namespace tarvo::util
