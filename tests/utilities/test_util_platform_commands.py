import json
import subprocess
import sys
from pathlib import Path
from unittest import mock

import pytest

from tests.support.service import configure
from utilities import util

FAILED = ("DEBUG", "Failed to notify config vm failure acknowledgement")


def test_the_extension_probe_asks_anew_and_never_raises(monkeypatch):
    assert util.is_mol_running_as_oxa() is False
    configure("EXTENSION", enabled=True)
    assert util.is_mol_running_as_oxa() is True
    monkeypatch.setitem(sys.modules, "mol.extn.client", None)
    assert util.is_mol_running_as_oxa() is False


def test_the_cluster_logout_command():
    assert util.get_cluster_logout_cmd("a.b-c_d") == (
        "sudo /bin/hamanager add-command --handler-type api-call-handler --async --payload "
        r'"{\"headers\": {\"Authorization\": \"Bearer a.b-c_d\"}, \"method\": \"POST\", '
        r'\"url\": \"https://localhost/api/3/logout\", \"verify_cert\": false }" '
        "--nodeId ACTIVE_NODES "
    )
    with pytest.raises(TypeError):
        util.get_cluster_logout_cmd(b"token")


@pytest.mark.parametrize("token", ['"; echo "', "$(echo x)`echo y`$HOME", '\\"\\', "a\n\0\x1fé'"])
def test_no_token_escapes_from_the_logout_command(token):
    script = "sudo() { printf '%s\\n' \"$@\"; }; " + util.get_cluster_logout_cmd(token)
    words = subprocess.check_output(["sh", "-c", script]).decode().splitlines()
    assert words[7:] == ["--nodeId", "ACTIVE_NODES"]
    assert json.loads(words[6])["headers"] == {"Authorization": "Bearer " + token}


def test_an_acknowledgement_reaches_the_state_file(logged):
    util.notify_config_vm_failure_acknowledged()
    state = Path(util.MOL_STATE_FILE)
    assert json.loads(state.read_text()) == {
        "provisioning": {"provision": True, "state": "vm_config_failure_acknowledged"}
    }
    assert logged() == []
    state.unlink()


def test_a_failed_acknowledgement_is_only_logged(monkeypatch, caplog, logged):
    run = mock.Mock(wraps=subprocess.check_output)
    monkeypatch.setattr(util, "check_output", run)
    monkeypatch.setattr(util, "STATE_UPDATER_PATH", "/no/such/script.py")
    assert util.notify_config_vm_failure_acknowledged() is None
    assert caplog.records[0].exc_info[0] is subprocess.CalledProcessError
    assert logged()[1:] == [FAILED]
    assert run.call_args.kwargs == {"timeout": 60}
