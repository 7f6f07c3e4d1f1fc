#pragma once

namespace engine {
// Registers the engine's own component types once per process (safe to call again).
void registerEngineTypes();
}  // namespace engine
