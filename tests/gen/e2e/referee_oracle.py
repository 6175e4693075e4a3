"""The honest debugger as an oracle: it keeps a model of everything it made
(its instance, event buffers and their streams, streams made directly and
through a proxy event source of its own, a proxy function naming its own
instance) and, after the hostile connections have acted, checks that each
still exists and answers as made, and that every callback and record it
received for what it made was one it asked for.

What it makes is quiet: its streams count on sources that fire at reset
only, and its buffers' streams as well, so that any record in its buffers
or call for its streams was forged; a buffer calls it back once for each
flush it asked for, never more.

Before the others act, a trespasser (a hostile connection of the referee's
own) plays the ways in through which the program's own work once reached
another's objects, leaving the honest debugger's objects where they would
be hit:
- its proxy event source on cpu0 stands for one of the DMA controller's,
  its streams through it are destroyed at the controller directly, the
  honest debugger's next streams there take the freed ids, and then it
  unregisters the source (whose shadows on cpu0 stayed);
- its event buffer on cpu0 holds a stream on its proxy source on the
  controller (standing for one of its own), it unregisters the source, the
  honest debugger's next streams at the controller take the freed id, and
  it destroys its buffer;
- it sends `ec_eventBuffer` notifications to cpu0 naming the honest
  debugger's buffer stream (by its source instance and every small esId),
  enough to fill the 4 KiB `send` buffer many times over;
- it calls the callbacks through which the program tells cpu0 and the DMA
  controller of its global events, under every small esId, saying that
  the honest debugger's instance has left.

Once the others have acted, the honest debugger also makes a buffer and a
stream for a second instance of its own, which registers a proxy event
source, and unregisters that instance: what it made for it must go, as the
program tells the instances that it left."""

import collections
import threading
import time

from referee_moves import LEAVING_SOURCE, TRESPASS
from zrkopal import ErrorResponse, Response

QUIET_SOURCES = (LEAVING_SOURCE, "TMPLT")  # the DMA controller's sources, which fire at reset only
PROXIED = "AutoReload"  # the controller's source the trespasser's proxy source on cpu0 stands for
OWN_SOURCE = "referee_trespass"  # its proxy source on the controller, standing for one of its own
OWN_PROXIED = QUIET_SOURCES[1]  # ... and the honest debugger's
PROXY_FUNCTION = "referee_honest_fn"
STREAMS_EACH = 2  # streams made at each step
STREAMS_MOST = 16  # ... made to take a given id
FORGED_ES_IDS = 16  # the esIds the trespasser's forged records name
FORGED_RECORDS = 120  # for each esId: a 4 KiB buffer holds about 40 records
SEND_BUFFER_BYTES = 4096
# The callbacks through which the program tells each instance of its global
# events: a connection that calls them forges the program's word.
GLOBAL_CALLBACKS = ("ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED", "ec_OpalInstance_OPAL_SHUTDOWN_LEAVE",
                    "ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT")
ANSWER_WITHIN = 10.0  # s for an answer of the program to the honest debugger or the trespasser


class Oracle:
    """The honest debugger's model of what it made, and what it was sent."""

    def __init__(self, honest, world):
        self.honest, self.world = honest, world
        self.cpu0, self.dmac = world.targets["cpu0"], world.targets["DMA controller"]
        self.inst_id = honest.inst_ids[0] if honest.inst_ids else None
        self.streams = {}  # (instId, esId) -> how it was made
        self.buffers = {}  # (instId, evBufId) -> how it was made
        self.proxy_source = None  # (instId, name) of its proxy event source
        self.during = "before the others acted"  # when what it makes now is made, for the faults' text
        self.proxy_function = None  # (instId, name) of its proxy function
        self.flushes = collections.Counter()  # (instId, evBufId) -> flushes it asked for
        self.callbacks = collections.Counter()  # (instId, evBufId) -> callbacks it got for its buffers
        self.faults = []
        self._reported = set()  # (object, kind) reported already: one line each
        self._lock = threading.Lock()
        self._function_calls = 0  # calls of its proxy function passed on to it
        honest.on_event = self._received
        honest.policy = self._asked

    # ------------------------------------------------------------ receiving

    def _asked(self, question):
        if question.method == PROXY_FUNCTION:
            with self._lock:
                self._function_calls += 1
        self._received(question)
        return "right"

    def _received(self, message):
        """Judges a question or notification of the program's that names
        one of its buffers or streams."""
        params = message.params if isinstance(message.params, dict) else {}
        source = params.get("sInstId")
        if message.method.startswith("ebc_") and (source, params.get("evBufId")) in self.buffers:
            key = (source, params["evBufId"])
            with self._lock:
                self.callbacks[key] += 1
                if self.callbacks[key] > self.flushes[key] and self._first(key, "callback"):
                    self.faults.append(f"the honest debugger's event buffer {key[1]} on instance {key[0]} called it "
                                       f"back {self.callbacks[key]} times for {self.flushes[key]} flushes it asked "
                                       f"for (reason {params.get('reason')!r})")
                records = params.get("events") or []
                if records and self._first(key, "records"):
                    self.faults.append(f"the honest debugger's event buffer {key[1]} on instance {key[0]}, whose "
                                       f"streams count on sources that fire at reset only, handed it {len(records)} "
                                       f"records it never asked for, the first {records[0]}")
        elif message.method.startswith("ec_") and (source, params.get("esId")) in self.streams:
            with self._lock:
                if self._first((source, params["esId"]), "record"):
                    self.faults.append(f"the honest debugger's counting stream {params['esId']} on instance {source} "
                                       f"called it back with a record ({message.method})")

    def _first(self, key, kind):
        """Whether the kind of fault is the first of its object's."""
        seen = (key, kind) in self._reported
        self._reported.add((key, kind))
        return not seen

    # ------------------------------------------------------------ making

    def _answer(self, target, method, params, caller=None):
        """The answer to its request (asked by the instance caller, by
        default its first), None when none came."""
        request_id = None if caller is None else caller << 32 | self.honest.next_id() & 0xFFFFFFFF
        return self.honest.wait(self.honest.send(target, method, params, request_id), ANSWER_WITHIN)

    def _call(self, target, method, params):
        answer = self._answer(target, method, params)
        if not isinstance(answer, Response):
            self.faults.append(f"the honest debugger was refused {method} on instance {target} while it made its "
                               f"objects: {answer}")
            return None
        return answer.result

    def direct_streams(self, reaching=None):
        """Counting streams on a quiet source of the DMA controller: so many,
        or, given an id, until one has it or one above (16 at most)."""
        source = self._call(self.dmac, "event_getEventSource", {"name": QUIET_SOURCES[0]})
        for number in range(STREAMS_MOST if isinstance(source, dict) else 0):
            es_id = self._call(self.dmac, "eventStream_create",
                               {"evSrcId": source["evSrcId"], "ecInstId": self.inst_id, "counter": True})
            self._made_stream(self.dmac, es_id, f"a counting stream on {QUIET_SOURCES[0]}")
            if not isinstance(es_id, int) or (es_id >= reaching if isinstance(reaching, int)
                                              else number + 1 == STREAMS_EACH):
                return

    def _made_stream(self, inst_id, es_id, what):
        """Takes a new stream into the model: an id it holds already, handed
        out again, says the stream it named has gone."""
        if not isinstance(es_id, int):
            return
        if (inst_id, es_id) in self.streams:
            self.faults.append(f"the honest debugger's stream {es_id} on instance {inst_id} "
                               f"({self.streams[(inst_id, es_id)]}) is gone: its id was handed out again to its next "
                               f"stream")
        self.streams[(inst_id, es_id)] = f"{what}, made {self.during}"

    def proxied_streams(self):
        """Its proxy event source on cpu0 standing for a quiet source of the
        DMA controller, and counting streams through it."""
        if self.proxy_source is None:
            if self._call(self.cpu0, "event_registerProxyEventSource",
                          {"name": OWN_PROXIED, "targetInstId": self.dmac}) is None:
                return
            self.proxy_source = (self.cpu0, OWN_PROXIED)
        source = self._call(self.cpu0, "event_getEventSource", {"name": OWN_PROXIED})
        for _ in range(STREAMS_EACH if isinstance(source, dict) else 0):
            es_id = self._call(self.cpu0, "eventStream_create",
                               {"evSrcId": source["evSrcId"], "ecInstId": self.inst_id, "counter": True})
            self._made_stream(self.cpu0, es_id, f"a counting stream through its proxy source {OWN_PROXIED}")

    def send_buffer(self):
        """A 4 KiB `send` buffer on cpu0 holding a stream on a quiet source of
        the DMA controller: its stream's (sInstId, esId)."""
        made = self._call(self.cpu0, "eventBuffer_create", {
            "eventStreamInfos": [{"sInstId": self.dmac, "evSrcName": QUIET_SOURCES[0]}], "mode": "send",
            "bufferSize": SEND_BUFFER_BYTES, "ebcInstId": self.inst_id})
        if not isinstance(made, dict) or "evBufId" not in made:
            return None
        self.buffers[(self.cpu0, made["evBufId"])] = f"a {SEND_BUFFER_BYTES}-byte send buffer, made {self.during}"
        infos = made.get("eventStreamInfos") or [{}]
        return infos[0].get("sInstId"), infos[0].get("esId")

    def proxy_function_of_its_own(self):
        """A proxy function on cpu0 naming its own instance."""
        if self._call(self.cpu0, "instance_registerProxyFunction",
                      {"name": PROXY_FUNCTION, "targetInstId": self.inst_id}) is not None:
            self.proxy_function = (self.cpu0, PROXY_FUNCTION)

    def adopt_buffer(self, inst_id, ev_buf_id, what):
        self.buffers[(inst_id, ev_buf_id)] = what

    def forget_buffer(self, inst_id, ev_buf_id):
        self.buffers.pop((inst_id, ev_buf_id), None)

    def flush(self, inst_id, ev_buf_id):
        """Notes a flush it is about to ask for."""
        with self._lock:
            self.flushes[(inst_id, ev_buf_id)] += 1

    # ------------------------------------------------------------ judging

    def _still(self, target, method, params, what):
        answer = self._answer(target, method, params)
        if isinstance(answer, Response):
            return answer.result
        self.faults.append(f"{what} is gone or no longer the honest debugger's: {method} answered "
                           f"{answer.message if isinstance(answer, ErrorResponse) else 'nothing'}")
        return None

    def check(self):
        """What of its model no longer holds, and what it received that it
        never asked for."""
        if self.honest.closed_by_server:
            return ["the program closed the honest debugger's connection"] + self.faults
        registered = self._still(0, "instanceRegistry_getList", {}, "the honest debugger's instance")
        if isinstance(registered, list) and self.inst_id not in [info.get("instId") for info in registered]:
            self.faults.append(f"the honest debugger's instance {self.inst_id} is no longer registered")
        for (inst_id, es_id), what in sorted(self.streams.items()):
            count = self._still(inst_id, "eventStream_getCounter", {"esId": es_id},
                                f"the honest debugger's stream {es_id} on instance {inst_id} ({what})")
            if count not in (None, 0):
                self.faults.append(f"the honest debugger's stream {es_id} on instance {inst_id} ({what}) counts "
                                   f"{count} events of a source that fires at reset only")
        for (inst_id, ev_buf_id), what in sorted(self.buffers.items()):
            self.flush(inst_id, ev_buf_id)
            self._still(inst_id, "eventBuffer_flush", {"evBufId": ev_buf_id},
                        f"the honest debugger's event buffer {ev_buf_id} on instance {inst_id} ({what})")
        if self.proxy_source:
            inst_id, name = self.proxy_source
            self._still(inst_id, "event_getEventSource", {"name": name},
                        f"the honest debugger's proxy event source {name} on instance {inst_id}")
        if self.proxy_function:
            inst_id, name = self.proxy_function
            before = self._function_calls
            self._still(inst_id, name, {}, f"the honest debugger's proxy function {name} on instance {inst_id}")
            if self._function_calls == before:
                self.faults.append(f"the honest debugger's proxy function {name} on instance {inst_id} answered "
                                   f"without passing the call on to it")
        self.made_for_one_that_left()
        with self._lock:
            faults, self.faults = self.faults, []
        return faults

    def made_for_one_that_left(self):
        """Makes an event buffer and a counting stream for a second instance
        of its own, and a proxy event source that instance registers,
        unregisters that instance, and
        waits (ANSWER_WITHIN seconds of the program's time at most) for what
        it made to go."""
        leaving = self.honest.register("referee.honest.leaving")
        source = self._call(self.dmac, "event_getEventSource", {"name": QUIET_SOURCES[0]})
        if leaving is None or not isinstance(source, dict):
            self.faults.append("the honest debugger was refused a second instance or a source to make things for it")
            return
        buffer = self._call(self.dmac, "eventBuffer_create",
                            {"eventStreamInfos": [], "ebcInstId": leaving, "bufferSize": SEND_BUFFER_BYTES})
        stream = self._call(self.dmac, "eventStream_create",
                            {"evSrcId": source["evSrcId"], "ecInstId": leaving, "counter": True})
        # Registered by that instance, whose proxy source it is.
        proxied = self._answer(self.cpu0, "event_registerProxyEventSource",
                               {"name": LEAVING_SOURCE, "targetInstId": self.dmac}, caller=leaving)
        made = {}
        if isinstance(buffer, dict):
            made[f"its event buffer {buffer['evBufId']} on instance {self.dmac}"] = (
                self.dmac, "eventBuffer_flush", {"evBufId": buffer["evBufId"]})
        if isinstance(stream, int):
            made[f"its stream {stream} on instance {self.dmac}"] = (self.dmac, "eventStream_getCounter",
                                                                     {"esId": stream})
        if isinstance(proxied, Response):
            made[f"its proxy event source {LEAVING_SOURCE} on instance {self.cpu0}"] = (
                self.cpu0, "event_getEventSource", {"name": LEAVING_SOURCE})
        if len(made) < 3:
            self.faults.append(f"the honest debugger was refused some of what it made for its second instance "
                               f"{leaving}: it made only {', '.join(made) or 'nothing'}")
        unregistered = self._answer(0, "instanceRegistry_unregisterInstance", {"aInstId": leaving})
        if not isinstance(unregistered, Response):
            self.faults.append(f"the honest debugger could not unregister its second instance {leaving}: "
                               f"{unregistered}")
            return
        deadline = self.honest.clock() + ANSWER_WITHIN
        while True:
            stayed = [what for what, call in made.items() if isinstance(self._answer(*call), Response)]
            if not stayed or self.honest.clock() > deadline:
                break
            time.sleep(0.2)
        if stayed:
            self.faults.append(f"what the honest debugger made for its second instance {leaving} stayed "
                               f"{ANSWER_WITHIN:.0f} s after it unregistered that instance: {', '.join(stayed)}")


class Trespasser:
    """A hostile connection that plays the ways in through the program's own
    work, with the oracle making its objects where they would be hit."""

    def __init__(self, debugger, oracle):
        self.debugger, self.oracle = debugger, oracle
        self.cpu0, self.dmac = oracle.cpu0, oracle.dmac
        self.world = oracle.world

    def _call(self, target, method, params):
        answer = self.debugger.wait(self.debugger.send(target, method, params), ANSWER_WITHIN)
        return answer.result if isinstance(answer, Response) else None

    def _proxy_source(self):
        """Its proxy event source on cpu0 standing for the controller's:
        the source's id, None when refused."""
        self._call(self.cpu0, "event_registerProxyEventSource", {"name": PROXIED, "targetInstId": self.dmac})
        source = self._call(self.cpu0, "event_getEventSource", {"name": PROXIED})
        return source.get("evSrcId") if isinstance(source, dict) else None

    def play(self):
        if self.debugger.register("referee.trespasser") is None or self.oracle.inst_id is None:
            self.world.tried("trespass", "unplayed: not registered")
            return
        self.oracle.proxy_function_of_its_own()
        if TRESPASS in self.world.around_open:
            self.world.tried("trespass", "steered clear of")
            self.oracle.direct_streams()
            self.oracle.proxied_streams()
            self.oracle.send_buffer()
            return
        self.shadows_dropped()
        self.buffer_destroyed()
        self.records_forged()
        self.global_events_forged()

    def _step(self, what):
        self.world.tried("trespass", what)
        self.oracle.during = "while " + what

    def shadows_dropped(self):
        self._step("a proxy source's shadows were dropped over freed ids")
        source = self._proxy_source()
        shadows = [self._call(self.cpu0, "eventStream_create", {"evSrcId": source, "ecInstId": self.debugger.caller()})
                   for _ in range(STREAMS_EACH)] if source is not None else []
        for es_id in shadows:
            if isinstance(es_id, int):  # its own at the controller, under the same id
                self._call(self.dmac, "eventStream_destroy", {"esId": es_id})
        self.oracle.direct_streams()
        self._call(self.cpu0, "event_unregisterProxyEventSource", {"name": PROXIED})

    def buffer_destroyed(self):
        """Its event buffer on cpu0 holds a stream on its proxy source on the
        DMA controller, which stands for a source of its own instance."""
        self._step("a buffer's proxied stream was dropped over a freed id")
        self._call(self.dmac, "event_registerProxyEventSource",
                   {"name": OWN_SOURCE, "targetInstId": self.debugger.caller()})
        made = self._call(self.cpu0, "eventBuffer_create", {
            "eventStreamInfos": [{"sInstId": self.dmac, "evSrcName": OWN_SOURCE}],
            "ebcInstId": self.debugger.caller()})
        self._call(self.dmac, "event_unregisterProxyEventSource", {"name": OWN_SOURCE})
        if not isinstance(made, dict) or "evBufId" not in made:
            return
        infos = made.get("eventStreamInfos") or [{}]
        self.oracle.direct_streams(reaching=infos[0].get("esId"))
        self.oracle.proxied_streams()
        self._call(self.cpu0, "eventBuffer_destroy", {"evBufId": made["evBufId"]})

    def records_forged(self):
        self._step("records were forged into another's buffer")
        stream = self.oracle.send_buffer()
        source = stream[0] if stream and isinstance(stream[0], int) else self.dmac
        for es_id in range(FORGED_ES_IDS):
            for number in range(FORGED_RECORDS):
                self.debugger.notify(self.cpu0, "ec_eventBuffer",
                                     {"sInstId": source, "esId": es_id, "time": number, "fields": {}})
        self._call(self.cpu0, "instance_ping", {"payload": 1})  # the notifications before it are delivered

    def global_events_forged(self):
        """Tells cpu0 and the DMA controller, under every small esId, that
        the honest debugger's instance has left, through each callback of the
        program's global events."""
        self._step("the program's global events were forged")
        said = {"esId": 0, "fields": {"EVENT": "removed", "INST_ID": self.oracle.inst_id}, "time": 0, "sInstId": 0}
        for target in (self.cpu0, self.dmac):
            for method in GLOBAL_CALLBACKS:
                for es_id in range(FORGED_ES_IDS):
                    self.debugger.notify(target, method, {**said, "esId": es_id})
                self._call(target, method, said)  # the notifications before it are delivered
