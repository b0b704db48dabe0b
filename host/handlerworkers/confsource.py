"""The platform's second source of configuration. This host has only the one settings file."""

from utilities.sectionconf import config


def get_config(section, key):
    return config.get(section, key)
