// utilities.responsebuilder: turns a response template into its status and JSON text.
#include <array>
#include <cstdint>

#include "interop/platform.hpp"

using namespace tarvo;

namespace {

/// Where a kind's HTTP status comes from.
struct Status {
  // Tells how to read `name`: as a constant to look up, as an attribute of the reply, or not at
  // all because the caller picks the status.
  enum class Source : std::uint8_t { kConstant, kTemplate, kCaller };
  Source source;
  // Null for kCaller, so it may be used only after that source has been ruled out, as render does.
  const char* name;
};

constexpr Status fixed(const char* constant) { return {Status::Source::kConstant, constant}; }
constexpr Status own(const char* attribute) { return {Status::Source::kTemplate, attribute}; }
constexpr Status kCallerChooses{Status::Source::kCaller, nullptr};

// template_class names a class inside ResponseTemplate and body_attribute the attribute of the
// reply that becomes the JSON body. Several kinds share a body attribute, such as config_resp, so
// only the class identifies a kind.
struct Kind {
  const char* template_class;
  const char* body_attribute;
  Status status;
};

// The first class that an object is an instance of decides.
constexpr std::array kKinds{
    Kind{"LDAPResp", "ldap_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"TokenStatus", "response_token_status", kCallerChooses},
    Kind{"UserExists", "user_exists", fixed("ZR_HTTP_CODE_409")},
    Kind{"Response401", "response_401", fixed("ZR_HTTP_CODE_401")},
    Kind{"Response404", "response_404", fixed("ZR_HTTP_CODE_404")},
    Kind{"ConfigResp", "config_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"QRCResp", "qrc_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"EventResp", "event_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"RespAffirmative", "resp_affirmative", fixed("ZR_HTTP_CODE_200")},
    Kind{"RespSuccessWithToken", "resp_success", fixed("ZR_HTTP_CODE_200")},
    Kind{"AuthRespIncomplete", "auth_resp_incomplete", own("error_code")},
    Kind{"AuthRespInvalidCredentials", "auth_resp_invalid_credentials", fixed("ZR_HTTP_CODE_400")},
    Kind{"APIKeyResp", "apikey_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"APIKeyRespPKey", "apikey_resp_pkey", fixed("ZR_HTTP_CODE_200")},
    Kind{"APIKeyRespPublicKeyUnavailable", "apikey_resp_public_key_unavailable",
         fixed("ZR_HTTP_CODE_404")},
    Kind{"UserResp", "user_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"UserRespApplianceCreated", "user_resp_appliance_created", fixed("ZR_HTTP_CODE_201")},
    Kind{"UserRespCreateSuccessful", "user_resp_create_success", fixed("ZR_HTTP_CODE_201")},
    Kind{"SamlUserRespLoginSuccessful", "saml_user_resp_login_success", fixed("ZR_HTTP_CODE_200")},
    Kind{"ErrorResp", "error_msg", own("error_code")},
    Kind{"TWOFAResp", "twofa_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"CriticalResp", "critical_resp", fixed("ZR_HTTP_CODE_500")},
    Kind{"RespSuccessWithUUID", "resp_success_with_uuid", fixed("ZR_HTTP_CODE_200")},
    Kind{"Response400", "error_msg", fixed("ZR_HTTP_CODE_400")},
    Kind{"RespSuccessWithCluster", "resp_success", fixed("ZR_HTTP_CODE_200")},
    Kind{"RespSuccessWithClusterCommands", "resp_success", fixed("ZR_HTTP_CODE_200")},
    Kind{"HATaskResponse", "config_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"HATaskIdResponse", "config_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"ClusterHealthResponse", "config_resp", fixed("ZR_HTTP_CODE_200")},
    Kind{"ResponseOKWithWarning", "resp_warning", fixed("ZR_HTTP_CODE_200")},
    Kind{"Response", "response", own("status_code")},
};

// Gives a (status, text) tuple, except for a kind whose status the caller chooses, which gives the
// bare text. An ErrorResp with error_code 403 becomes 403 and the JSON of its error_msg; a
// TokenStatus becomes only the JSON of its response_token_status. Callers have to expect both
// shapes.
Value render(const Kind& kind, const Value& reply) {
  // Tornado's encoder also writes "</" as "<\/", so the text can stand inside an HTML script
  // element.
  Value text = py::global("js.json_encode")(reply.attr(kind.body_attribute));
  const auto [source, name] = kind.status;
  if (source == Status::Source::kCaller) return text;
  return py::tuple({source == Status::Source::kConstant ? constant(name) : reply.attr(name), text});
}

// Walks the table from the top and stops at the first match. As instances of a subclass match its
// base too, a derived class has to stand above its base, or the base's body and status would be
// used.
Value generate_response(const Value& /*cls*/, const Value& reply) {
  for (const Kind& kind : kKinds) {
    if (reply.is_instance(py::global("ResponseTemplate").attr(kind.template_class))) {
      return render(kind, reply);
    }
  }
  // An object of no listed class gives None rather than an error, so a new template class needs
  // its own row in the table.
  return py::none();
}

}  // namespace

TARVO_MODULE(responsebuilder) {
  // render looks the encoder up as js.json_encode, so tornado.escape has to be bound under exactly
  // this name.
  py::set_global("js", py::load("tornado", "escape"));
  py::import_from("utilities.zrconstants", {"ZrConstants"});
  py::import_from("utilities.replytemplates", {"ResponseTemplate"});

  const py::Class builder("ResponseBuilder");
  // Python callers may pass the reply by the keyword `template`, a reserved word in C++, hence the
  // different parameter name there.
  builder.class_method("generate_response", generate_response, py::param("template"));
  builder.publish();
}
