import pytest

from tests.support.service import configure
from utilities import util


def test_identifiers_are_random_uuids():
    first, second = util.getuuid(), util.getuuid()
    assert first.version == 4
    assert first != second


@pytest.mark.parametrize(
    ("text", "seconds"),
    [
        ("2 hours 30 minutes", 9000),
        ("1 hour 1 minute 1 second", 3661),
        ("2hours30minutes", 9000),
        ("45 seconds 5", 45),
        ("2 minutes 30", 120),
        ("1 hours 2 hours", 3600),
        ("-1 hours", -3600),
        (f"{2**70} seconds", 2**70),
        ("", 0),
        ("90", 0),
        ("2 HOURS", 0),
    ],
)
def test_intervals(text, seconds):
    assert util.interval_string_to_seconds(text) == seconds


@pytest.mark.parametrize(
    ("text", "error"),
    [
        ("30 minutes 1 hour", ValueError),
        ("1 hour, 30 minutes", ValueError),
        ("1 hour 2 hours", ValueError),
        ("1.5 hours", ValueError),
        ("hours", ValueError),
        (None, TypeError),
        (90, TypeError),
    ],
)
def test_malformed_intervals(text, error):
    with pytest.raises(error):
        util.interval_string_to_seconds(text)


@pytest.mark.parametrize(
    ("formed", "name", "filling"), [(True, "n1", " on node n1"), (False, "n1", ""), (True, "", "")]
)
def test_the_node_is_named_only_in_a_cluster(formed, name, filling):
    configure("CLUSTER", formed=formed, node_name=name)
    message = "Up__nodenameplaceholder__, down__nodenameplaceholder__."
    assert util.update_node_name_in_msg(message) == f"Up{filling}, down{filling}."
    assert util.update_node_name_in_msg("Up.") == "Up."
