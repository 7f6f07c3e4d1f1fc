/*
 * Gives both spinners the same half-step update, so their timings compare dispatch.
 */
#include "bench/DispatchBaseline.h"

namespace bench {

void Spinner::update() { angle += 0.5f; }

void PlainSpinner::update() { angle += 0.5f; }

std::unique_ptr<PlainBase> makePlainSpinner() { return std::make_unique<PlainSpinner>(); }

}  // namespace bench
