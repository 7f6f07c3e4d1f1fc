// stunts: the game. The desktop window arrives later; until then every run is headless.
#include <cstdio>

#include "app/headless/HeadlessRunner.h"
#include "app/headless/Options.h"
#include "core/GameTypes.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "stunts: %s\n%s", error.c_str(), app::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    game::registerGameTypes();
    return app::runHeadless(*options);
}
