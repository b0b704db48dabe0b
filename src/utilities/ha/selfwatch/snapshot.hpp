// What every check does: find its data in the snapshot, and word a notice.
#pragma once

#include <optional>
#include <utility>

#include "interop/platform.hpp"

namespace tarvo::selfwatch {

inline constexpr py::Global ha_settings{"get_ha_settings"};

/// A constant of `hanames`: a section key, a setting key or a default.
inline Value ha_name(const char* name) { return py::global("hanames").attr(name); }

/// The message template of that name, filled.
template <class... Args>
Value notice(const char* message, Args&&... args) {
  return py::global(message).call("format", std::forward<Args>(args)...);
}

/// The entry under `key`. Absent data is only noted, at debug level; what is no mapping raises.
inline std::optional<Value> find_entry(const Value& mapping, const Value& key) {
  if (mapping.call("keys").contains(key)) return mapping[key];
  logger::debug(notice("mconsts_156", key));
  return std::nullopt;
}

inline std::optional<Value> find_section(const Value& snapshot, const char* section) {
  return find_entry(snapshot, ha_name(section));
}

inline std::optional<Value> find_record(const Value& snapshot, const char* section,
                                        const Value& key) {
  const std::optional<Value> records = find_section(snapshot, section);
  return records ? find_entry(*records, key) : std::nullopt;
}

}  // namespace tarvo::selfwatch
