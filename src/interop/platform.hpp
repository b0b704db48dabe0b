// What several modules take from the platform: log, constants, properties, files and the clock.
//
// Each helper goes through the module-level name given beside it, which the module must import.
#pragma once

#include <string_view>

#include "interop/errors.hpp"
#include "interop/module.hpp"
#include "interop/value.hpp"

namespace tarvo {

namespace logger {
inline constexpr py::Global debug{"logger.debug"};
inline constexpr py::Global info{"logger.info"};
inline constexpr py::Global warning{"logger.warning"};
inline constexpr py::Global error{"logger.error"};
inline constexpr py::Global exception{"logger.exception"};

/// Binds `logger` to what `factory` makes of the module's name.
void create(const Value& factory = py::global("get_logger"));
}  // namespace logger

/// A member of `ZrConstants`.
Value constant(std::string_view name);

/// The current value of the property that `zrp` names `key`, from a fresh `PropertiesManager`.
Value property(std::string_view key);

/// The index of a member of `ZrUsertypeEnums`.
Value user_type_index(std::string_view member);

/// An environment variable's text, or None.
Value environment(const char* name);

/// One of the platform's fixed paths, below TARVO_ROOT when that is set.
Value rooted(const char* path);

/// The whole content of a text file.
Value read_text(const Value& path);

/// Moments are `datetime`s in UTC without a zone, as the tables hold them; spans are `timedelta`s.
namespace utc {
inline constexpr py::Global now{"datetime.utcnow"};
inline constexpr py::Global from_epoch{"datetime.utcfromtimestamp"};

Value seconds(const Value& count);
Value minutes(const Value& count);
Value hours(const Value& count);
}  // namespace utc

}  // namespace tarvo
