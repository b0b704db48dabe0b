"""The mapped user record, and users' types."""

from sqlalchemy.orm import declarative_base

from tarvo_host import accounts, schema


class UserInfo(declarative_base()):
    __table__ = schema.users


class ZrUserInfo:
    UserInfo = UserInfo

    def get_user_type(self, uuid):
        user = accounts.by_uuid(uuid)
        return user.user_type if user else None

    def is_user_of_type(self, uuid, index):
        return self.get_user_type(uuid) == index
