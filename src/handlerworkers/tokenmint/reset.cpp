#include "handlerworkers/tokenmint/reset.hpp"

#include <optional>

#include "handlerworkers/tokenmint/token_table.hpp"
#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/orm.hpp"
#include "interop/platform.hpp"

namespace tarvo::tokenmint {
namespace {

using namespace token_table;

struct Policy {
  Value limit = property("P_MAX_RESET_ATTEMPTS");
  Value lock_hours = property("P_RESET_LOCKTIME");
};

/// A token's place in its series; the default starts a new one.
struct Place {
  Value count = 1;
  Value locked_until;
};

Value lock_end(const Value& start, const Policy& policy) {
  return epoch_seconds(start + utc::hours(policy.lock_hours));
}

/// When the lock of a series that has reached the limit ends.
Value lock_carried_by(const Value& claims, const Policy& policy) {
  // A token can meet the limit without a lock: the limit is 1, or it was lowered since.
  const Value carried = claims.get("locked_until");
  return carried.is_none() ? lock_end(utc::from_epoch(claims["iat"]), policy) : carried;
}

/// The place after the token with these claims; nothing while its lock runs.
std::optional<Place> place_after(const Value& claims, const Policy& policy) {
  // The token of a forced password change has no count.
  const Value count = claims.get("count", 0);
  if (count == policy.limit) {
    if (lock_carried_by(claims, policy) > epoch_seconds(utc::now())) return std::nullopt;
    return Place{};
  }
  const Value next = count + 1;
  return Place{.count = next,
               .locked_until = next == policy.limit ? lock_end(utc::now(), policy) : py::none()};
}

std::optional<Value> previous_claims(const Value& session, const Value& uuid) {
  const Value row = newest(rows(
      session, {has_user(uuid), is_available(), has_type(token_type::reset()), is_unexpired()}));
  if (row.is_none()) return std::nullopt;
  return own::verify(row.attr("token"));
}

Value issue_at(const Value& uuid, const Place& place) {
  const Value series = py::dict({{"count", place.count}, {"locked_until", place.locked_until}});
  return own::issue(uuid, "type"_kw = token_type::reset(), "custom_claims"_kw = series);
}

bool has_available_row(const Value& session, const Value& jti) {
  return !rows(session, {has_id(jti), is_available()}).call("first").is_none();
}

}  // namespace

Value generate_reset_token(const Value& uuid) {
  return orm::in_session([&](const Value& session) {
    const Policy policy;
    const std::optional<Value> previous = previous_claims(session, uuid);
    if (!previous) return issue_at(uuid, Place{});

    const std::optional<Place> place = place_after(*previous, policy);
    if (!place) {
      logger::warning("Password reset is blocked for uuid: " + (*previous)["uuid"]);
      return py::none();
    }
    own::revoke("jti"_kw = (*previous)["jti"]);
    return issue_at(uuid, *place);
  });
}

Value validate_reset_token(const Value& token) {
  const Value claims = own::verify(token);
  return orm::in_session([&](const Value& session) {
    return claims.get(constant("ZR_TOKEN_TYPE")) == token_type::reset() &&
           has_available_row(session, claims[constant("ZR_JTI")]);
  });
}

void invalidate_reset_token(const Value& token) { revoke_id(own::verify(token)["jti"]); }

}  // namespace tarvo::tokenmint
