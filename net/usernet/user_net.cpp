/*
 * Runs the user-mode network as a back-end of the host bridge. Guest frames enter through
 * transmit, which queues them in the inbound ring and writes to a pipe; process polls the world
 * with the other end of that pipe and then feeds the queued frames to the stack. Frames for the
 * guest go out through the callback given to the world. The pipe is made in open, so it must come
 * before transmit and process, and prepare must have built the world and stack before process
 * runs.
 */
#include "net/usernet/user_net.h"

#include <fcntl.h>
#include <unistd.h>

#include "net/usernet/option_list.h"
#include "net/usernet/port_forward.h"
#include "net/usernet/protocol_stack.h"
#include "net/usernet/resolver_config.h"
#include "net/usernet/subnet_spec.h"
#include "net/usernet/user_net_world.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr int32_t kError = -1;
constexpr int32_t kWarning = UserNetWorld::kWarning;
constexpr UserNetProxy::mac_address kStackMac = {0x0a, 0x5c, 0x71, 0xef, 0xff, 0xff};

}  // namespace

// Bit 4 is masked off before the base sees the flags, so 0x18 arrives as 0x08. The options text
// waits as a single list element until open replaces it with the parsed list.
UserNet::UserNet(loom::SimulationEngine* context, HostBridgeComponent& owner, const std::string& subnet,
                 const std::string& ports, const std::string& options, VirtualEthernet& port,
                 uint32_t offloadFlags)
    : VEPBackend(context, owner, port, offloadFlags & ~kIgnoredOffload),
      subnet_(subnet),
      ports_(ports),
      options_{options},
      resolverFile_(ResolverConfig::kHostFile) {}

// Processing stops first because process uses the stack, the world and the pipe. The stack goes
// before the world, which it was constructed on. The descriptors are still -1 if open never
// succeeded.
UserNet::~UserNet() {
    stopProcess();
    stack_.reset();
    world_.reset();
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool UserNet::open() {
    const std::string text = options_.empty() ? std::string() : options_.front();
    options_ = parseUserNetOptions(text);
    int ends[2];
    // Non-blocking ends keep wakeup from stalling its caller when the pipe is full.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        messagePrefix(kError) << "Unable to establish inter-thread communication" << std::flush;
        return false;
    }
    wakeRead_ = ends[0];
    wakeWrite_ = ends[1];
    return true;
}

void UserNet::prepare() {
    stack_.reset();
    world_.reset();
    actualPorts_.clear();
    setupNetwork();
    inbound_.clear();
}

void UserNet::setupNetwork() {
    world_ = std::make_unique<UserNetWorld>(
        [this](const uint8_t* frame, uint32_t length) { return putFrame(frame, length); });
    stack_ = std::make_unique<UserNetProxy::protocol_stack>(*world_);
    stack_->ethernet.set_mtu(UserNetProxy::Ethernet::kDefaultMtu);
    stack_->udp.set_no_fragmentation((offloadFlags_ & kUdpNoFragmentation) != 0);
    stack_->tcp.set_offload(offloadFlags_);
    stack_->tcp.set_options(options_);

    const SubnetSpec subnet = parseSubnetSpec(subnet_);
    if (!subnet.parsed)
        messagePrefix(kWarning) << "Unable to parse subnet specifier " << glr::quoted(subnet_)
                                << ", using default '" << SubnetSpec::kDefaultText << "'." << std::flush;
    // Applied even when parsing failed: the spec then has to supply the default that the warning
    // names.
    stack_->ipv4.set_subnet(subnet.network, subnet.prefix);
    stack_->ethernet.set_own_mac(kStackMac);

    ResolverConfig resolver = readResolverConfig(resolverFile_);
    for (const uint32_t server : resolver.nameServers) stack_->ipv4.add_name_server(server);
    stack_->search_domains = std::move(resolver.searchDomains);

    world_->setMessageSink(
        [this](int32_t severity, const std::string& text) { messagePrefix(severity) << text << std::flush; });
    // The acceptor holds a plain pointer to the stack, so world and stack have to be replaced
    // together, as prepare does.
    world_->setAcceptor([stack = stack_.get()](UserNetProxy::ipv4_address source, uint16_t sourcePort,
                                               const UserNetWorld::ForwardListener& listener,
                                               std::unique_ptr<UserNetProxy::host_tcp_socket> socket) {
        return acceptForwarded(*stack, source, sourcePort, listener, std::move(socket));
    });
    // This comes last because it needs the subnet for network() + 1, and the world should already
    // have its message sink and acceptor.
    actualPorts_ = openPortForwards(ports_, stack_->ipv4.network() + 1, *world_);
}

bool UserNet::transmit(const uint8_t* data, uint32_t length, uint32_t* written) {
    // A frame that is too long or that the ring refuses returns false and leaves written
    // untouched.
    if (length > kMaxFrameBytes || !inbound_.put(data, length)) return false;
    // The frame is queued before the wake-up, so that the woken thread finds it.
    wakeup();
    if (written != nullptr) *written = length;
    return true;
}

void UserNet::wakeup() {
    const uint8_t byte = kWakeByte;
    (void)!write(wakeWrite_, &byte, 1);
}

void UserNet::process() {
    // A failed poll only requests the stop; frames already queued are still fed below.
    if (!world_->pollFresh(wakeRead_)) requestStop();
    inbound_.drain(&UserNet::feedStack, this);
}

void UserNet::feedStack(void* backend, uint8_t* data, uint32_t length) {
    // The ring's callback takes a plain function and a void pointer; process passed this object as
    // that pointer.
    auto* self = static_cast<UserNet*>(backend);
    self->stack_->ethernet.input(UserNetProxy::packet_reader(data, static_cast<int32_t>(length)));
}
