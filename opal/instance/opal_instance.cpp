/*
 * Brings an instance onto a connection and takes it off again. Registration obtains a channel for
 * the function decoder, sends that channel's id to instance 0, and turns the instance id in the
 * answer into the base of the sender's request ids. Unregistration and the destructor undo this,
 * using the registered and channelHeld_ flags to decide what is still to be given back. The rest
 * sends stream drops without waiting for their answers and keeps a locked set of receivers whose
 * callbacks are no longer waited for.
 */
#include "opal/instance/opal_instance.h"

#include <string>

#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kRegistryInstNameKey("instName");
constexpr OpalPreEncodedKey kRegistryChannelIdKey("channelId");
constexpr OpalPreEncodedKey kRegistryUniquifyKey("uniquify");
constexpr OpalPreEncodedKey kRegistryInstIdKey("aInstId");
constexpr uint64_t kRegistryInstId = 0;
constexpr uint64_t kNoChannel = ~uint64_t{0};
constexpr uint64_t kNoStream = ~uint64_t{0};

// The registry's method names, too long for keys: each made once rather than
// at every registration, and never destroyed, as an instance with static
// storage may unregister while the process ends.
const std::string& registerMethod() {
    static const std::string& name = *new std::string("instanceRegistry_registerInstance");
    return name;
}
const std::string& unregisterMethod() {
    static const std::string& name = *new std::string("instanceRegistry_unregisterInstance");
    return name;
}

}  // namespace

// Members are initialized in declaration order, not in the order listed here: the decoder and the
// sender get the address of a logger that is not yet constructed, so their constructors may store
// it but not use it. Whatever needs the finished object belongs in init.
OpalInstance::OpalInstance(OpalConnectionInterface* connection, const std::string& instName, uint64_t flags)
    : functionDecoder(&logger, this, instanceFunctions()),
      requestSender(&logger),
      throwingCaller(&requestSender, true),
      reportingCaller(&requestSender, false),
      defaultCaller(&throwingCaller),
      logger(instName) {
    logger.instanceNameResolver = [this](uint64_t instId) { return getCachedInstanceName(instId); };
    init(connection, instName, flags);
}

// Prefix "sys" and name "cpu" give "sys.cpu". The dot keeps the result from ever being empty, so
// this constructor attempts a registration whenever there is a send interface.
OpalInstance::OpalInstance(const OpalInstanceSettings& settings)
    : OpalInstance(settings.connection, settings.prefix + "." + settings.name, settings.flags) {}

OpalInstance::~OpalInstance() {
    if (registered) {
        try {
            destroyGlobalEventStreams();
            // Asked again because the registration may have ended during the call above. An
            // exception leaving a destructor would end the process, hence the log line.
            if (registered) unregisterInstance();
        } catch (const OpalErrorException& failure) {
            logger.warning("Failed to unregister instance: %s\n", failure.fullMessage().c_str());
        }
    }
    // Does nothing after a completed unregisterInstance. It matters for an adopted id, which was
    // never registered, and when the attempt above threw.
    releaseChannel();
    builder.reset();
}

void OpalInstance::init(OpalConnectionInterface* connection, const std::string& instName, uint64_t flags) {
    setConnectionInterface(connection);
    // Must precede registerInstance: the answer to the registration is itself a response, and the
    // decoder throws on responses while it has no handler for them.
    functionDecoder.forwardResponsesTo(&requestSender.pendingRequests);
    functionDecoder.setOpalInterface(sendInterface);
    addOwnCppInterface();
    properties["pid"] = OpalValue::fromU64(static_cast<uint64_t>(getProcessId()));
    properties["opalWordJsonVersion"] = OpalValue::fromS64(1);
    // The returned code is dropped, so without FLAG_THROW_ON_ERROR a refused registration still
    // yields a constructed instance; isRegistered tells the difference.
    if (sendInterface && !instName.empty()) registerInstance(instName, flags);
}

// Changes neither registered nor the channel. A held channel has to be released first, since
// releaseChannel gives it back to whichever connection is current.
void OpalInstance::setConnectionInterface(OpalConnectionInterface* connection) {
    connectionInterface = connection;
    sendInterface = connection ? connection->getSendInterface() : nullptr;
    // Without a send interface the sender also drops the instance's id.
    requestSender.setConnection(connection, connection ? connection->getSendInterface() : nullptr);
    functionDecoder.setOpalInterface(sendInterface);
}

OpalErrorCode OpalInstance::registerInstance(const std::string& instName, uint64_t flags) {
    // A second registration gives up the first one, whose route would
    // otherwise outlive it, and registers on the same connection.
    if (registered) {
        // Saved because unregisterInstance ends by setting the connection to null.
        OpalConnectionInterface* const connection = connectionInterface;
        unregisterInstance();
        setConnectionInterface(connection);
    }
    const bool throwOnError = (flags & FLAG_THROW_ON_ERROR) != 0;
    defaultCaller = throwOnError ? &throwingCaller : &reportingCaller;
    logger.name = instName;
    if (!connectionInterface) {
        if (throwOnError) {
            throw OpalErrorExceptionString(
                E_not_connected, "Failed to register instance '" + instName + "' (no connection interface).",
                std::string());
        }
        return E_not_connected;
    }
    // An adopted id holds a channel while registered is false; overwriting channelId would lose
    // it.
    releaseChannel();
    channelId = connectionInterface->registerChannel(&functionDecoder);
    channelHeld_ = true;
    channelThread_ = std::this_thread::get_id();
    // The program registers its own instance, whoever's request made it.
    const OpalProgramWork program(nullptr);

    OpalOutgoingRequest request;
    request.beginRequest(registerMethod(), kRegistryInstId);
    request.getParams().addString(kRegistryInstNameKey, instName);
    request.getParams().addU64(kRegistryChannelIdKey, channelId);
    if (flags & FLAG_UNIQUIFY_NAME) request.getParams().addBool(kRegistryUniquifyKey, true);
    // Id base 0, so that the sender does not answer the request itself.
    requestSender.callerIdBase = 0;
    try {
        // Sent through reportingCaller whatever the flags say, so that an error answer comes back
        // as a code and the channel is released before anything is thrown.
        if (reportingCaller.sendRequest(request)) {
            readInstanceInfo(request.result, thisInstanceInfo);
            // Instance id 5 gives the base 0x500000000, with the low 32 bits clear.
            requestSender.callerIdBase = thisInstanceInfo.instId << 32;
        } else {
            requestSender.callerIdBase = OpalRequestSender::kNoInstIdBase;
        }
    } catch (...) {
        // Reached, for example, when the answer cannot be read. The exception goes on to the
        // caller even without FLAG_THROW_ON_ERROR, which governs error codes only.
        requestSender.callerIdBase = OpalRequestSender::kNoInstIdBase;
        releaseChannel();
        channelId = kNoChannel;
        throw;
    }

    if (request.errorCode == E_ok) {
        registered = true;
        // The name comes from the answer, as it may differ from the requested one under
        // FLAG_UNIQUIFY_NAME.
        properties["instName"] = OpalValue::fromString(thisInstanceInfo.instName);
        properties["instId"] = OpalValue::fromU64(thisInstanceInfo.instId);
        // The registration stands even if this subscription fails.
        try {
            subscribeShutdownLeave();
        } catch (const OpalErrorException&) {
            logger.warning(
                "Failed to create event stream for global event OPAL_SHUTDOWN_LEAVE. This may lead to "
                "problems if "
                "this instance is still registered when the Opal system shuts down.\n");
        }
        return E_ok;
    }
    // The connection stays set, unlike after unregisterInstance, so registerInstance can simply be
    // called again.
    registered = false;
    releaseChannel();
    channelId = kNoChannel;
    if (throwOnError) {
        throw OpalErrorExceptionString(request.errorCode, "Failed to register instance '" + instName + "'.",
                                       std::string());
    }
    return request.errorCode;
}

OpalErrorCode OpalInstance::unregisterInstance() {
    if (!registered) return E_internal_error;
    // Cleared before the request goes out, so a nested call meanwhile returns E_internal_error
    // instead of sending a second one.
    registered = false;
    // The registry removes the streams of an instance that leaves.
    shutdownLeaveEsId = registryChangedEsId = kNoStream;
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        simulationTimeEsId = kNoStream;
    }
    const OpalProgramWork program(nullptr);
    OpalOutgoingRequest request;
    request.beginRequest(unregisterMethod(), kRegistryInstId);
    request.getParams().addU64(kRegistryInstIdKey, thisInstanceInfo.instId);
    // Sent while the channel is still held. Whatever the registry answers, the channel and
    // connection are then given up; thisInstanceInfo keeps the old id, so getInstId alone does not
    // prove a registration.
    reportingCaller.sendRequest(request);
    if (connectionInterface) {
        releaseChannel();
        setConnectionInterface(nullptr);
    }
    return request.errorCode;
}

void OpalInstance::releaseChannel() {
    if (!channelHeld_) return;
    // Cleared first, so the channel is given back at most once.
    channelHeld_ = false;
    if (connectionInterface) connectionInterface->unregisterChannel(channelId);
}

OpalErrorCode OpalInstance::processPendingMessages() {
    return connectionInterface ? connectionInterface->processPendingMessages(false) : E_ok;
}

bool OpalInstance::sendRequest(OpalOutgoingRequest& request, OpalRequestChannel channel) {
    return (channel == OpalRequestChannel::Raising ? throwingCaller : reportingCaller).sendRequest(request);
}

void OpalInstance::dropEventStream(uint64_t instId, uint64_t esId, const OpalRequestOrigin* owner) {
    // Whoever's request ends it, the drop has the authority of the stream's
    // owner alone.
    const OpalProgramWork program(owner);
    // Shared because the request must outlive this call, until its answer arrives.
    auto request = std::make_shared<OpalOutgoingRequest>();
    beginEventStreamDestroy(*request, instId, esId);
    requestSender.sendRequestThen(std::move(request), [this, instId, esId](OpalOutgoingRequest& answered) {
        uint64_t held = 0;
        // The rate is consulted only for failures, so successful drops do not use up the allowance
        // for error lines.
        if (answered.errorCode == E_ok ||
            !kindLineRate(OpalLineKind::RefusedStreamDrops).admitFrom(logger.lineSource.writer(), held))
            return;
        logger.error("eventStream_destroy of stream %llu at instance %llu failed: %s: %s%s\n",
                     static_cast<unsigned long long>(esId), static_cast<unsigned long long>(instId),
                     getErrorCodeName(answered.errorCode), answered.errorMessage.c_str(),
                     heldBackText(held).c_str());
    });
}

// A receiver not in the set is waited for, which includes one never seen before.
bool OpalInstance::waitsForCallbacksOf(uint64_t receiver) {
    std::lock_guard<std::mutex> lock(lateReceiversMutex_);
    return lateReceivers_.count(receiver) == 0;
}

void OpalInstance::noteWaitedCallback(uint64_t receiver, OpalErrorCode code) {
    if (code != E_timeout) return;
    {
        std::lock_guard<std::mutex> lock(lateReceiversMutex_);
        // When two threads time out on the same receiver, only the one whose insert succeeds goes
        // on to the warning. The lock ends with this block, so logging happens without it.
        if (!lateReceivers_.insert(receiver).second) return;
    }
    // A debugger makes one per instance it registers and instance it asks.
    if (uint64_t held = 0;
        kindLineRate(OpalLineKind::LateCallbacks).admitFrom(logger.lineSource.writer(), held))
        logger.warning(
            "Instance %llu let a callback pass the answer time: its later callbacks are sent without "
            "waiting.%s\n",
            static_cast<unsigned long long>(receiver), heldBackText(held).c_str());
}

void OpalInstance::forgetLateReceiver(uint64_t receiver) {
    std::lock_guard<std::mutex> lock(lateReceiversMutex_);
    lateReceivers_.erase(receiver);
}

// The name is the one given to the constructor, held by logger.name. Call this on the thread that
// will deliver messages, since it is recorded as channelThread_. Marking the channel held lets the
// destructor give it back.
void OpalInstance::adoptInstanceId(uint64_t instId, uint64_t channel) {
    thisInstanceInfo.instId = instId;
    thisInstanceInfo.instName = logger.name;
    properties["instName"] = OpalValue::fromString(thisInstanceInfo.instName);
    properties["instId"] = OpalValue::fromU64(instId);
    requestSender.callerIdBase = instId << 32;
    channelId = channel;
    channelHeld_ = true;
    channelThread_ = std::this_thread::get_id();
}

}  // namespace r0main
}  // namespace opal
