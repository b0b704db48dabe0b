"""The ten modules as a package: what they need of a host, and how they can be called."""

import asyncio
import gc
import importlib.metadata
import logging
import subprocess
import sys
import sysconfig
from unittest import mock

import pytest
from jose import JOSEError
from sqlalchemy.exc import IntegrityError

from exceptions.zrexceptions import ZrException
from handlers.loginendpoint import AuthenticateHandler
from handlers.tokenendpoint import TokenEndpoint
from handlerworkers import tokenmint
from handlerworkers.twofa import TWOFA
from handlerworkers.twofausercfg import ZrTWOFAUserCfg
from tests.support.service import child_environment
from tests.support.tokens import forge
from utilities import util
from utilities.ha import selfwatch

MODULES = [
    "exceptions.zrexceptions",
    "handlers.loginendpoint",
    "handlers.tokenendpoint",
    "handlerworkers.tokenmint",
    "handlerworkers.twofa",
    "handlerworkers.twofaresponse",
    "handlerworkers.twofausercfg",
    "utilities.ha.selfwatch",
    "utilities.responsebuilder",
    "utilities.util",
]
IMPORT_ALL = "import " + ", ".join(MODULES)

# All that the modules ask of a host when they are imported.
BARE_HOST = {
    "enums/zrtwofatypeenums": "ZrTWOFATypeEnums = None",
    "enums/zrusertypeenums": "ZrUsertypeEnums = None",
    "factorapps/authapp": "",
    "handlerworkers/accountstate": "",
    "handlerworkers/confsource": "get_config = None",
    "handlerworkers/directory": (
        "ZrUsers = ZrUserInfo = get_user_access_type_by_loginid = logout_user_sessions = None"
    ),
    "handlerworkers/eventbus": "publisher = None",
    "handlerworkers/keyring": "ZrAPIKeys = None",
    "handlerworkers/twofauser": "ZrTWOFAUser = None",
    "handlerworkers/userrecords": "class ZrUserInfo:\n class UserInfo: uuid = 'users.uuid'",
    "log/zrlog": "get_logger = get_ha_logger = str",
    "mol/commonlibs/paths": "get_path = None",
    "mol/portal_client": "PortalClient = None",
    "nuvhmac/hmacauthorizer": "",
    "utilities/credcheck": "AuthUtil = None",
    "utilities/ha/hanames": "APPLIANCE_PUBLIC_KEY = APPLIANCE_PRIVATE_KEY = None",
    "utilities/ha/hanotices": "",
    "utilities/ha/hasettings": "get_ha_settings = None",
    "utilities/ha/loadstats": "",
    "utilities/ha/primacy": "",
    "utilities/propstore": "PropertiesManager = None",
    "utilities/replytemplates": "ResponseTemplate = None",
    "utilities/replywriter": "ResponseSender = None",
    "utilities/sectionconf": "config = None",
    # `verify_token` is here to clash with a function of the product.
    "utilities/zrconstants": (
        "AUTH_TOKEN_TYPE = verify_token = None\nclass ZrConstants:\n"
        " ZR_TABLE_TWOFA, ZR_TABLE_TWOFAUSERCFG, ZR_TABLE_TWOFARESPONSE = 'abc'"
    ),
    "utilities/zrpropconstants": "",
    "utilities/zrsessionmanager": "ZrSessionManager = None",
    "zrhmac/requests": "HmacAuth = None",
    "zrparser/zrparser": "ZrParser = None",
}


def python(code, **variables):
    command = [sys.executable, "-c", code]
    return subprocess.run(
        command, env=child_environment(**variables), capture_output=True, text=True
    )


@pytest.fixture
def bare_host(tmp_path):
    for name, text in BARE_HOST.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / f"{name}.py").write_text(text)
    return tmp_path


def test_the_wheel_holds_the_ten_modules_only():
    files = [str(file) for file in importlib.metadata.files("tarvo-auth")]
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    assert sorted(file for file in files if ".dist-info/" not in file) == [
        name.replace(".", "/") + suffix for name in MODULES
    ]


def test_they_import_and_exit_silently_in_this_host_and_in_a_bare_one(bare_host):
    for variables in ({}, {"PYTHONPATH": bare_host, "SQLALCHEMY_SILENCE_UBER_WARNING": 1}):
        done = python(IMPORT_ALL, **variables)
        assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


BUSY_DAEMONS = """
import threading, time
from handlerworkers import tokenmint
def ask():
    while True:
        tokenmint.is_user_logged_in("u")
for _ in range(2):
    threading.Thread(target=ask, daemon=True).start()
time.sleep(0.3)
"""
SHARED_SYMBOLS = f"import os, sys; sys.setdlopenflags(os.RTLD_NOW | os.RTLD_GLOBAL); {IMPORT_ALL}"


@pytest.mark.parametrize("host", [BUSY_DAEMONS, SHARED_SYMBOLS], ids=["daemons", "RTLD_GLOBAL"])
def test_an_unusual_host_does_not_crash_them(db, host):
    done = python(host, PYTHONWARNINGS="ignore::DeprecationWarning")  # utcnow, from 3.12 on
    assert (done.returncode, done.stderr) == (0, "")


def test_catching_an_error_leaves_a_generator_as_it_was():
    def generator():
        yield tokenmint.get_user_from_token("Bearer malformed")
        yield sys.exc_info()[1]

    steps = generator()
    try:
        raise KeyError
    except KeyError:
        next(steps)
        assert sys.exc_info()[0] is KeyError
    assert next(steps) is None


@pytest.mark.parametrize(
    ("fault", "error"),
    [
        ("no keys", "FileNotFoundError"),
        ("no module", "ModuleNotFoundError"),
        ("no name", "ImportError: cannot import name 'PortalClient'"),
    ],
)
def test_a_failed_import_raises_the_error_itself(bare_host, fault, error):
    client = bare_host / "mol/portal_client.py"
    client.unlink() if fault == "no module" else client.write_text("")
    root = {"TARVO_ROOT": bare_host} if fault == "no keys" else {}
    done = python("import handlers.tokenendpoint", PYTHONPATH=bare_host, **root)
    assert done.returncode == 1
    assert done.stderr.splitlines()[-1].startswith(error)


def test_without_a_root_the_paths_are_the_platforms(bare_host):
    code = "from utilities.util import *; print(CLIENT_KEYSTORE_PATH, KEYSTORE_PWD, TRUSTSTORE_PWD)"
    done = python(code, PYTHONPATH=bare_host, TARVO_ROOT="", TARVO_KEYSTORE_PASSWORD="pw")
    assert done.stdout == "/opt/tarvo-auth/certs/kbn_client_keystore.p12 pw None\n"


POSITIONAL_ONLY = {
    util: """delete_file:file_path get_public_key_from_cert:cert decrypt_util:enc_data
        interval_string_to_seconds:interval_string update_node_name_in_msg:message
        update_env_with_proxy_details:proxy_details get_cluster_logout_cmd:token""",
    tokenmint: """generate_2fa_token:uuid refresh_token:token is_token_refreshable:token_claims
        is_token_revoked:token_claims generate_reset_token:uuid validate_reset_token:token
        invalidate_reset_token:token generate_restricted_type_token:data get_token_for_jti:jti
        generate_temporary_token:allowed_uri get_sessions_for_users:user_uuids
        is_user_logged_in:uuid get_logged_in_token_for_user:uuid get_unverified_claims:token
        get_user_from_token:token""",
}


@pytest.mark.parametrize("module", POSITIONAL_ONLY, ids=lambda module: module.__name__)
def test_a_lone_argument_is_positional_only_and_never_quoted(module):
    for entry in POSITIONAL_ONLY[module].split():
        name, keyword = entry.split(":")
        for arguments, keywords in [((), {keyword: "secret"}), ((), {}), (("secret", 2), {})]:
            with pytest.raises(TypeError, match="incompatible function arguments") as caught:
                getattr(module, name)(*arguments, **keywords)
            assert "secret" not in str(caught.value)


def test_classes_and_methods_carry_their_names():
    for member, module, name in [
        (TokenEndpoint.post, "handlers.tokenendpoint", "TokenEndpoint.post"),
        (
            TokenEndpoint._create_sso_user,
            "handlers.tokenendpoint",
            "TokenEndpoint._create_sso_user",
        ),
        (AuthenticateHandler, "handlers.loginendpoint", "AuthenticateHandler"),
        (TWOFA.TWOFAT, "handlerworkers.twofa", "TWOFA.TWOFAT"),
        (tokenmint.verify_token, "handlerworkers.tokenmint", "verify_token"),
    ]:
        assert (member.__module__, member.__qualname__) == (module, name)


def test_a_verb_with_the_wrong_path_arguments_fails_before_its_ladder():
    handler = mock.Mock()
    for call in (lambda: TokenEndpoint.post(handler, "x"), lambda: TokenEndpoint.delete(handler)):

        async def run(call=call):
            await call()

        with pytest.raises(TypeError):
            asyncio.run(run())
    assert handler.mock_calls == []


@pytest.mark.each_database
def test_error_paths_leak_no_references_and_no_connections(db, client):
    """The `db` fixture checks the connections."""

    class Probe(str):
        """Every error below holds one of these, or a frame that does."""

    def survivors():
        gc.collect()
        kinds = (Probe, TokenEndpoint, AuthenticateHandler)
        return {id(item) for item in gc.get_objects() if issubclass(type(item), kinds)}

    before = survivors()
    expired = forge(exp=1)
    failures = [
        lambda: tokenmint.verify_token(Probe(expired)),
        lambda: tokenmint.invalidate_jti(Probe(expired)),
        lambda: tokenmint.generate_new_token(None, custom_claims={"a": Probe()}),
        lambda: tokenmint.get_user_from_token(Probe("Zr Ozs=")),
        lambda: ZrTWOFAUserCfg.get_provisioning_uri(Probe("nobody")),
        lambda: util.interval_string_to_seconds(Probe("x hours")),
        lambda: selfwatch.perform_self_node_monitoring({"cpu": {"percent": Probe("x")}}),
    ]
    for fail in failures:
        with pytest.raises((JOSEError, IntegrityError, ValueError, ZrException)):
            fail()
        assert sys.exc_info() == (None, None, None)
    assert tokenmint.get_user_from_token(Probe("Bearer x")) is None

    logging.disable()  # The captured records would keep the errors alive.
    try:
        for _ in range(20):
            assert client.status(expired)[0] == client.send_code("x", "y")[0] == 400
        client.send("GET", "/")
    finally:
        logging.disable(logging.NOTSET)
    assert survivors() <= before
