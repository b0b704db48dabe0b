"""The sectioned configuration."""

from tarvo_host import settings


class _Config:
    def get(self, section, key, default=None):
        return settings.section(section).get(key, default)


config = _Config()
