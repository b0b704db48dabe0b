"""The cluster's high-availability settings."""

from tarvo_host import settings


def get_ha_settings():
    return settings.section("HA")
