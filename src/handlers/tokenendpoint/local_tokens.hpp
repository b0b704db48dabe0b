// Report and password-reset tokens, which only a process on this node can get.
#pragma once

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {

/// The caller must connect from the loopback address and show the node's identification key.
void issue_local_token(const Exchange& exchange, const Value& body);

}  // namespace tarvo::handlers::token
