// Every registered behaviour reaches the player: each component type is placed by some scene or template
// (or made by code at run time), and each registered operation is bound by some content (a button, a
// listener, an animation event) or called by code. What is left out on purpose is listed in
// docs/content.md under "Registered but not placed", each with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "engine/reflect/TypeRegistry.h"

namespace {

using nlohmann::json;

// Holds the type registry against three witnesses: the content files, two hand-kept tables of
// makers and callers in the source, and a list in the docs. The content is flattened into sets of
// names and the docs section into a map from name to reason, both built anew by the fixture for
// each test. Two tests walk the registry and report what no witness accounts for. The third goes
// the other way, from the tables and the docs list back to the registry and the source text,
// because the first two accept an entry there on its word. The paths in both tables start from
// this directory.
const std::filesystem::path kSource = STUNTS_SOURCE_DIR;

// Types the code adds to objects as it runs, with the file that adds them.
const std::map<std::string, std::string> kMadeByCode = {
    {"WeaponProjectile", "platform/weapons/WeaponLauncher.cpp"},
    {"TextMesh", "ads/AdsController.cpp"},
    // The course editor's scene is made in code.
    {"CourseEditorScreen", "course/EditorScene.cpp"},
};

// Operations the code calls itself ("Type.Operation"), the file that calls them and the call as it is written
// there (its C++ name may differ from the registered one).
struct CodeCaller {
    // Relative to kSource, with forward slashes. A path that no longer opens reads as empty text,
    // so moving the file makes the lookup of the call fail in ListsNameWhatExists until the entry
    // follows it.
    const char* file;
    // A plain substring, not a pattern, so the parenthesis needs no escape. It is written as a raw
    // string that ends at the first )" pair: R"(Place()" holds Place( with the parenthesis left
    // open, so a call with arguments matches too, while R"(DeathOnHits())" holds DeathOnHits() and
    // wants an empty argument list. R"("OpenFile")" keeps its quotes and finds the operation's
    // name as a string literal.
    const char* call;
};
// Keys are split at their first dot into the registered type and operation, so both halves must be
// spelled as registered, whatever the call looks like: Animator.SetTrigger is found through
// setTrigger( in its file. A key entered twice keeps one entry of the two without any message, so
// change an existing line rather than adding another.
const std::map<std::string, CodeCaller> kCalledByCode = {
    // The editor screen's keys call what its buttons (in its scene, made in code) call.
    {"CourseEditorScreen.Place", {"course/EditorScreen.cpp", R"(Place()"}},
    {"CourseEditorScreen.Choose", {"course/EditorScreen.cpp", R"(Choose()"}},
    {"CourseEditorScreen.Rotate", {"course/EditorScreen.cpp", R"(Rotate()"}},
    {"CourseEditorScreen.Delete", {"course/EditorScreen.cpp", R"(Delete()"}},
    {"CourseEditorScreen.Undo", {"course/EditorScreen.cpp", R"(Undo()"}},
    {"CourseEditorScreen.Redo", {"course/EditorScreen.cpp", R"(Redo()"}},
    {"CourseEditorScreen.SelectPrevious", {"course/EditorScreen.cpp", R"(SelectPrevious()"}},
    {"CourseEditorScreen.SelectNext", {"course/EditorScreen.cpp", R"(SelectNext()"}},
    {"CourseEditorScreen.ToggleView", {"course/EditorScreen.cpp", R"(ToggleView()"}},
    {"CourseEditorScreen.OpenFile", {"course/EditorScene.cpp", R"("OpenFile")"}},
    {"CourseEditorScreen.CloseList", {"course/EditorScreen.cpp", R"(CloseList()"}},
    {"CourseEditorScreen.DriveFromStart", {"course/EditorScreen.cpp", R"(DriveFromStart()"}},
    {"CourseEditorScreen.DriveFromSelection", {"course/EditorScreen.cpp", R"(DriveFromSelection()"}},
    {"CourseEditorScreen.Save", {"course/EditorScreen.cpp", R"(Save()"}},
    {"CourseEditorScreen.Open", {"course/EditorScreen.cpp", R"(Open()"}},
    {"CourseEditorScreen.Menu", {"course/EditorScreen.cpp", R"(Menu()"}},
    {"AchievementsManager.Refresh", {"replay/RunTimes.cpp", R"(Refresh()"}},
    {"AdCaller.ShowRewardedAd", {"ads/AdTriggers.cpp", R"(ShowRewardedAd()"}},
    {"AdmobAdsController.ShowInterstitialAd", {"ads/AdTriggers.cpp", R"(ShowInterstitialAd()"}},
    {"AdmobAdsController.RequestAndLoadInterstitialAd",
     {"ads/AdmobAdsController.cpp", R"(RequestAndLoadInterstitialAd()"}},
    {"AdmobAdsController.ShowRewardedAd", {"ads/AdTriggers.cpp", R"(ShowRewardedAd()"}},
    {"AdmobAdsController.RequestAndLoadRewardedAd", {"ads/AdmobAdsController.cpp", R"(RequestAndLoadRewardedAd()"}},
    {"AdmobAdsController.RequestAndLoadRewardedInterstitialAd",
     {"ads/AdmobAdsController.cpp", R"(RequestAndLoadRewardedInterstitialAd()"}},
    {"AdmobAdsController.ShowRewardedInterstitialAd", {"ads/AdTriggers.cpp", R"(ShowRewardedInterstitialAd()"}},
    {"AdmobAdsController.RequestBannerAd", {"ads/ShowAdsController.cpp", R"(RequestBannerAd()"}},
    {"AdmobAdsController.ShowBannerAd", {"ads/ShowAdsController.cpp", R"(ShowBannerAd()"}},
    {"AdmobAdsController.HideBannerAd", {"ads/ShowAdsController.cpp", R"(HideBannerAd()"}},
    {"AdmobAdsController.DestroyBannerAd", {"ads/ShowAdsController.cpp", R"(DestroyBannerAd()"}},
    {"Animator.SetTrigger", {"play/pickups/AirScoreCounter.cpp", R"(setTrigger()"}},
    {"BoostPickUP.ReEnable", {"play/pickups/BoostPickUP.cpp", R"(ReEnable()"}},
    {"Button.SetInteractable", {"menus/LevelSelection.cpp", R"(setInteractable()"}},
    {"CamerFollow.ResetCamera", {"camera/CamerFollow.cpp", R"(ResetCamera()"}},
    {"CameraController.NextCameraMode", {"play/RunPanels.cpp", R"(nextCameraMode()"}},
    {"CarController.ResetPosition", {"vehicle/CarController.cpp", R"(ResetPosition()"}},
    {"CarController.WaterEnter", {"vehicle/CarController.cpp", R"(WaterEnter()"}},
    {"CarForceFullPositionAssigner.DisableForceFullAction",
     {"vehicle/stability/CarForceFullPositionAssigner.cpp", R"(DisableForceFullAction()"}},
    {"CarForceFullPositionAssigner.DisableForceFullActionRoation",
     {"vehicle/stability/CarForceFullPositionAssigner.cpp", R"(DisableForceFullActionRoation()"}},
    {"CarMovement.Accelrate", {"vehicle/CarMovement.cpp", R"(Accelrate()"}},
    {"CarMovement.Brake", {"vehicle/CarMovement.cpp", R"(Brake()"}},
    {"CarMovement.TurnRight", {"vehicle/CarMovement.cpp", R"(TurnRight()"}},
    {"CarMovement.TurnLeft", {"vehicle/CarMovement.cpp", R"(TurnLeft()"}},
    {"CheckRating.CheckIncentivePopup", {"menus/IncentiveRating.cpp", R"(CheckIncentivePopup()"}},
    {"CoinsUpdater.UpdateCoins", {"menus/WatchVideoStore.cpp", R"(UpdateCoins()"}},
    {"CustomCrossPromotionalReferenceContainer.ShowCustomNativePanel",
     {"promo/CustomNativeAdAutoLoader.cpp", R"(ShowCustomNativePanel()"}},
    {"CustomNativeAdAutoLoader.showIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(showIcons()"}},
    {"CustomNativeAdAutoLoader.HideIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(HideIcons()"}},
    {"CustomNativeAdAutoLoader.ChangeGame1", {"promo/CustomNativeAdAutoLoader.cpp", R"(ChangeGame1()"}},
    {"CustomNativeAdvanceAdAutoLoader.showIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(showIcons()"}},
    {"CustomNativeAdvanceAdAutoLoader.HideIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(HideIcons()"}},
    {"CustomNativeAdvanceAdAutoLoader.CheckForAllImagesToDownload",
     {"promo/CustomNativeAdvanceAdAutoLoader.cpp", R"(CheckForAllImagesToDownload()"}},
    {"Data_Container.PayReward", {"ads/AdmobAdsController.cpp", R"(PayReward()"}},
    {"DatabaseManager.SetCurrentLevel", {"play/GameManager.cpp", R"(SetCurrentLevel()"}},
    {"DisableAfterTime.DisableThisObject", {"props/Timers.cpp", R"("DisableThisObject")"}},
    {"EnemyHealthManager.ApplyDamage", {"platform/weapons/WeaponLauncher.cpp", R"("ApplyDamage")"}},
    {"Explosion.Explode", {"play/health/HealthManagerDrum.cpp", R"(Explode()"}},
    {"Explosion.Shatter", {"platform/weapons/Explosion.cpp", R"(Shatter()"}},
    {"GameEventListener.OnEventRaised", {"core/GameEvent.cpp", R"(OnEventRaised()"}},
    {"GameManager.SkipCutScene", {"play/tutorial/StartingCutScene.cpp", R"(SkipCutScene()"}},
    {"GameManager.MissionComplete", {"play/GameManager.cpp", R"(MissionComplete();)"}},
    {"GameManager.MissionFail", {"play/GameManager.cpp", R"(MissionFail()"}},
    {"RunRewards.TwoxRewardCallBack", {"data/Data_Container.cpp", R"(TwoxRewardCallBack()"}},
    {"RunLives.ResetCarAfter", {"play/RunLives.cpp", R"("ResetCarAfter")"}},
    {"RunLives.CheckPointEnter", {"play/GameManager.cpp", R"(CheckPointEnter(t))"}},
    {"RunRewards.StarPickedUp", {"play/pickups/PickedUpStarsUiHandler.cpp", R"(StarPickedUp()"}},
    {"ShootingMode.BackFromWatchVideoToGetMissiles", {"play/ShootingMode.cpp", R"("BackFromWatchVideoToGetMissiles")"}},
    {"Haptics.MediumImpact", {"vehicle/nitro/VehicleNitro1.cpp", R"(MediumImpact()"}},
    {"HealthManager.ApplyDamage", {"platform/weapons/WeaponLauncher.cpp", R"("ApplyDamage")"}},
    {"HealthManager.DeathOnHits", {"play/health/HealthManager.cpp", R"(DeathOnHits())"}},
    {"HealthManagerDrum.ApplyDamage", {"platform/weapons/WeaponLauncher.cpp", R"("ApplyDamage")"}},
    {"HealthManagerDrum.Destroy", {"ads/AdmobAdsController.cpp", R"(Destroy()"}},
    {"IncentiveRate.Rate", {"menus/IncentiveRating.cpp", R"(Rate()"}},
    {"InputManager.GetWeaponsinPlayer", {"vehicle/InputManager.cpp", R"(GetWeaponsinPlayer()"}},
    {"InputManager.ShootBullets", {"vehicle/InputManager.cpp", R"(ShootBullets()"}},
    {"InputManager.ShootMiniRockets", {"vehicle/InputManager.cpp", R"(ShootMiniRockets()"}},
    {"InputManager.ShootMissiles", {"vehicle/InputManager.cpp", R"(ShootMissiles()"}},
    {"JsonParsing.showIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(showIcons()"}},
    {"JsonParsing.HideIcons", {"promo/CustomNativeAdAutoLoader.cpp", R"(HideIcons()"}},
    {"JsonParsing.ChangeGame1", {"promo/CustomNativeAdAutoLoader.cpp", R"(ChangeGame1()"}},
    {"LevelBestTimes.Refresh", {"replay/RunTimes.cpp", R"(Refresh()"}},
    {"LevelInfo.OnInitialized", {"play/SetActiveScene.cpp", R"(OnInitialized()"}},
    {"LevelSelection.GoToGamePlay", {"app/headless/LevelStart.cpp", R"(GoToGamePlay()"}},
    {"MainMenu.OnClaimPrizeDailyRewards", {"menus/MainMenu.cpp", R"(OnClaimPrizeDailyRewards()"}},
    {"MainMenu.Back", {"menus/MainMenu.cpp", R"(Back()"}},
    {"Native_AdsController.RequestNativeAd", {"ads/AdsController.cpp", R"(RequestNativeAd()"}},
    {"Nos.wait", {"vehicle/nitro/Nos.cpp", R"("wait")"}},
    {"NotificationService.CancelAllNotifications", {"services/NotificationManager.cpp", R"(CancelAllNotifications()"}},
    {"OnTriggerReation.StopCar", {"play/course/OnTriggerReation.cpp", R"(StopCar()"}},
    {"OnTriggerReation.AssignPosition", {"play/course/OnTriggerReation.cpp", R"(AssignPosition()"}},
    {"PlayerCarAdvanceFeatures.DisableStarterEffects",
     {"vehicle/stability/PlayerCarAdvanceFeatures.cpp", R"(DisableStarterEffects()"}},
    {"PlayerHealthManager.ApplyDamage", {"platform/weapons/WeaponLauncher.cpp", R"("ApplyDamage")"}},
    {"PlayerHealthManager.DeathOnHits", {"play/health/HealthManager.cpp", R"(DeathOnHits())"}},
    {"SceneLoader.LoadScene", {"menus/SceneLoader.cpp", R"(LoadScene()"}},
    {"Settings.Back", {"menus/MainMenu.cpp", R"(Back()"}},
    {"ShowAdsController.ShowInterstitialAd", {"ads/AdTriggers.cpp", R"(ShowInterstitialAd()"}},
    {"ShowAdsController.ShowRewardedAd", {"ads/AdTriggers.cpp", R"(ShowRewardedAd()"}},
    {"ShowAdsController.ShowRewardedInterstitialAd", {"ads/AdTriggers.cpp", R"(ShowRewardedInterstitialAd()"}},
    {"ShowAdsController.ShowBannerAd", {"ads/ShowAdsController.cpp", R"(ShowBannerAd()"}},
    {"ShowAdsController.HideBannerAd", {"ads/ShowAdsController.cpp", R"(HideBannerAd()"}},
    {"ShowAdsController.DestroyBannerAd", {"ads/ShowAdsController.cpp", R"(DestroyBannerAd()"}},
    {"ShowAdsController.InitialAdsCallForAllNetworks",
     {"ads/ShowAdsFlag_ServerDownload.cpp", R"(InitialAdsCallForAllNetworks()"}},
    {"SimpleCarSelection.HideAllCars", {"menus/VehicleSelection.cpp", R"(HideAllCars()"}},
    {"SoundManager.StopOneShotClip", {"play/RunSounds.h", R"(StopOneShotClip()"}},
    {"TimeManager.DoSlowmotion", {"camera/LookAtActionCameraToTargetedObject.cpp", R"(DoSlowmotion()"}},
    {"UNetworkAdsController.ShowInterstitialAd", {"ads/AdTriggers.cpp", R"(ShowInterstitialAd()"}},
    {"UNetworkAdsController.ShowRewardedAd", {"ads/AdTriggers.cpp", R"(ShowRewardedAd()"}},
    {"UNetworkAdsController.LoadBannerAd", {"ads/ShowAdsController.cpp", R"(LoadBannerAd()"}},
    {"UNetworkAdsController.ShowBannerAd", {"ads/ShowAdsController.cpp", R"(ShowBannerAd()"}},
    {"VehicleNitro1.NitroButtonClickedDown1", {"vehicle/nitro/VehicleNitro1.cpp", R"(NitroButtonClickedDown1()"}},
    {"VehicleNitro1.NitroButtonClickedUp1", {"vehicle/nitro/VehicleNitro1.cpp", R"(NitroButtonClickedUp1()"}},
    {"VehicleNitro1.UpdateNosBarAndText", {"vehicle/nitro/VehicleNitro1.cpp", R"(UpdateNosBarAndText()"}},
    {"VehicleNitro1.Reactive", {"vehicle/nitro/VehicleNitro1.cpp", R"(Reactive()"}},
    {"VehicleSelection.SelectVehicle", {"app/headless/LevelStart.cpp", R"(SelectVehicle()"}},
    {"VehicleSelection.BuyVehicleWatchVideoad", {"menus/WatchVideoUnlock.cpp", R"(BuyVehicleWatchVideoad()"}},
    {"WaitAndAnimate.Animate", {"props/Timers.cpp", R"(Animate()"}},
    {"WatchVideoStore.UpdateWatchedVideosCountText", {"menus/WatchVideoStore.cpp", R"(UpdateWatchedVideosCountText()"}},
    {"WatchVideoStore.UpdateTotalWatchedVideosCountText",
     {"menus/WatchVideoStore.cpp", R"(UpdateTotalWatchedVideosCountText()"}},
    {"WatchVideoStore.ShowRewardedAd", {"ads/AdTriggers.cpp", R"(ShowRewardedAd()"}},
    {"WatchVideoStore.WatchVideoSuccess", {"data/Data_Container.cpp", R"(WatchVideoSuccess()"}},
    {"WatchVideoStore.OpenWatchVideoStore", {"menus/MainMenu.cpp", R"(OpenWatchVideoStore()"}},
    {"WeaponLauncher.Shoot", {"platform/weapons/WeaponAim.cpp", R"(Shoot()"}},
    {"objfalse.Hide", {"ads/AdmobAdsController.cpp", R"(Hide()"}},
    {"AudioSource.Play", {"play/pickups/PickedUpStarsUiHandler.cpp", R"(->play())"}},
    {"AudioSource.Stop", {"core/SoundManager.cpp", R"(->stop())"}},
    {"ParticleSystem.Play", {"vehicle/CarController.cpp", R"(->play())"}},
    {"ParticleSystem.Stop", {"vehicle/nitro/VehicleNitro1.cpp", R"(->stop())"}},
    {"VehicleController.ResetVehicle", {"vehicle/InputManager.cpp", R"(resetVehicle())"}},
    {"Data_Container.RewardedAdWatched", {"ads/AdmobAdsController.cpp", R"(PayReward()"}},
};

// Does not report a file that cannot be opened: nothing is streamed and the result is an empty
// string. The callers rely on their own checks for that, since a search in empty text finds
// nothing and an empty document gives an empty list, both of which ListsNameWhatExists turns into
// failures.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names only, gathered over the whole content. As these are sets, a type placed a hundred times
// counts like one placed once, and where it was placed is not kept.
struct Placed {
    std::set<std::string> types;
    std::set<std::string> bound;       // "Type.Operation" from bound operation lists
    // No type is kept here because the event does not name one. The name Back alone would
    // therefore account for both MainMenu.Back and Settings.Back.
    std::set<std::string> eventNames;  // operations animation events send to whatever object has them
};

// Adds to out and never clears it, so one Placed can gather many files. It recognises records by
// their keys rather than by their position in the document, so it needs no knowledge of how
// scenes, templates or other content are nested.
void collect(const json& v, Placed& out) {
    if (v.is_object()) {
        if (v.contains("components")) {
            // A component without a type enters as an empty name instead of throwing. An entry
            // that is not an object does throw, and the test then fails on it.
            for (const json& c : v["components"]) out.types.insert(c.value("type", ""));
        }
        // The string check keeps get from throwing where some other record uses the same key for a
        // number or an object. Such a record is not counted but is still searched below.
        if (v.contains("operation") && v["operation"].is_string()) {
            // The presence of target tells the two kinds of record apart. With a target, component
            // MainMenu and operation Back give the bound name MainMenu.Back. Without one, the same
            // operation gives just the event name Back.
            if (v.contains("target")) {
                // A binding that names no component is counted as one on the object itself, so
                // operation SetActive with only a target becomes GameObject.SetActive.
                out.bound.insert(v.value("component", "GameObject") + "." + v["operation"].get<std::string>());
            } else {
                out.eventNames.insert(v["operation"].get<std::string>());
            }
        }
        // Goes into every member, the components just read included. Bindings sit inside component
        // fields and child objects have their own components, so stopping at the known keys would
        // miss both.
        for (const auto& [key, child] : v.items()) collect(child, out);
    } else if (v.is_array()) {
        for (const json& child : v) collect(child, out);
    }
}

// Reads the whole content tree from disk on each call. Malformed JSON throws out of here, so a
// broken file fails the test instead of quietly counting as content that places nothing.
Placed placedByContent() {
    Placed placed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(e2e::kContent)) {
        // Only the immediate parent folder is compared, so what lies directly in a folder named
        // server does not count as placing anything. Directories met on the way are dropped by the
        // extension test unless their own name ends in .json.
        if (entry.path().extension() != ".json" || entry.path().parent_path().filename() == "server") continue;
        // Scenes and templates as the game loads them: a level's course is laid from its pieces.
        const auto folder = entry.path().parent_path().filename();
        // Again the immediate parent decides. A file in a subfolder of templates would take the
        // plain path below and be read as it stands on disk.
        if (folder == "scenes" || folder == "templates") {
            // loadedContent is given the path relative to the content root with forward slashes,
            // as in templates/Level3.json. The relative path is worked out from the text alone,
            // which holds because the iterator's paths begin with kContent. generic_string keeps
            // the slashes the same on every platform.
            collect(e2e::loadedContent(entry.path().lexically_relative(e2e::kContent).generic_string()), placed);
            continue;
        }
        // Other content has no loading step to go through here, so its bindings and components are
        // taken straight from the file.
        std::ifstream in(entry.path());
        collect(json::parse(in), placed);
    }
    return placed;
}

// The names under docs/content.md's heading "Registered but not placed": "- `Name`: reason" lines.
std::map<std::string, std::string> notPlacedList() {
    // Keyed by the name as written, either a type or Type.Operation. A name listed twice keeps the
    // later reason.
    std::map<std::string, std::string> names;
    std::istringstream doc(readText(kSource / "docs/content.md"));
    std::string line;
    bool inside = false;
    // Matches a whole line. The entry "- `Menu.Open`: opened by hand" gives the name Menu.Open and
    // the reason "opened by hand". The reason may be empty on purpose: the entry is still
    // collected, and ListsNameWhatExists then reports that it has none. A reason that wraps is
    // read from its first line only, since the following lines do not match.
    const std::regex entry(R"(^- `([A-Za-z0-9_.]+)`:\s*(.*)$)");
    // The match refers into line, so its parts have to be copied into the map before the next
    // getline overwrites the text.
    for (std::smatch m; std::getline(doc, line);) {
        // rfind at position 0 is a test for a prefix. Any second or third level heading sets the
        // flag anew, so the next one ends the section. Headings of other levels leave it
        // unchanged, so a fourth level heading can divide the list without ending it.
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
            inside = line.find("Registered but not placed") != std::string::npos;
        } else if (inside && std::regex_match(line, m, entry)) {
            names[m[1]] = m[2];
        }
    }
    return names;
}

// GoogleTest builds a new fixture for each test, so the content and the docs are read again and
// the game types registered again every time. No test depends on another having run before it.
class ContentPlacement : public ::testing::Test {
protected:
    // Member initialisers run before this body, so the two members below are filled before the
    // types are registered here. The scan may therefore not look anything up in the registry, and
    // collect works on the JSON alone. Registration is still done before a test body starts, which
    // is when the registry is walked.
    ContentPlacement() { game::registerGameTypes(); }
    const Placed placed = placedByContent();
    const std::map<std::string, std::string> notPlaced = notPlacedList();
};

// Types are compared by exact name. A placed type derived from this one does not account for it,
// unlike the bindings of operations in the next test. Failures are not fatal, so one run names all
// the types that are missing.
TEST_F(ContentPlacement, EveryBehaviourIsPlacedOrMadeByCode) {
    for (const engine::TypeInfo* type : engine::TypeRegistry::instance().all()) {
        if (!type->create || type->name == "Transform") continue;  // records and bases; every object has one
        if (placed.types.count(type->name) || kMadeByCode.count(type->name) || notPlaced.count(type->name)) continue;
        ADD_FAILURE() << type->name << " is placed by no scene or template";
    }
}

// Unlike the test above, this one does not pass over types without a create function: their
// operations have to be accounted for too.
TEST_F(ContentPlacement, EveryOperationIsBoundOrCalled) {
    for (const engine::TypeInfo* type : engine::TypeRegistry::instance().all()) {
        for (const engine::OperationInfo& op : type->operations) {
            const std::string name = type->name + "." + op.name;
            // From narrow to wide: a binding and a code caller must match type and operation, an
            // animation event matches the operation on whatever type has it, and a docs entry may
            // excuse the one operation or, by naming only the type, all its operations.
            if (placed.bound.count(name) || placed.eventNames.count(op.name) || kCalledByCode.count(name) ||
                notPlaced.count(name) || notPlaced.count(type->name))
                continue;
            // A binding names the type it was registered on or one derived from it.
            bool boundOnDerived = false;
            // Reached only by operations nothing above accounts for. If Base registers Open and
            // content binds Derived.Open, the lookup of Base.Open fails, yet the binding still
            // reaches the operation. The type itself is left out because its own binding was
            // already looked up. Event names need no second look, as they matched without a type.
            for (const engine::TypeInfo* other : engine::TypeRegistry::instance().all()) {
                if (other != type && other->isA(*type) && placed.bound.count(other->name + "." + op.name))
                    boundOnDerived = true;
            }
            if (!boundOnDerived) ADD_FAILURE() << name << " is bound by no content and called by no code";
        }
    }
}

// The lists themselves stay true: a maker or caller named really names the type or operation, and each
// entry left out gives its reason and still names something registered.
TEST_F(ContentPlacement, ListsNameWhatExists) {
    // Filled by the fixture's constructor. Without that registration each lookup below would come
    // back null and all the entries would be reported.
    const auto& registry = engine::TypeRegistry::instance();
    for (const auto& [type, file] : kMadeByCode) {
        EXPECT_NE(registry.find(type), nullptr) << type;
        // Looks for the type's name anywhere in the maker's text, so it notices when the file is
        // moved or no longer mentions the type. It does not prove that the line is ever run.
        EXPECT_NE(readText(kSource / file).find(type), std::string::npos) << file << " does not make " << type;
    }
    for (const auto& [name, caller] : kCalledByCode) {
        // AchievementsManager.Refresh gives the operation Refresh here and the type
        // AchievementsManager on the next line. A key without a dot would give the whole key for
        // both.
        const std::string op = name.substr(name.find('.') + 1);
        const engine::TypeInfo* type = registry.find(name.substr(0, name.find('.')));
        // The type is tested first because find gives null for an unknown name, and findOperation
        // must not be called through it.
        EXPECT_TRUE(type && type->findOperation(op)) << name << " is not registered";
        // The call is searched for, not the operation's name, since the two can differ:
        // Data_Container.RewardedAdWatched is looked up as PayReward( in its file.
        EXPECT_NE(readText(kSource / caller.file).find(caller.call), std::string::npos)
            << caller.file << " does not call " << name << " (" << caller.call << ")";
    }
    // Fatal, because with an empty list the loop below would check nothing and pass. The list
    // comes out empty when the document cannot be read, when the heading is reworded or when no
    // line has the expected form.
    ASSERT_FALSE(notPlaced.empty()) << "docs/content.md has no list of what is not placed";
    for (const auto& [name, reason] : notPlaced) {
        EXPECT_FALSE(reason.empty()) << name << " is listed without a reason";
        // Without a dot, find gives npos and substr returns the whole name, so for an entry that
        // names a type typeName equals name.
        const std::string typeName = name.substr(0, name.find('.'));
        const engine::TypeInfo* type = registry.find(typeName);
        // An entry for a type needs only the type. For Settings.Back, typeName has 8 characters,
        // so substr(9) skips the dot and leaves Back to be found on the type.
        EXPECT_TRUE(type && (name == typeName || type->findOperation(name.substr(typeName.size() + 1))))
            << name << " is listed as not placed but is not registered";
        // Keeps the list from outliving its reasons: once content places the type or binds the
        // operation, the entry has to go. Names that come only from animation events are not
        // considered here.
        EXPECT_FALSE(placed.types.count(name) || placed.bound.count(name)) << name << " is listed as not placed but is";
    }
}

}  // namespace
