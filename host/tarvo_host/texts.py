"""Bounds on what a client's texts can put into the logs."""


def shortened(text, limit):
    """The text or, when it has over `limit` bytes, that much of its beginning and its end."""
    data = text.encode(errors="surrogatepass")
    if len(data) <= limit:
        return text
    head, tail = (end.decode(errors="ignore") for end in (data[: limit // 2], data[-limit // 2 :]))
    return f"{head} [{len(data) - limit} bytes cut] {tail}"
