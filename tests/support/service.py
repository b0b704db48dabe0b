"""The running application, in this process or another, and a client for it."""

import asyncio
import base64
import configparser
import contextlib
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

import requests
from tornado.netutil import bind_sockets

from tarvo_host import app, paths
from tests.support import PROJECT, SANITIZER
from tests.support.servers import wait_until
from utilities.util import make_rest_query

PASSWORD = "correct horse battery staple"


def configure(section, **values):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(paths.SETTINGS)
    parser[section].update({key: str(value) for key, value in values.items()})
    with paths.SETTINGS.open("w") as file:
        parser.write(file)


def audit_events():
    """The events published so far, without their times."""
    events = [json.loads(line) for line in paths.AUDIT_LOG.read_text().splitlines()]
    return [{key: value for key, value in event.items() if key != "time"} for event in events]


def id_key():
    return base64.b64encode(paths.LOCAL_CALLER_KEY.read_bytes()).decode()


def answer(response):
    """(status, JSON body or None). Two answers in one body would not parse."""
    return response.status_code, response.json() if response.content else None


class Client:
    def __init__(self, url):
        self.url = url

    def send(self, method, path, body=None, headers=None):
        data = {"data": body} if isinstance(body, bytes) else {"json": body}
        return answer(
            requests.request(method, self.url + path, headers=headers, timeout=60, **data)
        )

    def signed(self, body, headers=None, method="POST", path="/token"):
        return answer(make_rest_query(self.url + path, method, body, headers))

    def log_in(self, login_id, password=PASSWORD, headers=None, **more):
        body = {"credentials": {"loginid": login_id, "password": password}, **more}
        return self.send("POST", "/authenticate", body, headers)

    def token_for(self, login_id):
        return self.log_in(login_id)[1]["token"]

    def send_code(self, token, code):
        return self.send("POST", "/authenticate", {"credentials": {"token": token, "code": code}})

    def status(self, token):
        return self.send("POST", "/token", {"action": "get_status", "token": token})

    def refresh(self, token):
        return self.send("PUT", "/token", {"token": token})

    def log_out(self, uuid, jti):
        return self.signed({"uuid": uuid}, method="DELETE", path=f"/token/{jti}")


@contextlib.contextmanager
def in_thread():
    """Serves in this process, where a test can read the log and move the clock."""
    loop = asyncio.new_event_loop()
    sockets = bind_sockets(0, "127.0.0.1")

    async def start():
        server = app.make_server()
        server.add_sockets(sockets)
        return server

    server = loop.run_until_complete(start())
    thread = threading.Thread(target=loop.run_forever)
    thread.start()
    try:
        yield Client(f"http://127.0.0.1:{sockets[0].getsockname()[1]}")
    finally:
        loop.call_soon_threadsafe(loop.stop)
        thread.join()
        server.stop()
        loop.run_until_complete(server.close_all_connections())
        loop.close()


def child_environment(**more):
    """For a process that loads the product from this interpreter's environment."""
    own = {"VENV": sys.prefix, "PYTHONPATH": str(PROJECT / "host"), "TARVO_PORT": "0"}
    return {**os.environ, **SANITIZER, **own, **{name: str(text) for name, text in more.items()}}


def host_command(*arguments, stdin="", **variables):
    return subprocess.run(
        [PROJECT / "tarvo-host", *arguments],
        input=stdin,
        env=child_environment(**variables),
        capture_output=True,
        text=True,
        timeout=120,
    )


class Node(Client):
    """`tarvo-host serve` as a process of its own; a context manager."""

    def __init__(self, command=(PROJECT / "tarvo-host", "serve"), **variables):
        self.command, self.variables = command, variables

    def __enter__(self):
        descriptor, self.output_path = tempfile.mkstemp(prefix="tarvo-node-")
        self.process = subprocess.Popen(
            self.command,
            env=child_environment(**self.variables),
            stdout=descriptor,
            stderr=descriptor,
        )
        os.close(descriptor)
        wait_until(lambda: "Serving" in self.output() or self.process.poll() is not None)
        serving = re.search(r"Serving on (\S+);", self.output())
        assert serving, self.output()
        self.url = serving[1]
        return self

    def __exit__(self, *_):
        self.process.kill()
        self.process.wait()
        os.remove(self.output_path)

    def output(self):
        return Path(self.output_path).read_text()
