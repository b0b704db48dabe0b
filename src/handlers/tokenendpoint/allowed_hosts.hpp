// Which host appliances the service may ask about a cookie.
#pragma once

#include <string_view>

namespace tarvo::handlers::token {

/// Whether `address` is one of the comma-separated `host` or `host:port` entries of `allowed`,
/// case aside, with at most "https://" before it and "/molvaren" or "/" after it.
///
/// The address is compared whole and never parsed, so no URL parser can read another host into it.
bool is_allowed_host(std::string_view address, std::string_view allowed);

}  // namespace tarvo::handlers::token
