#include "handlerworkers/tokenmint/verification.hpp"

#include "handlerworkers/tokenmint/keys.hpp"
#include "handlerworkers/tokenmint/token_table.hpp"
#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/platform.hpp"

namespace tarvo::tokenmint {
namespace {

constexpr int kDefaultSessionMinutes = 30;

bool is_acceptable(const Value& type, const Value& wanted_type) {
  if (wanted_type) return type == wanted_type;
  return type != token_type::restricted() && type != token_type::temporary();
}

bool is_dashboard_user(const Value& uuid) {
  const Value records = py::load("handlerworkers.userrecords", "ZrUserInfo")();
  const Value type = records.call("get_user_type", uuid);
  return type == user_type_index("ZR_DASHBOARD_USER");
}

/// How long a user's session may last, counted from its first token.
Value session_length(const Value& uuid) {
  const bool is_dashboard = is_dashboard_user(uuid);
  Value minutes = property("P_MAX_SESSION");
  if (is_dashboard) minutes = property("P_NO_IDLE_MAX_SESSION");
  return utc::minutes(minutes ? minutes : kDefaultSessionMinutes);
}

/// The custom claims that survive a refresh.
Value carried_over(const Value& claims) {
  return claims.contains("cookie") ? py::dict({{"cookie", claims["cookie"]}}) : py::none();
}

/// Whether a token that verified has since expired and lost its row, and with it any revocation.
bool was_purged(const Value& claims) {
  const bool has_expired = claims.contains("exp") && claims["exp"] < epoch_seconds(utc::now());
  return has_expired && !token_table::has_row_of(claims);
}

Value end_session(const Value& claims) {
  own::revoke("jti"_kw = claims["jti"]);
  return py::none();
}

}  // namespace

Value verify_token(const Value& token, const Value& wanted_type) {
  Value claims = keys::decode(token);
  if (!is_acceptable(claims.get("type"), wanted_type)) {
    py::raise(py::global("JWTError")("Invalid token type"));
  }
  return claims;
}

Value refresh_token(const Value& token) {
  const Value claims = own::verify(token);
  if (own::is_revoked(claims)) return py::none();
  if (!own::is_refreshable(claims)) return end_session(claims);

  Value refreshed = own::issue("uuid"_kw = claims["uuid"], "jti"_kw = claims["jti"],
                               "iat"_kw = claims["iat"], "custom_claims"_kw = carried_over(claims));
  // A logout on another node may have come and gone before the new row was there.
  if (own::is_revoked(claims) || was_purged(claims)) return end_session(claims);
  return refreshed;
}

bool is_token_refreshable(const Value& claims) {
  const Value type = claims.get("type");
  if (type != token_type::access() && type != token_type::single_sign_on()) return false;
  const Value began = utc::from_epoch(claims["iat"]);
  const Value now = utc::now();
  return began + session_length(claims["uuid"]) > now;
}

bool is_token_revoked(const Value& claims) { return token_table::has_revoked_row(claims["jti"]); }

void invalidate_jti(const Value& token, const Value& jti, const Value& uuid) {
  if (token) {
    token_table::revoke_id(own::verify(token).get(constant("ZR_JTI")));
  } else if (jti) {
    token_table::revoke_id(jti);
  } else if (uuid) {
    token_table::revoke_user(uuid);
  }
}

}  // namespace tarvo::tokenmint
