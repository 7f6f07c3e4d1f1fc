/*
 * Uploads a course, lists the shared ones and downloads one, each as a background request that
 * poll() looks at once a frame. share only stores the file; poll signs and sends it once the
 * player is registered, then asks for the verdict until the server has decided. browse and fetch
 * start their request at once. Each kind of request has its own slot, and an occupied slot means
 * it is under way; the answer methods empty the slot and write the result into the news that poll
 * returns.
 */
#include "online/SharedCourses.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/net/HttpClient.h"
#include "online/RecordsClient.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t kListCap = 256 * 1024;
constexpr std::size_t kCourseCap = 4u << 20;  // the course reader's own bound
constexpr double kStatusEvery = 1.0;          // seconds between asks for an upload's verdict

// The limits shared by the calls here. Only the cap on the answer's size differs: 256 KiB for
// listings, verdicts and upload answers, 4 MiB for a course file.
engine::HttpOptions call(std::size_t cap) {
    engine::HttpOptions o;
    o.connectTimeout = 5s;
    o.totalTimeout = 60s;
    o.maxBodyBytes = cap;
    o.followRedirects = false;
    return o;
}

// The steady clock does not jump when the system time is set, so the wait between status asks
// keeps its length.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The server's reason ({"error": ...}), or what the transfer says.
std::string reason(const engine::HttpResult& r) {
    // With exceptions turned off, a body that is not JSON gives a discarded value, which
    // is_object() below turns away.
    const json body = json::parse(r.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string())
        return engine::escapeForLog(body["error"].get<std::string>(), 200);
    if (r.status == engine::HttpStatus::HttpError) return "the server answered " + std::to_string(r.httpCode);
    return r.error.empty() ? "no answer" : r.error;
}

// Returns the client when a server is set, else nullptr with the line for the player in `why`.
RecordsClient* recordsClient(std::string& why) {
    RecordsClient* client = RecordsClient::Instance();
    if (!client || !client->online()) {
        why = "NO RECORDS SERVER: start the game with --records URL to share courses";
        return nullptr;
    }
    return client;
}

}  // namespace

// With dots and slashes turned away, neither "../x" nor "a/b" passes, so a name that does stays
// inside the folder it is joined to.
bool isCourseFileName(const std::string& name) {
    if (name.empty() || name.size() > 48) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Requests still under way are cancelled, as nobody is left to take their answers.
SharedCourses::~SharedCourses() {
    for (auto* r : {&share_, &status_, &list_, &fetch_}) {
        if (*r) (*r)->cancel();
    }
}

std::string SharedCourses::share(const std::string& courseName, std::string fileText) {
    std::string why;
    RecordsClient* client = recordsClient(why);
    if (!client) return why;
    if (!client->player()) return "NOT SHARED: this game keeps no records player (see its log)";
    // One upload at a time: sharingName_ is used by the later messages and must keep belonging to
    // the upload they speak of. A file still waiting for registration counts as an upload too.
    if (share_ || pendingFile_) return "SHARING " + sharingName_ + " ALREADY: wait for its answer";
    // Only stored here. poll() sends it, which may be a while later if the player is not
    // registered yet.
    pendingFile_ = std::move(fileText);
    sharingName_ = courseName;
    sharedId_ = 0;
    return "SHARING " + courseName + "...";
}

std::string SharedCourses::browse(bool mostDriven) {
    std::string why;
    RecordsClient* client = recordsClient(why);
    if (!client) return why;
    // A new listing replaces the one under way, so a quick change of order shows the order chosen
    // last.
    if (list_) list_->cancel();
    list_ = engine::Engine::current().http().get(
        client->address(std::string("/v1/courses?limit=10&order=") + (mostDriven ? "driven" : "newest")),
        call(kListCap));
    return mostDriven ? "SHARED COURSES, MOST DRIVEN: asking..." : "SHARED COURSES, NEWEST: asking...";
}

std::string SharedCourses::fetch(const SharedCourseEntry& course, const std::filesystem::path& folder) {
    std::string why;
    RecordsClient* client = recordsClient(why);
    if (!client) return why;
    if (fetch_) return "DOWNLOADING " + fetching_.name + " ALREADY";
    // Checked again although listAnswered filters its entries, because the entry comes from the
    // caller and its name becomes a file name.
    if (!isCourseFileName(course.name)) return "NOT DOWNLOADED: the server names the course oddly";
    // Kept until the answer arrives: fetchAnswered builds the file's path from these two, and the
    // check on fetch_ above stops a second download from changing them.
    fetching_ = course;
    folder_ = folder;
    fetch_ = engine::Engine::current().http().get(client->address("/v1/courses/" + std::to_string(course.id)),
                                                  call(kCourseCap));
    return "DOWNLOADING " + course.name + "...";
}

SharedCoursesNews SharedCourses::poll() {
    SharedCoursesNews news;
    RecordsClient* client = RecordsClient::Instance();
    // Signed only once the player is registered this session: a new server knows no one yet.
    if (pendingFile_ && client && client->online() && client->registered() && client->player()) {
        engine::HttpPost post;
        post.body = std::move(*pendingFile_);
        // Moving the text out leaves the optional engaged, so without the reset the next poll
        // would send an empty upload.
        pendingFile_.reset();
        post.contentType = "application/json";
        // The signature is made over post.body, exactly the bytes that are sent; the body must not
        // change after this.
        post.headers = {{"X-Player-Id", client->player()->id},
                        {"X-Signature", records::signRun(client->player()->secret, post.body)}};
        share_ = engine::Engine::current().http().post(client->address("/v1/courses"), std::move(post), call(kListCap));
    }
    if (share_ && share_->isDone()) shareAnswered(news);
    // One status ask at a time, and none before nextStatusAt_. An upload answered at second 100 is
    // first asked about at 101; if that answer arrives at 101.3, the next ask goes out from 102.3
    // on.
    if (sharedId_ > 0 && !status_ && now() >= nextStatusAt_ && client && client->online())
        status_ = engine::Engine::current().http().get(
            client->address("/v1/courses/" + std::to_string(sharedId_) + "/status"), call(kListCap));
    if (status_ && status_->isDone()) statusAnswered(news);
    if (list_ && list_->isDone()) listAnswered(news);
    if (fetch_ && fetch_->isDone()) fetchAnswered(news);
    return news;
}

void SharedCourses::shareAnswered(SharedCoursesNews& news) {
    // Taken into a local before the slot is emptied, since share_ may hold the last reference to
    // the request.
    const engine::HttpResult r = share_->result();
    share_.reset();
    const json body = json::parse(r.body, nullptr, false);
    // 0 means the answer names no course, and both good cases below need an id above 0.
    const long long id = body.is_object() ? body.value("course", 0LL) : 0;
    if (r.status == engine::HttpStatus::Success && id > 0) {
        sharedId_ = id;
        // Setting sharedId_ together with this time is what starts the verdict asks in poll().
        nextStatusAt_ = now() + kStatusEvery;
        news.status = "SHARED " + sharingName_ + ": the server is driving the author's run...";
    } else if (r.httpCode == 409 && id > 0) {
        sharedId_ = id;
        // The course was there before, so its verdict may already exist and is asked for without
        // the usual second of waiting.
        nextStatusAt_ = now();
        news.status = "SHARED " + sharingName_ + " BEFORE (course " + std::to_string(id) + ")";
    } else {
        news.status = "NOT SHARED: " + reason(r);
    }
    // Each branch above has set news.status, so it can be read here.
    engine::Log::info("records: course " + sharingName_ + ": " + *news.status);
}

void SharedCourses::statusAnswered(SharedCoursesNews& news) {
    const engine::HttpResult r = status_->result();
    status_.reset();
    // Set before the early returns, so a failed or undecided ask is also followed by a full wait.
    nextStatusAt_ = now() + kStatusEvery;
    if (r.status != engine::HttpStatus::Success) return;  // asked again in a moment
    const json body = json::parse(r.body, nullptr, false);
    if (!body.is_object()) return;
    const std::string state = body.value("state", "");
    // Still undecided: sharedId_ stays, so poll() asks again.
    if (state == "queued") return;
    // A state other than "queued" or "proven" counts as a refusal, with the server's verdict as
    // the reason or "refused" when it gives none.
    if (state == "proven")
        news.status = "SHARED " + sharingName_ + ": proven and listed for others";
    else
        news.status = "NOT LISTED: " + engine::escapeForLog(body.value("verdict", std::string("refused")), 200);
    engine::Log::info("records: course " + sharingName_ + ": " + *news.status);
    // The verdict is in, which ends the asking.
    sharedId_ = 0;
}

void SharedCourses::listAnswered(SharedCoursesNews& news) {
    const engine::HttpResult r = list_->result();
    list_.reset();
    const json body = json::parse(r.body, nullptr, false);
    if (r.status != engine::HttpStatus::Success || !body.is_object() || !body["courses"].is_array()) {
        news.status = "NO LISTING: " + reason(r);
        return;
    }
    std::vector<SharedCourseEntry> entries;
    for (const json& c : body["courses"]) {
        // An odd entry is left out alone; the rest of the listing is still shown.
        if (!c.is_object()) continue;
        SharedCourseEntry e;
        e.id = c.value("course", 0LL);
        e.name = c.value("name", std::string());
        // The author is shown to the player but is outside text, so it is escaped and kept to 40.
        e.author = engine::escapeForLog(c.value("author", std::string()), 40);
        e.pieces = c.value("pieces", 0);
        e.authorMs = c.value("authorMs", 0LL);
        e.downloads = c.value("downloads", 0LL);
        // A name that cannot be a file name in the folder is no course this game can take.
        if (e.id > 0 && isCourseFileName(e.name)) entries.push_back(std::move(e));
    }
    news.status = entries.empty() ? "NO SHARED COURSES YET"
                                  : "SHARED COURSES: " + std::to_string(entries.size()) + " (a click downloads one)";
    // Set for an empty listing too, so the caller can tell "no courses" from "nothing arrived".
    news.listing = std::move(entries);
}

void SharedCourses::fetchAnswered(SharedCoursesNews& news) {
    const engine::HttpResult r = fetch_->result();
    fetch_.reset();
    if (r.status != engine::HttpStatus::Success) {
        news.status = "NOT DOWNLOADED: " + reason(r);
        return;
    }
    // The listing's name is outside text: the file is named by the course the file holds, once it reads.
    // A course of the player's own under that name is kept; the download goes beside it.
    std::filesystem::path file = folder_ / (fetching_.name + ".course");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        // The same bytes mean the course was downloaded before, and it is written over itself
        // instead of gaining a copy. With "dunes" and id 7, a different or unreadable dunes.course
        // sends the download to dunes-7.course.
        const engine::FileRead mine = engine::readFileBounded(file, kCourseCap, "course");
        if (!mine || mine.bytes != r.body)
            file = folder_ / (fetching_.name + "-" + std::to_string(fetching_.id) + ".course");
    }
    std::string error;
    // The error is not looked at here: without the folder the write below fails and gives the
    // player the reason.
    std::filesystem::create_directories(folder_, ec);
    if (!engine::writeFileAtomically(file, r.body, &error)) {
        news.status = "NOT DOWNLOADED: " + error;
        return;
    }
    engine::Log::info("records: course " + fetching_.name + " downloaded into " + file.string());
    // Success is told by this path alone; news.status is not set by this method.
    news.downloaded = file;
}

}  // namespace game
