"""Publishes events to the audit log, one JSON line each."""

import json
from datetime import datetime, timezone

from tarvo_host import paths


class _Publisher:
    def publish_event(self, **event):
        line = json.dumps({"time": datetime.now(timezone.utc).isoformat(), **event}) + "\n"
        # One unbuffered append, so that the lines of several processes never mix.
        with open(paths.AUDIT_LOG, "ab", buffering=0, opener=paths.owner_only) as log:
            log.write(line.encode())


publisher = _Publisher()
