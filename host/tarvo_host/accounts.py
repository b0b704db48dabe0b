"""Reading and writing user records, for the directory and the command line."""

import uuid as uuids

import argon2
import pyotp
from sqlalchemy import bindparam

from enums.zrtwofatypeenums import ZrTWOFATypeEnums
from enums.zrusertypeenums import ZrUsertypeEnums
from tarvo_host import HostError, database
from tarvo_host.schema import twofa, twofaprogress, twofausercfg, users
from utilities.zrconstants import NAMED_ACCESS_TYPE

hasher = argon2.PasswordHasher(type=argon2.Type.ID)

TYPES_WITH_PASSWORD = (
    ZrUsertypeEnums.ZR_USERTYPE_USER.index,
    ZrUsertypeEnums.ZR_DASHBOARD_USER.index,
)

# Built once: most requests run one of them.
_BY_UUID = users.select().where(users.c.uuid == bindparam("value"))
_BY_LOGIN_ID = users.select().where(users.c.login_id == bindparam("value"))


def by_uuid(uuid):
    return _find(_BY_UUID, uuid)


def by_login_id(login_id):
    return _find(_BY_LOGIN_ID, login_id)


def _find(statement, value):
    # The value may be anything that JSON can carry, and the database would coerce or refuse it.
    if not isinstance(value, str):
        return None
    return database.fetch_one(statement, value=value)


def create(login_id, **columns):
    """Adds a user and gives the uuid. A login id that is taken is the database's error."""
    database.change(_insert(login_id, **columns))
    return by_login_id(login_id).uuid


def _insert(login_id, **columns):
    if not (isinstance(login_id, str) and login_id and login_id.isprintable()):
        raise HostError("a login id must be printable text")
    defaults = {
        "uuid": str(uuids.uuid4()),
        "user_type": ZrUsertypeEnums.ZR_USERTYPE_USER.index,
        "access_type": NAMED_ACCESS_TYPE,
    }
    return users.insert().values({**defaults, **columns, "login_id": login_id})


def save(login_id, *, password=None, factors=None, email=None, **columns):
    """Creates or updates a user and gives the uuid. What is None stays as it was."""
    if password is not None and (password == "" or "\0" in password):
        raise HostError("the password must not be empty or hold a NUL")
    columns = {name: value for name, value in columns.items() if value is not None}
    if password is not None:
        columns.update(password_hash=hasher.hash(password), failed_logins=0, locked_until=None)

    is_new = not (login_id.isprintable() and by_login_id(login_id))
    with database.engine().begin() as connection:
        if is_new:
            connection.execute(_insert(login_id, **columns))
        elif columns:
            connection.execute(users.update().where(users.c.login_id == login_id).values(columns))
        user = connection.execute(users.select().where(users.c.login_id == login_id)).one()
        if user.user_type in TYPES_WITH_PASSWORD and user.password_hash is None:
            raise HostError("a local or dashboard user needs a password")
        if user.user_type not in TYPES_WITH_PASSWORD and password is not None:
            raise HostError("only local and dashboard users have a password here")
        if factors is not None:
            _set_factors(connection, user, factors, email)
    return user.uuid


def _set_factors(connection, user, factors, email):
    """Replaces the user's second factors. An authenticator gets a new secret."""
    if ZrTWOFATypeEnums.ZR_EMAIL in factors and not (email and email.isprintable()):
        raise HostError("an e-mailed code needs an e-mail address")
    for table in (twofausercfg, twofaprogress):
        connection.execute(table.delete().where(table.c.uuid == user.uuid))
    if factors:
        connection.execute(twofaprogress.insert().values(uuid=user.uuid))
    for kind in dict.fromkeys(factors):
        method = connection.execute(
            twofa.select().where(twofa.c.service_mask == kind.service_mask)
        ).one()
        connection.execute(
            twofausercfg.insert().values(
                user_id=user.user_id,
                uuid=user.uuid,
                email=email,
                twofa_id=method.twofa_id,
                method=method.service_name,
                secret=pyotp.random_base32() if kind is ZrTWOFATypeEnums.ZR_GOOGLEAUTH else None,
            )
        )


def factor_of(uuid, service_mask):
    """The user's configuration of one second factor, or None."""
    return database.fetch_one(
        twofausercfg.select()
        .select_from(twofausercfg.join(twofa))
        .where(twofausercfg.c.uuid == uuid, twofa.c.service_mask == service_mask)
    )
