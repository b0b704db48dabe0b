"""The database schema. The product maps some of these tables but never creates one."""

from sqlalchemy import Boolean, Column, DateTime, ForeignKey, Integer, MetaData, String, Table

from enums.zrtwofatypeenums import ZrTWOFATypeEnums

metadata = MetaData()

users = Table(
    "users",
    metadata,
    Column("user_id", Integer, primary_key=True),
    Column("uuid", String, nullable=False, unique=True),
    Column("login_id", String, nullable=False, unique=True),
    Column("user_type", Integer, nullable=False),
    Column("access_type", String, nullable=False),
    Column("password_hash", String),
    Column("active", Boolean, nullable=False, default=True),
    Column("must_change_password", Boolean, nullable=False, default=False),
    Column("failed_logins", Integer, nullable=False, default=0),
    Column("locked_until", DateTime),
)

api_keys = Table(
    "api_keys",
    metadata,
    Column("key_id", Integer, primary_key=True),
    Column("public_key", String, nullable=False, unique=True),
    Column("uuid", ForeignKey("users.uuid"), nullable=False),
)

token = Table(
    "token",
    metadata,
    Column("token_id", Integer, primary_key=True),
    Column("token", String),
    Column("token_create", DateTime),
    Column("token_expire", DateTime, index=True),
    Column("uuid", String, nullable=False, index=True),
    Column("jti", String, index=True),
    Column("jti_available", Boolean),
    Column("jti_createdate", DateTime),
    Column("type", String),
)

twofa = Table(
    "twofa",
    metadata,
    Column("twofa_id", Integer, primary_key=True),
    Column("service_name", String),
    Column("service_mask", Integer),
    Column("available", Boolean),
)

twofausercfg = Table(
    "twofausercfg",
    metadata,
    Column("twofausercfg_id", Integer, primary_key=True),
    Column("user_id", Integer),
    Column("email", String),
    Column("phone", String),
    Column("twofa_id", Integer, ForeignKey("twofa.twofa_id")),
    Column("method", String),
    Column("uuid", String, index=True),
    Column("qrc_provisioning_uri", String),
    Column("secret", String),
)

twofaresponse = Table(
    "twofaresponse",
    metadata,
    Column("twofaresponse_id", Integer, primary_key=True),
    Column("uuid", ForeignKey("users.uuid"), nullable=False, index=True),
    Column("code", String),
    Column("expiration", DateTime),
    Column("available", Boolean),
)

# One row for each user who has second factors.
twofaprogress = Table(
    "twofaprogress",
    metadata,
    Column("uuid", ForeignKey("users.uuid"), primary_key=True),
    Column("pending_until", DateTime),  # null while no login waits for a code
    Column("passed_mask", Integer, nullable=False, default=0),
    Column("jti", String),  # of the token that passed those factors
    Column("wrong_codes", Integer, nullable=False, default=0),
    Column("last_guess", DateTime),
    Column("last_totp_step", Integer, nullable=False, default=0),
)


def create(engine):
    """Creates the tables that are missing, and fills an empty method catalogue."""
    with engine.begin() as connection:
        metadata.create_all(connection)
        if connection.execute(twofa.select()).first() is None:
            for kind in ZrTWOFATypeEnums:
                connection.execute(
                    twofa.insert().values(
                        service_name=kind.service_name,
                        service_mask=kind.service_mask,
                        available=True,
                    )
                )
