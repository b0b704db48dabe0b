/*
 * Completes a single sign-on login: finds or creates the account, builds the user's details,
 * issues a token, publishes the login event and answers 200. A returning user whose account is
 * unavailable is answered inside the lookup, and the login then stops before a token exists.
 * Names, email and access rights go into the details of the reply, whereas the token itself gets
 * the uuid and the cookie.
 */
#include "handlers/tokenendpoint/sso_user.hpp"

#include <array>
#include <optional>

#include "handlers/exchange.hpp"
#include "handlers/tokenendpoint/services.hpp"
#include "handlers/tokenendpoint/session.hpp"

namespace tarvo::handlers::token {
namespace {

constexpr py::Global directory{"ZrUsers"};

// The two facts that later steps need about a user, whether just created or found.
struct Account {
  Value uuid;
  Value access_type;
};

/// A comma-separated setting that becomes a list in the user's details. `key` and `fallback` are
/// the names of constants.
struct Grant {
  const char* detail;
  const char* key;
  const char* fallback;
};

// This array and kLimitedAccess must keep the same length: the loop in user_details picks one with
// a conditional expression, which needs a single type for both.
constexpr std::array kFullAccess{
    Grant{.detail = "roles", .key = "FULL_ACCESS_ROLES", .fallback = "FULL_ACCESS_DEFAULT_ROLES"},
    Grant{.detail = "teams", .key = "FULL_ACCESS_TEAMS", .fallback = "FULL_ACCESS_DEFAULT_TEAMS"},
};
constexpr std::array kLimitedAccess{
    Grant{.detail = "roles",
          .key = "LIMITED_ACCESS_ROLES",
          .fallback = "LIMITED_ACCESS_DEFAULT_ROLES"},
    Grant{.detail = "teams",
          .key = "LIMITED_ACCESS_TEAMS",
          .fallback = "LIMITED_ACCESS_DEFAULT_TEAMS"},
};

// The access type is read once and goes both into the new record and into the result, so the two
// agree without a second lookup.
Account create_account(const Value& login_id) {
  const Value access_type = py::global("CONCURRENT_ACCESS_TYPE");
  const Value record = py::dict({
      {"credentials", py::dict({{"loginid", login_id}})},
      {"domain", ""},
      {"type", user_type_index("ZR_USERTYPE_SAML")},
      {"twofa", py::list()},
      {"tenant", "cloud"},
      {"status", 1},
      {"bind_name", py::none()},
      {"access_type", access_type},
  });
  return {.uuid = directory().call("create_user", record, py::none()), .access_type = access_type};
}

/// Nothing when a returning user was refused, and answered.
std::optional<Account> find_or_create_account(const Exchange& exchange, const Value& login_id) {
  // A first login skips the availability check, since the record has only just been created, with
  // status 1.
  if (!directory().call("user_exists", login_id)) return create_account(login_id);
  const Value uuid = directory().call("get_uuid_by_loginid", login_id);
  if (!admit_account(exchange, uuid)) return std::nullopt;
  return Account{.uuid = uuid,
                 .access_type = py::global("get_user_access_type_by_loginid")(login_id)};
}

/// First and last name: the first two pieces between single spaces.
std::array<Value, 2> split_name(const Value& full_name) {
  // A name without a space, a blank one or a missing one is kept whole as the first name, with an
  // empty last name.
  if (!full_name || full_name.call("isspace") || !full_name.contains(" ")) return {full_name, ""};
  // "Ada King Lovelace" gives "Ada" and "King", and the third piece is dropped. Two spaces in a
  // row make an empty second piece, so "Ada  Lovelace" gets an empty last name.
  const Value pieces = full_name.call("split", " ");
  return {pieces[0], pieces[1]};
}

Value user_details(const Account& account, const Value& is_admin, const Value& full_name,
                   const Value& email) {
  const auto [first_name, last_name] = split_name(full_name);
  Value details = py::dict({
      {"userId", account.uuid},
      {"overrideRbac", true},
      {"attributes", py::dict({{"firstName", first_name},
                               {"lastName", last_name},
                               {"email", email ? email : py::global("DEFAULT_SSO_EMAIL")},
                               {"accessType", account.access_type}})},
  });
  // Administrators take the full-access settings and everybody else the limited ones.
  for (const Grant& grant : is_admin ? kFullAccess : kLimitedAccess) {
    // The constants are looked up by name at each login: one holds the key within the portal
    // section, the other the value used when that key is not set.
    const Value names = setting(py::global("PORTAL_SECTION"), py::global(grant.key),
                                "default"_kw = py::global(grant.fallback));
    // "ops,dev" becomes ["ops", "dev"]; spaces around a comma stay in the names. An empty setting
    // leaves the detail out altogether, instead of giving a list with one empty name.
    if (names) details.set(grant.detail, names.call("split", ","));
  }
  return details;
}

}  // namespace

void create_sso_user(const Value& handler, const Value& login_id, const Value& is_admin,
                     const Value& post_params, const Value& full_name, const Value& email,
                     const Value& cookie, const Value& portals, const Value& logout_url,
                     const Value& source) {
  const Exchange exchange(handler);
  const std::optional<Account> account = find_or_create_account(exchange, login_id);
  if (!account) return;

  const Value details = user_details(*account, is_admin, full_name, email);
  // The claim is present even when the login brought no cookie.
  const Value token =
      tokenmint::issue(account->uuid, "custom_claims"_kw = py::dict({{"cookie", cookie}}));
  // Rendered before the event is published, so a reply that cannot be built does not leave a
  // success event behind.
  const Value text = reply::render(
      reply::token_status(constant("ZR_ACTIVE"), token, details, post_params, portals, logout_url));
  publish_event("user_id"_kw = account->uuid, "source"_kw = source, "event"_kw = kLoginSuccess,
                "message"_kw = "SSO Login Success for user [" + login_id + "]");
  exchange.answer(200, text);
}

}  // namespace tarvo::handlers::token
