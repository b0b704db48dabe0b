import json
import re

import pytest

from tests.support import PROJECT
from tests.support.service import configure
from utilities.ha import hanotices, loadstats, selfwatch

EXAMPLE = json.loads((PROJECT / "examples/snapshot.json").read_text())
report = selfwatch.perform_self_node_monitoring


def cells(html):
    """The tables of a text, as lists of rows."""
    return [
        [[cell.strip() for cell in re.findall(r"<t[hd]\b[^>]*>(.*?)</t", row)] for row in rows]
        for table in re.findall(r'<table border="1px">(.*?)</table>', html, re.S)
        for rows in [re.findall(r"<tr>(.*?)</tr>", table)]
    ]


@pytest.fixture(autouse=True)
def load(monkeypatch):
    """A load of 100 percent."""
    figures = {"load_avg_minute_15": "8.0", "no_of_logical_cpu_core": "8"}
    monkeypatch.setattr(loadstats, "recorded", figures)
    return figures


# check, its setting, the snapshot for a reading, the highest quiet and the lowest reported reading
GAUGES = [
    ("monitor_disk", "disk", lambda x: {"disk": [{"percent": x}]}, 74.9, "75"),
    ("monitor_memory", "memory", lambda x: {"memory": {"ram": {"percent": x}}}, "74.9", 75),
    ("monitor_swap_memory", "swap", lambda x: {"memory": {"swap": {"percent": x}}}, 74.9, 75),
    ("monitor_cpu", "cpu", lambda x: {"cpu": {"percent": x}}, 74.9, 75),
    ("monitor_workflow", "workflow", lambda x: {"workflow": {"mq": {"total_size": x}}}, 74.9, "75"),
    ("monitor_wal", "wal", lambda x: {"misc": {"wal": {"size_gb": x}}}, 75, 75.1),
]


@pytest.mark.parametrize(("name", "setting", "snapshot", "quiet", "reported"), GAUGES)
def test_thresholds(monkeypatch, logged, name, setting, snapshot, quiet, reported):
    check = getattr(selfwatch, name)
    configure("HA", **{f"{setting}_threshold": 75})
    assert check(snapshot(quiet)) is None
    notice = check(snapshot(reported))
    template = getattr(hanotices, f"{setting.upper()}_THRESHOLD_REACHED_MSG")
    assert notice.startswith(template.format(75, "", ""))
    assert [table[1:] for table in cells(notice)] == [[[str(reported)]]]
    assert logged() == []

    # Other hosts keep their settings in other forms, or leave them out.
    settings = {f"{setting}_threshold": 75.9}
    monkeypatch.setattr(selfwatch, "get_ha_settings", lambda: settings)
    assert check(snapshot(reported)) == notice
    settings[f"{setting}_threshold"] = "75.9"
    with pytest.raises(ValueError, match="invalid literal"):
        check(snapshot(reported))
    settings.clear()
    default = getattr(selfwatch.hanames, name_of_default(setting))
    assert check(snapshot(10**6)).startswith(template.format(default, "", ""))


def name_of_default(setting):
    return f"DEFAULT_{setting.replace('swap', 'swap_memory').upper()}_THRESHOLD"


def test_the_example_trips_all_ten_checks_in_their_order():
    text = report(EXAMPLE)
    assert re.sub(r"<table.*?</table>", "#", text, flags=re.S) == (
        "<b>These services are not running:</b><br>scheduler<br>report-worker<br><br>"
        "<b>The workflow queue has reached 1000 messages.</b>#<br>"
        "<b>Disk usage has reached 90%.</b>#<br>"
        "<b>The write-ahead log is larger than 10 GB.</b>#<br>"
        "<b>Memory usage has reached 90%.</b>##<br>"
        "<b>Swap usage has reached 50%.</b>##<br>"
        "<b>CPU usage and load have reached 90%.</b>##<br>"
        "RNX Certificate Expiring On 2027-01-09<br>"
        "Postgres Certificate Expired On 2026-11-30<br>"
        "Nginx Certificate Expiring On 2027-01-15<br>"
    )
    queue, disk, wal, _, ram_users, _, swap_users, _, cpu_users = cells(text)
    assert queue == [["total_size"], ["1840"]]
    assert wal == [["WAL files size in GB"], ["14.5"]]
    assert [row[0] for row in disk] == ["volume", "/", "/var/lib/postgresql"]
    assert [table[1][2] for table in (ram_users, swap_users, cpu_users)] == ["48.1", "52.3", "71.2"]


def test_a_switched_off_report_runs_no_check():
    configure("HA", enabled=False)
    assert report(None) == ""


def test_an_empty_text_counts_except_from_a_certificate_check(monkeypatch):
    monkeypatch.setattr(selfwatch, "monitor_cpu", lambda _: "")
    monkeypatch.setattr(selfwatch, "monitor_cert_expiry_pg", lambda _: "")
    assert report({}) == "<br>"


@pytest.mark.parametrize(
    ("snapshot", "missing"),
    [
        ({}, "services workflow disk misc memory memory cpu"),
        ({"workflow": {}, "misc": {}, "memory": {}, "disk": []}, "services mq wal ram swap cpu"),
        (
            {"services": {"not_running": []}, "misc": {"wal": None, "rnx_certificate": None}},
            "workflow disk memory memory cpu",
        ),
    ],
)
def test_absent_data_is_noted_and_passed_over(logged, snapshot, missing):
    assert report(snapshot) == ""
    assert logged() == [("DEBUG", f"The snapshot has no {key} data") for key in missing.split()]


@pytest.mark.parametrize("processes", [{}, {"processes": {}}, {"processes": {"cpu": []}}])
def test_a_notice_needs_no_process_list(processes):
    assert cells(report({"cpu": {"percent": 99}, **processes})) == [[["percent"], ["99"]]]


def test_a_busy_cpu_is_reported_only_under_load(load):
    configure("HA", cpu_threshold=75)
    load["load_avg_minute_15"] = 6.0
    assert selfwatch.monitor_cpu(EXAMPLE)
    load["load_avg_minute_15"] = 5.99
    assert selfwatch.monitor_cpu(EXAMPLE) is None


def test_not_a_number_lists_no_volume_but_reports_memory():
    assert selfwatch.monitor_disk({"disk": [{"percent": "nan"}]}) is None
    assert selfwatch.monitor_memory({"memory": {"ram": {"percent": "nan"}}})


def test_the_workflow_check_is_the_primarys_and_survives_a_bad_size(logged):
    assert selfwatch.monitor_workflow({"workflow": {"mq": {}}}) is None
    assert logged() == [("ERROR", "'total_size'")]
    configure("CLUSTER", primary=False)
    assert (selfwatch.monitor_workflow(EXAMPLE), logged()) == (None, [])


@pytest.mark.parametrize(
    ("snapshot", "error"),
    [
        ({"services": {}}, KeyError),
        ({"services": {"not_running": None}}, TypeError),
        ({"services": {"not_running": [1]}}, TypeError),
        ({"disk": [{}]}, KeyError),
        ({"workflow": "down"}, AttributeError),
        ({"cpu": {"percent": "high"}}, ValueError),
        ({"misc": {"wal": {"size_gb": "11"}}}, TypeError),
        ({"misc": {"nginx_certificate": {"status": "expired"}}}, TypeError),
    ],
)
def test_malformed_readings_raise(snapshot, error):
    with pytest.raises(error):
        report(snapshot)


def test_a_certificate_line():
    line = selfwatch._monitor_cert_expiry
    assert line({"status": "valid"}, "RNX") is None
    expired = {"status": "expired", "expiry_date": "today"}
    assert line(cert_type=7, cert_details=expired) == "7 Certificate Expired On today"


def test_tables_keep_blanks_and_each_records_order_and_escape_markup():
    table = selfwatch.get_tabulate_string([{"a": "  x", "b": "<i>"}, {"b": "y", "a": "z"}])
    assert cells(table) == [[["a", "b"], ["x", "&lt;i&gt;"], ["y", "z"]]]
    assert "<td>  x" in table
    assert selfwatch.get_tabulate_string([]) == ""
