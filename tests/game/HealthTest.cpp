// Health and damage on the run scene: obstacle hits and their wait, one death per holder, the player's bar
// and its canvas, the drum's explosion and delayed removal, the gated damage numbers, the kill popup, and the
// player's death fade, which fails the level even when a pause falls into it.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameEvent.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "fixtures/run/RunScene.h"
#include "platform/filters/ScreenFilters.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/health/DamageNumbers.h"
#include "play/health/EnemyHealthManager.h"
#include "play/health/EnemyKilledCounter.h"
#include "play/health/HealthCanvasHandler.h"
#include "play/health/HealthManagerDrum.h"
#include "play/health/ObstaclePlayerDamager.h"
#include "play/health/PlayerHealthManager.h"

using namespace engine;
using namespace game;

namespace {

// The obstacle's contact callback, reachable from the test.
struct TouchableObstacle : ObstaclePlayerDamager {
    // Calls the protected contact handler directly, with no physics involved. Only gameObject is
    // filled in, so the handler can be tested here just on what it reads from that.
    void touch(GameObject& other) {
        Collision c;
        c.gameObject = &other;
        onCollisionEnter(c);
    }
};

// Counts the raises of a channel through a listener added in code.
struct ChannelCount {
    // Shared between this counter's listener and the health component under test, which raises it.
    std::shared_ptr<GameEvent> channel = std::make_shared<GameEvent>();
    int raised = 0;
    explicit ChannelCount(GameObject& holder) {
        auto& l = holder.addComponent<GameEventListener>();
        // Switched off while the channel goes in, so that being enabled happens with the channel
        // already set.
        l.setEnabled(false);
        l.gameEvent = channel;
        // The listener keeps a pointer to this counter, so a ChannelCount must stay where it was
        // made and outlive the last raise.
        l.response.addListener([this] { ++raised; });
        l.setEnabled(true);
    }
};

class HealthTest : public runtest::RunScene {
protected:
    GameManager* g = nullptr;
    // Also called by hand inside a test that needs a freshly opened scene for each case. It
    // returns once the run knows its vehicle.
    void SetUp() override {
        g = &open();
        until([&] { return bool(g->vehicleTransform); }, 10);
    }

    // A player health holder (its channels set before it wakes) on a fresh object.
    PlayerHealthManager& player(float health, ChannelCount& hits, ChannelCount& death) {
        GameObject& o = *GameObject::create("Player");
        o.setTag("Player");
        o.setActive(false);
        auto& h = o.addComponent<PlayerHealthManager>();
        // This is both the starting health and, after the first frame, the full health that the
        // bar is measured against.
        h.health = health;
        h.playerDamageEvent = hits.channel;
        h.damageEvent = death.channel;
        o.setActive(true);
        frames(1);  // maxHealth is taken on the first frame
        return h;
    }
};

TEST_F(HealthTest, AnObstacleHurtsOncePerWaitTime) {
    struct Case {
        float gap;
        float health;
        bool dead;
    };
    // A hit takes 50. With a gap of 0.3 s the second touch falls within the wait and 50 is left;
    // with 0.6 s it counts too, and 100 - 50 - 50 = 0 is already death.
    for (const Case c : {Case{0.3f, 50, false}, Case{0.6f, 0, true}}) {
        SCOPED_TRACE(c.gap);
        SetUp();
        GameObject& holder = *GameObject::create("Channels");
        ChannelCount hits(holder), death(holder);
        PlayerHealthManager& h = player(100, hits, death);
        auto& obstacle = GameObject::create("Spikes")->addComponent<TouchableObstacle>();
        // Lets more time go by than the wait lasts, so the first touch is not held back by a wait
        // counted from zero.
        seconds(1);
        obstacle.touch(h.gameObject());
        seconds(c.gap);
        obstacle.touch(h.gameObject());
        EXPECT_FLOAT_EQ(h.health, c.health);
        EXPECT_EQ(h.isDead, c.dead);
        EXPECT_EQ(death.raised, c.dead ? 1 : 0);
    }
}

TEST_F(HealthTest, AnObstacleFindsTheHealthAboveTheTouchingColliderAndIgnoresOthers) {
    GameObject& holder = *GameObject::create("Channels");
    ChannelCount hits(holder), death(holder);
    PlayerHealthManager& h = player(100, hits, death);
    // Tagged as the player but carrying no health, so the obstacle has to climb to the parent to
    // find it.
    GameObject& body = *GameObject::create("Body", &h.transform());
    body.setTag("Player");
    GameObject& other = *GameObject::create("Traffic");
    auto& obstacle = GameObject::create("Spikes")->addComponent<TouchableObstacle>();
    seconds(1);
    obstacle.touch(other);
    EXPECT_FLOAT_EQ(h.health, 100);
    // Follows the touch of the other object with no time between. That the hit still lands shows
    // that an ignored touch does not start the wait.
    obstacle.touch(body);
    EXPECT_FLOAT_EQ(h.health, 50);
    EXPECT_EQ(hits.raised, 1);
}

TEST_F(HealthTest, DeathComesOnceAndHealthKeepsFalling) {
    GameObject& holder = *GameObject::create("Channels");
    ChannelCount death(holder);
    GameObject& balloon = *GameObject::create("Balloon");
    balloon.setTag("Enemy");
    auto& body = balloon.addComponent<Rigidbody>();
    // The balloon hangs in place while alive. Death reverses both settings, so the body falls.
    body.isKinematic = true;
    body.useGravity = false;
    auto& h = balloon.addComponent<EnemyHealthManager>();
    h.health = 10;
    h.damageEvent = death.channel;
    frames(1);
    h.ApplyDamage(50.0f);
    // Health is not clamped: 10 - 50 = -40. Code that reads it must use isDead or expect negative
    // values.
    EXPECT_FLOAT_EQ(h.health, -40);
    EXPECT_TRUE(h.isDead);
    EXPECT_EQ(death.raised, 1);
    // Losing the tag means that a search for enemies no longer finds the dead balloon.
    EXPECT_EQ(balloon.tag(), "Untagged");
    EXPECT_FALSE(body.isKinematic);
    EXPECT_TRUE(body.useGravity);
    // The record form of the call follows the same rule: health goes from -40 to -90 but death is
    // not raised again.
    h.ApplyDamage(platform::DamageRecord{50, {}});
    EXPECT_FLOAT_EQ(h.health, -90);
    EXPECT_EQ(death.raised, 1);
    // A Ref turns false when its object is removed, while balloon, h and body must not be used
    // after that point.
    Ref<GameObject> gone(&balloon);
    seconds(3.9f);
    EXPECT_TRUE(gone);
    // Brings the time since death to about 4.1 s.
    seconds(0.2f);
    EXPECT_FALSE(gone) << "a shot target is removed 4 s after it dies";
}

TEST_F(HealthTest, TheBarShowsHealthOverMaxHealth) {
    GameObject& holder = *GameObject::create("Channels");
    ChannelCount hits(holder), death(holder);
    PlayerHealthManager& h = player(120, hits, death);
    GameObject& bar = *GameObject::create("Bar");
    h.healthFillerBar = &bar.addComponent<ui::Image>();
    h.ApplyDamage(30, 1);
    // 120 - 30 = 90, and 90 / 120 = 0.75.
    EXPECT_FLOAT_EQ(h.healthFillerBar->fillAmount, 0.75f);
    EXPECT_EQ(hits.raised, 1);
    // A pause hides the vehicle; shown again, the bar still tells the health.
    h.gameObject().setActive(false);
    // Waking again must not take the remaining 90 as the new maximum, which would make the bar
    // look full.
    h.gameObject().setActive(true);
    EXPECT_FLOAT_EQ(h.healthFillerBar->fillAmount, 0.75f);
}

TEST_F(HealthTest, TheHealthCanvasShowsUntilASecondAfterTheLastHit) {
    GameObject& root = *GameObject::create("HealthCanvas");
    root.setActive(false);
    auto& handler = root.addComponent<HealthCanvasHandler>();
    GameObject& canvas = *GameObject::create("Canvas", &root.transform());
    canvas.addComponent<ui::Canvas>();
    // The root wakes only now because the handler looks for its child canvas on waking, and the
    // child has to exist by then.
    root.setActive(true);
    ASSERT_EQ(handler.childCanvas.get(), &canvas.transform());
    seconds(1.1f);
    EXPECT_FALSE(canvas.activeSelf()) << "hidden a second after it was made";
    handler.Damage();
    seconds(0.5f);
    handler.Damage();
    // This is 1.4 s after the first hit but 0.9 s after the second, so a canvas still showing
    // proves that each hit starts the second over.
    seconds(0.9f);
    EXPECT_TRUE(canvas.activeSelf());
    seconds(0.2f);
    EXPECT_FALSE(canvas.activeSelf());
    // Hit, then hidden with the vehicle by a pause: shown again, it still hides a second later.
    handler.Damage();
    root.setActive(false);
    seconds(2);
    root.setActive(true);
    // Time spent hidden does not settle the matter; the check is made 1.1 s after the root is
    // shown again.
    seconds(1.1f);
    EXPECT_FALSE(canvas.activeSelf());
}

TEST_F(HealthTest, ADrumExplodesOnceAndRemovesItsObjectLater) {
    GameObject& holder = *GameObject::create("Channels");
    ChannelCount death(holder);
    GameObject& drum = *GameObject::create("Drum");
    drum.addComponent<BoxCollider>();
    auto& h = drum.addComponent<HealthManagerDrum>();
    h.health = 20;
    h.damageEvent = death.channel;
    // A separate object, so its removal can be told from the drum merely being switched off.
    GameObject& debris = *GameObject::create("Debris");
    h.destroyOnDeath = &debris;
    frames(1);
    h.ApplyDamage(10.0f);
    EXPECT_TRUE(drum.activeSelf());
    // 20 - 10 - 10 = 0, and reaching exactly zero is enough to explode.
    h.ApplyDamage(10.0f);
    EXPECT_FALSE(drum.activeSelf()) << "shattered";
    Ref<GameObject> gone(&debris);
    seconds(0.15f);
    EXPECT_TRUE(gone);
    // The debris goes between 0.15 and 0.25 s after the explosion, although the drum that asked
    // for its removal is inactive by then.
    seconds(0.1f);
    EXPECT_FALSE(gone);
    h.ApplyDamage(10.0f);
    frames(30);
    EXPECT_EQ(death.raised, 1) << "a drum dies once";
}

TEST_F(HealthTest, GatedDamageNumbersShowOnePerWaitTime) {
    GameObject& o = *GameObject::create("Numbers");
    o.setActive(false);
    auto& handler = o.addComponent<HealthDamageParticleEffectHandler_Class>();
    GameObject& number = *GameObject::create("Number", &o.transform());
    auto& ps = number.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.loop = false;
    ps.rateOverTime = 0;
    ps.bursts = {ParticleBurst{0, 1}};
    handler.damageValueParticles = {&number};
    o.setActive(true);
    // The list is built from damageValueParticles on waking, which is why the object stays
    // inactive until that field is set.
    ASSERT_EQ(handler.particleSystems.size(), 1u);
    seconds(1);
    int shown = 0;
    for (int k = 0; k < 3; ++k) {  // three requests within 0.1 s
        // Stops and clears the last number first, so isPlaying tells about this request alone.
        ps.stop(true, true);
        handler.PlayDamageValueParticles();
        shown += ps.isPlaying() ? 1 : 0;
        frames(2);
    }
    EXPECT_EQ(shown, 1);
    seconds(0.25f);
    ps.stop(true, true);
    handler.PlayDamageValueParticles();
    EXPECT_TRUE(ps.isPlaying());
}

TEST_F(HealthTest, TheKillPopupShowsTheKillItAnnounces) {
    GameStateHandler& state = *GameStateHandler::Instance();
    // Two kills are on record when the popup wakes, and it shows 3 because it counts the kill it
    // is announcing. The text field has to be set before the popup wakes.
    state.EnemiesKilled(2);
    GameObject& popup = *GameObject::create("KillPopup");
    popup.setActive(false);
    auto& counter = popup.addComponent<EnemyKilledCounter>();
    counter.killedText = &GameObject::create("Count", &popup.transform())->addComponent<ui::Text>();
    popup.setActive(true);
    EXPECT_EQ(counter.killedText->text, "3");
}

TEST_F(HealthTest, ADeadPlayerFailsTheLevelThroughAPause) {
    // Captured so that the error line expected at the end can be looked up.
    engine::Log::setCapture(true);
    GameObject& holder = *GameObject::create("Channels");
    ChannelCount hits(holder), death(holder);
    PlayerHealthManager& h = player(100, hits, death);
    // The health sits on the vehicle that a pause hides.
    h.transform().setParent(&g->vehicleObj->transform());
    h.ApplyDamage(100, 1);
    EXPECT_TRUE(h.isDead);
    EXPECT_TRUE(GameObjectsContainer::Instance()->cameraGrayScale->enabled());
    // The fade must last longer than this half second and end within the 1.5 s after the pause,
    // since the level fails only when it is over.
    seconds(0.5f);
    EXPECT_FALSE(g->isGameOver);
    game::role<game::RunPanels>(*g).Pause();
    frames(30);
    game::role<game::RunPanels>(*g).Resume();
    seconds(1.5f);
    EXPECT_TRUE(g->isGameOver) << "the fade went on after the pause and failed the level";
    EXPECT_TRUE(engine::Log::contains("PlayerIsDead", engine::LogLevel::Error));
}

TEST_F(HealthTest, APlayerWithoutItsHitChannelIsAContentError) {
    GameObject& o = *GameObject::create("Player");
    // Unlike the helper above, no channel is set here. The call throws instead of quietly losing
    // the hit.
    auto& h = o.addComponent<PlayerHealthManager>();
    frames(1);
    EXPECT_THROW(h.ApplyDamage(10, 1), std::logic_error);
}

}  // namespace
