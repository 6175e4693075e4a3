"""A client instance of the Opal debug server: it registers, calls the
functions of other instances and serves its own, on one thread. While it
waits for an answer it serves the requests that come in meanwhile, as the
in-process router does, so that an instance it calls may call it back."""

from . import errors
from .builtins import BUILTIN_FUNCTIONS
from .connection import WordConnection
from .errors import OpalError
from .messages import ErrorResponse, Notification, Request, Response
from .wordjson import decode, encode

REGISTRY = 0
_SEQUENCE_MASK = 0xFFFFFFFF
GIVE_UP_EVERY = 0.1  # s of the client's clock between a waiting caller's looks


class OpalClient:
    def __init__(self, host="127.0.0.1", port=7100, timeout=30.0):
        self.connection = WordConnection(host, port)
        self.clock = self.connection.clock  # what the timeouts are read on
        self.timeout = timeout
        self.inst_id = None
        self.inst_name = None
        self._sequence = 0
        self._pending = set()
        self._answers = {}
        self._functions = dict(BUILTIN_FUNCTIONS)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.connection.close()

    # ------------------------------------------------------------ calling

    def register(self, name, uniquify=True):
        """Registers this client as an instance; returns its instId."""
        info = self.call(REGISTRY, "instanceRegistry_registerInstance",
                         {"instName": name, "channelId": 0, "uniquify": uniquify})
        self.inst_id, self.inst_name = info["instId"], info["instName"]
        return self.inst_id

    def resolve(self, target):
        """The instId of a target given by instId or by instance name."""
        if not isinstance(target, str):
            return target
        for info in self.call(REGISTRY, "instanceRegistry_getList", {"prefix": target}):
            if info["instName"] == target:
                return info["instId"]
        raise OpalError(errors.E_unknown_instance_name, f"no instance named '{errors.shown(target)}'")

    def send_call(self, target, method, params=None):
        """Sends a request to a target given by instId or by name; returns
        its id for wait_result."""
        target = self.resolve(target)
        self._sequence = (self._sequence + 1) & _SEQUENCE_MASK
        return self.send_request(Request((self.inst_id or 0) << 32 | self._sequence, target, method, params or {}))

    def send_request(self, request):
        """Sends a request built by the caller (whatever its id says);
        returns its id for wait_result."""
        self._pending.add(request.id)
        self.connection.send(encode(request))
        return request.id

    def wait_result(self, request_id, timeout=None, give_up=None):
        """The result of the request, serving incoming requests meanwhile;
        an error answer raises OpalError, no answer in time TimeoutError.
        give_up, called at least every GIVE_UP_EVERY seconds while no
        answer came, may end the wait sooner: the text it returns is the
        TimeoutError's."""
        deadline = self.clock() + (self.timeout if timeout is None else timeout)
        try:
            while request_id not in self._answers:
                remaining = deadline - self.clock()
                if remaining <= 0:
                    raise TimeoutError(f"no answer to request 0x{request_id:x}")
                reason = give_up() if give_up else None
                if reason:
                    raise TimeoutError(reason)
                self._receive_one(min(remaining, GIVE_UP_EVERY) if give_up else remaining)
        finally:
            self._pending.discard(request_id)
        answer = self._answers.pop(request_id)
        if isinstance(answer, ErrorResponse):
            raise OpalError(answer.code, answer.message, answer.data)
        return answer.result

    def call(self, target, method, params=None, timeout=None):
        return self.wait_result(self.send_call(target, method, params), timeout)

    def notify(self, target, method, params=None):
        self.connection.send(encode(Notification(target, method, params or {})))

    def list_instances(self, prefix=None):
        """The registered instances, each with its properties."""
        listed = self.call(REGISTRY, "instanceRegistry_getList", {"prefix": prefix} if prefix else {})
        for info in listed:
            info["properties"] = self.call(info["instId"], "instance_getProperties")
        return listed

    def subscribe(self, target, source, ec_func=None, fields=None):
        """Creates a stream of the target's event source to this client;
        returns its esId. The events call ec_func ("ec_" + source)."""
        described = self.call(target, "event_getEventSource", {"name": source})
        params = {"evSrcId": described["evSrcId"], "ecInstId": self.inst_id}
        if ec_func:
            params["ecFunc"] = ec_func
        if fields is not None:
            params["fields"] = list(fields)
        return self.call(target, "eventStream_create", params)

    # ------------------------------------------------------------ serving

    def serve(self, method, handler):
        """Serves a function: handler(client, params, message) returns the
        result or raises OpalError."""
        self._functions[method] = handler

    def on_event(self, ec_func, callback):
        """Calls callback(params) for each event sent to ec_func."""
        if not ec_func.startswith("ec_"):
            raise ValueError("event callback functions begin with 'ec_'")
        self._functions[ec_func] = lambda client, params, message: callback(params)

    def poll(self, timeout=0.0, limit=None):
        """Serves what arrives until nothing did for timeout seconds, or
        until limit messages were taken (a steady stream of events never
        leaves a pause); returns the number of messages taken."""
        taken = 0
        while (limit is None or taken < limit) and self._receive_one(timeout):
            taken += 1
        return taken

    def _receive_one(self, timeout):
        words = self.connection.receive(timeout)
        if words is None:
            return False
        message = decode(words)
        if isinstance(message, (Response, ErrorResponse)):
            if message.id in self._pending:
                self._answers[message.id] = message
        else:
            self._dispatch(message)
        return True

    def _dispatch(self, message):
        """Runs the called function; a request gets its answer, also when
        the function fails with an exception that is no OpalError (which is
        raised on after the answer)."""
        request_id = getattr(message, "id", 0)
        handler = self._functions.get(message.method)
        failure = None
        try:
            if handler is None:
                raise OpalError(errors.E_function_not_supported_by_instance,
                                f"Function '{message.method}' not supported by instance instId={message.target}")
            answer = Response(request_id, handler(self, message.params, message))
        except OpalError as error:
            answer = ErrorResponse(request_id, error.code, error.message, error.data)
        except Exception as error:  # noqa: BLE001 - raised again below
            answer, failure = ErrorResponse(request_id, errors.E_internal_error, repr(error)), error
        if isinstance(message, Request):
            self.connection.send(encode(answer))
        if failure is not None:
            raise failure
