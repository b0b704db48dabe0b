/*
 * Builds the claims of a user's token, signs them and stores the result. Each issue first purges
 * the token table, so the clean-up needs no schedule of its own here. The same moment serves for
 * the purge, the start and the expiry.
 */
#include "handlerworkers/tokenmint/issue.hpp"

#include "handlerworkers/tokenmint/keys.hpp"
#include "handlerworkers/tokenmint/token_table.hpp"
#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/platform.hpp"

namespace tarvo::tokenmint {
namespace {

constexpr int kTypeOfUnknownUser = 2;

Value user_type_of(const Value& uuid) {
  // Loaded late: the directory may itself import the token service.
  const Value directory = py::load("handlerworkers.directory", "ZrUsers")();
  // The directory takes a list, so one uuid goes in and the first record comes out. No record, or
  // one without a type, gives the default.
  const Value records = directory.call("get_user_info", py::list({uuid}));
  return records ? records[0].get("user_type", kTypeOfUnknownUser) : kTypeOfUnknownUser;
}

}  // namespace

Value generate_new_token(const Value& uuid, const Value& type, const Value& jti, const Value& iat,
                         const Value& custom_claims) {
  const Value now = utc::now();
  token_table::purge(now);

  // Counted from now even when `iat` is passed: with a lifetime of 3600 seconds, a refresh at
  // 12:00 lasts until 13:00, however old the session is.
  const Value expires = now + utc::seconds(property("P_TOKEN_LIFETIME"));
  const Value id = jti ? jti : new_token_id();
  const Value claims = py::dict({
      {"uuid", uuid},
      {"iss", constant("ZR_NUV")},
      {"exp", expires},
      {"nbf", now},
      {"iat", iat ? iat : now},
      {"type", type},
      {"jti", id},
      {"user_type", user_type_of(uuid)},
  });
  // Merged before signing, so the signed token and the stored claims agree.
  if (custom_claims) claims.call("update", custom_claims);

  // Signing must come before storing: it turns the moments in `claims` into epoch seconds, and the
  // store receives them in that form.
  Value token = keys::sign(claims);
  own::store(token, claims, type);
  return token;
}

Value generate_2fa_token(const Value& uuid) {
  return own::issue(uuid, "type"_kw = token_type::second_factor());
}

}  // namespace tarvo::tokenmint
