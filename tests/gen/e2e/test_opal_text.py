"""Text beyond ASCII through the program: a function that a debugger
describes, offered by a proxy on instance 1, is described back unchanged,
and an argument the description does not name is refused with its name as
given."""

import pytest

from board_program import start_board  # noqa: F401 - start_board is a fixture
from zrkopal import OpalError

FUNCTION = "e2e_temperature"
DESCRIPTION = "Temperature in °C, €"
ARGUMENT = "café argument"


def test_a_proxy_describes_and_refuses_in_the_debuggers_own_text(start_board):
    board = start_board(env={"OPAL_CHECK_UNSUPPORTED_ARGUMENTS": "1"})
    debugger = board.client("e2e.text")
    described = {FUNCTION: {"description": DESCRIPTION,
                            "args": {ARGUMENT: {"description": ARGUMENT, "type": "NumberU64", "optional": True}},
                            "retval": {"type": "Null"}}}
    debugger.serve("instance_getFunctionInfo", lambda client, params, message: described)
    debugger.call(1, "instance_registerProxyFunction", {"name": FUNCTION, "targetInstId": debugger.inst_id})

    info = debugger.call(1, "instance_getFunctionInfo", {"prefix": FUNCTION})[FUNCTION]
    assert info["description"] == DESCRIPTION
    assert list(info["args"]) == [ARGUMENT]
    assert info["args"][ARGUMENT]["description"] == ARGUMENT

    with pytest.raises(OpalError) as refused:
        debugger.call(1, FUNCTION, {"zé": 1})
    assert refused.value.code_name == "E_unsupported_argument_name"
    assert refused.value.data == {"name": "zé"}
