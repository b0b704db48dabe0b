#include "handlerworkers/tokenmint/keys.hpp"

#include "interop/errors.hpp"
#include "interop/module.hpp"

namespace tarvo::tokenmint::keys {
namespace {

/// The service key as the token library can use it without parsing and checking it each time,
/// which costs hundreds of verifications. A prepared key serves one algorithm only.
struct PreparedKeys {
  Value text;
  Value signing;
  Value rs256;
  Value rs512;
};

PreparedKeys prepare(const Value& text) {
  const Value construct = py::load("jose.jwk", "construct");
  return py::try_except(
      [&] {
        const Value signing = construct(text, "RS256");
        const Value rs256 = signing.call("public_key");
        const Value rs512 = construct(rs256.call("to_pem"), "RS512");
        return PreparedKeys{.text = text, .signing = signing, .rs256 = rs256, .rs512 = rs512};
      },
      // Given the text itself, the library reports an unusable key in its own way and time.
      [&](const Value&) {
        return PreparedKeys{.text = text, .signing = text, .rs256 = text, .rs512 = text};
      });
}

/// By value: another thread may prepare a rebound key while the caller still uses this one.
PreparedKeys service_key() {
  // Never destroyed: a destructor would run after the interpreter has gone.
  static auto* const cached = new PreparedKeys;
  const Value text = py::global("jwt_private_key");
  if (!text.is(cached->text)) *cached = prepare(text);
  return *cached;
}

/// Only picks the key. Whether the header is acceptable is for the decoder to say.
bool names_rs512(const Value& token) {
  return py::try_except(
      [&] { return py::global("jwt.get_unverified_header")(token).get("alg") == "RS512"; },
      [](const Value&) { return false; });
}

}  // namespace

Value sign(const Value& claims) { return sign(claims, service_key().signing); }

Value sign(const Value& claims, const Value& key) {
  return py::global("jwt.encode")("claims"_kw = claims, "key"_kw = key, "algorithm"_kw = "RS256");
}

Value decode(const Value& token) {
  const PreparedKeys key = service_key();
  return py::global("jwt.decode")(token, "key"_kw = names_rs512(token) ? key.rs512 : key.rs256,
                                  "algorithms"_kw = py::list({"RS512", "RS256"}));
}

}  // namespace tarvo::tokenmint::keys
