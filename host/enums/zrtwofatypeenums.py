"""The kinds of second factor, in the order in which a login asks for them."""

import enum


class ZrTWOFATypeEnums(enum.Enum):
    ZR_GOOGLEAUTH = 1, "authenticator"
    ZR_EMAIL = 2, "email"

    def __init__(self, service_mask, service_name):
        self.service_mask = service_mask  # one bit each
        self.service_name = service_name
