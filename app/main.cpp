#include "engine/base/Log.h"

int main(int argc, char** argv) {
    engine::Log::info("stunts");
    return 0;
}
