// utilities.util: the service's general helpers.
#include "interop/platform.hpp"
#include "utilities/util/files.hpp"
#include "utilities/util/keystore.hpp"
#include "utilities/util/outbound_http.hpp"
#include "utilities/util/platform_commands.hpp"
#include "utilities/util/texts.hpp"

using namespace tarvo;
using namespace tarvo::util;
using py::param;
using py::positional_only;

// Binds the names that the helpers look up while they run, then publishes the helpers. Dotted
// lookups such as os.chown and pwd.getpwnam start from the modules bound here, so an import that
// seems unused in this function may still be needed.
TARVO_MODULE(util) {
  for (const char* module : {"subprocess", "pwd", "grp", "uuid", "json", "os"}) {
    py::import_module(module);
  }
  py::import_from("OpenSSL", {"crypto"});
  py::import_module("requests");
  py::import_all("utilities.zrconstants");
  // keystore.cpp runs its commands through check_output under this name and matches failures
  // against CalledProcessError, so all three have to be bound directly, not only as members of
  // subprocess.
  py::import_from("subprocess", {"check_output", "CalledProcessError", "STDOUT"});
  py::import_from("log.zrlog", {"get_logger"});
  py::import_from("utilities.ha.hanames", {"APPLIANCE_PUBLIC_KEY", "APPLIANCE_PRIVATE_KEY"});
  py::import_from("zrhmac.requests", {"HmacAuth"});
  py::import_from("mol.commonlibs.paths", {"get_path"});
  logger::create();

  // The paths are set after the star import, so they replace any constants of the same name that
  // it brings in. WorkingFiles reads the first three anew for each import of an identity.
  py::set_global("PKEY_PATH", rooted("/opt/tarvo-auth/certs/kbn_private_key.pem"));
  py::set_global("CERT_PATH", rooted("/opt/tarvo-auth/certs/kbn_cert.pem"));
  py::set_global("CLIENT_TMP_KEYSTORE_PATH",
                 rooted("/opt/tarvo-auth/certs/kbn_client_keystore_tmp.p12"));
  py::set_global("CLIENT_KEYSTORE_PATH", rooted("/opt/tarvo-auth/certs/kbn_client_keystore.p12"));
  // Read once, when the module loads; a later change of the variable goes unnoticed, whereas the
  // pass phrase is read on each decryption. An unset password does not stop the module from
  // loading: it raises when an identity is added.
  py::set_global("KEYSTORE_PWD", environment(kKeystorePasswordVariable));
  py::set_global("TRUSTSTORE_PWD", environment("TARVO_TRUSTSTORE_PASSWORD"));
  py::set_global("STATE_UPDATER_PATH", rooted("/opt/tarvo/scripts/state-updater.py"));
  py::set_global("MOL_STATE_FILE", rooted("/opt/tarvo-ui/mol-boot.json"));

  py::def("getuuid", getuuid);
  py::def("interval_string_to_seconds", interval_string_to_seconds, positional_only());
  py::def("update_node_name_in_msg", update_node_name_in_msg, positional_only());

  // These defaults exist only on the Python side. write_keys_to_path relies on them, so changing
  // the user, group or mode here changes how the keys are stored. The access mode "w" replaces a
  // file's content.
  py::def("write_to_file", write_to_file, param("data"), param("file_path"), param("user", "nginx"),
          param("group", "nginx"), param("permissions", 0644), param("access_mode", "w"));
  py::def("delete_file", delete_file, positional_only());
  py::def("write_keys_to_path", write_keys_to_path, param("public_key"), param("public_key_path"),
          param("private_key"), param("private_key_path"));

  py::def("add_identity_to_keystore", add_identity_to_keystore, param("identity_name"),
          param("cert"), param("key"));
  py::def("get_public_key_from_cert", get_public_key_from_cert, positional_only());
  py::def("decrypt_util", decrypt_util, positional_only());

  // Only url and method are required; the other arguments arrive as None when left out.
  py::def("make_rest_query", make_rest_query, param("url"), param("method"),
          param("payload", py::none()), param("headers", py::none()), param("files", py::none()));
  py::def("is_valid_extn_container_cookie", is_valid_extn_container_cookie, param("cookie"),
          param("extn_container_hostname"));
  py::def("update_env_with_proxy_details", update_env_with_proxy_details, positional_only());

  py::def("is_mol_running_as_oxa", is_mol_running_as_oxa);
  py::def("get_cluster_logout_cmd", get_cluster_logout_cmd, positional_only());
  py::def("notify_config_vm_failure_acknowledged", notify_config_vm_failure_acknowledged);
}
