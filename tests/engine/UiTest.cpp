// UI: rectangles and canvas scaling, hit testing in drawing order, clicks through the click helper,
// handlers on parents, drags.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Records the pointer events it gets, as a steering wheel or a pedal would.
class PointerProbe : public Behaviour, public PointerDownHandler, public PointerUpHandler, public DragHandler {
public:
    // Only presses and releases are listed, in arrival order. Drag steps are not, so a test can
    // compare the list exactly however many moves it makes.
    std::vector<std::string> events;
    // Sum of the drag deltas. Steps of (0, 10), (0, 10) and (0, 10) give (0, 30), so it shows that
    // no part of a movement was lost or delivered twice.
    Vec2 dragged{0, 0};
    void onPointerDown(const PointerEvent&) override { events.push_back("down"); }
    void onPointerUp(const PointerEvent&) override { events.push_back("up"); }
    void onDrag(const PointerEvent& e) override { dragged += e.delta; }
};

// Common ground for the UI tests: each test gets its own engine with an empty scene, builds
// canvases and controls with the helpers below, then drives them through ui or by feeding raw
// input and running frames.
class UiTest : public ::testing::Test {
protected:
    // The log capture is static and outlives a single test, so it is emptied here. Otherwise an
    // error logged by an earlier test could satisfy a later Log::contains() check.
    void SetUp() override {
        Log::setCapture(true);
        Log::clearCaptured();
    }

    // Makes a root object, so its name is the first part of the paths used to find controls, as in
    // "Canvas/Button". Two canvases alive in one test need different names to be told apart.
    GameObject* canvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* go = GameObject::create(name);
        go->addComponent<RectTransform>();
        go->addComponent<Canvas>().sortingOrder = sortingOrder;
        return go;
    }
    // A centred element of the given size at an offset from its parent's centre.
    GameObject* element(const std::string& name, GameObject* parent, Vec2 offset, Vec2 size, bool image = true) {
        // The parent is dereferenced, so it must not be null. The offset counts from the parent's
        // centre only while anchors and pivot keep their defaults; a test that changes them gives
        // offset and size another meaning.
        GameObject* go = GameObject::create(name, &parent->transform());
        auto& rt = go->addComponent<RectTransform>();
        rt.anchoredPosition = offset;
        rt.sizeDelta = size;
        // The image is what makes the element hittable. Without it, the pointer can only reach the
        // element through a child that draws something.
        if (image) go->addComponent<ui::Image>();
        return go;
    }
    // A button that counts its clicks.
    GameObject* button(const std::string& name, GameObject* parent, Vec2 offset, Vec2 size, int& clicks) {
        GameObject* go = element(name, parent, offset, size);
        // The listener keeps a reference to the caller's counter, so the counter must stay in
        // scope for as long as the button can still be clicked.
        go->addComponent<Button>().onClick.addListener([&clicks] { ++clicks; });
        return go;
    }

    // Declared before ui, which is built from it; swapping the two would hand the driver an engine
    // that is not constructed yet.
    Engine engine;
    UiTestDriver ui{engine};
};

}  // namespace

// At match 0 the scale is the width ratio to a 1280 x 720 reference, at 1 the height ratio. A 2560
// x 720 screen gives 2 and 1, and halfway between them is 2^0.5 * 1^0.5 = 1.414, not the plain
// average 1.5.
TEST_F(UiTest, ScreenCanvasScalesTheReferenceToTheScreen) {
    const struct {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1280, 720}, 0.5f, 1.0f},        {{1920, 1080}, 0.0f, 1.5f}, {{1920, 1080}, 1.0f, 1.5f},
        {{1920, 1080}, 0.5f, 1.5f},       {{2560, 720}, 0.0f, 2.0f},  {{2560, 720}, 1.0f, 1.0f},
        {{2560, 720}, 0.5f, 1.41421356f},  // blended in log space
    };
    auto& c = *canvas()->getComponent<Canvas>();
    for (const auto& k : cases) {
        // One canvas serves all the cases and no frame runs in between, so scaleFactor() has to
        // follow the current screen size and match at the moment of the call.
        engine.input().setScreenSize(k.screen);
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactor(), k.scale, 1e-4f) << k.screen.x << "x" << k.screen.y << " match " << k.match;
        // Whatever the match, the canvas still spans the whole screen: at 2560 x 720 and match 1
        // the scale is 1, so the canvas becomes 2560 units wide instead of 1280.
        EXPECT_NEAR(c.size().x * c.scaleFactor(), k.screen.x, 1e-2f);
    }
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndScaleOnA1080pScreen) {
    engine.input().setScreenSize({1920, 1080});
    GameObject* root = canvas();
    // Bottom-left corner, 200 x 100 at (100, 50) from it.
    auto& corner = *element("Corner", root, {100, 50}, {200, 100})->getComponent<RectTransform>();
    // With anchors and pivot all at the corner, the offset is measured from the canvas's bottom
    // left to the element's bottom left. Screen pixels are canvas units times 1.5: (100, 50)
    // becomes (150, 75), and the far corner (300, 150) becomes (450, 225).
    corner.anchorMin = corner.anchorMax = corner.pivot = {0, 0};
    EXPECT_EQ(corner.canvasRect().min, Vec2(100, 50));
    EXPECT_EQ(corner.screenRect().min, Vec2(150, 75));
    EXPECT_EQ(corner.screenRect().max, Vec2(450, 225));

    // A panel filling the canvas with a 20-unit margin, and a child scaled about its centre.
    GameObject* panel = element("Panel", root, {0, 0}, {-40, -40});
    auto& panelRect = *panel->getComponent<RectTransform>();
    // Anchors at opposite corners make sizeDelta a difference from the parent's size: 1280 - 40 by
    // 720 - 40 is 1240 x 680, which centred leaves 20 units on each side.
    panelRect.anchorMin = {0, 0};
    panelRect.anchorMax = {1, 1};
    EXPECT_EQ(panelRect.canvasRect().min, Vec2(20, 20));
    EXPECT_EQ(panelRect.canvasRect().max, Vec2(1260, 700));
    GameObject* child = element("Child", panel, {0, 100}, {100, 100});
    // Scaling about the centred pivot leaves the centre alone: 100 units above the panel's centre
    // (640, 360) is (640, 460), while the size doubles to 200 x 200. On screen that centre is
    // (960, 690).
    child->transform().setLocalScale({2, 2, 1});
    const Rect r = child->getComponent<RectTransform>()->canvasRect();
    EXPECT_EQ(r.center(), Vec2(640, 460));
    EXPECT_EQ(r.size(), Vec2(200, 200));
    EXPECT_EQ(UiTestDriver::centreOf("Canvas/Panel/Child"), Vec2(960, 690));
}

// Checks that setting a screen position undoes both the canvas scale and the parent's scale. One
// unit of the icon's offset covers 1.5 * 2 = 3 pixels, and the panel's centre is at pixel (1110,
// 540), so reaching x = 300 takes an offset of (300 - 1110) / 3 = -270.
TEST_F(UiTest, AnElementIsPutOnAScreenPixelUnderAScaledParent) {
    engine.input().setScreenSize({1920, 1080});  // 1.5 pixels a canvas unit
    GameObject* panel = element("Panel", canvas(), {100, 0}, {400, 400});
    panel->transform().setLocalScale({2, 2, 1});
    auto& icon = *element("Icon", panel, {10, 10}, {50, 50})->getComponent<RectTransform>();
    // The last two pixels lie outside the panel, which is fine: a parent's rectangle does not
    // limit where a child can be put.
    for (const Vec2 pixel : {Vec2(300, 200), Vec2(1900, 1000), Vec2(0, 0)}) {
        icon.setScreenPosition(pixel);
        EXPECT_NEAR(icon.screenPosition().x, pixel.x, 1e-3f);
        EXPECT_NEAR(icon.screenPosition().y, pixel.y, 1e-3f);
        EXPECT_NEAR(icon.screenRect().center().x, pixel.x, 1e-3f) << "the pivot is the centre here";
    }
    // At zero scale every offset lands on the same pixel, so there is no offset to solve for. The
    // position must then stay as it was instead of turning into infinity or NaN.
    panel->transform().setLocalScale({0, 0, 1});
    const Vec2 before = icon.anchoredPosition;
    icon.setScreenPosition({5, 5});
    EXPECT_EQ(icon.anchoredPosition, before) << "a collapsed parent has nowhere to put it";
}

TEST_F(UiTest, TopmostOfOverlappingButtonsGetsTheClickUntilTheOtherIsBroughtToFront) {
    GameObject* root = canvas();
    int backClicks = 0, frontClicks = 0;
    GameObject* back = button("Back", root, {0, 0}, {300, 300}, backClicks);
    button("Front", root, {50, 0}, {300, 300}, frontClicks);  // later sibling: drawn on top

    // The driver aims at a point on the screen, not at the object itself. Back's centre is x = 640
    // and Front covers 540 to 840, so Front takes the click and reachedTarget() reports that the
    // named control was covered.
    auto r = ui.clickPath("Canvas/Back");  // the centre of Back is also inside Front
    EXPECT_EQ(r.hit.get(), UiTestDriver::find("Canvas/Front"));
    EXPECT_EQ(r.clicked.get(), UiTestDriver::find("Canvas/Front"));
    EXPECT_FALSE(r.reachedTarget());
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    // Sibling order decides what is on top, so moving Back to the end of its parent's children
    // reverses the result without touching any position.
    back->transform().setAsLastSibling();
    EXPECT_TRUE(ui.clickPath("Canvas/Back").reachedTarget());
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(UiTest, ABlockerImageInFrontTakesThePointerAndClicksNothing) {
    GameObject* root = canvas();
    int clicks = 0;
    button("Button", root, {0, 0}, {200, 100}, clicks);
    GameObject* blocker = element("Blocker", root, {0, 0}, {0, 0});
    // The element was made with size zero; stretching it over its parent is what puts it in front
    // of the button.
    blocker->getComponent<RectTransform>()->fillParent();

    auto r = ui.clickPath("Canvas/Button");
    EXPECT_EQ(r.hit.get(), blocker);
    // The blocker is hit but neither it nor its parent handles clicks. The click ends there and
    // does not fall through to the button underneath.
    EXPECT_EQ(r.clicked.get(), nullptr);
    EXPECT_EQ(clicks, 0);

    // Not a raycast target: it is drawn but lets the pointer through.
    blocker->getComponent<ui::Image>()->raycastTarget = false;
    EXPECT_TRUE(ui.clickPath("Canvas/Button").reachedTarget());
    EXPECT_EQ(clicks, 1);
}

// Two buttons share one spot, so the counters show who took each click. Inactive lets the click
// through to Back, while a button that is merely disabled swallows it.
TEST_F(UiTest, InactiveOrNonInteractableControlsGetNoClicks) {
    GameObject* root = canvas();
    int backClicks = 0, frontClicks = 0;
    button("Back", root, {0, 0}, {200, 100}, backClicks);
    GameObject* front = button("Front", root, {0, 0}, {200, 100}, frontClicks);

    front->setActive(false);
    // The path still resolves for an inactive object, so the driver can aim at where it would be.
    auto r = ui.clickPath("Canvas/Front");
    EXPECT_EQ(r.clicked.get(), UiTestDriver::find("Canvas/Back")) << "an inactive control is not hit";
    EXPECT_EQ(frontClicks, 0);
    EXPECT_EQ(backClicks, 1);

    front->setActive(true);
    front->getComponent<Button>()->interactable = false;
    ui.clickPath("Canvas/Front");
    EXPECT_EQ(frontClicks, 0) << "a disabled button ignores the click";
    EXPECT_EQ(backClicks, 1) << "and still covers what is behind it";
    EXPECT_EQ(front->getComponent<Button>()->state(), Button::State::Disabled);

    front->getComponent<Button>()->interactable = true;
    // This switches off the component, whereas interactable only changes how a working button
    // responds. The Image beside it stays enabled and is still hit.
    front->getComponent<Button>()->setEnabled(false);
    ui.clickPath("Canvas/Front");
    EXPECT_EQ(frontClicks, 0) << "a disabled Button component is no handler";
    EXPECT_EQ(backClicks, 1) << "but its image still blocks";
}

// All three buttons sit at the centre of the screen, so whichever path is clicked, the canvas on
// top gets it. A higher sortingOrder wins, and among equals the canvas opened last.
TEST_F(UiTest, CanvasesDrawBySortingOrderThenOpenOrder) {
    int lowClicks = 0, highClicks = 0, laterClicks = 0;
    GameObject* high = canvas("High", 5);
    button("B", high, {0, 0}, {200, 200}, highClicks);
    GameObject* low = canvas("Low", 0);  // opened later but sorted below
    button("B", low, {0, 0}, {200, 200}, lowClicks);

    EXPECT_TRUE(ui.clickPath("Low/B").clicked.get() == UiTestDriver::find("High/B"));
    EXPECT_EQ(highClicks, 1);

    GameObject* later = canvas("Later", 5);  // same order as High, opened after it
    button("B", later, {0, 0}, {200, 200}, laterClicks);
    ui.clickPath("High/B");
    EXPECT_EQ(laterClicks, 1);
    EXPECT_EQ(lowClicks, 0);

    // The list runs from back to front: Low, High, Later. It holds three entries because only the
    // buttons' images draw, not the canvases themselves.
    const auto order = engine.eventSystem().graphicsInDrawingOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(&order.front()->gameObject(), UiTestDriver::find("Low/B"));
    EXPECT_EQ(&order.back()->gameObject(), UiTestDriver::find("Later/B"));
}

TEST_F(UiTest, EventsGoToTheNearestHandlerAboveTheHitObject) {
    GameObject* root = canvas();
    int clicks = 0;
    GameObject* b = button("Button", root, {0, 0}, {200, 100}, clicks);
    // The label has text but no image, and the text alone is enough to be hit. The click then
    // climbs to the button, the nearest ancestor that handles it, and still counts as reaching the
    // target.
    GameObject* label = element("Label", b, {0, 0}, {180, 80}, false);
    label->addComponent<Text>().text = "Play";

    auto r = ui.clickPath("Canvas/Button/Label");
    EXPECT_EQ(r.hit.get(), label);
    EXPECT_EQ(r.clicked.get(), b);
    EXPECT_TRUE(r.reachedTarget());
    EXPECT_EQ(clicks, 1);

    // A behaviour implementing the handlers, on the parent of the image hit.
    GameObject* pedal = element("Pedal", root, {400, 0}, {100, 100}, false);
    auto& probe = pedal->addComponent<PointerProbe>();
    element("Image", pedal, {0, 0}, {100, 100});
    EXPECT_EQ(ui.press("Canvas/Pedal/Image"), UiTestDriver::find("Canvas/Pedal/Image"));
    EXPECT_TRUE(engine.eventSystem().isPointerOverUi(0));
    // Holding for ten frames must not repeat the press: a handler gets a single down and then
    // nothing until the release.
    ui.hold(10);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down"}));
    ui.release();
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheSameControl) {
    GameObject* root = canvas();
    int aClicks = 0, bClicks = 0;
    button("A", root, {-300, 0}, {200, 100}, aClicks);
    button("B", root, {300, 0}, {200, 100}, bClicks);
    ui.press("Canvas/A");
    // The centres are 600 units apart and the scale is 1 on the default screen, so this moves from
    // the middle of A to the middle of B. The release then finds a button under it, but not the
    // one that was pressed.
    ui.moveBy({600, 0});
    EXPECT_EQ(ui.release(), nullptr);
    EXPECT_EQ(aClicks + bClicks, 0);
}

TEST_F(UiTest, ATouchEndedOrCancelledOverItsButton) {
    struct Case {
        TouchPhase end;
        int clicks;
    };
    // A cancelled touch (the system took it: a call, a gesture) lets go, but is no click.
    for (const Case& c : {Case{TouchPhase::Ended, 1}, Case{TouchPhase::Canceled, 0}}) {
        GameObject* root = canvas();
        int clicks = 0;
        GameObject* b = button("Button", root, {0, 0}, {200, 100}, clicks);
        // The probe sits on the same object as the Button, and both get the press and the release,
        // so one touch shows the events as well as the click.
        auto& probe = b->addComponent<PointerProbe>();
        const Vec2 centre = *UiTestDriver::centreOf("Canvas/Button");
        engine.input().feedTouch(7, centre, TouchPhase::Began);
        // Fed input is handled when a frame runs. Beginning and end each get their own frame so
        // that the press is seen before the release.
        engine.frame(1.0f / 60.0f);
        engine.input().feedTouch(7, centre, c.end);
        engine.frame(1.0f / 60.0f);
        EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "up"})) << static_cast<int>(c.end);
        EXPECT_EQ(clicks, c.clicks) << static_cast<int>(c.end);
        // The next round builds another canvas with the same name, so this one has to be gone
        // first, or the path could find the old button.
        destroy(root);
        engine.frame(1.0f / 60.0f);
    }
}

TEST_F(UiTest, EventTriggerGetsBeginDragDragsAndEndDrag) {
    GameObject* root = canvas();
    GameObject* wheel = element("Wheel", root, {0, 0}, {400, 400});
    auto& trigger = wheel->addComponent<EventTrigger>();
    std::vector<std::string> seen;
    Vec2 total{0, 0};
    trigger.on(EventTriggerType::BeginDrag).addListener([&] { seen.push_back("begin"); });
    trigger.on(EventTriggerType::Drag).addListener([&] {
        seen.push_back("drag");
        // Listeners take no argument, so the event is read from the trigger. It is there only
        // during a dispatch; outside one, currentEvent() is null, as checked below.
        total += trigger.currentEvent()->delta;
    });
    trigger.on(EventTriggerType::EndDrag).addListener([&] { seen.push_back("end"); });
    trigger.on(EventTriggerType::PointerUp).addListener([&] { seen.push_back("up"); });
    EXPECT_EQ(trigger.currentEvent(), nullptr);

    // Four steps of 30 pixels. The first already passes the threshold and sends both begin and
    // drag, so the deltas add up to the full 120. On release, up comes before end.
    ui.dragPath("Canvas/Wheel", {120, 0}, 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "drag", "drag", "drag", "drag", "up", "end"}));
    EXPECT_EQ(total, Vec2(120, 0));

    // Moves under the drag threshold are no drag.
    seen.clear();
    // A press and release without a drag sends only up: neither begin nor end may appear, since
    // end belongs to a drag that was started.
    ui.dragPath("Canvas/Wheel", {5, 0}, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"up"}));
}

TEST_F(UiTest, DraggingAListBehindAButtonCancelsTheButtonsClick) {
    GameObject* root = canvas();
    GameObject* list = element("List", root, {0, 0}, {600, 600});
    auto& probe = list->addComponent<PointerProbe>();
    int clicks = 0;
    button("Item", list, {0, 0}, {600, 100}, clicks);
    // The button is 100 high and is pressed at its centre, so moving up 30 stays inside its half
    // height of 50. Press and release are on the same control, and only the drag taken by the list
    // behind prevents the click.
    ui.dragPath("Canvas/List/Item", {0, 30}, 3);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(probe.dragged, Vec2(0, 30));
}

TEST_F(UiTest, MouseClicksAndHoverGoThroughTheSameHitTesting) {
    GameObject* root = canvas();
    int clicks = 0;
    GameObject* b = button("Button", root, {0, 0}, {200, 100}, clicks);
    auto& input = engine.input();
    // The pixel is the centre of the default 1280 x 720 screen, where the button lies. Each state
    // is read after a frame, since that is when the fed mouse input takes effect.
    input.feedMouseMove({640, 360});
    engine.frame(1 / 60.0f);
    EXPECT_EQ(b->getComponent<Button>()->state(), Button::State::Highlighted);
    input.feedMouseButton(0, true);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(b->getComponent<Button>()->state(), Button::State::Pressed);
    input.feedMouseButton(0, false);
    engine.frame(1 / 60.0f);
    EXPECT_EQ(clicks, 1);
    // The button covers 540 to 740 by 310 to 410, so (10, 10) is off it and over nothing else: the
    // highlight goes and the pointer is no longer over UI.
    input.feedMouseMove({10, 10});
    engine.frame(1 / 60.0f);
    EXPECT_EQ(b->getComponent<Button>()->state(), Button::State::Normal);
    EXPECT_FALSE(engine.eventSystem().isPointerOverUi());
}

TEST_F(UiTest, UnknownPathIsReportedAndClicksNothing) {
    // No canvas exists at all here. A path that finds nothing must come back as an empty result
    // and a logged error, not as a crash or a click at some default place.
    auto r = ui.clickPath("Canvas/Nowhere");
    EXPECT_FALSE(r.target);
    EXPECT_FALSE(r.clicked);
    EXPECT_TRUE(Log::contains("no UI object at 'Canvas/Nowhere'", LogLevel::Error));
}

// The camera stays at the origin and looks along +z, so a label at z = 10 is in front of it and
// one at z = -10 is behind.
TEST_F(UiTest, WorldCanvasIsPlacedByItsTransformAndSeenThroughTheCamera) {
    GameObject* cam = GameObject::create("Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    GameObject* label = GameObject::create("Label");
    label->addComponent<RectTransform>().sizeDelta = {2, 1};
    // In world space the canvas is not fitted to the screen: a unit of size is a world unit, so a
    // 1 x 0.5 bar reaches 0.5 and 0.25 from its centre. Corner 0 is the bottom left and corner 2
    // the top right.
    label->addComponent<Canvas>().renderMode = RenderMode::WorldSpace;
    label->transform().setPosition({0, 0, 10});
    GameObject* bar = element("Bar", label, {0, 0}, {1, 0.5f});

    Vec3 corners[4];
    bar->getComponent<RectTransform>()->worldCorners(corners);
    EXPECT_EQ(corners[0], Vec3(-0.5f, -0.25f, 10));
    EXPECT_EQ(corners[2], Vec3(0.5f, 0.25f, 10));
    const Rect screen = bar->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(screen.center().x, 640, 1e-2f);
    EXPECT_NEAR(screen.center().y, 360, 1e-2f);

    label->transform().setPosition({0, 0, -10});  // behind the camera
    // Points behind a camera would still project to mirrored pixels, so the rectangle must come
    // back empty or the label could be hit from the wrong side.
    EXPECT_TRUE(bar->getComponent<RectTransform>()->screenRect().empty());
}

TEST(UiContentTest, ControlsLoadedFromASceneFileClickThroughTheirBoundOperations) {
    std::string pattern = (std::filesystem::temp_directory_path() / "stunts-ui-XXXXXX").string();
    // mkdtemp() replaces the XXXXXX in place, so it needs the string's own writable buffer, and
    // pattern holds the real directory name afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path dir = pattern;
    // Removes the directory on every way out, including a failed ASSERT, which returns early. It
    // is declared before the engine, so it is destroyed after it, when the content is no longer in
    // use.
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};
    std::filesystem::create_directories(dir / "assets/sprites");
    {
        // Only the header of a sprite is read when it loads: the signature and the IHDR size.
        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                                     'R',  0,   0,   0,   64,   0,    0,    0,    32, 8, 6, 0,  0,   0};
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine looks for it.
        std::ofstream(dir / "assets/sprites/button.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png), sizeof png);
    }
    Log::setCapture(true);
    EngineOptions options;
    options.contentDir = dir;
    Engine engine(options);
    std::string error;
    // Enum fields are given as numbers and checked by name below: type 3 is Filled and alignment 4
    // is MiddleCenter. The button's onClick names its target by path and switches off the Panel,
    // its own parent.
    auto doc = ContentDocument::parse(R"({
      "types": ["RectTransform", "Canvas", "Image", "Text", "Button"],
      "objects": [ { "name": "Canvas",
        "components": [ {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 1, "matchWidthOrHeight": 1}} ],
        "children": [ { "name": "Panel",
          "components": [ {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                          {"type": "Image", "fields": {"color": "#00000080", "raycastTarget": false}} ],
          "children": [ { "name": "Close",
            "components": [ {"type": "RectTransform", "fields": {"sizeDelta": [200, 80], "anchoredPosition": [0, -100]}},
                            {"type": "Image", "fields": {"sprite": "button", "type": 3, "fillAmount": 0.5}},
                            {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Panel", "operation": "SetActive", "arg": false}]}} ],
            "children": [ { "name": "Label",
              "components": [ {"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Close", "fontSize": 32, "alignment": 4}} ] } ] } ] } ] } ] })",
                                      "test/ui.json", error);
    ASSERT_TRUE(doc) << error;
    std::vector<std::unique_ptr<GameObject>> roots;
    ASSERT_TRUE(doc->build(roots, error)) << error;
    // build() hands over ownership of the root objects. Moving them into the active scene is what
    // lets the path lookups below find them, and leaves roots holding null pointers.
    for (auto& root : roots) engine.scenes().activeScene().attach(std::move(root));

    GameObject* close = UiTestDriver::find("Canvas/Panel/Close");
    ASSERT_TRUE(close);
    const auto* image = close->getComponent<ui::Image>();
    EXPECT_EQ(image->type, ui::Image::Type::Filled);
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->size(), Vec2(64, 32));
    EXPECT_EQ(UiTestDriver::find("Canvas/Panel/Close/Label")->getComponent<Text>()->alignment,
              TextAnchor::MiddleCenter);

    UiTestDriver ui(engine);
    engine.input().setScreenSize({1920, 1080});
    // At 1.5 pixels a unit, 100 units below the canvas centre (640, 360) is (640, 260), which is
    // pixel (960, 390).
    EXPECT_EQ(UiTestDriver::centreOf("Canvas/Panel/Close"), Vec2(960, 390));
    auto r = ui.clickPath("Canvas/Panel/Close/Label");
    EXPECT_EQ(r.clicked.get(), close);
    // Shows that the operation named in the file really ran: the click on the label reached Close,
    // whose binding then set the Panel's own active flag to false.
    EXPECT_FALSE(UiTestDriver::find("Canvas/Panel")->activeSelf());
}
