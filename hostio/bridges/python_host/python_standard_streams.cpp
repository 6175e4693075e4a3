#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "hostio/bridges/python_host/python_standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace KPX {

namespace {

FILE* cStream(int fd) {
    return fd == STDERR_FILENO ? stderr : stdout;
}

// _write(fd, data): writes the bytes to the C stream of descriptor fd
// (1 or 2) and answers their count.
PyObject* writeToCStream(PyObject*, PyObject* arguments) {
    int fd = 0;
    Py_buffer data;
    if (!PyArg_ParseTuple(arguments, "iy*", &fd, &data)) return nullptr;
    const Py_ssize_t length = data.len;
    size_t written = 0;
    int error = 0;
    // The write may wait for a reader: other threads run Python meanwhile.
    Py_BEGIN_ALLOW_THREADS;
    written = std::fwrite(data.buf, 1, static_cast<size_t>(length), cStream(fd));
    error = errno;
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&data);
    if (written == static_cast<size_t>(length)) return PyLong_FromSsize_t(length);
    errno = error;
    return PyErr_SetFromErrno(PyExc_OSError);
}

// _flush(fd): flushes the C stream of descriptor fd.
PyObject* flushCStream(PyObject*, PyObject* arguments) {
    int fd = 0;
    if (!PyArg_ParseTuple(arguments, "i", &fd)) return nullptr;
    int flushed = 0;
    int error = 0;
    Py_BEGIN_ALLOW_THREADS;
    flushed = std::fflush(cStream(fd));
    error = errno;
    Py_END_ALLOW_THREADS;
    if (flushed == 0) Py_RETURN_NONE;
    errno = error;
    return PyErr_SetFromErrno(PyExc_OSError);
}

PyMethodDef kWrite = {"_write", writeToCStream, METH_VARARGS, nullptr};
PyMethodDef kFlush = {"_flush", flushCStream, METH_VARARGS, nullptr};

// Text streams with Python's encoding over raw streams that hand every
// write on at once: the C stream buffers.
constexpr char kRoute[] = R"(
import io, os, sys

class CStream(io.RawIOBase):
    def __init__(self, fd):
        self._fd = fd
    def writable(self):
        return True
    def write(self, data):
        return _write(self._fd, bytes(data))
    def flush(self):
        _flush(self._fd)
    def fileno(self):
        return self._fd
    def isatty(self):
        return os.isatty(self._fd)

for name, fd in (("stdout", 1), ("stderr", 2)):
    python_stream = getattr(sys, name)
    setattr(sys, name, io.TextIOWrapper(CStream(fd), encoding=getattr(python_stream, "encoding", None),
                                        errors=getattr(python_stream, "errors", None), write_through=True))
)";

}  // namespace

void routeScriptStandardStreams() {
    PyObject* globals = PyDict_New();
    PyObject* write = PyCFunction_New(&kWrite, nullptr);
    PyObject* flush = PyCFunction_New(&kFlush, nullptr);
    PyObject* done = nullptr;
    if (globals != nullptr && write != nullptr && flush != nullptr &&
        PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) == 0 &&
        PyDict_SetItemString(globals, "_write", write) == 0 &&
        PyDict_SetItemString(globals, "_flush", flush) == 0)
        done = PyRun_String(kRoute, Py_file_input, globals, globals);
    if (done == nullptr) PyErr_Clear();
    Py_XDECREF(done);
    Py_XDECREF(flush);
    Py_XDECREF(write);
    Py_XDECREF(globals);
}

}  // namespace KPX
