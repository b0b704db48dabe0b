// handlerworkers.tokenmint: the token authority.
#include "handlerworkers/tokenmint/caller.hpp"
#include "handlerworkers/tokenmint/issue.hpp"
#include "handlerworkers/tokenmint/reset.hpp"
#include "handlerworkers/tokenmint/restricted.hpp"
#include "handlerworkers/tokenmint/sessions.hpp"
#include "handlerworkers/tokenmint/token_table.hpp"
#include "handlerworkers/tokenmint/verification.hpp"
#include "interop/platform.hpp"

using namespace tarvo;
using namespace tarvo::tokenmint;
using py::none;
using py::param;
using py::positional_only;

// Assembles the Python module in three stages: imports that fill its globals, then the service
// keys and the token table, then the functions it exports. The C++ code looks names up in those
// globals while it runs, so an import that seems unused here may serve another source file. The
// order matters where a later stage reads what an earlier one has set.
TARVO_MODULE(tokenmint) {
  // Bound for lookups by dotted name, such as "base64.b64decode" when an API-key proof is decoded.
  py::import_module("base64");
  py::import_from("datetime", {"datetime", "timedelta"});
  py::import_module("jose");
  py::import_from("jose", {"jwt", "JWTError"});
  py::import_from("sqlalchemy", {"Column", "Integer", "String", "Table", "MetaData", "DateTime",
                                 "ForeignKey", "BOOLEAN", "Enum", "desc"});
  py::import_from("sqlalchemy.ext.declarative", {"declarative_base"});
  py::import_from("handlerworkers.keyring", {"ZrAPIKeys"});
  py::import_from("utilities.zrsessionmanager", {"ZrSessionManager"});
  py::import_from("utilities.propstore", {"PropertiesManager"});
  py::import_all("utilities.zrconstants");
  py::set_global("zrp", py::load("utilities.zrpropconstants"));
  py::import_from("utilities.util", {"getuuid"});
  py::import_from("enums.zrusertypeenums", {"ZrUsertypeEnums"});
  py::import_from("calendar", {"timegm"});
  py::import_from("log.zrlog", {"get_logger"});
  logger::create();

  // Read once, at import, so a key file changed on disk has no effect until this global is bound
  // again. The signing code notices a new binding by object identity and prepares the key afresh.
  py::set_global("jwt_private_key", read_text(rooted("/opt/tarvo-auth/certs/jwtprivate.key")));
  py::set_global("jwt_public_key", read_text(rooted("/opt/tarvo-auth/certs/jwtpublic.key")));
  // Comes after the sqlalchemy imports above, which supply the names for describing a table.
  token_table::declare();

  // The defaults live here, since the C++ function has none. The type is read while the module
  // loads, so AUTH_TOKEN_TYPE must be bound by then. The empty dict is shared between calls, which
  // works because the function only reads it.
  py::def("generate_new_token", generate_new_token, param("uuid"),
          param("type", py::global("AUTH_TOKEN_TYPE")), param("jti", none()), param("iat", none()),
          param("custom_claims", py::dict()));
  py::def("persist_user_token", token_table::store, param("token"), param("claims"), param("type"));
  py::def("generate_2fa_token", generate_2fa_token, positional_only());

  // Parameter names are part of the contract: the token endpoint's refresh calls this with token
  // as a keyword, so renaming it would break that call.
  py::def("verify_token", verify_token, param("token"), param("token_type", none()));
  py::def("refresh_token", refresh_token, positional_only());
  py::def("is_token_refreshable", is_token_refreshable, positional_only());
  py::def("is_token_revoked", is_token_revoked, positional_only());
  // All three are optional because callers identify what to revoke in different ways; the reset
  // code, for one, gives only a jti.
  py::def("invalidate_jti", invalidate_jti, param("token", none()), param("jti", none()),
          param("uuid", none()));

  // Positional-only functions accept no keywords, so their C++ parameters can be renamed without
  // touching any caller.
  py::def("generate_reset_token", generate_reset_token, positional_only());
  py::def("validate_reset_token", validate_reset_token, positional_only());
  py::def("invalidate_reset_token", invalidate_reset_token, positional_only());

  // The exported names are what callers use: the handlers reach this function by its dotted name
  // in a string, so a rename here shows up only when the call is made.
  py::def("generate_restricted_type_token", generate_restricted_type_token, positional_only());
  py::def("generate_temporary_token", generate_temporary_token, positional_only());

  py::def("get_logged_in_user_count", get_logged_in_user_count, param("access_type", none()));
  py::def("get_sessions_for_users", get_sessions_for_users, positional_only());
  py::def("is_user_logged_in", is_user_logged_in, positional_only());
  py::def("get_token_for_jti", get_token_for_jti, positional_only());
  py::def("get_logged_in_token_for_user", get_logged_in_token_for_user, positional_only());

  py::def("get_unverified_claims", get_unverified_claims, positional_only());
  py::def("get_user_from_token", get_user_from_token, positional_only());
}
