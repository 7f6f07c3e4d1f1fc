// Event channels, the process-wide singleton and the scene single-instance slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "core/GameEvent.h"
#include "core/Singleton.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"

using namespace engine;
using namespace game;

namespace {

// Holds the labels in the order the answers ran. Every test in the file shares it, so SetUp
// empties it before each one.
std::vector<std::string> heard;

class Answer : public Behaviour {
public:
    std::string label;
    // Runs after the label is recorded, so a callback that looks at `heard` already finds its own
    // entry there.
    std::function<void()> onHeard;
    void Hear() {
        heard.push_back(label);
        if (onHeard) onHeard();
    }
};

GameEventListener& listen(GameEvent& channel, std::shared_ptr<GameEvent> shared, const std::string& label,
                          Answer** answerOut = nullptr) {
    GameObject* o = GameObject::create(label);
    // The object stays inactive while it is put together. The listener therefore meets its channel
    // and response already filled in when setActive(true) enables it; with the object active from
    // the start, it would be enabled with no channel set.
    o->setActive(false);
    auto& answer = o->addComponent<Answer>();
    answer.label = label;
    auto& listener = o->addComponent<GameEventListener>();
    listener.gameEvent = std::move(shared);
    listener.response.addListener([&answer] { answer.Hear(); });
    o->setActive(true);
    if (answerOut) *answerOut = &answer;
    return listener;
}

class SharedTypesTest : public ::testing::Test {
protected:
    SharedTypesTest() { registerGameTypes(); }
    void SetUp() override { heard.clear(); }
    Engine engine;
    std::shared_ptr<GameEvent> channel = std::make_shared<GameEvent>();
};

class Keeper : public Singleton<Keeper> {};

class Registry : public Behaviour {
public:
    // Being static, the slot outlives the engine of a test, and a destroyed holder has to read as
    // null through Instance().
    static inline InstanceSlot<Registry> instance{};
    static Registry* Instance() { return instanceOf(instance); }

protected:
    void awake() override { claimInstance(instance, *this); }
};

}  // namespace

TEST_F(SharedTypesTest, ListenersAnswerInRegistrationOrder) {
    listen(*channel, channel, "first");
    listen(*channel, channel, "second");
    channel->Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SharedTypesTest, ListenerRegisteredDuringRaiseIsReachedInSameRaise) {
    Answer* first = nullptr;
    listen(*channel, channel, "first", &first);
    first->onHeard = [this] {
        // The size is 1 when "first" answers the first time, so exactly one late listener is
        // added. Without the test, another answer by "first" would add one more.
        if (heard.size() == 1) listen(*channel, channel, "late");
    };
    channel->Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
}

TEST_F(SharedTypesTest, ListenerDisabledDuringRaiseIsSkippedWithoutSkippingOthers) {
    Answer* first = nullptr;
    listen(*channel, channel, "first", &first);
    auto& second = listen(*channel, channel, "second");
    listen(*channel, channel, "third");
    // "second" leaves the channel while the raise is still under way. "third" sits right behind
    // it, so a loop that lost its place on removal would miss it.
    first->onHeard = [&second] { second.gameObject().setActive(false); };
    channel->Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(channel->listenerCount(), 2u);
}

TEST_F(SharedTypesTest, OnlyEnabledListenersAnswer) {
    auto& l = listen(*channel, channel, "a");
    l.gameObject().setActive(false);
    channel->Raise();
    EXPECT_TRUE(heard.empty());
    l.gameObject().setActive(true);
    channel->Raise();
    EXPECT_EQ(heard.size(), 1u);
    channel->UnRegisterListener(&l);
    channel->UnRegisterListener(&l);  // absent: nothing happens
    channel->Raise();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SharedTypesTest, SingletonKeepsFirstAndSurvivesLoadsWhenAsked) {
    GameObject* parent = GameObject::create("Parent");
    // Built outside the scene because dontDestroyOnLoad has to be set before the component wakes.
    // Ownership passes from release() to the unique_ptr given to attach, with nothing in between
    // that could drop it.
    GameObject* a = GameObject::createDetached("A").release();
    auto& first = a->addComponent<Keeper>();
    first.dontDestroyOnLoad = true;
    engine.scenes().activeScene().attach(std::unique_ptr<GameObject>(a), &parent->transform());
    EXPECT_EQ(Keeper::Instance(), &first);
    EXPECT_EQ(first.transform().parent(), nullptr) << "detached from its parent";
    EXPECT_EQ(a->scene(), &engine.scenes().keptScene());
    // A Ref turns false once its object is destroyed, so the duplicate can be checked after the
    // frame without touching a dead pointer.
    Ref<GameObject> dup(GameObject::create("B"));
    dup->addComponent<Keeper>();
    engine.frame(0.01f);
    EXPECT_FALSE(dup) << "a later duplicate destroys its own object";
    EXPECT_EQ(Keeper::Instance(), &first);
    engine.scenes().closeScene(engine.scenes().activeScene());
    EXPECT_EQ(Keeper::Instance(), &first);
}

TEST_F(SharedTypesTest, SceneSlotIsRefilledAfterItsObjectIsDestroyed) {
    EXPECT_EQ(Registry::Instance(), nullptr);
    GameObject* o = GameObject::create("R");
    auto& r = o->addComponent<Registry>();
    EXPECT_EQ(Registry::Instance(), &r);
    destroy(o);
    engine.frame(0.01f);
    EXPECT_EQ(Registry::Instance(), nullptr) << "a destroyed object counts as empty";
    GameObject* o2 = GameObject::create("R2");
    o2->setActive(false);
    auto& r2 = o2->addComponent<Registry>();
    // The object is inactive, so r2 has not woken yet. The slot is emptied by hand first, and the
    // activation then has to fill it through awake().
    Registry::instance = Ref<Registry>();
    o2->setActive(true);
    EXPECT_EQ(Registry::Instance(), &r2);
}
