"""The settings file, checked as a whole and read afresh whenever it has changed."""

import configparser
import functools
from pathlib import Path
from urllib.parse import urlsplit

from tarvo_host import HostError, paths

SHIPPED = Path(__file__).with_name("settings.ini")


def _whole(minimum, maximum=1_000_000):
    def parse(text):
        if not (text.isdecimal() and minimum <= int(text) <= maximum):
            raise ValueError(f"a whole number from {minimum} to {maximum}")
        return int(text)

    return parse


def _switch(text):
    if text.lower() not in configparser.ConfigParser.BOOLEAN_STATES:
        raise ValueError("true or false")
    return configparser.ConfigParser.BOOLEAN_STATES[text.lower()]


def _log_level(text):
    if text.lower() not in ("debug", "info", "warning", "error"):
        raise ValueError("debug, info, warning or error")
    return text.upper()


def _names_a_server(url):
    try:
        parts = urlsplit(url)
        return bool(parts.hostname) and parts.port != 0
    except ValueError:
        return False


def _file(text):
    if text and not Path(text).is_file():
        raise ValueError("empty or the path of a file")
    return text


def _url(*schemes):
    def parse(text):
        if text and not (text.startswith(schemes) and _names_a_server(text)):
            raise ValueError("empty, or " + " or ".join(schemes) + " with a host and a valid port")
        return text

    return parse


def _bind_dn(text):
    # Without it, one entry's password would log in every LDAP user.
    if "{login_id}" not in text:
        raise ValueError("a name with {login_id} in it")
    return text


_positive, _port, _percent = _whole(1), _whole(1, 65535), _whole(0, 100)

# Every other setting is plain text.
_PARSERS = {
    "SERVER": {"trust_proxy_headers": _switch, "log_level": _log_level},
    "TOKEN": {
        "lifetime_seconds": _positive,
        "max_session_minutes": _positive,
        "max_dashboard_session_minutes": _positive,
        "max_reset_attempts": _positive,
        "reset_lock_hours": _positive,
        "restricted_token_lifetime": _whole(0),
    },
    "ACCOUNT": dict.fromkeys(("max_failed_logins", "lock_minutes", "max_wrong_codes"), _positive),
    "LDAP": {
        "url": _url("ldaps://", "ldap://"),
        "bind_dn": _bind_dn,
        "ca_file": _file,
        "timeout_seconds": _positive,
    },
    "RADIUS": {"port": _port, "timeout_seconds": _positive},
    "SMTP": {"port": _port, "starttls": _switch, "timeout_seconds": _positive},
    "PORTAL": {"url": _url("https://"), "timeout_seconds": _positive},
    "EXTENSION": {"enabled": _switch},
    "CLUSTER": {"formed": _switch, "primary": _switch},
    "HA": {
        "enabled": _switch,
        **{f"{kind}_threshold": _percent for kind in ("disk", "memory", "swap", "cpu")},
        "workflow_threshold": _whole(0),
        "wal_threshold": _whole(0),
    },
}


def _entries(text):
    parser = configparser.ConfigParser(interpolation=None)
    try:
        parser.read_string(text)
    except configparser.Error as error:
        # The parser's own text quotes the line, which may hold a secret.
        line = getattr(error, "lineno", None) or error.errors[0][0]
        raise HostError(f"{paths.SETTINGS}: line {line} is malformed or repeated") from None
    return {(name, key): value for name in parser for key, value in parser[name].items()}


@functools.lru_cache(maxsize=1)
def _parse(text):
    shipped = _entries(SHIPPED.read_text())
    sections = {}
    for (name, key), value in {**shipped, **_entries(text)}.items():
        if (name, key) not in shipped:
            # The key is not quoted: on a mistyped line it may hold a secret.
            known = ", ".join(key for section, key in shipped if section == name) or "nothing"
            raise HostError(f"{paths.SETTINGS}: [{name}] has an unknown key; it takes {known}")
        try:
            sections.setdefault(name, {})[key] = _PARSERS[name].get(key, str)(value)
        except ValueError as expected:
            raise HostError(f"{paths.SETTINGS}: [{name}] {key} must be {expected}") from None
    return sections


def section(name):
    """The current values of one section, parsed."""
    return dict(_parse(paths.SETTINGS.read_text(errors="replace")).get(name, {}))
