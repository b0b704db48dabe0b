"""The platform's constants."""

AUTH_TOKEN_TYPE = "auth"
SAML_TOKEN_TYPE = "saml"
RESET_TOKEN_TYPE = "reset"
TWO_FA_TOKEN_TYPE = "2fa"
RESTRICTED_TOKEN_TYPE = "restricted"
TEMPORARY_TOKEN_TYPE = "temporary"

NAMED_ACCESS_TYPE = "named"
CONCURRENT_ACCESS_TYPE = "concurrent"

DEFAULT_LOGOUT_MESSAGE = "An administrator has logged you out"

PORTAL_SECTION = "PORTAL"
FULL_ACCESS_ROLES = "full_access_roles"
FULL_ACCESS_TEAMS = "full_access_teams"
LIMITED_ACCESS_ROLES = "limited_access_roles"
LIMITED_ACCESS_TEAMS = "limited_access_teams"
FULL_ACCESS_DEFAULT_ROLES = "Administrator"
FULL_ACCESS_DEFAULT_TEAMS = "Administrators"
LIMITED_ACCESS_DEFAULT_ROLES = "Viewer"
LIMITED_ACCESS_DEFAULT_TEAMS = "Users"


class ZrConstants:
    ZR_HTTP_CODE_200 = 200
    ZR_HTTP_CODE_201 = 201
    ZR_HTTP_CODE_400 = 400
    ZR_HTTP_CODE_401 = 401
    ZR_HTTP_CODE_403 = 403
    ZR_HTTP_CODE_404 = 404
    ZR_HTTP_CODE_409 = 409
    ZR_HTTP_CODE_500 = 500

    # Claims
    ZR_NUV = "tarvo-auth"
    ZR_UUID = "uuid"
    ZR_JTI = "jti"
    ZR_TOKEN_TYPE = "type"
    ZR_STATUS = "type"
    ZR_RESET = RESET_TOKEN_TYPE

    # Requests
    ZR_CREDENTIALS = "credentials"
    ZR_LOGIN_ID_NO_SPACE = "loginid"
    ZR_PASSWORD = "password"
    ZR_CODE = "code"
    ZR_TOKEN = "token"
    ZR_PORTAL_TOKEN = "portal_token"
    ZR_VM_CONFIG_FAILURE_ACKNOWLEDGED = "vm_config_failure_acknowledged"
    ZR_FORWARDED_AUTHORIZATION_HEADER = "X-Forwarded-Authorization"

    # Tables
    ZR_TABLE_TWOFA = "twofa"
    ZR_TABLE_TWOFAUSERCFG = "twofausercfg"
    ZR_TABLE_TWOFARESPONSE = "twofaresponse"

    # Words of other components
    ZR_AUTH_SHORT = "auth"
    ZR_LDAP_INVALIDCREDENTIALS = "invalidCredentials"

    # Answers
    ZR_ACTIVE = "active"
    ZR_INVALID_TOKEN = "Invalid token"
    ZR_INVALID_SESSION = "Invalid session"
    ZR_INVALID_VER_CODE = "Invalid verification code"
    ZR_MSG_INVALID_UP = "Invalid login id or password"
    ZR_TOKEN_CLAIMS_ERROR = "Invalid token claims"
    ZR_TOKEN_SIGNATURE = "Invalid token signature"
    ZR_TOKEN_EXPIRED = "Token expired"
    ZR_NO_DATA_PROVIDED = "Required data is missing"
    ZR_PASSWORD_CHANGE_NOT_ALLOWED = "This user's password cannot be changed here"
    # Bad requests and internal failures both end in these two.
    ZR_CRITICAL_ERROR_OCCURRED = "The request could not be processed"
    ZR_INTERNAL_ERROR = "The login could not be processed"
