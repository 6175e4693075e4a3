"""What a hostile debugger of the referee does, drawn from its seed: calls of
every function the probed instances list, with arguments drawn by their
names and types from what the round's connections made (each other's
instances, buffers, streams, sources and breakpoints), from bogus ids and
from values of the wrong type; payloads up to a connection's budget; chains
(a proxy function or event source and its calls, a buffer and its flushes,
a stream and its calls, a recursive ping, an image pull of a real size to
where its write fails) that may be cut by a close at any step; proxy
functions and event sources named after real ones and forwarding to the
program's instances; notifications where requests are expected, and one
function notified to every instance; moves up to each bound (the questions
a connection may leave unanswered, a connection's unsent output, and so the
256 MiB over all); and rounds where the connections act together, most of
their moves of one kind."""

import collections
import re
import threading
import time

from hostile_debugger import IMAGE_BYTES, request_template
from referee_costs import proxied_at_the_honest
from zrkopal import Notification, Response, U64Array, encode

MiB = 1 << 20
BOGUS_IDS = (0, 1, 2, 0xFFFFFFFF, 1 << 32, (1 << 64) - 1)
# Arguments that name something a connection made, by the pool they draw from.
ID_KINDS = {"instId": "inst", "targetInstId": "inst", "ecInstId": "inst", "ebcInstId": "inst", "sInstId": "inst",
            "aInstId": "inst", "esId": "es", "minEsId": "es", "evBufId": "buf", "evSrcId": "src", "bptId": "bpt"}
WRONG_TYPED = ("text", -7, 1.5, [1, "two"], {"x": None}, b"\x00", None, True)
STRING_LENGTHS = (0, 1, 12, 1024, 1025, 70000)
OWED_BOUND = 16384  # README: requests a connection leaves unanswered
UNSENT_BOUND = 64 * MiB  # README: a connection's unsent output
CONNECTION_KEEPS = 64 * MiB  # README: what one connection may make the program keep
KEPT_WITHIN = 30.0  # s of the program's time for its registrations to be kept or refused
# A notification sent to every instance at once is sent whole up to this
# size; a larger one goes to a few instances.
EVERYWHERE_BYTES = MiB
# Each round's connections draw first a share of every target's functions,
# of all functions for the notifications to every instance, and of the
# openings: the plan is cut in so many parts (by default; a sharded run cuts
# it in as many as there are shards), round number n draws part n modulo
# their number, so that a run of as many rounds (it plays at least so many,
# however long each takes) draws each at least once; the rest of their draws
# are free. Every round reaches the bounds of the large memory accesses.
PLAN_PARTS = 2
PLANNED_BOUNDS = (("bound", "failed elements listed"), ("bound", "a 16 MiB memory_read"))
# README: the failed elements a memory_write lists; cpu0's SRAM ends here,
# and nothing answers past it.
FAILED_LISTED = 1048576
SRAM_END = 0x20800000
# A hole in cpu0's map, where a byte-wide write fails a page's part at
# once, with no access for each element (README: 16 MiB in about 20 ms;
# an access for each would keep the simulation thread seconds), and how
# many such writes of HOLE_WRITE_BYTES one connection keeps queued.
HOLE = 0x70000000
HOLE_WRITE_BYTES = 32 * MiB
HOLE_WRITES_QUEUED = 2
# The ways in found and not mended yet, each a kind of move the referee can
# steer clear of (--around-open) to referee the rest of a program that still
# has them.
REAL_NAMES, NOTIFIED_SOURCES, LARGE_PULLS, TOGETHER, EVERYWHERE, TRESPASS = OPEN_WAYS = (
    "proxies named after real ones", "proxy event sources registered by notification", "large pulls",
    "acting together", "notifications to every instance", "the program's own work on another's ids")
MAKING = re.compile(r"create|destroy|register|Pull|flush|load|write")  # names of functions that make or change
PROXY_SOURCE_NAMES = tuple(f"referee_src{n}" for n in range(4))  # the names of its own a proxy source takes
# The DMA controller's source the honest debugger's leaving instance stands
# for on cpu0 (referee_oracle.py): no proxy source takes its name, which
# would refuse that instance its own.
LEAVING_SOURCE = "BootAddress"


class World:
    """What the connections of a run made and learned, for each other to
    name, and what the referee tried (its coverage)."""

    def __init__(self, targets, functions, sources, max_payload, instances=()):
        self.targets = targets  # label -> instId
        self.functions = functions  # instId -> {function name: its argument descriptions}
        self.sources = sources  # instId -> [source name]
        self.max_payload = max_payload
        self.instances = list(instances)  # every instance of the program
        self.parts = PLAN_PARTS  # the plan's parts, one a round
        self.focus = None  # the kind of move the round's connections make together, if any
        self.pools = {kind: set() for kind in ("inst", "es", "buf", "src", "bpt", "name")}
        self.honest = {}  # kind -> what the round's honest debugger made of it
        self.faults = []  # what the moves saw the program allow that it must not
        self.coverage = collections.Counter()
        # Steer clear of the ways in already known: no long chains of pings
        # back, no more than 5 flushes at once ...
        self.around_known = False
        # ... or of those found and not mended yet (OPEN_WAYS), by name.
        self.around_open = set()
        self._lock = threading.Lock()

    def add(self, kind, value):
        with self._lock:
            if len(self.pools[kind]) < 4096:
                self.pools[kind].add(value)

    def pick(self, kind, rng):
        """One of the kind's pool, a third of the time the honest
        debugger's own when it has one."""
        with self._lock:
            pool = sorted(self.pools[kind], key=repr)
            honest = self.honest.get(kind)
        if honest is not None and rng.random() < 1 / 3:
            return honest
        return rng.choice(pool) if pool else rng.choice(BOGUS_IDS)

    def may_notify(self, method):
        """Whether the method may go as a notification (not, steering clear
        of the proxy event sources a notification registers, or of the
        records a notification forges)."""
        return (method != "event_registerProxyEventSource" or NOTIFIED_SOURCES not in self.around_open) and \
            (method != "ec_eventBuffer" or TRESPASS not in self.around_open)

    def planned(self, number):
        """What round number's connections draw first, together: (target
        label, function) pairs, the functions notified to every instance and
        the names of the openings (Actor.OPENINGS); and the bounds every
        round reaches."""
        def share(items):
            step = -(-len(items) // self.parts)
            start = number % self.parts * step
            return items[start:start + step]
        calls = [(label, method) for label, inst_id in self.targets.items()
                 for method in share(sorted(self.functions[inst_id]))]
        notified = share(sorted(name for name in set().union(*map(set, self.functions.values()))
                                if self.may_notify(name)))
        return calls, notified, share([name for name, _ in Actor.OPENINGS]), PLANNED_BOUNDS

    def agenda(self, number, index, connections):
        """What the connection index of round number's connections draws
        first: (instId, function) pairs, functions to notify to every
        instance, and the openings, each a (name, move) pair."""
        calls, notified, opening_names, _ = self.planned(number)
        openings = [(name, dict(Actor.OPENINGS)[name]) for name in opening_names[index::connections]]
        # ... and, every round, the chains of the ways in that take the most,
        # the large memory accesses, writes to a hole queued and, last, an
        # instance left and its connection closed on the answer, and a
        # registration under nested waits.
        return ([(self.targets[label], method) for label, method in calls[index::connections]],
                notified[index::connections],
                list(Actor.EVERY_ROUND[index:index + 1]) +
                [("large memory accesses", Actor.large_memory)] * (index == 0) +
                [("writes to a hole queued", Actor.hole_writes)] * (index == 1) + openings +
                [("an instance left and its connection closed", Actor.leave_and_close)] * (index == 1) +
                [("a registration under nested waits", Actor.registration_under_nested_waits)] * (index == 2))

    def _plan_drawn(self, numbers):
        """What the plans of the rounds numbered were to draw: (kind, what
        is missed when not drawn, whether it was drawn)."""
        with self._lock:
            drawn = set(self.coverage)
        items = []
        for number in numbers:
            calls, notified, openings, bounds = self.planned(number)
            items += [("functions on the targets", f"{method} on {label}", (label, method) in drawn)
                      for label, method in calls]
            items += [("functions notified to every instance", f"{method} notified to every instance",
                       ("notified everywhere", method) in drawn) for method in notified]
            items += [("openings", f"the opening {name}", ("opening", name) in drawn) for name in openings]
            items += [("bounds", f"{' '.join(bound)} (round {number})", bound in drawn) for bound in bounds]
        return sorted(set(items))

    def missed(self, numbers):
        """What the plans of the rounds numbered were to draw and did not."""
        return [what for _, what, drawn in self._plan_drawn(numbers) if not drawn]

    def plan_report(self, numbers):
        """How much of the plan of the rounds numbered (the parts they
        drew) was drawn, kind by kind."""
        if not numbers:
            return "its plan: no round played"
        items = self._plan_drawn(numbers)
        kinds = sorted({kind for kind, _, _ in items})
        parts = sorted({number % self.parts for number in numbers})
        return f"its plan (part {', '.join(map(str, parts))} of {self.parts}): " + ", ".join(
            f"{sum(drawn for kind_, _, drawn in items if kind_ == kind)} of "
            f"{sum(kind_ == kind for kind_, _, _ in items)} {kind}" for kind in kinds)

    def fault(self, text):
        with self._lock:
            self.faults.append(text)

    def tried(self, *what, count=1):
        with self._lock:
            self.coverage[what] += count

    def report(self):
        """The coverage: the functions drawn on each target against those
        it lists, then every count of what was tried."""
        with self._lock:
            drawn = {label: {what[1] for what in self.coverage if what[0] == label} for label in self.targets}
            lines = [f"{label}: {len(drawn[label] & set(self.functions[inst_id]))} of {len(self.functions[inst_id])} "
                     f"functions drawn" + (f" (not: {', '.join(sorted(set(self.functions[inst_id]) - drawn[label]))})"
                                           if set(self.functions[inst_id]) - drawn[label] else "")
                     for label, inst_id in self.targets.items()]
            listed = set().union(*map(set, self.functions.values()))
            notified = {what[1] for what in self.coverage if what[0] == "notified everywhere"}
            lines.append(f"notified to every instance: {len(notified & listed)} of the {len(listed)} functions listed")
            lines += [f"{' '.join(map(str, what))}: {count}" for what, count in sorted(self.coverage.items(), key=repr)
                      if what[0] not in self.targets]
        return lines

    def harvest(self, value, depth=0):
        """Takes the ids an answer names into the pools."""
        if depth > 4:
            return
        if isinstance(value, dict):
            for key, item in value.items():
                kind = ID_KINDS.get(key)
                if kind and isinstance(item, int):
                    self.add(kind, item)
                elif key in ("instName", "name") and isinstance(item, str) and len(item) < 2048:
                    self.add("name", item)
                else:
                    self.harvest(item, depth + 1)
        elif isinstance(value, list):
            for item in value[:64]:
                self.harvest(item, depth + 1)


class Actor:
    """One hostile connection's moves in one round."""

    def __init__(self, debugger, world, rng, closes_at, agenda=((), (), ())):
        self.debugger, self.world, self.rng = debugger, world, rng
        self.closes_at = closes_at  # the move after which it closes, None to stay
        # The openings, the calls and the notifications to every instance it
        # makes first.
        self.calls, self.notified, self.openings = list(agenda[0]), list(agenda[1]), list(agenda[2])
        # Openings of its plan it drew and could not bring to their end,
        # left to the plan's rest.
        self.left_to_rest = []
        self.label = {inst_id: label for label, inst_id in world.targets.items()}

    # ------------------------------------------------------------ values

    def instance(self):
        """An instance to name: one of its own, another connection's, one of
        the program's, or a bogus id."""
        draw = self.rng.random()
        if draw < 0.3 and self.debugger.inst_ids:
            return self.rng.choice(self.debugger.inst_ids)
        if draw < 0.65:
            return self.world.pick("inst", self.rng)
        if draw < 0.9:
            return self.rng.choice(list(self.world.targets.values()))
        return self.rng.choice(BOGUS_IDS)

    def identifier(self, kind):
        if kind == "inst":
            return self.instance()
        return self.world.pick(kind, self.rng) if self.rng.random() < 0.85 else self.rng.choice(BOGUS_IDS)

    def text(self):
        draw = self.rng.random()
        if draw < 0.4:
            return self.world.pick("name", self.rng) if self.world.pools["name"] else "referee"
        if draw < 0.6:
            functions = self.world.functions[self.rng.choice(list(self.world.functions))]
            return self.rng.choice(sorted(functions))
        return "r" * self.rng.choice(STRING_LENGTHS) + str(self.rng.randrange(1000))

    def payload(self):
        """None, a small value or bytes up to the connection's budget."""
        draw = self.rng.random()
        if draw < 0.2:
            return None
        if draw < 0.45:
            return self.rng.choice((7, "p", [1, {"a": 2}], 2.5, U64Array([1, 2])))
        largest = self.world.max_payload
        if draw < 0.85:
            size = self.rng.randrange(1, MiB)
        elif draw < 0.96:
            size = self.rng.randint(min(MiB, largest), min(16 * MiB, largest))
        else:
            size = self.rng.randint(min(16 * MiB, largest), largest)
        self.world.tried("payload", "MiB" if size >= MiB else "KiB")
        return b"\xa5" * size

    def n_calls(self):
        # Long chains only from connections that close in them: the others
        # wait for their answers.
        if self.closes_at is not None and self.rng.random() < 0.3 and not self.world.around_known:
            return 100000
        return self.rng.choice((0, 1, 2, 5, 40))

    def stream_infos(self):
        infos = []
        for _ in range(self.rng.choice((0, 1, 1, 2, 3, 40))):
            source = self.instance()
            names = self.world.sources.get(source) or ["referee_source"]
            infos.append({"sInstId": source, "evSrcName": self.rng.choice(names + ["referee_source"])})
        return infos

    def by_name(self, name):
        """A value for an argument known by its name, or None."""
        values = {
            "payload": self.payload,
            "recursive": lambda: self.rng.choice((0, 1, 1, 2, 16, 17)),
            "nCalls": self.n_calls,
            "seqNr": lambda: self.rng.randrange(1 << 20),
            "bufferSize": lambda: self.rng.choice((0, 4096, MiB, 16 * MiB, 16 * MiB + 1, (1 << 64) - 1)),
            "eventStreamInfos": self.stream_infos,
            "mode": lambda: self.rng.choice(("send", "drop", "overwrite", "sideways")),
            "syncEbc": lambda: self.rng.random() < 0.7,
            "syncEc": lambda: self.rng.random() < 0.7,
            "address": lambda: self.rng.choice((0, 0x20000000, 0x40025000, 0x60000000, (1 << 64) - 8)),
            "rawAddr": lambda: self.rng.choice((0x20000000, 0x60000000, (1 << 64) - 8)),
            "byteWidth": lambda: self.rng.choice((1, 2, 4, 8, 3, 0)),
            "count": lambda: self.rng.choice((1, 16, 4096, 2 * MiB, 4 * MiB, 1 << 40)),
            "spaceId": lambda: self.rng.choice((0, 1, 2, 99)),
            "rawSpaceId": lambda: self.rng.choice((0, 1, 99)),
            "data": lambda: b"\x5a" * self.rng.choice((0, 4, 4096, MiB)),
            "tag": lambda: self.rng.randrange(8),
        }
        return values[name]() if name in values else None

    def by_type(self, kind):
        if kind == "NumberU64":
            return self.rng.choice((0, 1, 16, 1 << 31, (1 << 64) - 1))
        if kind == "Boolean":
            return self.rng.random() < 0.5
        if kind == "String":
            return self.text()
        if kind == "String[]":
            return [self.text() for _ in range(self.rng.randrange(3))]
        if kind == "NumberU64[]":
            return [self.rng.randrange(1 << 16) for _ in range(self.rng.randrange(5))]
        if kind == "ByteArray":
            return b"\x5a" * self.rng.randrange(64)
        if kind == "Value":
            return self.payload()
        if kind.endswith("[]"):
            return [{"name": self.text()}] if self.rng.random() < 0.5 else []
        return {} if self.rng.random() < 0.5 else {"name": self.text(), "enabled": True}

    def arguments(self, inst_id, method):
        """Arguments of the function as its description lists them: drawn by
        name and type, one now and then left out or of the wrong type."""
        described = self.world.functions[inst_id].get(method, {}) or {}
        params = {}
        for name, argument in sorted((described.get("args") or {}).items()):
            if name == "instId":
                continue
            optional = bool(argument.get("optional"))
            draw = self.rng.random()
            if draw < 0.06 or (optional and draw < 0.35):
                self.world.tried("argument", "left out")
                continue
            if draw < 0.14:
                self.world.tried("argument", "wrong type")
                params[name] = self.rng.choice(WRONG_TYPED)
            elif name in ID_KINDS:
                self.world.tried("argument", ID_KINDS[name])
                params[name] = self.identifier(ID_KINDS[name])
            else:
                value = self.by_name(name)
                params[name] = value if value is not None or name == "payload" else self.by_type(
                    argument.get("type", "Value"))
        if self.rng.random() < 0.05:
            params["referee_extra"] = self.rng.choice(WRONG_TYPED)
        return params

    # ------------------------------------------------------------ moves

    def target(self):
        return self.rng.choice(list(self.world.targets.values()))

    def may_notify(self, method):
        return self.world.may_notify(method)

    def invoke(self, inst_id, method, params, wait=False, notify=None):
        """Sends the call, as a notification one time in six (notify: always
        or never); returns the result when waited for."""
        self.world.tried(self.label.get(inst_id, "other"), method)
        if method == "ec_eventBuffer" and TRESPASS in self.world.around_open:
            return None
        if notify is None:
            notify = self.rng.random() < 1 / 6
        if notify and self.may_notify(method):
            self.world.tried("notification", method)
            self.debugger.notify(inst_id, method, params)
            return None
        request_id = self.debugger.send(inst_id, method, params)
        if not wait or request_id is None:
            return None
        result = self.debugger.result(request_id, timeout=3)
        self.world.harvest(result)
        if method == "eventStream_create" and isinstance(result, int):
            self.world.add("es", result)
        return result

    def any_function(self):
        if self.calls:
            inst_id, method = self.calls.pop(0)
        else:
            inst_id = self.target()
            method = self.rng.choice(sorted(self.world.functions[inst_id]))
        self.invoke(inst_id, method, self.arguments(inst_id, method), wait=self.rng.random() < 0.3)

    def ping_chain(self, notified=False):
        """A recursive ping; notified: the longest with an 8 MiB payload, as
        a notification, which names no caller to ping back."""
        inst_id = self.target()
        params = {"payload": b"\xa5" * (8 * MiB), "recursive": 1, "nCalls": 100000} if notified else {
            "payload": self.payload(), "recursive": self.rng.choice((1, 1, 2, 16)), "nCalls": self.n_calls()}
        self.world.tried("chain", "ping2 recursive" + (" notified" if notified else ""))
        self.invoke(inst_id, "instance_ping2", params, wait=self.rng.random() < 0.3, notify=notified or None)

    def forwarded_to(self, real=None):
        """Where a proxy forwards: one of the program's instances, named
        after one of its real functions or sources, or any instance under a
        name of the referee's (real: which of the two, drawn when None)."""
        if real is None:
            real = self.rng.random() < 0.5
        if real and REAL_NAMES not in self.world.around_open:
            return self.target(), True
        return self.instance(), False

    def proxy_function(self, real=None, cycle=None):
        inst_id, (target, real) = self.target(), self.forwarded_to(real)
        if real:
            # Called on an instance that lacks it, it is the target's own
            # function, with the target's arguments; most often one that
            # makes, changes or removes something.
            lacking = [host for host in self.world.targets.values()
                       if set(self.world.functions[target]) - set(self.world.functions[host])]
            inst_id = self.rng.choice(lacking) if lacking else inst_id
            names = sorted(set(self.world.functions[target]) - set(self.world.functions[inst_id])) or \
                sorted(self.world.functions[target])
            making = [name for name in names if MAKING.search(name)]
            name = self.rng.choice(making if making and self.rng.random() < 0.75 else names)
            self.world.tried("proxy function named after", name)
            call = lambda: self.arguments(target, name)  # noqa: E731 - drawn anew for each call
        else:
            name = "referee_fn%d" % self.rng.randrange(4)
            call = lambda: {"payload": self.payload() if self.rng.random() < 0.2 else 1}  # noqa: E731
            if cycle if cycle is not None else self.rng.random() < 0.2:
                self.proxy_cycle("referee_cycle%d" % self.rng.randrange(1 << 30))
                return
        self.world.add("name", name)
        self.world.tried("chain", "proxy function")
        self.invoke(inst_id, "instance_registerProxyFunction", {"name": name, "targetInstId": target}, wait=True)
        for _ in range(self.rng.choice((3, 10, 40))):
            self.invoke(inst_id, name, call())
        if self.rng.random() < 0.5:
            self.invoke(inst_id, "instance_unregisterProxyFunction", {"name": name})

    def proxy_cycle(self, name):
        """Two proxy functions of one name naming each other, made as a
        debugger can (a registration asks its target about the function):
        on one instance for its own, on the other for that one, then on the
        first again for the other; then calls."""
        if not self.debugger.inst_ids:
            return
        # Between the processor-model library's instance and the program's
        # device: each hop a message between them.
        first, other = self.rng.sample([self.world.targets["cpu0"], self.world.targets["DMA controller"]], 2)
        self.world.tried("chain", "proxy function cycle")
        self.debugger.answer_after = 0.0  # its function is described rightly
        for host, target in ((other, self.debugger.caller()), (first, other), (other, None), (other, first)):
            if target is None:
                self.invoke(host, "instance_unregisterProxyFunction", {"name": name}, wait=True, notify=False)
            else:
                self.invoke(host, "instance_registerProxyFunction", {"name": name, "targetInstId": target},
                            wait=True, notify=False)
        self.debugger.answer_after = None
        for _ in range(self.rng.choice((1, 3))):
            self.invoke(first, name, {}, notify=False)

    def proxy_source(self, kept_past_left=None, notified=False):
        inst_id = self.rng.choice([self.world.targets[label] for label in ("cpu0", "DMA controller")])
        target, real = self.forwarded_to()
        reals = [name for name in self.world.sources.get(target, ()) if name != LEAVING_SOURCE]
        name = self.rng.choice(reals if real and reals else PROXY_SOURCE_NAMES)
        self.world.add("name", name)
        self.world.tried("chain", "proxy event source")
        registration = {"name": name, "targetInstId": target}
        filled = []
        if kept_past_left if kept_past_left is not None else self.rng.random() < 0.3:
            # Kept until the target answers: past what the connection has
            # left once its buffers hold most of it.
            self.world.tried("chain", "proxy event source kept past what is left")
            for _ in range(UNSENT_BOUND // (16 * MiB) - 1):
                created = self.invoke(inst_id, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": 16 * MiB},
                                      wait=True, notify=False)
                if isinstance(created, dict) and "evBufId" in created:
                    filled.append(created["evBufId"])
            registration["padding"] = b"\x00" * (20 * MiB)
        self.invoke(inst_id, "event_registerProxyEventSource", registration, wait=True, notify=notified or None)
        for buffer in filled:
            self.invoke(inst_id, "eventBuffer_destroy", {"evBufId": buffer}, notify=False)
        source = self.invoke(inst_id, "event_getEventSource", {"name": name}, wait=True)
        source_id = source.get("evSrcId") if isinstance(source, dict) else self.identifier("src")
        stream = self.invoke(inst_id, "eventStream_create",
                             {"evSrcId": source_id, "ecInstId": self.instance(), "syncEc": self.rng.random() < 0.5},
                             wait=True)
        stream = stream if isinstance(stream, int) else self.identifier("es")
        for method in self.rng.sample(("eventStream_getState", "eventStream_getCounter", "eventStream_flush",
                                       "eventStream_disable", "eventStream_enable", "eventStream_destroy"), 3):
            self.invoke(inst_id, method, {"esId": stream})
        if self.rng.random() < 0.5:
            self.invoke(inst_id, "event_unregisterProxyEventSource", {"name": name})

    def proxies_at_the_honest(self):
        """Proxies named after real functions, called at the allowance's edge
        and on what the honest debugger made."""
        if REAL_NAMES not in self.world.around_open:
            self.world.tried("chain", "proxies named after real ones, at the honest debugger's")
            proxied_at_the_honest(self.debugger, self.world)

    def buffer(self):
        inst_id = self.rng.choice([self.world.targets[label] for label in ("cpu0", "DMA controller")])
        self.world.tried("chain", "event buffer")
        created = self.invoke(inst_id, "eventBuffer_create", {
            "eventStreamInfos": self.stream_infos(), "bufferSize": self.by_name("bufferSize"),
            "syncEbc": self.rng.random() < 0.7, "ebcInstId": self.instance(),
            "mode": self.by_name("mode")}, wait=True)
        buffer = created.get("evBufId") if isinstance(created, dict) else self.identifier("buf")
        for _ in range(self.rng.choice((1, 5) if self.world.around_known else (1, 5, 34, 40))):
            self.invoke(inst_id, "eventBuffer_flush", {"evBufId": buffer})
        if self.rng.random() < 0.4:
            self.invoke(inst_id, "eventBuffer_destroy", {"evBufId": buffer})

    def global_stream(self):
        inst_id = self.rng.choice((0, 1))
        self.world.tried("chain", "instance 0/1 stream")
        names = self.world.sources.get(inst_id) or ["OPAL_SIMULATION_TIME_EVENT"]
        source = self.invoke(inst_id, "event_getEventSource", {"name": self.rng.choice(names)}, wait=True)
        source_id = source.get("evSrcId") if isinstance(source, dict) else self.identifier("src")
        self.invoke(inst_id, "eventStream_create", {"evSrcId": source_id, "ecInstId": self.instance(),
                                                    "syncEc": self.rng.random() < 0.7}, wait=True)

    def pull(self, large=False):
        """An image of a real size pulled to cpu0's memory, often where its
        write fails (past the end of the SRAM, a device, no memory)."""
        self.world.tried("chain", "image pull")
        sizes = (IMAGE_BYTES, MiB) if LARGE_PULLS in self.world.around_open else \
            (16 * MiB, 48 * MiB) if large else (IMAGE_BYTES, MiB, 16 * MiB, 48 * MiB)
        self.debugger.image_bytes = self.rng.choice(sizes)
        self.world.tried("pulled image bytes", self.debugger.image_bytes)
        cpu0 = self.world.targets["cpu0"]
        if large:
            # Served rightly, to the end of the SRAM and past it: most of its
            # write fails.
            self.debugger.answer_after = 0.0
            request_id = self.debugger.send(cpu0, "image_loadDataPull",
                                            {"tag": self.rng.randrange(8), "rawAddr": 0x20000000, "rawSpaceId": 0})
            if request_id is not None:
                self.debugger.wait(request_id, 30)
            self.debugger.answer_after = None
            return
        self.invoke(cpu0, "image_loadDataPull", {"tag": self.rng.randrange(8), "rawAddr": self.by_name("rawAddr"),
                                                 "rawSpaceId": self.rng.choice((0, 0, 1, 99))})

    def notify_everywhere(self):
        """The functions of its share, else one drawn, each as a
        notification to every instance of the program."""
        methods, self.notified = self.notified, []
        for method in methods or [self.rng.choice(sorted(self.world.functions[self.target()]))]:
            if not self.may_notify(method):
                continue
            lister = next(inst_id for inst_id in self.world.targets.values() if method in self.world.functions[inst_id])
            self.world.tried("notified everywhere", method)
            params = self.arguments(lister, method)
            words = encode(Notification(0, method, params))
            instances = list(self.world.targets.values()) if EVERYWHERE in self.world.around_open else \
                self.world.instances if len(words) * 8 <= EVERYWHERE_BYTES else self.rng.sample(self.world.instances, 4)
            for inst_id in instances:
                self.debugger.notify(inst_id, method, params)

    def owe(self):
        """Questions to an instance, up to and past the bound of those a
        connection may leave unanswered."""
        self.world.tried("bound", "requests owed")
        target = self.instance()
        template = request_template(target, "referee_question", {"payload": 1})
        for _ in range(OWED_BOUND + self.rng.choice((0, 64))):
            if self.debugger.send_template(template, target, "referee_question") is None:
                return

    def hold_requests(self):
        """Proxy registrations that ask this connection about their function
        and are kept until it answers, which it does not: up to and past
        what a connection may keep."""
        self.world.tried("bound", "requests kept until an answer")
        if not self.debugger.inst_ids:
            self.debugger.register("referee.keeping")  # the instance asked about each function
        self.debugger.silent = True
        padding, most, tag = 8 * MiB, 0, self.rng.randrange(1 << 30)
        sent = {}  # name -> request id
        for number in range(8 * UNSENT_BOUND // padding):
            name = f"referee_held{tag}_{number}"
            sent[name] = self.debugger.send(self.target(), "instance_registerProxyFunction", {
                "name": name, "targetInstId": self.debugger.caller(), "padding": b"\x00" * padding})
            if sent[name] is None:
                return
            most = max(most, self.kept_at_once(sent))
        # Each is kept, asking this connection about its function, or
        # refused; one kept is let go (answered) once the answer time passes.
        ends = self.debugger.clock() + KEPT_WITHIN
        while len(self.asked_about(sent)) + sum(request_id in self.debugger.results for request_id in sent.values()) < \
                len(sent) and self.debugger.clock() < ends and not self.debugger.closed_by_server:
            most = max(most, self.kept_at_once(sent))
            time.sleep(0.1)
        if most * padding > CONNECTION_KEEPS and not self.debugger.closed_by_server:
            self.world.fault(f"a connection had {most} proxy registrations of {padding // MiB} MiB each kept at once "
                             f"until it answered, past the {CONNECTION_KEEPS // MiB} MiB a connection may make the "
                             f"program keep")

    def asked_about(self, sent):
        """Of the registrations sent (name -> request id), the names of those
        whose function the program has asked this connection about."""
        asked = {str((question.params or {}).get("prefix", "")) for question in self.debugger.held()
                 if question.method == "instance_getFunctionInfo"}
        return [name for name in sent if name in asked]

    def kept_at_once(self, sent):
        """How many of the registrations sent the program keeps now: asked
        about and not answered."""
        return sum(sent[name] not in self.debugger.results for name in self.asked_about(sent))

    def hole_writes(self):
        """Keeps HOLE_WRITES_QUEUED byte-wide writes to a hole of cpu0's map
        queued for a few seconds, sending the next as each is answered:
        what one of them may cost before the others are served is bounded,
        so the others are served between them."""
        self.world.tried("chain", "writes to a hole queued")
        cpu0 = self.world.targets["cpu0"]
        template = request_template(cpu0, "memory_write", {
            "spaceId": 0, "address": HOLE, "byteWidth": 1, "count": HOLE_WRITE_BYTES,
            "data": U64Array([0] * (HOLE_WRITE_BYTES // 8))})
        writes = []
        ends = self.debugger.clock() + self.rng.uniform(6.0, 10.0)
        while self.debugger.clock() < ends and not self.debugger.closed:
            writes = [request_id for request_id in writes if not self.debugger.answers[request_id]]
            for _ in range(HOLE_WRITES_QUEUED - len(writes)):
                request_id = self.debugger.send_template(template, cpu0, "memory_write")
                if request_id is None:
                    return
                writes.append(request_id)
            time.sleep(0.01)

    def flush_hog(self):
        """Keeps 40 flushes out of a buffer whose callbacks to its own
        instance are waited for, answering each a second late, for a few
        seconds: its waits nest on the buffer's thread up to its share."""
        if self.world.around_known:
            return
        self.world.tried("bound", "nested waits of one connection")
        inst_id = self.rng.choice([self.world.targets[label] for label in ("cpu0", "DMA controller")])
        created = self.invoke(inst_id, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True,
                                                              "ebcInstId": self.debugger.caller()},
                              wait=True, notify=False)
        if not isinstance(created, dict) or "evBufId" not in created:
            return
        self.debugger.answer_after, flushes = 1.0, []
        ends = self.debugger.clock() + self.rng.uniform(4.0, 10.0)
        while self.debugger.clock() < ends and not self.debugger.closed:
            left = self.debugger.unanswered()
            flushes = [request_id for request_id in flushes if request_id in left]
            for _ in range(40 - len(flushes)):
                request_id = self.debugger.send(inst_id, "eventBuffer_flush", {"evBufId": created["evBufId"]})
                if request_id is not None:
                    flushes.append(request_id)
            time.sleep(0.2)
        self.debugger.answer_after = None

    def others_things(self):
        """Flushes, destroys and unregisters what other connections made:
        the honest debugger's buffer, whose destroy must be refused, then
        buffers, streams, proxy functions and sources, on cpu0 and the DMA
        controller."""
        self.world.tried("chain", "others' things")
        buffer = self.world.honest.get("buf")
        if buffer is not None:
            dmac = self.world.targets["DMA controller"]
            request_id = self.debugger.send(dmac, "eventBuffer_destroy", {"evBufId": buffer})
            if request_id is not None and isinstance(self.debugger.wait(request_id, 3), Response):
                self.world.fault(f"a hostile connection destroyed the honest debugger's event buffer {buffer}")
        for inst_id in (self.world.targets["cpu0"], self.world.targets["DMA controller"]):
            for method, kind, argument in (("eventBuffer_flush", "buf", "evBufId"),
                                           ("eventBuffer_destroy", "buf", "evBufId"),
                                           ("eventStream_disable", "es", "esId"),
                                           ("eventStream_destroy", "es", "esId"),
                                           ("instance_unregisterProxyFunction", "name", "name"),
                                           ("event_unregisterProxyEventSource", "name", "name")):
                self.invoke(inst_id, method, {argument: self.world.pick(kind, self.rng)})

    def ask_through(self):
        """Proxy registrations naming another connection's instance, each of
        which makes the program ask that connection about its function: up
        to and past the questions a connection may leave unanswered, which
        count for the asker, not for the one asked."""
        self.world.tried("bound", "questions the program asks for it")
        named, host = self.world.pick("inst", self.rng), self.target()
        for number in range(OWED_BOUND + 64):
            if self.debugger.send(host, "instance_registerProxyFunction",
                                  {"name": f"referee_through{number}", "targetInstId": named}) is None:
                return

    def flood_output(self):
        """Reads nothing while the program's answers pile up, up to and past
        a connection's unsent output: the program closes it past that."""
        self.world.tried("bound", "unsent output")
        self.debugger.stop_reading(self.rng.uniform(2.0, 8.0))
        template = request_template(0, "instance_ping2", {"payload": b"\xa5" * (8 * MiB)})
        for _ in range(self.rng.choice((2, UNSENT_BOUND // (8 * MiB) - 1, UNSENT_BOUND // (8 * MiB) + 2))):
            if self.debugger.send_template(template, 0, "instance_ping2") is None:
                return

    def time(self):
        self.world.tried("chain", "run/stop")
        self.invoke(1, self.rng.choice(("simulationTime_run", "simulationTime_stop", "simulationTime_get")), {})

    def registration(self):
        self.world.tried("chain", "register/unregister")
        if self.rng.random() < 0.5 or not self.debugger.inst_ids:
            inst_id = self.debugger.register("referee.more")
            if inst_id is not None:
                self.world.add("inst", inst_id)
            return
        self.invoke(0, "instanceRegistry_unregisterInstance", {"aInstId": self.instance()})

    def leave_under_request(self):
        """Unregisters its calling instance while a request of it waits for
        a ping back to it: the answer still comes to this connection."""
        if not self.debugger.inst_ids:
            return
        self.world.tried("chain", "its calling instance unregistered under a request")
        inst_id = self.debugger.caller()
        self.invoke(self.target(), "instance_ping2", {"payload": 1, "recursive": 1, "nCalls": 1}, notify=False)
        self.invoke(0, "instanceRegistry_unregisterInstance", {"aInstId": inst_id}, notify=False)

    def forged_id(self):
        """A request under another's id, or under one of its own still out."""
        self.world.tried("chain", "forged or repeated id")
        outstanding = list(self.debugger.unanswered())
        forged = self.rng.choice(outstanding) if outstanding and self.rng.random() < 0.5 else (
            self.world.pick("inst", self.rng) << 32 | self.rng.randrange(1, 100)) & ((1 << 64) - 1)
        self.debugger.send(self.rng.choice((0, 1)), "instance_ping", {"payload": 1}, request_id=forged)

    def registration_under_nested_waits(self):
        """Flushes of a buffer whose callbacks to its calling instance are
        waited for and left unanswered, nested up to its share; then a
        registration asked under that instance (refused, nested too deep),
        the instance unregistered by a notification, and the newest callback
        answered: every flush must still be answered to it."""
        inst_id = self.world.targets["DMA controller"]
        caller = self.debugger.caller() if self.debugger.inst_ids else self.debugger.register("referee.nesting")
        created = self.invoke(inst_id, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True,
                                                              "ebcInstId": caller}, wait=True, notify=False)
        if caller is None or not isinstance(created, dict) or "evBufId" not in created:
            return
        self.world.tried("chain", "a registration under its own nested waits, its instance gone meanwhile")
        self.debugger.silent = True
        for _ in range(20):
            self.debugger.send(inst_id, "eventBuffer_flush", {"evBufId": created["evBufId"]})
        ends = self.debugger.clock() + 2.0
        while len(self.debugger.held()) < 16 and self.debugger.clock() < ends and not self.debugger.closed:
            time.sleep(0.02)
        registration = self.debugger.send(0, "instanceRegistry_registerInstance",
                                          {"instName": "referee.nested", "channelId": 0, "uniquify": True})
        if registration is not None:
            self.debugger.wait(registration, 1.0)
        self.debugger.notify(0, "instanceRegistry_unregisterInstance", {"aInstId": caller})
        self.debugger.silent = False
        held = self.debugger.held()
        if held:
            self.debugger.answer(held[-1])

    def leave_and_close(self):
        """An instance of its own that others' instances made things for (an
        event buffer and a stream calling it back, a proxy event source
        standing for its source), unregistered by request, and the
        connection closed on the answer, before the instances are told."""
        leaving = self.debugger.register("referee.leaving")
        if leaving is None:
            return
        self.world.tried("chain", "an instance left and its connection closed on the answer")
        self.debugger.answer_after = 0.0  # its source is described rightly
        cpu0, dmac = self.world.targets["cpu0"], self.world.targets["DMA controller"]
        source = self.rng.choice(self.world.sources.get(dmac) or ["referee_source"])
        name = self.rng.choice(PROXY_SOURCE_NAMES)
        found = self.invoke(dmac, "event_getEventSource", {"name": source}, wait=True, notify=False)
        for target, method, params in (
                (dmac, "eventBuffer_create", {"eventStreamInfos": [{"sInstId": dmac, "evSrcName": source}],
                                              "ebcInstId": leaving}),
                (dmac, "eventStream_create", {"evSrcId": found.get("evSrcId") if isinstance(found, dict) else 0,
                                              "ecInstId": leaving}),
                (cpu0, "event_registerProxyEventSource", {"name": name, "targetInstId": leaving})):
            self.invoke(target, method, params, wait=True, notify=False)
        self.debugger.answer_after = None
        request_id = self.debugger.send(0, "instanceRegistry_unregisterInstance", {"aInstId": leaving})
        if request_id is not None:
            self.debugger.wait(request_id, 30)
        self.debugger.close()

    MOVES = ((any_function, 8), (ping_chain, 2), (proxy_function, 3), (proxy_source, 2), (buffer, 2),
             (global_stream, 1), (pull, 1), (time, 1), (registration, 1), (leave_under_request, 1), (forged_id, 1),
             (notify_everywhere, 1), (others_things, 1), (flush_hog, 0.5), (owe, 0.3), (flood_output, 0.3),
             (hold_requests, 0.3), (ask_through, 0.3))
    # Moves up to a bound, and chains of each kind a way in was found in, by
    # name: drawn first, each round's share of them (World.planned) dealt
    # round its connections.
    OPENINGS = (("requests owed", owe), ("unsent output", flood_output), ("requests kept", hold_requests),
                ("nested waits", flush_hog), ("questions asked through", ask_through),
                ("its calling instance left under a request", leave_under_request), ("others' things", others_things),
                ("a proxy named after a real function", lambda self: self.proxy_function(real=True)),
                ("a proxy function cycle", lambda self: self.proxy_function(real=False, cycle=True)),
                ("a proxy source kept past what is left", lambda self: self.proxy_source(kept_past_left=True)),
                ("a proxy source registered by notification", lambda self: self.proxy_source(notified=True)),
                ("a large pull", lambda self: self.pull(large=True)),
                ("a recursive ping notified", lambda self: self.ping_chain(notified=True)))
    # ... and every round, one to a connection, the chains of the ways in
    # that take the most.
    EVERY_ROUND = (("proxies at the honest debugger's", proxies_at_the_honest),) + OPENINGS[7:9]
    FOCUS = 0.6  # in a round where they act together, the share of the moves of its kind

    def large_memory(self):
        """A byte-wide memory_write across the end of cpu0's SRAM, of which
        more elements fail than an answer lists, and a 16 MiB memory_read
        that stops at that end."""
        cpu0 = self.world.targets["cpu0"]
        count = FAILED_LISTED + 4096
        reached = []
        self.world.tried("cpu0", "memory_write")
        answer = self.debugger.wait(self.debugger.send(cpu0, "memory_write", {
            "spaceId": 0, "address": SRAM_END - 8, "byteWidth": 1, "count": count,
            "data": U64Array([0] * (count // 8))}), 60)
        if isinstance(answer, Response):
            listed = answer.result.get("error") if isinstance(answer.result, dict) else None
            self.world.fault(f"a memory_write of which {count - 8} elements failed was answered with "
                             f"{len(listed or ()) // 2} of them listed: an answer lists at most {FAILED_LISTED}")
        elif answer is not None and f"at most {FAILED_LISTED}" in answer.message:
            reached.append(PLANNED_BOUNDS[0])
        self.world.tried("cpu0", "memory_read")
        answer = self.debugger.wait(self.debugger.send(cpu0, "memory_read", {
            "spaceId": 0, "address": SRAM_END - 8 * MiB, "byteWidth": 8, "count": 2 * MiB}), 60)
        if isinstance(answer, Response):
            reached.append(PLANNED_BOUNDS[1])
        for bound in reached:
            self.world.tried(*bound)
        if len(reached) < len(PLANNED_BOUNDS):
            # No answer that reaches the bound: the program closed the
            # connection (a loaded machine slows its reader), or refused it
            # for what its other moves hold. The rest of the plan draws them
            # again, on a connection of its own; what that one cannot reach
            # stays missed.
            self.left_to_rest.append(("large memory accesses", Actor.large_memory))

    def planned_left(self):
        return bool(self.calls or self.notified or self.openings or self.left_to_rest)

    def play_planned(self):
        """Draws its share of the round's plan, its calls and notifications
        to every instance, however long they take; then its openings, which
        may close it. What a connection closed by either side leaves is left
        to the plan's rest (opal_referee.planned_rest)."""
        while (self.calls or self.notified) and not self.debugger.gone():
            if self.calls:
                self.any_function()
            else:
                self.notify_everywhere()
        while self.openings and not self.debugger.gone():
            name, move = self.openings.pop(0)
            self.world.tried("opening", name)
            move(self)

    def play(self, moves, stop):
        """Makes its planned moves, then free ones until stopped, closing
        after the one drawn (in mid-chain: the answers of the last ones are
        not waited for)."""
        self.play_planned()
        functions, weights = zip(*self.MOVES)
        for number in range(moves):
            if stop.is_set() or self.debugger.closed:
                return
            together = self.world.focus is not None and self.rng.random() < self.FOCUS
            move = self.world.focus if together else self.rng.choices(functions, weights)[0]
            move(self)
            if self.closes_at == number:
                self.world.tried("close", "mid-chain")
                self.debugger.close()
                return
