"""The Tornado application: the route table around the product's two endpoints."""

from tornado.httpserver import HTTPServer
from tornado.httputil import responses
from tornado.web import Application, HTTPError, RequestHandler

from handlers.loginendpoint import AuthenticateHandler
from handlers.tokenendpoint import TokenEndpoint
from tarvo_host import settings
from utilities.replytemplates import ResponseTemplate
from utilities.replywriter import ResponseSender
from utilities.responsebuilder import ResponseBuilder

# Beyond this the server does not even read a body. The parser's own limit is lower.
MAX_REQUEST_BYTES = 256 * 1024
# Both run on while another request holds the process, as one can for 20 seconds.
BODY_SECONDS = 30
IDLE_SECONDS = 60


class Conventions:
    def _request_summary(self):
        """What the log says of a request: not its query, where a client may have put a secret."""
        return f"{self.request.method} {self.request.path} ({self.request.remote_ip})"

    def write_error(self, status_code, exc_info=(None, None, None), **_):
        """Words the framework's own refusals like the endpoints'."""
        error = exc_info[1]
        message = error.log_message if isinstance(error, HTTPError) else None
        reply = ResponseTemplate.ErrorResp(message or responses[status_code], status_code)
        ResponseSender.sendresponse(ResponseBuilder.generate_response(reply), child=self)


class Login(Conventions, AuthenticateHandler):
    pass


class Token(Conventions, TokenEndpoint):
    SUPPORTED_METHODS = ("POST", "PUT")


class TokenById(Conventions, TokenEndpoint):
    SUPPORTED_METHODS = ("DELETE",)


class NotFound(Conventions, RequestHandler):
    def prepare(self):
        raise HTTPError(404)


def make_server():
    routes = [("/authenticate", Login), ("/token", Token), ("/token/([^/]+)", TokenById)]
    return HTTPServer(
        Application(routes, default_handler_class=NotFound),
        xheaders=settings.section("SERVER")["trust_proxy_headers"],
        max_body_size=MAX_REQUEST_BYTES,
        body_timeout=BODY_SECONDS,
        idle_connection_timeout=IDLE_SECONDS,
    )
