// The users of the fast RAM's memory: the intrusive page-list link every user
// carries, the callbacks through which the fast RAM reaches a user, and the
// mix-in that every user embeds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ArrayOfMixinList {

// The link by which one T (which derives from Element<T>) sits in one list of
// a container holding an array of lists. A link is in at most one list.
template <class T>
class Element {
public:
    // What a listed link belongs to; it takes the link off its list.
    class Container {
    public:
        virtual void removeUser(Element* link) = 0;

    protected:
        ~Container() = default;
    };

    // N doubly linked lists, one per index. Callers serialise access.
    template <size_t N>
    class ArrayOfLists : public Container {
    protected:
        // Puts an unlisted link at the head of list `index`.
        void pushFront(size_t index, Element* link) {
            link->container_ = this;
            link->index_ = index;
            link->previous_ = nullptr;
            link->next_ = heads_[index];
            if (link->next_) link->next_->previous_ = link;
            heads_[index] = link;
        }

        // Takes a link of this container off its list.
        void unlink(Element* link) {
            if (link->previous_)
                link->previous_->next_ = link->next_;
            else
                heads_[link->index_] = link->next_;
            if (link->next_) link->next_->previous_ = link->previous_;
            link->container_ = nullptr;
            link->next_ = link->previous_ = nullptr;
        }

        // Calls visit(T&) on every link of list `index`, head first.
        template <class Visit>
        void forEach(size_t index, Visit&& visit) {
            for (Element* link = heads_[index]; link; link = link->next_) visit(static_cast<T&>(*link));
        }

        // Empties every list without telling the links' owners.
        void unlinkAll() {
            for (Element*& head : heads_) {
                while (head) unlink(head);
            }
        }

    private:
        Element* heads_[N] = {};
    };

    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    // A destroyed link never stays listed.
    ~Element() {
        if (container_) container_->removeUser(this);
    }

    Container* container() const { return container_; }
    size_t listIndex() const { return index_; }

private:
    Container* container_ = nullptr;
    Element* next_ = nullptr;
    Element* previous_ = nullptr;
    size_t index_ = 0;
};

}  // namespace ArrayOfMixinList

namespace FastRAM {

namespace CallBack {

// How the fast RAM reaches a user of its memory.
class DMIManagement {
public:
    virtual ~DMIManagement() = default;
    // Host memory for the `size` bytes at `slabBase`, got through the user's
    // own route to the platform's memory, or null.
    virtual uint8_t* getPlatformDMI(uint64_t slabBase, uint64_t size) = 0;
    // A write through the fast RAM is about to change a page the user watched.
    virtual void revokeDMI(uint64_t address, uint64_t size) = 0;
    // Another user started watching a page this user is listed on.
    virtual void pageWatched(uint64_t address, uint64_t size) = 0;
};

// Told after a write through the fast RAM cleared a global exclusive monitor.
class EventNotification {
public:
    virtual ~EventNotification() = default;
    virtual void notify() = 0;
};

}  // namespace CallBack

namespace DMI {

// Embedded by every user of the fast RAM's memory. The plain master has no
// route to platform memory and ignores page events.
class Master : public ArrayOfMixinList::Element<Master>, public CallBack::DMIManagement {
public:
    // `enabled` is the owning bus master's fast RAM permission.
    explicit Master(bool enabled = false) : enabled_(enabled) {}

    uint8_t* getPlatformDMI(uint64_t, uint64_t) override { return nullptr; }
    void revokeDMI(uint64_t, uint64_t) override {}
    void pageWatched(uint64_t, uint64_t) override {}

    bool enabled() const { return enabled_; }

    // The target that the next write clearing a monitor on the user's page
    // notifies; set by the module that writes the monitor entries.
    void armNotification(CallBack::EventNotification* target) {
        notification_ = target;
        armed_ = true;
    }
    // Disarms the user and returns its target, or null when it was not armed.
    CallBack::EventNotification* takeArmedNotification() {
        if (!armed_) return nullptr;
        armed_ = false;
        return notification_;
    }

private:
    bool enabled_;
    CallBack::EventNotification* notification_ = nullptr;
    bool armed_ = false;
};

}  // namespace DMI

}  // namespace FastRAM
