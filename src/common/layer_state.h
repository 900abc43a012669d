#pragma once
// State that one layer keeps for the length of a run, out of the other
// layers' sight: the run context holds it without knowing its type. A layer
// asks for its own state by type; the first ask makes it.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace korvex {

class LayerStates {
public:
    template <class State>
    State& of() {
        std::shared_ptr<void>& slot = slots_[std::type_index(typeid(State))];
        if (!slot) slot = std::make_shared<State>();
        return *static_cast<State*>(slot.get());
    }

    template <class State>
    bool holds() const {
        return slots_.contains(std::type_index(typeid(State)));
    }

    template <class State>
    void forget() {
        slots_.erase(std::type_index(typeid(State)));
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

}  // namespace korvex
