#pragma once

namespace platform {
// Registers the engine's types and then the platform stand-ins with the registry, once per process.
void registerPlatformTypes();
}  // namespace platform
