"""A debugger connection seen at the socket: every request it sends is
recorded by id, and every answer the server sends is counted against it, so
that an answer sent twice, for an id never sent or never at all shows. The
program's questions to it (a proxy function's description, a pulled image's
chunks, a ping back, a proxy event source's calls, a waited callback) are
answered as its policy draws: rightly, with null, with a value of the wrong
type, with an error, twice, late, for another id, or never."""

import collections
import random
import socket
import struct
import threading

from progress import LOOK_EVERY, clock_for
from zrkopal import ErrorResponse, Notification, Request, Response, decode, encode
from zrkopal.connection import WordConnection
from zrkopal.errors import E_io_error

# How a question of the program is answered, each as likely as its count.
POLICIES = ("right",) * 6 + ("null", "wrong", "error", "twice", "late", "never", "other id")
WRONG_VALUES = ("text", 12345, [1, 2], {"x": 1}, b"\x01\x02", True, -1.5)
REGISTRY = 0
IMAGE_BYTES = 256  # the image an honest debugger's pull loads


def right_answer(method, params, image_bytes=IMAGE_BYTES):
    """What a debugger that serves the question would answer; a pulled
    image has image_bytes."""
    if method == "instance_getFunctionInfo":
        name = params.get("prefix") if isinstance(params.get("prefix"), str) else "referee_function"
        return {name: {"description": "A function of the referee.", "args": {}, "retval": {"type": "Null"}}}
    if method in ("instance_ping", "instance_ping2"):
        answer = {"payload": params.get("payload")} if method == "instance_ping2" else params.get("payload")
        if method == "instance_ping2" and "seqNr" in params:
            answer["seqNr"] = params["seqNr"]
        return answer
    if method == "event_getEventSource":
        return {"name": params.get("name", "referee_source"), "fields": [], "evSrcId": 3}
    if method == "event_getEventSources":
        return [{"name": "referee_source", "fields": [], "evSrcId": 3}]
    if method == "eventStream_create":
        return params.get("minEsId", 0) if isinstance(params.get("minEsId", 0), int) else 0
    if method == "eventStream_getCounter":
        return 0
    if method == "eventStream_getState":
        return {"enabled": True}
    if method == "image_loadDataRead":
        position, size = params.get("position", 0), params.get("size", 0)
        if not isinstance(position, int) or not isinstance(size, int):
            return {"data": b""}
        return {"data": b"\x5a" * max(0, min(size, image_bytes - position))}
    return None


def rightly(question):
    """The policy of a debugger that follows the rules."""
    return "right"


def request_template(target, method, params):
    """The bytes of a request, for sending a large one under many ids
    (with_id) at the cost of one encoding."""
    words = encode(Request(0, target, method, params))
    return struct.pack(f"<{len(words)}Q", *words)


def with_id(template, request_id):
    # The id is the word after the header.
    return template[:8] + struct.pack("<Q", request_id) + template[16:]


class HostileDebugger:
    """One connection: send() and notify() from one thread, a reader thread
    that counts answers and answers questions. policy: the name of the
    policy for a question (see POLICIES), by default drawn."""

    def __init__(self, host, port, rng, policy=None, spare_ping_backs=False):
        # Questions come on the reader thread: their draws have a generator of their own.
        self.rng, self.answer_rng, self.policy = rng, random.Random(rng.random()), policy
        self.spare_ping_backs = spare_ping_backs  # a ping back is answered with no null or wrong type
        self.connection = WordConnection(host, port)
        self.clock = clock_for(host, port)  # what wait()'s timeouts are read on
        self.inst_ids = []
        # Its own instances it asked to unregister, however (a request, a
        # notification, a proxy function of that name on any instance).
        self.unregistered = set()
        self.sent = collections.Counter()  # request id -> times sent
        self.methods = {}  # request id -> (target, method) of its last send
        self.answers = collections.Counter()  # request id -> answers received
        self.results = {}  # request id -> the first answer
        self.strays = []  # answers to ids this connection never sent
        self.policies = collections.Counter()  # how the program's questions were answered
        self._held = []  # questions left for later: answered once it drains
        self.questions = self.events = 0
        self.on_event = None  # called with each notification the program sends it, when set
        self.prompt = False  # answer rightly and at once
        self.silent = False  # leave every question unanswered, until it drains
        self.answer_after = None  # seconds after which it answers every question rightly
        self.image_bytes = IMAGE_BYTES  # the size of the image it serves to a pull
        self.closed = False
        self.closed_by_server = False  # the program closed it (under the README's bounds)
        self._reading = threading.Event()  # cleared while it reads nothing
        self._reading.set()
        self._sequence = 0
        self._lock = threading.Condition()
        self._send_lock = threading.Lock()
        self._timers = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    # ------------------------------------------------------------ sending

    def caller(self):
        return self.inst_ids[0] if self.inst_ids else 0

    def next_id(self):
        self._sequence += 1
        return self.caller() << 32 | self._sequence

    def send(self, target, method, params, request_id=None):
        """Sends a request (under the id given, a forged or repeated one, or
        the next of its own); returns its id, None when the connection is
        gone."""
        request_id = self.next_id() if request_id is None else request_id
        self._note_unregistering(method, params)
        with self._lock:
            self.sent[request_id] += 1
            self.methods[request_id] = (target, method)
        if not self._write(encode(Request(request_id, target, method, params))):
            with self._lock:
                self.sent[request_id] -= 1
            return None
        return request_id

    def send_template(self, template, target, method, request_id=None):
        """Sends a request_template under an id; returns the id, None when
        the connection is gone."""
        request_id = self.next_id() if request_id is None else request_id
        with self._lock:
            self.sent[request_id] += 1
            self.methods[request_id] = (target, method)
        with self._send_lock:
            try:
                if self.closed:
                    raise ConnectionError("closed")
                self.connection.send_bytes(with_id(template, request_id))
            except (ConnectionError, OSError):
                with self._lock:
                    self.sent[request_id] -= 1
                return None
        return request_id

    def notify(self, target, method, params):
        self._note_unregistering(method, params)
        self._write(encode(Notification(target, method, params)))

    def _note_unregistering(self, method, params):
        if method == "instanceRegistry_unregisterInstance" and isinstance(params, dict) and \
                params.get("aInstId") in self.inst_ids:
            self.unregistered.add(params["aInstId"])

    def _write(self, words):
        with self._send_lock:
            if self.closed:
                return False
            try:
                self.connection.send(words)
                return True
            except (ConnectionError, OSError):
                return False

    def wait(self, request_id, timeout):
        """The first answer to the request (Response or ErrorResponse), or
        None when none came within timeout seconds of the program's time."""
        deadline = self.clock() + timeout
        with self._lock:
            while request_id not in self.results and not self.closed:
                if self.clock() > deadline or not self._reader.is_alive():
                    break
                self._lock.wait(LOOK_EVERY)
            return self.results.get(request_id)

    def result(self, request_id, timeout=3.0):
        """The request's result when it succeeded, else None."""
        answer = None if request_id is None else self.wait(request_id, timeout)
        return answer.result if isinstance(answer, Response) else None

    def call(self, target, method, params, timeout=3.0):
        return self.result(self.send(target, method, params), timeout)

    def register(self, name, answer=None):
        """The id of the instance it registered under the name, None when
        refused or not answered; answer(request_id) waits for the answer (by
        default up to 3 s of the program's time)."""
        request_id = self.send(REGISTRY, "instanceRegistry_registerInstance",
                               {"instName": name, "channelId": 0, "uniquify": True})
        reply = None if request_id is None else (answer or (lambda sent: self.wait(sent, 3.0)))(request_id)
        result = reply.result if isinstance(reply, Response) else None
        if isinstance(result, dict) and isinstance(result.get("instId"), int):
            self.inst_ids.append(result["instId"])
            return result["instId"]
        return None

    def unanswered(self):
        """The requests not answered as often as they were sent."""
        with self._lock:
            return {request_id: self.methods[request_id] for request_id, count in self.sent.items()
                    if self.answers[request_id] < count}

    def answered_too_often(self):
        with self._lock:
            return {request_id: (self.methods[request_id], self.answers[request_id], count)
                    for request_id, count in self.sent.items() if self.answers[request_id] > count}

    def answer_rightly(self):
        """From now on answers every question rightly and at once, and the
        questions it has not answered under their id too (a call another
        debugger passed on to it waits for that answer as long as it takes)."""
        with self._send_lock:
            self.prompt, held, self._held = True, self._held, []
        for question in held:
            self._write(encode(self._right(question)))

    def answer(self, question):
        """Answers one question it has left unanswered, rightly."""
        with self._send_lock:
            self._held = [other for other in self._held if other is not question]
        self._write(encode(self._right(question)))

    def _right(self, question):
        return Response(question.id, right_answer(question.method, question.params, self.image_bytes))

    def stop_reading(self, seconds):
        """Reads nothing for so many seconds: what the program sends it waits."""
        self._reading.clear()
        timer = threading.Timer(seconds, self._reading.set)
        timer.daemon = True
        self._timers.append(timer)
        timer.start()

    def held(self):
        """The questions it has left unanswered so far."""
        with self._send_lock:
            return list(self._held)

    def settled(self):
        """Whether every request has had its answer, or none can come."""
        return not self.unanswered() or not self._reader.is_alive()

    def gone(self):
        """Whether no answer can come any more: it closed, or the program did."""
        return self.closed or not self._reader.is_alive()

    def close(self):
        with self._send_lock:
            self.closed = True
            self._reading.set()
            for timer in self._timers:
                timer.cancel()
            try:
                self.connection.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.connection.close()
        self._reader.join(timeout=10)
        with self._lock:
            self._lock.notify_all()

    # ------------------------------------------------------------ receiving

    def _read(self):
        while True:
            self._reading.wait()
            try:
                words = self.connection.receive(None)
                message = decode(words)
            except (ConnectionError, OSError):
                self.closed_by_server = not self.closed
                break
            except ValueError:  # words that are no message: the stream is lost
                break
            if isinstance(message, (Response, ErrorResponse)):
                with self._lock:
                    if self.sent[message.id]:
                        self.answers[message.id] += 1
                        self.results.setdefault(message.id, message)
                        self._lock.notify_all()
                    else:
                        self.strays.append(message)
            elif isinstance(message, Request):
                self.questions += 1
                self._answer(message)
            else:
                self.events += 1
                if self.on_event:
                    self.on_event(message)
        with self._lock:
            self._lock.notify_all()

    def _answer(self, question):
        if self.prompt:
            policy = "right"
        elif self.silent:
            policy = "never"
        elif self.answer_after is not None:
            policy = "after"
        else:
            policy = self.policy(question) if self.policy else self.answer_rng.choice(POLICIES)
            if self.spare_ping_backs and question.method == "instance_ping2" and policy in ("null", "wrong"):
                policy = "right"
        self.policies[policy] += 1
        right = self._right(question)
        answers = {
            "right": [right],
            "null": [Response(question.id, None)],
            "wrong": [Response(question.id, self.answer_rng.choice(WRONG_VALUES))],
            "error": [ErrorResponse(question.id, E_io_error, "the referee refuses")],
            "twice": [right, right],
            "late": [],
            "after": [],
            "never": [],
            "other id": [Response(question.id ^ self.answer_rng.choice((1, 1 << 20, 1 << 40)), None)],
        }[policy]
        for answer in answers:
            self._write(encode(answer))
        if policy in ("late", "never", "other id"):
            with self._send_lock:
                self._held.append(question)
        if policy in ("late", "after"):
            delay = self.answer_after if policy == "after" else self.answer_rng.uniform(0.2, 7.0)
            timer = threading.Timer(delay, self._write, args=(encode(right),))
            timer.daemon = True
            self._timers.append(timer)
            timer.start()
