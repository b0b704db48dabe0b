/*
 * Checks a request for a restricted token and has the token service issue it. The validator
 * returns a triple of verdict, message and expiry, so that the issuing step can answer 400 with
 * the message or go on with the expiry that was settled. Times are epoch seconds, while the
 * configured lifetime is in minutes.
 */
#include "handlers/tokenendpoint/restricted.hpp"

#include "handlers/tokenendpoint/services.hpp"

namespace tarvo::handlers::token {
namespace {

// Slack for callers that computed the expiry themselves, a little before or after this clock
// reading.
constexpr int kGraceMinutes = 1;
constexpr int kSecondsPerMinute = 60;

/// In minutes; 0 when neither source has a value.
Value configured_lifetime() {
  // The sectioned configuration is asked first. An empty or zero value there falls through to
  // get_config, and the first value that counts as true wins.
  for (const py::Global& source : {setting, py::Global{"get_config"}}) {
    if (const Value minutes = source("TOKEN", "restricted_token_lifetime")) {
      return py::to_int(minutes);
    }
  }
  return 0;
}

Value epoch_now() { return (utc::now() - utc::from_epoch(0)).call("total_seconds"); }

Value refusal(const char* message) { return py::tuple({false, message, py::none()}); }

Value logged_refusal(const char* message) {
  logger::error(message);
  return refusal(message);
}

}  // namespace

Value validate_restricted_token_params(const Value& email, const Value& expiry,
                                       const Value& allowed_iris, const Value& invalidate_iri) {
  if (!email || !allowed_iris || !invalidate_iri) {
    return refusal("email, expiry, allowed_iris and invalidate_url are mandatory parameters");
  }
  const Value lifetime = configured_lifetime();
  // A lifetime of 0 stands for "not set", so no token can be issued until one is configured.
  if (!lifetime) return logged_refusal("Restricted token lifetime not set");

  const Value now = epoch_now();
  // The default gets no grace minute: with a lifetime of 60 and now at 1000000, it is 1003600.
  if (!expiry) return py::tuple({true, "", now + (lifetime * kSecondsPerMinute)});
  // With the same numbers the limit is 1000000 + 61 * 60 = 1003660. An expiry of exactly 1003660
  // still passes, and 1003661 is refused.
  if (expiry > now + ((lifetime + kGraceMinutes) * kSecondsPerMinute)) {
    return logged_refusal(
        "Escalation interval defined is higher than the permitted max token lifetime.");
  }
  return py::tuple({true, "", expiry});
}

void issue_restricted_token(const Exchange& exchange, const Value& request) {
  // The order must match the validator's parameters, because apply spreads the list over them by
  // position. Missing fields arrive as None.
  const Value fields = py::list({request.get("email"), request.get("expiry"),
                                 request.get("allowed_iris"), request.get("invalidate_iri")});
  const auto [is_valid, message, expiry] =
      py::unpack<3>(py::global("validate_restricted_token_params").apply(fields, py::dict()));
  if (!is_valid) return exchange.answer(reply::bad_request(message));

  // Written back before issuing, so that the token service sees the default when the request named
  // no expiry.
  request.set("expiry", expiry);
  exchange.answer(reply::data(py::dict({{"token", tokenmint::issue_restricted(request)}})));
}

}  // namespace tarvo::handlers::token
