#pragma once
// State that one layer keeps for the length of a run, out of the other
// layers' sight: the run context holds it without knowing its type. A layer
// asks for its own state by type; the first ask makes it. The look-up is on
// the scan's path (a download asks for several), so a type's key is the
// address of a constant of its own, found among the few slots without
// hashing.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace korvex {

template <class State>
inline constexpr char layerStateKey = 0;

class LayerStates {
public:
    template <class State>
    State& of() {
        std::shared_ptr<void>* slot = find(&layerStateKey<State>);
        if (slot == nullptr) slot = &slots_.emplace_back(&layerStateKey<State>, std::make_shared<State>()).second;
        return *static_cast<State*>(slot->get());
    }

    template <class State>
    bool holds() const {
        return std::any_of(slots_.begin(), slots_.end(),
                           [](const Slot& slot) { return slot.first == &layerStateKey<State>; });
    }

    template <class State>
    void forget() {
        std::erase_if(slots_, [](const Slot& slot) { return slot.first == &layerStateKey<State>; });
    }

private:
    using Slot = std::pair<const void*, std::shared_ptr<void>>;

    std::shared_ptr<void>* find(const void* key) {
        for (Slot& slot : slots_) {
            if (slot.first == key) return &slot.second;
        }
        return nullptr;
    }

    std::vector<Slot> slots_;
};

}  // namespace korvex
