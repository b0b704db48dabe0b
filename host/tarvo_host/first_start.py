"""Makes whatever is missing under the root and in the database."""

import secrets
import shlex
import sys
from pathlib import Path

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

from tarvo_host import HostError, database, paths, schema, settings

TOOLS = Path(__file__).with_name("tools")
RSA_BITS = 2048
UNUSABLE_KEY = f"{paths.JWT_PRIVATE_KEY} is not an RSA private key"


def prepare_files():
    # The two folders hold password hashes, tokens and login ids.
    for private in (paths.SQLITE.parent, paths.AUDIT_LOG.parent):
        private.mkdir(mode=0o700, parents=True, exist_ok=True)

    _create(paths.SETTINGS, 0o600, settings.SHIPPED.read_text)
    if not paths.JWT_PRIVATE_KEY.exists():
        paths.JWT_PUBLIC_KEY.unlink(missing_ok=True)  # It would not match the new key.
    _create(paths.JWT_PRIVATE_KEY, 0o600, _new_signing_key)
    _create(paths.JWT_PUBLIC_KEY, 0o644, _public_half)
    _create(paths.APPLIANCE_PRIVATE_KEY, 0o600, secrets.token_hex)
    _create(paths.APPLIANCE_PUBLIC_KEY, 0o644, secrets.token_hex)
    # Public by name only: knowing it is what proves a local caller.
    _create(paths.LOCAL_CALLER_KEY, 0o600, secrets.token_hex)
    _create(paths.STATE_UPDATER, 0o755, (TOOLS / "state_updater.py").read_text)
    _create(paths.PASSWORD_TOOL, 0o755, _password_tool_launcher)


def prepare_database():
    try:
        engine = database.engine()
    except Exception:  # The errors vary, and may quote the URL with its password.
        raise HostError("TARVO_DATABASE_URL must be a postgresql:// or sqlite:// URL") from None
    if "@" in (engine.url.host or ""):
        raise HostError("TARVO_DATABASE_URL must have %40 for each @ of its password")
    schema.create(engine)


def _create(path, mode, make_text):
    if path.exists():
        return
    text = make_text()
    path.parent.mkdir(parents=True, exist_ok=True)
    # Written aside, so that an interrupted start leaves no half of a key.
    draft = path.with_name(path.name + ".new")
    with open(draft, "w", opener=paths.owner_only) as file:
        file.write(text)
    draft.chmod(mode)
    draft.rename(path)


def _new_signing_key():
    key = rsa.generate_private_key(public_exponent=65537, key_size=RSA_BITS)
    return key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
    ).decode()


def _public_half():
    try:
        key = serialization.load_pem_private_key(paths.JWT_PRIVATE_KEY.read_bytes(), password=None)
    except (ValueError, TypeError):
        raise HostError(UNUSABLE_KEY) from None
    form = serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo
    return key.public_key().public_bytes(*form).decode()


def _password_tool_launcher():
    command = shlex.join([sys.executable, str(TOOLS / "manage_passwords.py")])
    return f'#!/bin/sh\nexec {command} "$@"\n'
