"""A logout is final, whatever another node does between two steps, and whatever its clock says."""

import contextlib
from concurrent.futures import ThreadPoolExecutor

import pytest
from sqlalchemy import create_engine
from sqlalchemy.pool import NullPool

from handlerworkers import tokenmint
from tests.support.servers import wait_until
from tests.support.tokens import claims_of, stored_rows

LIFETIME, CLOCKS_APART = 900, 300

issue = tokenmint.generate_new_token

each_logout = pytest.mark.parametrize(
    "log_out",
    [
        lambda token: tokenmint.invalidate_jti(jti=claims_of(token)["jti"]),
        lambda token: tokenmint.invalidate_jti(uuid=claims_of(token)["uuid"]),
        tokenmint.invalidate_reset_token,
    ],
    ids=["by id", "by user", "as a reset token"],
)


def available():
    return [row.jti for row in stored_rows() if row.jti_available]


@pytest.mark.each_database
class TestOnEitherDatabase:
    @pytest.fixture
    def refresh(self, db, monkeypatch):
        """Refreshes a token, and runs `meanwhile` between the checks and the store."""
        store = tokenmint.persist_user_token

        def run(token, meanwhile):
            def store_later(*arguments):
                monkeypatch.setattr(tokenmint, "persist_user_token", store)
                meanwhile()
                store(*arguments)

            monkeypatch.setattr(tokenmint, "persist_user_token", store_later)
            return tokenmint.refresh_token(token)

        return run

    @each_logout
    def test_a_logout_overtakes_a_refresh(self, refresh, log_out):
        token = issue("u")
        issue("other", jti="other")
        assert refresh(token, lambda: log_out(token)) is None
        assert available() == ["other"]

    def test_a_logout_and_the_purge_of_its_rows_overtake_a_refresh(self, refresh, clock):
        token = issue("u")
        clock.shift(LIFETIME)

        def log_out_and_purge():
            tokenmint.invalidate_jti(token)
            clock.shift(CLOCKS_APART + 1)
            issue("other", jti="other")

        assert refresh(token, log_out_and_purge) is None
        assert available() == ["other"]

    def test_a_token_may_expire_while_it_is_refreshed(self, refresh, clock):
        token = issue("u", jti="j")
        clock.shift(LIFETIME)
        assert refresh(token, lambda: clock.shift(1))
        assert available() == ["j", "j"]

    def test_a_clock_that_is_ahead_purges_no_row_that_another_node_needs(self, db, clock):
        token = issue("u")
        tokenmint.invalidate_jti(token)
        clock.shift(LIFETIME + 0.5 + CLOCKS_APART)
        issue("ahead")
        clock.shift(-CLOCKS_APART)  # Within the last second in which the token verifies.
        assert tokenmint.is_token_revoked(tokenmint.verify_token(token))
        assert tokenmint.refresh_token(token) is None

        clock.shift(CLOCKS_APART + 0.25)
        issue("later")
        assert [row.uuid for row in stored_rows()] == ["ahead", "later"]


@pytest.mark.parametrize("db", ["postgresql"], indirect=True)
class TestWhileALogoutWaits:
    LOCK = "SELECT 1 FROM token WHERE jti = %s FOR UPDATE"
    REVOKE = "UPDATE token SET jti_available = false WHERE jti = %s"

    @pytest.fixture
    def holding(self, db, postgresql):
        """Keeps a session's rows locked. Yields a function that returns once somebody waits."""

        @contextlib.contextmanager
        def hold(jti, statement=self.LOCK):
            with create_engine(postgresql.url, poolclass=NullPool).begin() as connection:
                connection.execute(statement, jti)
                holder = connection.scalar("SELECT pg_backend_pid()")
                waiting = "SELECT pid FROM pg_stat_activity WHERE %s = ANY(pg_blocking_pids(pid))"
                yield lambda: wait_until(lambda: db.scalar(waiting, holder))

        return hold

    @each_logout
    @pytest.mark.parametrize("obstacle", [LOCK, REVOKE], ids=["for a lock", "for another logout"])
    def test_a_refresh_leaves_no_row_behind(self, holding, log_out, obstacle):
        token = issue("u", jti="j")
        with ThreadPoolExecutor() as pool, holding("j", obstacle) as wait_for_logout:
            logout = pool.submit(log_out, token)
            wait_for_logout()
            assert tokenmint.refresh_token(token)
        logout.result()
        assert available() == []

    def test_a_session_that_begins_meanwhile_is_not_ended_by_halves(self, holding):
        issue("u", jti="old")
        with ThreadPoolExecutor() as pool, contextlib.ExitStack() as held_longer:
            with holding("old") as wait_for_logout:
                logout = pool.submit(tokenmint.invalidate_jti, uuid="u")
                wait_for_logout()
                token = issue("u", jti="new")
                wait_for_next_update = held_longer.enter_context(holding("new"))
            wait_for_next_update()
            assert tokenmint.refresh_token(token)
        logout.result()
        assert available() == []
