#include "utilities/util/platform_commands.hpp"

#include <string>
#include <string_view>

#include "interop/platform.hpp"

namespace tarvo::util {
namespace {

constexpr int kStateUpdaterSeconds = 60;

/// `text` as the inside of a JSON string.
std::string json_escaped(std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string escaped;
  for (const char character : text) {
    if (const auto code = static_cast<unsigned char>(character); code < 0x20) {
      escaped += {'\\', 'u', '0', '0', kHexDigits[code / 16], kHexDigits[code % 16]};
      continue;
    }
    if (character == '\\' || character == '"') escaped += '\\';
    escaped += character;
  }
  return escaped;
}

/// `text` as one double-quoted shell word.
std::string shell_word(std::string_view text) {
  constexpr std::string_view kSpecial = R"(\"$`)";
  std::string word = "\"";
  for (const char character : text) {
    if (kSpecial.find(character) != std::string_view::npos) word += '\\';
    word += character;
  }
  return word + '"';
}

void run_state_updater(const Value& state) {
  const Value command =
      py::list({"python3", py::global("STATE_UPDATER_PATH"), "--app-name", "provisioning",
                "--state-file", py::global("MOL_STATE_FILE"), "--payload", state});
  py::global("check_output")(command, "timeout"_kw = kStateUpdaterSeconds);
}

}  // namespace

bool is_mol_running_as_oxa() {
  return py::try_except(
      [] {
        py::load("mol.extn.client", "ExtensionClient").call("get_extension", py::global("logger"));
        return true;
      },
      [](const Value&) { return false; });
}

Value get_cluster_logout_cmd(const Value& token) {
  const std::string payload =
      R"({"headers": {"Authorization": "Bearer )" + json_escaped(token.utf8()) +
      R"("}, "method": "POST", "url": "https://localhost/api/3/logout", "verify_cert": false })";
  return "sudo /bin/hamanager add-command --handler-type api-call-handler --async --payload " +
         shell_word(payload) + " --nodeId ACTIVE_NODES ";
}

void notify_config_vm_failure_acknowledged() {
  const Value acknowledged = py::global("ZrConstants")().attr("ZR_VM_CONFIG_FAILURE_ACKNOWLEDGED");
  const Value state =
      py::global("json.dumps")(py::dict({{"provision", true}, {"state", acknowledged}}));
  py::try_except([&] { run_state_updater(state); },
                 [](const Value& error) {
                   logger::exception(error);
                   logger::debug("Failed to notify config vm failure acknowledgement");
                 });
}

}  // namespace tarvo::util
