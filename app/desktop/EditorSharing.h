#pragma once
// The editor's SHARE and BROWSE in the window: the course library's sharing hook (course/EditorSession.h)
// carried out by the records client's shared courses (online/SharedCourses.h). Listed courses are labelled
// for the list; a downloaded one goes into courses/ of the data folder.

#include <vector>

#include "course/EditorSession.h"
#include "online/SharedCourses.h"

namespace app {

class EditorSharing : public course::CourseSharing {
public:
    EditorSharing();
    ~EditorSharing() override;
    EditorSharing(const EditorSharing&) = delete;
    EditorSharing& operator=(const EditorSharing&) = delete;

    std::string share(const course::Course& course) override;
    std::string browse(bool mostDriven) override;
    std::string fetch(int listed) override;
    News poll() override;

private:
    game::SharedCourses courses_;
    std::vector<game::SharedCourseEntry> listing_;
};

}  // namespace app
