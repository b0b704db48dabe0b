"""Whether an account may be used, and the lock after too many wrong passwords."""

from datetime import datetime, timedelta

from enums.zrusertypeenums import ZrUsertypeEnums
from handlerworkers.eventbus import publisher
from tarvo_host import accounts, database, settings
from tarvo_host.schema import users


def is_uuid_available(uuid):
    user = accounts.by_uuid(uuid)
    if user is None or not user.active:
        return False
    return user.locked_until is None or user.locked_until <= datetime.utcnow()


def reset_password_on_login(uuid):
    return accounts.by_uuid(uuid).must_change_password


def update_successful_login(uuid):
    database.change(_update(uuid).values(failed_logins=0))


def update_failed_login(uuid, login_id, audit_source):
    # Such a user has no password to guard, and anyone could lock them out of single sign-on.
    if accounts.by_uuid(uuid).user_type == ZrUsertypeEnums.ZR_USERTYPE_SAML.index:
        return
    policy = settings.section("ACCOUNT")
    # The database does the counting, since failures may arrive at several nodes at once.
    database.change(_update(uuid).values(failed_logins=users.c.failed_logins + 1))
    until = datetime.utcnow() + timedelta(minutes=policy["lock_minutes"])
    at_limit = _update(uuid).where(users.c.failed_logins >= policy["max_failed_logins"])
    if database.change(at_limit.values(failed_logins=0, locked_until=until)):
        publisher.publish_event(
            user_id=uuid,
            source=audit_source,
            event="Account Locked",
            message=f"Too many failed logins for user [{login_id}]",
        )


def _update(uuid):
    return users.update().where(users.c.uuid == uuid)
