#pragma once
// Facts about the running application that the game asks the platform for, one set per engine.
// Everything is settable so tests and the headless runner can play a phone or an offline device.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Platform { Desktop, Android, IPhone };
enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

class Application {
public:
    // Hands an accepted address to whatever shows it to the player.
    using Opener = std::function<void(const std::string& url)>;

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    [[nodiscard]] Platform platform() const { return platform_; }
    void setPlatform(Platform platform) { platform_ = platform; }

    [[nodiscard]] const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    [[nodiscard]] const std::string& versionName() const { return versionName_; }
    void setVersionName(std::string version) { versionName_ = std::move(version); }

    [[nodiscard]] Reachability internetReachability() const { return reachability_; }
    void setInternetReachability(Reachability r) { reachability_ = r; }

    // Defaults to $XDG_DATA_HOME/stunts, else ~/.local/share/stunts; not created here.
    [[nodiscard]] const std::filesystem::path& persistentDataPath() const { return dataPath_; }
    void setPersistentDataPath(std::filesystem::path path) { dataPath_ = std::move(path); }

    // The main loop ends the run at the end of the frame in which quit was asked for.
    // What the game asks of the display: frames a second at most (0: no cap) and a quality level 0..2.
    // The desktop front-end honours both every frame; headless runs ignore them.
    [[nodiscard]] int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond < 0 ? 0 : framesPerSecond; }
    [[nodiscard]] int qualityLevel() const { return qualityLevel_; }
    void setQualityLevel(int level) { qualityLevel_ = level < 0 ? 0 : (level > 2 ? 2 : level); }

    void quit() { quitRequested_ = true; }
    [[nodiscard]] bool quitRequested() const { return quitRequested_; }

    // Only http://, https:// and market:// addresses without spaces or control characters are opened;
    // anything else is refused with a warning. Returns whether the address was accepted.
    bool openURL(std::string_view url);
    [[nodiscard]] const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    // nullptr turns opening off (addresses are still checked, logged and recorded).
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    [[nodiscard]] static bool isOpenableUrl(std::string_view url);
    // Runs xdg-open with the address as its only argument (no shell), when there is a display.
    static void desktopOpener(const std::string& url);
    [[nodiscard]] static std::filesystem::path defaultPersistentDataPath();

private:
    Platform platform_ = Platform::Desktop;
    std::string identifier_ = "com.stunts.game";
    std::string versionName_ = "1.0";
    Reachability reachability_ = Reachability::ViaLocalArea;
    std::filesystem::path dataPath_;
    std::atomic<bool> quitRequested_ = false;  // may be asked for from a signal handler or SDK thread
    int targetFrameRate_ = 60;
    int qualityLevel_ = 1;
    std::vector<std::string> openedUrls_;
    Opener opener_;
};

}  // namespace engine
