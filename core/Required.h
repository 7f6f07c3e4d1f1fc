#pragma once
// Each gameplay scene holds one of every registry and a game manager; a missing one is a content error,
// reported as a clear exception (the engine logs it around the callback) rather than a null dereference.

#include <stdexcept>
#include <string>

namespace game {

template <class T>
T& required(T* instance, const char* what) {
    if (!instance) throw std::logic_error(std::string("the open scenes hold no ") + what);
    return *instance;
}

}  // namespace game
