// handlers.tokenendpoint: POST, PUT and DELETE on the token route.
#include "handlers/tokenendpoint/appliance_login.hpp"
#include "handlers/tokenendpoint/portal_login.hpp"
#include "handlers/tokenendpoint/restricted.hpp"
#include "handlers/tokenendpoint/sso_user.hpp"
#include "handlers/tokenendpoint/verbs.hpp"
#include "interop/platform.hpp"

using namespace tarvo;
using namespace tarvo::handlers::token;
using py::none;
using py::param;

// Binds the Python names that the token handlers look up by path, then builds the endpoint class
// on top of them. Order counts: RequestHandler and the extension test must be bound before the
// lines that use them.
TARVO_MODULE(tokenendpoint) {
  py::import_module("jose.jwt");
  // Imported whole, since the identification key is encoded through the path base64.b64encode.
  py::import_module("base64");
  py::import_from("datetime", {"datetime", "timedelta"});
  py::import_from("tornado.web", {"gen"});
  py::import_from("handlerworkers", {"tokenmint"});
  py::import_from("nuvhmac", {"hmacauthorizer"});
  py::import_from("zrparser.zrparser", {"ZrParser"});
  py::import_from("tornado.web", {"RequestHandler"});
  py::import_from("handlerworkers.tokenmint", {"get_unverified_claims", "get_user_from_token"});
  // logout.cpp calls logout_user_sessions by this name.
  py::import_from("handlerworkers.directory",
                  {"ZrUsers", "get_user_access_type_by_loginid", "logout_user_sessions"});
  py::import_from("utilities.replywriter", {"ResponseSender"});
  py::import_from("utilities.replytemplates", {"ResponseTemplate"});
  py::import_from("utilities.responsebuilder", {"ResponseBuilder"});
  py::import_from("handlerworkers", {"accountstate"});
  py::import_from("utilities.propstore", {"PropertiesManager"});
  py::set_global("zrp", py::load("utilities", "zrpropconstants"));
  py::import_from("log.zrlog", {"get_logger"});
  py::import_from("enums.zrusertypeenums", {"ZrUsertypeEnums"});
  py::import_from("handlerworkers.userrecords", {"ZrUserInfo"});
  py::import_from("utilities.sectionconf", {"config"});
  py::import_all("utilities.zrconstants");
  py::import_from("utilities.util", {"is_valid_extn_container_cookie", "is_mol_running_as_oxa"});
  // Calls the function just imported and keeps the result, so the mode is fixed when the module
  // loads.
  py::set_global("is_mol_running_as_extension", py::global("is_mol_running_as_oxa")());
  py::import_from("handlerworkers.confsource", {"get_config"});
  py::import_from("utilities.zrconstants", {"ZrConstants"});
  py::import_from("handlerworkers.eventbus", {"publisher"});
  py::import_from("mol.portal_client", {"PortalClient"});
  logger::create();

  // The invalid top-level domain is reserved and never resolves, so mail to this default cannot
  // reach anyone.
  py::set_global("DEFAULT_SSO_EMAIL", "sso-user@tarvo.invalid");
  py::def("validate_restricted_token_params", validate_restricted_token_params, param("email"),
          param("expiry"), param("allowed_iris"), param("invalidate_iri"));

  const py::Class endpoint("TokenEndpoint", py::global("RequestHandler"));
  endpoint.coroutine("post", serve_post);
  // The appliance login passes the first two by position and the others it knows by keyword, so
  // these names are part of the call; post_params, portals and logout_url fall back to None there.
  endpoint.method("_create_sso_user", create_sso_user, param("login_id"), param("is_admin_user"),
                  param("post_params", none()), param("user_full_name", ""),
                  param("user_email", ""), param("cookie", none()), param("portals", none()),
                  param("logout_url", none()), param("source", none()));
  // begin_appliance_login passes all five by position, so a new order here must be made there too.
  endpoint.method("_handle_extension_login", handle_extension_login, param("cookie"),
                  param("token"), param("extn_container_hostname"), param("is_heartbeat"),
                  param("source"));
  endpoint.method("_handle_portal_login", handle_portal_login, param("portal_token"),
                  param("source"));
  endpoint.coroutine("put", serve_put);
  endpoint.coroutine("delete", serve_delete, param("jti"));
  // Comes last, when the class has all its methods.
  endpoint.publish();
}
