"""The properties store."""

from tarvo_host import settings


class PropertiesManager:
    def get(self, key):
        return settings.section("TOKEN").get(key)
