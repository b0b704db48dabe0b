"""The response templates. Each holds its body in the attribute that the response builder reads."""

from utilities.zrconstants import ZrConstants


def _given(**members):
    return {name: value for name, value in members.items() if value is not None}


def _holding(attribute):
    """A base for the templates whose body is their one argument."""

    class Template:
        def __init__(self, body):
            setattr(self, attribute, body)

    return Template


class ResponseTemplate:
    class TokenStatus:
        def __init__(
            self,
            status,
            token=None,
            user_details=None,
            post_params=None,
            portals=None,
            logout_url=None,
            portal_url=None,
        ):
            self.response_token_status = _given(
                status=status,
                token=token,
                user_details=user_details,
                post_params=post_params,
                portals=portals,
                logout_url=logout_url,
                portal_url=portal_url,
            )

    class RespSuccessWithToken:
        def __init__(self, token, notice=None):
            self.resp_success = _given(token=token, notice=notice)

    class AuthRespIncomplete:
        error_code = 202

        def __init__(self, token, step):
            self.auth_resp_incomplete = {"token": token, "next": step}

    # With ZR_MSG_INVALID_UP these two answer alike, so a login id cannot be told from a password.
    class AuthRespInvalidCredentials:
        def __init__(self, message=ZrConstants.ZR_MSG_INVALID_UP):
            self.auth_resp_invalid_credentials = message

    class ErrorResp:
        def __init__(self, message, status=400):
            self.error_msg = message
            self.error_code = status

    class Response:
        def __init__(self, body, status=200):
            self.response = body
            self.status_code = status

    class LDAPResp(_holding("ldap_resp")): ...

    class UserExists(_holding("user_exists")): ...

    class Response401(_holding("response_401")): ...

    class Response404(_holding("response_404")): ...

    class ConfigResp(_holding("config_resp")): ...

    class QRCResp(_holding("qrc_resp")): ...

    class EventResp(_holding("event_resp")): ...

    class RespAffirmative(_holding("resp_affirmative")): ...

    class APIKeyResp(_holding("apikey_resp")): ...

    class APIKeyRespPKey(_holding("apikey_resp_pkey")): ...

    class APIKeyRespPublicKeyUnavailable(_holding("apikey_resp_public_key_unavailable")): ...

    class UserResp(_holding("user_resp")): ...

    class UserRespApplianceCreated(_holding("user_resp_appliance_created")): ...

    class UserRespCreateSuccessful(_holding("user_resp_create_success")): ...

    class SamlUserRespLoginSuccessful(_holding("saml_user_resp_login_success")): ...

    class TWOFAResp(_holding("twofa_resp")): ...

    class CriticalResp(_holding("critical_resp")): ...

    class RespSuccessWithUUID(_holding("resp_success_with_uuid")): ...

    class Response400(_holding("error_msg")): ...

    class RespSuccessWithCluster(_holding("resp_success")): ...

    class RespSuccessWithClusterCommands(_holding("resp_success")): ...

    class HATaskResponse(_holding("config_resp")): ...

    class HATaskIdResponse(_holding("config_resp")): ...

    class ClusterHealthResponse(_holding("config_resp")): ...

    class ResponseOKWithWarning(_holding("resp_warning")): ...
