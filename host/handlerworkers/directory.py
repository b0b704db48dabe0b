"""The user directory."""

from handlerworkers import tokenmint
from handlerworkers.eventbus import publisher
from handlerworkers.userrecords import ZrUserInfo
from log.zrlog import get_logger
from tarvo_host import accounts

__all__ = ["ZrUserInfo", "ZrUsers", "get_user_access_type_by_loginid", "logout_user_sessions"]

logger = get_logger(__name__)


class ZrUsers:
    def user_exists(self, login_id):
        return accounts.by_login_id(login_id) is not None

    def create_user(self, record, _creator):
        return accounts.create(
            record["credentials"]["loginid"],
            user_type=record["type"],
            access_type=record["access_type"],
            active=bool(record["status"]),
        )

    def get_uuid_by_loginid(self, login_id):
        user = accounts.by_login_id(login_id)
        return user.uuid if user else None

    def get_login_id_by_uuid(self, uuid):
        user = accounts.by_uuid(uuid)
        return user.login_id if user else None

    def get_user_info(self, uuids):
        found = filter(None, map(accounts.by_uuid, uuids))
        return [{"uuid": user.uuid, "user_type": user.user_type} for user in found]


def get_user_access_type_by_loginid(login_id):
    return accounts.by_login_id(login_id).access_type


def logout_user_sessions(uuid, jti=None, *, source=None, **details):
    """Revokes one token id of the user, or all of them. Gives (ok, message).

    A session that has already ended, or whose rows are gone, counts as ended.
    """
    token = jti and tokenmint.get_token_for_jti(jti)
    if token:
        # The token decides, not the directory: a report token can name a user unknown to it.
        if tokenmint.get_unverified_claims(token)["uuid"] != uuid:
            return False, "That session is not this user's"
        tokenmint.invalidate_jti(jti=jti)
    elif not (
        accounts.by_uuid(uuid) or (isinstance(uuid, str) and tokenmint.is_user_logged_in(uuid))
    ):
        return False, "No such user"
    elif jti is None:
        tokenmint.invalidate_jti(uuid=uuid)
    else:
        return True, "No such session"
    try:
        publisher.publish_event(user_id=uuid, source=source, event="Logout", jti=jti, **details)
    except OSError:  # Were it raised, the caller would not go on to its other users.
        logger.exception("The logout of %s could not be published", uuid)
        return False, "Logged out, but the audit log could not be written"
    return True, "Logged out"
