"""Where the platform's tools are installed."""

from tarvo_host import paths

_TOOLS = {"ManagePasswords": paths.PASSWORD_TOOL}


def get_path(name):
    return str(_TOOLS[name])
