"""Where the host keeps its files: the platform's fixed paths, below TARVO_ROOT when that is set."""

import os
from pathlib import Path

ROOT = Path(os.environ.get("TARVO_ROOT") or "/").absolute()
HOME = ROOT / "opt/tarvo-auth"

SETTINGS = HOME / "settings.ini"
SQLITE = HOME / "data/tarvo.sqlite"
AUDIT_LOG = HOME / "log/audit.log"

JWT_PRIVATE_KEY = HOME / "certs/jwtprivate.key"
JWT_PUBLIC_KEY = HOME / "certs/jwtpublic.key"
APPLIANCE_PRIVATE_KEY = HOME / "certs/appliance_private.key"
APPLIANCE_PUBLIC_KEY = HOME / "certs/appliance_public.key"
LOCAL_CALLER_KEY = HOME / "nuvhmac/keys/nuvpublic.key"

STATE_UPDATER = ROOT / "opt/tarvo/scripts/state-updater.py"
PASSWORD_TOOL = ROOT / "opt/tarvo/bin/manage-passwords"


def owner_only(path, flags):
    """An `opener` for files that nobody else may read."""
    return os.open(path, flags, 0o600)
