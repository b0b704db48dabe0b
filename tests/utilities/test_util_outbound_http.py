import contextlib
import json
import os
from unittest import mock

import pytest
import requests
from tornado.httputil import parse_body_arguments

from tests.support.servers import free_port
from utilities import util

PUBLIC, PRIVATE = util.APPLIANCE_PUBLIC_KEY, util.APPLIANCE_PRIVATE_KEY
SESSION_PATH = "/cgi-bin/module/flatui_proxy"


@pytest.fixture
def signer(monkeypatch):
    spy = mock.Mock(wraps=util.HmacAuth)
    monkeypatch.setattr(util, "HmacAuth", spy)
    return spy


@pytest.mark.parametrize(
    ("payload", "body", "content"),
    [
        ({"a": "é"}, b'{"a": "\\u00e9"}', '{"a": "\\u00e9"}'),
        (None, b"", PUBLIC),
        ({}, b"{}", PUBLIC),
    ],
    ids=["payload", "none", "empty"],
)
def test_a_query_signs_its_payload_or_else_the_public_key(peer, signer, payload, body, content):
    peer.answer = (500, "any status is returned")
    assert util.make_rest_query(peer.url, "put", payload, {}).status_code == 500
    signer.assert_called_once_with(peer.url, "put", PUBLIC, PRIVATE, content)
    [sent] = peer.requests
    assert (sent.method, sent.body, sent.headers["Content-Type"]) == (
        "PUT",
        body,
        "application/json",
    )


def test_the_callers_headers_replace_the_default(peer):
    util.make_rest_query(peer.url, "GET", headers={"X-Own": "1"})
    assert peer.requests[0].headers["X-Own"] == "1"
    assert "Content-Type" not in peer.requests[0].headers


def test_an_upload_can_be_read_by_its_receiver(peer, signer):
    util.make_rest_query(peer.url, "POST", {"ignored": 1}, files={"field": ("a.txt", b"content")})
    signer.assert_called_once_with(peer.url, "POST", PUBLIC, PRIVATE, PUBLIC.encode())
    [sent], fields, files = peer.requests, {}, {}
    parse_body_arguments(sent.headers["Content-Type"], sent.body, fields, files)
    assert (fields, files["field"][0].body) == ({}, b"content")


def test_nothing_is_sent_to_a_server_that_is_not_trusted(impostor):
    for files in (None, {"field": b"content"}):
        with pytest.raises(requests.exceptions.SSLError):
            util.make_rest_query(impostor.url, "POST", files=files)
    ok, why = util.is_valid_extn_container_cookie("id=1", impostor.host)
    assert (ok, "CERTIFICATE_VERIFY_FAILED" in why, impostor.requests) == (False, True, [])


def test_the_cookie_check_asks_the_session_service(peer, logged):
    peer.answer = (299, {"result": []})
    assert util.is_valid_extn_container_cookie("a=1; b=2", peer.host) == (True, {"result": []})
    [sent] = peer.requests
    assert (sent.method, sent.path, sent.headers["Cookie"]) == ("POST", SESSION_PATH, "a=1; b=2")
    assert json.loads(sent.body) == {"url": "/gui/sys/session", "method": "get"}
    assert logged() == [("DEBUG", "Validating Extension container cookie")]


def test_the_cookie_check_fails(peer, logged):
    peer.answer, peer.location = (302, {}), "/login"
    assert util.is_valid_extn_container_cookie("a=1", peer.host) == (False, "")
    assert logged()[1:] == [("ERROR", "Cookie validation failed with status code 302")]
    assert len(peer.requests) == 1, "a redirect was followed"

    ok, why = util.is_valid_extn_container_cookie("a=1", f"127.0.0.1:{free_port()}")
    assert (ok, "refused" in why, logged()[1:]) == (False, True, [("ERROR", why)])

    peer.answer = (200, b"<html>")
    with pytest.raises(requests.JSONDecodeError):
        util.is_valid_extn_container_cookie("a=1", peer.host)


@pytest.mark.parametrize(
    ("cookie", "proxy", "kind"),
    [
        (" id=hunter2", "", "InvalidHeader"),
        ("id=hunter2\n", "", "ValueError"),
        ("id=1", "http://bob:hunter2#t@host:1", "InvalidURL"),
    ],
)
def test_the_cookie_check_quotes_no_bad_input(peer, monkeypatch, logged, cookie, proxy, kind):
    monkeypatch.setenv("https_proxy", proxy)
    ok, why = util.is_valid_extn_container_cookie(cookie, peer.host)
    assert (ok, "hunter2" in why, logged()[1:]) == (False, False, [("ERROR", why)])
    assert kind in why


@pytest.mark.parametrize(
    ("address", "base"),
    [
        ("https://box/molvaren", "https://box"),
        ("box:8443/", "https://box:8443"),
        ("httpsgate.example", "https://httpsgate.example"),
        ("molvaren.example/molvaren", "https://molvaren.example"),
        ("molvaren", "https://molvaren"),
    ],
)
def test_an_appliances_address_is_completed(monkeypatch, address, base):
    post = mock.Mock(side_effect=OSError)  # These hosts do not exist.
    monkeypatch.setattr(requests, "post", post)
    util.is_valid_extn_container_cookie("a=1", address)
    assert (post.call_args.args, post.call_args.kwargs["timeout"]) == ((base + SESSION_PATH,), 20)


ON, OFF = {"is_enabled": True, "value": "http://proxy"}, {"is_enabled": False, "value": "http://no"}


@pytest.mark.parametrize(
    ("details", "error", "variables"),
    [
        (None, None, ["", "", ""]),
        ({"proxies": {"HTTP_PROXY": OFF, "HTTPS_PROXY": ON}}, None, ["", "http://proxy", "old"]),
        (
            {"proxies": {"HTTP_PROXY": ON, "HTTPS_PROXY": OFF}, "noProxy": ["a", "b"]},
            None,
            ["http://proxy", "", "a,b"],
        ),
        ({"noProxy": ["a"]}, AttributeError, ["old", "old", "old"]),
        ({"proxies": {"HTTP_PROXY": ON}}, AttributeError, ["http://proxy", "old", "old"]),
        ({"proxies": {"HTTP_PROXY": {"is_enabled": 1}}}, TypeError, ["old", "old", "old"]),
    ],
)
def test_proxy_variables(monkeypatch, details, error, variables):
    names = ["http_proxy", "https_proxy", "no_proxy"]
    for name in names:
        monkeypatch.setenv(name, "old")
    with pytest.raises(error) if error else contextlib.nullcontext():
        util.update_env_with_proxy_details(details)
    assert [os.environ[name] for name in names] == variables
