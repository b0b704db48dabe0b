"""Publishes events to the audit log, one JSON line each."""

import json
from datetime import datetime, timezone

from tarvo_host import paths
from tarvo_host.texts import shortened

# JSON may spell a byte with six, and a refused login has four fields that the client fills.
MAX_FIELD_BYTES = 512


def _bounded(value):
    text = value if isinstance(value, str) else json.dumps(value)
    short = shortened(text, MAX_FIELD_BYTES)
    return value if short == text else short


class _Publisher:
    def publish_event(self, **event):
        fields = {name: _bounded(value) for name, value in event.items()}
        line = json.dumps({"time": datetime.now(timezone.utc).isoformat(), **fields}) + "\n"
        # One unbuffered append, so that the lines of several processes never mix.
        with open(paths.AUDIT_LOG, "ab", buffering=0, opener=paths.owner_only) as log:
            log.write(line.encode())


publisher = _Publisher()
