// One login request, and what both of its roads share.
#pragma once

#include "handlers/exchange.hpp"
#include "handlers/tokenmint.hpp"

namespace tarvo::handlers::login {

namespace account {
inline constexpr py::Global is_available{"accountstate.is_uuid_available"};
inline constexpr py::Global record_success{"accountstate.update_successful_login"};
inline constexpr py::Global record_failure{"accountstate.update_failed_login"};
inline constexpr py::Global must_change_password{"accountstate.reset_password_on_login"};
}  // namespace account

// The platform's workers, made afresh for each call.
inline constexpr py::Global directory{"ZrUsers"};
inline constexpr py::Global sequencer{"ZrTWOFAUser"};

struct Attempt {
  Exchange exchange;
  Value body;
  /// Where the request came from, for the audit trail.
  Value source;
};

Value credentials_of(const Attempt& attempt);

void publish(const Attempt& attempt, const Value& uuid, const char* event, const Value& message);

/// Logs and publishes a login refused before any secret was looked at. `who` is the keyword
/// argument that names the user in the event.
void record_refusal(const Attempt& attempt, const py::Argument& who, const Value& login_id,
                    const Value& reason);

/// The answer to an inactive or locked user, logged and published.
Value refuse_unavailable(const Attempt& attempt, const Value& uuid, const Value& login_id);

}  // namespace tarvo::handlers::login
