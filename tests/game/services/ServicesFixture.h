#pragma once
// One run of the game in this process: a fresh engine on the test's own data folder and a clock held
// still; restart() is the next start of the game on the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game/GameTypes.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"

namespace services_test {

class ServicesFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    ServicesFixture(const std::string& folder, engine::TimePoint now)
        : clock(now),
          dir_(std::filesystem::temp_directory_path() /
               (folder + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        game::registerGameTypes();
        std::filesystem::remove_all(dir_);
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
        restart();
    }
    ~ServicesFixture() override {
        engine_.reset();
        std::filesystem::remove_all(dir_);
    }

    void restart(engine::Platform platform = engine::Platform::Desktop) {
        engine_.reset();
        engine::EngineOptions options;
        options.dataDir = dir_;
        engine_ = std::make_unique<engine::Engine>(options);
        engine_->setClock(&clock);
        engine_->application().setPlatform(platform);
    }
    void frames(int n = 1) { engine_->runFrames(n, kFrame); }

    engine::FixedClock clock;
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace services_test
