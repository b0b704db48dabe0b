// Restricted tokens for platform services.
#pragma once

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {

/// (True, "", the expiry to use) or (False, why, None).
///
/// An expiry may lie up to a minute beyond the configured lifetime; a missing one gets that
/// lifetime.
Value validate_restricted_token_params(const Value& email, const Value& expiry,
                                       const Value& allowed_iris, const Value& invalidate_iri);

void issue_restricted_token(const Exchange& exchange, const Value& request);

}  // namespace tarvo::handlers::token
