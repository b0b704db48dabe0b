"""Loggers whose records cannot be forged by the texts that they quote."""

import logging

from tarvo_host.texts import shortened

MAX_LINE_BYTES = 1024
MAX_RECORD_BYTES = 10 * 1024

get_logger = get_ha_logger = logging.getLogger


def _escaped(text):
    if text.isprintable():
        return text
    return "".join(c if c.isprintable() else c.encode("unicode_escape").decode() for c in text)


class Formatter(logging.Formatter):
    """A record is one line. Only its trace follows on further lines, and those are indented."""

    def __init__(self):
        super().__init__("%(asctime)s %(levelname)s %(name)s: %(message)s")

    def format(self, record):
        record.message = record.getMessage()
        record.asctime = self.formatTime(record)
        lines = [self.formatMessage(record)]
        if record.exc_info:
            lines += self.formatException(record.exc_info).split("\n")
        lines = [shortened(_escaped(line), MAX_LINE_BYTES) for line in lines]
        return shortened("\n    ".join(lines), MAX_RECORD_BYTES)


def _without_malformed_header(record):
    """Tornado quotes a header that it cannot parse, and that may be a cookie or a token."""
    if str(record.msg).startswith("Malformed HTTP message"):
        record.msg, record.args = "Malformed HTTP message", ()
    return True


def configure(level):
    """Sends every log of the process to standard error."""
    handler = logging.StreamHandler()
    handler.setFormatter(Formatter())
    logging.basicConfig(level=level, handlers=[handler])
    logging.getLogger("tornado.general").addFilter(_without_malformed_header)
