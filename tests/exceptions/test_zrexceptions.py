from exceptions.zrexceptions import ZrException


def test_the_message_is_kept_as_given():
    message = ["any object"]
    assert ZrException(message).errormsg is message
    assert ZrException.__bases__ == (Exception,)


def test_only_a_positional_message_is_also_the_text():
    positional, named = ZrException("no"), ZrException(errormsg="no")
    assert (positional.errormsg, positional.args, str(positional)) == ("no", ("no",), "no")
    assert (named.errormsg, named.args, str(named)) == ("no", (), "")
