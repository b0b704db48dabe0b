"""The API-key store."""

from tarvo_host import database
from tarvo_host.schema import api_keys


class ZrAPIKeys:
    def verify_public_key(self, public_key):
        """(key id, public key, the owner's uuid), or None for an unknown key."""
        return database.fetch_one(api_keys.select().where(api_keys.c.public_key == public_key))
