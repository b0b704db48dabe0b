"""The kinds of user."""

import enum


class ZrUsertypeEnums(enum.Enum):
    ZR_USERTYPE_LDAP = 1, "ldap"
    ZR_USERTYPE_USER = 2, "local"
    ZR_USERTYPE_RADIUS = 3, "radius"
    ZR_USERTYPE_SAML = 4, "sso"
    ZR_DASHBOARD_USER = 5, "dashboard"

    def __init__(self, index, label):
        self.index = index
        self.label = label
