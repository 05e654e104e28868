#include "core/app_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "core/paths.h"
#include "platform/network.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace zerbavo::app_update {
namespace {
namespace fs = std::filesystem;
using test::pattern;
using test::read_file;
using test::TempDir;

TEST(AppUpdateVersions, ComparesDigitRunsAsNumbers) {
    const std::string long_run(40, '9');
    struct Case {
        const char* remote;
        std::string current;
        bool newer;
    };
    const Case cases[] = {
        {"1.8", "1.7", true},
        {"1.10", "1.7", true},
        {"2", "1.7", true},
        {"1.7", "1.7", false},
        {"1.7.0", "1.7", false},
        {"1.07", "1.7", false},
        {"1.6.9", "1.7", false},
        {"beta", "1.7", false},
        {"version 1.7.1 (beta)", "1.7", true},
        {"\u0661.\u0668", "1.7", true},   // Arabic-Indic 1.8
        {"\u06F1.\u06F6", "1.7", false},  // Extended Arabic-Indic 1.6
        {"1.9999999999999999999999999999999999999999", "1." + long_run.substr(1) + "8", true},
        {"1.0000000000000000000000000000000000000000008", "1.8", false},
        {"1.100000000000000000000000000000000000000", "1." + long_run, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " against " + c.current);
        EXPECT_EQ(is_newer_version(c.remote, c.current), c.newer);
    }
    EXPECT_TRUE(is_newer_version("1.8"));  // against the running version
    EXPECT_FALSE(is_newer_version("1.7"));
}

TEST(AppUpdateVersions, PartsAreTheDigitRuns) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(version_parts("1.7"), (Parts{"1", "7"}));
    EXPECT_EQ(version_parts("2.0.1 beta 3"), (Parts{"2", "0", "1", "3"}));
    EXPECT_EQ(version_parts(""), (Parts{"0"}));
    EXPECT_EQ(version_parts("v007.00"), (Parts{"7", "0"}));
    EXPECT_EQ(version_parts("\u0661\u0662-1\u0663"), (Parts{"12", "13"}));
    EXPECT_EQ(version_parts("\xFF"
                            "1\xC3"
                            "2"),
              (Parts{"1", "2"}));  // ill-formed bytes separate
}

struct DocumentCase {
    const char* name;
    std::string body;
    const char* error;  // null: accepted
    const char* version = "";
    bool available = false;
};

TEST(AppUpdateDocument, AcceptsOnlyCompleteObjects) {
    const std::string deep = "{\"version\":" + std::string(100000, '[') + "}";
    const DocumentCase cases[] = {
        {"plain", R"({"version":"1.8","url":"https://h/z.exe"})", nullptr, "1.8", true},
        {"trimmed", "{\"version\":\" \\u00a01.10\\n\",\"url\":\"\\thttps://h/z.exe \"}", nullptr,
         "1.10", true},
        {"other keys ignored", R"({"notes":[1,2],"version":"1.7","url":"https://h/z.exe"})",
         nullptr, "1.7"},
        {"Arabic-Indic digits", R"({"version":"\u0661.\u0668","url":"https://h/z.exe"})", nullptr,
         "\u0661.\u0668", true},
        {"32 characters",
         R"({"version":"1.8-0000000000000000000000000001","url":"https://h/z.exe"})", nullptr,
         "1.8-0000000000000000000000000001", true},
        {"33 characters",
         R"({"version":"1.8-00000000000000000000000000001","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"400 digits", R"({"version":")" + std::string(400, '9') + R"(","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"letters", R"({"version":"1.8 beta","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"no digit", R"({"version":"..","url":"https://h/z.exe"})", "Invalid update information."},
        {"number version", R"({"version":1.8,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"true version", R"({"version":true,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"null version", R"({"version":null,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"object version", R"({"version":{"major":2},"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"null url", R"({"version":"1.8","url":null})", "Invalid update information."},
        {"http url", R"({"version":"1.8","url":"http://h/z.exe"})",
         "The update address is not an HTTPS address."},
        {"url with a space", R"({"version":"1.8","url":"https://h/z .exe"})",
         "Invalid update information."},
        {"url too long", R"({"version":"1.8","url":"https://h/)" + std::string(2100, 'a') + "\"}",
         "Invalid update information."},
        {"blank version", R"({"version":"  ","url":"https://h/z.exe"})",
         "Incomplete update information."},
        {"missing url", R"({"version":"1.8"})", "Incomplete update information."},
        {"empty object", "{}", "Incomplete update information."},
        {"array", R"(["1.8","u"])", "Invalid update information."},
        {"string", R"("1.8")", "Invalid update information."},
        {"number", "18", "Invalid update information."},
        {"not JSON", "<html>", "Invalid update information."},
        {"empty body", "", "Invalid update information."},
        {"two values", R"({"version":"1.8","url":"https://h/z.exe"} {})",
         "Invalid update information."},
        {"byte-order mark", "\xEF\xBB\xBF{\"version\":\"1.8\",\"url\":\"https://h/z.exe\"}",
         "Invalid update information."},
        {"deep nesting", deep, "Invalid update information."},
        {"short digest", R"({"version":"1.8","url":"https://h/z.exe","sha256":"abc"})",
         "Invalid update information."},
        {"digest not text", R"({"version":"1.8","url":"https://h/z.exe","sha256":12})",
         "Invalid update information."},
        {"invalid UTF-8", "{\"version\":\"1.8\xC0\xAF\",\"url\":\"https://h/z.exe\"}",
         "The update information is not valid UTF-8 (byte 15)."},
        {"surrogate", "{\"version\":\"\xED\xA0\x80\",\"url\":\"https://h/z.exe\"}",
         "The update information is not valid UTF-8 (byte 12)."},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const UpdateInfo info = parse_update_info(c.body);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(info.version, c.version);
            EXPECT_EQ(info.available, c.available);
            EXPECT_FALSE(info.url.empty());
        } catch (const UpdateError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(AppUpdateDocument, KeepsThePublishedDigestInLowerCase) {
    const std::string digest(64, 'A');
    const UpdateInfo info = parse_update_info(R"({"version":"1.8","url":"https://h/z.exe",)"
                                              R"("sha256":")" +
                                              digest + "\"}");
    EXPECT_EQ(info.sha256, std::string(64, 'a'));
    EXPECT_EQ(parse_update_info(R"({"version":"1.8","url":"https://h/z.exe"})").sha256, "");
}

TEST(AppUpdateFileName, NamesThatCannotLeaveTheFolderOrTripWindowsFallBack) {
    const std::string fallback = "zerbavo_update_1.8.exe";
    struct Case {
        std::string url;
        std::string name;
    };
    const Case cases[] = {
        {"https://h/files/zerbavo-1.8.exe", "zerbavo-1.8.exe"},
        {"https://h/files/setup.exe?token=a/b#part/x", "setup.exe"},
        {"https://h/files/latest/", "latest"},
        {"https://h/files//", "files"},
        {"https://h", fallback},
        {"https://h/", fallback},
        {"https://h?x=/y.exe", fallback},
        {"https://h/a%2F..%2Fb.exe", "a%2F..%2Fb.exe"},  // escapes stay literal
        {"https://h/a/..", fallback},
        {"https://h/a/.", fallback},
        {"https://h/..\\..\\evil.exe", fallback},
        {"https://h/c:evil.exe", fallback},
        {"https://h/a|b.exe", fallback},
        {"https://h/a*.exe", fallback},
        {"https://h/a\"b.exe", fallback},
        {"https://h/a<b>.exe", fallback},
        {std::string("https://h/a\0b.exe", 18), fallback},
        {"https://h/a\x01.exe", fallback},
        {"https://h/a\x7F.exe", fallback},
        {"https://h/CON", fallback},
        {"https://h/con.exe", fallback},
        {"https://h/Lpt1.txt", fallback},
        {"https://h/nul .exe", fallback},
        {"https://h/COM10.exe", "COM10.exe"},
        {"https://h/setup.exe.", fallback},
        {"https://h/setup.exe ", fallback},
        {"https://h/" + std::string(256, 'a'), fallback},
        {"https://h/\xD8\xB2\xD9\x8A\xD8\xB1.exe", "\xD8\xB2\xD9\x8A\xD8\xB1.exe"},
        {"https://h/\xFF.exe", fallback},
        // Shown otherwise than they are named: "notes<RLO>txt.exe" reads as "notesexe.txt".
        {"https://h/notes\u202Etxt.exe", fallback},
        {"https://h/a\u2066b\u2069.exe", fallback},
        {"https://h/\u200Fsetup.exe", fallback},
        {"https://h/\u061Csetup.exe", fallback},
        {"https://h/set\u00ADup.exe", fallback},
        {"https://h/setup\uFEFF.exe", fallback},
        {"https://h/a\u2028b.exe", fallback},
        {"https://h/a\u0085b.exe", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(update_file_name(c.url, "1.8"), c.name);
    }
    EXPECT_EQ(update_file_name("https://h/", "../1.8\\x:y"), "zerbavo_update_.._1.8_x_y.exe");
    EXPECT_EQ(update_file_name("https://h/", "1.8\x01\xFF"), "zerbavo_update_1.8__.exe");
    EXPECT_EQ(update_file_name("https://h/", "1.8\u202E"), "zerbavo_update_1.8_.exe");
}

std::string hex(const platform::Sha256::Digest& digest) {
    std::string text;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The system's SHA-256 (libcrypto on Linux, CNG on Windows), fed in pieces of `piece` bytes.
std::string sha256_of(const std::string& bytes, std::size_t piece = 65536) {
    auto sha = platform::Sha256::start();
    if (!sha) throw std::runtime_error("no SHA-256");
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        EXPECT_TRUE(sha->add(bytes.data() + at, std::min(piece, bytes.size() - at)));
    const auto digest = sha->finish();
    if (!digest) throw std::runtime_error("SHA-256 failed");
    return hex(*digest);
}

TEST(AppUpdateDigest, TheSystemsSha256GivesThePublishedDigests) {
    struct Case {
        std::string input;
        std::size_t piece;
        const char* digest;
    };
    const Case cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), 65536,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(sha256_of(c.input, c.piece), c.digest);
    }
}

struct Report {
    std::uint64_t downloaded;
    std::uint64_t total;
};

// A data directory in a fresh folder and the update tests' HTTPS server (support/update_server.h).
class AppUpdateServer : public testing::Test {
protected:
    AppUpdateServer() { paths::fix(root.path()); }
    ~AppUpdateServer() override { server.release(); }

    fs::path updates() const { return paths::data_path() / "updates"; }
    // Everything inside the updates folder, folders included.
    std::vector<fs::path> left() const {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(updates(), ignored);
             it != fs::recursive_directory_iterator(); ++it)
            found.push_back(it->path());
        return found;
    }
    UpdateInfo fetch(const std::string& path, int timeout = 10) {
        return fetch_update_info(timeout, server.url(path), server.ca_file());
    }
    DownloadOptions options() {
        DownloadOptions o;
        o.ca_bundle = server.ca_file();
        o.progress_callback = [this](std::uint64_t downloaded, std::uint64_t total) {
            reports.push_back({downloaded, total});
            if (on_progress) on_progress(downloaded, total);
        };
        return o;
    }

    TempDir root;
    test::UpdateServer server;
    std::vector<Report> reports;
    std::function<void(std::uint64_t, std::uint64_t)> on_progress;
};

TEST_F(AppUpdateServer, FetchReadsTheDocumentAndFollowsRedirects) {
    for (const char* path : {"/media/versions/zerbavo_version_info.json", "/moved"}) {
        SCOPED_TRACE(path);
        const UpdateInfo info = fetch(path);
        EXPECT_EQ(info.version, "1.10");
        EXPECT_EQ(info.url, "https://example.org/zerbavo-1.10.exe");
        EXPECT_TRUE(info.available);
    }
}

TEST_F(AppUpdateServer, FetchFailuresCarryTheClientsOwnText) {
    struct Case {
        const char* name;
        std::function<UpdateInfo()> call;
        const char* message_part;
    };
    const Case cases[] = {
        {"404", [&] { return fetch("/missing"); }, "404"},
        {"500", [&] { return fetch("/broken"); }, "500"},
        {"redirect to http", [&] { return fetch("/to-http"); }, "not HTTPS"},
        {"http address",
         [&] { return fetch_update_info(10, server.plain_url("/doc"), server.ca_file()); },
         "not an HTTPS address"},
        {"refused", [&] { return fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         "127.0.0.1"},
        {"invalid UTF-8", [&] { return fetch("/latin1"); }, "not valid UTF-8"},
        {"stalled past the time-out", [&] { return fetch("/stall", 1); }, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(updates()));
}

// Each kind of failure the user can act on gets its own Arabic sentence, said before the
// client's English detail; the rest keep only the detail, under the message site's own line.
TEST_F(AppUpdateServer, EachKindOfFailureIsExplainedInArabicFirst) {
    DownloadOptions wrong_digest = options();
    wrong_digest.sha256 = std::string(64, '0');
    struct Case {
        const char* name;
        std::function<void()> call;
        FailureKind kind;
    };
    std::vector<Case> cases = {
        {"404", [&] { fetch("/missing"); }, FailureKind::file_refused},
        {"download 404", [&] { download_update(server.url("/gone.exe"), "1.8", options()); },
         FailureKind::file_refused},
        {"connection refused",
         [&] { fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         FailureKind::no_network},
        {"no such host",
         [&] { fetch_update_info(5, "https://zerbavo-no-such-host.invalid/", server.ca_file()); },
         FailureKind::server_not_found},
        {"stalled past the time-out", [&] { fetch("/stall", 1); }, FailureKind::timed_out},
        {"digest", [&] { download_update(server.url("/files/setup.exe"), "1.8", wrong_digest); },
         FailureKind::digest_mismatch},
        {"invalid UTF-8", [&] { fetch("/latin1"); }, FailureKind::other},
    };
    if (!test::under_wine())  // Wine's Schannel does not check against the system's roots
        cases.push_back({"untrusted certificate",
                         [&] { fetch_update_info(10, server.url("/doc")); },
                         FailureKind::certificate_refused});
    std::vector<std::string> sentences;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            const std::string sentence = failure_sentence(c.kind);
            const std::string explained = failure_explanation(error);
            if (c.kind == FailureKind::other) {
                EXPECT_EQ(explained, error.what());
                continue;
            }
            EXPECT_EQ(explained, sentence + "\n" + error.what());
            // Arabic, and free of the marks a reader reads out as words.
            EXPECT_GE(static_cast<unsigned char>(sentence[0]), 0xD8u) << sentence;
            EXPECT_EQ(sentence.find_first_of(":(-%"), std::string::npos) << sentence;
            sentences.push_back(sentence);
        }
    }
    std::sort(sentences.begin(), sentences.end());
    sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
    EXPECT_EQ(sentences.size(), test::under_wine() ? 5u : 6u) << "one sentence per kind";
    EXPECT_EQ(failure_explanation(std::runtime_error("disk full")), "disk full");
}

TEST_F(AppUpdateServer, DownloadStreamsInChunksWithProgress) {
    const std::string body = pattern(test::INSTALLER_SIZE);
    struct Case {
        const char* path;
        std::uint64_t total;
    };
    for (const Case& c :
         {Case{"/files/zerbavo-1.8.exe", body.size()}, Case{"/chunked/zerbavo-1.8.exe", 0}}) {
        SCOPED_TRACE(c.path);
        reports.clear();
        DownloadOptions o = options();
        o.sha256 = sha256_of(body);
        const fs::path file = download_update(server.url(c.path), "1.8", o);
        // In a folder of its own, which holds nothing else.
        EXPECT_EQ(file.filename(), "zerbavo-1.8.exe");
        EXPECT_EQ(file.parent_path().parent_path(), updates());
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
        const std::string stored = read_file(file);
        EXPECT_EQ(stored.size(), body.size());
        EXPECT_TRUE(stored == body);
        ASSERT_GE(reports.size(), 5u);
        std::uint64_t previous = 0;
        for (const Report& r : reports) {
            EXPECT_GT(r.downloaded, previous);
            EXPECT_LE(r.downloaded - previous, DOWNLOAD_CHUNK_SIZE);
            EXPECT_EQ(r.total, c.total);
            previous = r.downloaded;
        }
        EXPECT_EQ(previous, body.size());
    }
}

TEST_F(AppUpdateServer, ContentLengthCountsOnlyWhenAllDigits) {
    // The HTTP client itself takes both for 12; the size is not announced unless all digits.
    const std::pair<const char*, const char*> headers[] = {{"/plus", "+12"}, {"/suffix", "12abc"}};
    for (const auto& [path, value] : headers) {
        SCOPED_TRACE(value);
        reports.clear();
        const fs::path file = download_update(server.url(path), "1.8", options());
        EXPECT_EQ(read_file(file), "twelve bytes");
        ASSERT_FALSE(reports.empty());
        for (const Report& r : reports) EXPECT_EQ(r.total, 0u);
    }
}

TEST_F(AppUpdateServer, FailedDownloadLeavesNothing) {
    struct Case {
        const char* name;
        const char* path;
        int timeout;
        const char* message_part;
    };
    const Case cases[] = {
        {"closed at half", "/short.exe", 10, ""},
        {"stalled after the first bytes", "/slow.exe", 1, ""},
        {"404", "/gone.exe", 10, "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadOptions o = options();
        o.timeout = c.timeout;
        try {
            download_update(server.url(c.path), "1.8", o);
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(left(), std::vector<fs::path>{});
    }
}

TEST_F(AppUpdateServer, RefusesWhatIsTooLargeOrComesTooSlowly) {
    const std::string too_large = "أكبر من ";
    struct Case {
        const char* name;
        const char* path;
        std::uint64_t max_size;
        std::uint64_t min_rate;
        std::string message_part;
        bool any_bytes;  // whether the refusal came while downloading
    };
    const Case cases[] = {
        {"2 GiB announced", "/huge.exe", MAX_DOWNLOAD_SIZE, MIN_AVERAGE_RATE, too_large + "512 ",
         false},
        {"announced over the cap", "/files/zerbavo-1.8.exe", 100000, MIN_AVERAGE_RATE,
         too_large + "0 ", false},
        {"received over the cap", "/chunked/zerbavo-1.8.exe", 100000, MIN_AVERAGE_RATE, too_large,
         true},
        {"a trickle", "/trickle.exe", MAX_DOWNLOAD_SIZE, 100000, "بطيئا جدا", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        DownloadOptions o = options();
        // A trickle outlasts its limit in about the time-out; with more than a second, a loaded
        // machine's pause in the trickle is not taken for a stall before that.
        o.timeout = c.min_rate == MIN_AVERAGE_RATE ? 1 : 2;
        o.max_size = c.max_size;
        o.min_average_rate = c.min_rate;
        const auto begin = std::chrono::steady_clock::now();
        try {
            download_update(server.url(c.path), "1.8", o);
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(!reports.empty(), c.any_bytes);
        for (const Report& r : reports) EXPECT_LE(r.downloaded, c.max_size);
        EXPECT_EQ(left(), std::vector<fs::path>{});
    }
}

TEST_F(AppUpdateServer, NeverWritesOverAnExistingFileNorThroughALink) {
    const std::string body = pattern(test::SETUP_SIZE);
    fs::create_directories(updates());
    std::ofstream(updates() / "setup.exe") << "an earlier download";
    DownloadOptions wrong = options();
    wrong.sha256 = sha256_of(body + "x");
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", wrong), UpdateError);
    EXPECT_EQ(read_file(updates() / "setup.exe"), "an earlier download");
    const fs::path file = download_update(server.url("/files/setup.exe"), "1.8", options());
    EXPECT_NE(file, updates() / "setup.exe");
    EXPECT_EQ(read_file(updates() / "setup.exe"), "an earlier download");
    EXPECT_TRUE(read_file(file) == body);

#ifndef _WIN32
    // A link planted at the name, and the updates folder itself a link: what they lead to is
    // never written.
    TempDir elsewhere;
    std::ofstream(elsewhere / "victim") << "not ours";
    fs::remove(updates() / "setup.exe");
    fs::create_symlink(elsewhere / "victim", updates() / "setup.exe");
    download_update(server.url("/files/setup.exe"), "1.8", options());
    EXPECT_EQ(read_file(elsewhere / "victim"), "not ours");
    EXPECT_TRUE(fs::is_symlink(updates() / "setup.exe"));

    fs::remove_all(updates());
    fs::create_directory_symlink(elsewhere.path(), updates());
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", options()), UpdateError);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 1);
#endif
}

TEST_F(AppUpdateServer, RefusesWhatIsNotAnAuthenticatedInstaller) {
    const std::string body = pattern(test::SETUP_SIZE);
    DownloadOptions wrong = options();
    wrong.sha256 = sha256_of(body + "x");
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", wrong), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});  // the mismatched file is deleted

    EXPECT_THROW(download_update(server.plain_url("/files/setup.exe"), "1.8", options()),
                 UpdateError);
    EXPECT_THROW(download_update(server.url("/to-http.exe"), "1.8", options()), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, RefusesAServerWhoseCertificateTheSystemDoesNotTrust) {
    if (test::under_wine())
        GTEST_SKIP() << "Wine's Schannel does not check a server's certificate against the "
                        "system's roots (Windows does); with a CA file it does, as above";
    try {
        fetch_update_info(10, server.url("/doc"));
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
    }
    DownloadOptions untrusted = options();
    untrusted.ca_bundle.clear();
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", untrusted), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, CancellationDeletesTheFile) {
    const std::string body = pattern(test::CANCEL_SIZE);
    CancelEvent before;
    before.set();
    DownloadOptions o = options();
    o.cancel_event = &before;
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", o), UpdateCancelled);
    EXPECT_EQ(left(), std::vector<fs::path>{});  // not even an empty file
    EXPECT_TRUE(reports.empty());

    // Asked for while the last chunk is written: the complete file goes too.
    CancelEvent late;
    o = options();
    o.cancel_event = &late;
    on_progress = [&](std::uint64_t downloaded, std::uint64_t total) {
        if (downloaded == total) late.set();
    };
    try {
        download_update(server.url("/setup.exe"), "1.8", o);
        ADD_FAILURE() << "not cancelled";
    } catch (const UpdateCancelled& cancelled) {
        EXPECT_STREQ(cancelled.what(), "Download cancelled.");
    }
    EXPECT_EQ(reports.back().downloaded, body.size());
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, CancellationFromAnotherThreadEndsAStalledDownload) {
    CancelEvent cancel;
    DownloadOptions o = options();
    o.cancel_event = &cancel;
    std::atomic<bool> started{false}, returned{false};
    on_progress = [&](std::uint64_t, std::uint64_t) { started = true; };
    std::thread canceller([&] {
        while (!started && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.set();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(download_update(server.url("/slow.exe"), "1.8", o), UpdateCancelled);
    returned = true;  // also when it failed before the first byte
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, FilesystemFailuresAreUpdateErrors) {
    fs::create_directories(paths::data_path());
    std::ofstream(updates()) << "a file where the folder should be";
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", options()), UpdateError);
    fs::remove(updates());

#ifndef _WIN32
    // The disk refuses more: the file-size limit stands in for a full disk.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        download_update(server.url("/setup.exe"), "1.8", options());
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("download.part"), std::string::npos)
            << error.what();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(left(), std::vector<fs::path>{});
#endif
}

// The system's libcurl, but one that cannot apply `refused`, as an older one cannot apply an
// option it does not know.
CURLoption refused = CURLOPT_LASTENTRY;

CURLcode setopt_refusing(CURL* handle, CURLoption option, ...) {
    if (option == refused) return CURLE_UNKNOWN_OPTION;
    const auto real = platform::curl_calls()->easy_setopt;
    using AnyFunction = void (*)();
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(arguments, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(arguments, curl_off_t));
    else
        code = real(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

TEST_F(AppUpdateServer, AnOptionTheClientCannotApplyStopsTheExchangeBeforeItStarts) {
    platform::CurlCalls curl = *platform::curl_calls();
    curl.easy_setopt = setopt_refusing;
    const CURLoption safety_options[] = {
        CURLOPT_PROTOCOLS_STR,    CURLOPT_REDIR_PROTOCOLS_STR,
        CURLOPT_SSL_VERIFYPEER,   CURLOPT_SSL_VERIFYHOST,
        CURLOPT_CAINFO,           CURLOPT_MAXREDIRS,
        CURLOPT_FAILONERROR,      CURLOPT_LOW_SPEED_TIME,
        CURLOPT_CONNECTTIMEOUT,   CURLOPT_WRITEFUNCTION,
        CURLOPT_XFERINFOFUNCTION, CURLOPT_NOPROGRESS,
        CURLOPT_HEADERFUNCTION,
    };
    const std::string message = "7.85";
    for (const CURLoption option : safety_options) {
        SCOPED_TRACE(option);
        refused = option;
        reports.clear();
        DownloadOptions o = options();
        o.curl = &curl;
        try {
            download_update(server.url("/files/setup.exe"), "1.8", o);
            ADD_FAILURE() << "downloaded";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(left(), std::vector<fs::path>{});
        // The document's exchange sets no progress or header handler of its own.
        if (option == CURLOPT_XFERINFOFUNCTION || option == CURLOPT_NOPROGRESS ||
            option == CURLOPT_HEADERFUNCTION)
            continue;
        try {
            fetch_update_info(10, server.url("/doc"), server.ca_file(), &curl);
            ADD_FAILURE() << "fetched";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    refused = CURLOPT_LASTENTRY;
    DownloadOptions o = options();
    o.curl = &curl;
    EXPECT_NO_THROW(download_update(server.url("/files/setup.exe"), "1.8", o));
}

}  // namespace
}  // namespace zerbavo::app_update
