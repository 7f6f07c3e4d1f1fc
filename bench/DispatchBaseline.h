#pragma once
// The plain-C++ side of the dispatch figure: a virtual update called through a base pointer. The class and
// its update live in their own file, so the loop that calls them cannot see the dynamic type and must make
// a real indirect call (checked in the disassembly, see docs/performance.md).

#include <memory>

#include "engine/object/Behaviour.h"

namespace bench {

// The engine's side: the same update on a behaviour, also defined out of line.
class Spinner : public engine::Behaviour {
public:
    float angle = 0;

protected:
    void update() override;
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void update() = 0;
};

struct PlainSpinner : PlainBase {
    float angle = 0;
    void update() override;
};

// Made in the other file for the same reason.
[[nodiscard]] std::unique_ptr<PlainBase> makePlainSpinner();

}  // namespace bench
