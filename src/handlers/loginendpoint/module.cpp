// handlers.loginendpoint: POST on the login route.
#include "handlers/loginendpoint/password.hpp"
#include "handlers/loginendpoint/post.hpp"
#include "handlers/loginendpoint/second_factor.hpp"
#include "interop/platform.hpp"

using namespace tarvo;
using namespace tarvo::handlers::login;
using py::param;

// Binds the Python names that the handlers look up by path, such as ZrUserInfo in
// check_credentials. A name missing here may surface only when a request reaches its lookup.
TARVO_MODULE(loginendpoint) {
  // Imported as a module because the failure ladder names its error classes by the full path from
  // jose.
  py::import_module("jose.jwt");
  py::import_from("ldap3.core.exceptions",
                  {"LDAPBindError", "LDAPInvalidPortError", "LDAPPasswordIsMandatoryError"});
  py::import_from("tornado.web", {"RequestHandler", "gen"});
  py::import_from("zrparser.zrparser", {"ZrParser"});
  py::import_from("exceptions.zrexceptions", {"ZrException"});
  py::import_from("handlerworkers", {"accountstate"});
  py::import_from("handlerworkers.twofauser", {"ZrTWOFAUser"});
  py::import_from("handlerworkers", {"tokenmint"});
  py::import_from("handlerworkers.directory", {"ZrUsers"});
  py::import_from("log.zrlog", {"get_logger"});
  py::import_from("utilities.credcheck", {"AuthUtil"});
  py::import_all("utilities.zrconstants");
  py::import_from("utilities.responsebuilder", {"ResponseBuilder"});
  py::import_from("utilities.replywriter", {"ResponseSender"});
  py::import_from("utilities.replytemplates", {"ResponseTemplate"});
  py::import_from("handlerworkers.eventbus", {"publisher"});
  py::import_from("handlerworkers.directory", {"ZrUserInfo"});
  py::import_from("enums.zrusertypeenums", {"ZrUsertypeEnums"});
  py::import_from("utilities.util", {"notify_config_vm_failure_acknowledged"});
  logger::create();

  // log_in_with_password calls this through the module's global name, so name and argument order
  // must stay in step with it.
  py::def("_process_login", check_credentials, param("lp"), param("uuid"));

  const py::Class endpoint("AuthenticateHandler", py::global("RequestHandler"));
  // Both roads call this on the handler: the password road passes message by keyword, the code
  // road leaves it to its None default.
  endpoint.method("_process_twofa_request", continue_login, param("uuid"), param("token"),
                  param("message", py::none()));
  endpoint.coroutine("post", serve_post);
  endpoint.publish();
}
