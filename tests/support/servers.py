"""Real servers on loopback, each with a private configuration, started as root or not."""

import contextlib
import glob
import http.server
import json
import os
import pwd
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
from pathlib import Path
from typing import NamedTuple

import pytest
from aiosmtpd.controller import Controller


def program(name):
    """The path of a system program. Without it the test skips, or fails in CI."""
    folders = [
        *sorted(glob.glob("/usr/lib/postgresql/*/bin"))[-1:],
        os.environ["PATH"],
        "/usr/sbin",
    ]
    path = shutil.which(name, path=os.pathsep.join(folders))
    if path is None:
        give_up = pytest.fail if os.environ.get("CI") == "true" else pytest.skip
        give_up(f"{name} is not installed; scripts/install-test-servers installs it")
    return path


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(type=kind) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, explain=lambda: "timed out", seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, explain()
        time.sleep(0.02)


class Daemon:
    """A foreground server with a folder of its own; a context manager."""

    ready_line = None
    stop_signal = signal.SIGTERM

    def __enter__(self):
        with contextlib.ExitStack() as stack:
            self.folder = Path(stack.enter_context(tempfile.TemporaryDirectory(prefix="tarvo-")))
            self.log = self.folder / "log"
            self.account = {}
            self.command = self.set_up()
            self.start()
            self.clean_up = stack.pop_all().close
        return self

    def __exit__(self, *_):
        self.stop()
        self.clean_up()

    def run(self, *command):
        done = subprocess.run(command, capture_output=True, cwd=self.folder, **self.account)
        assert done.returncode == 0, done.stderr

    def start(self):
        with self.log.open("w") as log:
            self.process = subprocess.Popen(
                self.command, stdout=log, stderr=log, cwd=self.folder, **self.account
            )
        wait_until(lambda: self.process.poll() is not None or self.is_ready(), self.log.read_text)
        assert self.process.poll() is None, self.log.read_text()

    def is_ready(self):
        return self.ready_line in self.log.read_text()

    def stop(self):
        self.process.send_signal(self.stop_signal)
        self.process.wait(60)


class PostgreSQL(Daemon):
    ready_line = "ready to accept connections"
    stop_signal = signal.SIGINT  # Does not wait for clients.

    def set_up(self):
        if os.geteuid() == 0:  # PostgreSQL refuses to run as root.
            nobody = pwd.getpwnam("nobody")
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
            self.account = {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}
        port = free_port()
        self.url = f"postgresql://tarvo@127.0.0.1:{port}/postgres"
        self.run(program("initdb"), "-N", "-Ddata", "-Utarvo", "-Atrust", "-EUTF8", "--locale=C")
        return [program("postgres"), "-Ddata", "-h127.0.0.1", f"-p{port}", f"-k{self.folder}"]


class Slapd(Daemon):
    """Serves `people`, {uid: password}, in the clear and over TLS with `certificate`."""

    def __init__(self, people, certificate):
        self.people, self.certificate = people, certificate

    def set_up(self):
        slapd = program("slapd")
        self.port, self.tls_port = free_port(), free_port()
        self.certificate.private_key_and_cert_chain_pem.write_to_path(self.folder / "tls.pem")
        (self.folder / "slapd.conf").write_text(
            "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "moduleload /usr/lib/ldap/back_mdb.so\n"
            "TLSCertificateFile tls.pem\n"
            "TLSCertificateKeyFile tls.pem\n"
            "allow bind_anon_dn\n"  # An empty password then binds, as it does on many directories.
            "database mdb\n"
            "suffix ou=people,dc=example,dc=org\n"
            "directory .\n"
        )
        entries = ["dn: ou=people,dc=example,dc=org\nobjectClass: organizationalUnit\nou: people\n"]
        for uid, password in self.people.items():
            rdn = uid.replace(",", "\\,").replace("+", "\\+")
            entries.append(
                f"dn: uid={rdn},ou=people,dc=example,dc=org\nobjectClass: account\n"
                f"objectClass: simpleSecurityObject\nuid: {uid}\nuserPassword: {password}\n"
            )
        (self.folder / "people.ldif").write_text("\n".join(entries))
        self.run(slapd, "-Tadd", "-f", "slapd.conf", "-l", "people.ldif")
        urls = f"ldap://127.0.0.1:{self.port} ldaps://127.0.0.1:{self.tls_port}"
        return [slapd, "-f", "slapd.conf", "-d", "none", "-h", urls]

    def is_ready(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.tls_port)) == 0


class FreeRadius(Daemon):
    """Accepts `people`, {name: password}."""

    ready_line = "Ready to process requests"
    secret = "shared-with-the-test-server"

    def __init__(self, people):
        self.people = people

    def set_up(self):
        self.port = free_port(socket.SOCK_DGRAM)
        (self.folder / "users").write_text(
            "".join(
                f'{name} Cleartext-Password := "{password}"\n\tMessage-Authenticator = 0x00\n'
                for name, password in self.people.items()
            )
        )
        (self.folder / "radiusd.conf").write_text(f"""
            libdir = /usr/lib/freeradius
            logdir = {self.folder}
            run_dir = {self.folder}
            security {{
                reject_delay = 0
            }}
            client local {{
                ipaddr = 127.0.0.1
                secret = {self.secret}
                require_message_authenticator = yes
            }}
            modules {{
                pap {{
                }}
                files {{
                    filename = {self.folder}/users
                }}
            }}
            server default {{
                listen {{
                    type = auth
                    ipaddr = 127.0.0.1
                    port = {self.port}
                }}
                authorize {{
                    files
                    pap
                }}
                authenticate {{
                    pap
                }}
            }}
        """)
        return [program("freeradius"), "-X", "-d", self.folder]


@contextlib.contextmanager
def smtp_server():
    """Yields a server whose `messages` fill with the envelopes it receives."""

    class Mailbox:
        async def handle_DATA(self, _server, _session, envelope):
            controller.messages.append(envelope)
            return "250 OK"

    controller = Controller(Mailbox(), hostname="127.0.0.1", port=free_port())
    controller.messages = []
    controller.start()
    try:
        yield controller
    finally:
        controller.stop()


class Received(NamedTuple):
    method: str
    path: str
    headers: dict
    body: bytes


@contextlib.contextmanager
def https_server(certificate):
    """Yields a server that records its `requests` and gives its `answer`, (status, body)."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def serve(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            server.requests.append(Received(self.command, self.path, dict(self.headers), body))
            status, answer = server.answer
            self.send_response(status)
            if server.location:
                self.send_header("Location", server.location)
            self.end_headers()
            self.wfile.write(answer if isinstance(answer, bytes) else json.dumps(answer).encode())

        do_GET = do_POST = do_PUT = serve

        def handle(self):
            with contextlib.suppress(ConnectionError):  # A client may connect and send nothing.
                super().handle()

        def log_message(self, *_):
            pass

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    certificate.configure_cert(context)
    with http.server.HTTPServer(("127.0.0.1", 0), Handler) as server:
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.requests, server.answer, server.location = [], (200, {}), None
        server.host = f"localhost:{server.server_port}"
        server.url = f"https://{server.host}"
        threading.Thread(target=server.serve_forever, args=(0.01,), daemon=True).start()
        try:
            yield server
        finally:
            server.shutdown()
