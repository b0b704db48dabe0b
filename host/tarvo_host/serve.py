"""The `serve` command."""

import asyncio
import json
import os
import secrets
import shlex
import signal

from jose import JOSEError
from tornado.netutil import bind_sockets

from handlerworkers import tokenmint
from tarvo_host import HostError, accounts, app, first_start

ADDRESS = "127.0.0.1"
ADMIN = "admin"


def serve():
    asyncio.run(_serve())


async def _serve():
    _check_signing_key()
    sockets = _listen()
    server = app.make_server()
    server.add_sockets(sockets)

    stop = asyncio.Event()
    for number in (signal.SIGINT, signal.SIGTERM):
        asyncio.get_running_loop().add_signal_handler(number, stop.set)

    # Last, so that no failed start can make a password that nobody was shown.
    _welcome(f"http://{ADDRESS}:{sockets[0].getsockname()[1]}")
    await stop.wait()
    server.stop()
    await server.close_all_connections()


def _check_signing_key():
    try:
        tokenmint.generate_temporary_token("/")
    except JOSEError:
        raise HostError(first_start.UNUSABLE_KEY) from None


def _listen():
    port = os.environ.get("TARVO_PORT") or "8080"
    if not (port.isdecimal() and int(port) <= 65535):
        raise HostError("TARVO_PORT must be a number from 0 to 65535")
    try:
        return bind_sockets(int(port), ADDRESS)
    except OSError as error:
        raise HostError(f"cannot listen on {ADDRESS}:{port}: {error.strerror}") from None


def _welcome(url):
    """Makes the user admin if there is none, and says how to log in."""
    chosen = os.environ.get("TARVO_ADMIN_PASSWORD")
    shown = "YOUR-PASSWORD"
    if accounts.by_login_id(ADMIN) is None:
        password = chosen or secrets.token_urlsafe(18)
        accounts.save(ADMIN, password=password)
        if chosen:
            print(f"Created the user {ADMIN} with the password in TARVO_ADMIN_PASSWORD")
        else:
            print(f"Created the user {ADMIN} with the password {password} (shown only this once)")
            shown = password
    body = json.dumps({"credentials": {"loginid": ADMIN, "password": shown}})
    print(f"Log in with:\n  curl {url}/authenticate -d {shlex.quote(body)}")
    print(f"Serving on {url}; Ctrl-C stops it", flush=True)
