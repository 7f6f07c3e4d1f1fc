/*
 * Plugs itself into the current editor session for its lifetime and passes the editor's requests
 * to the shared-courses client. Results come back through poll, whose latest listing lets fetch
 * turn a row number into an entry.
 */
#include "app/desktop/EditorSharing.h"

#include <cstdio>

#include "course/CourseReader.h"

namespace app {

EditorSharing::EditorSharing() { course::EditorSession::current().sharing = this; }

EditorSharing::~EditorSharing() {
    // Another instance may have taken the hook since; then it is left alone.
    if (course::EditorSession::current().sharing == this) course::EditorSession::current().sharing = nullptr;
}

std::string EditorSharing::share(const course::Course& course) {
    return courses_.share(course.name, course::writeCourse(course));
}

std::string EditorSharing::browse(bool mostDriven) { return courses_.browse(mostDriven); }

std::string EditorSharing::fetch(int listed) {
    if (listed < 0 || listed >= static_cast<int>(listing_.size())) return "no such course in the list";
    return courses_.fetch(listing_[listed], course::EditorSession::folder());
}

course::CourseSharing::News EditorSharing::poll() {
    game::SharedCoursesNews arrived = courses_.poll();
    News news;
    news.status = std::move(arrived.status);
    news.downloaded = std::move(arrived.downloaded);
    // Without a new listing the old one stays, so row numbers still match the labels last handed
    // out.
    if (arrived.listing) {
        listing_ = std::move(*arrived.listing);
        std::vector<std::string> labels;
        for (const game::SharedCourseEntry& c : listing_) {
            char line[160];
            // 95250 ms prints as 1:35.25. A line too long for the buffer is cut short, not
            // overrun.
            std::snprintf(line, sizeof line, "%s  by %s  %d:%05.2f  %d pieces  %lld downloads", c.name.c_str(),
                          c.author.c_str(), static_cast<int>(c.authorMs / 60000),
                          static_cast<double>(c.authorMs % 60000) / 1000.0, c.pieces, c.downloads);
            labels.emplace_back(line);
        }
        news.listing = std::move(labels);
    }
    return news;
}

}  // namespace app
