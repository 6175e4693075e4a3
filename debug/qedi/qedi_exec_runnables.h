// The requests of a debug interface that run on the simulation's side when
// it asks for that ("getProxyingOK"): a "LoadApp:" bypass command and the
// loading of an application. Each is built on the caller's stack, handed to
// "runRunnable" and read back right after it returns.
#pragma once

#include <cstdint>

#include "debug/core/qedi_return.h"
#include "debug/core/qedi_runnable.h"

namespace loom {

class QEDIBase;

// A runnable that stores the answer of the request it runs.
class QEDIRequestRunnable : public Runnable {
public:
    // QEDI_RET_GENERAL_ERROR until `run` has stored the request's answer, so
    // a request that never ran is not read as a success.
    const quorix::QEDIReturn_t& result() const { return status; }

protected:
    quorix::QEDIReturn_t status = quorix::QEDI_RET_GENERAL_ERROR;
};

// Calls the owner's `handleBypassCommand` with the captured arguments.
class QEDIXfaceBypassRunnable : public QEDIRequestRunnable {
public:
    QEDIXfaceBypassRunnable(QEDIBase& owner, uint32_t commandSize, const char* command, uint32_t responseSize,
                            char* response)
        : owner(owner),
          commandSize(commandSize),
          command(command),
          responseSize(responseSize),
          response(response) {}
    void run() override;

private:
    QEDIBase& owner;
    uint32_t commandSize;
    const char* command;
    uint32_t responseSize;
    char* response;
};

// Calls the owner's `loadApplicationImpl` with the captured arguments.
class QEDIExecLoadApplicationRunnable : public QEDIRequestRunnable {
public:
    QEDIExecLoadApplicationRunnable(QEDIBase& owner, const char* fileName, bool loadData, bool verbose,
                                    void* parameters)
        : owner(owner), fileName(fileName), loadData(loadData), verbose(verbose), parameters(parameters) {}
    void run() override;

private:
    QEDIBase& owner;
    const char* fileName;
    uint8_t loadData;
    uint8_t verbose;
    void* parameters;
};

}  // namespace loom
