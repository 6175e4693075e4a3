"""The testbed's instance-control add-ons through the Python client:
debuggable state, per-instance execution, checkpoints, synchronous steps
answered with the events of an event buffer, and semihosting output, input
and calls answered by clients."""

import pytest

from opal_program import wait_until
from test_opal_testbed import COUNT, MODE, NAME, RESULT, testbed, testbed_program  # noqa: F401 (fixtures)
from zrkopal import OpalError

MODE_READ, MODE_CALL = 1, 2


def value(client, inst_id, rsc_id):
    read = client.call(inst_id, "resource_read", {"rscIds": [rsc_id]})
    return read["strings"][0] if rsc_id == NAME else read["data"][0]


def write(client, inst_id, rsc_id, data):
    assert client.call(inst_id, "resource_write", {"rscIds": [rsc_id], "data": [data]}) == {}


def stays(client, inst_id):
    """Whether COUNT stays while simulated time goes on."""
    count, ticks = value(client, inst_id, COUNT), client.call(1, "simulationTime_get")["ticks"]
    wait_until(lambda: client.call(1, "simulationTime_get")["ticks"] > ticks + 10 ** 8, client)
    return value(client, inst_id, COUNT) == count


def test_a_debuggable_state_halts_the_testbed_until_it_is_cleared(testbed):
    client, inst_id = testbed
    assert client.call(inst_id, "debuggableState_getAcknowledge") is False
    client.call(1, "simulationTime_run")
    assert client.call(inst_id, "debuggableState_setRequest") is None
    wait_until(lambda: client.call(inst_id, "debuggableState_getAcknowledge"), client)
    assert stays(client, inst_id)
    assert client.call(inst_id, "debuggableState_setRequest", {"request": 0}) is None
    assert client.call(inst_id, "debuggableState_getAcknowledge") is False
    assert not stays(client, inst_id)
    client.call(1, "simulationTime_stop")


def test_execution_switched_off_keeps_count_while_time_runs(testbed):
    client, inst_id = testbed
    assert client.call(inst_id, "perInstanceExecution_getState") == {"enable": True}
    assert client.call(inst_id, "perInstanceExecution_setState", {"enable": False}) is None
    assert client.call(inst_id, "perInstanceExecution_getState") == {"enable": False}
    client.call(1, "simulationTime_run")
    assert stays(client, inst_id)
    client.call(inst_id, "perInstanceExecution_setState", {"enable": 1})
    assert not stays(client, inst_id)
    client.call(1, "simulationTime_stop")
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "perInstanceExecution_setState", {"enable": 2})
    assert (refused.value.code_name, refused.value.message) == \
        ("E_argument_type_mismatch", "Cannot convert value to bool.")


def test_a_restored_checkpoint_brings_count_back(testbed, tmp_path):
    client, inst_id = testbed
    client.call(1, "simulationTime_run")
    wait_until(lambda: value(client, inst_id, COUNT) > 100, client)
    client.call(1, "simulationTime_stop")
    saved = value(client, inst_id, COUNT)
    assert client.call(inst_id, "checkpoint_save", {"checkpointDir": str(tmp_path)}) is None
    write(client, inst_id, COUNT, 5)
    assert value(client, inst_id, COUNT) == 5
    assert client.call(inst_id, "checkpoint_restore", {"checkpointDir": str(tmp_path)}) is None
    assert value(client, inst_id, COUNT) == saved
    for method, code_name in (("checkpoint_restore", "E_error_restoring_checkpoint"),
                              ("checkpoint_save", "E_error_saving_checkpoint")):
        with pytest.raises(OpalError) as refused:
            client.call(inst_id, method, {"checkpointDir": str(tmp_path / "missing")})
        assert refused.value.code_name == code_name


def test_a_synchronous_step_answers_with_the_hits_it_collected(testbed):
    client, inst_id = testbed
    buffer = client.call(inst_id, "eventBuffer_create",
                         {"eventStreamInfos": [{"sInstId": inst_id, "evSrcName": "OPAL_BREAKPOINT_HIT"}]})
    client.call(inst_id, "breakpoint_set",
                {"type": "data", "address": 0x100, "size": 4, "spaceId": 0, "dontStop": True})
    assert client.call(inst_id, "step_syncStepSetup", {"evBufId": buffer["evBufId"]}) == {}
    before = value(client, inst_id, COUNT)
    answer = client.call(inst_id, "step_syncStep", {"steps": 10}, timeout=30)
    assert value(client, inst_id, COUNT) == before + 10
    assert client.call(inst_id, "step_getStepCounterValue") == before + 10
    assert client.call(1, "simulationTime_get")["running"] in (False, 0)
    hits = answer["events"]
    assert len(hits) == 10
    assert [hit["fields"]["ACCESS_DATA"][0] for hit in hits] == list(range(before + 1, before + 11))
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "step_syncStep", {"unit": "Cycle"})
    assert refused.value.code_name == "E_unit_not_supported"
    client.call(1, "simulationTime_run")
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "step_syncStep")
    assert (refused.value.code_name, refused.value.message) == \
        ("E_stepping_blocked", "Cannot synchronously single step when simulation time is running.")
    client.call(1, "simulationTime_stop")


def test_each_debugger_steps_with_the_buffer_it_chose(testbed_program):
    """Another debugger's setup, taken or refused, leaves my steps' buffer."""
    mine, other = testbed_program.client("e2e.mine"), testbed_program.client("e2e.other")
    inst_id = mine.resolve("component.testbed")
    hits = mine.call(inst_id, "eventBuffer_create",
                     {"eventStreamInfos": [{"sInstId": inst_id, "evSrcName": "OPAL_BREAKPOINT_HIT"}]})
    mine.call(inst_id, "breakpoint_set", {"type": "data", "address": 0x100, "size": 4, "spaceId": 0, "dontStop": True})
    assert mine.call(inst_id, "step_syncStepSetup", {"evBufId": hits["evBufId"]}) == {}
    empty = other.call(inst_id, "eventBuffer_create", {"eventStreamInfos": []})
    assert other.call(inst_id, "step_syncStepSetup", {"evBufId": empty["evBufId"]}) == {}
    with pytest.raises(OpalError) as refused:
        other.call(inst_id, "step_syncStepSetup", {"evBufId": 77})
    assert refused.value.code_name == "E_unknown_event_buffer_id"
    assert len(mine.call(inst_id, "step_syncStep", {"steps": 3}, timeout=30)["events"]) == 3
    assert other.call(inst_id, "step_syncStep", {"steps": 3}, timeout=30)["events"] == []


def test_two_debuggers_pipelining_steps_each_get_an_answer(testbed_program):
    """Steps sent together by two debuggers: one waits for its stop, the
    other is refused while it does; neither goes unanswered."""
    first, second = testbed_program.client("e2e.first"), testbed_program.client("e2e.second")
    inst_id = second.resolve("component.testbed")
    answers = {}
    for round_ in range(3):
        sent = [(name, client, client.send_call(inst_id, "step_syncStep", {"steps": steps}))
                for name, client, steps in (("first", first, 200000), ("second", second, 1))]
        for name, client, request_id in sent:
            try:
                client.wait_result(request_id, timeout=30)
                answers[round_, name] = "stepped"
            except OpalError as error:
                answers[round_, name] = error.code_name
            except TimeoutError:
                answers[round_, name] = "no answer"
        second.call(1, "simulationTime_stop")
    assert set(answers.values()) <= {"stepped", "E_stepping_blocked"}, answers


def test_semihosting_output_comes_as_bytes_then_as_words(testbed):
    client, inst_id = testbed
    outputs = []
    client.on_event("ec_OPAL_SEMIHOSTING_OUTPUT", outputs.append)
    es_id = client.subscribe(inst_id, "OPAL_SEMIHOSTING_OUTPUT")
    client.call(1, "simulationTime_run")
    wait_until(lambda: outputs, client)
    client.call(inst_id, "eventStream_setOptions", {"esId": es_id, "options": {"useByteArray": False}})
    wait_until(lambda: any(not isinstance(event["fields"]["DATA"], bytes) for event in outputs), client)
    client.call(1, "simulationTime_stop")
    first = outputs[0]["fields"]
    assert (first["DATA"], first["SIZE"], first["FDES"]) == (b"tick 1000\n", 10, 1)
    words = [event["fields"] for event in outputs if not isinstance(event["fields"]["DATA"], bytes)][0]
    text = b"".join(word.to_bytes(8, "little") for word in words["DATA"])[:words["SIZE"]]
    assert text.startswith(b"tick ") and text.endswith(b"000\n")


def test_a_read_is_answered_with_input_data(testbed):
    client, inst_id = testbed
    requests = []

    def on_request(params):
        requests.append(params["fields"])
        client.call(inst_id, "semihosting_provideInputData", {"fDes": params["fields"]["FDES"], "data": b"hello\n"})

    client.on_event("ec_OPAL_SEMIHOSTING_INPUT_REQUEST", on_request)
    client.subscribe(inst_id, "OPAL_SEMIHOSTING_INPUT_REQUEST")
    write(client, inst_id, MODE, MODE_READ)
    client.call(1, "simulationTime_run")
    wait_until(lambda: value(client, inst_id, NAME) == "hello\n", client)
    client.call(1, "simulationTime_stop")
    assert requests == [{"FDES": 0, "SIZEHINT": 0}]
    assert value(client, inst_id, MODE) == 0


def test_a_call_is_answered_by_its_client_only(testbed_program, testbed):
    client, inst_id = testbed
    other = testbed_program.client("e2e.other")
    refusals = []

    def on_call(params):
        try:
            other.call(inst_id, "semihosting_return", {"retval": 9})
        except OpalError as error:
            refusals.append((error.code_name, error.message))
        client.call(inst_id, "semihosting_return", {"retval": 7})

    client.on_event("ec_OPAL_SEMIHOSTING_CALL_EXTENSION", on_call)
    extension = client.call(inst_id, "event_getEventSource", {"name": "OPAL_SEMIHOSTING_CALL_EXTENSION"})
    client.call(inst_id, "eventStream_create",
                {"evSrcId": extension["evSrcId"], "ecInstId": client.inst_id, "syncEc": True})
    write(client, inst_id, MODE, MODE_CALL)
    client.call(1, "simulationTime_run")
    wait_until(lambda: value(client, inst_id, RESULT) == 7, client)
    client.call(1, "simulationTime_stop")
    assert refusals == [("E_invalid_context", "Unprompted semihosting_return() call.")]
    assert value(client, inst_id, MODE) == 0


def test_a_client_that_leaves_during_its_call_lets_the_simulation_go_on(testbed_program, testbed):
    client, inst_id = testbed
    leaving = testbed_program.client("e2e.leaving")
    offered = []
    leaving.on_event("ec_OPAL_SEMIHOSTING_CALL_EXTENSION", offered.append)
    extension = leaving.call(inst_id, "event_getEventSource", {"name": "OPAL_SEMIHOSTING_CALL_EXTENSION"})
    leaving.call(inst_id, "eventStream_create",
                 {"evSrcId": extension["evSrcId"], "ecInstId": leaving.inst_id, "syncEc": True})
    write(client, inst_id, RESULT, 99)
    write(client, inst_id, MODE, MODE_CALL)
    client.call(1, "simulationTime_run")
    # The callback is answered without an answer to the call, which waits.
    wait_until(lambda: offered, leaving)
    leaving.poll(0.2)
    assert value(client, inst_id, MODE) == MODE_CALL
    leaving.close()
    wait_until(lambda: value(client, inst_id, MODE) == 0, client)
    assert value(client, inst_id, RESULT) == 0
    assert not stays(client, inst_id)
    client.call(1, "simulationTime_stop")
