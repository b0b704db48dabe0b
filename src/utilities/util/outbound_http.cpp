#include "utilities/util/outbound_http.hpp"

#include <string>
#include <string_view>

#include "interop/platform.hpp"

namespace tarvo::util {
namespace {

constexpr int kSessionCheckSeconds = 20;

constexpr py::Global send_request{"requests.request"};

Value appliance_public_key() { return py::global("APPLIANCE_PUBLIC_KEY"); }

Value signer(const Value& url, const Value& method, const Value& content) {
  return py::global("HmacAuth")(url, method, appliance_public_key(),
                                py::global("APPLIANCE_PRIVATE_KEY"), content);
}

/// Adds no header: the client must label the body itself, with its multipart boundary.
Value upload(const Value& url, const Value& method, const Value& files, const Value& headers) {
  const Value content = appliance_public_key().call("encode", "utf-8");
  return send_request(method, url, "auth"_kw = signer(url, method, content), "files"_kw = files,
                      "verify"_kw = true, "headers"_kw = headers);
}

Value send_json(const Value& url, const Value& method, const Value& payload, const Value& headers) {
  const Value content = payload ? py::global("json.dumps")(payload) : appliance_public_key();
  return send_request(
      method, url, "auth"_kw = signer(url, method, content), "json"_kw = payload,
      "verify"_kw = true,
      "headers"_kw = headers ? headers : py::dict({{"Content-Type", "application/json"}}));
}

/// The session service of an appliance named with or without scheme and platform path.
std::string session_url(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  constexpr std::string_view kPlatformPath = "/molvaren";
  if (address.starts_with(kScheme)) address.remove_prefix(kScheme.size());
  if (address.ends_with('/')) address.remove_suffix(1);
  if (address.ends_with(kPlatformPath)) address.remove_suffix(kPlatformPath.size());
  return std::string(kScheme).append(address).append("/cgi-bin/module/flatui_proxy");
}

/// Follows no redirect: only the host that was named, and verified, may vouch for a cookie.
Value ask_for_session(const Value& url, const Value& cookie) {
  return py::global("requests.post")(
      url, "headers"_kw = py::dict({{"Cookie", cookie}, {"Content-type", "application/json"}}),
      "json"_kw = py::dict({{"url", "/gui/sys/session"}, {"method", "get"}}), "verify"_kw = true,
      "timeout"_kw = kSessionCheckSeconds, "allow_redirects"_kw = false);
}

Value describe_failure(const Value& error) {
  if (!error.is_instance(py::global("ValueError"))) return py::to_text(error);
  // Its own text quotes the bad input, which may be the cookie or hold a proxy's password.
  return "The cookie, the appliance's address or the proxy setting is malformed: " +
         error.attr("__class__").attr("__name__");
}

void set_variable(const char* name, const Value& text) { py::global("os.environ").set(name, text); }

Value proxy_url(const Value& entry) {
  return entry.get("is_enabled") ? entry.get("value") : Value("");
}

}  // namespace

Value make_rest_query(const Value& url, const Value& method, const Value& payload,
                      const Value& headers, const Value& files) {
  return files ? upload(url, method, files, headers) : send_json(url, method, payload, headers);
}

Value is_valid_extn_container_cookie(const Value& cookie, const Value& host) {
  logger::debug("Validating Extension container cookie");
  const Value url = session_url(host.utf8());

  Value response;
  Value failure;
  py::try_except([&] { response = ask_for_session(url, cookie); },
                 [&](const Value& error) { failure = describe_failure(error); });
  if (!failure.is_none()) {
    logger::error(failure);
    return py::tuple({false, failure});
  }

  const Value status = response.attr("status_code");
  if (status >= 200 && status <= 299) return py::tuple({true, response.call("json")});
  logger::error("Cookie validation failed with status code " + py::to_text(status));
  return py::tuple({false, ""});
}

void update_env_with_proxy_details(const Value& details) {
  if (!details) {
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy"}) set_variable(name, "");
    return;
  }
  const Value proxies = details.get("proxies");
  const Value http = proxies.get("HTTP_PROXY");
  const Value https = proxies.get("HTTPS_PROXY");
  if (const Value bypassed = details.get("noProxy")) {
    set_variable("no_proxy", Value(",").call("join", bypassed));
  }
  set_variable("http_proxy", proxy_url(http));
  set_variable("https_proxy", proxy_url(https));
}

}  // namespace tarvo::util
