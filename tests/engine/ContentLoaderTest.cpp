// Content files: building objects, fields and references, the errors of bad files, shared assets and templates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentDocument.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

// Feeds the content loader JSON written inline and template fixtures from disk, then checks the
// objects, error texts and callbacks that result. ContentProbe is the component the JSON names:
// its reflected fields receive the values under test, and its callbacks append to loaderJournal,
// which shows whether and in what order creation ran. ContentTest::build turns text into detached
// roots and leaves the error in error_; a test that needs callbacks then hands the roots to
// attachAll. TestChannel is an empty asset kind for the cache tests. The journal and the captured
// log outlive a single test, so SetUp empties both.
class TestChannel : public Asset {
public:
    // The text form of the kind. A typed lookup and one by string meet in the same cache entry,
    // which is why adding "Boost" under this kind is refused once a field has loaded it.
    static constexpr const char* assetKind = "TestChannel";
};

// Entries read "<object name>.awake" or "<object name>.enable", in call order. It is a global
// because the loader creates the probes, so they have no way to reach the fixture.
std::vector<std::string> loaderJournal;

// Has a member for each form of value the tests write: plain values, a list, references to an
// object and to a component, bound calls and two kinds of asset. The defaults differ from the
// values the tests load, so a field that was skipped shows up.
class ContentProbe : public Behaviour {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string title;
    Color tint;
    Vec3 offset{0};
    std::vector<int> values;
    // Written in JSON as a path of object names starting at a root, such as "Car/Wheel".
    Ref<GameObject> target;
    // Written as the path of an object, not of a component; the loader takes the ContentProbe on
    // that object and reports an error if it has none.
    Ref<ContentProbe> peer;
    // Each entry names a target, an operation and an optional component and argument. Names are
    // checked while the file is built, but nothing is called until invoke().
    OperationList clicked;
    std::shared_ptr<TestChannel> channel;
    std::shared_ptr<Template> spawn;
    int hits = 0;
    // Stays -1 if awake never ran, or ran on an object that is in no scene, so it can't be
    // mistaken for a real count of roots.
    int rootsSeenAtAwake = -1;

    // The strings are the keys accepted under "fields", and any other key is an error. hits and
    // rootsSeenAtAwake are left out on purpose of this list: they are results the tests read, not
    // content. A new member needs a line here before JSON can set it.
    static void reflect(TypeBuilder<ContentProbe>& b) {
        b.field("count", &ContentProbe::count)
            .field("speed", &ContentProbe::speed)
            .field("flag", &ContentProbe::flag)
            .field("title", &ContentProbe::title)
            .field("tint", &ContentProbe::tint)
            .field("offset", &ContentProbe::offset)
            .field("values", &ContentProbe::values)
            .field("target", &ContentProbe::target)
            .field("peer", &ContentProbe::peer)
            .field("clicked", &ContentProbe::clicked)
            .field("channel", &ContentProbe::channel)
            .field("spawn", &ContentProbe::spawn)
            .op("Hit", &ContentProbe::Hit);
    }
    // Adds rather than assigns, so a call that arrives twice shows: two calls with 3 give 6.
    void Hit(int amount) { hits += amount; }

protected:
    void awake() override {
        loaderJournal.push_back(gameObject().name() + ".awake");
        // Counts the roots at the moment of the callback, which tells whether the whole batch was
        // attached first or each object woke as it arrived.
        if (Scene* scene = gameObject().scene()) rootsSeenAtAwake = scene->rootCount();
    }
    void onEnable() override { loaderJournal.push_back(gameObject().name() + ".enable"); }
};

// Objects nested `depth` deep through "children".
std::string deeplyNested(int depth) {
    // For depth 2 the result is {"objects": [{"name": "o", "children": [{"name": "o", "children":
    // [{"name": "leaf"}]}]}]}. Each step opens an object and a list, so a depth of 1000 nests 2003
    // brackets, far past the limit of 64.
    std::string text = "{\"objects\": [";
    for (int i = 0; i < depth; ++i) text += "{\"name\": \"o\", \"children\": [";
    text += "{\"name\": \"leaf\"}";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

// googletest makes a new fixture for each test, so each one gets its own engine and asset cache.
class ContentTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The type name given here is the one the JSON
    // uses in "types" and "type". Created on use means that asking for a TestChannel by a new name
    // makes one instead of failing.
    static void SetUpTestSuite() {
        TypeRegistry::instance().add<ContentProbe>("ContentProbe");
        AssetDatabase::registerCreatedOnUse<TestChannel>();
    }
    void SetUp() override {
        // The engine member is already constructed when SetUp runs, so clearing here also drops
        // whatever its start-up logged, and tests can require an empty log.
        loaderJournal.clear();
        Log::setCapture(true);
        Log::clearCaptured();
    }

    // Builds a document from text; the error (empty on success) lands in error_.
    std::vector<std::unique_ptr<GameObject>> build(const std::string& text) {
        std::vector<std::unique_ptr<GameObject>> roots;
        // A test may call build several times; without this an error from an earlier text could be
        // taken for one from the current text.
        error_.clear();
        // The second argument is a label, not a file that gets opened: it is the prefix of the
        // error messages, as in "scenes/test.json: malformed JSON: ".
        auto doc = ContentDocument::parse(text, "scenes/test.json", error_);
        // A failed parse gives no document, so the build step is skipped and the parse error
        // stays. The result of build is dropped because callers judge by error_ and by whether
        // roots is empty.
        if (doc) (void)doc->build(roots, error_);
        return roots;
    }

    // The asset folder is the fixtures directory, where the named templates are looked up. The
    // engine outlives the roots that build returns, since those are locals of the test body.
    Engine engine{EngineOptions{STUNTS_SOURCE_DIR "/tests/engine/fixtures", {}, 1}};
    std::string error_;
};

}  // namespace

TEST_F(ContentTest, BuildsObjectsAndResolvesReferencesRegardlessOfOrder) {
    // The first object refers forward to the second root's child and its component.
    auto roots = build(R"({
      "types": ["ContentProbe"],
      "objects": [
        { "name": "Hud", "tag": "Player", "layer": 5, "active": false,
          "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
          "components": [ { "type": "ContentProbe", "enabled": false, "fields": {
            "count": 7, "speed": 2.5, "flag": true, "title": "go", "tint": "#ff000080", "offset": [0, 1, 0],
            "values": [3, 4], "target": "Car/Wheel", "peer": "Car" } } ] },
        { "name": "Car", "components": [ { "type": "ContentProbe" } ],
          "children": [ { "name": "Wheel" } ] } ] })");
    // Asserted first, since the lines below index into roots and would read past its end after a
    // failed build.
    ASSERT_EQ(error_, "");
    ASSERT_EQ(roots.size(), 2u);
    GameObject& hud = *roots[0];
    EXPECT_EQ(hud.tag(), "Player");
    EXPECT_EQ(hud.layer(), 5);
    EXPECT_FALSE(hud.activeSelf());
    EXPECT_EQ(hud.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(hud.transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(hud.transform().localScale(), Vec3(2));
    auto* probe = hud.getComponent<ContentProbe>();
    ASSERT_NE(probe, nullptr);
    // "enabled" stands beside "type" in the component entry, not under "fields", and is separate
    // from the object's own "active".
    EXPECT_FALSE(probe->enabled());
    EXPECT_EQ(probe->count, 7);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->title, "go");
    // The last two digits are the alpha: hex 80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(probe->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(probe->values, (std::vector<int>{3, 4}));
    GameObject& car = *roots[1];
    // The first path part is the root's name, so "Car/Wheel" is the first child of roots[1], an
    // object listed after the one that refers to it.
    EXPECT_EQ(probe->target.get(), &car.transform().child(0).gameObject());
    EXPECT_EQ(probe->peer.get(), car.getComponent<ContentProbe>());
    EXPECT_TRUE(loaderJournal.empty()) << "nothing runs before the objects are attached";
}

TEST_F(ContentTest, ColoursAreHexOrListsOfNumbers) {
    struct Case {
        const char* tint;
        bool ok;
        Color color;
    };
    // Accepted are "#" with six or eight hex digits in either case, and lists of three or four
    // numbers; without an alpha it is 1. "#+1+2+3" and "# 1 2 3" have the length of "#rrggbb", and
    // common number parsers take "+1" or " 1" as valid, so the loader has to check each character
    // for being a hex digit.
    const Case cases[] = {
        {R"("#ff000080")", true, {1, 0, 0, 128 / 255.0f}},
        {R"("#FFa500")", true, {1, 165 / 255.0f, 0, 1}},
        {"[0.5, 0.25, 1]", true, {0.5f, 0.25f, 1, 1}},
        {"[0, 0, 0, 0.5]", true, {0, 0, 0, 0.5f}},
        {R"("#ff00zz")", false, {}},
        {R"("#ff0000zz")", false, {}},
        {R"("#+1+2+3")", false, {}},
        {R"("# 1 2 3")", false, {}},
        {R"("#12345")", false, {}},
        {R"("ff0000")", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tint);
        // The tint is spliced in as raw JSON, which is why the string cases carry their own quotes
        // and the lists don't.
        auto roots = build(std::string(R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "components": [
            { "type": "ContentProbe", "fields": { "tint": )") +
                           c.tint + " } } ] } ] }");
        // Checks both directions: a good tint must give a root and a bad one none. It stops the
        // test on failure, as roots[0] is read below.
        ASSERT_EQ(roots.empty(), !c.ok) << error_;
        if (!c.ok) {
            // Looks just for the word both colour and list errors share; full messages are
            // compared in the table of bad files.
            EXPECT_NE(error_.find("expected"), std::string::npos) << error_;
            continue;
        }
        const Color got = roots[0]->getComponent<ContentProbe>()->tint;
        EXPECT_NEAR(got.r, c.color.r, 1e-6f);
        EXPECT_NEAR(got.g, c.color.g, 1e-6f);
        EXPECT_NEAR(got.b, c.color.b, 1e-6f);
        EXPECT_NEAR(got.a, c.color.a, 1e-6f);
    }
}

// Each text holds one mistake, and the message must lead to it: file label, object path, then type
// and field.
TEST_F(ContentTest, BadFilesFailWithOneErrorNamingFileObjectAndField) {
    struct Case {
        const char* what;
        // Owns its text, because some cases are assembled at run time from long runs of brackets
        // or letters.
        std::string text;
        // The start of the message, not the whole: JSON errors and the size error go on with
        // details that aren't compared.
        const char* error;
    };
    // An object is named by its path, such as 'A/B'; one without a usable name by its place, such
    // as 'objects[1]' or 'A/children[1]'. Some values are picked to break a plain conversion:
    // 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits, and 1e300 is far above the
    // float maximum of about 3.4e38. The size case passes the cap because its name alone is
    // maxBytes long and the JSON around it comes on top.
    const Case cases[] = {
        {"malformed JSON", R"({ "objects": [ )", "scenes/test.json: malformed JSON: "},
        {"unknown type", R"({ "types": ["ContentProbe", "Nope"], "objects": [] })",
         "scenes/test.json: unknown type 'Nope' in \"types\""},
        {"type not listed",
         R"({ "types": [], "objects": [ { "name": "A", "components": [ { "type": "ContentProbe" } ] } ] })",
         "scenes/test.json: object 'A': component type 'ContentProbe' is not listed in \"types\""},
        {"unknown field",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "children": [ { "name": "B",
              "components": [ { "type": "ContentProbe", "fields": { "cout": 1 } } ] } ] } ] })",
         "scenes/test.json: object 'A/B': ContentProbe.cout: unknown field"},
        {"wrong value type",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "count": "seven" } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.count: expected int, got string"},
        {"missing reference",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "Canvas", "children": [ { "name": "Pause",
              "components": [ { "type": "ContentProbe", "fields": { "target": "Canvas/Paus" } } ] } ] } ] })",
         "scenes/test.json: object 'Canvas/Pause': ContentProbe.target: no object at path 'Canvas/Paus'"},
        {"missing component on a referenced object",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "components": [ { "type": "ContentProbe",
              "fields": { "peer": "B" } } ] }, { "name": "B" } ] })",
         "scenes/test.json: object 'A': ContentProbe.peer: object 'B' has no ContentProbe"},
        {"unknown asset",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "spawn": "NoSuchTemplate" } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.spawn: unknown Template 'NoSuchTemplate'"},
        {"unknown bound operation",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "components": [ { "type": "ContentProbe",
              "fields": { "clicked": [ { "target": "A", "component": "ContentProbe", "operation": "Miss" } ] } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.clicked: ContentProbe has no operation 'Miss'"},
        {"bound operation with a number for its component",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "components": [ { "type": "ContentProbe",
              "fields": { "clicked": [ { "target": "A", "component": 5, "operation": "Hit" } ] } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.clicked: \"component\" should be a type name, got int"},
        {"bound operation with a list for its operation",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A", "components": [ { "type": "ContentProbe",
              "fields": { "clicked": [ { "target": "A", "component": "ContentProbe", "operation": [] } ] } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.clicked: \"operation\" should be an operation name, got list"},
        {"unknown object key", R"({ "objects": [ { "name": "A", "positon": [0, 0, 0] } ] })",
         "scenes/test.json: object 'A': unknown key 'positon'"},
        {"bad transform value", R"({ "objects": [ { "name": "A", "scale": [1, 1] } ] })",
         "scenes/test.json: object 'A': scale: expected an array of 3 numbers, got a list of 2"},
        {"too many numbers", R"({ "objects": [ { "name": "A", "position": [1, 2, 3, 4, 5] } ] })",
         "scenes/test.json: object 'A': position: expected an array of 3 numbers, got a list of 5"},
        {"number too big for a float", R"({ "objects": [ { "name": "A", "position": [1e300, 0, 0] } ] })",
         "scenes/test.json: object 'A': position: expected a finite number, got 1e+300"},
        {"int out of range",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "count": 4294967296 } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.count: expected an int from -2147483648 to 2147483647, got "
         "4294967296"},
        {"signed colour",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "tint": "#-1-1-1" } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.tint: expected a colour \"#rrggbb\" or \"#rrggbbaa\", got "
         "\"#-1-1-1\""},
        {"colour with spaces",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "tint": "# f ff00" } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.tint: expected a colour"},
        {"colour with a bad alpha",
         R"({ "types": ["ContentProbe"], "objects": [ { "name": "A",
              "components": [ { "type": "ContentProbe", "fields": { "tint": "#ff0000zz" } } ] } ] })",
         "scenes/test.json: object 'A': ContentProbe.tint: expected a colour"},
        {"root object with a wrong-typed name", R"({ "objects": [ { "name": "A" }, { "name": 7 } ] })",
         "scenes/test.json: object 'objects[1]': name: expected string, got int"},
        {"child that is no object", R"({ "objects": [ { "name": "A", "children": [ { "name": "B" }, 3 ] } ] })",
         "scenes/test.json: object 'A/children[1]': expected an object, got int"},
        {"types that are no list", R"({ "types": "ContentProbe", "objects": [] })",
         "scenes/test.json: \"types\" should be a list of type names, got string"},
        {"root that is no object", R"({ "objects": [ "A" ] })",
         "scenes/test.json: object 'objects[0]': expected an object, got string"},
        {"children nested too deep", deeplyNested(1000), "scenes/test.json: nesting deeper than 64"},
        {"arrays nested too deep in objects",
         ("{\"objects\": " + std::string(100000, '[') + std::string(100000, ']') + "}"),
         "scenes/test.json: nesting deeper than 64"},
        {"arrays nested too deep in a field",
         (R"({ "objects": [ { "name": "A", "position": )" + std::string(100000, '[') + std::string(100000, ']') +
          "} ] }"),
         "scenes/test.json: nesting deeper than 64"},
        {"text over the size cap",
         (R"({ "objects": [ { "name": ")" + std::string(kContentLimits.maxBytes, 'x') + R"(" } ] })"),
         "scenes/test.json: JSON text of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto roots = build(c.text);
        // A build that fails midway must not hand back the objects made before the mistake, like
        // the valid "A" ahead of the root named 7.
        EXPECT_TRUE(roots.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error_.rfind(c.error, 0), 0u) << error_;
    }
    EXPECT_TRUE(loaderJournal.empty());
    EXPECT_TRUE(Log::captured().empty()) << "the one error is the caller's to report";
}

// Covers both forms of a bound call: with "component" it runs an operation of that component,
// without it one of the object itself, here SetActive.
TEST_F(ContentTest, BoundOperationsCallTheirTargets) {
    auto roots = build(R"({
      "types": ["ContentProbe"],
      "objects": [
        { "name": "Button", "components": [ { "type": "ContentProbe", "fields": { "clicked": [
            { "target": "Panel", "component": "ContentProbe", "operation": "Hit", "arg": 3 },
            { "target": "Panel/Overlay", "operation": "SetActive", "arg": false } ] } } ] },
        { "name": "Panel", "components": [ { "type": "ContentProbe" } ], "children": [ { "name": "Overlay" } ] } ] })");
    ASSERT_EQ(error_, "");
    Scene& scene = engine.scenes().activeScene();
    // Moves the roots into the scene, so from here on objects are reached through find and not
    // through roots.
    scene.attachAll(std::move(roots));
    GameObject* panel = scene.find("Panel");
    ASSERT_NE(panel, nullptr);
    // Runs both entries of the list, one with an int argument and one with a bool.
    scene.find("Button")->getComponent<ContentProbe>()->clicked.invoke();
    EXPECT_EQ(panel->getComponent<ContentProbe>()->hits, 3);
    // The overlay is inactive by now, so this also relies on find returning inactive objects.
    EXPECT_FALSE(scene.find("Panel/Overlay")->activeSelf());
    // Creation callbacks ran in file order, after every object was in the scene.
    EXPECT_EQ(loaderJournal,
              (std::vector<std::string>{"Button.awake", "Button.enable", "Panel.awake", "Panel.enable"}));
    // Button is attached first. Had each root woken as it was added, it would have seen 1 root
    // instead of 2.
    EXPECT_EQ(scene.find("Button")->getComponent<ContentProbe>()->rootsSeenAtAwake, 2);
}

TEST_F(ContentTest, AssetsAreSharedByKindAndNameForTheEngineLife) {
    auto roots = build(R"({ "types": ["ContentProbe"], "objects": [
        { "name": "A", "components": [ { "type": "ContentProbe", "fields": { "channel": "Boost" } } ] },
        { "name": "B", "components": [ { "type": "ContentProbe", "fields": { "channel": "Boost" } } ] } ] })");
    ASSERT_EQ(error_, "");
    auto a = roots[0]->getComponent<ContentProbe>()->channel;
    ASSERT_NE(a, nullptr);
    // Compares pointers: both fields hold the same asset, so what one object does to the channel
    // reaches the other.
    EXPECT_EQ(a, roots[1]->getComponent<ContentProbe>()->channel);
    EXPECT_EQ(a, AssetDatabase::current().get<TestChannel>("Boost"));
    EXPECT_EQ(a->assetName(), "Boost");
    EXPECT_NE(a, AssetDatabase::current().get<TestChannel>("Nitro"));
    // Creating on use applies to registered kinds; an unknown kind gives null, not a new asset.
    EXPECT_EQ(AssetDatabase::current().get("NoSuchKind", "Boost"), nullptr);
    // A kind and its cache are separate: a name taken by code is not replaced by the loader.
    EXPECT_FALSE(AssetDatabase::current().add(TestChannel::assetKind, "Boost", std::make_shared<TestChannel>()));
}

// Stands outside the ContentTest fixture because it must end an engine's life halfway through, and
// the fixture's engine lives for the whole test.
TEST(ContentAssets, CacheDiesWithItsEngine) {
    // Weak, so that the test itself doesn't keep the asset alive and expiry shows when the cache
    // lets go.
    std::weak_ptr<Asset> held;
    {
        Engine engine;
        // Registered again here because this test doesn't run ContentTest's suite set-up, for
        // example when it is run alone through a filter.
        AssetDatabase::registerCreatedOnUse<TestChannel>();
        held = AssetDatabase::current().get("TestChannel", "Boost");
        // The pointer returned by get is already gone at this point, so the cache is what holds
        // the asset.
        ASSERT_FALSE(held.expired());
    }
    EXPECT_TRUE(held.expired());
    Engine engine;
    // The next engine starts with an empty cache instead of inheriting names from the one before.
    EXPECT_EQ(AssetDatabase::current().size(), 0u);
}

// --- templates ---------------------------------------------------------------------------------------------

TEST_F(ContentTest, TemplateSpawnedIntoActiveParentRunsCreationInsideTheCall) {
    // Read from the fixtures folder. Its root carries a ContentProbe whose target is its first
    // child.
    auto crate = AssetDatabase::current().get<Template>("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate, AssetDatabase::current().get<Template>("Crate"));
    GameObject* parent = GameObject::create("Stack");
    // Off the origin, so that world and local positions differ in the second spawn.
    parent->transform().setPosition({10, 0, 0});

    GameObject* a = instantiate(crate, &parent->transform());
    ASSERT_NE(a, nullptr);
    // Checked before the second spawn, which would add two more entries. The copy's name is the
    // template's with "(Clone)" added.
    EXPECT_EQ(loaderJournal, (std::vector<std::string>{"Crate(Clone).awake", "Crate(Clone).enable"}));
    EXPECT_EQ(&a->transform().parent()->gameObject(), parent);
    // References inside a template point into the new copy.
    EXPECT_EQ(a->getComponent<ContentProbe>()->target.get(), &a->transform().child(0).gameObject());

    // The position and rotation given are in world space even though a parent is passed.
    GameObject* b = instantiate(crate, Vec3(12, 3, 0), math::fromEuler({0, 90, 0}), &parent->transform());
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NEAR(glm::distance(b->transform().position(), Vec3(12, 3, 0)), 0, 1e-4);
    // World x 12 less the parent's 10 gives a local x of 2; had the position been taken as local,
    // the world x would be 22.
    EXPECT_NEAR(glm::distance(b->transform().localPosition(), Vec3(2, 3, 0)), 0, 1e-4);
    EXPECT_NEAR(b->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(ContentTest, TemplateIntoInactiveParentWaitsForActivation) {
    GameObject* parent = GameObject::create("Hidden");
    // Must come before the spawn, because a copy made under an active parent wakes inside the
    // instantiate call.
    parent->setActive(false);
    GameObject* a = instantiate(AssetDatabase::current().get<Template>("Crate"), &parent->transform());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(loaderJournal.empty());
    // Activating the parent runs both callbacks on the waiting copy, awake before enable.
    parent->setActive(true);
    EXPECT_EQ(loaderJournal, (std::vector<std::string>{"Crate(Clone).awake", "Crate(Clone).enable"}));
}

// Tells apart three outcomes: a bad file gives null and a logged error, a lazily read handle is
// not null but turns out empty, and a missing file gives null with no log entry.
TEST_F(ContentTest, BadTemplatesAreRefusedWhenLoaded) {
    EXPECT_EQ(AssetDatabase::current().get<Template>("TwoRoots"), nullptr);
    EXPECT_TRUE(
        Log::contains("fixtures/templates/TwoRoots.json: a template holds exactly one object", LogLevel::Error));
    // Emptied between the steps so that each check sees its own messages; the check for an empty
    // log further down depends on it.
    Log::clearCaptured();
    // A template whose name is a number: read lazily by its first user, refused with the place.
    const auto numbered = Template::named("NumberName");
    ASSERT_NE(numbered, nullptr);
    // Asking for the name makes the template read its file. As the file is refused, the answer is
    // an empty name, and the error is logged at that moment.
    EXPECT_EQ(numbered->rootName(), "");
    EXPECT_TRUE(Log::contains("fixtures/templates/NumberName.json: object 'objects[0]': name: expected string, got int",
                              LogLevel::Error));
    EXPECT_TRUE(numbered->document().objects().empty()) << "nothing of it is built";
    Log::clearCaptured();
    EXPECT_EQ(AssetDatabase::current().get<Template>("Missing"), nullptr);
    EXPECT_TRUE(Log::captured().empty()) << "a missing template is reported by whoever names it";
    // A null template is accepted and gives a null object, so a caller with an unset template
    // field gets nothing spawned.
    EXPECT_EQ(instantiate(std::shared_ptr<Template>{}), nullptr);
    // A template that names itself (a spawner of its own kind) loads once and refers to itself.
    auto spawner = AssetDatabase::current().get<Template>("Spawner");
    ASSERT_NE(spawner, nullptr);
    GameObject* s = instantiate(spawner);
    ASSERT_NE(s, nullptr);
    // The copy's field holds the very same template, by pointer, so loading it did not start a
    // second load of itself.
    EXPECT_EQ(s->getComponent<ContentProbe>()->spawn, spawner);
}

// A template or an additive scene reaches a single instance in another file by its type: the call finds the
// first active one when it runs, and does nothing while there is none.
TEST_F(ContentTest, ABoundCallOnATypeReachesItsSceneInstanceWhenItRuns) {
    auto callers = build(R"({
      "types": ["ContentProbe"],
      "objects": [ { "name": "Button", "components": [ { "type": "ContentProbe", "fields": {
        "clicked": [ { "target": "@ContentProbe", "component": "ContentProbe", "operation": "Hit", "arg": 3 } ]
      } } ] } ] })");
    ASSERT_EQ(error_, "");
    // Taken before the move below; attaching passes on ownership, while the component stays at its
    // address and the pointer remains usable.
    auto* button = callers[0]->getComponent<ContentProbe>();
    Scene& scene = engine.scenes().activeScene();
    scene.attachAll(std::move(callers));
    // The caller's own probe is the first active one: it takes the call.
    button->clicked.invoke();
    EXPECT_EQ(button->hits, 3);
    // Takes this probe out of the search, so the same bound call has to find another instance next
    // time.
    button->gameObject().setActive(false);
    // "Off" comes first in the file, so Manager can receive the call only if inactive objects are
    // passed over.
    auto receivers = build(R"({"types": ["ContentProbe"], "objects": [
        { "name": "Off", "active": false, "components": [ { "type": "ContentProbe" } ] },
        { "name": "Manager", "components": [ { "type": "ContentProbe" } ] } ] })");
    ASSERT_EQ(error_, "");
    auto* off = receivers[0]->getComponent<ContentProbe>();
    auto* manager = receivers[1]->getComponent<ContentProbe>();
    scene.attachAll(std::move(receivers));
    // The same list is invoked again without being rebuilt, which shows that the target is looked
    // up per call and not kept from the first one.
    button->clicked.invoke();
    EXPECT_EQ(manager->hits, 3) << "the first active instance";
    EXPECT_EQ(off->hits, 0);
    // Still 3 from the first call; a remembered target would have made it 6.
    EXPECT_EQ(button->hits, 3);

    // The receiver is found late, but the entry is checked while building: a type this file can't
    // use, GameObject in place of a component type, and an operation the type lacks each fail
    // there.
    for (const char* bad : {R"({"target": "@Other", "component": "ContentProbe", "operation": "Hit", "arg": 1})",
                            R"({"target": "@GameObject", "operation": "SetActive", "arg": true})",
                            R"({"target": "@ContentProbe", "component": "ContentProbe", "operation": "Nope"})"}) {
        build(std::string(R"({"types": ["ContentProbe"], "objects": [ { "name": "B", "components": [
            { "type": "ContentProbe", "fields": { "clicked": [ )") +
              bad + "] } } ] } ] }");
        EXPECT_NE(error_, "") << bad;
    }
}

// Parsed files are kept for the process and used again only while the file's text is the same: a file
// rewritten at once with the same size (same size and, within a clock tick, the same time) is read anew.
TEST(ContentCacheTest, AFileRewrittenWithTheSameSizeIsParsedAgain) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("stunts-content-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "Scene.json";
    auto write = [&](const char* name) {
        // The stream is a temporary, so the file is flushed and closed when the statement ends,
        // before the next read. The names written must be equally long, as "Alpha" and "Bravo" are
        // with five letters, or the size alone would reveal the change.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << R"({"types": [], "objects": [{"name": ")" << name << R"("}]})";
    };
    std::string error;
    write("Alpha");
    const auto first = ContentCache::read(file, "scenes/Scene.json", error);
    ASSERT_TRUE(first) << error;
    // Equal pointers mean the earlier document was handed out again.
    EXPECT_EQ(ContentCache::read(file, "scenes/Scene.json", error), first) << "unchanged: parsed once";
    write("Bravo");
    const auto second = ContentCache::read(file, "scenes/Scene.json", error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->objects()[0]["name"], "Bravo");
    EXPECT_EQ(first->objects()[0]["name"], "Alpha") << "a document handed out stays as it was";
    std::filesystem::remove(file);
    // A document cached earlier must not stand in for a file that is gone.
    EXPECT_FALSE(ContentCache::read(file, "scenes/Scene.json", error));
    // The message uses the label passed in, not the path on disk.
    EXPECT_EQ(error, "scenes/Scene.json: cannot be opened (no such file)");
    std::filesystem::remove_all(dir);
}
