// Who is logged in. A session is live while it has an access token that is neither revoked nor
// expired.
#pragma once

#include "interop/value.hpp"

namespace tarvo::tokenmint {

/// How many known users have a live session; with `access_type`, only users of that type.
Value get_logged_in_user_count(const Value& access_type);

/// A query, not yet run, of (uuid, jti, token) for the live sessions of these users.
Value get_sessions_for_users(const Value& user_uuids);

Value is_user_logged_in(const Value& uuid);

/// The text of any token stored under this id, revoked and expired ones included, or None.
Value get_token_for_jti(const Value& jti);

/// (jti, token) of the user's newest unrevoked access token, expired or not; else (None, None).
Value get_logged_in_token_for_user(const Value& uuid);

}  // namespace tarvo::tokenmint
