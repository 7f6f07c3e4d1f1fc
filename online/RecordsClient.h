#pragma once
// The game's side of the records server (setting "RecordsServerUrl", `--records URL`): registers the
// player, sends each new best that is saved (queued in the data folder first, so nothing is lost while
// offline), fetches the boards the menus show, and downloads the record holder's run for the ghost, proven
// by the game's own verifier before it is drawn. Everything runs in the background through the engine's
// HTTP client; without a server it does nothing and says so once. It stands in the launch scene and
// survives scene loads.

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/SceneInstance.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "online/PlayerIdentity.h"
#include "online/RunOutbox.h"

namespace engine {
template <class T>
class TypeBuilder;
class HttpRequest;
}  // namespace engine

namespace game {

struct Replay;

// A board as the client last heard it: the record and the player's own place.
struct BoardView {
    std::optional<int> recordMs;
    std::string recordHolder;
    long long recordRun = 0;
    bool recordIsYours = false;
    std::optional<int> rank;  // the player's, when the player has a proven run here
    std::optional<int> yourMs;
    int players = 0;
};

class RecordsClient : public engine::Behaviour {
public:
    static constexpr const char* kServerUrlKey = "RecordsServerUrl";
    // The display name the player chose (`--records-name NAME`); empty: the one made at the first start.
    static constexpr const char* kPlayerNameKey = "RecordsPlayerName";

    static inline InstanceSlot<RecordsClient> instance{};
    [[nodiscard]] static RecordsClient* Instance() { return instanceOf(instance); }
    // The program that proves a downloaded run before its ghost is drawn (`PROGRAM --headless
    // --verify-replay FILE`); empty: `stunts` beside this program, else this program itself.
    static inline engine::Static<std::string> verifierProgram{};

    float boardMaxAgeSeconds = 30;  // a board shown again after this long is asked for again

    static void reflect(engine::TypeBuilder<RecordsClient>& b);

    [[nodiscard]] bool online() const noexcept { return !server_.empty(); }
    // For the other clients of the same server (shared courses): its address, this player, and whether the
    // player has registered this session (nothing signed is sent before).
    [[nodiscard]] std::string address(const std::string& path) const { return url(path); }
    [[nodiscard]] const records::PlayerIdentity* player() const { return identity_ ? &*identity_ : nullptr; }
    [[nodiscard]] bool registered() const noexcept { return registered_; }
    // The board of a level and vehicle as last heard, or nullptr; asks for it when unknown or old.
    const BoardView* board(int level, int vehicle);
    // Asks for the board again now (the completion panel, after a run was sent).
    void refreshBoard(int level, int vehicle);
    // Raised each time a board answer arrives, so a label knows to look again.
    [[nodiscard]] int boardsHeard() const noexcept { return boardsHeard_; }
    [[nodiscard]] std::size_t runsWaiting() const;
    // Whether a run of this session is on its way or waiting for the server.
    [[nodiscard]] bool sending() const noexcept { return sendRequest_ != nullptr; }
    // Keeps sending for up to `limit` of wall time while runs wait and the server answers; for a program
    // about to end (a headless run). What is still waiting stays queued for the next start.
    void drain(std::chrono::milliseconds limit);

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    struct Board {
        std::optional<BoardView> view;
        std::shared_ptr<engine::HttpRequest> request;
        std::chrono::steady_clock::time_point heard{};
    };
    struct GhostJob {
        int level = 0, vehicle = 0;
        long long run = 0;
        std::shared_ptr<engine::HttpRequest> download;
        std::filesystem::path file;
        pid_t verifier = -1;
        std::chrono::steady_clock::time_point started{};
    };
    using Clock = std::chrono::steady_clock;

    void pump();
    void queueRun(const Replay& replay);
    [[nodiscard]] std::string displayName() const;
    void startRegistration();
    void registrationAnswered();
    void sendNext();
    void sendAnswered();
    void retryLater(std::chrono::seconds wait);
    void boardAnswered(std::pair<int, int> key, Board& board);
    void maybeFetchGhost(int level, int vehicle, const BoardView& view);
    void pumpGhost();
    void ghostDownloaded();
    void ghostVerified(int status);
    [[nodiscard]] std::string url(const std::string& path) const;

    bool claimed_ = false;
    std::string server_;  // without a trailing "/"; empty: offline
    std::filesystem::path dataDir_;
    bool sends_ = false;  // this game holds the data folder: it may keep and send runs
    std::optional<records::PlayerIdentity> identity_;
    std::optional<records::RunOutbox> outbox_;
    bool registered_ = false;
    std::string registeringAs_;
    bool nameRefused_ = false;  // this session registers under the name made at the first start
    bool stopped_ = false;      // the server refuses this player for good: nothing more is sent
    std::shared_ptr<engine::HttpRequest> registerRequest_;
    std::shared_ptr<engine::HttpRequest> sendRequest_;
    std::filesystem::path sendingFile_;
    Clock::time_point nextAttempt_{};
    int failures_ = 0;
    std::map<std::pair<int, int>, Board> boards_;
    int boardsHeard_ = 0;
    std::optional<GhostJob> ghost_;
    std::deque<GhostJob> ghostsWanted_;
    std::map<std::pair<int, int>, long long> ghostsTried_;  // this session's, proven or not
};

}  // namespace game
