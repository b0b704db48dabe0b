// The table `token`: one row for each stored token. A token and its refreshes share a `jti`.
#pragma once

#include <initializer_list>

#include "interop/value.hpp"

namespace tarvo::tokenmint::token_table {

/// Defines the record class `Token`.
void declare();

// These work in sessions of their own, and have committed when they return.

void store(const Value& token, const Value& claims, const Value& type);
/// Deletes the rows of tokens that no node accepts any more when it is `now` on this one.
void purge(const Value& now);
bool has_revoked_row(const Value& jti);
/// Whether the token with these claims is stored.
bool has_row_of(const Value& claims);
void revoke_id(const Value& jti);
void revoke_user(const Value& uuid);

// Queries, for the caller's session

/// A query of whole rows.
Value rows(const Value& session, std::initializer_list<Value> conditions);
/// The row of `query` that was issued last, or None.
Value newest(const Value& query);

Value column(const char* name);

// Conditions

Value has_id(const Value& jti);
Value has_user(const Value& uuid);
Value has_type(const Value& type);
Value is_available();
Value is_unexpired();

}  // namespace tarvo::tokenmint::token_table
