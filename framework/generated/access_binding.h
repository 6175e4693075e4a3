// The generic access-binding builder of generated register tables: an object
// and one of its member functions make the accessor that the table's record
// holds. The accessor's type follows from the member's signature, so one
// builder serves every accessor field; a virtual member is dispatched when
// the accessor is called. An accessor field without an access function stays
// default-constructed, which is never called.
#pragma once

#include "debug/core/qedi_accessor.h"
#include "framework/connect/binding.h"

namespace loom {

template <auto Member>
QEDIAccessor<MemberSignature<Member>> accessBinding(MemberClass<Member>* object) {
    return QEDIAccessor<MemberSignature<Member>>::template bind<Member>(object);
}

}  // namespace loom
