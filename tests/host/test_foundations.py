import logging
import sys

import pytest
from sqlalchemy import inspect

from handlerworkers.tokenmint import Token
from log import zrlog
from tests.support.tokens import stored_rows
from utilities.zrsessionmanager import ZrSessionManager


def test_no_text_can_forge_a_log_line():
    forged = "x\n2031-01-01 00:00:00,000 INFO forged\r\x1b[2K\u2028\ud800"
    try:
        raise ValueError(forged)
    except ValueError:
        record = logging.makeLogRecord({"msg": forged, "exc_info": sys.exc_info()})
    first, *trace = zrlog.Formatter().format(record).splitlines()
    assert first.endswith(r"x\n2031-01-01 00:00:00,000 INFO forged\r\x1b[2K\u2028\ud800")
    assert trace
    assert all(line.startswith("    ") and line.isprintable() for line in trace)


@pytest.mark.parametrize(
    "text", ["\x7f" * 65_000, "\n" * 65_000, "\N{KEY}" * 65_000], ids=["escaped", "lines", "wide"]
)
def test_a_long_record_is_cut_with_its_trace(text):
    try:
        raise ValueError(f"begin{text}end")
    except ValueError as error:
        record = logging.makeLogRecord({"msg": error, "exc_info": sys.exc_info()})
    written = zrlog.Formatter().format(record)
    first, *trace = written.splitlines()
    assert len(written.encode()) < 12 * 1024
    assert (first[-3:], trace[-1][-3:], "ValueError: begin" in written) == ("end", "end", True)
    assert all(line.startswith(" ") for line in trace)


@pytest.mark.each_database
def test_a_block_commits_unless_an_error_leaves_it(db):
    manager = ZrSessionManager()

    def add(uuid, error=None):
        with manager:
            manager.session.query(Token).count()  # A read first must not switch the rollback off.
            manager.session.add(Token(uuid=uuid))
            manager.session.flush()
            if error:
                raise error

    with pytest.raises(KeyError):
        add("dropped", KeyError())
    add("kept")
    assert [row.uuid for row in stored_rows()] == ["kept"]


@pytest.mark.each_database
def test_the_token_table_is_indexed(db):
    indexed = {tuple(index["column_names"]) for index in inspect(db).get_indexes("token")}
    assert indexed == {("jti",), ("uuid",), ("token_expire",)}
