"""The request-body parser."""

import json
import math

from tornado.web import HTTPError

MAX_BODY_BYTES = 64 * 1024
MAX_DEPTH = 32


class ZrParser:
    @staticmethod
    def parse(request):
        """The body's JSON object; an empty one when there is no body."""
        if len(request.body) > MAX_BODY_BYTES:
            raise HTTPError(413, "The body is too large")
        try:
            body = json.loads(request.body.decode() or "{}")
        except (ValueError, RecursionError):
            raise HTTPError(400, "The body is not JSON") from None
        if not isinstance(body, dict):
            raise HTTPError(400, "The body is not a JSON object")
        if not _is_storable(body, MAX_DEPTH):
            raise HTTPError(400, "The body holds a value that cannot be stored")
        return body


def _is_storable(value, depth):
    """Python's JSON admits what databases and other readers refuse: NUL, lone surrogates, NaN."""
    if isinstance(value, str):
        return "\0" not in value and value.encode(errors="ignore").decode() == value
    if isinstance(value, float):
        return math.isfinite(value)
    if isinstance(value, dict):
        value = [*value, *value.values()]
    if isinstance(value, list):
        return depth > 0 and all(_is_storable(item, depth - 1) for item in value)
    return True
