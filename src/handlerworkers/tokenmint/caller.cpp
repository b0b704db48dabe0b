/*
 * Finds the uuid behind an Authorization value. The prefix selects the road: a bearer token is
 * verified and its uuid claim read, while an API-key proof is decoded and its public key looked up
 * in ZrAPIKeys. A separate function reads a token's claims without verifying it.
 */
#include "handlerworkers/tokenmint/caller.hpp"

#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/errors.hpp"

namespace tarvo::tokenmint {
namespace {

constexpr const char* kBearer = "Bearer ";
constexpr const char* kApiKey = "Zr ";

Value bearer_of(const Value& token) {
  // Only the token library's errors turn into None; other failures reach the caller.
  return py::try_except(
      py::global("jose.JOSEError"), [&] { return own::verify(token)["uuid"]; },
      [](const Value&) { return py::none(); });
}

/// Characters outside the base64 alphabet are skipped.
Value decode_base64_text(const Value& encoded) {
  const Value bytes = py::global("base64.b64decode")(encoded.call("encode", "ascii", "ignore"));
  return bytes.call("decode", "utf-8");
}

Value owner_of_api_key(const Value& proof) {
  // The decoded text must have exactly four pieces between semicolons, or the unpacking fails. The
  // third is the key to look up.
  const auto [algorithm, given_time, public_key, hashed_fingerprint] =
      py::unpack<4>(decode_base64_text(proof).call("split", ";"));
  const Value record = py::global("ZrAPIKeys")().call("verify_public_key", public_key);
  return record.is_none() ? py::none() : record[2];
}

}  // namespace

Value get_unverified_claims(const Value& token) {
  return py::global("jwt.get_unverified_claims")(token.call("strip"));
}

Value get_user_from_token(const Value& authorization) {
  if (!authorization) return py::none();
  // Prefixes include their space and are case-sensitive, so "bearer x" names nobody.
  if (authorization.call("startswith", kBearer)) {
    return bearer_of(authorization.call("replace", kBearer, "").call("strip"));
  }
  if (authorization.call("startswith", kApiKey)) {
    return owner_of_api_key(authorization.call("removeprefix", kApiKey));
  }
  return py::none();
}

}  // namespace tarvo::tokenmint
