// What a client can do with a token that it holds.
#pragma once

#include "handlers/exchange.hpp"

namespace tarvo::handlers::token {

/// Answers whether a token that verifies is active or revoked.
void report_status(const Exchange& exchange, const Value& token);

/// Answers a new token for the same session.
void refresh(const Exchange& exchange, const Value& token);

/// Whether the user may get a token; if the account is inactive or locked, answers the refusal.
bool admit_account(const Exchange& exchange, const Value& uuid);

}  // namespace tarvo::handlers::token
