import pytest

from utilities import responsebuilder
from utilities.replytemplates import ResponseTemplate as Templates

generate = responsebuilder.ResponseBuilder.generate_response

PLAIN_KINDS = {
    200: """LDAPResp ConfigResp QRCResp EventResp RespAffirmative APIKeyResp APIKeyRespPKey UserResp
        SamlUserRespLoginSuccessful TWOFAResp RespSuccessWithUUID RespSuccessWithCluster Response
        RespSuccessWithClusterCommands HATaskResponse HATaskIdResponse ClusterHealthResponse
        ResponseOKWithWarning""",
    201: "UserRespApplianceCreated UserRespCreateSuccessful",
    400: "AuthRespInvalidCredentials ErrorResp Response400",
    401: "Response401",
    404: "Response404 APIKeyRespPublicKeyUnavailable",
    409: "UserExists",
    500: "CriticalResp",
}


@pytest.mark.parametrize("status", PLAIN_KINDS)
def test_each_kind_has_its_status_and_its_body_as_json(status):
    for kind in PLAIN_KINDS[status].split():
        assert generate(getattr(Templates, kind)({"a": "</b>"})) == (status, '{"a": "<\\/b>"}'), (
            kind
        )


@pytest.mark.parametrize(
    ("template", "result"),
    [
        (Templates.TokenStatus("active"), '{"status": "active"}'),
        (Templates.RespSuccessWithToken("t"), (200, '{"token": "t"}')),
        (Templates.AuthRespIncomplete("t", "email"), (202, '{"token": "t", "next": "email"}')),
        (Templates.ErrorResp("no", "unchecked"), ("unchecked", '"no"')),
        (Templates.Response([], 418), (418, "[]")),
        (None, None),
        ({"error_msg": "no"}, None),
    ],
)
def test_other_objects(template, result):
    assert generate(template=template) == result


def test_the_earlier_of_two_kinds_decides():
    class Both(Templates.Response400, Templates.Response404):
        response_404 = "earlier"

    assert generate(Both("later")) == (404, '"earlier"')


def test_kinds_are_looked_up_when_their_turn_comes(monkeypatch):
    monkeypatch.delattr(Templates, "Response404")
    assert generate(Templates.Response401("early")) == (401, '"early"')
    with pytest.raises(AttributeError, match="Response404"):
        generate(Templates.Response400("late"))


def test_the_body_is_encoded_before_the_status_is_read():
    template = Templates.ErrorResp(object())
    del template.error_code
    with pytest.raises(TypeError, match="JSON serializable"):
        generate(template)
