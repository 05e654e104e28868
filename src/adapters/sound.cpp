#include "adapters/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/paths.h"
#include "core/text.h"
#include "core/voice_over.h"
#include "platform/audio_library.h"
#include "platform/platform.h"

namespace zerbavo::sound {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every call below is made once setup() has found the libraries (the mixer is open, or a clip
// or waiter of an opening exists), and the table never goes away.
const platform::AudioLibrary& sdl() { return *platform::audio_library(); }

constexpr int CHANNEL = 0;
// 512 frames keep a queued clip within about 12 ms of the one before it.
constexpr int CHUNK_FRAMES = 512;
// A waiter wakes on the channel's finish signal; this only bounds a wake-up that went missing.
constexpr auto RECHECK = 100ms;
// A clip file up to this size is small enough to decode just to learn whether it can be heard.
constexpr std::uintmax_t PROBE_LIMIT = 256 * 1024;
// Decoded clips kept in memory: a few minutes of sound in the mixer's format.
constexpr std::size_t CACHE_LIMIT = std::size_t{64} << 20;

struct MusicDeleter {
    void operator()(Mix_Music* music) const { sdl().Mix_FreeMusic(music); }
};
using Music = std::unique_ptr<Mix_Music, MusicDeleter>;
// A decoded clip, shared by the cache, the channel and a waiter that is about to start it.
using Clip = std::shared_ptr<Mix_Chunk>;

// What a clip file was when it was decoded; a file rewritten since is decoded again.
struct Stamp {
    std::uintmax_t size = 0;
    fs::file_time_type time;
    bool operator==(const Stamp&) const = default;
};

struct CacheEntry {
    std::string key;
    Stamp stamp;
    Clip clip;  // none: the file cannot be decoded
    std::size_t cost = 0;
};

}  // namespace

struct Player::State : std::enable_shared_from_this<Player::State> {
    // Orders a waiter's last check against the GUI thread's calls; guards everything below it
    // up to the decoding members.
    std::mutex mutex;
    bool open = false;
    bool driver_overridden = false;
    Clip chunk;  // the clip on the channel, or the last one, until replaced or reaped
    // The clip the set-up started, while nothing else has touched the channel since.
    fs::path opening_clip;
    const Mix_Chunk* opening_chunk = nullptr;
    Music music;
    std::atomic<bool> waiting{false};
    std::atomic<std::uint64_t> wait_token{0};
    std::uint64_t settled_token = 0;  // the last queued request started or given up
    // Decoded clips, most recently used first, so a repeated clip starts from memory.
    std::list<CacheEntry> cache;
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> cache_index;
    std::size_t cache_bytes = 0;
    std::size_t cache_limit = CACHE_LIMIT;

    // Decoding reads the mixer's output format and freeing a chunk reads its channels: both
    // hold this shared, opening and closing the mixer hold it alone. Nothing else is needed to
    // decode, so a long clip never holds up the GUI thread's calls.
    std::shared_mutex format_mutex;
    // Which opening of the mixer, 0 while closed; written holding `mutex` and format_mutex
    // alone, so either is enough to read it.
    std::uint64_t format = 0;
    std::uint64_t openings = 0;

    // Wake-ups for waiters. The mixer's finish callback takes signal_mutex with the audio
    // device locked, so nothing may call the mixer while holding it.
    std::mutex signal_mutex;
    std::condition_variable signal;
    std::uint64_t finished = 0;  // channel finish callbacks so far
    std::uint64_t session = 0;   // bumped by shutdown: waiters of an older session leave
    int waiters = 0;
    std::condition_variable waiters_gone;

    // A set-up running on a thread of its own (start_setup) until an operation joins it.
    std::mutex start_mutex;
    std::thread starter;
    std::atomic<bool> starting{false};
    // Set once that set-up has tried to open the output, whatever came of it (signal_mutex).
    bool output_tried = false;
    std::condition_variable output_tried_signal;
    // Set while the mixer is open: its audio thread may call back into this state until the
    // program's very end, so an open state outlives its player.
    std::shared_ptr<State> kept_while_open;
};

namespace {

using State = Player::State;

// SDL_mixer's finish callback carries no user pointer: the state of the open mixer.
std::atomic<State*> finish_target{nullptr};

void SDLCALL on_channel_finished(int) {
    State* target = finish_target.load();
    if (!target) return;
    State& s = *target;
    {
        std::lock_guard lock(s.signal_mutex);
        ++s.finished;
    }
    s.signal.notify_all();
}

std::uint64_t finished_count(State& s, std::uint64_t* session = nullptr) {
    std::lock_guard lock(s.signal_mutex);
    if (session) *session = s.session;
    return s.finished;
}

// Sleeps until the channel finishes something after `seen`, the session ends, or the bound.
void wait_for_finish(State& s, std::uint64_t seen, std::uint64_t session,
                     std::chrono::milliseconds bound) {
    std::unique_lock lock(s.signal_mutex);
    s.signal.wait_for(lock, bound, [&] { return s.finished != seen || s.session != session; });
}

bool is_file(const fs::path& file) {
    std::error_code error;
    return fs::is_regular_file(file, error);
}

std::optional<Stamp> stamp_of(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    Stamp stamp;
    stamp.size = fs::file_size(file, error);
    if (error) return std::nullopt;
    stamp.time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return stamp;
}

// Decodes a whole file into the mixer's format; returns the opening it was decoded for.
std::pair<Clip, std::uint64_t> decode(State& s, const fs::path& file) {
    std::shared_lock lock(s.format_mutex);
    if (s.format == 0) return {};
    // The file is closed here: SDL_mixer leaves it open when no decoder of its knows the kind,
    // and Windows keeps an open file from being changed or removed.
    SDL_RWops* source = sdl().SDL_RWFromFile(paths::to_utf8(file).c_str(), "rb");
    if (!source) return {nullptr, s.format};
    Mix_Chunk* chunk = sdl().Mix_LoadWAV_RW(source, 0);
    sdl().SDL_RWclose(source);
    if (!chunk) return {nullptr, s.format};
    // The mixer converts into a buffer sized for its widest step (four times a mono 16-bit
    // file when it goes through floats) and keeps all of it; a kept clip needs only its sound.
    if (chunk->allocated && chunk->alen > 0)
        if (void* fitted = sdl().SDL_realloc(chunk->abuf, chunk->alen))
            chunk->abuf = static_cast<Uint8*>(fitted);
    return {Clip(chunk,
                 [&s](Mix_Chunk* freed) {
                     std::shared_lock freeing(s.format_mutex);
                     sdl().Mix_FreeChunk(freed);
                 }),
            s.format};
}

// With the mutex held.
void forget_cache(State& s) {
    s.cache_index.clear();
    s.cache.clear();
    s.cache_bytes = 0;
}

// With the mutex held: whether the file is known, and its clip if it can be decoded.
bool cached(State& s, const std::string& key, const Stamp& stamp, Clip& clip) {
    const auto found = s.cache_index.find(key);
    if (found == s.cache_index.end()) return false;
    if (found->second->stamp != stamp) return false;
    s.cache.splice(s.cache.begin(), s.cache, found->second);
    clip = found->second->clip;
    return true;
}

// With the mutex held: drops the least recently used clips until at most `bytes` are kept.
void trim(State& s, std::size_t bytes) {
    while (!s.cache.empty() && s.cache_bytes > bytes) {
        s.cache_bytes -= s.cache.back().cost;
        s.cache_index.erase(s.cache.back().key);
        s.cache.pop_back();
    }
}

// With the mutex held: keeps what a file decoded to, dropping the least recently used clips
// beyond the limit. A clip larger than the whole limit is not kept.
void remember(State& s, const std::string& key, const Stamp& stamp, const Clip& clip) {
    if (const auto found = s.cache_index.find(key); found != s.cache_index.end()) {
        s.cache_bytes -= found->second->cost;
        s.cache.erase(found->second);
        s.cache_index.erase(found);
    }
    const std::size_t cost = sizeof(CacheEntry) + key.size() + (clip ? clip->alen : 0);
    if (cost > s.cache_limit) return;
    trim(s, s.cache_limit - cost);
    s.cache.push_front({key, stamp, clip, cost});
    s.cache_index.emplace(key, s.cache.begin());
    s.cache_bytes += cost;
}

// The clip of a file, from memory when it was decoded before; without the mutex held, since
// decoding a long file takes its time.
Clip obtain(State& s, const fs::path& file) {
    const std::optional<Stamp> stamp = stamp_of(file);
    if (!stamp) return {};
    const std::string key = paths::to_utf8(file);
    Clip clip;
    {
        std::lock_guard lock(s.mutex);
        if (cached(s, key, *stamp, clip)) return clip;
    }
    std::uint64_t format = 0;
    std::tie(clip, format) = decode(s, file);
    if (format == 0) return {};
    std::lock_guard lock(s.mutex);
    // A clip decoded for a mixer that has closed since is of no use to the next one.
    if (s.format == format) remember(s, key, *stamp, clip);
    return clip;
}

// With the mutex held. Starting on a playing channel replaces its clip, so the old chunk is
// free to go once the new one has started.
bool start(State& s, Clip chunk) {
    if (sdl().Mix_PlayChannelTimed(CHANNEL, chunk.get(), 0, -1) < 0) return false;
    s.chunk = std::move(chunk);
    return true;
}

// With the mutex held: lets go of a clip that has finished.
void reap(State& s) {
    if (s.chunk && !sdl().Mix_Playing(CHANNEL)) s.chunk.reset();
}

bool open_mixer() {
    // SDL would otherwise take SIGINT and SIGTERM for its event queue, which no one reads here,
    // and the program could not be ended from outside (logout, shutdown).
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (sdl().Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS,
                            CHUNK_FRAMES) == 0)
        return true;
    sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool request_is_current(const State& s, std::uint64_t token) {
    return s.waiting.load() && s.wait_token.load() == token;
}

void run_waiter(std::shared_ptr<State> state, fs::path file, std::uint64_t token,
                std::uint64_t session) {
    State& s = *state;
    // Decoded here, while the clip before it still plays, and with no lock the GUI thread
    // needs: a long clip costs this thread the time.
    Clip clip;
    if (request_is_current(s, token)) clip = obtain(s, file);
    while (clip) {
        std::uint64_t current_session = 0;
        const std::uint64_t seen = finished_count(s, &current_session);
        if (current_session != session) break;
        {
            std::lock_guard lock(s.mutex);
            // A request that lapsed never becomes current again: play_wait always takes a new
            // token.
            if (!s.open || !request_is_current(s, token)) break;
            if (!sdl().Mix_Playing(CHANNEL)) {
                reap(s);
                start(s, std::move(clip));
                break;
            }
        }
        wait_for_finish(s, seen, session, RECHECK);
    }
    {
        std::lock_guard lock(s.mutex);
        s.settled_token = std::max(s.settled_token, token);
    }
    clip.reset();
    // SDL keeps its error text per thread and frees it only for threads it started itself; a
    // clip that failed to decode would otherwise leave it behind.
    sdl().SDL_TLSCleanup();
    {
        std::lock_guard lock(s.signal_mutex);
        --s.waiters;
    }
    s.waiters_gone.notify_all();
}

bool open_output(State& s) {
    std::lock_guard lock(s.mutex);
    if (s.open) return true;
    if (!platform::audio_library()) return false;
    if (!open_mixer()) {
        // No usable device: SDL's dummy driver lets the program run silently. The hint must
        // override, or an SDL_AUDIODRIVER set in the environment would win again.
        sdl().SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        s.driver_overridden = true;
        if (!open_mixer()) {
            sdl().SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            s.driver_overridden = false;
            return false;
        }
    }
    sdl().Mix_AllocateChannels(1);
    s.kept_while_open = s.shared_from_this();
    finish_target = &s;
    sdl().Mix_ChannelFinished(on_channel_finished);
    s.waiting = false;
    s.open = true;
    std::lock_guard format_lock(s.format_mutex);
    s.format = ++s.openings;
    return true;
}

// Waits for a set-up started on its own thread; every operation begins here.
void await_start(State& s) {
    if (!s.starting.load()) return;
    std::lock_guard lock(s.start_mutex);
    if (s.starter.joinable()) s.starter.join();
    s.starting = false;
}

void tell_output_tried(State& s) {
    {
        std::lock_guard lock(s.signal_mutex);
        s.output_tried = true;
    }
    s.output_tried_signal.notify_all();
}

void open_and_play(State& s, const std::string& first_clip) {
    try {
        const bool opened = open_output(s);
        tell_output_tried(s);
        if (!opened) return;
        const fs::path file = paths::resource_path(first_clip);
        Clip clip = obtain(s, file);
        std::lock_guard lock(s.mutex);
        if (!s.open || !clip) return;
        const Mix_Chunk* chunk = clip.get();
        if (!start(s, std::move(clip))) return;
        s.opening_clip = file;
        s.opening_chunk = chunk;
    } catch (const std::exception&) {
        // the clip is decoded when it plays, or the program runs silent
    }
    tell_output_tried(s);
}

// With the mutex held: whether `file` is the set-up's clip, still playing untouched. Either way
// the channel is the caller's from now on.
bool take_opening_clip(State& s, const fs::path& file) {
    if (s.opening_clip.empty()) return false;
    const bool same = s.opening_clip == file && s.chunk.get() == s.opening_chunk &&
                      sdl().Mix_Playing(CHANNEL);
    s.opening_clip.clear();
    return same;
}

}  // namespace

Player::Player(std::shared_ptr<const voice_over::State> voice_over)
    : voice_over_(std::move(voice_over)), state_(std::make_shared<State>()) {}

// A set-up still running is waited for; an open mixer keeps the state for its audio thread.
Player::~Player() { await_start(*state_); }

bool Player::setup() {
    await_start(*state_);
    return open_output(*state_);
}

void Player::start_setup(std::string_view first_clip) {
    State& s = *state_;
    await_start(s);
    if (!platform::audio_opens_on_any_thread()) return open_and_play(s, std::string(first_clip));
    std::lock_guard lock(s.start_mutex);
    {
        std::lock_guard signal_lock(s.signal_mutex);
        s.output_tried = false;
    }
    try {
        s.starter = std::thread([&s, clip = std::string(first_clip)] {
            open_and_play(s, clip);
            // As on a waiter: SDL would keep this thread's error text for good.
            if (platform::audio_library()) sdl().SDL_TLSCleanup();
        });
        s.starting = true;
    } catch (const std::system_error&) {
        open_and_play(s, std::string(first_clip));
    }
}

void Player::await_output_tried(std::chrono::milliseconds bound) {
    State& s = *state_;
    if (!s.starting.load()) return;
    std::unique_lock lock(s.signal_mutex);
    s.output_tried_signal.wait_for(lock, bound, [&] { return s.output_tried; });
}

void Player::shutdown() {
    State& s = *state_;
    await_start(s);
    {
        std::lock_guard lock(s.signal_mutex);
        ++s.session;
    }
    s.signal.notify_all();
    {
        std::lock_guard lock(s.mutex);
        s.waiting = false;
        ++s.wait_token;
        s.opening_clip.clear();
        if (s.open) {
            sdl().Mix_HaltChannel(-1);
            sdl().Mix_HaltMusic();
            s.chunk.reset();
            s.music.reset();
            forget_cache(s);
            sdl().Mix_ChannelFinished(nullptr);
            finish_target = nullptr;
            // Waits for clips being decoded; a chunk freed after this finds no channels.
            std::lock_guard format_lock(s.format_mutex);
            s.format = 0;
            sdl().Mix_CloseAudio();
            sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
            // With nothing else of SDL in use, let it release its helpers too (its D-Bus link).
            if (sdl().SDL_WasInit(SDL_INIT_EVERYTHING) == 0) sdl().SDL_Quit();
            if (s.driver_overridden) sdl().SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            s.driver_overridden = false;
            s.open = false;
            s.kept_while_open.reset();
        }
    }
    // Woken waiters leave at once; give them the moment they need so none outlives the mixer's
    // owner by much (they would not touch it anyway).
    std::unique_lock lock(s.signal_mutex);
    s.waiters_gone.wait_for(lock, 2s, [&] { return s.waiters == 0; });
}

bool Player::waiting() {
    await_start(*state_);
    return state_->waiting.load();
}

bool Player::play(std::string_view audio, bool stop) {
    State& s = *state_;
    await_start(s);
    const fs::path file = paths::resource_path(audio);
    {
        std::lock_guard lock(s.mutex);
        s.waiting = false;
        if (!s.open) return false;
        // Started by the set-up before anyone asked: heard from its start already.
        if (take_opening_clip(s, file)) return true;
        // The screen reader says it: the clip is held back, but what it would have cut stops.
        if (!voice_over_->plays(audio)) {
            if (sdl().Mix_Playing(CHANNEL)) sdl().Mix_HaltChannel(CHANNEL);
            return false;
        }
    }
    // Only the GUI thread sets `waiting`, so no queued clip can start while this one decodes.
    const Clip clip = obtain(s, file);
    std::lock_guard lock(s.mutex);
    if (!s.open || !clip) return false;
    // Starting on channel 0 cuts its clip anyway; `stop` changes nothing that can be heard.
    if (stop && sdl().Mix_Playing(CHANNEL)) sdl().Mix_HaltChannel(CHANNEL);
    return start(s, clip);
}

bool Player::play_wait(std::string_view audio) {
    State& s = *state_;
    await_start(s);
    if (!voice_over_->plays(audio)) return false;
    const fs::path file = paths::resource_path(audio);
    if (!is_file(file)) return false;
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    s.waiting = true;
    const std::uint64_t token = ++s.wait_token;
    std::uint64_t session = 0;
    {
        std::lock_guard signal_lock(s.signal_mutex);
        session = s.session;
        ++s.waiters;
    }
    try {
        std::thread(run_waiter, state_, file, token, session).detach();
    } catch (const std::system_error&) {
        s.settled_token = token;
        std::lock_guard signal_lock(s.signal_mutex);
        --s.waiters;
        return false;
    }
    return true;
}

std::string item_clip(std::string_view menu, std::string_view item) {
    const fs::path file =
        paths::resource_path({"sounds", "menus", menu, text::clip_file_name(item)});
    return is_file(file) ? paths::to_utf8(file) : std::string();
}

bool Player::play_item(std::string_view menu, std::string_view item, bool wait) {
    const std::string text = item_clip(menu, item);
    if (text.empty()) return false;
    return wait ? play_wait(text) : play(text, true);
}

bool Player::play_item(std::string_view menu, int item, bool wait) {
    return play_item(menu, std::to_string(item), wait);
}

void Player::stop_waiting() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    s.waiting = false;
}

void Player::stop_all() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    s.waiting = false;
    ++s.wait_token;
    s.opening_clip.clear();
    if (!s.open) return;
    if (sdl().Mix_Playing(CHANNEL)) sdl().Mix_HaltChannel(CHANNEL);
    sdl().Mix_HaltChannel(-1);
    sdl().Mix_HaltMusic();
    s.chunk.reset();
    s.music.reset();
}

bool Player::playable(std::string_view audio) {
    State& s = *state_;
    await_start(s);
    const fs::path file = paths::resource_path(audio);
    const std::optional<Stamp> stamp = stamp_of(file);
    if (!stamp) return false;
    {
        std::lock_guard lock(s.mutex);
        if (!s.open) return false;
        Clip clip;
        if (cached(s, paths::to_utf8(file), *stamp, clip)) return clip != nullptr;
    }
    if (stamp->size > PROBE_LIMIT) return true;
    return obtain(s, file) != nullptr;
}

void Player::set_cache_limit(std::size_t bytes) {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    s.cache_limit = bytes;
    trim(s, bytes);
}

void Player::loop_music(const fs::path& path) {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    if (!s.open) return;
    Music music(sdl().Mix_LoadMUS(paths::to_utf8(path).c_str()));
    if (!music) return;
    sdl().Mix_HaltMusic();
    s.music = std::move(music);
    sdl().Mix_PlayMusic(s.music.get(), -1);
}

bool Player::playing() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    return sdl().Mix_Playing(CHANNEL) != 0 || (s.waiting && s.settled_token != s.wait_token);
}

bool Player::music_busy() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    return s.open && sdl().Mix_PlayingMusic() != 0;
}

void Player::stop_music() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    if (s.open) sdl().Mix_HaltMusic();
}

void Player::stop_sounds() {
    State& s = *state_;
    await_start(s);
    std::lock_guard lock(s.mutex);
    s.opening_clip.clear();
    if (!s.open) return;
    sdl().Mix_HaltChannel(-1);
    s.chunk.reset();
}

void Player::play_to_end(const fs::path& path) {
    State& s = *state_;
    await_start(s);
    if (platform::play_file_synchronously(path)) return;
    const fs::path file = paths::from_utf8(paths::to_utf8(path));
    if (!is_file(file)) return;
    std::uint64_t session = 0;
    std::chrono::milliseconds length{0};
    {
        Clip chunk = obtain(s, file);
        std::lock_guard lock(s.mutex);
        if (!s.open || !chunk) return;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        sdl().Mix_QuerySpec(&rate, &format, &channels);
        const long long bytes_per_second =
            static_cast<long long>(rate) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        if (bytes_per_second > 0)
            length = std::chrono::milliseconds(chunk->alen * 1000LL / bytes_per_second);
        finished_count(s, &session);
        if (!start(s, std::move(chunk))) return;
    }
    // Bounded by the clip's own length, so a stalled device cannot keep the program open.
    const auto deadline = std::chrono::steady_clock::now() + length + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::uint64_t current_session = 0;
        const std::uint64_t seen = finished_count(s, &current_session);
        if (current_session != session) return;
        {
            std::lock_guard lock(s.mutex);
            if (!s.open || !sdl().Mix_Playing(CHANNEL)) {
                if (s.open) reap(s);
                return;
            }
        }
        wait_for_finish(s, seen, session, RECHECK);
    }
}

}  // namespace zerbavo::sound
