// Files written with an owner and a mode. Failures are logged, not raised.
#pragma once

#include "interop/module.hpp"

namespace tarvo::util {

/// Creates the file's directory if need be. Only an unknown user or group raises (KeyError).
void write_to_file(const Value& data, const Value& path, const Value& user, const Value& group,
                   const Value& permissions, const Value& access_mode);

void delete_file(const Value& path);

/// Writes both keys for the web server's account; only it can read the private one.
void write_keys_to_path(const Value& public_key, const Value& public_key_path,
                        const Value& private_key, const Value& private_key_path);

/// Writes `data`, and raises on failure. A new file never has more than `permissions`.
void write_data(const Value& path, const Value& data, const Value& permissions,
                const Value& access_mode);

namespace os {
inline constexpr py::Global exists{"os.path.exists"};
inline constexpr py::Global chmod{"os.chmod"};
inline constexpr py::Global remove{"os.remove"};
}  // namespace os

}  // namespace tarvo::util
