// Key material: the client keystore, certificates, and the platform's encrypted values.
#pragma once

#include "interop/value.hpp"

namespace tarvo::util {

inline constexpr const char* kKeystorePasswordVariable = "TARVO_KEYSTORE_PASSWORD";

/// Imports a PEM certificate and key: (True, ""), or (False, the failing command's output).
///
/// The working files have fixed names, so calls must not overlap.
Value add_identity_to_keystore(const Value& identity_name, const Value& cert, const Value& key);

/// The public key of a PEM certificate, as PEM text.
Value get_public_key_from_cert(const Value& cert);

/// The plain text of a value that the platform's password tool encrypted.
Value decrypt_util(const Value& encrypted);

}  // namespace tarvo::util
