/*
 * Debug switches are matched as substrings of STUNTS_OFF, read once.
 */
#pragma once
#include <cstdlib>
#include <cstring>
inline bool dbgOff(const char* what) {
    static const char* v = std::getenv("STUNTS_OFF");
    return v && std::strstr(v, what);
}
