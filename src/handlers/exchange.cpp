/*
 * Reads a request, sends its answer and picks the reply for an error. Both answer forms end in
 * send, which marks the request as answered. The mark lives there and not in the Exchange, so a
 * second Exchange over the same handler sees it.
 */
#include "handlers/exchange.hpp"

#include <string>

namespace tarvo::handlers {

constexpr const char* kAnsweredMark = "_tarvo_answered";

Value http_status(int code) { return constant("ZR_HTTP_CODE_" + std::to_string(code)); }

Value Exchange::parse_body() const { return py::global("ZrParser.parse")(request()); }

void Exchange::answer(const Value& reply) const { send(reply::render(reply)); }

void Exchange::answer(int status, const Value& text) const {
  send(py::tuple({http_status(status), text}));
}

void Exchange::send(const Value& status_and_text) const {
  py::global("ResponseSender.sendresponse")(status_and_text, "child"_kw = handler_);
  // Only now: if a failed send counted, the ladder would stay silent and the client would see 200.
  request().set_attr(kAnsweredMark, true);
}

bool Exchange::answered() const {
  return py::global("getattr")(request(), kAnsweredMark, false).is(true);
}

Value reply_to(const Value& error, std::span<const Rung> ladder) {
  // Subclasses match too, so a narrow class must stand before its base.
  for (const Rung& rung : ladder) {
    if (error.is_instance(py::global(rung.kind))) return rung.reply(error);
  }
  py::raise(error);
}

}  // namespace tarvo::handlers
