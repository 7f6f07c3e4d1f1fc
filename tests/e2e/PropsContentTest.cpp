// The props along every course, as the generator wrote them: trees, cones, banners and flags beside the
// dry courses, buoys and flags over the lakes; looks only (no collider anywhere in them), static (nothing
// that moves or runs), and every one off the road, clear of the route the autopilot drives.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "E2eSupport.h"

namespace {

using nlohmann::json;

constexpr int kLevels = 20;
const std::set<int> kWaterLevels = {2, 5, 7, 10, 13, 15, 17, 19};

const json& named(const json& objects, const std::string& name) {
    static const json none;
    for (const json& o : objects) {
        if (o.value("name", "") == name) return o;
    }
    return none;
}

// Component types anywhere under the object.
void componentTypes(const json& o, std::set<std::string>& out) {
    for (const json& c : o.value("components", json::array())) out.insert(c.value("type", ""));
    for (const json& child : o.value("children", json::array())) componentTypes(child, out);
}

float segmentDistance(float px, float pz, const json& a, const json& b) {
    const float ax = a[0], az = a[2], dx = float(b[0]) - ax, dz = float(b[2]) - az;
    const float len2 = dx * dx + dz * dz;
    const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + dx * t), pz - (az + dz * t));
}

TEST(PropsContent, EveryCourseHasStaticPropsOffTheRoute) {
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const json env = e2e::loadedContent("scenes/Env" + std::to_string(level) + ".json");
        const json level_ = e2e::loadedContent("templates/Level" + std::to_string(level) + ".json");
        const json& props = named(env["objects"], "Props");
        ASSERT_TRUE(props.is_object()) << "no Props in Env" << level;
        const json& children = props.value("children", json::array());
        ASSERT_GE(children.size(), 10u);

        std::set<std::string> types;
        componentTypes(props, types);
        EXPECT_EQ(types, std::set<std::string>{"MeshRenderer"}) << "props are looks only";

        std::map<std::string, int> kinds;
        for (const json& p : children) {
            std::string kind = p.value("name", "");
            while (!kind.empty() && std::isdigit(static_cast<unsigned char>(kind.back()))) kind.pop_back();
            ++kinds[kind];
        }
        if (kWaterLevels.count(level)) {
            EXPECT_GT(kinds["Buoy"], 0);
            EXPECT_GT(kinds["Flag"], 0);
        } else {
            EXPECT_GT(kinds["Tree"], 5);
            EXPECT_GT(kinds["Banner"] + kinds["Flag"], 0);
            EXPECT_GT(kinds["Cone"], 0);
        }

        // The route and the road's width, from the level template and the first road piece.
        const json& root = level_["objects"][0];
        json route;
        for (const json& c : root["components"]) {
            if (c["type"] == "AutoDrive") route = c["fields"]["Points"];
        }
        ASSERT_GE(route.size(), 2u);
        const float width = named(named(env["objects"], "Course")["children"], "Road0")["scale"][0];
        for (const json& p : children) {
            const float x = p["position"][0], z = p["position"][2];
            float nearest = 1e9f;
            for (size_t i = 0; i + 1 < route.size(); ++i)
                nearest = std::min(nearest, segmentDistance(x, z, route[i], route[i + 1]));
            // Rail flags stand just outside the rail; everything else stands farther out.
            EXPECT_GT(nearest, width / 2 + 0.5f) << p["name"] << " stands on the road";
        }
    }
}

}  // namespace
