// How both endpoints read a request, answer it, and turn an error into an answer.
#pragma once

#include <span>
#include <utility>

#include "interop/platform.hpp"

namespace tarvo::handlers {

// The audit trail
inline constexpr py::Global publish_event{"publisher.publish_event"};
inline constexpr const char* kAuditSourceHeader = "X-Forwarded-For";
inline constexpr const char* kLoginSuccess = "Login Success";
inline constexpr const char* kLoginFailed = "Login Failed";

/// The platform's response templates.
namespace reply {
inline constexpr py::Global success{"ResponseTemplate.RespSuccessWithToken"};
inline constexpr py::Global data{"ResponseTemplate.Response"};
inline constexpr py::Global incomplete{"ResponseTemplate.AuthRespIncomplete"};
inline constexpr py::Global token_status{"ResponseTemplate.TokenStatus"};
inline constexpr py::Global invalid_credentials{"ResponseTemplate.AuthRespInvalidCredentials"};
inline constexpr py::Global bad_request{"ResponseTemplate.Response400"};
inline constexpr py::Global unauthorized{"ResponseTemplate.Response401"};
inline constexpr py::Global error{"ResponseTemplate.ErrorResp"};

/// A template's (status, JSON text); for a token status, the text alone.
inline constexpr py::Global render{"ResponseBuilder.generate_response"};
}  // namespace reply

/// The constant `ZR_HTTP_CODE_<code>`.
Value http_status(int code);

/// One request and its answer, seen through the request handler that serves it.
class Exchange {
 public:
  explicit Exchange(Value handler) : handler_(std::move(handler)) {}

  const Value& handler() const { return handler_; }
  Value request() const { return handler_.attr("request"); }
  Value headers() const { return request().attr("headers"); }
  Value parse_body() const;

  /// Sends a template, which brings its own status.
  void answer(const Value& reply) const;
  /// Sends a status with a JSON text, or with nothing.
  void answer(int status, const Value& text = "") const;
  /// Whether any Exchange of this request has sent an answer.
  bool answered() const;

 private:
  void send(const Value& status_and_text) const;

  Value handler_;
};

/// One step of a failure ladder: errors of the class at the path `kind` get this reply.
struct Rung {
  const char* kind;
  Value (*reply)(const Value& error);
};

/// The reply of the first rung that takes `error`. A ladder ends with a rung for `Exception`.
Value reply_to(const Value& error, std::span<const Rung> ladder);

}  // namespace tarvo::handlers
