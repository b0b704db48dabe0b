/*
 * Decides whether an address names a listed host by stripping at most one known prefix and one
 * known ending, then comparing the rest whole with each trimmed entry.
 */
#include "handlers/tokenendpoint/allowed_hosts.hpp"

#include <algorithm>
#include <ranges>

namespace tarvo::handlers::token {
namespace {

std::string_view bare_host(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  if (address.starts_with(kScheme)) address.remove_prefix(kScheme.size());
  // Only one ending goes: h/molvaren gives h, but h/molvaren/ gives h/molvaren, which matches no
  // plain host entry.
  for (const std::string_view path : {"/molvaren", "/"}) {
    if (address.ends_with(path)) return address.substr(0, address.size() - path.size());
  }
  return address;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  // For all blanks the search gives npos, cut down here to the size; below, npos + 1 wraps to 0,
  // so the result is empty.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

/// ASCII only: Unicode's case rules would let look-alike letters match.
char lower_case(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

}  // namespace

bool is_allowed_host(std::string_view address, std::string_view allowed) {
  const std::string_view host = bare_host(address);
  // An empty host would equal the empty entry in a list such as a,,b.
  return !host.empty() && std::ranges::any_of(std::views::split(allowed, ','), [&](auto entry) {
    const std::string_view name = trimmed({entry.begin(), entry.end()});
    return std::ranges::equal(name, host, {}, lower_case, lower_case);
  });
}

}  // namespace tarvo::handlers::token
