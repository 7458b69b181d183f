/*
 * Keeps this server's entry in the shared Redis directory and a local picture of the whole
 * cluster. Callers queue claims, releases, look-ups and publications, and collect answers later by
 * token; one background thread does the Redis work. The mutex guards the queues, the answers and
 * the current view, and is released during network calls. Entries carry a time to live, so those
 * of a stopped server lapse unless its heartbeats renew them. Many commands are sent in a
 * pipeline, so each one appended must have its reply read, in the same order.
 */
#include "realtime/server/cluster/RedisDirectory.h"

#include <chrono>

#include <hiredis.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/server/cluster/DirectoryKeys.h"

namespace realtime {
namespace {

constexpr auto RetryInterval = std::chrono::milliseconds(500);
constexpr timeval ConnectTimeout{0, 500'000};
constexpr timeval CommandTimeout{1, 0};

// Renews a claim this server holds, or takes it again when it lapsed (a directory outage outlived it).
// 1: renewed, 2: taken again, 0: another server holds it now.
constexpr const char* RefreshClaimScript =
        "local v = redis.call('GET', KEYS[1]) "
        "if v == ARGV[1] then return redis.call('PEXPIRE', KEYS[1], ARGV[2]) end "
        "if not v then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 2 end "
        "return 0";
// Deletes a claim only while this server holds it.
constexpr const char* ReleaseClaimScript =
        "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

struct ReplyDeleter {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Formats the command into hiredis's output buffer without sending it, so the arguments may go
// away afterwards. Lengths are passed along, so frames with zero bytes stay whole.
void Append(redisContext* redis, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    redisAppendCommandArgv(redis, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

// Sends what is still buffered, then waits for the oldest outstanding reply. Null means the
// connection failed; an error answered by Redis is a reply of its own type, which callers check
// where it matters.
Reply NextReply(redisContext* redis) {
    void* reply = nullptr;
    if (redisGetReply(redis, &reply) != REDIS_OK) return nullptr;
    return Reply(static_cast<redisReply*>(reply));
}

// Use this with no appended command still unanswered, or it returns the reply of that earlier
// command.
Reply Command(redisContext* redis, const std::vector<std::string>& args) {
    Append(redis, args);
    return NextReply(redis);
}

std::string Text(const redisReply& reply) { return std::string(reply.str, reply.len); }

std::shared_ptr<spdlog::logger> OrDefaultLogger(std::shared_ptr<spdlog::logger> logger) {
    if (logger) return logger;
    return std::make_shared<spdlog::logger>("hv-directory", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
}

}  // namespace

// The view starts as an empty ClusterView, so view() has something to return before the first
// read.
RedisDirectory::RedisDirectory(HostPort address, std::string serverId, uint32_t ttlMs,
                               std::shared_ptr<spdlog::logger> logger)
        : m_address(std::move(address)), m_serverId(std::move(serverId)), m_ttlMs(ttlMs),
          m_log(OrDefaultLogger(std::move(logger))), m_view(std::make_shared<ClusterView>()),
          m_thread([this] { Run(); }) {}

RedisDirectory::~RedisDirectory() {
    {
        // Setting the flag under the mutex keeps it from slipping in between the thread's check
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Safe to free after the join alone, because the thread still uses the connection to
    // unregister.
    if (m_redis) redisFree(m_redis);
}

// A publication still waiting is replaced: each describes the whole server, so the newest is
// enough.
void RedisDirectory::Publish(DirectoryPublication publication) {
    {
        std::lock_guard lock(m_mutex);
        m_publication = std::move(publication);
    }
    m_wake.notify_all();
}

// The answer comes through TakeClaimOutcomes under the same token, also when the directory cannot
// be reached.
void RedisDirectory::Claim(uint64_t token, std::string roomNameKey) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(Request{Request::Kind::Claim, token, {std::move(roomNameKey)}});
    }
    m_wake.notify_all();
}

void RedisDirectory::Release(std::string roomNameKey) {
    {
        std::lock_guard lock(m_mutex);
        // A release has no answer, so its token is just 0.
        m_requests.push_back(Request{Request::Kind::Release, 0, {std::move(roomNameKey)}});
    }
    m_wake.notify_all();
}

void RedisDirectory::LookUpUsers(uint64_t token, std::vector<std::string> userKeys) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(Request{Request::Kind::LookUp, token, std::move(userKeys)});
    }
    m_wake.notify_all();
}

std::vector<ClaimOutcome> RedisDirectory::TakeClaimOutcomes() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_claimOutcomes, {});
}

std::vector<UserLookup> RedisDirectory::TakeUserLookups() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_userLookups, {});
}

// The caller shares an immutable snapshot and may keep it; the next read installs a new object
// instead of changing this one.
std::shared_ptr<const ClusterView> RedisDirectory::view() const {
    std::lock_guard lock(m_mutex);
    return m_view;
}

// ---- The directory thread ----

void RedisDirectory::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Waking without work is wanted: Work then still calls EnsureConnected, which retries a
        // lost connection about every RetryInterval.
        m_wake.wait_for(lock, RetryInterval,
                        [this] { return m_stop || !m_requests.empty() || m_publication.has_value(); });
        if (m_stop) break;
        std::deque<Request> requests = std::exchange(m_requests, {});
        std::optional<DirectoryPublication> publication = std::exchange(m_publication, std::nullopt);
        lock.unlock();
        Work(requests, publication);
        lock.lock();
    }
    lock.unlock();
    // The entries are withdrawn at once instead of being left to expire. Requests that were still
    // queued get no answer.
    if (EnsureConnected()) Unregister();
}

// Requests go before the heartbeat, which takes longer. A failure among them clears m_redis; the
// remaining ones are then answered as unavailable without each waiting for a new connection. A
// publication that finds no connection is dropped, and the next one takes its place.
void RedisDirectory::Work(std::deque<Request>& requests, std::optional<DirectoryPublication>& publication) {
    const bool reachable = EnsureConnected();
    for (const Request& request : requests) {
        if (!reachable || !m_redis) {
            AnswerUnavailable(request);
            continue;
        }
        switch (request.kind) {
        case Request::Kind::Claim: DoClaim(request); break;
        case Request::Kind::Release: DoRelease(request); break;
        case Request::Kind::LookUp: DoLookUp(request); break;
        }
    }
    if (publication && m_redis) WritePublication(*publication);
    // Checked again because writing may have lost the connection. The view is thus read at the
    // pace of publications.
    if (publication && m_redis) ReadView();
}

bool RedisDirectory::EnsureConnected() {
    if (m_redis) return true;
    redisContext* redis = redisConnectWithTimeout(m_address.host.c_str(), m_address.port, ConnectTimeout);
    if (!redis || redis->err) {
        // m_outage limits the warnings to one per outage, however many attempts fail.
        if (!m_outage)
            m_log->warn("directory redis://{} unreachable ({}); serving this server's rooms, retrying",
                        m_address.ToString(), redis ? redis->errstr : "out of memory");
        m_outage = true;
        if (redis) redisFree(redis);
        return false;
    }
    redisSetTimeout(redis, CommandTimeout);
    m_redis = redis;
    if (m_outage) m_log->info("directory redis://{} reachable again", m_address.ToString());
    m_outage = false;
    return true;
}

// Closing the connection also throws away replies not yet read, so commands on the next one start
// in step. It is used for replies of the wrong type too, in which case err is 0 and errstr says
// nothing.
void RedisDirectory::Disconnect(const char* what) {
    if (!m_redis) return;
    m_log->warn("directory redis://{}: {} failed ({}); retrying", m_address.ToString(), what,
                m_redis->err ? m_redis->errstr : "unexpected reply");
    redisFree(m_redis);
    m_redis = nullptr;
    m_outage = true;
}

void RedisDirectory::AnswerUnavailable(const Request& request) {
    std::lock_guard lock(m_mutex);
    if (request.kind == Request::Kind::Claim) {
        ClaimOutcome outcome;
        outcome.token = request.token;
        outcome.kind = ClaimOutcome::Kind::Unavailable;
        m_claimOutcomes.push_back(std::move(outcome));
    } else if (request.kind == Request::Kind::LookUp) {
        // One empty entry for each key, so the caller can match rooms to keys by index here as
        // well.
        m_userLookups.push_back(
                UserLookup{request.token, std::vector<std::optional<std::string>>(request.keys.size())});
    }
}

void RedisDirectory::DoClaim(const Request& request) {
    const std::string& key = request.keys.front();
    ClaimOutcome outcome;
    outcome.token = request.token;
    // NX and the time to live go in one command, so of two servers claiming a name at once one
    // wins, and a claim cannot be left without an expiry.
    Reply set = Command(m_redis, {"SET", key, m_serverId, "NX", "PX", std::to_string(m_ttlMs)});
    if (!set || set->type == REDIS_REPLY_ERROR) {
        Disconnect("a name claim");
        return AnswerUnavailable(request);
    }
    if (set->type == REDIS_REPLY_STATUS) {
        outcome.kind = ClaimOutcome::Kind::Granted;
    } else {
        // SET answered nil, so the name exists and its holder is asked for. Should the claim lapse
        // between the two commands, the holder comes back empty.
        Reply holder = Command(m_redis, {"GET", key});
        if (!holder) {
            Disconnect("a name claim");
            return AnswerUnavailable(request);
        }
        outcome.holder = holder->type == REDIS_REPLY_STRING ? Text(*holder) : std::string();
        // Held by this server already (a room of ours by that name, or one being created).
        outcome.kind = outcome.holder == m_serverId ? ClaimOutcome::Kind::Granted : ClaimOutcome::Kind::Taken;
    }
    std::lock_guard lock(m_mutex);
    m_claimOutcomes.push_back(std::move(outcome));
}

void RedisDirectory::DoRelease(const Request& request) {
    // The script compares the holder and deletes in one step, so a late release leaves alone a
    // claim that has since passed to another server.
    if (!Command(m_redis, {"EVAL", ReleaseClaimScript, "1", request.keys.front(), m_serverId}))
        Disconnect("a name release");
}

void RedisDirectory::DoLookUp(const Request& request) {
    UserLookup lookup;
    lookup.token = request.token;
    lookup.rooms.resize(request.keys.size());
    // MGET without keys is an error in Redis, so an empty request is answered directly with an
    // empty list.
    if (!request.keys.empty()) {
        std::vector<std::string> args{"MGET"};
        args.insert(args.end(), request.keys.begin(), request.keys.end());
        Reply reply = Command(m_redis, args);
        if (!reply || reply->type != REDIS_REPLY_ARRAY) {
            Disconnect("a user look-up");
            return AnswerUnavailable(request);
        }
        // A key that does not exist stays nullopt: the user is not online. An empty string is a
        // user who is online but outside rooms.
        for (size_t i = 0; i < reply->elements && i < lookup.rooms.size(); ++i)
            if (reply->element[i]->type == REDIS_REPLY_STRING) lookup.rooms[i] = Text(*reply->element[i]);
    }
    std::lock_guard lock(m_mutex);
    m_userLookups.push_back(std::move(lookup));
}

// Sends a whole heartbeat as one pipeline and then reads the replies, so its cost is about one
// round trip however many users and rooms there are. replies must grow with each Append; one too
// few would leave a reply for the next command to misread, one too many would wait for a reply
// that does not come.
void RedisDirectory::WritePublication(const DirectoryPublication& publication) {
    const std::string ttl = std::to_string(m_ttlMs);
    const std::string roomsKey = DirectoryKeys::Rooms(m_serverId);
    size_t replies = 0;
    // The record and the rooms change together, so a reader never sees half of a heartbeat.
    Append(m_redis, {"MULTI"});
    Append(m_redis, {"SET", DirectoryKeys::Server(m_serverId), publication.self.Encode(), "PX", ttl});
    Append(m_redis, {"SADD", std::string(DirectoryKeys::ServerSet), m_serverId});
    // HSET merges into an existing hash, so without this the lobbies and parts that have since
    // gone would stay listed.
    Append(m_redis, {"DEL", roomsKey});
    replies += 4;
    // HSET without fields is an error and would make EXEC discard the transaction; a server
    // without rooms simply has no such key.
    if (!publication.rooms.empty()) {
        std::vector<std::string> hset{"HSET", roomsKey};
        for (const auto& [field, frame] : publication.rooms) {
            hset.push_back(field);
            hset.emplace_back(frame.begin(), frame.end());
        }
        Append(m_redis, hset);
        // DEL took the old expiry away with the key, so the new hash needs its own.
        Append(m_redis, {"PEXPIRE", roomsKey, ttl});
        replies += 2;
    }
    Append(m_redis, {"EXEC"});
    ++replies;

    std::set<std::string> users;
    for (const auto& [key, room] : publication.users) {
        Append(m_redis, {"SET", key, room, "PX", ttl});
        users.insert(key);
        ++replies;
    }
    // Users of the previous heartbeat who are missing from this one are removed now, without
    // waiting for their keys to expire.
    for (const std::string& gone : m_publishedUsers) {
        if (users.count(gone)) continue;
        Append(m_redis, {"DEL", gone});
        ++replies;
    }
    // Marks where the claim replies begin. With rooms, two users and one gone, the count is 4 + 2
    // + 1 + 2 + 1 = 10, so reply 10 belongs to roomNames[0] and reply 11 to roomNames[1].
    const size_t firstClaim = replies;
    for (const std::string& name : publication.roomNames) {
        Append(m_redis, {"EVAL", RefreshClaimScript, "1", name, m_serverId, ttl});
        ++replies;
    }
    for (size_t i = 0; i < replies; ++i) {
        Reply reply = NextReply(m_redis);
        if (!reply) return Disconnect("a heartbeat");
        if (i >= firstClaim && reply->type == REDIS_REPLY_INTEGER && reply->integer == 0)
            m_log->warn("directory: another server holds the name of our room ({})",
                        publication.roomNames[i - firstClaim]);
    }
    // Reached after the last reply alone: when a heartbeat breaks off, the older list stays, and
    // the next one still finds the users who left since.
    m_publishedUsers = std::move(users);
    m_heldNames = publication.roomNames;
}

// Builds a new view aside and installs it at the end, so a failure on the way leaves readers with
// the previous one.
void RedisDirectory::ReadView() {
    Reply members = Command(m_redis, {"SMEMBERS", std::string(DirectoryKeys::ServerSet)});
    if (!members || members->type != REDIS_REPLY_ARRAY) return Disconnect("reading the servers");
    std::vector<std::string> ids;
    for (size_t i = 0; i < members->elements; ++i)
        if (members->element[i]->type == REDIS_REPLY_STRING) ids.push_back(Text(*members->element[i]));
    // Two commands for each server go out together; the loop below must walk ids in the same order
    // to pair the replies with their servers.
    for (const std::string& id : ids) {
        Append(m_redis, {"GET", DirectoryKeys::Server(id)});
        Append(m_redis, {"HGETALL", DirectoryKeys::Rooms(id)});
    }
    auto view = std::make_shared<ClusterView>();
    std::vector<std::string> dead;
    for (const std::string& id : ids) {
        // Both replies are taken before either is judged. Skipping the second for a dead server
        // would shift the replies of those after it.
        Reply record = NextReply(m_redis);
        Reply rooms = NextReply(m_redis);
        if (!record || !rooms) return Disconnect("reading the servers");
        // A server whose record expired has stopped: its rooms are gone with it.
        std::optional<ClusterServer> server;
        // A record that does not decode counts as a stopped server, just like one that has
        // expired.
        if (record->type == REDIS_REPLY_STRING) server = ClusterServer::Decode(id, Text(*record));
        if (!server) {
            dead.push_back(id);
            continue;
        }
        view->servers.push_back(*server);
        if (rooms->type != REDIS_REPLY_ARRAY) continue;
        // HGETALL answers with a flat list, field then value: elements 0 and 1 are the first pair,
        // 2 and 3 the next.
        for (size_t i = 0; i + 1 < rooms->elements; i += 2) {
            const redisReply& field = *rooms->element[i];
            const redisReply& frame = *rooms->element[i + 1];
            if (field.type != REDIS_REPLY_STRING || frame.type != REDIS_REPLY_STRING) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(frame.str);
            if (!DecodeLobbyRooms(id, Text(field), std::vector<uint8_t>(bytes, bytes + frame.len), view->rooms))
                m_log->warn("directory: server {} published rooms that do not decode", id);
        }
    }
    // These commands wait for the pipeline above to be read to its end. A server removed here
    // while alive returns with its next heartbeat, which adds its id again.
    for (const std::string& id : dead)
        if (!Command(m_redis, {"SREM", std::string(DirectoryKeys::ServerSet), id})) return Disconnect("a clean-up");
    // The number grows just when a read is complete, so a changed generation means a new view.
    view->generation = ++m_generation;
    std::lock_guard lock(m_mutex);
    m_view = std::move(view);
}

// Withdraws what the last complete heartbeat listed. Claims go through the release script, so a
// name now held by another server stays.
void RedisDirectory::Unregister() {
    Append(m_redis, {"DEL", DirectoryKeys::Server(m_serverId), DirectoryKeys::Rooms(m_serverId)});
    Append(m_redis, {"SREM", std::string(DirectoryKeys::ServerSet), m_serverId});
    size_t replies = 2;
    for (const std::string& name : m_heldNames) {
        Append(m_redis, {"EVAL", ReleaseClaimScript, "1", name, m_serverId});
        ++replies;
    }
    for (const std::string& user : m_publishedUsers) {
        Append(m_redis, {"DEL", user});
        ++replies;
    }
    // Giving up on a failure is enough here: the keys expire by themselves, and other servers drop
    // the id from the set once the record is gone.
    for (size_t i = 0; i < replies; ++i)
        if (!NextReply(m_redis)) return;
}

}  // namespace realtime
