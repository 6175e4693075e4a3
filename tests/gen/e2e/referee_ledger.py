"""The referee's ledger: who the program charges for what it asks and keeps
on a connection's behalf, and whether it waits again for a debugger that
has let a waited callback pass, each read at the socket while the hostile
connections act.

A keeper, a connection of the referee's own, answers the ping back of its
own recursive ping and what makes a proxy source of it, and leaves the other
questions of the program's unanswered, as a debugger may that never asked
for them:
- a flooder makes the program ask the keeper, for the flooder, more
  questions than a connection may leave unanswered: it names the keeper's
  instance as the target of its proxy functions (each registration asks the
  keeper about the function), or calls a stream of its proxy event source
  that stands for one of the keeper's (each call is passed on). They are
  the flooder's to owe: the keeper's own ping still pings it back;
- the keeper's event buffer, whose callbacks it asked to be waited for, is
  flushed twice: the first callback passes the answer time, and the
  second is sent without waiting.
And the honest debugger, whose buffers hold all but a little of its
allowance, is refused a recursive ping whose ping back, kept until it is
answered, is larger than what is left."""

import threading
import time

from hostile_debugger import HostileDebugger, request_template, rightly
from progress import clock_of, cpu_seconds
from zrkopal import Response
from zrkopal.errors import code_name

OWED_BOUND = 16384  # README: the questions a connection may leave unanswered
FLOOD = OWED_BOUND + 64
KEEPER_NAME = "referee.ledger"
FLOODER_NAME = "referee.ledger.flooder"
SOURCE_NAME = "referee_ledger"  # the flooder's proxy event source
CALLBACK = "ebc_default"  # the callback of an event buffer that names none
# What the keeper answers of the questions asked for the flooder: what makes
# its proxy event source and stream. What the flooder makes it ask past that.
DESCRIBED = ("event_getEventSource", "eventStream_create")
FLOODED = ("instance_getFunctionInfo", "eventStream_getCounter")
# A wait of the ledger's ends unjudged once the program has spent so much
# CPU, or so much time has passed, without what it waits for: a loaded
# machine slows both alike.
WAIT_CPU = 20.0
WAIT_WALL = 120.0


def shown(answer):
    """A ping's answer without its payload."""
    if not isinstance(answer, Response) or not isinstance(answer.result, dict):
        return str(answer)
    return str({key: [code_name(code) for code in value] if key == "errors" else value
                for key, value in answer.result.items() if key != "payload"})


def settle(done, pid):
    """Waits until done(); whether it came before WAIT_CPU seconds of the
    program's CPU or WAIT_WALL seconds of its time."""
    clock = clock_of(pid)
    started, cpu_before = clock(), cpu_seconds(pid)
    while not done():
        if cpu_seconds(pid) - cpu_before > WAIT_CPU or clock() - started > WAIT_WALL:
            return False
        time.sleep(0.05)
    return True


class Ledger:
    """One round's keeper and flooder, playing on a thread of their own from
    start() to faults(), which gives what they saw the program do wrong."""

    def __init__(self, board, world, rng):
        self.board, self.world, self.rng = board, world, rng
        self.pid = board.process.pid
        self.asked = []  # the keeper's questions, in the order they came
        self._faults = []
        self._thread = threading.Thread(target=self._play, daemon=True)

    def start(self):
        self._thread.start()

    def faults(self):
        self._thread.join()
        return self._faults

    def _question(self, question):
        self.asked.append(question)
        return "right" if question.method in DESCRIBED else "never"

    def _play(self):
        keeper = HostileDebugger(self.board.host, self.board.port, self.rng, self._question)
        flooder = HostileDebugger(self.board.host, self.board.port, self.rng, rightly)
        try:
            if keeper.register(KEEPER_NAME) is None or flooder.register(FLOODER_NAME) is None:
                self.world.tried("ledger", "unjudged: not registered")
                return
            waited = self._first_flush(keeper)
            self._flood(keeper, flooder)
            self._judge(self._own_ping(keeper), "questions asked for another")
            self._judge(waited is not None and self._second_flush(keeper, *waited), "waited callbacks")
        finally:
            keeper.close()
            flooder.close()

    def _judge(self, judged, what):
        self.world.tried("ledger", ("judged: " if judged else "unjudged: ") + what)

    def _callbacks(self, since):
        return [question for question in self.asked[since:] if question.method == CALLBACK]

    def _first_flush(self, keeper):
        """Makes the keeper's buffer on cpu0 or the DMA controller, whose
        callbacks it asks to be waited for, and flushes it: (emitter label,
        buffer, flush request), None when refused."""
        label = self.rng.choice(("cpu0", "DMA controller"))
        emitter = self.world.targets[label]
        created = keeper.call(emitter, "eventBuffer_create",
                              {"eventStreamInfos": [], "syncEbc": True, "ebcInstId": keeper.caller()}, timeout=30)
        if not isinstance(created, dict) or "evBufId" not in created:
            return None
        flush = keeper.send(emitter, "eventBuffer_flush", {"evBufId": created["evBufId"]})
        return None if flush is None else (label, created["evBufId"], flush)

    def _flood(self, keeper, flooder):
        """Makes the program ask the keeper, for the flooder, more questions
        than a connection may leave unanswered, in one of two ways drawn.
        Done once the program has refused those past the bound (or given up
        on the rest)."""
        kind = self.rng.choice(sorted(self.FLOODS))
        self.world.tried("ledger", "flooded through " + kind)
        sent = self.FLOODS[kind](self, keeper, flooder)
        if sent:
            settle(lambda: len(flooder.results) >= sent - OWED_BOUND or flooder.closed_by_server, self.pid)
        self.world.tried("ledger", "questions asked of the keeper for the flooder", count=self._flooded())

    def _flooded(self):
        return sum(question.method in FLOODED for question in self.asked)

    def _proxy_functions(self, keeper, flooder):
        """Proxy functions naming the keeper's instance: each registration
        asks the keeper about its function. The registrations sent."""
        host = self.rng.choice([inst_id for inst_id in self.world.targets.values()
                                if "instance_registerProxyFunction" in self.world.functions[inst_id]])
        for number in range(FLOOD):
            if flooder.send(host, "instance_registerProxyFunction",
                            {"name": f"referee_ledger{number}", "targetInstId": keeper.caller()}) is None:
                return number
        return FLOOD

    def _proxy_stream_calls(self, keeper, flooder):
        """A proxy event source standing for one of the keeper's, which the
        keeper describes and makes a stream of, and calls on that stream,
        each passed on to the keeper. The calls sent."""
        host = self.world.targets[self.rng.choice(("cpu0", "DMA controller"))]
        registered = flooder.send(host, "event_registerProxyEventSource",
                                  {"name": SOURCE_NAME, "targetInstId": keeper.caller()})
        if registered is None or not isinstance(flooder.wait(registered, 30), Response):
            return 0
        source = flooder.call(host, "event_getEventSource", {"name": SOURCE_NAME}, timeout=30)
        stream = flooder.call(host, "eventStream_create", {"evSrcId": source.get("evSrcId") if isinstance(
            source, dict) else None, "ecInstId": flooder.caller()}, timeout=30)
        if not isinstance(stream, int):
            return 0
        template = request_template(host, "eventStream_getCounter", {"esId": stream})
        for number in range(FLOOD):
            if flooder.send_template(template, host, "eventStream_getCounter") is None:
                return number
        return FLOOD

    FLOODS = {"proxy functions": _proxy_functions, "a proxy event source's stream calls": _proxy_stream_calls}

    def _own_ping(self, keeper):
        """The keeper's recursive ping to a target: its ping back must come
        (the questions it owes are the flooder's); whether it was judged."""
        label = self.rng.choice(sorted(self.world.targets))
        since = len(self.asked)
        ping = keeper.send(self.world.targets[label], "instance_ping2", {"payload": 7, "recursive": 1, "nCalls": 1})
        if ping is None:
            return False

        def ping_back():
            return next((question for question in self.asked[since:] if question.method == "instance_ping2"), None)
        settle(lambda: ping_back() is not None or ping in keeper.results, self.pid)
        back = ping_back()
        if back is not None:
            keeper.answer(back)
            return self._flooded() >= OWED_BOUND - 64
        answer = keeper.results.get(ping)
        if not isinstance(answer, Response):
            return False
        self._faults.append(
            f"the ledger's keeper, which another connection made the program ask {FLOOD} questions it left "
            f"unanswered, was not pinged back by its own recursive instance_ping2 on {label}: the program's "
            f"questions for the other connection were charged to the keeper "
            f"(its ping was answered {shown(answer)})")
        return True

    def _second_flush(self, keeper, label, buffer, first):
        """Once the first flush is answered, its callback having waited the
        answer time, the next flush's callback must be sent without waiting;
        whether it was judged."""
        if not settle(lambda: first in keeper.results, self.pid) or not self._callbacks(0) or \
                not isinstance(keeper.results[first], Response):
            return False
        since, events = len(self.asked), keeper.events
        started = time.monotonic()
        second = keeper.send(self.world.targets[label], "eventBuffer_flush", {"evBufId": buffer})
        if second is None or not settle(lambda: second in keeper.results, self.pid):
            return False
        took = time.monotonic() - started
        if self._callbacks(since):
            self._faults.append(
                f"the {label} waited again for an event buffer's callback to the ledger's keeper after it had let "
                f"one pass the answer time: the next flush's callback asked for an answer, and the flush was "
                f"answered after {took:.1f} s")
            return True
        return keeper.events > events


def ping_back_charged(honest, left, answer_of):
    """The honest debugger's recursive ping on instance 0 whose ping back,
    kept until it is answered, is twice the `left` bytes its allowance
    leaves: the fault when it is carried out (none when it is refused, for
    that or any other reason, or gets no answer: others see to those).
    answer_of(request id) waits for the answer."""
    payload = b"\x11" * (2 * left)
    answer = answer_of(honest.send(0, "instance_ping2", {"payload": payload, "recursive": 1, "nCalls": 1}))
    if not isinstance(answer, Response):
        return []
    return [f"the honest debugger, whose buffers leave {left} bytes of its allowance, was not refused a recursive "
            f"instance_ping2 whose ping back, kept until it is answered, holds {2 * left} bytes: the ping back was "
            f"not charged to it (answered {shown(answer)})"]
