// The built resource tree: every clip the program names exists and is fit to be heard, the word
// lists read as the words challenge reads them, and the keyboard picture decodes.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <wx/defs.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paths and names are UTF-8 (Arabic letters name their clips).
fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

const fs::path TREE = utf8_path(RESOURCE_TREE);

std::string show(const fs::path& path) { return utf8(fs::relative(path, TREE)); }

// ---- Clips

struct Samples {
    int rate = 0;
    std::vector<int16_t> values;  // mono
};

struct WavFree {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};
struct ChunkFree {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct MusicFree {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};

// Reads a clip as stored, so that its own format is checked, not the mixer's conversion of it.
testing::AssertionResult read_clip(const fs::path& path, Samples& out) {
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(utf8(path).c_str(), &spec, &raw, &length))
        return testing::AssertionFailure() << show(path) << ": " << SDL_GetError();
    std::unique_ptr<Uint8, WavFree> buffer(raw);
    if (spec.format != AUDIO_S16LSB || spec.freq != 44100 || spec.channels != 1)
        return testing::AssertionFailure() << show(path) << ": not 16-bit mono PCM at 44100 Hz";
    out.rate = spec.freq;
    out.values.resize(length / 2);
    for (size_t i = 0; i < out.values.size(); ++i)
        out.values[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    return testing::AssertionSuccess();
}

// Where sound starts and ends: the first and last 5 ms window louder than -56 dBFS RMS, which
// the quiet edge of a fricative still passes.
struct Extent {
    double start = -1, end = -1;  // seconds
};

Extent audible_extent(const Samples& clip) {
    const size_t window = clip.rate / 200;
    const double threshold = 32768.0 * std::pow(10.0, -56.0 / 20.0);
    Extent extent;
    for (size_t at = 0; at + window <= clip.values.size(); at += window / 2) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += double(clip.values[i]) * clip.values[i];
        if (std::sqrt(sum / window) < threshold) continue;
        if (extent.start < 0) extent.start = double(at) / clip.rate;
        extent.end = double(at + window) / clip.rate;
    }
    return extent;
}

class MixerFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

using ResourceClips = MixerFixture;

std::vector<fs::path> all_clips() {
    std::vector<fs::path> clips;
    for (const auto& entry : fs::recursive_directory_iterator(TREE))
        if (entry.path().extension() == ".wav") clips.push_back(entry.path());
    std::sort(clips.begin(), clips.end());
    return clips;
}

const fs::path CLOCK = TREE / "tutorials/challenges/clock.wav";

TEST_F(ResourceClips, EveryClipLoadsAndIsHeardFromItsFirstMomentToItsLast) {
    const auto clips = all_clips();
    ASSERT_FALSE(clips.empty());
    for (const auto& path : clips) {
        std::unique_ptr<Mix_Chunk, ChunkFree> chunk(Mix_LoadWAV(utf8(path).c_str()));
        EXPECT_TRUE(chunk) << show(path) << ": " << Mix_GetError();

        Samples clip;
        ASSERT_TRUE(read_clip(path, clip));
        const double seconds = double(clip.values.size()) / clip.rate;
        EXPECT_GE(seconds, 0.1) << show(path);
        EXPECT_LE(seconds, 60.0) << show(path);

        const Extent extent = audible_extent(clip);
        ASSERT_GE(extent.start, 0) << show(path) << ": silent";
        EXPECT_LE(extent.start, 0.030) << show(path) << ": starts with silence";
        // The clock keeps its pauses: they are its rhythm.
        if (path != CLOCK) {
            EXPECT_GE(extent.end, seconds - 0.030) << show(path) << ": ends with silence";
        }
    }
}

TEST_F(ResourceClips, ClipsShareOneLoudness) {
    // Clips heard one after another must not jump in level: RMS within a few dB of each other.
    for (const auto& path : all_clips()) {
        if (path == CLOCK) continue;
        Samples clip;
        ASSERT_TRUE(read_clip(path, clip));
        double sum = 0;
        for (int16_t v : clip.values) sum += double(v) * v;
        const double rms_db = 20 * std::log10(std::sqrt(sum / clip.values.size()) / 32768.0);
        EXPECT_NEAR(rms_db, -20.0, 3.0) << show(path);
    }
}

TEST_F(ResourceClips, ClockLoopsOnTheMusicStreamWithoutAClick) {
    std::unique_ptr<Mix_Music, MusicFree> music(Mix_LoadMUS(utf8(CLOCK).c_str()));
    ASSERT_TRUE(music) << Mix_GetError();
    Samples clip;
    ASSERT_TRUE(read_clip(CLOCK, clip));
    // The seam joins the last sample to the first: both near zero, so the jump is inaudible.
    EXPECT_LT(std::abs(clip.values.front()), 100);
    EXPECT_LT(std::abs(clip.values.back()), 100);
    // Whole ticks per second, so the loop keeps time with the countdown.
    const double seconds = double(clip.values.size()) / clip.rate;
    EXPECT_NEAR(seconds, std::round(seconds), 0.001);
}

// ---- The clips the program names

// Every fixed clip of the resource table, and the voice-overs of the menus and dialogs.
const char* const NAMED_CLIPS[] = {
    "sounds/startup.wav",
    "sounds/home.wav",
    "sounds/exit.wav",
    "sounds/challenges.wav",
    "sounds/tutorials.wav",
    "sounds/correct.wav",
    "sounds/error.wav",
    "sounds/menus/home/0.wav",
    "sounds/menus/home/1.wav",
    "sounds/menus/home/2.wav",
    "sounds/menus/home/3.wav",
    "sounds/menus/challenges/0.wav",
    "sounds/menus/challenges/1.wav",
    "sounds/menus/challenges/2.wav",
    "sounds/menus/challenges/3.wav",
    "sounds/menus/tutorials/0.wav",
    "sounds/menus/tutorials/1.wav",
    "sounds/menus/tutorials/2.wav",
    "sounds/menus/challenge_config_dialog/prompt.wav",
    "sounds/menus/challenge_config_dialog/language.wav",
    "sounds/menus/challenge_config_dialog/0.wav",
    "sounds/menus/challenge_config_dialog/1.wav",
    "sounds/menus/challenge_config_dialog/2.wav",
    "sounds/menus/languages/0.wav",
    "sounds/menus/languages/1.wav",
    "tutorials/help.wav",
    "tutorials/challenges/0.wav",
    "tutorials/challenges/1.wav",
    "tutorials/challenges/drill.wav",
    "tutorials/challenges/start.wav",
    "tutorials/challenges/end.wav",
    "tutorials/challenges/new score.wav",
    "tutorials/challenges/switch.wav",
    "tutorials/challenges/clock.wav",
};

// What each clip says, for a reader's braille display: the table the clips are made from.
TEST(ResourceTree, ShipsTheTextOfEveryClip) {
    const auto whole = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string table = whole(TREE / "texts" / "clips.txt");
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(table, whole(utf8_path(RESOURCE_MANIFEST)));
}

TEST(ResourceTree, HoldsEveryNamedClip) {
    for (const char* path : NAMED_CLIPS)
        EXPECT_TRUE(fs::is_regular_file(TREE / utf8_path(path))) << path;
}

size_t count_clips(const fs::path& folder) {
    if (!fs::is_directory(folder)) return 0;
    return std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                         [](const auto& e) { return e.path().extension() == ".wav"; });
}

TEST(ResourceTree, HoldsSeveralPraiseAndErrorClips) {
    EXPECT_GE(count_clips(TREE / "tutorials/challenges/true"), 3u);
    EXPECT_GE(count_clips(TREE / "tutorials/challenges/false"), 3u);
}

// The curriculum's units: lesson clips in their level's folder, or an assessment's question and
// letters.
struct Unit {
    const char* name;
    int level;
    std::vector<const char*> clips;    // lesson clips, or the question
    std::vector<const char*> letters;  // an assessment's letters
};

const Unit CURRICULUM[] = {
    {"introduction", 0, {"introduction.wav", "description.wav"}, {}},
    {"description", 1, {"description.wav"}, {}},
    {"row1", 1, {"row1.wav"}, {}},
    {"row2", 1, {"row2.wav"}, {}},
    {"row3", 1, {"row3.wav"}, {}},
    {"row4", 1, {"row4.wav"}, {}},
    {"row5", 1, {"row5.wav"}, {}},
    {"row6", 1, {"row6.wav"}, {}},
    {"center_row", 2, {"description.wav", "center row.wav"}, {}},
    {"left_center", 2, {"left1.wav", "left2.wav", "left3.wav"}, {}},
    {"left_center_assessment", 2, {"question1.wav"}, {"ب", "ي", "س", "ش"}},
    {"right_center", 2, {"right1.wav", "right2.wav", "right3.wav"}, {}},
    {"right_center_assessment", 2, {"question1.wav"}, {"ت", "ن", "م", "ك"}},
    {"extras_center", 2, {"extras.wav"}, {}},
    {"extras_center_assessment", 2, {"question1.wav"}, {"ا", "ل", "ط"}},
    {"top", 3, {"description.wav", "top.wav"}, {}},
    {"top_assessment", 3, {"question1.wav"}, {"ع", "ق"}},
    {"down", 4, {"down.wav"}, {}},
    {"down_assessment", 3, {"question1.wav"}, {"و", "ر"}},
    {"end_tutorial", 4, {"end.wav"}, {}},
};

TEST(ResourceCurriculum, EveryLessonClipQuestionAndLetterExists) {
    for (const Unit& unit : CURRICULUM) {
        const fs::path folder = TREE / "tutorials" / ("level_" + std::to_string(unit.level));
        for (const char* clip : unit.clips)
            EXPECT_TRUE(fs::is_regular_file(folder / utf8_path(clip))) << unit.name << ": " << clip;
        for (const char* letter : unit.letters) {
            const fs::path clip =
                TREE / "tutorials/characters/arabic" / utf8_path(std::string(letter) + ".wav");
            EXPECT_TRUE(fs::is_regular_file(clip)) << unit.name << ": " << letter;
        }
    }
}

std::set<std::string> clip_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".wav") names.insert(utf8(entry.path().stem()));
    return names;
}

// The letters the unshifted keys of the Arabic (101) layout type, a key at a time; the lam-alef
// key types two characters and so has no letter clip.
const std::set<std::string> ARABIC_LAYOUT_LETTERS = {
    "ذ",                                                         // `
    "ض", "ص", "ث", "ق", "ف", "غ", "ع", "ه", "خ", "ح", "ج", "د",  // Q to ]
    "ش", "س", "ي", "ب", "ل", "ا", "ت", "ن", "م", "ك", "ط",       // A to '
    "ئ", "ء", "ؤ", "ر", "ى", "ة", "و", "ز", "ظ",                 // Z to /, without B
};

TEST(ResourceTree, LetterFoldersHoldExactlyTheLettersOfTheirKeyboards) {
    EXPECT_EQ(clip_names(TREE / "tutorials/characters/arabic"), ARABIC_LAYOUT_LETTERS);
    std::set<std::string> english;
    for (char c = 'a'; c <= 'z'; ++c) english.insert(std::string(1, c));
    EXPECT_EQ(clip_names(TREE / "tutorials/characters/english"), english);
}

TEST(ResourceTree, CharacterClipsAreFoundByTheExplorerSearch) {
    // The explorer skips names that begin with a dot, and a Windows copy cannot hold some
    // characters in a file name at all.
    for (const auto& entry : fs::recursive_directory_iterator(TREE / "tutorials/characters")) {
        if (!entry.is_regular_file()) continue;
        const std::string name = utf8(entry.path().filename());
        EXPECT_NE(name.front(), '.') << show(entry.path());
        EXPECT_EQ(name.find_first_of("<>:\"/\\|?*"), std::string::npos) << show(entry.path());
    }
}

// Keys that type no character, which the explorer names by their key code.
const int NAMED_KEYS[] = {
    WXK_RETURN,       WXK_ESCAPE,       WXK_TAB,
    WXK_BACK,         WXK_DELETE,       WXK_INSERT,
    WXK_LEFT,         WXK_RIGHT,        WXK_UP,
    WXK_DOWN,         WXK_HOME,         WXK_END,
    WXK_PAGEUP,       WXK_PAGEDOWN,     WXK_F1,
    WXK_F2,           WXK_F3,           WXK_F4,
    WXK_F5,           WXK_F6,           WXK_F7,
    WXK_F8,           WXK_F9,           WXK_F10,
    WXK_F11,          WXK_F12,          WXK_SHIFT,
    WXK_CONTROL,      WXK_ALT,          WXK_CAPITAL,
    WXK_NUMLOCK,      WXK_WINDOWS_LEFT, WXK_WINDOWS_RIGHT,
    WXK_WINDOWS_MENU, WXK_MENU,         WXK_NUMPAD_ENTER,
};

TEST(ResourceTree, KeyClipsNameTheKeysThatTypeNoCharacter) {
    for (int code : NAMED_KEYS)
        EXPECT_TRUE(fs::is_regular_file(TREE / "tutorials/keys" / (std::to_string(code) + ".wav")))
            << code;

    // A key clip is played instead of typing, so a key that types a letter, digit or symbol must
    // have none: on the explorer page it would never reach the text field.
    for (const auto& entry : fs::directory_iterator(TREE / "tutorials/keys")) {
        const std::string stem = utf8(entry.path().stem());
        ASSERT_FALSE(stem.empty());
        ASSERT_TRUE(std::all_of(stem.begin(), stem.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) << stem;
        const int code = std::stoi(stem);
        EXPECT_FALSE(code > WXK_SPACE && code < WXK_DELETE) << code << " types a character";
        EXPECT_FALSE(code >= WXK_NUMPAD0 && code <= WXK_DIVIDE) << code << " types a character";
        EXPECT_FALSE(code >= WXK_NUMPAD_EQUAL && code <= WXK_NUMPAD_DIVIDE)
            << code << " types a character";
    }
}

// ---- Word lists, read as the words challenge reads them: UTF-8, split at Unicode white space.

testing::AssertionResult read_words(const fs::path& path, std::vector<std::u32string>& words) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return testing::AssertionFailure() << show(path) << ": missing";
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::u32string word;
    for (int32_t at = 0; at < int32_t(bytes.size());) {
        UChar32 c;
        U8_NEXT(bytes.data(), at, int32_t(bytes.size()), c);
        if (c < 0) return testing::AssertionFailure() << show(path) << ": not UTF-8 at byte " << at;
        if (u_isUWhiteSpace(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(char32_t(c));
        }
    }
    if (!word.empty()) words.push_back(word);
    return testing::AssertionSuccess();
}

std::u32string to_u32(const std::string& utf8) {
    std::u32string out;
    for (int32_t at = 0; at < int32_t(utf8.size());) {
        UChar32 c;
        U8_NEXT(utf8.data(), at, int32_t(utf8.size()), c);
        out.push_back(char32_t(c));
    }
    return out;
}

struct WordList {
    const char* folder;
    std::u32string typeable;  // every character a learner can type for this language
};

TEST(ResourceWords, HoldSeveralHundredWordsALearnerCanType) {
    std::u32string arabic;
    for (const auto& letter : ARABIC_LAYOUT_LETTERS) arabic += to_u32(letter);
    // The shifted letters, and the marks that a word must be typed with (shadda and tanween).
    arabic += U"أإآ\u064B\u064C\u064D\u0651";
    const WordList lists[] = {{"arabic", arabic}, {"english", U"abcdefghijklmnopqrstuvwxyz"}};

    for (const WordList& list : lists) {
        std::vector<std::u32string> words;
        ASSERT_TRUE(read_words(TREE / "tutorials/words" / list.folder / "words.txt", words));
        const std::set<std::u32string> distinct(words.begin(), words.end());
        EXPECT_GE(distinct.size(), 300u) << list.folder;
        // Short words first: a beginner's round starts easy.
        ASSERT_FALSE(words.empty());
        EXPECT_LE(words.front().size(), 3u) << list.folder;
        for (const auto& word : words)
            for (char32_t c : word)
                EXPECT_NE(list.typeable.find(c), std::u32string::npos)
                    << list.folder << ": a word holds U+" << std::hex << uint32_t(c);
    }
}

// ---- The keyboard picture, decoded as the lesson page and the explorer decode it.

TEST(ResourcePicture, DecodesAsALargePictureThatFitsASmallScreen) {
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile((TREE / "images/keyboard.jpeg").string(), wxBITMAP_TYPE_JPEG));
    EXPECT_GE(picture.GetWidth(), 1000);
    // Under the page's title and text field on a 1366 by 768 display.
    EXPECT_LE(picture.GetWidth(), 1300);
    EXPECT_LE(picture.GetHeight(), 600);
}

}  // namespace
