#pragma once
// Shared courses on the records server, from the game's side: a validated course file uploaded (signed as
// a run is), the listing of the courses others shared (newest or most driven), and one downloaded into
// courses/ of the data folder (written atomically). Everything goes through the engine's HTTP client in
// the background; poll() once a frame hands back what arrived. It rides on the records client's server
// and player (online/RecordsClient.h): without a records server it says so and does nothing.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class HttpRequest;
}

namespace game {

struct SharedCourseEntry {
    long long id = 0;
    std::string name, author;
    int pieces = 0;
    long long authorMs = 0, downloads = 0;
};

// A course's name as the course reader takes it (letters, digits, '-' and '_', at most 48): the only names
// a download is written under, so a listing never names a path.
[[nodiscard]] bool isCourseFileName(const std::string& name);

// What arrived since the last poll.
struct SharedCoursesNews {
    std::optional<std::string> status;                      // a line for the player
    std::optional<std::vector<SharedCourseEntry>> listing;  // a listing that arrived
    std::optional<std::filesystem::path> downloaded;        // a course file now in the folder
};

class SharedCourses {
public:
    SharedCourses() = default;
    ~SharedCourses();
    SharedCourses(const SharedCourses&) = delete;
    SharedCourses& operator=(const SharedCourses&) = delete;

    // Each returns the line to show now.
    std::string share(const std::string& courseName, std::string fileText);
    std::string browse(bool mostDriven);
    std::string fetch(const SharedCourseEntry& course, const std::filesystem::path& folder);

    SharedCoursesNews poll();

private:
    void shareAnswered(SharedCoursesNews& news);
    void statusAnswered(SharedCoursesNews& news);
    void listAnswered(SharedCoursesNews& news);
    void fetchAnswered(SharedCoursesNews& news);

    // An upload waits for the player's registration of this session before it is signed and sent.
    std::optional<std::string> pendingFile_;
    std::string sharingName_;
    long long sharedId_ = 0;  // the upload whose verdict is awaited
    double nextStatusAt_ = 0;
    std::shared_ptr<engine::HttpRequest> share_, status_, list_, fetch_;
    SharedCourseEntry fetching_;
    std::filesystem::path folder_;
};

}  // namespace game
