"""The cloud-portal client."""

import requests

from tarvo_host import settings


class PortalClient:
    def __init__(self, logger):
        self.logger = logger
        self.portal = settings.section("PORTAL")

    def is_valid_portal_token(self, token):
        """(True, the portal's answer) when it vouches for the token; else (False, None)."""
        if not self.portal["url"]:
            self.logger.error("No cloud portal is configured")
            return False, None
        try:
            response = requests.post(
                self.portal["url"].rstrip("/") + "/api/token/validate",
                json={"token": token},
                timeout=self.portal["timeout_seconds"],
                allow_redirects=False,
            )
            return (True, response.json()) if response.status_code == 200 else (False, None)
        except requests.RequestException as error:
            # A ValueError quotes the bad input, which may hold a proxy's password.
            cause = type(error).__name__ if isinstance(error, ValueError) else error
            self.logger.error("The cloud portal gave no verdict: %s", cause)
            return False, None

    def get_metadata(self):
        return {"meta": {"PORTAL_URL": self.portal["url"]}} if self.portal["url"] else {}
