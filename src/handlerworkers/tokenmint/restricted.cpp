#include "handlerworkers/tokenmint/restricted.hpp"

#include <optional>

#include "handlerworkers/tokenmint/keys.hpp"
#include "handlerworkers/tokenmint/vocabulary.hpp"
#include "interop/platform.hpp"

namespace tarvo::tokenmint {
namespace {

constexpr int kTemporarySeconds = 300;
constexpr const char* kAgentsFolder = "/opt/tarvo-routing-agent/postman/configs/agents/";

struct AgentKeys {
  Value private_key;
  Value public_key;
};

/// The id comes from a request, and must not lead out of the agents' folder.
bool is_folder_name(const Value& name) {
  return !name.contains("/") && name != "." && name != "..";
}

std::optional<AgentKeys> read_agent_keys(const Value& agent) {
  if (!is_folder_name(agent)) return std::nullopt;
  const Value folder = rooted(kAgentsFolder) + agent;
  const Value private_key_path = folder + "/APPLIANCE_PRIVATE_KEY";
  if (!py::load("os.path", "exists")(private_key_path)) return std::nullopt;
  return AgentKeys{.private_key = read_text(private_key_path),
                   .public_key = read_text(folder + "/APPLIANCE_PUBLIC_KEY")};
}

Value common_claims(const Value& type, const Value& issued, const Value& expires) {
  return py::dict({
      {"iss", constant("ZR_NUV")},
      {"exp", expires},
      {"nbf", issued},
      {"iat", issued},
      {"type", type},
      {"jti", new_token_id()},
  });
}

}  // namespace

Value generate_restricted_type_token(const Value& request) {
  const Value agent_id = request.get("agent_id");
  const Value now = epoch_seconds(utc::now());
  const Value claims = common_claims(token_type::restricted(), now, request.get("expiry"));
  for (const char* name : {"email", "allowed_iris", "invalidate_iri"}) {
    claims.set(name, request.get(name));
  }
  if (!agent_id) return keys::sign(claims);

  const Value agent = py::to_text(agent_id);
  const std::optional<AgentKeys> agent_keys = read_agent_keys(agent);
  if (!agent_keys) {
    logger::warning("Appliance key not found for agent " + agent);
    return keys::sign(claims);
  }
  claims.set("id", request.get("id"));
  claims.set("pub_key", agent_keys->public_key);
  return keys::sign(claims, agent_keys->private_key);
}

Value generate_temporary_token(const Value& allowed_uri) {
  const Value now = epoch_seconds(utc::now());
  const Value claims = common_claims(token_type::temporary(), now, now + kTemporarySeconds);
  claims.set("allowed_uri", allowed_uri);
  return keys::sign(claims);
}

}  // namespace tarvo::tokenmint
