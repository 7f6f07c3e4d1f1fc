#pragma once
// Behaviours that the scenes carry for analytics, crash-reporting and remote-configuration services the
// game does not use: they are there so scenes can name them, and do nothing.

#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class FireBaseAnalytics : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<FireBaseAnalytics>&) {}
};
class FireBaseAnalyticsInitializer : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<FireBaseAnalyticsInitializer>&) {}
};
class CrashlyticsInit : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<CrashlyticsInit>&) {}
};
class MyFireBaseRemoteConfig : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<MyFireBaseRemoteConfig>&) {}
};

}  // namespace game
