"""Writes an answer to the client."""


class ResponseSender:
    @staticmethod
    def sendresponse(pair, child):
        """Sends (status, JSON text) on the request handler `child`. The first answer stands."""
        if getattr(child, "has_answer", False):
            return
        status, text = pair
        child.set_status(status)
        child.set_header("Content-Type", "application/json")
        child.set_header("Cache-Control", "no-store")
        if text:
            child.write(text + "\n")
        child.has_answer = True
