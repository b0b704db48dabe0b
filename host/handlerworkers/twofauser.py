"""The second-factor sequencer.

A user's progress lies in the table `twofaprogress`, so each step of a login may reach another
node. Whatever may happen only once is a conditional update, of which only one can win.
"""

import contextvars
import hmac
import secrets
import smtplib
import ssl
import time
from datetime import datetime, timedelta
from email.message import EmailMessage
from email.utils import formatdate

import pyotp
from sqlalchemy import or_

from enums.zrtwofatypeenums import ZrTWOFATypeEnums
from exceptions.zrexceptions import ZrException
from handlerworkers.tokenmint import get_unverified_claims
from handlerworkers.twofa import TWOFA
from handlerworkers.twofaresponse import TWOFAResponse, save_twofa_response
from handlerworkers.twofausercfg import ZrTWOFAUserCfg
from tarvo_host import accounts, database, settings
from tarvo_host.schema import twofaprogress
from utilities.zrconstants import ZrConstants
from utilities.zrsessionmanager import ZrSessionManager
from zrparser.zrparser import ZrParser

PENDING_LOGIN = timedelta(minutes=30)
NO_LOGIN = {"pending_until": None, "passed_mask": 0, "jti": None}

progress = twofaprogress.c

# The user whose last factor this very request has passed. It is never stored: a request that has
# shown only the password must not be able to see it. Tornado runs each request in its own context.
_finished = contextvars.ContextVar("finished", default=None)


class ZrTWOFAUser:
    def reset_twofa_methods(self, uuid):
        # The count of wrong codes stays: knowing the password must not buy further guesses.
        _update(uuid, **NO_LOGIN)

    def update_processed_flag_for_auth_method(self, uuid):
        _update(uuid, pending_until=datetime.utcnow() + PENDING_LOGIN)

    def has_twofa_methods_by_uuid(self, uuid):
        return bool(_configured(uuid))

    def all_twofa_methods_satisfied(self, uuid):
        return False  # No factor is remembered from one login to the next.

    def method_timeout_has_expired(self, uuid, method):
        return True  # Likewise.

    def execute_next_twofa(self, uuid, request):
        if _remaining(uuid)[0] is ZrTWOFATypeEnums.ZR_EMAIL:
            _send_code(uuid)

    def verify_twofa_code(self, uuid, code, request):
        # The token that passes the first factor owns the login, and no other can go on with it.
        jti = _token_id(request)
        is_own = or_(progress.passed_mask == 0, progress.jti == jti)
        if not _take_guess(uuid, is_own):
            return False
        passed = _passed_mask(uuid)
        method, *later = _remaining(uuid, passed)
        if not (isinstance(code, str) and _SPEND_CODE[method](uuid, code)):
            return False

        unchanged = _is_pending(), is_own, progress.passed_mask == passed
        if not later:
            finished = _update(uuid, *unchanged, **NO_LOGIN, wrong_codes=0)
            _finished.set(uuid if finished else None)
            return finished
        step = {"passed_mask": passed | method.service_mask, "jti": jti}
        if not _update(uuid, *unchanged, **step, wrong_codes=progress.wrong_codes - 1):
            return False
        self.execute_next_twofa(uuid, request)
        return True

    def get_next_twofa_method(self, uuid):
        if _finished.get() == uuid:
            _finished.set(None)
            return (ZrConstants.ZR_AUTH_SHORT,)
        method = _remaining(uuid)[0]
        return method.service_mask, method.service_name


def _token_id(request):
    """Of the token that came with the code, which the endpoint has verified."""
    return get_unverified_claims(ZrParser.parse(request)["credentials"]["token"])["jti"]


def _update(uuid, *conditions, **values):
    statement = twofaprogress.update().where(progress.uuid == uuid, *conditions)
    return database.change(statement.values(values)) == 1


def _is_pending():
    return progress.pending_until > datetime.utcnow()


def _configured(uuid):
    """The catalogue numbers of the user's second factors."""
    with ZrSessionManager() as manager:
        rows = manager.session.query(ZrTWOFAUserCfg.TWOFAUserCfg).filter_by(uuid=uuid)
        return {row.twofa_id for row in rows}


def _passed_mask(uuid):
    return database.fetch_one(twofaprogress.select().where(progress.uuid == uuid)).passed_mask


def _remaining(uuid, passed=None):
    """The factors still to pass. A method switched off in the catalogue never opens an account."""
    passed = _passed_mask(uuid) if passed is None else passed
    configured = _configured(uuid)
    masks = {mask for number, _, mask, _ in TWOFA().get_available_methods() if number in configured}
    kinds = [k for k in ZrTWOFATypeEnums if k.service_mask in masks and not k.service_mask & passed]
    if not kinds:
        raise ZrException("None of this user's second factors is available")
    return kinds


def _take_guess(uuid, condition):
    """Counts a guess as wrong before it is checked; false when none may be made."""
    policy = settings.section("ACCOUNT")
    now = datetime.utcnow()
    exhausted = progress.wrong_codes >= policy["max_wrong_codes"]
    rested = progress.last_guess <= now - timedelta(minutes=policy["lock_minutes"])
    _update(uuid, exhausted, rested, wrong_codes=0)
    return _update(
        uuid,
        condition,
        _is_pending(),
        ~exhausted,
        wrong_codes=progress.wrong_codes + 1,
        last_guess=now,
    )


def _same(code, expected):
    return hmac.compare_digest(code.encode(), expected.encode())


def _spend_authenticator_code(uuid, code):
    totp = pyotp.TOTP(accounts.factor_of(uuid, ZrTWOFATypeEnums.ZR_GOOGLEAUTH.service_mask).secret)
    current = int(time.time()) // totp.interval
    # One step either way allows for a phone's clock and for typing.
    for step in (current + 1, current, current - 1):
        if _same(code, totp.generate_otp(step)):
            return _update(uuid, progress.last_totp_step < step, last_totp_step=step)
    return False


def _spend_emailed_code(uuid, code):
    with ZrSessionManager() as manager:
        usable = manager.session.query(TWOFAResponse).filter_by(uuid=uuid, available=True)
        for row in usable.filter(TWOFAResponse.expiration > datetime.utcnow()):
            if _same(code, row.code):
                return usable.filter_by(twofaresponse_id=row.twofaresponse_id).delete() == 1
    return False


_SPEND_CODE = {
    ZrTWOFATypeEnums.ZR_GOOGLEAUTH: _spend_authenticator_code,
    ZrTWOFATypeEnums.ZR_EMAIL: _spend_emailed_code,
}


def _send_code(uuid):
    smtp = settings.section("SMTP")
    code = f"{secrets.randbelow(10**6):06}"
    save_twofa_response(uuid, code)

    message = EmailMessage()
    message["From"] = smtp["sender"]
    message["To"] = accounts.factor_of(uuid, ZrTWOFATypeEnums.ZR_EMAIL.service_mask).email
    message["Date"] = formatdate()
    message["Subject"] = "Your verification code"
    message.set_content(f"Your verification code is {code}\n")
    try:
        with smtplib.SMTP(smtp["host"], smtp["port"], timeout=smtp["timeout_seconds"]) as relay:
            if smtp["starttls"]:
                relay.starttls(context=ssl.create_default_context())
            relay.send_message(message)
    except OSError as error:
        raise ZrException("The verification code could not be sent") from error
