import json
import re
import signal
import socket
import subprocess

import pyotp
import pytest

from tarvo_host import schema
from tests.support import PROJECT
from tests.support.servers import free_port, program, wait_until
from tests.support.service import PASSWORD, Node, configure, host_command
from tests.support.tokens import stored_rows


def assert_one_line(done, text):
    assert (done.returncode, done.stdout, done.stderr.count("\n")) == (1, "", 1), done.stderr
    assert text in done.stderr


class TestServe:
    def test_the_first_start_sets_up_and_the_second_keeps(self, tmp_path):
        program("curl")
        with Node(TARVO_ROOT=tmp_path) as node:
            curl = re.search("curl .*", node.output())[0]
            token = json.loads(subprocess.check_output(curl + " -s", shell=True))["token"]
            password = re.search(r"password (\S+)", node.output())[1]
            node.process.send_signal(signal.SIGINT)
            assert node.process.wait(60) == 0
            assert "Traceback" not in node.output()

        def is_exposed(path):
            return path.stat().st_mode & 0o044 and path.parent.stat().st_mode & 0o011

        exposed = {path.name for path in tmp_path.rglob("*") if path.is_file() and is_exposed(path)}
        tools = {"state-updater.py", "manage-passwords"}
        assert exposed == {"jwtpublic.key", "appliance_public.key", *tools}

        with Node(TARVO_ROOT=tmp_path, TARVO_ADMIN_PASSWORD="too late") as node:
            assert password not in node.output()
            assert node.log_in("admin", password)[0] == node.refresh(token)[0] == 200
            node.process.terminate()
            assert node.process.wait(60) == 0

    def test_a_chosen_password_is_not_printed(self, db):
        with Node(TARVO_ADMIN_PASSWORD=PASSWORD) as node:
            assert node.log_in("admin")[0] == 200
            assert PASSWORD not in node.output()

    def test_a_misplaced_secret_stays_out_of_the_log(self, db):
        with Node() as node:
            assert node.send("POST", "/authenticate?password=hunter2", b"{")[0] == 400
            assert node.send("PUT", "/token", headers={"Cookie": "a=\1; id=hunter2"})[0] == 400
            wait_until(lambda: "Malformed HTTP message" in node.output())
            assert "hunter2" not in node.output()

    def test_extension_mode_is_fixed_at_start(self, db):
        configure("EXTENSION", enabled=True)
        with Node() as node:
            configure("EXTENSION", enabled=False)
            assert node.send("PUT", "/token") == (401, None)

    def test_a_port_in_use(self, db):
        with socket.create_server(("127.0.0.1", 0)) as taken:
            done = host_command("serve", TARVO_PORT=taken.getsockname()[1])
        assert_one_line(done, "Address already in use")

    @pytest.mark.parametrize(
        ("variables", "text"),
        [
            ({"TARVO_PORT": "http"}, "TARVO_PORT must be"),
            ({"TARVO_ADMIN_PASSWORD": "secret\udcff"}, "is not UTF-8 text"),
            ({"TARVO_DATABASE_URL": "postgresql://u:a@secret@127.0.0.1/d"}, "%40"),
            ({"TARVO_DATABASE_URL": "postgres:secret"}, "TARVO_DATABASE_URL must be"),
            ({"TARVO_DATABASE_URL": f"postgresql://u:secret@127.0.0.1:{free_port()}/d"}, "refused"),
        ],
        ids=["port", "password", "at sign", "url", "unreachable"],
    )
    def test_a_bad_environment(self, db, variables, text):
        done = host_command("serve", **variables)
        assert_one_line(done, text)
        assert "secret" not in done.stderr

    @pytest.mark.parametrize(
        ("file", "content", "text"),
        [
            ("settings.ini", "[TOKEN]\nlifetime_seconds = -1", "lifetime_seconds must be a whole"),
            ("settings.ini", "[TOKEN]\nlifetime = 1", "it takes lifetime_seconds, "),
            ("settings.ini", "[PORTAL]\nurl = http://plain", "url must be empty, or https://"),
            ("settings.ini", "[LDAP]\nurl = ldaps://h:99999", "a valid port"),
            ("settings.ini", "[RADIUS]\nhunter2=", "[RADIUS] has an unknown key"),
            ("settings.ini", "[RADIUS]\nsecret hunter2", "line 2 is malformed"),
            ("certs/jwtprivate.key", "hunter2", "jwtprivate.key is not an RSA private key"),
        ],
    )
    def test_a_bad_file(self, tmp_path, file, content, text):
        path = tmp_path / "opt/tarvo-auth" / file
        path.parent.mkdir(parents=True)
        path.write_text(content)
        done = host_command("serve", TARVO_ROOT=tmp_path)
        assert_one_line(done, text)
        assert "hunter2" not in done.stderr


class TestUser:
    def test_creates_and_updates(self, client):
        def change(*options, stdin=""):
            done = host_command("user", "una", *options, stdin=stdin)
            assert done.returncode == 0, done.stderr
            return done.stdout

        printed = change("--password", "--second-factors", "authenticator", stdin=PASSWORD + "\n")
        app = pyotp.parse_uri(re.search(r"otpauth://\S+", printed)[0])
        assert client.send_code(client.token_for("una"), app.now())[0] == 200

        change("--second-factors", "--must-change-password")
        assert client.log_in("una")[1]["next"] == "reset"
        change("--no-active")
        assert client.log_in("una") == (400, "User inactive or locked")

    @pytest.mark.parametrize(
        ("options", "text"),
        [
            ([], "needs a password"),
            (["--password"], "must not be empty"),
            (["--type", "ldap", "--second-factors", "email"], "needs an e-mail address"),
        ],
    )
    def test_refuses_and_saves_nothing(self, db, options, text):
        assert_one_line(host_command("user", "una", *options), text)
        assert stored_rows(schema.users) == []


class TestReport:
    def test_prints_the_example(self):
        done = host_command("report", PROJECT / "examples/snapshot.json")
        assert (done.returncode, done.stderr) == (0, "")
        assert (done.stdout.count("<b>"), done.stdout.count(" Certificate ")) == (7, 3)

    @pytest.mark.parametrize("content", ["", "[]", '{"name": 1}', '{"disk": [{}]}', '{"cpu": 1}'])
    def test_refuses_what_is_no_snapshot(self, tmp_path, content):
        (tmp_path / "file").write_text(content)
        assert_one_line(host_command("report", tmp_path / "file"), "is not a node-health snapshot")
