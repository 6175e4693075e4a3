// Declarations of the DVM types that port signatures name by pointer.
#pragma once

class DVMNode;

namespace DVM {
class Message;
class UpstreamVisitor;
class DownstreamVisitor;
}  // namespace DVM

namespace ACE {
struct SnoopRequest;
}  // namespace ACE
