from datetime import datetime, timedelta

import pytest
from sqlalchemy.exc import IntegrityError

from exceptions.zrexceptions import ZrException
from handlerworkers import tokenmint
from handlerworkers.twofa import TWOFA
from handlerworkers.twofaresponse import TWOFAResponse, save_twofa_response
from handlerworkers.twofausercfg import ZrTWOFAUserCfg
from tarvo_host import accounts, database, schema
from tests.support.tokens import stored_rows

pytestmark = pytest.mark.each_database


@pytest.mark.parametrize(
    "table",
    [
        tokenmint.Token.__table__,
        TWOFA.table_twofa,
        ZrTWOFAUserCfg.table_twofausercfg,
        TWOFAResponse.__table__,
    ],
    ids=str,
)
def test_each_mapping_fits_the_schema_in_a_registry_of_its_own(table):
    def shape(of):
        return [
            (c.name, c.primary_key, c.nullable, [key.target_fullname for key in c.foreign_keys])
            for c in of.columns
        ]

    assert shape(table) == shape(schema.metadata.tables[table.name])
    assert list(table.metadata.tables) == [table.name]


def test_records_take_their_columns_by_position_or_name():
    method = TWOFA.TWOFAT(1, "name", available=True)
    fields = [method.twofa_id, method.service_name, method.service_mask, method.available]
    assert fields == [1, "name", None, True]
    row = ZrTWOFAUserCfg.TWOFAUserCfg(*range(9))
    assert [getattr(row, column.name) for column in schema.twofausercfg.columns] == [*range(9)]


@pytest.mark.parametrize(
    ("record", "table"),
    [(TWOFA.TWOFAT, schema.twofa), (ZrTWOFAUserCfg.TWOFAUserCfg, schema.twofausercfg)],
    ids=["twofa", "twofausercfg"],
)
def test_records_take_the_column_names_of_a_row(add_user, record, table):
    add_user("ann", factors=["authenticator"])
    row = stored_rows(table)[0]
    made = record(**row._mapping)
    assert tuple(getattr(made, column.name) for column in table.columns) == row
    with pytest.raises(TypeError):
        record(**row._mapping, other=1)


def test_the_catalogue_lists_the_available_methods(db):
    database.change(schema.twofa.update().values(available=False))
    assert TWOFA().get_available_methods() == []
    database.change(schema.twofa.insert().values([(-1, None, None, True), (-2, "x", 8, None)]))
    assert TWOFA().get_available_methods() == [(-1, None, None, True)]


def test_the_provisioning_uri_is_that_of_the_users_authenticator(add_user):
    uuid = add_user("ann", factors=["email", "authenticator"])
    without = add_user("bob", factors=["email"])
    database.change(schema.twofa.update().values(available=False))
    assert ZrTWOFAUserCfg.get_provisioning_uri(uuid) == (
        "otpauth://totp/tarvo:ann%40example.org"
        f"?secret={accounts.factor_of(uuid, 1).secret}&issuer=tarvo"
    )
    for other in (without, "' OR ''='", 7):
        with pytest.raises(ZrException) as caught:
            ZrTWOFAUserCfg.get_provisioning_uri(other)
        assert caught.value.errormsg == "Invalid login id or password"


def test_a_new_code_replaces_only_the_users_usable_ones(alice, add_user, clock):
    codes = schema.twofaresponse
    database.change(codes.insert().values(uuid=alice, code="spent", available=False))
    save_twofa_response(add_user("bob"), 42)
    save_twofa_response(alice, "first")
    assert save_twofa_response(code="007", uuid=alice) is None

    expiry = datetime.utcnow() + timedelta(minutes=30)
    assert [row[2:] for row in stored_rows(codes)] == [
        ("spent", None, False),
        ("42", expiry, True),
        ("007", expiry, True),
    ]
    with pytest.raises(IntegrityError):
        save_twofa_response("nobody", "1")
