#pragma once

#include <algorithm>
#include <vector>

namespace DG::detail {

// One end of the two-way links between a subject (panel, item) and its observers. Whichever
// side is destroyed first unlinks itself, so neither ever calls into a dead object.
class LinkEnd {
public:
    explicit LinkEnd(void* owner) : owner_(owner) {}
    ~LinkEnd() {
        for (LinkEnd* peer : peers_) peer->Erase(this);
    }
    LinkEnd(const LinkEnd&) = delete;
    LinkEnd& operator=(const LinkEnd&) = delete;

    void Link(LinkEnd& other) {
        if (IsLinked(other)) return;
        peers_.push_back(&other);
        other.peers_.push_back(this);
    }
    void Unlink(LinkEnd& other) {
        Erase(&other);
        other.Erase(this);
    }
    bool IsLinked(const LinkEnd& other) const {
        return std::find(peers_.begin(), peers_.end(), &other) != peers_.end();
    }

    // Calls f(peer owner) for every peer linked now that is still linked when its turn comes
    // (an earlier call may unlink or destroy a later peer).
    template <typename Owner, typename F>
    void ForEachPeer(F&& f) {
        const std::vector<LinkEnd*> snapshot = peers_;
        for (LinkEnd* peer : snapshot) {
            if (IsLinked(*peer)) f(*static_cast<Owner*>(peer->owner_));
        }
    }

private:
    void Erase(LinkEnd* peer) { std::erase(peers_, peer); }

    void* owner_;
    std::vector<LinkEnd*> peers_;
};

}  // namespace DG::detail
